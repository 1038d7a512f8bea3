// TIntervalleForm: "Découper en scènes". The length of the scenes, in seconds, of a scene file
// cut at regular intervals. Only a whole number above 0 is taken; any other text keeps the dialog
// open. A value taken is proposed again until the program ends.
#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;

namespace kalvio {

class TIntervalleForm : public QDialog {
public:
    explicit TIntervalleForm(QWidget* parent = nullptr);

    // The field shows the interval: the one last taken, else `setting` (the options' interval).
    void Prepare(int setting);
    // The interval taken by "Appliquer".
    int Value() const { return value_; }

private:
    void Apply();

    QLineEdit* field_;
    QLabel* refused_;
    int value_ = 0;
    bool taken_ = false;
};

// The trimmed text as an integer, 0 when it is not one.
int IntervalOfText(const QString& text);

} // namespace kalvio
