// Faults while kalvio-cli writes a file: a conversion killed half-way, a file-size limit, a full
// disk, a read-only folder or scene list, a truncated source, a source deleted, replaced or cut while it is
// read, and the in-place patches written in one go.
// Whatever happens the source keeps its bytes, and nothing incomplete ever bears the name of an
// output: a conversion writes a hidden part file beside it, renamed once complete.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include "clisandbox.h"
#include "dvclip.h"

using namespace kalvio;
using namespace kalvio::fixtures;

namespace {

QByteArray Sha(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return "<illisible>";
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&f);
    return hash.result().toHex();
}

QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool WriteAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

QString Errno(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

QStringList Lines(const QString& text) { return text.split('\n', Qt::SkipEmptyParts); }

// The offset of the header of the `n`-th DV frame chunk (from 0) of a clip written by the
// fixtures: the chunk id of its video stream followed by the size of a PAL frame.
qsizetype FrameChunk(const QByteArray& bytes, int dvType, int n)
{
    QByteArray needle(dvType == 1 ? "00__" : "00dc");
    const uint32_t size = DV_FRAME_SIZE_625;
    for (int i = 0; i < 4; ++i) needle.append(char((size >> (8 * i)) & 0xFF));
    qsizetype at = -1;
    for (int i = 0; i <= n; ++i) {
        at = bytes.indexOf(needle, at + 1);
        if (at < 0) return -1;
    }
    return at;
}

// The data offset of the video stream header ("vids" or "iavs" then the handler "dvsd").
qsizetype VideoStreamHeader(const QByteArray& bytes, int dvType)
{
    return bytes.indexOf(dvType == 1 ? "iavsdvsd" : "vidsdvsd");
}

class Faults : public CliSandbox {
protected:
    void SetUp() override
    {
        CliSandbox::SetUp();
        // Leak stacks taken in full, as scripts/test does, so that the suppressions of the
        // libraries' own set-up match in a run that fails.
        const QByteArray asan = qgetenv("ASAN_OPTIONS");
        if (!asan.isEmpty() && !asan.contains("fast_unwind_on_malloc"))
            qputenv("ASAN_OPTIONS", asan + ":fast_unwind_on_malloc=0");
        const QByteArray lsan = qgetenv("LSAN_OPTIONS");
        if (!lsan.isEmpty() && !lsan.contains("print_suppressions"))
            qputenv("LSAN_OPTIONS", lsan + ":print_suppressions=0");
    }

    QString Clip(const QString& name, const ClipSpec& clipSpec)
    {
        QString error;
        EXPECT_TRUE(WriteDVClip(Path(name), clipSpec, &error)) << error.toStdString();
        return Path(name);
    }

    // Every name in the folder, the hidden part files included.
    QStringList AllNames() const
    {
        return QDir(Folder()).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    }

    // The part files there are now of the output `name`.
    QStringList PartsOf(const QString& name) const
    {
        const QRegularExpression part(
            QStringLiteral("^\\.%1\\.kalvio-[A-Za-z0-9]{6}\\.part$").arg(QRegularExpression::escape(name)));
        return AllNames().filter(part);
    }

    // A failed command: for each of its `passes` (one per output), its own error line for the
    // file then the cause; nothing else.
    static void ExpectCommandError(const CliResult& r, const QString& errorLine, const QString& cause, int passes = 1)
    {
        EXPECT_EQ(r.exit, 1) << r.out.toStdString() << r.err.toStdString();
        const QStringList lines = Lines(r.err);
        ASSERT_EQ(lines.size(), 2 * passes) << r.err.toStdString();
        for (int i = 0; i < lines.size(); i += 2) {
            EXPECT_EQ(lines[i], "kalvio-cli: " + errorLine + " Le fichier courant a été interrompu.");
            EXPECT_TRUE(lines[i + 1].startsWith("kalvio-cli: cause: ")) << lines[i + 1].toStdString();
            EXPECT_TRUE(lines[i + 1].contains(cause)) << lines[i + 1].toStdString() << " ≠ " << cause.toStdString();
        }
    }

    // Starts `kalvio-cli converttype1 --yes source` in `p` and waits until the part file of its
    // output holds more than a quarter of the source's bytes. Returns that part file; empty when
    // the conversion ended first or five minutes went by.
    QString ConvertUntilAQuarterIsWritten(QProcess& p, const QString& source) const
    {
        const qint64 sourceSize = QFileInfo(source).size();
        const QString output = QFileInfo(source).completeBaseName() + QStringLiteral("_type1.avi");
        p.setProcessEnvironment(CliEnvironment());
        p.setWorkingDirectory(Folder());
        p.start(QStringLiteral(KALVIO_CLI), {"converttype1", "--yes", source});
        if (!p.waitForStarted(30000)) return {};
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 300000 && !p.waitForFinished(5))
            for (const QString& name : PartsOf(output))
                if (QFileInfo(Path(name)).size() > sourceSize / 4) return Path(name);
        return {};
    }

    // What `kalvio-cli avi` says of a file.
    QJsonObject AviHeaders(const QString& path) const
    {
        const CliResult r = Run({"avi", path});
        return QJsonDocument::fromJson(r.out.toUtf8()).object();
    }
};

// ---- killed ----------------------------------------------------------------------------------

// SIGKILL in the middle of a conversion: no cleanup runs. The source keeps its bytes, the output's
// name holds nothing new (no file, or the earlier output the user agreed to replace, whole),
// only the part file remains; the next run removes it and succeeds.
class KilledConversions : public Faults, public ::testing::WithParamInterface<bool> {};

TEST_P(KilledConversions, LeaveNothingIncompleteUnderTheFinalName)
{
    const bool earlierOutput = GetParam();
    ClipSpec clipSpec;
    clipSpec.frames = 1500; // 60 s, 216 MB: long enough to be caught in the middle
    clipSpec.pictureCycle = 25;
    const QString source = Clip("clip.avi", clipSpec);
    const QByteArray before = Sha(source);
    const QString output = Path("clip_type1.avi");
    if (earlierOutput) {
        ASSERT_TRUE(WriteAll(output, "conversion précédente"));
    }
    const QStringList names = AllNames();

    QProcess p;
    const QString part = ConvertUntilAQuarterIsWritten(p, source);
    const bool stillRunning = p.state() != QProcess::NotRunning;
    p.kill();
    p.waitForFinished(30000);
    ASSERT_TRUE(stillRunning && !part.isEmpty()) << "the conversion was not caught running\n"
                                                 << p.readAllStandardError().toStdString();
    EXPECT_EQ(p.exitStatus(), QProcess::CrashExit);

    EXPECT_EQ(Sha(source), before);
    EXPECT_EQ(ReadAll(output), earlierOutput ? QByteArray("conversion précédente") : QByteArray())
        << "nothing new under the final name";
    EXPECT_EQ(QFileInfo::exists(output), earlierOutput);
    QStringList withPart = names;
    withPart.prepend(QFileInfo(part).fileName());
    EXPECT_EQ(AllNames(), withPart) << "the killed run's part file only";

    const CliResult again = Run({"converttype1", "--yes", source});
    ASSERT_EQ(again.exit, 0) << again.out.toStdString() << again.err.toStdString();
    EXPECT_EQ(AllNames(), (QStringList{"clip.avi", "clip_type1.avi"})) << "no stale part file left";
    EXPECT_EQ(Sha(source), before);
    const QJsonObject headers = AviHeaders(output);
    EXPECT_TRUE(headers.value("valid").toBool());
    EXPECT_EQ(headers.value("total_frames").toInt(), int(clipSpec.frames));
}

INSTANTIATE_TEST_SUITE_P(Outputs, KilledConversions, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "replacingAnEarlierOne" : "new"; });

// ---- the source changes underneath -----------------------------------------------------------

enum class TSourceChange { Deleted, Replaced, Truncated };

class ChangedSources : public Faults, public ::testing::WithParamInterface<TSourceChange> {};

// Deleted, replaced by another file, or cut to half while a conversion reads it: the command
// fails with the cause, writes nothing, and leaves what is now under the source's name alone.
TEST_P(ChangedSources, FailTheConversionAndWriteNothing)
{
    const TSourceChange change = GetParam();
    ClipSpec clipSpec;
    clipSpec.frames = 1500;
    clipSpec.pictureCycle = 25;
    const QString source = Clip("clip.avi", clipSpec);
    const qint64 sourceSize = QFileInfo(source).size();
    ClipSpec otherSpec;
    otherSpec.frames = 10;
    const QString other = Clip("autre.avi", otherSpec);
    const QByteArray otherSha = Sha(other);

    QProcess p;
    ASSERT_FALSE(ConvertUntilAQuarterIsWritten(p, source).isEmpty()) << "the conversion was not caught running";
    bool changed = false;
    switch (change) {
    case TSourceChange::Deleted: changed = QFile::remove(source); break;
    case TSourceChange::Replaced:
        changed = ::rename(QFile::encodeName(other).constData(), QFile::encodeName(source).constData()) == 0;
        break;
    case TSourceChange::Truncated: changed = QFile::resize(source, sourceSize / 2); break;
    }
    ASSERT_TRUE(changed);
    ASSERT_TRUE(p.waitForFinished(300000));
    CliResult r;
    r.exit = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.err = QString::fromUtf8(p.readAllStandardError());
    const QString cause = change == TSourceChange::Truncated
                              ? QStringLiteral("Le fichier source se termine avant la fin annoncée")
                              : "Le fichier source " + source + " a été supprimé ou remplacé pendant la conversion";
    ExpectCommandError(r, QStringLiteral("Une erreur est survenue pendant la conversion de %1 en type 1").arg(source),
                       cause);
    switch (change) {
    case TSourceChange::Deleted: EXPECT_EQ(AllNames(), QStringList{"autre.avi"}); break;
    case TSourceChange::Replaced:
        EXPECT_EQ(AllNames(), QStringList{"clip.avi"});
        EXPECT_EQ(Sha(source), otherSha) << "the file now under the source's name is left alone";
        break;
    case TSourceChange::Truncated:
        EXPECT_EQ(AllNames(), (QStringList{"autre.avi", "clip.avi"}));
        EXPECT_EQ(QFileInfo(source).size(), sourceSize / 2);
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(During, ChangedSources,
                         ::testing::Values(TSourceChange::Deleted, TSourceChange::Replaced, TSourceChange::Truncated),
                         [](const auto& info) {
                             switch (info.param) {
                             case TSourceChange::Deleted: return "deleted";
                             case TSourceChange::Replaced: return "replaced";
                             default: return "truncated";
                             }
                         });

// ---- the disk refuses ------------------------------------------------------------------------

struct RefusalCase {
    const char* name;
    const char* script;
    QStringList extra;
    int dvType;            // of the source
    int scenes;            // the source's scene list made first, with that many scenes (0: none)
    const char* errorLine; // "%1": the source
};
void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

const RefusalCase kRefusals[] = {
    {"type1", "converttype1", {}, 2, 0, "Une erreur est survenue pendant la conversion de %1 en type 1"},
    {"type2", "converttype2", {}, 1, 0, "Une erreur est survenue pendant la conversion de %1 en type 2"},
    {"aspect", "convert16x9", {}, 2, 0, "Une erreur s'est produite pendant la conversion de %1 en 16x9"},
    {"timeShift",
     "settimedifference",
     {"--value", "1"},
     1,
     0,
     "Erreur pendant l'application d'un décalage horaire à %1"},
    {"wav", "extractaudio", {}, 2, 0, "Erreur pendant l'extraction audio de %1"},
    {"scenes", "cutscenes", {}, 2, 2, "Erreur pendant le découpage en scènes de %1"},
};

class DiskRefusals : public Faults, public ::testing::WithParamInterface<RefusalCase> {
protected:
    // A source of 40 frames (two scenes a day apart when asked, each written on its own), its
    // scene list made beforehand.
    QString Source(const RefusalCase& c)
    {
        ClipSpec clipSpec;
        clipSpec.dvType = c.dvType;
        clipSpec.frames = 40;
        if (c.scenes == 2) clipSpec.jumps = {{20, clipSpec.start.addDays(1)}};
        const QString source = Clip("clip.avi", clipSpec);
        if (c.scenes) {
            const CliResult r = Run({"createscnbydate", "--yes", source});
            EXPECT_EQ(r.exit, 0) << r.err.toStdString();
            EXPECT_TRUE(QFileInfo::exists(Path("clip.scn")));
        }
        return source;
    }
};

// A file-size limit smaller than the output: the write fails (the signal it would raise is
// ignored), the command reports it with its cause, the part file goes.
TEST_P(DiskRefusals, AFileSizeLimit)
{
    const RefusalCase& c = GetParam();
    const QString prlimit = QStandardPaths::findExecutable("prlimit");
    if (prlimit.isEmpty()) GTEST_SKIP() << "prlimit (util-linux) is not installed: no file-size limit to set";
    const QString source = Source(c);
    const QStringList names = AllNames();
    const QByteArray before = Sha(source);
    // Smaller than the sound of the clip (40 × 7680 bytes), far smaller than its pictures.
    const CliResult r = RunLine(QStringList{prlimit, "--fsize=200000", QStringLiteral(KALVIO_CLI), c.script} + c.extra
                                    + QStringList{"--yes", source},
                                CliEnvironment());
    ExpectCommandError(r, QString::fromUtf8(c.errorLine).arg(source), Errno(EFBIG), std::max(1, c.scenes));
    EXPECT_EQ(AllNames(), names);
    EXPECT_EQ(Sha(source), before);
}

// A disk that fills up: a small file system of its own (tmpfs mounted in a user and mount
// namespace) as the destination folder.
TEST_P(DiskRefusals, AFullDisk)
{
    const RefusalCase& c = GetParam();
    const QString unshare = QStandardPaths::findExecutable("unshare");
    if (unshare.isEmpty()) GTEST_SKIP() << "unshare (util-linux) is not installed: no small file system to fill";
    const CliResult probe = RunLine({unshare, "-Urm", "true"}, CliEnvironment());
    if (probe.exit != 0) GTEST_SKIP() << "user and mount namespaces are not allowed here: " << probe.err.toStdString();
    const QString source = Source(c);
    const QStringList names = AllNames();
    const QByteArray before = Sha(source);
    const QString full = dir.filePath("plein");
    ASSERT_TRUE(QDir().mkpath(full));
    // The exit status, then what the small file system holds afterwards, seen from inside.
    const QString script =
        QStringLiteral("mount -t tmpfs -o size=200k tmpfs \"$1\" || exit 99; shift; dest=\"$1\"; shift; "
                       "\"$@\"; echo \"exit=$?\"; ls -A \"$dest\"");
    const CliResult r =
        RunLine(QStringList{unshare, "-Urm", "sh", "-c", script, "sh", full, full, QStringLiteral(KALVIO_CLI), "--set",
                            "SameFolder=0", "--set", "DossierSave=" + full, c.script}
                    + c.extra + QStringList{"--yes", source},
                CliEnvironment());
    ASSERT_EQ(r.exit, 0) << r.err.toStdString();
    const QStringList out = Lines(r.out);
    const int at = out.indexOf(QRegularExpression("^exit=\\d+$"));
    ASSERT_GE(at, 0) << r.out.toStdString();
    EXPECT_EQ(out[at], "exit=1") << r.err.toStdString();
    EXPECT_EQ(out.mid(at + 1), QStringList{}) << "nothing left on the full disk";
    CliResult command = r;
    command.exit = 1;
    ExpectCommandError(command, QString::fromUtf8(c.errorLine).arg(source), Errno(ENOSPC), std::max(1, c.scenes));
    EXPECT_EQ(AllNames(), names);
    EXPECT_EQ(Sha(source), before);
}

INSTANTIATE_TEST_SUITE_P(Commands, DiskRefusals, ::testing::ValuesIn(kRefusals),
                         [](const auto& info) { return std::string(info.param.name); });

// The line prefix and environment that run kalvio-cli as an unprivileged user when the tests
// run as root (root writes through the permission bits). False when that is not possible here.
bool Unprivileged(const QString& top, const QString& home, const QProcessEnvironment& base, QStringList& prefix,
                  QProcessEnvironment& env, std::string& why)
{
    env = base;
    prefix.clear();
    if (geteuid() != 0) return true;
    const QString setpriv = QStandardPaths::findExecutable("setpriv");
    if (setpriv.isEmpty()) {
        why = "running as root without setpriv (util-linux): the permission bits would not stop a write";
        return false;
    }
    prefix = {setpriv, "--reuid=65534", "--regid=65534", "--clear-groups"};
    // The sandbox open to that user, with a copy of the plugin cache it may use.
    const QString cache = top + "/cache";
    const QString registry = base.value("XDG_CACHE_HOME") + "/gstreamer-1.0";
    QDir().mkpath(cache + "/gstreamer-1.0");
    for (const QString& name : QDir(registry).entryList(QDir::Files))
        QFile::copy(registry + "/" + name, cache + "/gstreamer-1.0/" + name);
    env.insert("XDG_CACHE_HOME", cache);
    for (const QString& d : {top, home, home + "/.local", home + "/.local/share", cache, cache + "/gstreamer-1.0"})
        if (chmod(QFile::encodeName(d).constData(), 0777) != 0) {
            why = "cannot open " + d.toStdString() + " to the unprivileged user";
            return false;
        }
    return true;
}

// A folder the user may not write into: the clear French error, and nothing changes.
TEST_F(Faults, AReadOnlyFolderGivesAClearErrorAndChangesNothing)
{
    QStringList prefix;
    QProcessEnvironment env;
    std::string why;
    if (!Unprivileged(dir.path(), Home(), CliEnvironment(), prefix, env, why)) GTEST_SKIP() << why;
    ClipSpec clipSpec;
    clipSpec.frames = 10;
    const QString source = Clip("clip.avi", clipSpec);
    const QByteArray before = Sha(source);
    ASSERT_EQ(chmod(QFile::encodeName(source).constData(), 0644), 0);
    ASSERT_EQ(chmod(QFile::encodeName(Folder()).constData(), 0555), 0);
    const CliResult r = RunLine(prefix + QStringList{QStringLiteral(KALVIO_CLI), "converttype1", "--yes", source}, env);
    chmod(QFile::encodeName(Folder()).constData(), 0755);
    ExpectCommandError(r, QStringLiteral("Une erreur est survenue pendant la conversion de %1 en type 1").arg(source),
                       "Impossible de créer le fichier " + Path("clip_type1.avi"));
    EXPECT_EQ(Lines(r.err).value(1), "kalvio-cli: cause: Impossible de créer le fichier " + Path("clip_type1.avi"));
    EXPECT_EQ(AllNames(), QStringList{"clip.avi"});
    EXPECT_EQ(Sha(source), before);
}

// A scene list the user made read-only, in a folder open to writing: a new scan of the dates
// fails clearly and leaves that list as it is (it is never replaced by a rename either).
TEST_F(Faults, AReadOnlySceneFileIsLeftAsItIs)
{
    QStringList prefix;
    QProcessEnvironment env;
    std::string why;
    if (!Unprivileged(dir.path(), Home(), CliEnvironment(), prefix, env, why)) GTEST_SKIP() << why;
    ClipSpec clipSpec;
    clipSpec.frames = 40;
    clipSpec.jumps = {{20, clipSpec.start.addDays(1)}};
    const QString source = Clip("clip.avi", clipSpec);
    const QString scenes = Path("clip.scn");
    ASSERT_TRUE(WriteAll(scenes, "liste de scènes gardée"));
    ASSERT_EQ(chmod(QFile::encodeName(scenes).constData(), 0444), 0);
    if (geteuid() == 0) {
        ASSERT_EQ(chown(QFile::encodeName(scenes).constData(), 65534, 65534), 0) << "the user's own file";
    }
    ASSERT_EQ(chmod(QFile::encodeName(Folder()).constData(), 0777), 0);
    ASSERT_EQ(chmod(QFile::encodeName(source).constData(), 0644), 0);
    const QByteArray before = Sha(source);
    const CliResult r =
        RunLine(prefix + QStringList{QStringLiteral(KALVIO_CLI), "createscnbydate", "--yes", source}, env);
    chmod(QFile::encodeName(Folder()).constData(), 0755);
    ExpectCommandError(r, QStringLiteral("Erreur pendant la création d'un fichier scn pour %1").arg(source),
                       "Impossible de créer le fichier scn de " + source);
    EXPECT_EQ(ReadAll(scenes), "liste de scènes gardée");
    EXPECT_FALSE(QFileInfo(scenes).permissions() & QFileDevice::WriteOwner) << "still read-only";
    EXPECT_EQ(AllNames(), (QStringList{"clip.avi", "clip.scn"}));
    EXPECT_EQ(Sha(source), before);
}

// ---- a source shorter than it says ----------------------------------------------------------

enum class TShort { MidFrame, FrameBoundary, LongerHeader };

struct ShortCase {
    const char* name;
    const char* script;
    QStringList extra;
    int dvType;
    const char* errorLine; // "%1": the source
};
void PrintTo(const ShortCase& c, std::ostream* os) { *os << c.name; }

class ShortSources : public Faults, public ::testing::WithParamInterface<ShortCase> {};

// Cut in the middle of a frame or where a frame begins: the conversion refuses the capture cut
// short with its reason (a conversion to type 1 or 2 repairs it first). Whole but with a header
// announcing more frames than it holds: the conversion fails with the cause. Either way nothing
// is written and the source stays as it was.
TEST_P(ShortSources, FailWithTheCauseAndWriteNothing)
{
    const ShortCase& c = GetParam();
    for (const TShort kind : {TShort::MidFrame, TShort::FrameBoundary, TShort::LongerHeader}) {
        SCOPED_TRACE(kind == TShort::MidFrame        ? "cut in a frame"
                     : kind == TShort::FrameBoundary ? "cut between frames"
                                                     : "header longer than the file");
        QDir(Folder()).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(Folder()));
        ClipSpec clipSpec;
        clipSpec.dvType = c.dvType;
        clipSpec.frames = 30;
        const QString source = Clip("clip.avi", clipSpec);
        QByteArray bytes = ReadAll(source);
        const qsizetype frame18 = FrameChunk(bytes, c.dvType, 18);
        ASSERT_GT(frame18, 0);
        if (kind == TShort::MidFrame) bytes.truncate(frame18 + 8 + DV_FRAME_SIZE_625 / 3);
        if (kind == TShort::FrameBoundary) bytes.truncate(frame18);
        if (kind == TShort::LongerHeader) {
            const qsizetype strh = VideoStreamHeader(bytes, c.dvType);
            ASSERT_GT(strh, 0);
            const uint32_t announced = clipSpec.frames + 15;
            for (int i = 0; i < 4; ++i) bytes[strh + 32 + i] = char((announced >> (8 * i)) & 0xFF);
        }
        ASSERT_TRUE(WriteAll(source, bytes));
        const QByteArray before = Sha(source);

        const CliResult r = Run(QStringList{c.script} + c.extra + QStringList{"--yes", source});
        if (kind == TShort::LongerHeader) {
            ExpectCommandError(r, QString::fromUtf8(c.errorLine).arg(source),
                               "Le fichier source se termine avant la fin annoncée");
        } else {
            EXPECT_EQ(r.exit, 1);
            EXPECT_EQ(
                Lines(r.err),
                (QStringList{QStringLiteral("kalvio-cli: Le fichier %1 est tronqué").arg(source),
                             QStringLiteral("kalvio-cli: cause: Fichier tronqué : 18 images lisibles sur 30 "
                                            "annoncées ; convertissez-le d'abord en type 1 ou 2 pour le réparer")}));
        }
        EXPECT_EQ(AllNames(), QStringList{"clip.avi"});
        EXPECT_EQ(Sha(source), before);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Commands, ShortSources,
    ::testing::Values(
        ShortCase{"aspect", "convert16x9", {}, 2, "Une erreur s'est produite pendant la conversion de %1 en 16x9"},
        ShortCase{"repair", "fixtype2", {}, 2, "Erreur pendant la correction de %1 comme video de type 2"},
        ShortCase{"ntsc", "convertntsc", {}, 2, "Erreur pendant la conversion de %1 en NTSC"},
        ShortCase{"inlay", "inlay", {}, 2, "Erreur pendant l'incrustation dans %1"},
        ShortCase{"datecode",
                  "overwritedatecode",
                  {"--value", "2020-01-02T03:04:05"},
                  1,
                  "Erreur pendant l'introduction d'un datecode dans %1"},
        ShortCase{
            "aspectType1", "convert16x9", {}, 1, "Une erreur s'est produite pendant la conversion de %1 en 16x9"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- the in-place patches --------------------------------------------------------------------

struct PatchCase {
    const char* name;
    const char* script;
    const char* value;
};
void PrintTo(const PatchCase& c, std::ostream* os) { *os << c.name; }

class InPlacePatches : public Faults, public ::testing::WithParamInterface<PatchCase> {};

// The codec (the stream header's handler and the bitmap header's compression) and the frame
// rate (scale and rate) are each written by one pwrite covering every field, so a kill leaves
// the file as it was or wholly patched; the rest of the file keeps its bytes.
TEST_P(InPlacePatches, WriteEveryFieldInOneCall)
{
    const PatchCase& c = GetParam();
    const QString strace = QStandardPaths::findExecutable("strace");
    if (strace.isEmpty()) GTEST_SKIP() << "strace is not installed (scripts/install-deps installs it)";
    ClipSpec clipSpec;
    clipSpec.frames = 5;
    const QString source = Clip("clip.avi", clipSpec);
    const QByteArray original = ReadAll(source);
    const qsizetype strh = VideoStreamHeader(original, 2);
    const qsizetype strf = original.indexOf("strf", strh);
    ASSERT_GT(strh, 0);
    ASSERT_GT(strf, strh);
    // The fields and what they must hold afterwards.
    QList<QPair<qsizetype, QByteArray>> fields;
    const auto le32 = [](uint32_t v) {
        QByteArray b;
        for (int i = 0; i < 4; ++i) b.append(char((v >> (8 * i)) & 0xFF));
        return b;
    };
    if (QByteArray(c.script) == "codec")
        fields = {{strh + 4, "dv25"}, {strf + 8 + 16, "dv25"}};
    else
        fields = {{strh + 20, le32(40000) + le32(1000000)}};

    const QString log = dir.filePath("strace.log");
    QProcessEnvironment env = CliEnvironment();
    // LeakSanitizer cannot stop the threads of a traced program.
    env.insert("ASAN_OPTIONS", "detect_leaks=0");
    const CliResult r = RunLine({strace, "-f", "-qq", "-e", "trace=openat,pwrite64", "-o", log,
                                 QStringLiteral(KALVIO_CLI), c.script, "--value", c.value, "--yes", source},
                                env);
    ASSERT_EQ(r.exit, 0) << r.out.toStdString() << r.err.toStdString();

    // The descriptors the clip was opened with for writing, and the writes made through them.
    const QRegularExpression open(QStringLiteral("openat\\(AT_FDCWD, \"%1\", O_RDWR[^)]*\\)\\s+= (\\d+)")
                                      .arg(QRegularExpression::escape(source)));
    const QRegularExpression write(QStringLiteral("pwrite64\\((\\d+), .*, (\\d+), (\\d+)\\)\\s+= (-?\\d+)"));
    QSet<int> writable;
    QList<QRegularExpressionMatch> writes;
    for (const QString& line : Lines(QString::fromUtf8(ReadAll(log)))) {
        const QRegularExpressionMatch o = open.match(line);
        if (o.hasMatch()) writable.insert(o.captured(1).toInt());
        const QRegularExpressionMatch w = write.match(line);
        if (w.hasMatch() && writable.contains(w.captured(1).toInt())) writes << w;
    }
    ASSERT_EQ(writes.size(), 1) << ReadAll(log).toStdString();
    const qint64 length = writes[0].captured(2).toLongLong(), offset = writes[0].captured(3).toLongLong();
    EXPECT_EQ(writes[0].captured(4).toLongLong(), length);
    EXPECT_LE(offset, fields.first().first);
    EXPECT_GE(offset + length, fields.last().first + fields.last().second.size());

    QByteArray expected = original;
    for (const auto& [at, value] : fields) expected.replace(at, value.size(), value);
    EXPECT_EQ(ReadAll(source), expected) << "the fields written, every other byte kept";
}

INSTANTIATE_TEST_SUITE_P(Commands, InPlacePatches,
                         ::testing::Values(PatchCase{"codec", "codec", "dv25"},
                                           PatchCase{"frameRate", "frequency", "25"}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
