// File names as Linux stores them, through kalvio-cli and the file list's folder scan: a name
// that is not UTF-8 is refused wherever it is read (its decoded text may be another file's valid
// name), names with a newline or a leading "-" work in every command, and an output name past
// 255 bytes is refused whole before anything is written.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <set>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryFile>

#include "clisandbox.h"
#include "dvclip.h"
#include "files/filelist.h"

using namespace kalvio;
using namespace kalvio::fixtures;

namespace {

using NameSet = std::set<QByteArray>;

// "a\xff.avi" decodes to "a\uFFFD.avi", which is the valid name "a\xEF\xBF\xBD.avi".
const QByteArray kBadName("a\xff.avi");
const QByteArray kFffdName("a\xEF\xBF\xBD.avi");
const QString kFffdText = QStringLiteral("a\uFFFD.avi");

void EnsureApp()
{
    static int argc = 1;
    static char name[] = "test_names";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
}

// A short dated type 2 clip, made once and copied: encoding the frames is the slow part.
const QByteArray& ClipBytes()
{
    static const QByteArray bytes = [] {
        QTemporaryDir dir;
        ClipSpec clip;
        clip.frames = 10;
        QString error;
        const QString path = dir.filePath("clip.avi");
        if (!WriteDVClip(path, clip, &error)) return QByteArray();
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    return bytes;
}

bool WriteRaw(const QByteArray& path, const QByteArray& bytes)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    const bool written = ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
    return ::close(fd) == 0 && written;
}

QByteArray ReadRaw(const QByteArray& path)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return "<illisible>";
    QByteArray bytes;
    char buffer[65536];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) bytes.append(buffer, n);
    ::close(fd);
    return bytes;
}

QByteArray Sha(const QByteArray& path)
{
    return QCryptographicHash::hash(ReadRaw(path), QCryptographicHash::Sha256).toHex();
}

// Every name in a folder as its bytes, hidden ones included.
NameSet RawNames(const QByteArray& folder)
{
    NameSet names;
    if (DIR* d = ::opendir(folder.constData())) {
        while (const dirent* e = ::readdir(d)) {
            const QByteArray name(e->d_name);
            if (name != "." && name != "..") names.insert(name);
        }
        ::closedir(d);
    }
    return names;
}

std::string Show(const NameSet& names)
{
    std::string text;
    for (const QByteArray& n : names) text += "[" + n.toPercentEncoding("/").toStdString() + "] ";
    return text;
}

struct RawResult {
    int exit = -1;
    QString out, err;
};

class NamesSandbox : public CliSandbox {
protected:
    void SetUp() override
    {
        CliSandbox::SetUp();
        ASSERT_FALSE(ClipBytes().isEmpty()) << "the clip could not be made";
    }

    // The sandbox's own removal reads names as text, and so cannot remove the ones that are not
    // UTF-8: they go here, by their bytes.
    void TearDown() override
    {
        ::nftw(
            RawFolder().constData(),
            [](const char* path, const struct stat*, int kind, struct FTW*) {
                return kind == FTW_DP ? ::rmdir(path) : ::unlink(path);
            },
            16, FTW_DEPTH | FTW_PHYS);
        CliSandbox::TearDown();
    }

    QByteArray RawFolder() const { return QFile::encodeName(Folder()); }
    QByteArray RawPath(const QByteArray& name) const { return RawFolder() + '/' + name; }

    void PutClip(const QByteArray& name, const QByteArray& bytes = ClipBytes())
    {
        ASSERT_TRUE(WriteRaw(RawPath(name), bytes))
            << name.toPercentEncoding().toStdString() << ": " << std::strerror(errno);
    }

    // kalvio-cli run with these words as its argv, byte for byte (QProcess would encode them
    // from text, which cannot hold a name that is not UTF-8), in the sandbox folder.
    RawResult RunRaw(const std::vector<QByteArray>& words) const
    {
        std::vector<QByteArray> env;
        const QProcessEnvironment environment = CliEnvironment();
        for (const QString& key : environment.keys())
            env.push_back(QFile::encodeName(key) + '=' + QFile::encodeName(environment.value(key)));
        std::vector<QByteArray> line{QByteArrayLiteral(KALVIO_CLI)};
        line.insert(line.end(), words.begin(), words.end());
        std::vector<char*> argv, envp;
        for (QByteArray& w : line) argv.push_back(w.data());
        argv.push_back(nullptr);
        for (QByteArray& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);

        RawResult r;
        QTemporaryFile out, err;
        if (!out.open() || !err.open()) return r;
        const QByteArray folder = RawFolder();
        const pid_t pid = ::fork();
        if (pid < 0) return r;
        if (pid == 0) {
            const int in = ::open("/dev/null", O_RDONLY);
            if (::chdir(folder.constData()) != 0 || in < 0 || ::dup2(in, 0) < 0 || ::dup2(out.handle(), 1) < 0
                || ::dup2(err.handle(), 2) < 0)
                ::_exit(126);
            ::execve(argv[0], argv.data(), envp.data());
            ::_exit(127);
        }
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        r.exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        out.seek(0);
        err.seek(0);
        r.out = QString::fromUtf8(out.readAll());
        r.err = QString::fromUtf8(err.readAll());
        return r;
    }
};

QString Refusal(const QString& path) { return "kalvio-cli: Nom de fichier illisible (pas en UTF-8) : " + path + "\n"; }

// ---- names that are not UTF-8 ----------------------------------------------------------------

class UnreadableNames : public NamesSandbox {
protected:
    void SetUp() override
    {
        NamesSandbox::SetUp();
        // The two files differ, so that a command acting on one in place of the other shows.
        QByteArray other = ClipBytes();
        other.append("autre fichier");
        PutClip(kBadName, other);
        PutClip(kFffdName);
    }
};

// The scan lists the valid name once and reports the other as refused, with the text it decodes
// to; a file in a folder whose name is not UTF-8 is refused too, a file the extension test leaves
// out is not reported.
TEST_F(UnreadableNames, FolderScanListsTheValidFileAndReportsTheOther)
{
    EnsureApp();
    ASSERT_EQ(::mkdir(RawPath("dossier\xfe").constData(), 0755), 0);
    PutClip("dossier\xfe/b.avi");
    PutClip("c\xff.txt", "texte");

    TCustomFichierListBox2 list;
    list.Pool().SetDefaultClass(FichierClassOf<TSRFichier>());
    list.OnOpenTestExtension = [](const QString& extension) { return extension == QLatin1String(".avi"); };
    QStringList refused;
    const TConnection listenOnOpenNameRefused1 =
        list.OnOpenNameRefused.Connect([&](const QString& path) { refused << path; });
    int found = 0;
    const TConnection listenOnOpenFileFound2 =
        list.OnOpenFileFound.Connect([&](const QString&, const TFichierPtr&) { ++found; });
    list.OpenFolder(Folder());
    list.WaitOpen();

    EXPECT_EQ(list.Paths(), QStringList{Path(kFffdText)});
    EXPECT_EQ(found, 1);
    refused.sort();
    EXPECT_EQ(refused, (QStringList{Path(kFffdText), Path(QStringLiteral("dossier\uFFFD/b.avi"))}));
}

TEST_F(UnreadableNames, ListCommandSaysWhichNamesItLeavesOut)
{
    const RawResult r = RunRaw({"list", RawFolder()});
    EXPECT_EQ(r.exit, 1) << r.err.toStdString();
    EXPECT_EQ(r.out, Path(kFffdText) + "\n");
    EXPECT_EQ(r.err, Refusal(Path(kFffdText))) << r.err.toStdString();
}

// Each command given the name that is not UTF-8, alone then beside the valid one: it refuses that
// name in words, acts on the valid file only, once, and nothing is written under a name made from
// the other one; that file keeps its bytes.
struct TUnreadableCase {
    const char* label;
    std::vector<QByteArray> command;
    NameSet after; // the folder's names once the command has run on both files
    int outLines;  // on stdout then: the file's JSON line, or the command's start message
};

class UnreadableNameCommands : public UnreadableNames, public ::testing::WithParamInterface<TUnreadableCase> {};

TEST_P(UnreadableNameCommands, ActOnTheValidFileOnly)
{
    const TUnreadableCase& c = GetParam();
    const NameSet sources{kBadName, kFffdName};
    const QByteArray badSha = Sha(RawPath(kBadName)), fffdSha = Sha(RawPath(kFffdName));

    std::vector<QByteArray> words = c.command;
    words.push_back(RawPath(kBadName));
    RawResult r = RunRaw(words);
    EXPECT_EQ(r.exit, 1) << r.err.toStdString();
    EXPECT_EQ(r.err, Refusal(Path(kFffdText))) << r.err.toStdString();
    EXPECT_EQ(r.out.count('{'), 0) << r.out.toStdString();
    EXPECT_EQ(RawNames(RawFolder()), sources) << Show(RawNames(RawFolder()));
    EXPECT_EQ(Sha(RawPath(kFffdName)), fffdSha);

    words.push_back(RawPath(kFffdName));
    r = RunRaw(words);
    EXPECT_EQ(r.exit, 1) << r.err.toStdString();
    EXPECT_EQ(r.err, Refusal(Path(kFffdText))) << r.err.toStdString();
    EXPECT_EQ(RawNames(RawFolder()), c.after) << Show(RawNames(RawFolder()));
    EXPECT_EQ(Sha(RawPath(kBadName)), badSha);
    // Once, for the valid file.
    const QStringList lines = r.out.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), c.outLines) << r.out.toStdString();
    if (c.command.front() == "info") {
        const QJsonObject info = QJsonDocument::fromJson(lines[0].toUtf8()).object();
        EXPECT_EQ(info.value("path").toString(), Path(kFffdText));
        EXPECT_EQ(info.value("datecode").toString(), "2024-07-08T19:55:58");
    } else if (c.outLines == 1) {
        EXPECT_TRUE(lines[0].contains(kFffdText)) << lines[0].toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Commands, UnreadableNameCommands,
    ::testing::Values(TUnreadableCase{"info", {"info"}, {kBadName, kFffdName}, 1},
                      TUnreadableCase{
                          "type1", {"converttype1", "--yes"}, {kBadName, kFffdName, "a\xEF\xBF\xBD_type1.avi"}, 1},
                      TUnreadableCase{"wav", {"extractaudio", "--yes"}, {kBadName, kFffdName, "a\xEF\xBF\xBD.wav"}, 1},
                      TUnreadableCase{"rename",
                                      {"--set", "TemplateRenommer=Video_%D%E", "--set", "FormatRenommer=yyyy-mm-dd",
                                       "rename", "--yes"},
                                      {kBadName, "Video_2024-07-08.avi"},
                                      0}),
    [](const ::testing::TestParamInfo<TUnreadableCase>& info) { return std::string(info.param.label); });

// A folder or a value that is not UTF-8 is refused too, before anything is read.
TEST_F(UnreadableNames, FoldersAndValuesAreRefusedAsWell)
{
    ASSERT_EQ(::mkdir(RawPath("dossier\xfe").constData(), 0755), 0);
    RawResult r = RunRaw({"list", RawPath("dossier\xfe")});
    EXPECT_EQ(r.exit, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, Refusal(Path(QStringLiteral("dossier\uFFFD")))) << r.err.toStdString();

    r = RunRaw({"--set", "TemplateRenommer=\xff%D%E", "rename", "--yes", kFffdName});
    EXPECT_EQ(r.exit, 2);
    EXPECT_TRUE(r.err.startsWith("kalvio-cli: --set : texte illisible (pas en UTF-8) : ")) << r.err.toStdString();
    EXPECT_EQ(RawNames(RawFolder()), (NameSet{kBadName, kFffdName, "dossier\xfe"}));
}

// ---- a newline or a leading "-" ----------------------------------------------------------------

class OddNames : public NamesSandbox, public ::testing::WithParamInterface<const char*> {
protected:
    QByteArray Name() const { return GetParam(); }
    QByteArray Stem() const { return Name().chopped(4); }
    QString Text(const QByteArray& name) const { return QFile::decodeName(name); }
};

// Info, a conversion, the sound and a rename from the datecode, the name given after "--" or as
// "./NAME": each output lands beside the file under the name made from it.
TEST_P(OddNames, WorkInEveryCommand)
{
    PutClip(Name());
    const QByteArray sha = Sha(RawPath(Name()));

    for (const QByteArray& given : {QByteArray("--"), QByteArray("./")}) {
        const std::vector<QByteArray> words = given == "--" ? std::vector<QByteArray>{"info", "--", Name()}
                                                            : std::vector<QByteArray>{"info", "./" + Name()};
        const RawResult r = RunRaw(words);
        ASSERT_EQ(r.exit, 0) << r.err.toStdString();
        const QJsonObject info = QJsonDocument::fromJson(r.out.toUtf8()).object();
        EXPECT_EQ(info.value("path").toString(), Path(Text(Name())));
        EXPECT_EQ(info.value("datecode").toString(), "2024-07-08T19:55:58");
    }

    RawResult r = RunRaw({"converttype1", "--yes", "--", Name()});
    EXPECT_EQ(r.exit, 0) << r.err.toStdString();
    r = RunRaw({"extractaudio", "--yes", "./" + Name()});
    EXPECT_EQ(r.exit, 0) << r.err.toStdString();
    EXPECT_EQ(RawNames(RawFolder()), (NameSet{Name(), Stem() + "_type1.avi", Stem() + ".wav"}))
        << Show(RawNames(RawFolder()));
    EXPECT_EQ(Sha(RawPath(Name())), sha);
    EXPECT_EQ(ReadRaw(RawPath(Stem() + ".wav")).left(4), "RIFF");
    r = RunRaw({"info", "--", Stem() + "_type1.avi"});
    EXPECT_EQ(QJsonDocument::fromJson(r.out.toUtf8()).object().value("dv_type").toInt(), 1) << r.err.toStdString();

    r = RunRaw(
        {"--set", "TemplateRenommer=%F_%D%E", "--set", "FormatRenommer=yyyy-mm-dd", "rename", "--yes", "--", Name()});
    EXPECT_EQ(r.exit, 0) << r.err.toStdString();
    EXPECT_EQ(RawNames(RawFolder()), (NameSet{Stem() + "_2024-07-08.avi", Stem() + "_type1.avi", Stem() + ".wav"}))
        << Show(RawNames(RawFolder()));
    EXPECT_EQ(Sha(RawPath(Stem() + "_2024-07-08.avi")), sha);
}

INSTANTIATE_TEST_SUITE_P(
    Names, OddNames, ::testing::Values("-clip.avi", "--clip.avi", "--no-prefs.avi", "deux\nlignes.avi", "-\n--.avi"),
    [](const ::testing::TestParamInfo<const char*>& info) { return "name" + std::to_string(info.index); });

// Words after "--" are files even when they spell an option: "--set" and "--no-prefs" are then
// not taken for the settings, and before "--" a name beginning with "--" is an unknown option.
TEST_F(NamesSandbox, DoubleDashEndsTheOptions)
{
    PutClip("--clip.avi");
    ASSERT_TRUE(WriteRaw(RawPath("--no-prefs"), "pas une vidéo"));
    ASSERT_TRUE(WriteRaw(RawPath("--set"), "pas une vidéo"));
    const NameSet before = RawNames(RawFolder());

    RawResult r = RunRaw({"converttype1", "--yes", "--clip.avi"});
    EXPECT_EQ(r.exit, 2);
    EXPECT_TRUE(r.err.startsWith("kalvio-cli: argument inattendu: --clip.avi\n")) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("Après \"--\", chaque mot est un fichier")) << r.err.toStdString();
    EXPECT_EQ(RawNames(RawFolder()), before);

    r = RunRaw({"info", "--", "--no-prefs", "--set"});
    EXPECT_EQ(r.exit, 1);
    EXPECT_EQ(r.err, "kalvio-cli: Le fichier " + Path("--no-prefs") + " n'est pas un fichier AVI\n"
                         + "kalvio-cli: Le fichier " + Path("--set") + " n'est pas un fichier AVI\n");

    // A single "-" begins no option of the file commands.
    r = RunRaw({"info", "-clip.avi"});
    EXPECT_EQ(r.exit, 1);
    EXPECT_EQ(r.err, "kalvio-cli: Impossible de lire le fichier " + Path("-clip.avi") + "\n");
}

// ---- names that would pass 255 bytes ---------------------------------------------------------

// A stem of `bytes` bytes: two-byte letters first (a count of characters would be far under
// the limit), ASCII to make up the rest.
QByteArray Stem(int bytes)
{
    QByteArray stem;
    while (stem.size() + 2 <= bytes - 8) stem += "\xC3\xA9"; // é
    while (stem.size() < bytes) stem += 'x';
    return stem;
}

struct TLongCase {
    const char* label;
    int stemBytes;
    std::vector<QByteArray> command;
    QByteArray outputSuffix; // after the stem
    bool written;
};

class LongNames : public NamesSandbox, public ::testing::WithParamInterface<TLongCase> {};

// The output name is refused whole when it would pass 255 bytes (its part file name is cut to
// fit, so the final name alone decides); at 255 bytes exactly it is written.
TEST_P(LongNames, OutputNamePast255BytesIsRefusedWhole)
{
    const TLongCase& c = GetParam();
    const QByteArray source = Stem(c.stemBytes) + ".avi";
    ASSERT_LE(source.size(), 255);
    PutClip(source);
    const QByteArray sha = Sha(RawPath(source));
    const QByteArray output = Stem(c.stemBytes) + c.outputSuffix;

    std::vector<QByteArray> words = c.command;
    words.push_back("--");
    words.push_back(source);
    const RawResult r = RunRaw(words);
    if (c.written) {
        EXPECT_EQ(r.exit, 0) << r.err.toStdString();
        EXPECT_EQ(r.err, "");
        EXPECT_GT(ReadRaw(RawPath(output)).size(), 0);
        EXPECT_EQ(RawNames(RawFolder()), (NameSet{source, output})) << Show(RawNames(RawFolder()));
    } else {
        EXPECT_EQ(r.exit, 1);
        const QString cause = QStringLiteral("Nom de fichier trop long pour %1 (%2 octets, 255 au plus)")
                                  .arg(Path(QFile::decodeName(output)))
                                  .arg(output.size());
        EXPECT_TRUE(r.err.contains(cause + "\n")) << r.err.toStdString() << "\n≠ " << cause.toStdString();
        EXPECT_EQ(RawNames(RawFolder()), (NameSet{source})) << Show(RawNames(RawFolder()));
    }
    EXPECT_EQ(Sha(RawPath(source)), sha);
}

const std::vector<QByteArray> kRenameByDate = {
    "--set", "TemplateRenommer=%F_%D%E", "--set", "FormatRenommer=yyyy-mm-dd", "rename", "--yes"};

INSTANTIATE_TEST_SUITE_P(Commands, LongNames,
                         ::testing::Values(TLongCase{"type1Over", 251, {"converttype1", "--yes"}, "_type1.avi", false},
                                           TLongCase{
                                               "type1JustOver", 246, {"converttype1", "--yes"}, "_type1.avi", false},
                                           TLongCase{"type1At255", 245, {"converttype1", "--yes"}, "_type1.avi", true},
                                           TLongCase{"wavAt255", 251, {"extractaudio", "--yes"}, ".wav", true},
                                           TLongCase{"scenesAt255", 251, {"createscnbydate", "--yes"}, ".scn", true},
                                           TLongCase{"renameOver", 251, kRenameByDate, "_2024-07-08.avi", false}),
                         [](const ::testing::TestParamInfo<TLongCase>& info) { return std::string(info.param.label); });

} // namespace
