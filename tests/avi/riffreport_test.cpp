/*
 * Builds small AVI files byte by byte in a temporary folder, runs the report builder over them and
 * compares the lines it returns. A typical test describes a tree of chunks, turns it into bytes,
 * may then alter the sizes or append bytes, and writes the file; ReportOf produces the report and
 * WalkLines strips the banners so that the indices start at the first chunk. Tests about
 * formatting parse the joined markup again and look at the runs and paragraphs. The parameterised
 * test at the end writes real DV clips and compares whole reports with stored texts, after filling
 * in the parts that change from run to run.
 */
#include "avi/riffreport.h"

#include <algorithm>
#include <chrono>

#include <QFile>
#include <QTemporaryDir>

#include "avi/aviinfo.h"
#include "dvclip.h"
#include "riffimage.h"
#include "text/datetime.h"
#include "text/markup.h"

namespace kalvio {

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

using namespace test;

// The lines of the walk: after the opening banners (12 lines), before the closing ones.
QStringList WalkLines(const TRiffReport& report)
{
    // The closing part has five lines, plus two for each of the cancelled and unexpected end
    // banners. A truncated report of 22 lines thus has a tail of 7 and leaves 22 - 12 - 7 = 3 walk
    // lines.
    const qsizetype tail = 5 + (report.cancelled ? 2 : 0) + (report.unexpectedEnd ? 2 : 0);
    // A report too short to hold both sets of banners gives an empty list, where a length of -1
    // passed to mid would mean "up to the end". Callers check the size before they index the
    // result.
    if (report.lines.size() < 12 + tail) return {};
    return report.lines.mid(12, report.lines.size() - 12 - tail);
}

TRiffReport ReportOf(const QString& path, std::function<bool()> cancelled = {})
{
    TRiffReportOptions options;
    // With the default argument this moves an empty std::function into the options, which is how
    // the tests ask for a walk that cannot be cancelled.
    options.cancelled = std::move(cancelled);
    return BuildRiffReport(path, options);
}

// Copies by iterators, so zero bytes inside the string survive and no terminator is added to the
// chunk's data.
Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// A file that does not start with a RIFF identifier is junk from its first byte: 300 is 0x12C,
// printed as eight hexadecimal digits. The junk line is the whole walk, and such a file counts
// neither as a failure nor as an unexpected end.
TEST(RiffReport, ThreeHundredZeroBytesAreJunk)
{
    TempFiles files;
    const TRiffReport report = ReportOf(files.write("zeros.avi", zeros(300)));
    EXPECT_FALSE(report.failed || report.cancelled || report.unexpectedEnd);
    EXPECT_EQ(WalkLines(report), QStringList{QStringLiteral(
                                     "<COLOR Red>>>> Il y a 0000012C octets de déchets à la fin du fichier</COLOR>")});
}

// The count in the junk line covers all 0x1D bytes behind the form, including the first eight,
// which a reader could have consumed as an identifier and a size before finding them meaningless.
TEST(RiffReport, JunkAfterTheLastFormCountsFromItsIdentifier)
{
    TempFiles files;
    Image img = build({list("RIFF", "AVI ", {chunk("JUNK", zeros(4))})});
    const size_t formEnd = img.bytes.size();
    // The arguments are a count and a value: 29 bytes of 0xEE. They are added after the image is
    // built, so the form's size field does not cover them.
    img.bytes.insert(img.bytes.end(), 0x1D, 0xEE);
    const QStringList walk = WalkLines(ReportOf(files.write("tail.avi", img.bytes)));
    ASSERT_EQ(walk.size(), 4);
    // A RIFF size leaves out the identifier and the size field themselves, hence formEnd - 8.
    EXPECT_EQ(walk[0], QStringLiteral("RIFF  %1").arg(formEnd - 8, 8, 16, QLatin1Char('0')).toUpper());
    EXPECT_EQ(walk[2], QStringLiteral("    JUNK  00000004"));
    EXPECT_EQ(walk[3], QStringLiteral("<COLOR Red>>>> Il y a 0000001D octets de déchets à la fin du fichier</COLOR>"));
}

// The chunk claims 0x1000 bytes where only 16 are left. The walk prints the size as declared, then
// a message of two lines with the declared and the available size, and goes on with the available
// one. This is kept apart from an unexpected end, which stays false here.
TEST(RiffReport, SizePastTheEndIsReportedAndCut)
{
    TempFiles files;
    Node junk = chunk("JUNK", zeros(16));
    junk.declaredSize = 0x1000;
    const Image img = build({list("RIFF", "AVI ", {list("LIST", "hdrl", {}), std::move(junk)})});
    const TRiffReport report = ReportOf(files.write("long.avi", img.bytes));
    EXPECT_FALSE(report.unexpectedEnd);
    const QStringList walk = WalkLines(report);
    ASSERT_EQ(walk.size(), 7);
    EXPECT_EQ(walk[4], QStringLiteral("    JUNK  00001000"));
    // The colour tag opens on this line and closes on the next, so the two lines only form valid
    // markup together.
    EXPECT_EQ(walk[5], QStringLiteral("<COLOR Red>    >>> Mauvaise longueur du chunk:"));
    EXPECT_EQ(walk[6], QStringLiteral("    >>> 00001000 au lieu de 00000010</COLOR>"));
}

// Two kinds of list are told apart. Nothing inside "movi" is listed, not even "abcd", which is no
// stream chunk; "rec " is entered, but its dc, wb and db chunks are left out while "02tx" is
// shown. The final JUNK proves that the walk lands on the right position after both lists. The
// 3-byte "01wb" is followed by a padding byte, which has to be stepped over for the next
// identifier to be read correctly.
TEST(RiffReport, MovieDataIsSkippedAndStreamChunksAreNotListed)
{
    TempFiles files;
    const Image img = build({list(
        "RIFF", "AVI ",
        {list("LIST", "movi", {chunk("00dc", zeros(32)), chunk("abcd", zeros(4)), chunk("01wb", zeros(8))}),
         list("LIST", "rec ",
              {chunk("00dc", zeros(6)), chunk("01wb", zeros(3)), chunk("00db", zeros(2)), chunk("02tx", zeros(2))}),
         chunk("JUNK", zeros(2))})});
    const QStringList walk = WalkLines(ReportOf(files.write("movi.avi", img.bytes)));
    const QStringList expected = {
        QStringLiteral("RIFF  %1").arg(img.bytes.size() - 8, 8, 16, QLatin1Char('0')).toUpper(),
        QStringLiteral("AVI "),
        QStringLiteral("    LIST  %1").arg(img.at("movi").size, 8, 16, QLatin1Char('0')).toUpper(),
        QStringLiteral("    movi"),
        QStringLiteral("    LIST  %1").arg(img.at("rec ").size, 8, 16, QLatin1Char('0')).toUpper(),
        QStringLiteral("    rec "),
        QStringLiteral("        02tx  00000002"),
        QStringLiteral("    JUNK  00000002"),
    };
    EXPECT_EQ(walk, expected);
}

// The data is 12 bytes long: "Kalv", a tab, "io", the byte 1 and "WXYZ". Without the last four
// bytes, and with the two control characters shown as spaces, "Kalv io " remains. The chunk line
// still gives the full size, 0000000C.
TEST(RiffReport, TextChunkInGreenItalicWithoutItsLastFourBytes)
{
    TempFiles files;
    const Image img = build(
        {list("RIFF", "AVI ", {list("LIST", "INFO", {chunk("ISFT", Text(std::string("Kalv\tio\x01WXYZ", 12)))})})});
    const TRiffReport report = ReportOf(files.write("info.avi", img.bytes));
    const QStringList walk = WalkLines(report);
    ASSERT_EQ(walk.size(), 6);
    EXPECT_EQ(walk[4], QStringLiteral("        ISFT  0000000C"));
    // The indent stands outside the tags, so only the text itself is italic and green.
    EXPECT_EQ(walk[5], QStringLiteral("        <i><COLOR Green>Kalv io </COLOR></i>"));

    const TMarkupDocument doc = ParseMarkup(report.Markup());
    const qsizetype at = doc.plain.indexOf(QStringLiteral("Kalv io "));
    ASSERT_GE(at, 0);
    // Without this flag the test would also pass when no run contains the position, since the
    // checks inside the loop would never be reached.
    bool found = false;
    for (const TMarkupRun& run : doc.runs)
        if (run.start <= at && at < run.start + run.text.size()) {
            found = true;
            EXPECT_TRUE(run.format.italic);
            EXPECT_FALSE(run.format.bold);
            EXPECT_EQ(run.format.color, TMarkupColor::FromRgb(0x008000));
        }
    EXPECT_TRUE(found);
}

// Puts tag-like text in each place where outside text enters the report: the file name, a text
// chunk, a chunk identifier and the home page option. All of it has to come out of the markup
// parser as the same characters, with no link, no extra paragraph and no change of format.
TEST(RiffReport, NamesAndTextsFromTheFileNeverBecomeMarkup)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("clip <URL x>.avi"));
    const std::string hostile = "<B>gras<URL http://y>lien</URL><BR CENTER><COLOR Red>!";
    // "ABCD" is there to be dropped: the report leaves out the last four bytes of a text chunk, so
    // the whole of the hostile text is what remains to be shown.
    const Image img = build({list(
        "RIFF", "AVI ", {list("LIST", "INFO", {chunk("ICMT", Text(hostile + "ABCD"))}), chunk("<B> ", zeros(2))})});
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(reinterpret_cast<const char*>(img.bytes.data()), qint64(img.bytes.size()));
    // Closed before the report opens the path, so that no byte is still waiting in the write
    // buffer.
    f.close();

    TRiffReportOptions options;
    options.homePage = QStringLiteral("https://a.b/<LINK c>");
    const TRiffReport report = BuildRiffReport(path, options);
    const TMarkupDocument doc = ParseMarkup(report.Markup());
    EXPECT_TRUE(doc.links.empty());
    // A "<BR CENTER>" taken for a tag would split its line and make one paragraph more than there
    // are lines.
    EXPECT_EQ(doc.paragraphs.size(), size_t(report.lines.size())) << "no line break but the report's own";
    const QStringList shown = report.PlainText().split(QLatin1Char('\n'));
    EXPECT_TRUE(shown.contains(QStringLiteral("        ") + QString::fromStdString(hostile)));
    // The identifier is "<B> " with its own trailing space, followed by the two spaces that
    // separate it from the size, hence three spaces in a row.
    EXPECT_TRUE(shown.contains(QStringLiteral("    <B>   00000002")));
    // Banner lines are padded with spaces to centre their text, so they are compared after
    // trimming.
    const auto anyLine = [&shown](const QString& text) {
        return std::any_of(shown.begin(), shown.end(), [&text](const QString& line) { return line.trimmed() == text; });
    };
    EXPECT_TRUE(anyLine(QStringLiteral("*****  En-tête du fichier clip <URL x>.avi  *****")));
    EXPECT_TRUE(anyLine(path));
    EXPECT_TRUE(report.PlainText().contains(QStringLiteral("https://a.b/<LINK c>")));
    // Texts from the file keep their own format: the comment is italic green, never bold nor red.
    const qsizetype at = doc.plain.indexOf(QString::fromStdString(hostile));
    // Checks each run that overlaps the text, because the parser may split it into several. Both
    // intervals are half open: a run that starts just behind the text, or ends just before it, is
    // not concerned.
    for (const TMarkupRun& run : doc.runs)
        if (run.start < at + qsizetype(hostile.size()) && at < run.start + run.text.size()) {
            EXPECT_TRUE(run.format.italic);
            EXPECT_FALSE(run.format.bold);
            EXPECT_EQ(run.format.color, TMarkupColor::FromRgb(0x008000));
        }

    // Saved as plain text the same characters come back.
    const QString txt = dir.filePath(QStringLiteral("rapport.txt"));
    ASSERT_TRUE(SaveRiffReport(report.Markup(), txt, false));
    QFile saved(txt);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(saved.readAll()), report.PlainText());
}

// The stream header declares 0x38 (56) bytes, but the file stops 20 (0x14) bytes into its data.
// That gives the wrong length message as well as the unexpected end, because the decoder of this
// chunk needs bytes that are not there.
TEST(RiffReport, TruncatedFileEndsWithTheRedBanner)
{
    TempFiles files;
    const Image img = build({aviForm({vidsStrl()})});
    // Cut inside the stream header: its size runs past the end, and its decoder reads short.
    const size_t cut = img.at("strh").data + 20;
    const TRiffReport report = ReportOf(files.write("cut.avi", img.bytes, cut));
    EXPECT_TRUE(report.unexpectedEnd);
    const QStringList& lines = report.lines;
    ASSERT_GE(lines.size(), 9);
    // The banner takes two lines, its outer tags opening on the first and closing on the second.
    // WalkLines allows for these two extra lines through unexpectedEnd.
    EXPECT_EQ(lines[lines.size() - 6],
              QStringLiteral("<B><COLOR Blue><COLOR Red><B>     Fin du fichier inattendue     </COLOR></B>"));
    EXPECT_EQ(lines[lines.size() - 5], QStringLiteral("</B></COLOR>"));
    const QStringList walk = WalkLines(report);
    ASSERT_FALSE(walk.isEmpty());
    EXPECT_EQ(walk.last(), QStringLiteral("            >>> 00000038 au lieu de 00000014</COLOR>"));
    // A header that reads short is not decoded in part: the name of this field must not appear.
    EXPECT_FALSE(report.Markup().contains(QStringLiteral("FourccType")));
}

// The callback answers false three times and true from the fourth call on. By then the walk has
// printed something but has not reached the stream header, so the report keeps its first lines,
// lacks "strh" and ends with the cancel banner.
TEST(RiffReport, CancelStopsTheWalk)
{
    TempFiles files;
    const QString path = files.write("ok.avi", openDmlImage().bytes);
    int polls = 0;
    const TRiffReport report = ReportOf(path, [&polls] { return ++polls > 3; });
    EXPECT_TRUE(report.cancelled);
    const QStringList& lines = report.lines;
    ASSERT_GE(lines.size(), 7);
    EXPECT_EQ(lines[lines.size() - 7], QString());
    EXPECT_EQ(lines[lines.size() - 6],
              QStringLiteral("<B><COLOR Blue>-------------Annulé par l'utilisateur------------</COLOR></B>"));
    EXPECT_FALSE(report.Markup().contains(QStringLiteral("strh")));
    EXPECT_TRUE(WalkLines(report).size() > 0);
}

// A file that cannot be found gives no lines at all, not even the banners, and is not flagged as
// failed. An empty list is therefore what callers have to test for.
TEST(RiffReport, MissingFileGivesAnEmptyReport)
{
    QTemporaryDir dir;
    const TRiffReport report = ReportOf(dir.filePath(QStringLiteral("absent.avi")));
    EXPECT_TRUE(report.lines.isEmpty());
    EXPECT_FALSE(report.failed);
}

TEST(RiffReport, HostileSizesFinishQuickly)
{
    TempFiles files;
    // Sizes that overflow 32 bits once rounded up, at the top and inside a list.
    Node idx1 = chunk("idx1", zeros(64));
    // Rounded up to an even number this is 0x100000000, which needs nine digits. In 32 bits it
    // would wrap to 0 and the chunk would seem to fit; the expected line shows that the sum is
    // done in a wider type.
    idx1.declaredSize = 0xFFFFFFFF;
    Image img = build({list("RIFF", "AVI ", {std::move(idx1)})});
    // Overwrites the size of the outermost form, which lies at offset 4 behind "RIFF". The value
    // is odd, so the report shows it rounded up, as FFFFFFF2.
    riff::put32(&img.bytes[4], 0xFFFFFFF1);
    TRiffReport report = ReportOf(files.write("sizes.avi", img.bytes));
    EXPECT_FALSE(report.unexpectedEnd);
    EXPECT_TRUE(report.lines.contains(QStringLiteral("    >>> 100000000 au lieu de 00000040</COLOR>")));
    EXPECT_TRUE(report.lines.contains(
        QStringLiteral(">>> FFFFFFF2 au lieu de %1</COLOR>")
            .arg(QStringLiteral("%1").arg(img.bytes.size() - 8, 8, 16, QLatin1Char('0')).toUpper())));

    // Lists nested a hundred thousand deep: the walk neither overflows the stack nor prints
    // indents that grow with the square of the file.
    Bytes nested;
    const int depth = 100000;
    for (int d = 0; d < depth; ++d) {
        // Each level adds 12 bytes: identifier, size and list type. The outermost size is 12 *
        // 100000 - 8 = 1199992 and the innermost 12 - 8 = 4, just its type, so all the sizes are
        // consistent and only the depth is unusual.
        const uint32_t size = uint32_t(12 * (depth - d) - 8);
        nested.insert(nested.end(), {'L', 'I', 'S', 'T'});
        // Writes the size with its lowest byte first, as RIFF files store numbers: 4 becomes 04 00
        // 00 00.
        for (int k = 0; k < 4; ++k) nested.push_back(uint8_t(size >> (8 * k)));
        nested.insert(nested.end(), {'d', 'e', 'e', 'p'});
    }
    // Turns the outermost list into the form the walk expects at the start of a file; its size and
    // type stay as they are.
    std::memcpy(nested.data(), "RIFF", 4);
    report = ReportOf(files.write("deep.avi", nested));
    EXPECT_FALSE(report.unexpectedEnd);
    // Listing all levels at two lines each would give 200000 lines, so the bound holds only if the
    // walk stops going deeper at some point.
    EXPECT_LT(report.lines.size(), 1000);
    EXPECT_LT(report.Markup().size(), 100000);
}

// An index of 1 GiB holds 2^26 entries of 16 bytes. The callback has to be polled while it is
// being read, and not only between chunks, for the cancel to take effect inside it.
TEST(RiffReport, HugeOldIndexIsReadInBlocksAndCanBeCancelled)
{
    TempFiles files;
    const QString path = files.path(QStringLiteral("sparse.avi"));
    constexpr qint64 indexSize = qint64(1) << 30;
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        uint8_t head[20];
        std::memcpy(head, "RIFF", 4);
        // The form holds its type (4 bytes), the header of the index chunk (8) and the index
        // itself, hence indexSize + 12.
        riff::put32(head + 4, uint32_t(indexSize + 12));
        // Eight characters fill two fields at once: the form type at offset 8 and the identifier
        // of the index chunk at offset 12.
        std::memcpy(head + 8, "AVI idx1", 8);
        riff::put32(head + 16, uint32_t(indexSize));
        f.write(reinterpret_cast<const char*>(head), 20);
        ASSERT_TRUE(f.resize(20 + indexSize)); // sparse: no disk used
    }
    int polls = 0;
    const auto start = std::chrono::steady_clock::now();
    const TRiffReport report = ReportOf(path, [&polls] { return ++polls > 50; });
    EXPECT_TRUE(report.cancelled);
    // The 51st call is the first to answer true, and the callback is not called again afterwards.
    EXPECT_EQ(polls, 51);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    const QStringList walk = WalkLines(report);
    // The heading of the index is in the walk, so the cancel came while the index was being read
    // and not before it.
    EXPECT_TRUE(std::any_of(walk.begin(), walk.end(),
                            [](const QString& line) { return line.contains(QStringLiteral("Début d'un OldIndex")); }));
}

// ---- golden reports of generated clips ----------------------------------------------------

QString Golden(const char* name)
{
    QFile f(QStringLiteral(KALVIO_RIFF_GOLDEN_DIR "/") + QLatin1String(name));
    // A missing text gives an empty string; the caller asserts that it is not empty, so a wrong
    // folder shows up as that failure and not as a long list of differences.
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll());
}

// The parameter is the DV type of the clip, 1 or 2, which also chooses the stored text.
class GoldenClips : public ::testing::TestWithParam<int> {};

TEST_P(GoldenClips, ReportOfAGeneratedClip)
{
    const int type = GetParam();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("type%1.avi").arg(type));
    fixtures::ClipSpec clipSpec;
    clipSpec.dvType = type;
    clipSpec.frames = 3;
    QString error;
    ASSERT_TRUE(fixtures::WriteDVClip(path, clipSpec, &error)) << error.toStdString();

    TRiffReportOptions options;
    options.programTitle = QStringLiteral("Kalvio Test");
    options.homePage = QStringLiteral("https://exemple.test/kalvio");
    // A fixed time makes the report the same on each run, so that the stored text can contain it.
    ASSERT_TRUE(TryEncodeDateTime(2024, 7, 8, 9, 5, 3, 0, options.now));
    const TRiffReport report = BuildRiffReport(path, options);

    QString expected = Golden(type == 1 ? "type1.txt" : "type2.txt");
    ASSERT_FALSE(expected.isEmpty());
    // The path's banner: no fill once the path is 49 characters or longer.
    const qsizetype n = std::max<qsizetype>(0, (50 - 1 - path.size()) / 2);
    // The fill is the same on both sides: a path of 30 characters gets (49 - 30) / 2 = 9 spaces
    // before and after it.
    expected.replace(QStringLiteral("{PATH}"), QStringLiteral("<B><COLOR Blue> ") + QString(n, QLatin1Char(' ')) + path
                                                   + QString(n, QLatin1Char(' ')) + QStringLiteral("</COLOR></B>"));
    // The DV block of a type 1 file holds the packs of its first frame, as the header reader
    // finds them in the stream format.
    const TAviParam avi(path);
    // Type 1 keeps sound and picture in a single stream, type 2 in two. In both cases the first
    // stream is the one read below.
    ASSERT_EQ(avi.streams().size(), type == 1 ? 1u : 2u);
    // In the order of the eight 32-bit words at the start of the format: name k belongs to the
    // word at offset 4 * k.
    const char* names[] = {"DVAAuxSrc", "DVAAuxCtl", "DVAAuxSrc1",  "DVAAuxCtl1",
                           "DVVAuxSrc", "DVVAuxCtl", "DVReserved0", "DVReserved1"};
    // The closing brace is part of the searched text, so "{DVAAuxSrc}" does not match inside
    // "{DVAAuxSrc1}". A text without these marks passes through the loop unchanged.
    for (int k = 0; k < 8; ++k)
        expected.replace(QStringLiteral("{%1}").arg(QLatin1String(names[k])),
                         QStringLiteral("%1")
                             .arg(riff::le32(avi.streams()[0].format.data() + 4 * k), 8, 16, QLatin1Char('0'))
                             .toUpper());

    EXPECT_FALSE(report.unexpectedEnd || report.cancelled);
    const QStringList got = report.lines, want = expected.split(QLatin1Char('\n'));
    // Compared line by line first, so that a failure names the line. The loop stops at the shorter
    // list; lines missing or left over are caught by the comparison of the whole text that
    // follows.
    for (qsizetype i = 0; i < std::min(got.size(), want.size()); ++i) EXPECT_EQ(got[i], want[i]) << "line " << i;
    EXPECT_EQ(report.Markup() + QLatin1Char('\n'), expected);

    // Saved: plain text without any markup, RTF with its formatting.
    const QString txt = RiffReportSavePath(dir.filePath(QStringLiteral("rapport.log")), false);
    EXPECT_TRUE(txt.endsWith(QLatin1String("rapport.txt")));
    ASSERT_TRUE(SaveRiffReport(report.Markup(), txt, false));
    QFile t(txt);
    ASSERT_TRUE(t.open(QIODevice::ReadOnly));
    const QString plain = QString::fromUtf8(t.readAll());
    EXPECT_FALSE(plain.contains(QLatin1Char('<')));
    EXPECT_TRUE(plain.contains(QStringLiteral("-----------------Début du RIFF Avi----------------")));
    const QString rtf = RiffReportSavePath(txt, true);
    ASSERT_TRUE(SaveRiffReport(report.Markup(), rtf, true));
    QFile r(rtf);
    ASSERT_TRUE(r.open(QIODevice::ReadOnly));
    const QByteArray rich = r.readAll();
    EXPECT_TRUE(rich.startsWith("{\\rtf1"));
    EXPECT_TRUE(rich.contains("\\red0\\green0\\blue255;"));
    // RTF writes characters outside ASCII by their number, with a "?" for readers that do not know
    // the notation: é is U+00E9, 233.
    EXPECT_TRUE(rich.contains("D\\u233?but du RIFF Avi"));
}

INSTANTIATE_TEST_SUITE_P(Types, GoldenClips, ::testing::Values(1, 2));

// The folder of the target does not exist, so the save cannot succeed. It has to answer false,
// give a reason and leave nothing at the target path.
TEST(RiffReport, SaveWritesAllOrNothing)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("absent/rapport.txt"));
    QString error;
    EXPECT_FALSE(SaveRiffReport(QStringLiteral("x"), target, false, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(QFile::exists(target));
}

} // namespace
} // namespace kalvio
