/*
 * Carries out the program's requests to the desktop, or records them for tests, behind one
 * interface. Callers go through ShellServices(), which returns the installed object or a built-in
 * desktop one. The desktop class turns documents, web addresses and mails into URLs that all leave
 * through OpenUrl, while the recording class funnels its operations through Record under a mutex.
 * The remaining functions build URLs and arguments, place rectangles and parse text without
 * keeping state between calls.
 */
#include "commands/shellservices.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <limits>

namespace kalvio {

namespace {

// Null stands for the desktop services. The pointer is atomic because it may be read on one thread
// while another installs services.
std::atomic<IShellServices*> installed{nullptr};

IShellServices& DesktopServices()
{
    // Built on first use, and C++ makes that initialization happen once even when several threads
    // arrive together.
    static TDesktopShellServices services;
    return services;
}

QString AbsolutePath(const QString& path) { return QFileInfo(path).absoluteFilePath(); }

} // namespace

// ---- desktop -------------------------------------------------------------------------------

bool TDesktopShellServices::RecycleFile(const QString& path)
{
    // The trash gets exactly this file: on a file system that tells "Clip.avi" from "clip.avi"
    // another spelling would trash another file, or none.
    if (path.isEmpty()) return false;
    // The home trash must exist beforehand: without it the move lands in folders of the
    // current directory instead.
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    // mkpath also succeeds when the folder already exists, so this stops only when the trash
    // cannot be made.
    if (data.isEmpty() || !QDir().mkpath(data + QStringLiteral("/Trash/files"))
        || !QDir().mkpath(data + QStringLiteral("/Trash/info")))
        return false;
    return QFile::moveToTrash(path);
}

bool TDesktopShellServices::OpenUrl(const QUrl& url)
{
    if (!url.isValid()) return false;
    // The cast fails for a console application, and platformName is then not asked.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())
        && QGuiApplication::platformName() != QLatin1String("offscreen"))
        return QDesktopServices::openUrl(url);
    // Without a desktop session of our own (kalvio-cli, which draws off screen): the desktop's
    // opener programs. The URL
    // never begins with "-", so it cannot pass for an option.
    const QString argument = url.toString(QUrl::FullyEncoded);
    // startDetached tells only whether the program started. gio is therefore tried when xdg-open
    // cannot be launched, not when xdg-open fails to open the URL.
    return QProcess::startDetached(QStringLiteral("xdg-open"), {argument})
           || QProcess::startDetached(QStringLiteral("gio"), {QStringLiteral("open"), argument});
}

bool TDesktopShellServices::ShellOpen(const QString& target)
{
    if (target.isEmpty()) return false;
    return OpenUrl(OpenTargetUrl(target));
}

bool TDesktopShellServices::ComposeMail(const QString& address, const QString& subject, const QString& body)
{
    return OpenUrl(MailUrl(address, subject, body));
}

// Blocks the caller while dbus-send runs, for several seconds at worst, before falling back to
// opening the folder.
bool TDesktopShellServices::ShowInExplorer(const QString& path)
{
    if (path.isEmpty()) return false;
    QProcess call;
    call.start(QStringLiteral("dbus-send"), ShowItemsArguments(path));
    if (call.waitForStarted(3000)) {
        // Longer than the 5000 ms reply timeout passed to dbus-send, so a silent file manager
        // normally makes dbus-send end by itself before the kill below is needed.
        const bool finished = call.waitForFinished(8000);
        // With --print-reply, dbus-send exits with an error code when the call fails, so a zero
        // code means the file manager answered.
        if (finished && call.exitStatus() == QProcess::NormalExit && call.exitCode() == 0) return true;
        if (!finished) {
            call.kill();
            // Lets the killed process end before its QProcess is destroyed.
            call.waitForFinished(1000);
        }
    }
    // No file manager answers on the session bus: its folder at least.
    return OpenUrl(QUrl::fromLocalFile(QFileInfo(AbsolutePath(path)).absolutePath()));
}

bool TDesktopShellServices::StartProgram(const QString& program, const QStringList& arguments)
{
    if (program.isEmpty()) return false;
    // True means the program was launched; its exit code is never known here.
    return QProcess::startDetached(program, arguments);
}

QString TDesktopShellServices::ShellFolder(const QString& name)
{
    QStandardPaths::StandardLocation location;
    if (name.compare(kFolderDocuments, Qt::CaseInsensitive) == 0)
        location = QStandardPaths::DocumentsLocation;
    else if (name.compare(kFolderVideos, Qt::CaseInsensitive) == 0)
        location = QStandardPaths::MoviesLocation;
    else if (name.compare(kFolderApplications, Qt::CaseInsensitive) == 0)
        location = QStandardPaths::ApplicationsLocation;
    else
        return {};
    return QStandardPaths::writableLocation(location);
}

// ---- recording -----------------------------------------------------------------------------

bool TRecordingShellServices::Record(const QString& operation, QStringList arguments)
{
    std::lock_guard lock(mutex_);
    // Recorded whatever `answer` is, so a test that simulates refusal still sees the call.
    calls_.push_back({operation, std::move(arguments)});
    return answer;
}

bool TRecordingShellServices::RecycleFile(const QString& path) { return Record(QStringLiteral("RecycleFile"), {path}); }

bool TRecordingShellServices::ShellOpen(const QString& target) { return Record(QStringLiteral("ShellOpen"), {target}); }

bool TRecordingShellServices::ComposeMail(const QString& address, const QString& subject, const QString& body)
{
    return Record(QStringLiteral("ComposeMail"), {address, subject, body});
}

bool TRecordingShellServices::ShowInExplorer(const QString& path)
{
    return Record(QStringLiteral("ShowInExplorer"), {path});
}

bool TRecordingShellServices::StartProgram(const QString& program, const QStringList& arguments)
{
    // The program comes first in the recorded list and its arguments follow: "p" with "a", "b"
    // gives "p", "a", "b".
    return Record(QStringLiteral("StartProgram"), QStringList{program} + arguments);
}

// Lookups are not added to the recorded calls. When a name occurs twice in `folders`, the first
// entry wins.
QString TRecordingShellServices::ShellFolder(const QString& name)
{
    std::lock_guard lock(mutex_);
    for (const auto& [folder, path] : folders)
        if (folder.compare(name, Qt::CaseInsensitive) == 0) return path;
    return {};
}

std::vector<TRecordingShellServices::Call> TRecordingShellServices::Calls() const
{
    std::lock_guard lock(mutex_);
    // Returns a copy made under the lock, so the caller can go through it while other threads keep
    // recording.
    return calls_;
}

void TRecordingShellServices::Clear()
{
    std::lock_guard lock(mutex_);
    calls_.clear();
}

// ---- installed services --------------------------------------------------------------------

IShellServices& ShellServices()
{
    // Loaded once into a local, so the null test and the dereference see the same pointer even if
    // services are swapped in between.
    IShellServices* services = installed.load();
    return services ? *services : DesktopServices();
}

void SetShellServices(IShellServices* services) { installed.store(services); }

QString DocumentsFolder()
{
    const QString folder = ShellServices().ShellFolder(kFolderDocuments);
    return folder.isEmpty() ? QDir::homePath() : folder;
}

QString VideosFolder()
{
    // The fallbacks chain: videos, then documents, then the home folder.
    const QString folder = ShellServices().ShellFolder(kFolderVideos);
    return folder.isEmpty() ? DocumentsFolder() : folder;
}

// ---- what the desktop services send --------------------------------------------------------

QUrl OpenTargetUrl(const QString& target)
{
    // Two letters at least: "c:" is no scheme.
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.\\-]+:"));
    // "mailto:x" is taken as a URL, while "c:x" has a one-letter prefix and "notes.txt" has none,
    // so both become file URLs.
    if (!target.startsWith(QLatin1Char('/')) && scheme.match(target).hasMatch())
        return QUrl(target, QUrl::TolerantMode);
    return QUrl::fromLocalFile(AbsolutePath(target));
}

QUrl MailUrl(const QString& address, const QString& subject, const QString& body)
{
    // The texts are not escaped here, so they must come with "&" and "#" already percent-encoded:
    // a raw "&" would start another field and a raw "#" would end the query.
    return QUrl(QStringLiteral("mailto:") + address + QStringLiteral("?subject=") + subject + QStringLiteral("&body=")
                    + body,
                QUrl::TolerantMode);
}

QStringList ShowItemsArguments(const QString& path)
{
    // dbus-send splits array items at commas; an escaped comma is the same file URL.
    QString uri = QUrl::fromLocalFile(AbsolutePath(path)).toString(QUrl::FullyEncoded);
    // Must follow the encoding: an earlier "%2C" would have its percent sign encoded again, as
    // "%252C", and name another file.
    uri.replace(QLatin1Char(','), QStringLiteral("%2C"));
    // ShowItems takes an array of URIs and then a startup ID string, so both final arguments are
    // needed to match its signature. The reply timeout must stay below the wait in ShowInExplorer.
    return {QStringLiteral("--session"),
            QStringLiteral("--print-reply"),
            QStringLiteral("--reply-timeout=5000"),
            QStringLiteral("--dest=org.freedesktop.FileManager1"),
            QStringLiteral("/org/freedesktop/FileManager1"),
            QStringLiteral("org.freedesktop.FileManager1.ShowItems"),
            QStringLiteral("array:string:") + uri,
            QStringLiteral("string:")};
}

QString StripLinkMark(const QString& target)
{
    // One mark at most is removed: "x©©" becomes "x©".
    if (target.endsWith(QChar(0x00A9)) || target.endsWith(QChar(0))) return target.chopped(1);
    return target;
}

bool DeleteFilePermanently(const QString& path)
{
    // Unlike the trash, a file's own permissions do not stand in the way of deleting it here.
    return !path.isEmpty() && QFile::remove(path);
}

// ---- geometry ------------------------------------------------------------------------------

QRect FitRect(const QRect& box, const QRect& aspect, bool relative)
{
    // 64-bit values keep the products below from overflowing.
    const int64_t bw = box.width(), bh = box.height();
    const int64_t aw = aspect.width(), ah = aspect.height();
    int64_t width = bw, height = bh;
    if (aw > 0 && ah > 0) {
        // Compares the two proportions by cross-multiplication, without rounding. For a 200x100
        // box and a 4x3 aspect, d is 600 - 400 = 200: the box is too wide, so the height stays 100
        // and the width becomes 400 / 3 = 133. The left margin is then (200 - 133) / 2 = 33. When
        // d is 0 the box is filled.
        const int64_t d = bw * ah - bh * aw;
        if (d < 0) {
            height = ah * bw / aw;
        } else if (d > 0) {
            width = aw * bh / ah;
        }
    }
    int64_t left = (bw - width) / 2, top = (bh - height) / 2;
    if (!relative) {
        left += box.left();
        top += box.top();
    }
    return QRect(int(left), int(top), int(width), int(height));
}

QRect CentreControl(const QSize& control, const QRect& rect)
{
    // These are the edges just past the rectangle; QRect::right() and bottom() are one less and
    // would shift the centre. With x 10, width 100 and a control 40 wide, left is (10 + 110 - 40)
    // / 2 = 40. A control larger than the rectangle sticks out on both sides.
    const int64_t right = int64_t(rect.x()) + rect.width(), bottom = int64_t(rect.y()) + rect.height();
    const int64_t left = (rect.x() + right - control.width()) / 2;
    const int64_t top = (rect.y() + bottom - control.height()) / 2;
    return QRect(QPoint(int(left), int(top)), control);
}

// ---- texts ---------------------------------------------------------------------------------

std::pair<QString, QString> FirstTwoLines(const QString& text)
{
    // CR LF is tried first; otherwise it would count as two breaks with an empty line between.
    static const QRegularExpression lineEnd(QStringLiteral("\r\n|\n|\r"));
    const QStringList lines = text.split(lineEnd);
    // value() returns an empty string for an index past the end, so a one-line text needs no test.
    return {lines.value(0), lines.value(1)};
}

int TrimmedToInt(const QString& text)
{
    static const QRegularExpression integer(QStringLiteral("^[+-]?[0-9]+$"));
    const QString t = text.trimmed();
    if (!integer.match(t).hasMatch()) return 0;
    bool ok = false;
    const qlonglong value = t.toLongLong(&ok);
    // "3000000000" fits the 64-bit type but not int, and gives 0 like a number too long for both.
    if (!ok || value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max()) return 0;
    return int(value);
}

bool ParseDecimal(const QString& text, double& value)
{
    // Digits may be missing on one side of the separator, as in "5," or ",5", but not on both. A
    // second separator is refused, so "1.000,5" is no number.
    static const QRegularExpression number(QStringLiteral("^[+-]?([0-9]+([,.][0-9]*)?|[,.][0-9]+)([eE][+-]?[0-9]+)?$"));
    QString t = text.trimmed();
    if (!number.match(t).hasMatch()) return false;
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double parsed = t.toDouble(&ok);
    // Catches what the pattern lets through but a double cannot hold, such as "1e999".
    if (!ok || !std::isfinite(parsed)) return false;
    value = parsed;
    return true;
}

double TrimmedToFloat(const QString& text)
{
    double value = 0;
    return ParseDecimal(text, value) ? value : 0;
}

} // namespace kalvio
