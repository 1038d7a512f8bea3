// Desktop services (the trash, the user's folders, started programs, the URLs and arguments they
// are handed) and the shared geometry and text helpers.
#include "commands/shellservices.h"
#include "commands/desktopentry.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <chrono>
#include <list>
#include <cmath>
#include <optional>

using namespace kalvio;

// gtest finds this printer by argument-dependent lookup. QString is in the global namespace, so
// the function stands there too and not in the unnamed namespace below. A failed EXPECT_EQ on two
// strings then shows them as quoted text.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

// Sets an environment variable for the life of the object.
class ScopedEnv {
public:
    // Keeps the pointer, not a copy of the name, so the name must outlive the object; string
    // literals do.
    ScopedEnv(const char* name, const QString& value) : name_(name)
    {
        // qgetenv gives an empty array both for an unset variable and for an empty one, so
        // presence is asked separately. The old value must be read before qputenv overwrites it.
        if (qEnvironmentVariableIsSet(name)) old_ = qgetenv(name);
        qputenv(name, value.toLocal8Bit());
    }
    ~ScopedEnv()
    {
        if (old_)
            qputenv(name_, *old_);
        else
            qunsetenv(name_);
    }

private:
    const char* name_;
    // No value means the variable was not set before, and the destructor then removes it instead
    // of leaving it empty.
    std::optional<QByteArray> old_;
};

// A file that is missing or cannot be opened reads as empty, just like an empty one, so callers
// compare with content that is not empty.
QByteArray Read(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// ASSERT_TRUE needs a function returning void and leaves just this function: after a failed open
// the failure is recorded, but the calling test goes on. The QFile closes at the end of the scope,
// so the bytes can be read back as soon as the call returns.
void Write(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A home of its own, so that the machine's own trash and folders are never touched.
class PrivateHome : public ::testing::Test {
protected:
    // Runs before each test body, so the variables already point into the temporary folder when a
    // test creates its shell object. A failed ASSERT here makes gtest skip the body, which would
    // otherwise work on the real home.
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        ASSERT_TRUE(QDir(root.path()).mkpath("home/.local/share"));
        ASSERT_TRUE(QDir(root.path()).mkpath("home/.config"));
        ASSERT_TRUE(QDir(root.path()).mkpath("home/videos"));
        home = root.filePath("home");
        // Built in place: a temporary ScopedEnv would put the old value back as soon as it was
        // destroyed.
        env.emplace_back("HOME", home);
        env.emplace_back("XDG_DATA_HOME", home + "/.local/share");
        env.emplace_back("XDG_CONFIG_HOME", home + "/.config");
    }

    QTemporaryDir root;
    QString home;
    // A list does not relocate its elements as it grows. A vector would copy them and destroy the
    // originals, whose destructors would undo the variables in the middle of a test. Declared
    // last, it is destroyed first, so the environment is restored before the temporary folder
    // goes.
    std::list<ScopedEnv> env;
};

} // namespace

TEST_F(PrivateHome, TrashTakesThePathAsWritten)
{
    const QString videos = home + "/videos/";
    // The two names differ in case alone, so the test needs a file system that tells case apart;
    // elsewhere the second write would replace the first file.
    Write(videos + "Clip.AVI", "upper");
    Write(videos + "clip.avi", "lower");

    TDesktopShellServices shell;
    EXPECT_TRUE(shell.RecycleFile(videos + "Clip.AVI"));
    EXPECT_FALSE(QFile::exists(videos + "Clip.AVI"));
    EXPECT_EQ(Read(videos + "clip.avi"), "lower");
    // The trash lies under XDG_DATA_HOME: the file itself goes to files/, and a .trashinfo of the
    // same name in info/ records where it came from.
    const QString trash = home + "/.local/share/Trash/";
    EXPECT_EQ(Read(trash + "files/Clip.AVI"), "upper");
    EXPECT_TRUE(Read(trash + "info/Clip.AVI.trashinfo").contains("/videos/Clip.AVI"));

    // A spelling that names no file trashes nothing.
    EXPECT_FALSE(shell.RecycleFile(videos + "CLIP.avi"));
    EXPECT_EQ(Read(videos + "clip.avi"), "lower");
    EXPECT_FALSE(shell.RecycleFile(QString()));
}

TEST_F(PrivateHome, UserFoldersByName)
{
    // $HOME is written literally. The lookup has to expand it, here to the fixture's home, so
    // "$HOME/Docs" becomes home + "/Docs".
    Write(home + "/.config/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/Docs\"\nXDG_VIDEOS_DIR=\"$HOME/Vids\"\n");
    TDesktopShellServices shell;
    EXPECT_EQ(shell.ShellFolder("Personal"), home + "/Docs");
    // The folder name is accepted in lower case.
    EXPECT_EQ(shell.ShellFolder("my video"), home + "/Vids");
    // This one does not come from user-dirs.dirs: it is the applications folder under
    // XDG_DATA_HOME, where the desktop entry test finds the user's entry.
    EXPECT_EQ(shell.ShellFolder("SendTo"), home + "/.local/share/applications");
    // The file above has no line for the desktop, and the answer is an empty string, not a guess
    // such as the home folder.
    EXPECT_EQ(shell.ShellFolder("Desktop"), QString());
}

TEST(ShellServices, FolderFallbacksGoThroughTheInstalledServices)
{
    TRecordingShellServices shell;
    // The services are installed by address and the object lives on this stack, so it must be
    // uninstalled before the test returns. The checks in between are EXPECT, which do not return
    // early, so the reset below is reached even when one fails.
    SetShellServices(&shell);
    EXPECT_EQ(&ShellServices(), &shell);
    EXPECT_EQ(DocumentsFolder(), QDir::homePath());
    // The videos folder falls back in two steps: to the documents folder when it has no entry of
    // its own, then to the home folder when that is missing too.
    EXPECT_EQ(VideosFolder(), QDir::homePath());
    shell.folders = {{kFolderDocuments, "/d"}};
    EXPECT_EQ(DocumentsFolder(), "/d");
    EXPECT_EQ(VideosFolder(), "/d");
    shell.folders.push_back({kFolderVideos, "/vid"});
    EXPECT_EQ(VideosFolder(), "/vid");
    // Null takes the recorder out, and ShellServices() then refers to another object.
    SetShellServices(nullptr);
    EXPECT_NE(&ShellServices(), &shell);
}

TEST(ShellServices, RecordingKeepsEveryCallInOrder)
{
    TRecordingShellServices shell;
    // The answer given to each call; a refused call is recorded all the same.
    shell.answer = false;
    EXPECT_FALSE(shell.RecycleFile("/v/Clip.AVI"));
    EXPECT_FALSE(shell.StartProgram("/opt/p", {"/v/a b.avi"}));
    EXPECT_FALSE(shell.ComposeMail("a@b", "s", "b"));
    using Call = TRecordingShellServices::Call;
    // A program and its arguments are recorded as one flat list, the program first.
    const std::vector<Call> expected = {
        {"RecycleFile", {"/v/Clip.AVI"}},
        {"StartProgram", {"/opt/p", "/v/a b.avi"}},
        {"ComposeMail", {"a@b", "s", "b"}},
    };
    EXPECT_EQ(shell.Calls(), expected);
    shell.Clear();
    EXPECT_TRUE(shell.Calls().empty());
}

TEST(ShellServices, AProgramGetsEachArgumentWhole)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Everything a shell would split, expand or run.
    const QString target = dir.filePath("a b; touch x $(echo y) 'q' \"*\".avi");
    TDesktopShellServices shell;
    ASSERT_TRUE(shell.StartProgram("touch", {target}));
    // A true result says that the program was started, not that it has finished, so the file is
    // awaited: a look each 20 ms, for 10 seconds at most. The steady clock is not disturbed by a
    // change of the system time.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!QFile::exists(target) && std::chrono::steady_clock::now() < deadline) QThread::msleep(20);
    EXPECT_TRUE(QFile::exists(target));
    // The exact listing matters: had the argument been split or expanded, touch would have left
    // other files, such as "a" or "x", beside or instead of this one.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::NoDotAndDotDot),
              QStringList{QFileInfo(target).fileName()});

    EXPECT_FALSE(shell.StartProgram(QString(), {target}));
    // A program that cannot be started has to be reported by the call itself.
    EXPECT_FALSE(shell.StartProgram(dir.filePath("no-such-program"), {}));
}

TEST(ShellUrls, TargetsBecomeUrls)
{
    const struct {
        const char* target;
        const char* url;
    } cases[] = {
        {"/v/a b.avi", "file:///v/a%20b.avi"},
        {"/v/50%.avi", "file:///v/50%25.avi"},
        {"/v/http:x.avi", "file:///v/http:x.avi"},
        {"https://example.org/a b?x=1", "https://example.org/a%20b?x=1"},
        {"mailto:a@example.org", "mailto:a@example.org"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        // Compared fully encoded, because the default form of toString may show an escaped space
        // as a plain one. A percent sign in a path is an ordinary character and becomes %25, and a
        // leading slash makes a path even of "/v/http:x.avi".
        EXPECT_EQ(OpenTargetUrl(QString::fromUtf8(c.target)).toString(QUrl::FullyEncoded), QString::fromUtf8(c.url));
    }
    // A relative path, or one letter and a colon, is a file of the current folder.
    for (const char* relative : {"clip.avi", "c:/clip.avi"}) {
        // Read as a plain URL, "c:/clip.avi" would have the scheme "c".
        const QUrl url = OpenTargetUrl(QString::fromUtf8(relative));
        EXPECT_TRUE(url.isLocalFile()) << relative;
        EXPECT_EQ(url.toLocalFile(), QDir::current().absoluteFilePath(QString::fromUtf8(relative)));
    }
}

TEST(ShellUrls, MailKeepsTheEscapesOfItsBody)
{
    // The body arrives with its line break already escaped. Encoding the percent signs again would
    // give %250D%250A, while the spaces still have to become %20.
    EXPECT_EQ(
        MailUrl("contact@example.org", "A propos de Kalvio", "Bonjour Brezac,%0D%0A").toString(QUrl::FullyEncoded),
        "mailto:contact@example.org?subject=A%20propos%20de%20Kalvio&body=Bonjour%20Brezac,%0D%0A");
}

TEST(ShellUrls, FileManagerCallNamesTheFileInOneItem)
{
    const QStringList args = ShowItemsArguments("/v/a,b c.avi");
    const QStringList items = args.filter("array:string:");
    // Fatal, because items[0] is read next.
    ASSERT_EQ(items.size(), 1);
    // dbus-send would cut the list at a raw comma.
    EXPECT_EQ(items[0], "array:string:file:///v/a%2Cb%20c.avi");
    // "array:string:" is 13 characters long, so the rest is the bare URL, which must lead back to
    // the same path.
    EXPECT_EQ(QUrl(items[0].mid(13)).toLocalFile(), "/v/a,b c.avi");
    EXPECT_TRUE(args.contains("org.freedesktop.FileManager1.ShowItems"));
}

TEST(ShellUrls, LinkMarks)
{
    EXPECT_EQ(StripLinkMark(QStringLiteral("https://x.org©")), "https://x.org");
    // The null character is appended as a QChar, since a C string literal would end at it.
    EXPECT_EQ(StripLinkMark(QString("https://x.org") + QChar(0)), "https://x.org");
    // One mark is removed, from the end: the first one and the second last stay.
    EXPECT_EQ(StripLinkMark(QStringLiteral("©x©©")), QStringLiteral("©x©"));
    EXPECT_EQ(StripLinkMark(QStringLiteral("plain")), "plain");
}

TEST(ShellFiles, DeletePermanently)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("ro.avi");
    Write(path, "x");
    // On Unix, removing a file depends on the rights to its folder, so a read-only file can go.
    ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner));
    EXPECT_TRUE(DeleteFilePermanently(path));
    EXPECT_FALSE(QFile::exists(path));
    // The file is already gone, and deleting nothing counts as failure.
    EXPECT_FALSE(DeleteFilePermanently(path));
}

TEST(Geometry, FitRect)
{
    const struct {
        QRect box, aspect;
        bool relative;
        // For 4:3 in 1000x500 the height limits: the width is 500*4/3 = 666, rounded down, and x
        // is (1000-666)/2 = 167. Relative results leave out the box's origin; the others add it,
        // so x = 10+167 = 177 and y = 20. For 16:9 in 400x400 the width limits: 400*9/16 = 225
        // high, and y is 175/2 = 87.
        QRect expected;
    } cases[] = {
        {QRect(0, 0, 1000, 500), QRect(0, 0, 4, 3), true, QRect(167, 0, 666, 500)},
        {QRect(10, 20, 1000, 500), QRect(0, 0, 4, 3), true, QRect(167, 0, 666, 500)},
        {QRect(10, 20, 1000, 500), QRect(0, 0, 4, 3), false, QRect(177, 20, 666, 500)},
        // A relatively taller box.
        {QRect(0, 0, 400, 400), QRect(0, 0, 16, 9), true, QRect(0, 87, 400, 225)},
        {QRect(5, 5, 400, 400), QRect(0, 0, 16, 9), false, QRect(5, 92, 400, 225)},
        // Same proportions: the box itself.
        {QRect(3, 4, 800, 600), QRect(0, 0, 4, 3), false, QRect(3, 4, 800, 600)},
        // A picture without area fills the box.
        {QRect(0, 0, 320, 200), QRect(0, 0, 0, 0), true, QRect(0, 0, 320, 200)},
        {QRect(0, 0, 320, 200), QRect(0, 0, 720, 0), true, QRect(0, 0, 320, 200)},
        // The screen of a big monitor and a DV frame: no overflow.
        {QRect(0, 0, 7680, 4320), QRect(0, 0, 720, 540), true, QRect(960, 0, 5760, 4320)},
    };
    for (const auto& c : cases) {
        const QRect r = FitRect(c.box, c.aspect, c.relative);
        EXPECT_EQ(r, c.expected) << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
    }
}

TEST(Geometry, CentreControl)
{
    const struct {
        QSize control;
        QRect rect;
        // The first case gives x = 10+(300-100)/2 = 110 and y = 20+(200-50)/2 = 95. With a control
        // of 103 in a width of 100, -3/2 is -1; rounding down would give -2.
        QPoint topLeft;
    } cases[] = {
        {QSize(100, 50), QRect(10, 20, 300, 200), QPoint(110, 95)},
        {QSize(100, 50), QRect(0, 0, 101, 51), QPoint(0, 0)},
        // Larger than the rectangle: halves truncate toward zero.
        {QSize(103, 53), QRect(0, 0, 100, 50), QPoint(-1, -1)},
        {QSize(101, 51), QRect(0, 0, 100, 50), QPoint(0, 0)},
    };
    for (const auto& c : cases) {
        const QRect r = CentreControl(c.control, c.rect);
        EXPECT_EQ(r.topLeft(), c.topLeft) << r.x() << "," << r.y();
        // The control keeps its size even when it does not fit.
        EXPECT_EQ(r.size(), c.control);
    }
}

TEST(Texts, FirstTwoLines)
{
    const struct {
        // The pair \r\n is one break: taken as two, it would make the second line of "a\r\nb"
        // empty. An empty line counts as a line, and whatever follows the second is dropped.
        const char *text, *first, *second;
    } cases[] = {
        {"a\r\nb\r\nc", "a", "b"}, {"a\nb", "a", "b"}, {"a\rb", "a", "b"},
        {"a\n\nb", "a", ""},       {"a", "a", ""},     {"", "", ""},
        {"\r\nb", "", "b"},
    };
    for (const auto& c : cases) {
        const auto [first, second] = FirstTwoLines(QString::fromUtf8(c.text));
        EXPECT_EQ(first, QString::fromUtf8(c.first)) << c.text;
        EXPECT_EQ(second, QString::fromUtf8(c.second)) << c.text;
    }
}

TEST(Texts, TrimmedNumbers)
{
    const struct {
        const char* text;
        // Zero for whatever is not a whole number within the range of int: "1,5" is not cut to 1,
        // and 2147483648, one above the maximum, is not wrapped or clamped.
        int integer;
        // Comma and point both serve as the decimal mark, but just one may appear, and neither
        // groups thousands. The comparison is exact, so 29.97 must parse to the same double as the
        // literal.
        double number;
    } cases[] = {
        {" 42 ", 42, 42},
        {"-7", -7, -7},
        {"+3", 3, 3},
        {" 1,5 ", 0, 1.5},
        {"-0,25", 0, -0.25},
        {",5", 0, 0.5},
        {"2,", 0, 2},
        {"1,5E3", 0, 1500},
        {"1.5", 0, 1.5},
        {"29.97", 0, 29.97},
        {".5", 0, 0.5},
        {"-2.5e1", 0, -25},
        {"1,5.2", 0, 0},
        {"1..5", 0, 0},
        {"1 000", 0, 0},
        {"4x", 0, 0},
        {"", 0, 0},
        {"-", 0, 0},
        {"2147483647", 2147483647, 2147483647},
        {"2147483648", 0, 2147483648.0},
        {"nan", 0, 0},
        {"inf", 0, 0},
        {"1e999", 0, 0},
        {"١٢", 0, 0}, // digits of another script
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(TrimmedToInt(QString::fromUtf8(c.text)), c.integer);
        EXPECT_EQ(TrimmedToFloat(QString::fromUtf8(c.text)), c.number);
    }
    // What is no number is told apart from zero.
    for (const char* text : {"0", "0,0", "-0.0", " ,0 "}) {
        // Starts away from zero, to show that the parsed zero is really stored.
        double value = 1;
        EXPECT_TRUE(ParseDecimal(QString::fromUtf8(text), value)) << text;
        EXPECT_EQ(value, 0) << text;
    }
    for (const char* text : {"", "-", "1 000", "4x", "nan", "1e999", "1,5.2", "pas un nombre"}) {
        // A failed parse must leave the caller's value as it was.
        double value = 7;
        EXPECT_FALSE(ParseDecimal(QString::fromUtf8(text), value)) << text;
        EXPECT_EQ(value, 7) << text;
    }
}

// ---- the desktop entry ---------------------------------------------------------------------

// The program's path as one argument of the entry's Exec line, whatever characters it holds.
TEST(DesktopEntry, ExecQuotesThePathAsOneArgument)
{
    struct Case {
        const char* path;
        // Two layers of escaping apply, one for the quoted argument and one for the string value
        // of the entry. A quote becomes \" and then \\", and one backslash becomes two and then
        // four. A percent sign is doubled because a single one starts a field code such as %F.
        const char* exec;
    };
    const Case cases[] = {
        {"/usr/bin/kalvio", R"("/usr/bin/kalvio")"},
        {"/home/anne/mes programmes/kalvio", R"("/home/anne/mes programmes/kalvio")"},
        {"/opt/a\"b/kalvio", R"("/opt/a\\"b/kalvio")"},
        {"/opt/$HOME/`x`/kalvio", R"("/opt/\\$HOME/\\`x\\`/kalvio")"},
        {"/opt/a\\b/kalvio", R"("/opt/a\\\\b/kalvio")"},
        {"/opt/100%/kalvio", R"("/opt/100%%/kalvio")"},
        {"/opt/vidéos/kalvio", R"("/opt/vidéos/kalvio")"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(DesktopExecArgument(QString::fromUtf8(c.path)), QString::fromUtf8(c.exec));
    }
    EXPECT_TRUE(DesktopEntryText("/opt/a\nExec=/bin/sh/kalvio").isEmpty()) << "a line break would add a key";
    EXPECT_EQ(DesktopEntryName("/usr/local/bin/kalvio"), "kalvio.desktop");
}

// Checked, the entry opens AVI files with this program, its icon beside it, and the desktop's
// validator accepts it; unchecked, it is gone and the installed entry of the same name is the
// one the desktop finds again.
TEST_F(PrivateHome, TheDesktopEntryIsWrittenValidAndRemoved)
{
    const QString installed = root.filePath("usr/share");
    ASSERT_TRUE(QDir().mkpath(installed + "/applications"));
    ASSERT_TRUE(QFile::copy(KALVIO_SOURCE_DIR "/data/kalvio.desktop", installed + "/applications/kalvio.desktop"));
    // Replaces the system's data folders, so an entry installed on the machine cannot be found in
    // place of the copy above. Held in env, it is undone with the other variables.
    env.emplace_back("XDG_DATA_DIRS", installed);
    // The space in the folder name makes the quotes of the Exec line matter. No file is created at
    // this path.
    const QString program = root.filePath("mes programmes/kalvio");
    const QString user = home + "/.local/share/applications/kalvio.desktop";

    const TDesktopEntryResult added = AddSendToShortcut(program);
    ASSERT_TRUE(added.ok) << added.cause.toStdString();
    const QString text = QString::fromUtf8(Read(user));
    EXPECT_TRUE(text.startsWith("[Desktop Entry]\n"));
    // Whole lines are looked for, so extra text before or after a value fails the test.
    for (const QString& line :
         {"Exec=\"" + program + "\" %F", QString("Comment=Raccourci vers Kalvio"),
          QString("MimeType=video/vnd.avi;video/x-msvideo;video/avi;video/msvideo;video/dv;"), QString("Icon=kalvio")})
        EXPECT_TRUE(text.split('\n').contains(line)) << line.toStdString() << " in\n" << text.toStdString();
    EXPECT_TRUE(Read(home + "/.local/share/icons/hicolor/scalable/apps/kalvio.svg").contains("<svg"));
    EXPECT_TRUE(Read(home + "/.local/share/applications/mimeinfo.cache").contains("video/x-msvideo=kalvio.desktop"))
        << "the desktop's MIME cache of the folder names the entry";
    EXPECT_TRUE(Read(home + "/.local/share/applications/mimeinfo.cache").contains("video/dv=kalvio.desktop"))
        << "raw DV files open with the program too";
    const QString validator = QStandardPaths::findExecutable("desktop-file-validate");
    // A missing validator fails the test instead of skipping the check.
    ASSERT_FALSE(validator.isEmpty()) << "scripts/install-deps installs desktop-file-utils";
    QProcess validate;
    validate.start(validator, {user});
    // False too when the validator could not be started, so the exit code below belongs to a
    // finished run.
    ASSERT_TRUE(validate.waitForFinished());
    EXPECT_EQ(validate.exitCode(), 0) << validate.readAllStandardOutput().toStdString();
    // The user's data folder is searched before those of XDG_DATA_DIRS, which is why the written
    // entry hides the installed one until it is removed.
    EXPECT_EQ(QStandardPaths::locate(QStandardPaths::ApplicationsLocation, "kalvio.desktop"), user)
        << "the user's entry comes first";

    // Written again, it is the same; removed (twice: the second has nothing to do), the installed
    // one is found.
    ASSERT_TRUE(AddSendToShortcut(program).ok);
    EXPECT_EQ(QString::fromUtf8(Read(user)), text);
    for (int i = 0; i < 2; ++i) EXPECT_TRUE(RemoveSendToShortcut(program).ok);
    EXPECT_FALSE(QFile::exists(user));
    EXPECT_EQ(QStandardPaths::locate(QStandardPaths::ApplicationsLocation, "kalvio.desktop"),
              installed + "/applications/kalvio.desktop");

    // A folder that cannot be written: the cause is told, nothing is left.
    ASSERT_TRUE(QDir(home + "/.local/share/applications").removeRecursively());
    // A plain file under the folder's name blocks its creation even for root, whom missing write
    // permission would not stop.
    Write(home + "/.local/share/applications", "a file where the folder should be");
    const TDesktopEntryResult failed = AddSendToShortcut(program);
    EXPECT_FALSE(failed.ok);
    EXPECT_FALSE(failed.cause.isEmpty());
}
