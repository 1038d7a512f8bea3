// TCodecForm: "Corriger le codec vidéo". The four-character code to write into a video's
// headers: one of the DV codes or a code of the user's.
#pragma once

#include <QDialog>

#include <optional>

class QButtonGroup;
class QLineEdit;

namespace kalvio {

enum class TCodecChoice { Dvsd = 0, Dsvd = 1, Cdvc = 2, Custom = 3 };

// The choice that a file's codec selects: its code compared in lower case, anything else custom.
TCodecChoice CodecChoiceOf(const QString& codec);
// The code of a choice: "dvsd", "dsvd", "CDVC", or the custom text padded with spaces and cut to
// four characters.
QString CodecOfChoice(TCodecChoice choice, const QString& custom);

class TCodecForm : public QDialog {
public:
    explicit TCodecForm(QWidget* parent = nullptr);

    // Before showing: when no choice was made yet, the one the displayed file's codec selects.
    void Prepare(const QString& codec);
    void SetChoice(TCodecChoice choice);
    TCodecChoice Choice() const;
    // The code chosen.
    QString Value() const;

private:
    void ChoiceChanged();

    QButtonGroup* choices_;
    QLineEdit* custom_;
    bool chosen_ = false;
};

} // namespace kalvio
