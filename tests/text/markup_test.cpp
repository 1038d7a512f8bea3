/*
 * Checks the small tag language that ParseMarkup turns into a TMarkupDocument: plain text, runs of
 * equal format, links and one alignment per paragraph. The first tests compare that document with
 * tables or query it by position, and one sends escaped text through the parser. The later ones
 * pass documents to MarkupToRtf and examine the result, first as text with GroupOf to cut out a
 * piece, then by having an office suite convert it to HTML. That last test is skipped where the
 * program isn't installed.
 */
#include "text/markup.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

#include "qstringprint.h"

namespace kalvio {
namespace {

constexpr uint32_t kNavy = 0x000080, kRed = 0xFF0000;

// Builds an expected format in one expression, as in F().b().u().col(kNavy).f. Each setter changes
// f and returns the same object. That object is a temporary, so f has to be copied out before the
// expression ends, as the tables do.
struct F {
    TMarkupFormat f;
    F& b()
    {
        f.bold = true;
        return *this;
    }
    F& i()
    {
        f.italic = true;
        return *this;
    }
    F& u()
    {
        f.underline = true;
        return *this;
    }
    F& col(uint32_t rgb)
    {
        f.color = TMarkupColor::FromRgb(rgb);
        return *this;
    }
    F& size(int points)
    {
        f.size = points;
        return *this;
    }
    F& font(const char* face)
    {
        f.font = QString::fromUtf8(face);
        return *this;
    }
};

// One expected run. Link and target have defaults so that rows without a link need only text and
// format.
struct Run {
    const char* text;
    TMarkupFormat format;
    TMarkupLinkKind link = TMarkupLinkKind::None;
    const char* target = "";
};

// One markup text with everything expected from it. The run texts joined together give plain, and
// paragraphs holds one alignment for each line, including the last one, which no break ends.
struct Case {
    const char* name;
    const char* markup;
    const char* plain;
    std::vector<Run> runs;
    std::vector<TMarkupAlign> paragraphs;
};

using A = TMarkupAlign;
using L = TMarkupLinkKind;

TEST(Markup, ParsesTheCasesOfTheMarkup)
{
    // Neighbouring text of equal format is one run: after an unknown colour "r" and "s" stay
    // together as "rs", and a break without a format change doesn't split the run either. A
    // break's alignment belongs to the line it ends, so "titre<BR CENTER>suite" gives Center, then
    // Default. Tag arguments are upper-cased for fonts, but link targets keep their case. In
    // "b<B<x>c" the inner < is shown, while B and x are not.
    const std::vector<Case> cases = {
        {"no tags", "plain > text", "plain > text", {{"plain > text", {}}}, {A::Default}},
        {"bold then plain again",
         "a <B>mot</B> b",
         "a mot b",
         {{"a ", {}}, {"mot", F().b().f}, {" b", {}}},
         {A::Default}},
        {"tag names in any case, blank after the name",
         "<b >x</B><i>y</I>",
         "xy",
         {{"x", F().b().f}, {"y", F().i().f}},
         {A::Default}},
        {"navy then the control's colour",
         "<COLOR NAVY>n</COLOR>d",
         "nd",
         {{"n", F().col(kNavy).f}, {"d", {}}},
         {A::Default}},
        {"unknown colour leaves the colour",
         "<COLOR Red>r<color mauve>s</color>",
         "rs",
         {{"rs", F().col(kRed).f}},
         {A::Default}},
        {"unknown colour at the start leaves the default", "<COLOR mauve>t", "t", {{"t", {}}}, {A::Default}},
        {"non-numeric size is 0, /SIZE the control's",
         "<SIZE 14>a<SIZE grand>b</SIZE>c",
         "abc",
         {{"a", F().size(14).f}, {"b", F().size(0).f}, {"c", {}}},
         {A::Default}},
        {"font face upper-cased like every argument",
         "<FONT Courier New>c</FONT>",
         "c",
         {{"c", F().font("COURIER NEW").f}},
         {A::Default}},
        {"web link keeps its target's case",
         "voir <URL https://Exemple.ORG/Page>ici</URL>.",
         "voir ici.",
         {{"voir ", {}}, {"ici", F().u().col(kNavy).f, L::Url, "https://Exemple.ORG/Page"}, {".", {}}},
         {A::Default}},
        {"internal link",
         "<LINK closeAbout>Fermer</LINK>",
         "Fermer",
         {{"Fermer", F().u().col(kNavy).f, L::Custom, "closeAbout"}},
         {A::Default}},
        {"mail link restores the remembered colour and style",
         "<B><COLOR Red><MAIL a@B.fr>m</MAIL>x",
         "mx",
         {{"m", F().b().u().col(kNavy).f, L::Mail, "a@B.fr"}, {"x", F().b().col(kRed).f}},
         {A::Default}},
        {"BR CENTER centres the line it ends",
         "titre<BR CENTER>suite",
         "titre\r\nsuite",
         {{"titre\r\nsuite", {}}},
         {A::Center, A::Default}},
        {"the line break takes the format before the tag",
         "<B>a<br right></B>b",
         "a\r\nb",
         {{"a\r\n", F().b().f}, {"b", {}}},
         {A::Right, A::Default}},
        {"BR with another argument: the control's alignment",
         "a<BR left>b<BR middle>c",
         "a\r\nb\r\nc",
         {{"a\r\nb\r\nc", {}}},
         {A::Left, A::Default, A::Default}},
        {"BRX and a blank before BR are no line breaks", "a<BRX>b< BR>c", "abc", {{"abc", {}}}, {A::Default}},
        {"a < inside a tag is shown", "a<<>b<B<x>c", "a<b<c", {{"a<b<c", {}}}, {A::Default}},
        {"an unclosed tag shows nothing", "a<B", "a", {{"a", {}}}, {A::Default}},
        {"a line feed in the text starts a paragraph",
         "a\nb<BR CENTER>c",
         "a\nb\r\nc",
         {{"a\nb\r\nc", {}}},
         {A::Default, A::Center, A::Default}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TMarkupDocument doc = ParseMarkup(QString::fromUtf8(c.markup));
        EXPECT_EQ(doc.plain, QString::fromUtf8(c.plain));
        // The shortcut for plain text must agree with the full parse on every row.
        EXPECT_EQ(MarkupPlainText(QString::fromUtf8(c.markup)), QString::fromUtf8(c.plain));
        // Fatal, because the loop below indexes doc.runs by the expected count.
        ASSERT_EQ(doc.runs.size(), c.runs.size());
        // Position where the next run must start, so runs have to follow each other without gap or
        // overlap. For "a mot b" the starts are 0, 2 and 5; a \r\n counts as two.
        qsizetype at = 0;
        for (size_t k = 0; k < c.runs.size(); ++k) {
            SCOPED_TRACE(k);
            const TMarkupRun& run = doc.runs[k];
            EXPECT_EQ(run.start, at);
            EXPECT_EQ(run.text, QString::fromUtf8(c.runs[k].text));
            EXPECT_TRUE(run.format == c.runs[k].format);
            EXPECT_EQ(run.link, c.runs[k].link);
            EXPECT_EQ(run.target, QString::fromUtf8(c.runs[k].target));
            at += run.text.size();
        }
        EXPECT_EQ(doc.paragraphs, c.paragraphs);
    }
}

TEST(Markup, LinkAtFindsTheLinkCoveringAPosition)
{
    // Positions count characters of the plain text, not of the markup, and the end of a link is
    // exclusive: 3 is already outside the web link.
    const TMarkupDocument doc = ParseMarkup(QStringLiteral("a<URL Http://X.fr>bc</URL>d<LINK closeAbout>e</LINK>"));
    // "abcde": the web link covers 1-2, the internal link 4.
    EXPECT_EQ(doc.LinkAt(0).kind, L::None);
    EXPECT_EQ(doc.LinkAt(1).target, QStringLiteral("Http://X.fr"));
    EXPECT_EQ(doc.LinkAt(2).kind, L::Url);
    EXPECT_EQ(doc.LinkAt(3).kind, L::None);
    EXPECT_EQ(doc.LinkAt(4).kind, L::Custom);
    EXPECT_EQ(doc.LinkAt(4).target, QStringLiteral("closeAbout"));
    // A link never closed covers nothing.
    EXPECT_EQ(ParseMarkup(QStringLiteral("<URL x>y")).LinkAt(0).kind, L::None);
}

TEST(Markup, SystemColoursAndNamesOfTheTable)
{
    // Names are found in any letter case. System colours are identified by kind, the fixed ones by
    // their RGB value, and a name outside the table gives an empty optional.
    EXPECT_EQ(MarkupColorByName(QStringLiteral("btnface"))->kind, TMarkupColor::ButtonFace);
    EXPECT_EQ(MarkupColorByName(QStringLiteral("AppWorkspace"))->kind, TMarkupColor::AppWorkspace);
    EXPECT_EQ(MarkupColorByName(QStringLiteral("MedGray"))->rgb, 0xA0A0A4u);
    EXPECT_EQ(MarkupColorByName(QStringLiteral("cream"))->rgb, 0xFFFBF0u);
    EXPECT_FALSE(MarkupColorByName(QStringLiteral("ORANGE")).has_value());
}

TEST(Markup, EscapedTextShowsAsItselfAndMakesNoTagOrLink)
{
    const QString data = QStringLiteral("/tmp/<URL x>/<B>a<BR>b</URL>");
    // Only the data is escaped; the <i> around it stays a real tag, which shows that escaped text
    // still takes the surrounding format.
    const QString markup = QStringLiteral("<i>") + MarkupEscape(data) + QStringLiteral("</i>");
    const TMarkupDocument doc = ParseMarkup(markup);
    EXPECT_EQ(doc.plain, data);
    EXPECT_TRUE(doc.links.empty());
    // A working <B> in the data would split the text into more runs, and a working <BR> would add
    // a second paragraph.
    ASSERT_EQ(doc.runs.size(), 1u);
    EXPECT_TRUE(doc.runs[0].format == F().i().f);
    EXPECT_EQ(doc.paragraphs.size(), 1u);
}

// The group of the RTF that holds that text, with its control words.
QString GroupOf(const QString& rtf, const QString& text)
{
    // Takes the nearest opening brace before the text and the first closing one after it. An
    // escaped brace inside the text cuts the piece short there, which does no harm because the
    // control words looked for stand before the text. Text that isn't found gives an empty string.
    const qsizetype at = rtf.indexOf(text);
    if (at < 0) return {};
    const qsizetype open = rtf.lastIndexOf(QLatin1Char('{'), at);
    return rtf.mid(open, rtf.indexOf(QLatin1Char('}'), at) - open + 1);
}

TEST(Markup, RtfKeepsTheFormatting)
{
    // The accents and symbols are written as UTF-8 bytes. The last one, U+1F600, is the surrogate
    // pair D83D DE00 in UTF-16; as signed 16-bit numbers these are 55357 - 65536 = -10179 and
    // 56832 - 65536 = -8704.
    const TMarkupDocument doc = ParseMarkup(QString::fromUtf8(
        "<B>Gras</B> <I>Pench\xC3\xA9</I><BR CENTER><COLOR Red>\xE2\x82\xAC{x}\\</COLOR> \xF0\x9F\x98\x80"));
    const QByteArray bytes = MarkupToRtf(doc);
    // The cast matters where char is signed: bytes from 0x80 up would be negative there and pass
    // the comparison.
    for (const char b : bytes) ASSERT_LT(uchar(b), 0x80) << "RTF is 7-bit";
    const QString rtf = QString::fromLatin1(bytes);
    EXPECT_TRUE(rtf.startsWith(QLatin1String("{\\rtf1")));
    EXPECT_TRUE(rtf.trimmed().endsWith(QLatin1Char('}')));
    // Groups balance once escaped characters ("\\{", "\\}", "\\\\") are passed over.
    const QString body = rtf.trimmed();
    // The value of lowest starts above 0, so it ends at 0 only if the depth came down to 0 and
    // never below.
    int depth = 0, lowest = 1;
    for (qsizetype k = 0; k < body.size(); ++k) {
        // Tested before the braces, so an escaped brace is skipped and not counted. A backslash
        // before a letter starts a control word and needs no skipping.
        if (body[k] == QLatin1Char('\\') && k + 1 < body.size() && !body[k + 1].isLetter())
            ++k;
        else if (body[k] == QLatin1Char('{'))
            ++depth;
        else if (body[k] == QLatin1Char('}'))
            lowest = std::min(lowest, --depth);
        // Before the last character the outermost group must still be open; anything after its end
        // would lie outside the document.
        if (k + 1 < body.size()) ASSERT_GT(depth, 0) << "text after the document's group at " << k;
    }
    EXPECT_EQ(depth, 0);
    EXPECT_EQ(lowest, 0);

    // Colour table: entry 1 the default black, then red.
    const QRegularExpression table(QStringLiteral("\\{\\\\colortbl;([^}]*)\\}"));
    const auto m = table.match(rtf);
    ASSERT_TRUE(m.hasMatch());
    const QStringList entries = m.captured(1).split(QLatin1Char(';'), Qt::SkipEmptyParts);
    // The pattern has already consumed the semicolon of the empty entry 0, so position 0 in this
    // list is colour 1, hence the + 1. A missing red gives -1 + 1 = 0, which the next line
    // rejects.
    const qsizetype red = entries.indexOf(QStringLiteral("\\red255\\green0\\blue0")) + 1;
    ASSERT_GT(red, 0);

    // A control word ends at a blank or at the next backslash. Looking for both forms keeps longer
    // words that begin with \b from matching.
    const QString bold = GroupOf(rtf, QStringLiteral("Gras"));
    EXPECT_TRUE(bold.contains(QLatin1String("\\b ")) || bold.contains(QLatin1String("\\b\\"))) << bold.toStdString();
    EXPECT_FALSE(bold.contains(QLatin1String("\\i")));
    // Non-ASCII characters are written as a decimal code with a ? for readers that can't show
    // them: é is U+00E9, which is 233, and the euro sign below is 8364.
    const QString italic = GroupOf(rtf, QStringLiteral("Pench\\u233?"));
    EXPECT_TRUE(italic.contains(QLatin1String("\\i"))) << italic.toStdString();
    EXPECT_FALSE(italic.contains(QLatin1String("\\b")));
    const QString euro = GroupOf(rtf, QStringLiteral("\\u8364?\\{x\\}\\\\"));
    // The character after the number is part of the search, otherwise \cf1 would also be found in
    // \cf10.
    EXPECT_TRUE(euro.contains(QStringLiteral("\\cf%1 ").arg(red)) || euro.contains(QStringLiteral("\\cf%1\\").arg(red)))
        << euro.toStdString();
    // Past the basic plane: both halves of the pair, as signed numbers.
    EXPECT_TRUE(rtf.contains(QLatin1String("\\u-10179?\\u-8704?")));
    // Two paragraphs, the first centred.
    const qsizetype par = rtf.indexOf(QLatin1String("\\par\n"));
    EXPECT_LT(rtf.indexOf(QLatin1String("\\qc")), rtf.indexOf(QLatin1String("Gras")));
    EXPECT_GT(rtf.indexOf(QLatin1String("\\pard\\ql"), par), par);
}

// A size tag may say anything: the RTF keeps the sizes a word processor takes (1 to 1638
// points, in half points) and leaves the ordinary ones as they are.
TEST(Markup, RtfSizesStayWithinWhatWordProcessorsTake)
{
    const auto groupSize = [](const char* markup, const char* text) {
        const QString rtf = QString::fromLatin1(MarkupToRtf(ParseMarkup(QString::fromLatin1(markup))));
        return GroupOf(rtf, QString::fromLatin1(text));
    };
    // RTF counts font sizes in half points, so 12 becomes 24 and the limits 1 and 1638 become 2
    // and 3276. Twice 1374423570 no longer fits a 32-bit int, so the size has to be limited before
    // such a doubling. A size that is no number parses as 0 and is raised to 1 point. The
    // backslash at the end of each search keeps \fs2 from matching \fs24.
    EXPECT_TRUE(groupSize("<SIZE 12>douze", "douze").contains(QLatin1String("\\fs24\\")));
    EXPECT_TRUE(groupSize("<SIZE 1374423570>grand", "grand").contains(QLatin1String("\\fs3276\\")));
    EXPECT_TRUE(groupSize("<SIZE 2147483647>maximal", "maximal").contains(QLatin1String("\\fs3276\\")));
    EXPECT_TRUE(groupSize("<SIZE -2147483648>negatif", "negatif").contains(QLatin1String("\\fs2\\")));
    EXPECT_TRUE(groupSize("<SIZE x>nul", "nul").contains(QLatin1String("\\fs2\\")));
}

// LibreOffice reads the RTF back: the same texts, bold, italic, colour and alignment.
TEST(Markup, RtfReadByAnOfficeSuite)
{
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty()) GTEST_SKIP() << "soffice is not installed";
    QTemporaryDir dir;
    const QString rtf = dir.filePath(QStringLiteral("t.rtf"));
    {
        // The inner block closes the file, and so flushes it, before the other program reads it.
        QFile f(rtf);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(MarkupToRtf(ParseMarkup(
            QString::fromUtf8("<B>Gras</B> <COLOR Red><I>Pench\xC3\xA9 \xE2\x82\xAC</I></COLOR><BR CENTER>fin {x}"))));
    }
    QProcess p;
    // A profile inside the temporary directory keeps the conversion apart from the user's settings
    // and from an instance already running; it disappears with the directory.
    p.start(soffice, {QStringLiteral("-env:UserInstallation=")
                          + QUrl::fromLocalFile(dir.filePath(QStringLiteral("profile"))).toString(),
                      QStringLiteral("--headless"), QStringLiteral("--convert-to"), QStringLiteral("html"),
                      QStringLiteral("--outdir"), dir.path(), rtf});
    // Waits up to three minutes, as a first start with an empty profile has to create it.
    ASSERT_TRUE(p.waitForFinished(180000));
    QFile html(dir.filePath(QStringLiteral("t.html")));
    ASSERT_TRUE(html.open(QIODevice::ReadOnly));
    // The export wraps its lines at blanks.
    const QString page = QString::fromUtf8(html.readAll()).replace(QLatin1Char('\n'), QLatin1Char(' '));
    EXPECT_TRUE(page.contains(QStringLiteral("<b>Gras</b>"))) << page.toStdString();
    // Other tags may stand between the colour and the italic, so the pattern allows any number of
    // them.
    EXPECT_TRUE(page.contains(
        QRegularExpression(QStringLiteral("<font color=\"#ff0000\">(<[^>]*>)*<i>Pench\u00e9 \u20ac</i>"))))
        << page.toStdString();
    // The lookahead stops the match at the end of the paragraph, so "Gras" has to be inside the
    // centred one and not merely somewhere after it. The left-aligned check below works the same
    // way and also shows that the braces came back as plain text.
    const QRegularExpression centred(QStringLiteral("<p align=\"center\"[^>]*>((?!</p>).)*Gras"));
    EXPECT_TRUE(page.contains(centred)) << page.toStdString();
    EXPECT_TRUE(page.contains(QRegularExpression(QStringLiteral("<p align=\"left\"[^>]*>((?!</p>).)*fin \\{x\\}"))));
}

} // namespace
} // namespace kalvio
