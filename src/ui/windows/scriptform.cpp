// TScriptForm.
#include "ui/windows/scriptform.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDropEvent>
#include <QFile>
#include <QFontDatabase>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QSaveFile>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include "framework/actionlist.h"
#include "framework/bzbar.h"
#include "framework/bzimgspeedbutton.h"
#include "framework/bzscript.h"
#include "framework/bzseparator.h"
#include "framework/fichierman.h"
#include "framework/nopeaction.h"
#include "framework/preferences.h"
#include "framework/settingactions.h"
#include "text/textdecode.h"
#include "ui/windows/scripthighlighter.h"
#include "ui/styleicon.h"

namespace kalvio {

namespace {

// How long a running script goes without the window's events being processed.
constexpr int kEventsEveryMs = 50;
// How often the editor catches up with the lines being recorded.
constexpr int kRecordShowMs = 100;
// A script file larger than that is no script.
constexpr qint64 kMaxScriptBytes = 4 * 1024 * 1024;
// The recent files the "Scripts" menu shows.
constexpr int kRecentShown = 5;

// The local files a drag carries, in order.
QStringList DraggedFiles(const QMimeData* data)
{
    QStringList files;
    if (!data) return files;
    // Web addresses and other remote URLs are left out. An empty result is how eventFilter
    // recognises a drag that carries no file, such as a piece of text.
    for (const QUrl& url : data->urls())
        if (url.isLocalFile()) files << url.toLocalFile();
    return files;
}

// The desktop theme's icon, else the style's own when it has one for that use.
QIcon ThemeIcon(const char* name, QStyle::StandardPixmap fallback = QStyle::SP_CustomBase)
{
    const QString theme = QString::fromLatin1(name);
    // SP_CustomBase stands for "no fallback": the theme is then asked even when it lacks the icon,
    // and the result may be null. CreateLayout counts on that, since a bar button without an icon
    // shows its caption.
    if (QIcon::hasThemeIcon(theme) || fallback == QStyle::SP_CustomBase) return QIcon::fromTheme(theme);
    return LazyStyleIcon(fallback);
}

} // namespace

// The file manager's dialogs as the script window shows them: its own titles and types.
class TScriptFileUi : public TFichierManUi {
public:
    // Keeps a reference only, so the wrapped object must outlive this one. The open and save
    // requests are changed on the way through; the other calls are passed on as they come.
    explicit TScriptFileUi(TFichierManUi& ui) : ui_(ui) {}

    static QList<TFileFilter> Filters()
    {
        return {{QStringLiteral("Fichiers textes (*.txt)"), {QStringLiteral("*.txt")}},
                {QStringLiteral("Tous Fichiers  (*.*)"), {QStringLiteral("*")}}};
    }

    std::optional<QString> AskOpenFile(const TFileDialogRequest& request) override
    {
        return ui_.AskOpenFile(Scripts(request, QStringLiteral("Ouvrir un script")));
    }
    std::optional<QString> AskSaveFile(const TFileDialogRequest& request) override
    {
        return ui_.AskSaveFile(Scripts(request, QStringLiteral("Enregistrer le script")));
    }
    std::optional<QString> AskFolder(const QString& title, const QString& folder) override
    {
        return ui_.AskFolder(title, folder);
    }
    TAnswer Confirm(const QString& text, const std::vector<TAnswer>& buttons) override
    {
        return ui_.Confirm(text, buttons);
    }
    void ShowError(const QString& text) override { ui_.ShowError(text); }
    QStringList ClipboardFiles() override { return ui_.ClipboardFiles(); }
    void ShowInFolder(const QString& path) override { ui_.ShowInFolder(path); }
    void StartDrag(const QString& path) override { ui_.StartDrag(path); }

private:
    static TFileDialogRequest Scripts(TFileDialogRequest request, const QString& title)
    {
        // The request was taken by value, so the caller's own is left as it was. The selected
        // filter is reset together with the list, because an index chosen for other filters would
        // not fit these.
        request.title = title;
        request.filters = Filters();
        request.selectedFilter = 0;
        return request;
    }

    TFichierManUi& ui_;
};

// files_ is built on *fileUi_, so fileUi_ must exist first. Members are constructed in the order
// the class declares them, not in the order written here.
TScriptForm::TScriptForm(TFichierManUi& files, QWidget* parent)
    : QMainWindow(parent, Qt::Window),
      engine_(std::make_unique<TBzScript>()),
      fileUi_(std::make_unique<TScriptFileUi>(files)),
      files_(std::make_unique<TFichierMan>(*fileUi_))
{
    setObjectName(QStringLiteral("ScriptForm"));
    setWindowTitle(QStringLiteral("Scripts"));
    resize(720, 560);

    engine_->OnShowMessage = [this](const QString& text) { QMessageBox::information(this, windowTitle(), text); };
    // The engine calls this while a script runs, and it is what keeps the window alive meanwhile.
    // Asked 20 ms after the last round of events, it only reads the flag; asked at 50 ms or later,
    // it first lets the waiting events run. The timer is valid only around Execute in RunScript,
    // so no events are run from here at other times.
    engine_->StopRequested = [this] {
        if (sinceEvents_.isValid() && sinceEvents_.elapsed() >= kEventsEveryMs) {
            QCoreApplication::processEvents();
            // Restarted after the events, so the time they took does not count towards the next 50
            // ms.
            sinceEvents_.restart();
        }
        // Read after the events, so a Stop() called by one of them is answered at once.
        return stopRequested_.load();
    };

    recordTimer_ = new QTimer(this);
    recordTimer_->setInterval(kRecordShowMs);
    connect(recordTimer_, &QTimer::timeout, this, [this] { ShowRecorded(); });

    // The order matters: the layout places the actions made first, and the file handlers write
    // into the editor and labels that the layout makes. The first document comes after the
    // handlers are bound, so that they can fill the editor for it.
    CreateActions();
    CreateLayout();
    BindFiles();
    files_->NewFile();
    RefreshMacroActions();
}

TScriptForm::~TScriptForm()
{
    // The editor is a child widget, deleted by the base class's destructor once files_ is already
    // gone. Without its filters it can no longer send events to eventFilter, which uses files_.
    editor_->removeEventFilter(this);
    editor_->viewport()->removeEventFilter(this);
}

TBzScript& TScriptForm::Engine() { return *engine_; }
TBzActionList& TScriptForm::Actions() { return *actions_; }
TFichierMan& TScriptForm::Files() { return *files_; }

// ---- actions -------------------------------------------------------------------------------

void TScriptForm::CreateActions()
{
    actions_ = new TBzActionList(this);
    struct TMacroAction {
        TNopeAction*& action;
        const char* id;
        const char* caption;
        const char* hint;
        const char* scriptName;
        Qt::Key key;
        const char* icon;
        QStyle::StandardPixmap fallback;
    };
    // Each row refers to the member it fills, so the loop below both makes the action and stores
    // it. The captions and hints hold accents and are read as UTF-8; the ids and script names are
    // plain Latin-1.
    const TMacroAction made[] = {
        {execute_, "naExecuteMacro", "Exécuter", "Exécuter la macro", "ExecuteMacro", Qt::Key_F5,
         "media-playback-start", QStyle::SP_MediaPlay},
        {startMacro_, "naStartMacro", "Démarrer", "Commencer à  enregistrer une macro", "", Qt::Key_F3, "media-record",
         QStyle::SP_CustomBase},
        {stopMacro_, "naStopMacro", "Arrêter", "Arrêter l'enregistrement de la macro", "", Qt::Key_F4,
         "media-playback-stop", QStyle::SP_MediaStop},
    };
    for (const TMacroAction& m : made) {
        m.action = new TNopeAction(QString::fromLatin1(m.id), actions_);
        m.action->SetCaption(QString::fromUtf8(m.caption));
        m.action->SetHint(QString::fromUtf8(m.hint));
        m.action->SetScriptName(QString::fromLatin1(m.scriptName));
        m.action->SetShortCut(QKeySequence(m.key));
        m.action->SetIncludePrefs(false);
        m.action->setIcon(ThemeIcon(m.icon, m.fallback));
    }
    execute_->InternalApply = [this] { RunScript(); };
    startMacro_->InternalApply = [this] { BeginRecording(); };
    stopMacro_->InternalApply = [this] { EndRecording(); };

    help_ =
        new QAction(ThemeIcon("help-contents", QStyle::SP_DialogHelpButton), QStringLiteral("Afficher l'Aide"), this);
    // Stays disabled until showEvent finds a handler in OnHelp.
    help_->setEnabled(false);
    connect(help_, &QAction::triggered, this, [this] {
        if (OnHelp) OnHelp();
    });
    closePage_ = new QAction(ThemeIcon("window-close", QStyle::SP_DialogCloseButton), QStringLiteral("Fermer"), this);
    closePage_->setToolTip(QStringLiteral("Fermer la page des scripts"));
    closePage_->setStatusTip(closePage_->toolTip());
    // Goes through closeEvent, so the action hides the window as its close box does.
    connect(closePage_, &QAction::triggered, this, [this] { close(); });

    const struct {
        const char* id;
        const char* icon;
        QStyle::StandardPixmap fallback;
    } icons[] = {
        {"naNewFile", "document-new", QStyle::SP_FileIcon},
        {"waOpenFile", "document-open", QStyle::SP_DialogOpenButton},
        {"naPasteFile", "edit-paste", QStyle::SP_CustomBase},
        {"naSaveFile", "document-save", QStyle::SP_DialogSaveButton},
        {"waSaveFileAs", "document-save-as", QStyle::SP_DialogSaveButton},
        {"naParentFolder", "folder", QStyle::SP_DirOpenIcon},
    };
    // The id must be one the file manager knows, since the action found is used without a test.
    // The same holds for the ids looked up below and in CreateLayout.
    for (const auto& i : icons)
        files_->FindByInternalId(QString::fromLatin1(i.id))->setIcon(ThemeIcon(i.icon, i.fallback));

    // The keys of this window only: the main window has its own F3, F5, Ctrl+O …
    QList<QAction*> keyed{execute_, startMacro_, stopMacro_, help_, closePage_};
    for (const auto& i : icons) keyed << files_->FindByInternalId(QString::fromLatin1(i.id));
    for (QAction* a : keyed) {
        // With this context a key works while the focus is in a widget the action was added to, or
        // in one of its children; that is why each action is also added to the window itself.
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(a);
    }
}

void TScriptForm::CreateLayout()
{
    const auto file = [this](const QString& id) { return static_cast<QAction*>(files_->FindByInternalId(id)); };

    QMenu* scripts = menuBar()->addMenu(QStringLiteral("&Scripts"));
    scripts->addAction(file(QStringLiteral("naNewFile")));
    scripts->addAction(file(QStringLiteral("waOpenFile")));
    scripts->addAction(file(QStringLiteral("naPasteFile")));
    scripts->addAction(file(QStringLiteral("naSaveFile")));
    scripts->addAction(file(QStringLiteral("waSaveFileAs")));
    scripts->addAction(file(QStringLiteral("naParentFolder")));
    scripts->addSeparator();
    // The ids count from 1: naRecent1 to naRecent5.
    for (int i = 1; i <= kRecentShown; ++i) scripts->addAction(file(QStringLiteral("naRecent%1").arg(i)));
    scripts->addSeparator();
    scripts->addAction(help_);
    scripts->addAction(closePage_);
    QMenu* macros = menuBar()->addMenu(QStringLiteral("&Macros"));
    macros->addAction(startMacro_);
    macros->addAction(stopMacro_);
    macros->addAction(execute_);

    // The button bar: the file commands, then help and close at the right end.
    auto* bar = new TBzBar(this);
    bar->setObjectName(QStringLiteral("scriptBar"));
    bar->SetButtonMargin(4);
    bar->SetAutoSeparation(true);
    bar->setFixedHeight(bar->ButtonTop() + bar->ButtonHeight() + 4);
    // The bar orders its children by their lefts: each one starts to the right of all those
    // before it, wherever the bar has put them meanwhile.
    int order = 0;
    // Gives rising lefts far beyond any real width: the first child goes to 10000, the second to
    // 20000, and the eighth, the close button, to 80000.
    const auto place = [&order](QWidget* child) { child->move(++order * 10000, 0); };
    const auto barButton = [bar, &place](QAction* action) {
        auto* b = new TBzImgSpeedButton(bar);
        place(b);
        b->SetAction(action);
        b->setAccessibleName(action->text());
        // Without an icon the button reads as its action.
        b->SetLinkCaption(action->icon().isNull());
        // Comes after SetLinkCaption, so that the size hint of a button without an icon is taken
        // with its caption on. Buttons with an icon share the bar's width.
        b->setFixedWidth(action->icon().isNull() ? b->sizeHint().width() : bar->ButtonWidth());
    };
    for (const char* id : {"naNewFile", "waOpenFile", "naPasteFile", "naSaveFile", "naParentFolder"})
        barButton(file(QString::fromLatin1(id)));
    place(new TBzSeparator(bar));
    barButton(help_);
    barButton(closePage_);

    editor_ = new QPlainTextEdit(this);
    editor_->setObjectName(QStringLiteral("scriptEditor"));
    editor_->setAccessibleName(QStringLiteral("Script"));
    editor_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    editor_->setLineWrapMode(QPlainTextEdit::NoWrap);
    editor_->setTabChangesFocus(false);
    new TScriptHighlighter(editor_->document());
    editor_->installEventFilter(this);
    editor_->viewport()->setAcceptDrops(true);
    // In a scrolling text widget the drags arrive at the viewport while the focus belongs to the
    // editor itself, so both are watched.
    editor_->viewport()->installEventFilter(this);
    // The signal comes only when the modified flag changes, not at each key. The first edit sets
    // the flag, MarkModified passes it on to files_, and the flag is dropped again; that drop
    // sends the signal with false, which the first test ignores. loading_ covers text put in by
    // the program.
    connect(editor_->document(), &QTextDocument::modificationChanged, this, [this](bool modified) {
        if (!modified || loading_) return;
        MarkModified();
        // Cleared again so that the next edit is told too.
        editor_->document()->setModified(false);
    });

    messages_ = new QPlainTextEdit(this);
    messages_->setObjectName(QStringLiteral("scriptMessages"));
    messages_->setAccessibleName(QStringLiteral("Messages"));
    messages_->setReadOnly(true);
    messages_->setFont(editor_->font());
    QPalette info = messages_->palette();
    info.setColor(QPalette::Base, info.color(QPalette::ToolTipBase));
    info.setColor(QPalette::Text, info.color(QPalette::ToolTipText));
    messages_->setPalette(info);

    auto* split = new QSplitter(Qt::Vertical, this);
    split->setChildrenCollapsible(false);
    split->addWidget(editor_);
    split->addWidget(messages_);
    // Height gained by the window is shared about three to one: of 400 pixels more, some 300 go to
    // the script and 100 to the messages.
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 1);

    const auto button = [this](QAction* action, const char* name) {
        auto* b = new QToolButton(this);
        b->setObjectName(QString::fromLatin1(name));
        // The button follows its action, so disabling execute_ during a run or stopMacro_ outside
        // a recording greys the button and the menu entry together.
        b->setDefaultAction(action);
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        return b;
    };
    auto* panel = new QVBoxLayout;
    panel->addWidget(button(execute_, "scriptExecute"));
    auto* group = new QGroupBox(QStringLiteral("Macros"), this);
    auto* groupLayout = new QVBoxLayout(group);
    groupLayout->addWidget(button(startMacro_, "scriptStart"));
    groupLayout->addWidget(button(stopMacro_, "scriptStop"));
    panel->addWidget(group);
    panel->addStretch();

    auto* central = new QWidget(this);
    auto* page = new QVBoxLayout(central);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    page->addWidget(bar);
    auto* layout = new QHBoxLayout;
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(8);
    layout->addWidget(split, 1);
    layout->addLayout(panel);
    page->addLayout(layout, 1);
    setCentralWidget(central);

    fileName_ = new QLabel(this);
    fileName_->setObjectName(QStringLiteral("scriptFileName"));
    state_ = new QLabel(this);
    state_->setObjectName(QStringLiteral("scriptState"));
    // Sized for the longest of the state words, so the file name beside it does not shift when the
    // state changes.
    state_->setMinimumWidth(state_->fontMetrics().horizontalAdvance(QStringLiteral("Enregistré")) + 16);
    statusBar()->addWidget(fileName_, 1);
    statusBar()->addPermanentWidget(state_);

    editor_->setFocus();
}

void TScriptForm::BindFiles()
{
    TFichierMan& f = *files_;
    f.SetFilter(QStringLiteral("Fichiers Macro (*.txt)|*.txt"));
    f.SetDefaultExtension(QStringLiteral(".txt"));
    f.SetNewFileName(QStringLiteral("script.txt"));
    f.SetDeleteExisting(ctAskif);
    f.SetSaveType(ctAskif);
    f.SetRecentLength(50);
    // Files dropped anywhere on the window are taken; the file is dragged out from where the
    // editor does not take the mouse (the status bar's name).
    setAcceptDrops(true);
    f.SetDragControl(this);

    f.OnNewFile = [this] {
        // Done before the text is replaced: the record timer would otherwise go on adding macro
        // lines to the new document, and the editor would stay read-only.
        AbandonRecording();
        SetContent(NewScriptTemplate());
        SetState(QStringLiteral("Nouveau"));
        ShowFileName();
    };
    f.OnOpenFile = [this](const QString& path) {
        AbandonRecording();
        // On failure the editor, the state and the name shown are left as they were, though a
        // recording has already been given up.
        if (!ReadScript(path)) return false;
        SetState(QStringLiteral("Ouvert"));
        ShowFileName();
        return true;
    };
    f.OnSaveFile = [this](const QString& path) {
        // Brings in the lines recorded since the last timer tick, up to 100 ms of them, so the
        // file holds them too. It must precede SetState below, because adding lines marks the
        // document modified.
        ShowRecorded();
        if (!WriteScript(path)) return false;
        SetState(QStringLiteral("Enregistré"));
        fileName_->setText(path); // the document's name once saved under another
        return true;
    };
    f.OnCloseFile = [this](const QString&) {
        fileName_->clear();
        SetState(QString());
        KeepADocument();
    };
    f.OnErrorOpenFile = [this](const QString& path) {
        fileUi_->ShowError(QStringLiteral("Impossible d'ouvrir le script :\r\n%1").arg(path));
        KeepADocument();
        return false;
    };
}

// ---- the document --------------------------------------------------------------------------

void TScriptForm::SetContent(const QStringList& lines)
{
    // While loading_ is set, the modificationChanged handler ignores the change, so a script just
    // put in does not count as edited by the user. The flag is lowered again before loading_ is.
    loading_ = true;
    editor_->setPlainText(lines.join(QLatin1Char('\n')));
    editor_->document()->setModified(false);
    loading_ = false;
}

void TScriptForm::SetState(const QString& state) { state_->setText(state); }

void TScriptForm::ShowFileName() { fileName_->setText(files_->CurrentPath()); }

void TScriptForm::MarkModified()
{
    // files_ holds the modified mark that counts; the editor document's own flag serves only to
    // notice the next edit.
    files_->SetModified(true);
    SetState(QStringLiteral("Modifié"));
}

bool TScriptForm::ReadScript(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxScriptBytes) return false;
    // Asks for one byte more than allowed, so that a file whose size was not told truly, or that
    // grew since, still shows as too large: 4194304 bytes pass, 4194305 are refused.
    const QByteArray bytes = file.read(kMaxScriptBytes + 1);
    if (bytes.size() > kMaxScriptBytes) return false;
    QString text = DecodeBomText(bytes);
    // Looked for in the decoded text, since the raw bytes of UTF-16 text hold zeros of their own.
    if (text.contains(QChar(0))) return false; // a binary file dropped by mistake
    // The pairs go first. Replacing single returns first would turn "a\r\nb" into "a\n\nb", with
    // an empty line between.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    SetContent(text.split(QLatin1Char('\n')));
    return true;
}

bool TScriptForm::WriteScript(const QString& path)
{
    // QSaveFile writes beside the target and replaces it only in commit(), so a failed or short
    // write leaves the existing script as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    // Saved as UTF-8 without a byte order mark and with plain line feeds, whatever the file read
    // had.
    const QByteArray bytes = editor_->toPlainText().toUtf8();
    return file.write(bytes) == bytes.size() && file.commit();
}

void TScriptForm::KeepADocument()
{
    // Waits for the event loop, so the file manager can finish what it is doing. The state is
    // tested only then: when a close is followed by another file being opened, a document is there
    // and no new one is made. The timer is dropped if the window goes first.
    QTimer::singleShot(0, this, [this] {
        if (files_->State() == TFileState::None) files_->NewFile();
    });
}

void TScriptForm::LoadPrefs(TBrezacPreferences& prefs)
{
    // The new script made with the window gives way to the one the settings reopen.
    if (files_->State() == TFileState::New && !files_->Modified()) files_->CloseFile();
    prefs.OpenKey(kMainWindowSection);
    files_->LoadAllFromPrefs(prefs);
    prefs.CloseKey();
    // Made at once rather than through KeepADocument; a call of that still waiting will find this
    // document and do nothing.
    if (files_->State() == TFileState::None) files_->NewFile();
}

void TScriptForm::SavePrefs(TBrezacPreferences& prefs)
{
    prefs.OpenKey(kMainWindowSection);
    files_->SaveAllToPrefs(prefs);
    prefs.CloseKey();
}

// ---- running -------------------------------------------------------------------------------

void TScriptForm::Execute()
{
    // A call during a run does nothing. RunScript tests again for the action's key, menu entry and
    // buttons, which do not pass here.
    if (!Running()) execute_->ExecuteAction();
}

// Only raises a flag: the script ends when the engine next asks StopRequested. Raised while
// nothing runs, it has no effect, because RunScript clears it before starting.
void TScriptForm::Stop() { stopRequested_ = true; }

bool TScriptForm::Running() const { return engine_->Running(); }

void TScriptForm::AddMessages(const QStringList& lines)
{
    for (const QString& line : lines) messages_->appendPlainText(line);
}

void TScriptForm::RunScript()
{
    // Events are handled during a run, so this can be reached again from inside it. Leaving here
    // keeps the messages and the stop flag of the outer run untouched.
    if (engine_->Running()) return;
    // The script is taken from the editor, so the recorded lines still waiting are put there
    // first.
    ShowRecorded();
    messages_->clear();
    // The engine gets its own copy of the lines; edits made while the script runs count from the
    // next run.
    engine_->Script = editor_->toPlainText().split(QLatin1Char('\n'));
    stopRequested_ = false;
    execute_->setEnabled(false);
    engine_->Compile();
    // Shown before the script starts, so the compilation's messages can be read while it runs.
    AddMessages(engine_->Messages);
    // From here to invalidate() the StopRequested handler may process events; the first round
    // comes 50 ms after this start at the earliest.
    sinceEvents_.start();
    engine_->Execute();
    sinceEvents_.invalidate();
    AddMessages(engine_->Messages);
    execute_->setEnabled(true);
}

// ---- macros --------------------------------------------------------------------------------

void TScriptForm::StartMacro() { startMacro_->ExecuteAction(); }

void TScriptForm::StopMacro() { stopMacro_->ExecuteAction(); }

bool TScriptForm::Recording() const { return recorder_.Recording(); }

void TScriptForm::BeginRecording()
{
    recorder_.Start();
    loading_ = true;
    editor_->setPlainText(macro_.join(QLatin1Char('\n')));
    editor_->document()->setModified(false);
    loading_ = false;
    // Everything in macro_ is now in the editor. From here ShowRecorded adds only what lies beyond
    // this count: with 2 lines shown and 5 in macro_, it adds those at indexes 2, 3 and 4.
    shownLines_ = macro_.size();
    // Keeps the user's typing out of the text while lines are added at its end. Read-only does not
    // hinder ShowRecorded, which writes through a document cursor.
    editor_->setReadOnly(true);
    // Called by hand, because loading_ kept the change of text above from being noticed.
    MarkModified();
    recordTimer_->start();
    RefreshMacroActions();
}

void TScriptForm::EndRecording()
{
    if (!recorder_.Recording()) return;
    // Shown once before the recorder stops and once after, so a line that stopping adds to macro_
    // is not lost. When there is none, the second call returns at once.
    ShowRecorded();
    recorder_.Stop();
    ShowRecorded();
    recordTimer_->stop();
    editor_->setReadOnly(false);
    RefreshMacroActions();
}

void TScriptForm::AbandonRecording()
{
    if (!recorder_.Recording()) return;
    recorder_.Stop();
    // Counts the waiting lines as shown without showing them. Otherwise the next save or run,
    // which calls ShowRecorded, would add the end of the abandoned macro to another document.
    shownLines_ = macro_.size();
    recordTimer_->stop();
    editor_->setReadOnly(false);
    RefreshMacroActions();
}

void TScriptForm::ShowRecorded()
{
    // The usual case at a timer tick: nothing new. It also covers a macro_ that has become shorter
    // than what was shown.
    if (shownLines_ >= macro_.size()) return;
    // A cursor of its own writes at the end of the text wherever the user's caret or selection is.
    QTextCursor end(editor_->document());
    end.movePosition(QTextCursor::End);
    // The line break goes before each line, because the text does not end with one. loading_ is
    // not set here, so the added lines mark the document modified as typing does.
    for (qsizetype i = shownLines_; i < macro_.size(); ++i) end.insertText(QLatin1Char('\n') + macro_[i]);
    shownLines_ = macro_.size();
    editor_->ensureCursorVisible();
}

// Called by the constructor and wherever recording starts or ends, so the stop action is enabled
// only while a macro is recorded.
void TScriptForm::RefreshMacroActions() { stopMacro_->setEnabled(recorder_.Recording()); }

// ---- the window ----------------------------------------------------------------------------

void TScriptForm::showEvent(QShowEvent* event)
{
    startMacro_->SetCaption(QStringLiteral("Démarrer"));
    stopMacro_->SetCaption(QStringLiteral("Arrêter"));
    // OnHelp can be set after the window is built, so it is looked at each time the window is
    // shown.
    help_->setEnabled(static_cast<bool>(OnHelp));
    QMainWindow::showEvent(event);
}

void TScriptForm::closeEvent(QCloseEvent* event)
{
    // Refusing the close and hiding instead keeps the window with its script and messages for the
    // next time. Nothing here stops a run or a recording. OnClosed is called last, with the window
    // already hidden.
    event->ignore();
    hide();
    if (OnClosed) OnClosed();
}

bool TScriptForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == editor_) {
        // Ctrl+V pastes text in the editor, a file elsewhere in the window.
        auto* paste = files_->FindByInternalId(QStringLiteral("naPasteFile"));
        // Neither case returns, so the editor still gets its focus event after the key has been
        // taken from the action or given back.
        if (event->type() == QEvent::FocusIn)
            paste->setShortcut(QKeySequence());
        else if (event->type() == QEvent::FocusOut)
            paste->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_V));
    } else if (watched == editor_->viewport()) {
        // A file dropped on the editor is opened, not written into the script as its name.
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            // The enter and move events both derive from QDropEvent, so one cast serves the two.
            auto* drag = static_cast<QDropEvent*>(event);
            // A drag without files leaves the switch and reaches the editor, which takes dropped
            // text as usual. Returning true below keeps file drags from it.
            if (DraggedFiles(drag->mimeData()).isEmpty()) break;
            drag->acceptProposedAction();
            return true;
        }
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            // Copied out now, since the drag's data is not to be counted on once this event is
            // over; the delayed call holds its own list.
            const QStringList dropped = DraggedFiles(drop->mimeData());
            if (dropped.isEmpty()) break;
            drop->acceptProposedAction();
            // Once the drop is over: the program the file comes from is not kept waiting by the
            // questions before the script is replaced.
            QTimer::singleShot(0, this, [this, dropped] { files_->DropFiles(dropped); });
            return true;
        }
        default: break;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

} // namespace kalvio
