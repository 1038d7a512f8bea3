/*
 * Gathers scenes as ready-made text and pictures, then produces an office document from them in
 * one go. Open resets the state and must succeed before AddScene and Close have any effect. Close
 * builds an OpenDocument package in a temporary folder, passes it through LibreOffice when a
 * conversion filter is set, and copies the result to the target. Failures return false or an empty
 * path and leave a message in error_.
 */
#include "scenes/officeexport.h"

#include "files/listedfile.h"
#include "text/dateformat.h"

#include <algorithm>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

namespace kalvio {

// Matches SceneColumnValues by position, eight entries in each; a column added, removed or moved
// in one has to change in the other.
QStringList SceneColumnHeadings()
{
    return {QStringLiteral("Numéro"), QStringLiteral("Début"),     QStringLiteral("Fin"),
            QStringLiteral("Durée"),  QStringLiteral("Datecode"),  QStringLiteral("Timecode"),
            QStringLiteral("Titre"),  QStringLiteral("Sous-titre")};
}

QStringList SceneColumnValues(const TSceneClass& s)
{
    return {QString::number(s.Number),
            s.StartText,
            s.EndText,
            s.DurationText,
            s.DatecodeText,
            s.TimecodeText,
            s.Title,
            s.Subtitle};
}

// Gives six lines whatever the scene holds: an empty title or timecode still keeps its place, so a
// line can be found by its index.
QStringList SceneCardLines(const TSceneClass& s)
{
    return {s.StartText + QStringLiteral(" - ") + s.EndText,
            QStringLiteral("Durée = ") + s.DurationText,
            s.DatecodeText,
            s.TimecodeText,
            s.Title,
            s.Subtitle};
}

// Three lines separated by line feeds, with none after the last.
QString ExportSignature(const QString& videoPath, TDateTime now, const QString& homePage)
{
    const QString title = kProductName + QLatin1Char(' ') + kProductVersion + QLatin1Char(' ') + kProductLanguage;
    return QStringLiteral("Liste des scènes du fichier ") + videoPath + QLatin1Char('\n')
           + QStringLiteral("Réalisée avec ") + title + QStringLiteral(" de Brezac le ")
           + FormatDateTimeOr(QStringLiteral("dddddd \"à\" tt"), now, QString()) + QLatin1Char('\n')
           + QStringLiteral("Visitez le site web Visitez mon site web \"") + homePage + QLatin1Char('"');
}

// ---- LibreOffice ---------------------------------------------------------------------------

TOfficeConverter::TOfficeConverter(const QString& program)
{
    // A program named explicitly is used or nothing is: if it is not an executable file, program_
    // stays empty and the search below is not tried.
    if (!program.isEmpty()) {
        const QFileInfo info(program);
        if (info.isFile() && info.isExecutable()) program_ = info.absoluteFilePath();
        return;
    }
    program_ = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (program_.isEmpty()) program_ = QStandardPaths::findExecutable(QStringLiteral("libreoffice"));
}

// Runs LibreOffice without a window and answers the path of the converted file, or an empty string
// with the reason in error_. The output folder is created if needed.
QString TOfficeConverter::Convert(const QString& source, const QString& filter, const QString& outDir, int timeoutMs)
{
    error_.clear();
    if (program_.isEmpty()) {
        error_ = QStringLiteral("LibreOffice n'est pas installé.");
        return QString();
    }
    // A private profile keeps this run apart from a LibreOffice the user already has open, which
    // could otherwise take over the request. It is deleted on return, after the process object,
    // which is declared later.
    QTemporaryDir profile;
    if (!profile.isValid() || !QDir().mkpath(outDir)) {
        error_ = QStringLiteral("Impossible de créer un dossier temporaire pour LibreOffice.");
        return QString();
    }
    QProcess p;
    // Error output is merged in so that the failure message below can quote it.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program_, {QStringLiteral("--headless"), QStringLiteral("--norestore"), QStringLiteral("--nolockcheck"),
                       QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(profile.path()).toString(),
                       QStringLiteral("--convert-to"), filter, QStringLiteral("--outdir"), outDir, source});
    if (!p.waitForStarted(30000)) {
        error_ = QStringLiteral("LibreOffice n'a pas pu être lancé (%1).").arg(program_);
        return QString();
    }
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        // Gives the killed process up to five seconds to end before its profile folder is removed.
        p.waitForFinished(5000);
        error_ = QStringLiteral("LibreOffice n'a pas terminé la conversion en %1 secondes.").arg(timeoutMs / 1000);
        return QString();
    }
    // LibreOffice names its output after the source, so the path is worked out rather than read
    // back: "list.ods" with a filter "xlsx:Some Filter" is expected as "list.xlsx" in the output
    // folder.
    const QString extension = filter.section(QLatin1Char(':'), 0, 0);
    const QString converted =
        QDir(outDir).filePath(QFileInfo(source).completeBaseName() + QLatin1Char('.') + extension);
    const QFileInfo result(converted);
    // A normal exit does not prove that a document was written, so the file must also exist and
    // not be empty.
    if (p.exitStatus() != QProcess::NormalExit || !result.isFile() || result.size() == 0) {
        QString said = QString::fromLocal8Bit(p.readAll()).trimmed();
        error_ = QStringLiteral("LibreOffice n'a pas converti le document en %1.").arg(extension);
        if (!said.isEmpty()) error_ += QLatin1Char(' ') + said;
        return QString();
    }
    return converted;
}

QString OfficeMissingText(const QString& target)
{
    return QStringLiteral("LibreOffice n'est pas installé : le fichier %1 ne peut pas être créé. Installez "
                          "LibreOffice Calc et Writer (paquets libreoffice-calc-nogui et "
                          "libreoffice-writer-nogui).")
        .arg(target);
}

// ---- the exporters' common run -------------------------------------------------------------

bool TOfficeExport::Open(const TSceneVideo& video, const QString& target, int sceneCount)
{
    video_ = video;
    target_ = target;
    // A negative count is taken as zero.
    announced_ = std::max(sceneCount, 0);
    scenes_.clear();
    error_.clear();
    // Stays false until the check below passes, so after a failed Open, AddScene ignores its
    // scenes and Close returns false.
    open_ = false;
    // Checked here so that a missing LibreOffice is reported before any scene is gathered. An
    // empty filter means the OpenDocument file is itself the result and no program is needed.
    if (!ConversionFilter().isEmpty() && !TOfficeConverter(OfficeProgram).Available()) {
        error_ = OfficeMissingText(target);
        return false;
    }
    open_ = true;
    return true;
}

void TOfficeExport::AddScene(const TSceneClass& scene)
{
    if (!open_) return;
    Scene s;
    s.values = SceneColumnValues(scene);
    s.card = SceneCardLines(scene);
    s.number = scene.Number;
    // Only text documents get pictures; for a spreadsheet the scene is kept without encoding its
    // thumbnail.
    if (IsText()) s.png = ThumbnailPng(scene.Thumbnail, &s.width, &s.height);
    scenes_.push_back(std::move(s));
}

bool TOfficeExport::Close()
{
    if (!open_) return false;
    // Cleared before any work, so each successful Open allows a single Close, whether that one
    // succeeds or fails.
    open_ = false;
    // A nonzero Now replaces the clock. The moment is set before Build runs, so the document can
    // use it.
    when_ = Now != 0 ? Now : ToDateTime(QDateTime::currentDateTime());
    // Holds the package and any converted file, and is deleted on return; the result must
    // therefore be copied out before Close ends.
    QTemporaryDir work;
    if (!work.isValid()) {
        error_ = QStringLiteral("Impossible de créer un dossier temporaire.");
        return false;
    }
    TOdfPackage package(IsText() ? QStringLiteral("application/vnd.oasis.opendocument.text")
                                 : QStringLiteral("application/vnd.oasis.opendocument.spreadsheet"));
    Build(package);
    package.AddFile(QStringLiteral("meta.xml"), OdfMeta(QStringLiteral("Liste des scènes du fichier ") + VideoPath()));
    // Takes the target's base name because the converter derives its output name from it: for
    // "list.xlsx" the package is "list.ods".
    const QString odf = work.filePath(QFileInfo(target_).completeBaseName()
                                      + (IsText() ? QStringLiteral(".odt") : QStringLiteral(".ods")));
    if (!package.Save(odf)) {
        error_ = QStringLiteral("Erreur en écrivant le document : ") + package.ErrorText();
        return false;
    }
    QString finished = odf;
    const QString filter = ConversionFilter();
    if (!filter.isEmpty()) {
        TOfficeConverter converter(OfficeProgram);
        if (!converter.Available()) {
            error_ = OfficeMissingText(target_);
            return false;
        }
        // The separate "out" folder keeps the converted file from ever landing on its own source.
        finished = converter.Convert(odf, filter, work.filePath(QStringLiteral("out")), ConversionTimeoutMs);
        if (finished.isEmpty()) {
            error_ = converter.ErrorText();
            return false;
        }
    }
    return WriteTarget(finished);
}

// Copies the finished document through a QSaveFile, so a target that already exists keeps its old
// content unless the commit succeeds.
bool TOfficeExport::WriteTarget(const QString& source)
{
    QFile in(source);
    QSaveFile out(target_);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly)) {
        error_ = QStringLiteral("Impossible de créer le fichier ") + target_;
        return false;
    }
    while (!in.atEnd()) {
        // Reads at most 1 MiB at a time, so a 2.5 MiB document takes three rounds and is never
        // held whole in memory.
        const QByteArray chunk = in.read(1 << 20);
        // An empty read before the end is a read error, and a short write means the output failed.
        // Cancelling makes the commit below return false, so both cases share its error message.
        if (chunk.isEmpty() || out.write(chunk) != chunk.size()) {
            out.cancelWriting();
            break;
        }
    }
    if (!out.commit()) {
        error_ = QStringLiteral("Impossible d'écrire le fichier ") + target_;
        return false;
    }
    return true;
}

// Wraps the three calls for a scene producer without opening anything yet. Video and target are
// copied into the sink, but the exporter is held by pointer and must outlive it.
TSceneSink TOfficeExport::Sink(const TSceneVideo& video, const QString& target)
{
    TSceneSink sink;
    sink.Open = [this, video, target](int count) { return Open(video, target, count); };
    sink.Add = [this](const TSceneClass& scene) { AddScene(scene); };
    sink.Close = [this] { return Close(); };
    return sink;
}

} // namespace kalvio
