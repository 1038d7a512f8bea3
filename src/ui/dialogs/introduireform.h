// TIntroduireForm: "Introduire un datecode". The start date and time to write into a video that
// has none, the present moment to begin with.
#pragma once

#include <QDialog>

#include "text/datetime.h"

class QDateEdit;
class QSpinBox;

namespace kalvio {

class TIntroduireForm : public QDialog {
public:
    explicit TIntroduireForm(QWidget* parent = nullptr);

    // The fields set to that instant (the window shows the present moment before each use).
    void SetValue(TDateTime value);
    // date + hours ÷ 24 + minutes ÷ 1440 + seconds ÷ 86 400.
    TDateTime Value() const { return value_; }

private:
    void FieldsChanged();

    TDateTime value_ = 0;
    QDateEdit* date_;
    QSpinBox* hour_;
    QSpinBox* minute_;
    QSpinBox* second_;
};

} // namespace kalvio
