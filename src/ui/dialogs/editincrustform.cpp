/*
 * Builds a tool window that edits how a text overlay looks, what it says and when it shows, and
 * previews its lines. A user's change goes from a control to an action of the registry; the
 * action's OnAfterApply leads back to ShowSettings, which refills the controls from Settings(),
 * and then to OnChanged. The updating_ flag breaks the loop that refilling would otherwise start.
 * The alignment is the exception: the form itself keeps it, outside the settings. Bind has to come
 * first, since without a registry the controls change no setting.
 */
#include "ui/dialogs/editincrustform.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QFontComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QScreen>
#include <QRegularExpression>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include "commands/nametemplates.h"
#include "files/fileentry.h"
#include "files/listedfile.h"
#include "files/settings.h"
#include "framework/valueactions.h"
#include "text/dateformat.h"
#include "ui/actions/actionids.h"
#include "ui/actions/actionregistry.h"
#include "ui/dialogs/dialogservice.h"

namespace kalvio {

namespace {

// Proposals only: the two lists are editable, and any other text typed there is applied as it
// stands.
const QStringList kFormats1 = {"ddddd", "tt", "dddddd", "ddddd tt", "dddddd tt", "d mmm yyyy"};
const QStringList kFormats2 = {"tt", "ddddd", "dddddd", "ddddd t", "dddddd tt", "d mmm yyyy"};

// The hint doubles as the accessible name, because the visible text may be a single letter or, on
// the alignment buttons, nothing at all.
QToolButton* NewToolButton(const QString& text, const QString& hint, QWidget* parent, bool checkable = true)
{
    auto* button = new QToolButton(parent);
    button->setText(text);
    button->setToolTip(hint);
    button->setAccessibleName(hint);
    button->setCheckable(checkable);
    return button;
}

// Setting the text moves the cursor to the end. Typing in the middle of a template applies it and
// comes back here through ShowSettings, so without the test the cursor would jump at each letter.
void SetTextIfChanged(QLineEdit* edit, const QString& text)
{
    if (edit->text() != text) edit->setText(text);
}

void SetTextIfChanged(QComboBox* list, const QString& text)
{
    if (list->currentText() != text) list->setCurrentText(text);
}

QString ReplaceCode(QString text, const QString& code, const QString& value)
{
    return text.replace(code, value, Qt::CaseInsensitive);
}

} // namespace

// The codes are replaced one after the other, so text put in for an earlier code is searched again
// for the later ones. Either line may use either date: "%d2 - %T" with d2 "01/02/2003" and the
// timecode "0:00:01:00" gives "01/02/2003 - 0:00:01:00".
std::pair<QString, QString> IncrustPreviewLines(const QString& template1, const QString& template2,
                                                const QString& format1, const QString& format2, TDateTime date,
                                                const QString& timecode)
{
    const QString d1 = FormatDateTimeOr(format1, date, QString());
    const QString d2 = FormatDateTimeOr(format2, date, QString());
    const auto fill = [&](QString line) {
        line = ReplaceCode(line, QStringLiteral("%D1"), d1);
        line = ReplaceCode(line, QStringLiteral("%D2"), d2);
        return ReplaceCode(line, QStringLiteral("%T"), timecode);
    };
    return {fill(template1), fill(template2)};
}

// A size's position here is also its index in the size list: MakeFontBar fills the list in this
// order, its handler reads the size back by index, and ShowSettings searches the index by size.
const QList<int>& IncrustFontSizes()
{
    static const QList<int> sizes = {-1, 8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72};
    return sizes;
}

TEditIncrustForm::TEditIncrustForm(QWidget* parent, TDialogService& dialogs)
    : QWidget(parent, Qt::Tool), dialogs_(dialogs)
{
    setObjectName(QStringLiteral("EditIncrustForm"));
    setWindowTitle(QStringLiteral("Editer l'incrustation"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(MakeFontBar());
    layout->addWidget(MakeContentBox());
    layout->addWidget(MakeTimingBox());
}

// The font, its size and style, its colour; the alignment; the outline; the content.
QWidget* TEditIncrustForm::MakeFontBar()
{
    auto* bar = new QWidget(this);
    auto* rows = new QVBoxLayout(bar);
    rows->setContentsMargins(0, 0, 0, 0);
    auto* row = new QHBoxLayout;
    auto* second = new QHBoxLayout;
    rows->addLayout(row);
    rows->addLayout(second);
    font_ = new QFontComboBox(bar);
    font_->setObjectName(QStringLiteral("font"));
    font_->setAccessibleName(QStringLiteral("Police"));
    size_ = new QComboBox(bar);
    size_->setObjectName(QStringLiteral("size"));
    size_->setAccessibleName(QStringLiteral("Taille"));
    for (int size : IncrustFontSizes()) size_->addItem(size < 0 ? QStringLiteral("auto") : QString::number(size));
    bold_ = NewToolButton(QStringLiteral("G"), QStringLiteral("Gras"), bar);
    italic_ = NewToolButton(QStringLiteral("I"), QStringLiteral("Italique"), bar);
    underline_ = NewToolButton(QStringLiteral("S"), QStringLiteral("Souligné"), bar);
    color_ = NewToolButton(QStringLiteral("Couleur"), QStringLiteral("Couleur du texte"), bar, false);
    color_->setObjectName(QStringLiteral("color"));
    bold_->setObjectName(QStringLiteral("bold"));
    italic_->setObjectName(QStringLiteral("italic"));
    underline_->setObjectName(QStringLiteral("underline"));
    for (QWidget* w : std::initializer_list<QWidget*>{font_, size_, bold_, italic_, underline_, color_})
        row->addWidget(w);

    // A button group is exclusive by default, so checking one alignment unchecks the others.
    alignments_ = new QButtonGroup(bar);
    // Listed in the order of display; the number is the alignment's own value and becomes the
    // button's id, so moving a row does not change its meaning.
    const std::pair<int, QString> alignments[] = {{2, QStringLiteral("Aligner à droite")},
                                                  {0, QStringLiteral("Aligner à gauche")},
                                                  {3, QStringLiteral("Comme un sous-titre")},
                                                  {1, QStringLiteral("Centrer")}};
    // Runs parallel to the alignments above: a row moved or added there needs the same here.
    const char* icons[] = {"format-justify-right", "format-justify-left", "format-justify-fill",
                           "format-justify-center"};
    int i = 0;
    for (const auto& [id, hint] : alignments) {
        QToolButton* button = NewToolButton(QString(), hint, bar);
        button->setIcon(QIcon::fromTheme(QString::fromLatin1(icons[i++])));
        button->setObjectName(QStringLiteral("align%1").arg(id));
        alignments_->addButton(button, id);
        second->addWidget(button);
    }
    // Matches the initial alignment_ of 0. Checking a button from code does not emit idClicked, so
    // no listener is called while the form is being built.
    alignments_->button(0)->setChecked(true);

    border_ = NewToolButton(QStringLiteral("2"), QStringLiteral("Bord"), bar, false);
    border_->setObjectName(QStringLiteral("border"));
    border_->setPopupMode(QToolButton::InstantPopup);
    auto* borders = new QMenu(border_);
    for (int n = 0; n <= 5; ++n) {
        const QString caption = n == 0   ? QStringLiteral("Aucun bord")
                                : n == 1 ? QStringLiteral("1 pixel")
                                         : QStringLiteral("%1 pixels").arg(n);
        // Only the setting is changed here; the button's own text follows when ShowSettings runs
        // after the action. The width n is captured by value, as the loop moves on.
        borders->addAction(caption, this, [this, n] {
            if (registry_) registry_->Get<TIntegerAction>(ids::iaBorderSize).SetValue(n);
        });
    }
    border_->setMenu(borders);
    row->addWidget(border_);

    // The ids 0, 1 and 2 are the values of WhatIncrust and the same as those of the radio buttons
    // beside the previews. Both groups write that one setting, and ShowSettings checks the
    // matching button in each.
    contentBar_ = new QButtonGroup(bar);
    const QString contents[] = {QStringLiteral("Datecode"), QStringLiteral("Timecode"), QStringLiteral("Personnalisé")};
    for (int c = 0; c < 3; ++c) {
        QToolButton* button = NewToolButton(contents[c], contents[c], bar);
        button->setObjectName(QStringLiteral("content%1").arg(c));
        contentBar_->addButton(button, c);
        second->addWidget(button);
    }
    row->addStretch();
    second->addStretch();

    // setCurrentFont in ShowSettings emits this signal too, hence the test of updating_. The
    // handler starts from the font in the settings and replaces the name only, so size, style and
    // colour are kept.
    connect(font_, &QFontComboBox::currentFontChanged, this, [this](const QFont& f) {
        if (updating_ || !registry_) return;
        TIncrustFont font = Settings().IncrustFont();
        font.name = f.family();
        registry_->Get<TFontAction>(ids::faIncrustFont).SetValue(font);
    });
    // Emitted for the user's choices only, not for setCurrentIndex. Index 5, for example, gives
    // size 12, and index 0 gives −1, "auto".
    connect(size_, &QComboBox::activated, this, [this](int index) {
        if (updating_ || !registry_ || index < 0) return;
        TIncrustFont font = Settings().IncrustFont();
        font.size = IncrustFontSizes().value(index);
        registry_->Get<TFontAction>(ids::faIncrustFont).SetValue(font);
    });
    // toggled is also emitted by setChecked. ShowSettings sets the three buttons in turn, so
    // without updating_ the first one to change would apply the other two in their old state.
    for (QToolButton* style : {bold_, italic_, underline_})
        connect(style, &QToolButton::toggled, this, [this] {
            if (updating_ || !registry_) return;
            TIncrustFont font = Settings().IncrustFont();
            font.bold = bold_->isChecked();
            font.italic = italic_->isChecked();
            font.underline = underline_->isChecked();
            registry_->Get<TFontAction>(ids::faIncrustFont).SetValue(font);
        });
    connect(color_, &QToolButton::clicked, this, [this] {
        if (!registry_) return;
        TIncrustFont font = Settings().IncrustFont();
        const std::optional<QColor> chosen = dialogs_.ChooseColor(QColor::fromRgb(QRgb(font.rgb())));
        if (!chosen) return;
        // The setting holds red in the lowest byte and blue in the third, the reverse of QRgb,
        // which is why the dialog's initial colour goes through rgb(). Red 255, green 128, blue 0
        // gives 255 + 128 × 256 = 33023.
        font.color = uint32_t(chosen->red()) | uint32_t(chosen->green()) << 8 | uint32_t(chosen->blue()) << 16;
        registry_->Get<TFontAction>(ids::faIncrustFont).SetValue(font);
    });
    connect(alignments_, &QButtonGroup::idClicked, this, [this](int id) { SetAlignment(id); });
    connect(contentBar_, &QButtonGroup::idClicked, this, [this](int id) {
        if (registry_) registry_->Get<TIntegerAction>(ids::iaWhatIncrust).SetValue(id);
    });
    return bar;
}

// The previews with their content buttons, the date pictures and the two templates.
QWidget* TEditIncrustForm::MakeContentBox()
{
    auto* box = new QGroupBox(QStringLiteral("Contenu de l'incrustation"), this);
    auto* grid = new QFormLayout(box);
    contentPreview_ = new QButtonGroup(box);
    const QString captions[] = {QStringLiteral("&Datecode"), QStringLiteral("&Timecode"),
                                QStringLiteral("&Personnalisé")};
    // Addresses of the members, so that the loop can create each label and store it in its own
    // field.
    QLabel** previews[] = {&previewDate_, &previewTimecode_, &previewCustom_};
    for (int c = 0; c < 3; ++c) {
        auto* button = new QRadioButton(captions[c], box);
        contentPreview_->addButton(button, c);
        *previews[c] = new QLabel(box);
        (*previews[c])->setObjectName(QStringLiteral("preview%1").arg(c));
        (*previews[c])->setFrameShape(QFrame::StyledPanel);
        (*previews[c])->setMinimumWidth(200);
        grid->addRow(button, *previews[c]);
        // Added inside the loop so that the two format rows stand right under the date preview
        // they affect.
        if (c == 0) {
            format1_ = new QComboBox(box);
            format2_ = new QComboBox(box);
            format1_->setObjectName(QStringLiteral("format1"));
            format2_->setObjectName(QStringLiteral("format2"));
            format1_->setEditable(true);
            format2_->setEditable(true);
            format1_->addItems(kFormats1);
            format2_->addItems(kFormats2);
            grid->addRow(QStringLiteral("Format ligne &1 :"), format1_);
            grid->addRow(QStringLiteral("Format ligne &2 :"), format2_);
        }
    }
    perso1_ = new QLineEdit(box);
    perso2_ = new QLineEdit(box);
    perso1_->setObjectName(QStringLiteral("perso1"));
    perso2_->setObjectName(QStringLiteral("perso2"));
    grid->addRow(QStringLiteral("Modèle ligne 1 :"), perso1_);
    grid->addRow(QStringLiteral("Modèle ligne 2 :"), perso2_);

    connect(contentPreview_, &QButtonGroup::idClicked, this, [this](int id) {
        if (registry_) registry_->Get<TIntegerAction>(ids::iaWhatIncrust).SetValue(id);
    });
    const std::pair<QComboBox*, const char*> formats[] = {{format1_, ids::waFormatdatecode1},
                                                          {format2_, ids::waFormatDatecode2}};
    // The signal comes for typed text, a picked entry and a change from code alike, so updating_
    // must be tested. The action is applied at each letter, not when the field is left.
    for (const auto& [list, id] : formats)
        connect(list, &QComboBox::currentTextChanged, this, [this, id = id](const QString& text) {
            if (updating_ || !registry_) return;
            registry_->Get<TWidestringAction>(id).SetValue(text);
        });
    const std::pair<QLineEdit*, const char*> templates[] = {{perso1_, ids::waPerso1}, {perso2_, ids::waperso2}};
    // textEdited, unlike textChanged, is not emitted by setText, so refilling the fields cannot
    // apply the action again and no updating_ test is needed.
    for (const auto& [edit, id] : templates)
        connect(edit, &QLineEdit::textEdited, this, [this, id = id](const QString& text) {
            if (registry_) registry_->Get<TWidestringAction>(id).SetValue(text);
        });
    return box;
}

// When the overlay shows, and for how long.
QWidget* TEditIncrustForm::MakeTimingBox()
{
    auto* box = new QGroupBox(QStringLiteral("Affichage"), this);
    auto* rows = new QVBoxLayout(box);
    timing_ = new QButtonGroup(box);
    // The position of a caption is the value stored in WhenIncrust, from 0 to 3; reordering them
    // would change what saved settings mean.
    const QString captions[] = {QStringLiteral("en permanence"), QStringLiteral("une seule fois"),
                                QStringLiteral("à chaque nouvelle scène"), QStringLiteral("à chaque nouveau jour")};
    for (int w = 0; w < 4; ++w) {
        auto* button = new QRadioButton(captions[w], box);
        timing_->addButton(button, w);
        rows->addWidget(button);
    }
    duration_ = new QSpinBox(box);
    duration_->setObjectName(QStringLiteral("duration"));
    duration_->setRange(0, 99999);
    auto* durationRow = new QFormLayout;
    durationRow->addRow(QStringLiteral("Durée (en secondes)"), duration_);
    rows->addLayout(durationRow);
    connect(timing_, &QButtonGroup::idClicked, this, [this](int id) {
        if (registry_) registry_->Get<TIntegerAction>(ids::iaWhenIncrust).SetValue(id);
    });
    connect(duration_, &QSpinBox::valueChanged, this, [this](int seconds) {
        if (updating_ || !registry_) return;
        registry_->Get<TIntegerAction>(ids::iaDureeIncrustation).SetValue(seconds);
    });
    return box;
}

// Assigning OnAfterApply replaces the handler that was there, so the last caller is the one that
// hears. The X and Y positions have no control in this form but are heard too, as they move the
// overlay. Each handler keeps its own copy of `changed`.
void TEditIncrustForm::HearSettings(const TActionRegistry& registry, const std::function<void()>& changed)
{
    using namespace ids;
    for (const char* id : {iaWhatIncrust, iaWhenIncrust, iaDureeIncrustation, iaBorderSize, iaIncrustX, iaIncrustY})
        registry.Get<TIntegerAction>(id).OnAfterApply = [changed](const int&) { changed(); };
    for (const char* id : {waPerso1, waperso2, waFormatdatecode1, waFormatDatecode2})
        registry.Get<TWidestringAction>(id).OnAfterApply = [changed](const QString&) { changed(); };
    registry.Get<TFontAction>(faIncrustFont).OnAfterApply = [changed](const TIncrustFont&) { changed(); };
}

// The controls are refilled before OnChanged, so listeners find the form up to date. The registry
// is kept by address and the handlers hold `this`: both must live as long as the actions can be
// applied. The last call fills the form without notifying anyone.
void TEditIncrustForm::Bind(const TActionRegistry& registry)
{
    registry_ = &registry;
    HearSettings(registry, [this] {
        ShowSettings();
        OnChanged();
    });
    ShowSettings();
}

void TEditIncrustForm::SetEntry(const TFichierPtr& entry)
{
    entry_ = entry;
    ShowPreviews();
}

void TEditIncrustForm::SetAlignment(int alignment)
{
    // Stored first, because applying the X position below can already reach OnChanged, whose
    // listeners may read Alignment(). For a subtitle they may thus be called twice.
    alignment_ = alignment;
    if (QAbstractButton* button = alignments_->button(alignment)) button->setChecked(true);
    // A subtitle is centred in the picture.
    if (alignment == 3 && registry_) registry_->Get<TIntegerAction>(ids::iaIncrustX).SetValue(500);
    OnChanged();
}

void TEditIncrustForm::ShowSettings()
{
    const TSettingValues s = Settings().Values();
    // Held while the controls are filled, since several of them emit their change signals for
    // values set from code.
    updating_ = true;
    font_->setCurrentFont(QFont(s.IncrustFont.name));
    // Any negative size counts as "auto". A size missing from the list, such as 13, is not found
    // (−1) and also shows as "auto", but the setting keeps its 13.
    size_->setCurrentIndex(
        std::max<qsizetype>(0, IncrustFontSizes().indexOf(s.IncrustFont.size < 0 ? -1 : s.IncrustFont.size)));
    bold_->setChecked(s.IncrustFont.bold);
    italic_->setChecked(s.IncrustFont.italic);
    underline_->setChecked(s.IncrustFont.underline);
    const QColor color = QColor::fromRgb(QRgb(s.IncrustFont.rgb()));
    color_->setStyleSheet(QStringLiteral("QToolButton { border-bottom: 4px solid %1; }").arg(color.name()));
    border_->setText(QString::number(s.BorderSize));
    // A value without a button leaves the group as it was.
    for (QButtonGroup* group : {contentBar_, contentPreview_})
        if (QAbstractButton* b = group->button(s.WhatIncrust)) b->setChecked(true);
    SetTextIfChanged(format1_, s.FormatDatecode1);
    SetTextIfChanged(format2_, s.FormatDatecode2);
    SetTextIfChanged(perso1_, s.IncrustPerso1);
    SetTextIfChanged(perso2_, s.IncrustPerso2);
    if (QAbstractButton* b = timing_->button(s.WhenIncrust)) b->setChecked(true);
    // The spin box clamps to its range: 100000 would show as 99999, and updating_ keeps that from
    // being written back.
    duration_->setValue(s.DureeIncrustation);
    updating_ = false;
    // Comes last because the previews read the format and template fields, not the settings.
    ShowPreviews();
}

// The file's recording date (the present moment without one) and timecode, in the three
// contents the overlay can show.
void TEditIncrustForm::ShowPreviews()
{
    const auto* avi = dynamic_cast<const TaviFichier*>(entry_.get());
    const TDateTime date = avi && avi->Datecode() > 0 ? avi->Datecode() : ToDateTime(QDateTime::currentDateTime());
    // A timecode text of three characters or fewer counts as none.
    const QString timecode = avi && avi->TimecodeText().size() > 3 ? avi->TimecodeText() : QStringLiteral("0:00:00:00");
    const QString f1 = format1_->currentText(), f2 = format2_->currentText();
    const auto show = [](QLabel* label, const std::pair<QString, QString>& lines) {
        label->setText(lines.first + QLatin1Char('\n') + lines.second);
    };
    show(previewDate_, IncrustPreviewLines(QStringLiteral("%D1"), QStringLiteral("%D2"), f1, f2, date, timecode));
    // The first line is left empty, so the timecode stands on the lower one.
    show(previewTimecode_, IncrustPreviewLines(QString(), QStringLiteral("%T"), f1, f2, date, timecode));
    // The templates are expanded for their line first; the %D1, %D2 and %T codes still in the
    // result are replaced afterwards.
    show(previewCustom_, IncrustPreviewLines(ExpandOverlayTemplate(perso1_->text(), 1, avi),
                                             ExpandOverlayTemplate(perso2_->text(), 2, avi), f1, f2, date, timecode));
}

// Beside the main window when the screen has room for it, else at the screen's bottom left, away
// from the picture.
void TEditIncrustForm::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Placed at the first showing only, so that a window the user has moved stays there when it is
    // shown again.
    if (placed_ || !parentWidget()) return;
    placed_ = true;
    const QRect main = parentWidget()->window()->frameGeometry();
    const QRect screen = parentWidget()->screen()->availableGeometry();
    const QSize size = frameGeometry().size();
    // A gap of 8 pixels is kept. On a screen from 0 to 1919, a main window ending at 1500 and a
    // form 400 wide give 1908, which fits, so the form goes to x = 1508. If the right side is too
    // narrow, the left is tried the same way.
    if (main.right() + 8 + size.width() <= screen.right())
        move(main.right() + 8, main.top());
    else if (main.left() - 8 - size.width() >= screen.left())
        move(main.left() - 8 - size.width(), main.top());
    else
        move(screen.left(), screen.bottom() - size.height());
}

// Hiding the window sends no close event, so a plain hide() does not call OnClosed.
void TEditIncrustForm::closeEvent(QCloseEvent* event)
{
    QWidget::closeEvent(event);
    OnClosed();
}

} // namespace kalvio
