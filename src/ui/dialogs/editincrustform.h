// TEditIncrustForm: "Editer l'incrustation". What the datecode overlay shows (the date, the
// timecode or the user's two templates), in which font, colour, outline and alignment, and when
// (always, once, at each scene, at each day, for how long). A tool window above the main window
// while the overlay is edited. Every control applies its setting action; every applied setting
// shows in the controls and is heard by OnChanged, so the picture is drawn again.
#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <utility>

#include "files/entrypool.h"
#include "text/datetime.h"
#include "text/listeners.h"

class QButtonGroup;
class QComboBox;
class QFontComboBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class QToolButton;

namespace kalvio {

class TActionRegistry;
class TaviFichier;
class TDialogService;

// The two lines of a preview: each template with "%D1", then "%D2", then "%T" replaced (any
// letter case) by the date in the two pictures and by the timecode text.
std::pair<QString, QString> IncrustPreviewLines(const QString& template1, const QString& template2,
                                                const QString& format1, const QString& format2, TDateTime date,
                                                const QString& timecode);

// The sizes of the size list; "auto" (−1) first.
const QList<int>& IncrustFontSizes();

class TEditIncrustForm : public QWidget {
public:
    TEditIncrustForm(QWidget* parent, TDialogService& dialogs);

    // The controls apply the overlay's setting actions; each applied one shows here and is heard
    // by OnChanged (the actions' OnAfterApply, which this takes over).
    void Bind(const TActionRegistry& registry);
    // Calls `changed` after any of the overlay's setting actions is applied: it takes their
    // OnAfterApply, as Bind does.
    static void HearSettings(const TActionRegistry& registry, const std::function<void()>& changed);
    // The file the previews show (null: the present moment, "0:00:00:00").
    void SetEntry(const TFichierPtr& entry);
    // 0 left, 1 centred one above the other, 2 right, 3 as a subtitle.
    int Alignment() const { return alignment_; }

    // A setting of the overlay was applied, or the alignment chosen: the picture is drawn again.
    TListeners<> OnChanged;
    // The user closed the window: the overlay's editing ends.
    TListeners<> OnClosed;

    // The controls from the settings, the previews from the file.
    void ShowSettings();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QWidget* MakeFontBar();
    QWidget* MakeContentBox();
    QWidget* MakeTimingBox();
    void SetAlignment(int alignment);
    void ShowPreviews();

    TDialogService& dialogs_;
    const TActionRegistry* registry_ = nullptr;
    TFichierPtr entry_;
    int alignment_ = 0;
    bool updating_ = false;
    bool placed_ = false;

    QFontComboBox* font_;
    QComboBox* size_;
    QToolButton* bold_;
    QToolButton* italic_;
    QToolButton* underline_;
    QToolButton* color_;
    QButtonGroup* alignments_;
    QToolButton* border_;
    QButtonGroup* contentBar_;     // on the bar
    QButtonGroup* contentPreview_; // beside the previews
    QComboBox* format1_;
    QComboBox* format2_;
    QLineEdit* perso1_;
    QLineEdit* perso2_;
    QLabel* previewDate_;
    QLabel* previewTimecode_;
    QLabel* previewCustom_;
    QButtonGroup* timing_;
    QSpinBox* duration_;
};

} // namespace kalvio
