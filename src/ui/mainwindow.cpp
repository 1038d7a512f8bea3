#include "ui/mainwindow.h"

#include <QLabel>
#include <QMimeData>
#include <QResizeEvent>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>

#include "commands/commandsession.h"
#include "files/entryprobe.h"
#include "files/filelist.h"
#include "media/fileprobe.h"
#include "files/settings.h"
#include "framework/abstractaction.h"
#include "framework/actionlist.h"
#include "framework/checkaction.h"
#include "framework/valueactions.h"
#include "framework/bzswitch.h"
#include "framework/settingactions.h"
#include "ui/dialogs.h"
#include "ui/fichierlistview.h"
#include "ui/guiquestions.h"
#include "ui/infopanel.h"
#include "ui/welcomeframe.h"

namespace kalvio {

namespace {
constexpr int kColumn = 296; // the width of the panel and list column
const QString kLightGreen = QStringLiteral("#c8f0c8");
const QString kSkyBlue = QStringLiteral("#a6caf0");
} // namespace

TUIForm::TUIForm(TUIFormOptions options)
    : options_(std::move(options)), gp_(QStringLiteral("Kalvio"), PreferencesVersionText(), options_.places)
{
    setObjectName(QStringLiteral("UIForm"));
    setWindowTitle(PreferencesVersionText());
    setAcceptDrops(true);
    if (!options_.dialogs) ownDialogs_ = std::make_unique<TWidgetDialogs>();
    dialogs_ = options_.dialogs ? options_.dialogs : ownDialogs_.get();
    if (!options_.questions) ownQuestions_ = std::make_unique<TGuiQuestions>(this);
    probe_ = std::make_unique<TdmList>();
    SetFileProbe(probe_.get());
    session_ = std::make_unique<TCommandSession>(options_.questions ? options_.questions : ownQuestions_.get());

    al_ = new TBzActionList(this);
    ficman_ = new TBzActionList(this);
    settings_ = new TSettingActions(Settings(), this);
    switch_ = new TBzSwitch(this);
    al_->SetSwitch(switch_);
    ficman_->SetSwitch(switch_);
    switch_->AddList(settings_);
    switch_->OnQuit = [this] { QTimer::singleShot(0, this, [this] { close(); }); };

    CreateWidgets();
    CreateWindowActions();
    CreateMenus();
    WireList();
    WireEngine();
    // The settings that change the layout lay it out again.
    if (auto* left = dynamic_cast<TCheckAction*>(Action(QStringLiteral("caListeGauche")))) {
        left->OnAfterTrueApply = [this] { LayOut(); };
        left->OnAfterFalseApply = [this] { LayOut(); };
    }
    if (auto* vue = dynamic_cast<TIntegerAction*>(Action(QStringLiteral("iaVue")))) vue->OnAfterApply = [this](const int&) { ChooseView(); };
    gp_.OnLoadPrefs = [this](TBrezacPreferences& p) { LoadPrefs(p); };
    gp_.OnSavePrefs = [this](TBrezacPreferences& p) { SavePrefs(p); };
    SetStatus(QStringLiteral("Prêt"), QString());
    resize(962, 751);
    ApplyView(1);
    RefreshActions();
}

TUIForm::~TUIForm()
{
    // The list view lets go of the list before the session that holds it goes.
    delete list_;
    list_ = nullptr;
    session_->List().OnActiveChange = nullptr;
    session_->List().OnCountsChange = nullptr;
    session_->List().OnOpenEnd = nullptr;
    session_->List().OnOpenFolderFound = nullptr;
    session_->List().AbortOpen();
    session_.reset();
    SetFileProbe(nullptr);
}

void TUIForm::CreateWidgets()
{
    central_ = new QWidget(this);
    setCentralWidget(central_);
    panel_ = new TBaseFrame(central_);
    panel_->OnNameClicked = [this] {
        if (TCustomAbstractAction* a = Action(QStringLiteral("naParentFolder"))) a->trigger();
    };
    listFrame_ = new QWidget(central_);
    listFrame_->setObjectName(QStringLiteral("Lframe"));
    list_ = new TFichierListView(session_->List(), listFrame_);
    labSelect_ = new QLabel(listFrame_);
    labSelect_->setObjectName(QStringLiteral("labSelect"));
    video_ = new QWidget(central_);
    video_->setObjectName(QStringLiteral("VueFrame"));
    video_->setAutoFillBackground(true);
    QPalette black = video_->palette();
    black.setColor(QPalette::Window, Qt::black);
    video_->setPalette(black);
    welcome_ = new TVideFrame(central_);
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("StatusBar1"));
    status_->setAutoFillBackground(true);
    statusBar()->addWidget(status_, 1);
}

TCustomAbstractAction* TUIForm::Action(const QString& name) const
{
    for (TCustomBzActionList* list : {static_cast<TCustomBzActionList*>(al_), static_cast<TCustomBzActionList*>(settings_),
                                      static_cast<TCustomBzActionList*>(ficman_)})
        for (QAction* a : list->Actions())
            if (a->objectName() == name) return dynamic_cast<TCustomAbstractAction*>(a);
    return nullptr;
}

QString TUIForm::StatusText() const { return status_->text(); }

void TUIForm::SetStatus(const QString& text, const QString& colour)
{
    status_->setText(text);
    status_->setStyleSheet(colour.isEmpty() ? QString() : QStringLiteral("background-color: %1;").arg(colour));
}

// The command's message first, else the list's, else "Prêt".
void TUIForm::ShowStatus()
{
    if (!commandMessage_.isEmpty()) SetStatus(commandMessage_, kLightGreen);
    else if (!listMessage_.isEmpty()) SetStatus(listMessage_, kSkyBlue);
    else SetStatus(QStringLiteral("Prêt"), QString());
}

// ---- view modes and layout ---------------------------------------------------------------------

void TUIForm::ChooseView()
{
    int mode = 0;
    if (session_->List().Count() == 0) mode = 1;
    else if (Settings().Vue() == 2 || Settings().Vue() == 3) mode = Settings().Vue();
    ApplyView(mode);
}

void TUIForm::ApplyView(int mode)
{
    view_ = mode;
    welcome_->setVisible(mode == 1);
    panel_->setVisible(mode == 0 || mode == 3);
    listFrame_->setVisible(mode == 0);
    video_->setVisible(mode != 1);
    if (mode == 1) welcome_->raise();
    switch (mode) {
    case 0: setMinimumSize(740, 550); break;
    case 2: setMinimumSize(300, 200); break;
    case 3: setMinimumSize(kColumn, 550); break;
    default: setMinimumSize(400, 300); break;
    }
    LayOut();
}

void TUIForm::LayOut()
{
    const int w = central_->width(), h = central_->height();
    welcome_->setGeometry(0, 0, w, h);
    if (view_ == 2) {
        video_->setGeometry(0, 0, w, h);
        return;
    }
    if (view_ == 3) {
        panel_->move((kColumn - panel_->width()) / 2, 0);
        video_->setGeometry(0, panel_->height(), kColumn, std::max(0, h - panel_->height()));
        return;
    }
    const bool left = Settings().ListeGauche();
    const int column = left ? 0 : std::max(0, w - kColumn);
    panel_->move(column + (kColumn - panel_->width()) / 2, 0);
    listFrame_->setGeometry(column, panel_->height(), kColumn, std::max(0, h - panel_->height()));
    const int listHeight = std::max(0, listFrame_->height() - 56);
    list_->setGeometry(0, 0, kColumn, listHeight);
    labSelect_->setGeometry(4, listHeight + 8, kColumn - 8, 20);
    video_->setGeometry(left ? kColumn : 0, 0, std::max(0, w - kColumn), h);
}

void TUIForm::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    LayOut();
}

// ---- drops on the window -----------------------------------------------------------------------

void TUIForm::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void TUIForm::dropEvent(QDropEvent* event)
{
    session_->List().DropFiles(event->mimeData());
    event->acceptProposedAction();
}

} // namespace kalvio
