/*
 * Shows the program's settings on five tabs and writes changes back to their actions. The builders
 * tie each control to an action found by its id, which also becomes the object name, and add to
 * shows_ a function that copies the stored value into the control. ShowSettings runs these
 * functions with updating_ set, so that filling a control is not taken for a change by the user. A
 * user's change goes the other way: the handler sets updating_, writes the action, clears the flag
 * and refreshes the page or its examples. The save mode goes straight to the preferences instead.
 */
#include "ui/options/optionsframe.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "files/listedfile.h"
#include "framework/checkaction.h"
#include "framework/preferences.h"
#include "framework/settingactions.h"
#include "framework/valueactions.h"
#include "text/dateformat.h"
#include "ui/actions/actionregistry.h"
#include "ui/dialogs/dialogservice.h"

namespace kalvio {

namespace {

// Suggestions only, since the boxes that offer them can be edited. The rename format uses this
// list too.
const QStringList kDisplayFormats = {"tt", "ddddd", "dddddd", "ddddd t", "dddddd tt", "d mmm yyyy"};
const QStringList kAddFormats = {"ddddd", "tt", "dddddd", "ddddd tt", "dddddd tt", "d mmm yyyy"};

QLabel* Explanation(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

TDateTime Now() { return ToDateTime(QDateTime::currentDateTime()); }

} // namespace

// Gives the name a template would produce for an invented video, with the present time as its
// date. For example "%F_%T%E" becomes "Vidéo_0.54.32.10.avi". Codes not in the table stay as
// typed.
QString ExpandSample(const QString& tmpl, const QString& dateFormat)
{
    QString text = tmpl;
    const std::pair<const char*, QString> codes[] = {
        {"%F", QStringLiteral("Vidéo")},
        {"%E", QStringLiteral(".avi")},
        {"%D", FormatDateTimeOr(dateFormat, Now(), QString())},
        {"%T", QStringLiteral("0.54.32.10")},
        {"%C", QStringLiteral("dvsd")},
        {"%I", QStringLiteral("640x480")},
        {"%A", QStringLiteral("48000Hz 16bits stéréo")},
        {"%U", QStringLiteral("30s 12fr")},
    };
    // The codes are replaced one after the other in the same text, whatever their case, so %f
    // works like %F.
    for (const auto& [code, value] : codes) text.replace(QString::fromLatin1(code), value, Qt::CaseInsensitive);
    // Cleaning comes after the codes are expanded, so it also reaches separators brought in by the
    // date format: "10/12" becomes "10_12" and, on the next line, "14:30" becomes "14.30".
    for (const char c : {'<', '>', '"', '/', '\\', '|'}) text.replace(QLatin1Char(c), QLatin1Char('_'));
    text.replace(QLatin1Char(':'), QLatin1Char('.'));
    return text;
}

// The tabs must all be made before the first ShowSettings, because they fill shows_ and create the
// example labels that ShowExamples writes to without testing them.
TOptionsFrame::TOptionsFrame(const TActionRegistry& registry, TSettingActions& settings, TBrezacPreferences& prefs,
                             TDialogService& dialogs, QWidget* parent)
    : QWidget(parent), registry_(registry), prefs_(prefs), dialogs_(dialogs)
{
    setObjectName(QStringLiteral("OptionsFrame"));
    setFixedSize(640, 480);
    tabs_ = new QTabWidget(this);
    tabs_->setObjectName(QStringLiteral("PageControl"));
    tabs_->setGeometry(8, 8, 624, 410);
    tabs_->addTab(MakePreferences(), QStringLiteral("Préférences"));
    tabs_->addTab(MakeFormats(), QStringLiteral("Formats"));
    tabs_->addTab(MakeFolders(), QStringLiteral("Dossiers"));
    tabs_->addTab(MakeFiles(), QStringLiteral("Fichiers"));
    tabs_->addTab(MakeDV(), QStringLiteral("DV"));
    // A setting applied anywhere shows here.
    applied_ = settings.OnApplied.Connect([this](const QString&) {
        // While a control of this page is writing its action, the notice is skipped; the control's
        // own handler refreshes what is needed once the write is over.
        if (!updating_) ShowSettings();
    });
    ShowSettings();
}

// ---- bound controls --------------------------------------------------------------------------

QCheckBox* TOptionsFrame::Check(const QString& caption, const char* id, QWidget* parent)
{
    auto* box = new QCheckBox(caption, parent);
    box->setObjectName(QString::fromLatin1(id));
    // The id may name either kind of action, and the casts tell which. If neither fits, the box
    // changes nothing and is shown unchecked.
    TCustomAbstractAction* a = registry_.FindAction(QString::fromLatin1(id));
    auto* check = dynamic_cast<TCheckAction*>(a);
    auto* boolean = dynamic_cast<TBooleanAction*>(a);
    connect(box, &QCheckBox::toggled, this, [this, check, boolean](bool on) {
        // setChecked() in the show function below also emits toggled, so without this test a mere
        // refresh would write the value back to the action.
        if (updating_) return;
        updating_ = true;
        if (check)
            check->SetChecked(on);
        else if (boolean)
            boolean->SetValue(on);
        updating_ = false;
        // Reads everything back, so the box ends on the value the action really holds, and
        // controls that depend on it, such as the output folder's row, follow.
        ShowSettings();
    });
    // The && belongs to the last branch: a check action gives its state, a boolean action its
    // value, and no action gives false.
    shows_.push_back(
        [box, check, boolean] { box->setChecked(check ? check->Checked() : boolean && boolean->Value()); });
    // An action of the list, not a setting: heard by itself.
    if (boolean && !boolean->OnAfterApply)
        boolean->OnAfterApply = [this](const bool&) {
            // The handler is set only where none was present, so one installed earlier stays in
            // place. The flag keeps the page's own writes from refreshing twice.
            if (!updating_) ShowSettings();
        };
    return box;
}

// An editable list tied to a text action. The value is stored at every change of the text, thus at
// each key typed, unlike Edit, which waits until the entry is finished.
QComboBox* TOptionsFrame::Combo(const QStringList& items, const char* id, QWidget* parent)
{
    auto* list = new QComboBox(parent);
    list->setObjectName(QString::fromLatin1(id));
    list->setEditable(true);
    list->addItems(items);
    // The lambdas capture this reference, which means the action itself and not a local copy, so
    // they remain valid after the return as long as the registry's action lives.
    auto& text = registry_.Get<TWidestringAction>(QString::fromLatin1(id));
    connect(list, &QComboBox::currentTextChanged, this, [this, &text](const QString& value) {
        if (updating_ || value == text.Value()) return;
        updating_ = true;
        text.SetValue(value);
        updating_ = false;
        // Only the examples are redone here; a full ShowSettings at each key could put a stored
        // value over text still being typed in another field.
        ShowExamples();
    });
    shows_.push_back([list, &text] {
        // Equal text is not set again, which leaves the cursor and selection where they are.
        if (list->currentText() != text.Value()) list->setCurrentText(text.Value());
    });
    return list;
}

// A text field tied to a text action. Typing only refreshes the examples; the action gets the text
// when editing ends, by Enter or by leaving the field.
QLineEdit* TOptionsFrame::Edit(const char* id, QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(id));
    auto& text = registry_.Get<TWidestringAction>(QString::fromLatin1(id));
    connect(edit, &QLineEdit::editingFinished, this, [this, edit, &text] {
        // Enter followed by a loss of focus can signal the end twice; the second time the text
        // equals the stored value and nothing is written.
        if (updating_ || edit->text() == text.Value()) return;
        updating_ = true;
        text.SetValue(edit->text());
        updating_ = false;
        ShowSettings();
    });
    // textEdited comes from the user's typing and not from setText(), so a refresh by the show
    // function does not pass here.
    connect(edit, &QLineEdit::textEdited, this, [this] { ShowExamples(); });
    shows_.push_back([edit, &text] {
        if (edit->text() != text.Value()) edit->setText(text.Value());
    });
    return edit;
}

// A folder or a program: its field and a button that asks for it.
QWidget* TOptionsFrame::PathEdit(const char* id, bool folder, const QString& title, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    QLineEdit* edit = Edit(id, row);
    edit->setAccessibleName(title);
    auto* browse = new QToolButton(row);
    browse->setText(QStringLiteral("..."));
    browse->setToolTip(title);
    browse->setAccessibleName(title);
    layout->addWidget(edit, 1);
    layout->addWidget(browse);
    connect(browse, &QToolButton::clicked, this, [this, edit, folder, title] {
        const QString current = edit->text();
        // The folder dialog starts from the current folder, the program dialog from the folder
        // that holds the current program.
        const QString chosen = folder ? dialogs_.ChooseFolder(title, current)
                                      : dialogs_.ChooseOpenFile(title, QStringLiteral("Programmes (*)"),
                                                                QFileInfo(current).absolutePath());
        // An empty answer leaves both the field and the stored path as they were.
        if (chosen.isEmpty()) return;
        edit->setText(chosen);
        // setText() does not signal the end of editing, so it is signalled by hand; the handler
        // made in Edit then stores the path as if it had been typed.
        emit edit->editingFinished();
    });
    return row;
}

// Fills the box with one button per item and ties the group to an integer action. The index of the
// item is the stored value, so changing the order of the items changes the meaning of settings
// already saved.
QButtonGroup* TOptionsFrame::Radio(const QStringList& items, const char* id, QWidget* box)
{
    auto* group = new QButtonGroup(box);
    auto* layout = new QVBoxLayout(box);
    for (int i = 0; i < items.size(); ++i) {
        auto* button = new QRadioButton(items[i], box);
        // The id is the item's index: in the list "32000", "44100", "48000", choosing the last one
        // stores 2, not 48000.
        group->addButton(button, i);
        layout->addWidget(button);
    }
    box->setObjectName(QString::fromLatin1(id));
    auto& value = registry_.Get<TIntegerAction>(QString::fromLatin1(id));
    // idClicked answers clicks and not setChecked(), so showing the stored value does not come
    // back here.
    connect(group, &QButtonGroup::idClicked, this, [this, &value](int index) {
        if (updating_) return;
        updating_ = true;
        value.SetValue(index);
        updating_ = false;
        ShowSettings();
    });
    shows_.push_back([group, &value] {
        // A stored value with no matching button gives null, and the selection is then left as it
        // was.
        if (QAbstractButton* b = group->button(value.Value())) b->setChecked(true);
    });
    return group;
}

// ---- the tabs --------------------------------------------------------------------------------

QWidget* TOptionsFrame::MakePreferences()
{
    auto* tab = new QWidget;
    auto* layout = new QVBoxLayout(tab);
    layout->addWidget(Explanation(QStringLiteral("Ces préférences règlent le démarrage de Kalvio et ce qu'il garde en "
                                                 "mémoire d'une fois sur l'autre."),
                                  tab));
    layout->addWidget(Check(QStringLiteral("Raccourci dans Envoyer Vers..."), "caSendTo", tab));
    layout->addWidget(Check(QStringLiteral("Sélectionner à l'ouverture"), "caSelectionnerOuverts", tab));
    layout->addWidget(Check(QStringLiteral("Conserver la liste des vidéos avi"), "baOpenlastFiles", tab));
    layout->addWidget(Check(QStringLiteral("Désentrelacer la vidéo"), "caDeinterlace", tab));
    auto* box = new QGroupBox(QStringLiteral("Comment sauver les préférences en quittant"), tab);
    box->setObjectName(QStringLiteral("rgSaveMode"));
    saveMode_ = new QButtonGroup(box);
    auto* rows = new QVBoxLayout(box);
    // The enum's value serves as the button's id, so these rows can change order without altering
    // the mode each one sets.
    const std::pair<TSavePreferences, QString> modes[] = {{spRegistre, QStringLiteral("Mode normal (registre)")},
                                                          {spPortable, QStringLiteral("Mode portable (clé USB)")},
                                                          {spNone, QStringLiteral("Ne pas enregistrer en quittant")}};
    for (const auto& [mode, caption] : modes) {
        auto* button = new QRadioButton(caption, box);
        saveMode_->addButton(button, int(mode));
        rows->addWidget(button);
    }
    // The mode is held by the preferences and not by an action, so it is set directly and needs no
    // updating_ flag.
    connect(saveMode_, &QButtonGroup::idClicked, this, [this](int mode) { prefs_.SetMode(TSavePreferences(mode)); });
    shows_.push_back([this] {
        if (QAbstractButton* b = saveMode_->button(int(prefs_.Mode()))) b->setChecked(true);
    });
    layout->addWidget(box);
    layout->addStretch();
    return tab;
}

// Besides the fields, this makes the four example labels. ShowExamples finds the three format
// lists again by their ids, so an id changed here must be changed there too.
QWidget* TOptionsFrame::MakeFormats()
{
    auto* tab = new QWidget;
    auto* form = new QFormLayout(tab);
    form->addRow(Explanation(QStringLiteral("Les formats des dates affichées et des noms donnés aux vidéos renommées; "
                                            "les exemples montrent l'instant présent."),
                             tab));
    form->addRow(QStringLiteral("Format pour afficher le datecode:"),
                 Combo(kDisplayFormats, "waFormatAfficherDatecode", tab));
    exampleDisplay_ = new QLabel(tab);
    exampleDisplay_->setObjectName(QStringLiteral("labExempleAfficher"));
    form->addRow(QString(), exampleDisplay_);
    form->addRow(QStringLiteral("Format pour ajouter le datecode:"),
                 Combo(kAddFormats, "waFormatAjouterDatecode", tab));
    form->addRow(QString(), Check(QStringLiteral("Datecode avant le nom"), "baDatecodeAvant", tab));
    exampleAdd_ = new QLabel(tab);
    exampleAdd_->setObjectName(QStringLiteral("labExempleAjouter"));
    form->addRow(QString(), exampleAdd_);
    // The timecode has no format to choose, so its caption is a plain label on the same row as the
    // box that sets its place.
    form->addRow(new QLabel(QStringLiteral("Format pour ajouter le timecode:"), tab),
                 Check(QStringLiteral("Timecode avant le nom"), "baTimecodeAvant", tab));
    exampleTimecode_ = new QLabel(tab);
    exampleTimecode_->setObjectName(QStringLiteral("labExempleTimecode"));
    form->addRow(QString(), exampleTimecode_);
    form->addRow(QStringLiteral("Format pour renommer:"), Combo(kDisplayFormats, "waFormatRenommer", tab));
    form->addRow(QStringLiteral("Modèle pour renommer"), Edit("waTemplateRenommer", tab));
    exampleRename_ = new QLabel(tab);
    exampleRename_->setObjectName(QStringLiteral("labExempleRenommer"));
    form->addRow(QString(), exampleRename_);
    form->addRow(Explanation(QStringLiteral("Codes des modèles: %F nom du fichier, %E extension, %D datecode, "
                                            "%T timecode, %C codec, %I image, %A audio, %U durée."),
                             tab));
    auto* defaults = new QPushButton(QStringLiteral("Valeurs par défaut"), tab);
    defaults->setObjectName(QStringLiteral("btDefaults"));
    defaults->setToolTip(QStringLiteral("Met les valeurs recommandées pour l'onglet \"Formats\".\r\nNe change rien aux "
                                        "autres onglets."));
    // The defaults are written to the actions at once; there is no confirmation to pass through.
    connect(defaults, &QPushButton::clicked, this, [this] { SetDefaultFormats(); });
    form->addRow(QString(), defaults);
    return tab;
}

QWidget* TOptionsFrame::MakeFolders()
{
    auto* tab = new QWidget;
    auto* layout = new QVBoxLayout(tab);
    layout->addWidget(
        Explanation(QStringLiteral("Les dossiers où Kalvio ouvre les vidéos et les listes, et celui où il "
                                   "place les fichiers qu'il crée."),
                    tab));
    auto* open = new QGroupBox(QStringLiteral("Dossiers pour ouvrir des vidéos"), tab);
    auto* openRows = new QFormLayout(open);
    const QString openTitle = QStringLiteral("Dossier par défaut pour ouvrir des vidéos");
    const QString favourite = QStringLiteral("Dossier préféré ( ouvert avec F7)");
    const QString playlist = QStringLiteral("Dossier par défaut pour PlayList ");
    openRows->addRow(openTitle, PathEdit("waDossierOuvrir", true, openTitle, open));
    // The same caption serves as the row's label and, inside PathEdit, as the button's hint and
    // the dialog's title.
    openRows->addRow(favourite, PathEdit("waDossierFavori", true, favourite, open));
    openRows->addRow(playlist, PathEdit("waDossierPlayList", true, playlist, open));
    layout->addWidget(open);
    auto* converted = new QGroupBox(QStringLiteral("Où placer les fichiers créés par conversion"), tab);
    auto* convertedRows = new QFormLayout(converted);
    convertedRows->addRow(Check(QStringLiteral("Convertir dans le même dossier"), "caSameFolder", converted));
    const QString saveTitle = QStringLiteral("Convertir dans le dossier suivant:");
    QWidget* save = PathEdit("waDossierSave", true, saveTitle, converted);
    convertedRows->addRow(saveTitle, save);
    // The output folder only counts while the files do not go beside their source.
    auto& same = registry_.Get<TCheckAction>(QStringLiteral("caSameFolder"));
    // Disabling the row's widget disables its field and its button together. Running among the
    // show functions, it follows each ShowSettings, including the one after the box above is
    // clicked.
    shows_.push_back([save, &same] { save->setEnabled(!same.Checked()); });
    layout->addWidget(converted);
    layout->addStretch();
    return tab;
}

QWidget* TOptionsFrame::MakeFiles()
{
    auto* tab = new QWidget;
    auto* form = new QFormLayout(tab);
    form->addRow(Explanation(QStringLiteral("Les programmes que les touches F2, F3 et F4 lancent sur les vidéos "
                                            "sélectionnées."),
                             tab));
    // Each id is tied to the key named in its caption. These rows pass false to PathEdit, so the
    // button asks for a file and not for a folder.
    const std::pair<const char*, QString> programs[] = {
        {"waFichierClipvue", QStringLiteral("Application lancée avec F2")},
        {"waFichierF3", QStringLiteral("Application lancée avec F3")},
        {"waFichierF4", QStringLiteral("Application lancée avec F4")},
    };
    for (const auto& [id, caption] : programs) form->addRow(caption, PathEdit(id, false, caption, tab));
    return tab;
}

// Lays out four groups of choices, two per row, with the scene interval below them. The groups go
// through Radio, while the interval has its own handler because it turns text into a number.
QWidget* TOptionsFrame::MakeDV()
{
    auto* tab = new QWidget;
    auto* layout = new QGridLayout(tab);
    layout->addWidget(
        Explanation(QStringLiteral("Les réglages des vidéos DV que Kalvio crée et des scènes qu'il découpe."), tab), 0,
        0, 1, 2);
    struct Group {
        const char* title;
        QStringList items;
        const char* id;
    };
    // The order of the items is the stored value: "Pal" is 0 and "Ntsc" is 1 for the standard.
    const Group groups[] = {
        {"Fréquence DV", {"32000", "44100", "48000"}, "iaFrequenceDV"},
        {"Standard par défaut", {"Pal", "Ntsc"}, "iaStandardDV"},
        {"Ratio de l'image", {"4x3", "16x9"}, "iaRatioDV"},
        {"Format pour la durée des scènes",
         {"h:mm:ss.ff", "h:mm:ss:ff", "h heures m minutes s secondes f frames"},
         "iaFormatDuree"},
    };
    int i = 0;
    for (const Group& g : groups) {
        auto* box = new QGroupBox(QString::fromUtf8(g.title), tab);
        Radio(g.items, g.id, box);
        // Row 0 holds the explanation, so the groups start at row 1: the third one, with i = 2,
        // goes to row 2, column 0. Four groups end at row 2, which leaves row 3 for the interval;
        // a fifth would land on it.
        layout->addWidget(box, 1 + i / 2, i % 2);
        ++i;
    }
    auto* interval = new QLineEdit(tab);
    interval->setObjectName(QStringLiteral("iaIntervalle"));
    auto& value = registry_.Get<TIntegerAction>(QStringLiteral("iaIntervalle"));
    // Its text as a whole number, 20 when it is not one.
    connect(interval, &QLineEdit::editingFinished, this, [this, interval, &value] {
        if (updating_) return;
        bool ok = false;
        // Spaces around the number are accepted, but an empty field or "2.5" fails the conversion
        // and takes the fallback below.
        const int seconds = interval->text().trimmed().toInt(&ok);
        updating_ = true;
        value.SetValue(ok ? seconds : 20);
        updating_ = false;
        ShowSettings();
    });
    // Set without comparing first, so text that was not a number, such as "abc", gives way to the
    // value the action holds.
    shows_.push_back([interval, &value] { interval->setText(QString::number(value.Value())); });
    auto* row = new QFormLayout;
    row->addRow(QStringLiteral("intervalle pour créer des scènes"), interval);
    layout->addLayout(row, 3, 0, 1, 2);
    layout->setRowStretch(4, 1);
    return tab;
}

// ---- showing ---------------------------------------------------------------------------------

void TOptionsFrame::ShowSettings()
{
    // The earlier state is put back rather than false, so a call made while the flag is already
    // set does not lift the caller's protection.
    const bool was = updating_;
    updating_ = true;
    for (const auto& show : shows_) show();
    updating_ = was;
    // Comes after the show functions, because the examples read the text now in the fields.
    ShowExamples();
}

// Works out the four examples from what the fields show, so that a name template still being typed
// is already previewed. The choices of what comes before the name are read from their actions.
void TOptionsFrame::ShowExamples()
{
    const auto text = [this](const char* id) {
        return registry_.Get<TWidestringAction>(QString::fromLatin1(id)).Value();
    };
    const auto flag = [this](const char* id) { return registry_.Get<TBooleanAction>(QString::fromLatin1(id)).Value(); };
    const auto edited = [this](const char* id) {
        // The result is used untested, so each id passed here must be the object name of a list
        // made by Combo.
        return findChild<QComboBox*>(QString::fromLatin1(id))->currentText();
    };
    exampleDisplay_->setText(FormatDateTimeOr(edited("waFormatAfficherDatecode"), Now(), QString()));
    // With the flag on, the date comes before the name, as in "%D_%F%E"; otherwise it stands
    // between the name and the extension.
    exampleAdd_->setText(ExpandSample(flag("baDatecodeAvant") ? QStringLiteral("%D_%F%E") : QStringLiteral("%F_%D%E"),
                                      edited("waFormatAjouterDatecode")));
    // The date format is empty because neither template contains %D, so the formatted date is not
    // used.
    exampleTimecode_->setText(
        ExpandSample(flag("baTimecodeAvant") ? QStringLiteral("%T_%F%E") : QStringLiteral("%F_%T%E"), QString()));
    const auto* rename = findChild<QLineEdit*>(QStringLiteral("waTemplateRenommer"));
    // The field's own text comes first, since Edit has not stored it yet while the user types; the
    // action's value serves only if the field is not found.
    exampleRename_->setText(
        ExpandSample(rename ? rename->text() : text("waTemplateRenommer"), edited("waFormatRenommer")));
}

// Writes the six values of the Formats tab through their actions, so whatever listens to these
// settings hears of the change. updating_ is not set here, and a notice from one of them may
// refresh the page before the others are written; the last call shows the final state.
void TOptionsFrame::SetDefaultFormats()
{
    registry_.Get<TWidestringAction>(QStringLiteral("waFormatAjouterDatecode"))
        .SetValue(QStringLiteral("dd.mm.yyyy_hh.nn.ss"));
    registry_.Get<TWidestringAction>(QStringLiteral("waFormatAfficherDatecode")).SetValue(QStringLiteral("ddddd tt"));
    registry_.Get<TWidestringAction>(QStringLiteral("waFormatRenommer")).SetValue(QStringLiteral("yyyymmdd hh.nn.ss"));
    registry_.Get<TWidestringAction>(QStringLiteral("waTemplateRenommer")).SetValue(QStringLiteral("video'%D%E"));
    registry_.Get<TBooleanAction>(QStringLiteral("baDatecodeAvant")).SetValue(false);
    registry_.Get<TBooleanAction>(QStringLiteral("baTimecodeAvant")).SetValue(false);
    ShowSettings();
}

// The examples use the present time, so they are worked out again each time the page appears,
// together with values changed while it was hidden.
void TOptionsFrame::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    ShowSettings();
}

} // namespace kalvio
