// TRiffForm.
#include "ui/windows/riffform.h"

#include <QCheckBox>
#include <QFontDatabase>
#include <QCloseEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QMenu>
#include <QMenuBar>
#include <QMetaObject>
#include <QPushButton>
#include <QVBoxLayout>

#include "avi/riffreport.h"
#include "commands/commandclasses.h"
#include "framework/linkedit.h"
#include "ui/dialogs/dialogservice.h"

namespace kalvio {

namespace {

QString Caption(const QString& path) { return QStringLiteral("En-tête du fichier %1").arg(path); }

} // namespace

TRiffForm::TRiffForm(TDialogService& dialogs, QWidget* parent)
    : QWidget(parent, Qt::Window), HomePage(TRiffReportOptions().homePage), dialogs_(dialogs)
{
    setObjectName(QStringLiteral("RiffForm"));
    setWindowTitle(QStringLiteral("Analyser un fichier AVI"));
    resize(640, 600);

    auto* menus = new QMenuBar(this);
    QMenu* file = menus->addMenu(QStringLiteral("&Fichier"));
    file->addAction(QStringLiteral("Ouvrir le fichier AVI à Analyser"), this, [this] { Open(); });

    text_ = new TLinkEdit(this);
    text_->setObjectName(QStringLiteral("riffText"));
    // The banners line up in a fixed-width face, as in the saved RTF.
    text_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    rich_ = new QCheckBox(QStringLiteral("Texte enrichi (rtf)"), this);
    rich_->setObjectName(QStringLiteral("riffRich"));
    rich_->setChecked(true);
    save_ = new QPushButton(QStringLiteral("Sauver"), this);
    save_->setObjectName(QStringLiteral("riffSave"));
    // There is nothing to save until a report has been delivered; ShowReportOf enables the button
    // and Begin disables it again.
    save_->setEnabled(false);
    auto* closeButton = new QPushButton(QStringLiteral("Fermer"), this);
    closeButton->setObjectName(QStringLiteral("riffClose"));
    connect(save_, &QPushButton::clicked, this, [this] { Save(); });
    connect(closeButton, &QPushButton::clicked, this, [this] { close(); });

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(rich_);
    buttons->addStretch();
    buttons->addWidget(save_);
    buttons->addWidget(closeButton);
    auto* layout = new QVBoxLayout(this);
    layout->setMenuBar(menus);
    layout->addWidget(text_);
    layout->addLayout(buttons);
}

TRiffForm::~TRiffForm() { StopAnalysis(); }

// The flag is raised before the join, so that the analysis can end early instead of running to its
// end. The worker's reports are posted without waiting for the main thread, so joining from there
// does not block on them. Without a running thread only the flag changes.
void TRiffForm::StopAnalysis()
{
    cancelled_ = true;
    if (worker_.joinable()) worker_.join();
}

void TRiffForm::Begin(const QString& path)
{
    // The old worker is joined before the flag is cleared; the other way round it could miss the
    // request and run on. The new run number then makes any call it had already posted out of
    // date.
    StopAnalysis();
    cancelled_ = false;
    ++run_;
    path_ = path;
    setWindowTitle(Caption(path));
    save_->setEnabled(false);
    text_->SetRichText(QString());
    show();
    raise();
}

void TRiffForm::Analyse(const QString& path)
{
    Begin(path);
    TRiffReportOptions options;
    options.homePage = HomePage;
    options.cancelled = [this] { return Cancelled(); };
    // Begin has joined the previous thread, which matters because assigning over a joinable
    // std::thread ends the program. The run number is copied now, so the result stays tied to this
    // analysis whatever starts later.
    worker_ = std::thread([this, path, options, run = run_.load()] {
        TRiffReport report;
        // An exception that left the thread's function would end the program, so it is turned into
        // a failed report.
        try {
            report = BuildRiffReport(path, options);
        } catch (...) {
            // The window closes, as for any file it cannot read; the cause goes to the log.
            qWarning("kalvio: structure de %s : %s", qUtf8Printable(path), qUtf8Printable(CurrentFailureCause()));
            report.failed = true;
        }
        // A file that is not there has nothing to show either.
        if (report.failed || report.lines.isEmpty()) {
            CloseReportOf(run);
            return;
        }
        // A cancelled report is still delivered before the window is hidden. Both calls are queued
        // in this order and carry the same run, so after a newer Begin both are dropped.
        ShowReportOf(run, path, report.Markup());
        if (report.cancelled) CloseReportOf(run);
    });
}

void TRiffForm::ShowReport(const QString& path, const QString& markup) { ShowReportOf(run_.load(), path, markup); }

void TRiffForm::CloseReport() { CloseReportOf(run_.load()); }

// Widgets may only be touched on the main thread, so the work is posted there. The run is compared
// on delivery, not on posting: Begin runs on that same thread, so the run cannot change between
// the test and the update.
void TRiffForm::ShowReportOf(uint64_t run, const QString& path, const QString& markup)
{
    QMetaObject::invokeMethod(
        this,
        [this, run, path, markup] {
            if (run != run_.load()) return;
            path_ = path;
            setWindowTitle(Caption(path));
            text_->SetRichText(markup);
            save_->setEnabled(true);
        },
        Qt::QueuedConnection);
}

void TRiffForm::CloseReportOf(uint64_t run)
{
    QMetaObject::invokeMethod(
        this,
        [this, run] {
            if (run == run_.load()) hide();
        },
        Qt::QueuedConnection);
}

// Only asks the worker to stop and does not wait for it, so closing is immediate; the next Begin
// or the destructor joins the thread. Ignoring the event leaves the hiding to this method.
void TRiffForm::closeEvent(QCloseEvent* event)
{
    cancelled_ = true;
    event->ignore();
    hide();
}

void TRiffForm::Open()
{
    // The dialog starts in the folder of the last analysed file, or with no folder given before
    // the first one.
    const QString folder = path_.isEmpty() ? QString() : QFileInfo(path_).absolutePath();
    const QString path = dialogs_.ChooseOpenFile(QStringLiteral("Ouvrir le fichier AVI à Analyser"),
                                                 QStringLiteral("Fichiers AVI (*.avi)"), folder);
    if (!path.isEmpty()) Analyse(path);
}

void TRiffForm::Save()
{
    // Read once, before the dialog, so that the proposed name, the final name and the written
    // format all follow the same choice.
    const bool rich = rich_->isChecked();
    const QString filter = QStringLiteral("Fichiers Log (*.log);;Fichiers Txt (*.txt);;Tous (*.*)");
    // The analysed file's name with the report's extension is proposed.
    const QString chosen =
        dialogs_.ChooseSaveFile(QStringLiteral("Sauver le rapport"), filter, RiffReportSavePath(path_, rich));
    if (chosen.isEmpty()) return;
    QString error;
    if (!SaveRiffReport(text_->RichText(), RiffReportSavePath(chosen, rich), rich, &error))
        dialogs_.ShowError(QStringLiteral("Impossible de sauver le rapport"), error);
}

} // namespace kalvio
