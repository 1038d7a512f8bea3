// kalvio-cli health and frames --damage: the damage the clip generator wrote into type 1, type 2,
// OpenDML and raw DV files is found exactly, frame by frame and as runs; a clean file and a real
// camcorder's frames report none; an unreadable file fails with its cause.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "avi/dvframereader.h"
#include "dvclip.h"
#include "testtools.h"

using namespace kalvio;
using namespace kalvio::fixtures;

namespace {

const QString CLI = QStringLiteral(KALVIO_CLI);
const QString REAL_DV = QStringLiteral(KALVIO_FIXTURES_DIR "/real/sony_good_quality.dv");

// One object per non-empty line, which drops the empty piece after the last newline. A line that
// is not a JSON object still counts, as an empty object, so a size check proves the number of
// lines and not their content.
std::vector<QJsonObject> JsonLines(const QByteArray& out)
{
    std::vector<QJsonObject> lines;
    for (const QByteArray& line : out.split('\n'))
        if (!line.isEmpty()) lines.push_back(QJsonDocument::fromJson(line).object());
    return lines;
}

// Damage of every kind, the same for each file: frames 3 to 5 and 9 damaged (5 fully
// concealed), two frames dropped before 15, the timecode of 21 repeated at 22, and frames 25
// and 26 without their date.
ClipSpec DamagedSpec(bool pal)
{
    ClipSpec clipSpec;
    clipSpec.pal = pal;
    clipSpec.frames = 30;
    clipSpec.damage = {{.frame = 3, .sequence = 0, .firstBlock = 0, .blocks = 5, .sta = 0x2},
                       {.frame = 4, .sequence = 1, .firstBlock = 10, .blocks = 1, .sta = 0x7},
                       {.frame = 9, .channel = 0, .firstSample = 0, .samples = 3},
                       // Past the frame's sample count: padding, not an error.
                       {.frame = 9, .channel = 1, .firstSample = pal ? 1930u : 1610u, .samples = 10}};
    // All the video blocks of frame 5, 135 in each sequence: 12 * 135 = 1620 in PAL, 10 * 135 =
    // 1350 in NTSC. That makes the frame fully concealed, where frame 3 has just 5 concealed
    // blocks.
    for (int s = 0; s < (pal ? 12 : 10); ++s)
        clipSpec.damage.push_back({.frame = 5, .sequence = s, .firstBlock = 0, .blocks = 135, .sta = 0xA});
    // Each pair is a frame and the shift of the timecode from there on. Frame 15 shows 17 instead
    // of 15. Frame 21 then shows 23, and frame 22 would show 24 but is set back by one to 23,
    // which repeats it.
    clipSpec.timecodeSkips = {{15, 2}, {22, -1}};
    // Half open: 25 and 26 lose their date, 27 has it again.
    clipSpec.noDate = {{25, 27}};
    return clipSpec;
}

// A container to write the same clip into. The dvType and openDml fields choose the writer and its
// options in WriteKind, and pal sets the number of sequences and blocks the tests expect.
struct FileKind {
    const char* name;
    bool pal;
    int dvType;   // 0: raw DV
    bool openDml; // several RIFF forms
};

// The order matters: tests below take kKinds[1] as the type 2 PAL file and kKinds[3] as the raw
// PAL one.
const FileKind kKinds[] = {
    {"type1-ntsc.avi", false, 1, false},
    {"type2-pal.avi", true, 2, false},
    {"opendml-pal.avi", true, 2, true},
    {"raw-pal.dv", true, 0, false},
};

// Returns the path written, or a null string with the cause in error, so callers check isEmpty()
// before they use it.
QString WriteKind(const QTemporaryDir& dir, const FileKind& kind, const ClipSpec& base, QString* error)
{
    ClipSpec clipSpec = base;
    // The clip generator is given a real type even for raw DV; what makes the file raw is the call
    // to WriteRawDV below.
    clipSpec.dvType = kind.dvType == 0 ? 2 : kind.dvType;
    // A limit of 1 MiB makes a short clip spill into several RIFF forms: 30 PAL frames of 144000
    // bytes are 4320000 bytes, just over 4 MiB.
    if (kind.openDml) clipSpec.riffLimit = 1 << 20;
    const QString path = dir.filePath(kind.name);
    const bool ok = kind.dvType == 0 ? WriteRawDV(path, clipSpec, error) : WriteDVClip(path, clipSpec, error);
    return ok ? path : QString();
}

// The checks here do not stop the test. After a failure the caller may get an empty object, whose
// fields read as 0 or as an empty string.
QJsonObject Health(const QString& path)
{
    const RunResult r = RunProgram(CLI, {"health", path});
    EXPECT_EQ(r.exitCode, 0) << r.err.constData();
    const auto lines = JsonLines(r.out);
    EXPECT_EQ(lines.size(), 1u);
    return lines.empty() ? QJsonObject() : lines[0];
}

} // namespace

TEST(CliHealth, FindsTheDamageOfEveryKindOfFile)
{
    QTemporaryDir dir;
    for (const FileKind& kind : kKinds) {
        SCOPED_TRACE(kind.name);
        QString error;
        const QString path = WriteKind(dir, kind, DamagedSpec(kind.pal), &error);
        ASSERT_FALSE(path.isEmpty()) << error.toStdString();
        TDVFrameReader reader;
        ASSERT_TRUE(reader.open(path));
        // Makes sure the file is of the kind meant, since the health figures are the same for all
        // kinds and would not show a wrong container.
        if (kind.openDml) {
            EXPECT_EQ(reader.source(), TDVFrameReader::Source::OpenDML);
            EXPECT_GT(QFileInfo(path).size(), 4 << 20) << "several RIFF forms";
        } else if (kind.dvType == 0) {
            EXPECT_EQ(reader.source(), TDVFrameReader::Source::RawDV);
        }

        const QJsonObject h = Health(path);
        const int blocks = kind.pal ? 1620 : 1350;
        EXPECT_EQ(h.value("file").toString(), path);
        EXPECT_EQ(h.value("frames").toInt(), 30);
        EXPECT_EQ(h.value("other_frames").toInt(), 0);
        // Frames 3, 4, 5 and 9; the last counts for its sound alone, as its picture blocks are
        // intact.
        EXPECT_EQ(h.value("damaged_frames").toInt(), 4);
        EXPECT_EQ(h.value("fully_concealed").toInt(), 1);
        // Five blocks in frame 3, one in frame 4 and the whole of frame 5: 1626 in PAL, 1356 in
        // NTSC.
        EXPECT_EQ(h.value("damaged_blocks").toInt(), 5 + 1 + blocks);
        // The block of frame 4 with STA 7. The blocks with STA 2 and A count as damaged but
        // concealed.
        EXPECT_EQ(h.value("unconcealed_blocks").toInt(), 1);
        // The three samples of channel 0; the ten written into the padding of channel 1 must not
        // be added.
        EXPECT_EQ(h.value("audio_errors").toInt(), 3);
        EXPECT_EQ(h.value("dropped_frames").toInt(), 2);
        EXPECT_EQ(h.value("repeated_timecodes").toInt(), 1);
        // The jump at 15 and the repeat at 22 are already told as drops and repeats, and must not
        // be counted a second time as breaks.
        EXPECT_EQ(h.value("timecode_breaks").toInt(), 0);
        EXPECT_EQ(h.value("date_missing").toInt(), 2);
        const QJsonArray runs = h.value("damaged_runs").toArray();
        // Neighbouring damaged frames join into one run, 3 to 5, whatever their kind of damage;
        // frame 9 stands alone.
        ASSERT_EQ(runs.size(), 2);
        EXPECT_EQ(runs[0].toObject().value("first").toInt(), 3);
        EXPECT_EQ(runs[0].toObject().value("last").toInt(), 5);
        EXPECT_EQ(runs[0].toObject().value("timecode").toString(), "00:00:00:03");
        EXPECT_EQ(runs[0].toObject().value("datecode").toString(), "2024-07-08T19:55:58");
        EXPECT_EQ(runs[1].toObject().value("first").toInt(), 9);
        EXPECT_EQ(runs[1].toObject().value("last").toInt(), 9);
        const QJsonArray drops = h.value("drops").toArray();
        ASSERT_EQ(drops.size(), 1);
        EXPECT_EQ(drops[0].toObject().value("frame").toInt(), 15);
        EXPECT_EQ(drops[0].toObject().value("count").toInt(), 2);
        // The timecode is that of the frame after the gap: 15 plus the two dropped frames.
        EXPECT_EQ(drops[0].toObject().value("timecode").toString(), "00:00:00:17");
    }
}

TEST(CliHealth, CleanFilesReportNothing)
{
    QTemporaryDir dir;
    std::vector<QString> paths = {REAL_DV};
    for (const FileKind& kind : kKinds) {
        ClipSpec clipSpec;
        clipSpec.pal = kind.pal;
        clipSpec.frames = 12;
        // Across a minute of drop-frame timecode in 525/60.
        clipSpec.dropFrameTimecode = !kind.pal;
        // In drop-frame counting 00:00:59:29 is followed by 00:01:00:02. From 25 the fifth frame
        // shows 29 and the sixth 02, a jump that must not be taken for two dropped frames.
        clipSpec.timecodeStart = {0, 0, 59, 25};
        QString error;
        paths.push_back(WriteKind(dir, kind, clipSpec, &error));
        ASSERT_FALSE(paths.back().isEmpty()) << error.toStdString();
    }
    for (const QString& path : paths) {
        SCOPED_TRACE(path.toStdString());
        const QJsonObject h = Health(path);
        // Without frames all the counts below would be 0 as well and prove nothing.
        EXPECT_GT(h.value("frames").toInt(), 0);
        // Read with -1 as the default, so a field absent from the report fails instead of passing
        // as 0.
        for (const char* field :
             {"other_frames", "damaged_frames", "fully_concealed", "damaged_blocks", "unconcealed_blocks",
              "audio_errors", "dropped_frames", "repeated_timecodes", "timecode_breaks", "date_missing"})
            EXPECT_EQ(h.value(field).toInt(-1), 0) << field;
        EXPECT_TRUE(h.value("damaged_runs").toArray().isEmpty());
        EXPECT_TRUE(h.value("drops").toArray().isEmpty());
    }
}

TEST(CliHealth, FramesWithDamageAddTheirFieldsToThePlainOnes)
{
    QTemporaryDir dir;
    QString error;
    const QString path = WriteKind(dir, kKinds[1], DamagedSpec(true), &error);
    ASSERT_FALSE(path.isEmpty()) << error.toStdString();
    const RunResult plain = RunProgram(CLI, {"frames", path});
    const RunResult damage = RunProgram(CLI, {"frames", path, "--damage"});
    ASSERT_EQ(plain.exitCode, 0);
    ASSERT_EQ(damage.exitCode, 0) << damage.err.constData();
    const auto p = JsonLines(plain.out), d = JsonLines(damage.out);
    ASSERT_EQ(p.size(), 30u);
    ASSERT_EQ(d.size(), 30u);
    // There is one line per frame from the start of the file, so the index is also the frame
    // number the damage was written for.
    for (size_t i = 0; i < p.size(); ++i) {
        EXPECT_FALSE(p[i].contains("sta")) << "plain frames keep their fields";
        // Goes through the keys of the plain line, so --damage may add fields but not change or
        // lose one.
        for (const QString& key : p[i].keys())
            EXPECT_EQ(d[i].value(key), p[i].value(key)) << i << " " << key.toStdString();
        const bool damaged = (i >= 3 && i <= 5) || i == 9;
        EXPECT_EQ(d[i].value("damaged_blocks").toInt() > 0 || d[i].value("audio_errors").toInt() > 0, damaged) << i;
        EXPECT_EQ(d[i].value("fully_concealed").toBool(), i == 5) << i;
        EXPECT_EQ(d[i].value("dropped_before").toInt(), i == 15 ? 2 : 0) << i;
        EXPECT_EQ(d[i].value("timecode_repeated").toBool(), i == 22) << i;
        EXPECT_EQ(d[i].value("date_missing").toBool(), i == 25 || i == 26) << i;
        // A recording starts at the first frame and where the date disappears, at 25. Its return
        // at 27 does not start one, nor does the gap before 15.
        EXPECT_EQ(d[i].value("recording_start").toBool(), i == 0 || i == 25) << i;
        EXPECT_EQ(d[i].value("sta_sequences").toArray().size(), 12) << i;
    }
    // The keys are STA values as hexadecimal digits, the values block counts. They add up to the
    // frame: 1615 + 5 = 1620, and in one sequence 130 + 5 = 135.
    EXPECT_EQ(d[3].value("sta").toObject(), (QJsonObject{{"0", 1615}, {"2", 5}}));
    EXPECT_EQ(d[3].value("sta_sequences").toArray()[0].toObject(), (QJsonObject{{"0", 130}, {"2", 5}}));
    EXPECT_EQ(d[3].value("sta_sequences").toArray()[1].toObject(), (QJsonObject{{"0", 135}}));
    EXPECT_EQ(d[4].value("sta_sequences").toArray()[1].toObject(), (QJsonObject{{"0", 134}, {"7", 1}}));
    EXPECT_EQ(d[4].value("unconcealed_blocks").toInt(), 1);
    EXPECT_EQ(d[5].value("sta").toObject(), (QJsonObject{{"A", 1620}}));
    EXPECT_EQ(d[9].value("audio_errors").toInt(), 3);

    // A part of the file, from its own first frame: the same lines.
    const RunResult part = RunProgram(CLI, {"frames", path, "--damage", "--from", "3", "--count", "3"});
    const auto q = JsonLines(part.out);
    ASSERT_EQ(q.size(), 3u);
    for (size_t i = 0; i < q.size(); ++i) {
        // Frames keep their number in the file when the listing starts at --from.
        EXPECT_EQ(q[i].value("frame").toInt(), int(3 + i));
        EXPECT_EQ(q[i].value("sta"), d[3 + i].value("sta"));
    }
}

TEST(CliHealth, ExitsOneOnlyForAFileItCannotRead)
{
    QTemporaryDir dir;
    QString error;
    const QString path = WriteKind(dir, kKinds[1], DamagedSpec(true), &error);
    ASSERT_FALSE(path.isEmpty()) << error.toStdString();
    const QString text = WriteTestFile(QDir(dir.path()), "text.avi", "RIFF\x04\x00\x00\x00WAVE");
    const QString absent = dir.filePath("absent.avi");

    // The readable file stands between two unreadable ones, so a stop at the first failure would
    // lose its line.
    const RunResult r = RunProgram(CLI, {"health", absent, path, text});
    EXPECT_EQ(r.exitCode, 1);
    const auto lines = JsonLines(r.out);
    ASSERT_EQ(lines.size(), 1u) << "the readable file is reported all the same";
    EXPECT_EQ(lines[0].value("file").toString(), path);
    const QString err = QString::fromUtf8(r.err);
    EXPECT_TRUE(err.contains("kalvio-cli: Impossible de lire le fichier " + absent)) << err.toStdString();
    EXPECT_TRUE(err.contains("kalvio-cli: Impossible de lire le fichier " + text)) << err.toStdString();
    // One cause for each of the two unreadable files, and none for the good one.
    EXPECT_EQ(err.count("kalvio-cli: cause: "), 2) << err.toStdString();

    // A missing file argument or an unknown option gives 2, which keeps wrong usage apart from a
    // file that cannot be read, 1.
    EXPECT_EQ(RunProgram(CLI, {"health"}).exitCode, 2);
    EXPECT_EQ(RunProgram(CLI, {"health", "--bogus", path}).exitCode, 2);
    EXPECT_EQ(RunProgram(CLI, {"frames", absent, "--damage"}).exitCode, 1);
}

TEST(CliHealth, FilesThatDvgrabWroteFromTheCaptureTellTheSame)
{
    // The damaged capture as a raw stream, then as dvgrab writes it: a type 1 AVI and an OpenDML
    // type 2 AVI. The frames are the capture's, so their health is the same.
    QTemporaryDir dir;
    QString error;
    const QString raw = WriteKind(dir, kKinds[3], DamagedSpec(true), &error);
    ASSERT_FALSE(raw.isEmpty()) << error.toStdString();
    QJsonObject expected = Health(raw);
    // The path is the one field that has to differ between the copies.
    expected.remove("file");
    ASSERT_EQ(expected.value("damaged_frames").toInt(), 4);

    // dvgrab now and then misses the first frames of its input: such a capture is made again.
    const int frames = expected.value("frames").toInt();
    // Tells whether a grab is complete, by its frame count. A file that does not exist has size 0
    // too, so the first check of the loops below fails and dvgrab is run at least once.
    const auto whole = [frames](const QString& path) {
        if (QFileInfo(path).size() == 0) return false;
        const RunResult r = RunProgram(CLI, {"health", path});
        const auto lines = JsonLines(r.out);
        return r.exitCode == 0 && lines.size() == 1 && lines[0].value("frames").toInt() == frames;
    };
    RunResult one;
    const QString onePath = dir.filePath("grab1-001.avi");
    for (int attempt = 0; attempt < 5 && !(one.exitCode == 0 && whole(onePath)); ++attempt)
        one = GrabTypeOne(raw, dir.filePath("grab1-"));
    ASSERT_EQ(one.exitCode, 0) << one.err.constData();
    RunResult two;
    const QString twoPath = dir.filePath("grab2-001.avi");
    for (int attempt = 0; attempt < 5 && !(two.exitCode == 0 && whole(twoPath)); ++attempt) {
        // Removes what an earlier attempt left, so that the next check sees the file of this run.
        QFile::remove(twoPath);
        two = RunProgram("dvgrab", {"-stdin", "-format", "dv2", "-opendml", dir.filePath("grab2-")}, 30000, raw);
    }
    ASSERT_EQ(two.exitCode, 0) << two.err.constData();
    for (const QString& path : {dir.filePath("grab1-001.avi"), twoPath}) {
        SCOPED_TRACE(path.toStdString());
        QJsonObject h = Health(path);
        EXPECT_EQ(h.value("file").toString(), path);
        h.remove("file");
        // QJsonObject keeps its keys sorted, so equal reports give equal text, and a failure
        // prints both in full.
        EXPECT_EQ(QJsonDocument(h).toJson(QJsonDocument::Compact).toStdString(),
                  QJsonDocument(expected).toJson(QJsonDocument::Compact).toStdString());
    }
}
