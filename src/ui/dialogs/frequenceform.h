// TFrequenceForm: "Corriger la fréquence vidéo". The frame rate to write into a video's stream
// header: PAL's 25, NTSC's 29.97, or a rate of the user's; the audio stays as it is.
#pragma once

#include <QDialog>

#include <optional>

class QButtonGroup;
class QLabel;
class QLineEdit;

namespace kalvio {

enum class TRateChoice { Pal = 0, Ntsc = 1, Custom = 2 };

// The choice that a file's rate selects: exactly 25 PAL, r with |r × 1001 − 30000| < 1 NTSC,
// any other rate custom.
TRateChoice RateChoiceOf(double rate);
// The rate of a choice: 25, 29.97, or the custom text read as a decimal number (a comma or a
// point before the decimals); none when it is not one or not above 0.
std::optional<double> RateOfChoice(TRateChoice choice, const QString& custom);

class TFrequenceForm : public QDialog {
public:
    explicit TFrequenceForm(QWidget* parent = nullptr);

    // Before showing: when no choice was made yet, the one the displayed file's rate selects; a
    // custom rate is written into an empty field.
    void Prepare(double rate);
    void SetChoice(TRateChoice choice);
    TRateChoice Choice() const;
    std::optional<double> Value() const;
    // Closes with a rate only; an unreadable one keeps the dialog open and says so.
    void accept() override;

private:
    void ChoiceChanged();

    QButtonGroup* choices_;
    QLineEdit* custom_;
    QLabel* refused_;
    bool chosen_ = false;
};

} // namespace kalvio
