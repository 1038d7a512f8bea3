// The office exports of a scene list: the ODF the program writes (.ods, .odt) read back directly
// and after LibreOffice opened it, and the .xls and .doc that LibreOffice converts, read back
// through LibreOffice again.
#include <gtest/gtest.h>

#include "odfreader.h"

#include <QColor>
#include <QFileInfo>
#include <QImage>

#include "scenes/officeexport.h"
#include "scenes/scenefile.h"
#include "scenes/scntext.h"

using namespace kalvio;
using namespace odftest;

namespace {

const QString kVideoName = QStringLiteral("Mon Clip.AVI");

// Paints the top half of every picture red and the bottom half blue, and fills the texts as the
// playback module would.
void PaintingPrepare(TSceneClass& scene)
{
    TThumbnail& t = scene.Thumbnail;
    for (int y = 0; y < t.Height; ++y) { // bottom-up: row 0 is the bottom row
        uchar* row = reinterpret_cast<uchar*>(t.Bits.data()) + qsizetype(y) * t.Stride();
        const bool top = y >= t.Height / 2;
        for (int x = 0; x < t.Width; ++x) {
            row[3 * x + 0] = top ? 0 : 255; // blue
            row[3 * x + 1] = 0;
            row[3 * x + 2] = top ? 255 : 0; // red
        }
    }
    scene.ComputeStartEndTexts(25);
    scene.Datecode = 45481.83; // 8 July 2024
    scene.DatecodeText = QStringLiteral("08/07/2024 19:55:12");
    scene.TimecodeText = QStringLiteral("00.00.01.00");
    scene.Prepared = true;
}

TSceneVideo Video(const QString& folder)
{
    TSceneVideo v;
    v.FullPath = folder + QLatin1Char('/') + kVideoName;
    v.FramesPerSecond = 25;
    v.FrameCount = 1000;
    v.Width = 720;
    v.Height = 576;
    return v;
}

// A list of `count` scenes of 25 frames each; the first titled "12", the third titled with
// spaces that must survive; the others untitled (default titles).
void FillList(TSceneList& list, const TSceneVideo& video, int count)
{
    list.VideoPath = video.FullPath;
    for (int i = 0; i < count; ++i) {
        auto scene = std::make_unique<TSceneClass>(25 * (i + 1), 25 * (i + 2), &video);
        scene->Number = i + 1;
        if (i == 0) {
            scene->Title = QStringLiteral("12");
            scene->Subtitle = QStringLiteral("0:00:01:00");
        } else if (i == 2) {
            scene->Title = QStringLiteral(" deux  espaces ");
            scene->Subtitle = QStringLiteral("a, b");
        }
        list.Add(std::move(scene));
    }
}

// Runs one export of `count` scenes into `target`.
bool Export(TOfficeExport& writer, const QString& folder, int count, const QString& target,
            const TExportHooks& hooks = {})
{
    const TSceneVideo video = Video(folder);
    TSceneList list;
    FillList(list, video, count);
    writer.Now = 45500.5;
    return RunSceneExport(video, &list, hooks, writer.Sink(video, target));
}

// The documents the program writes itself, made once per test program. LibreOffice takes seconds
// per run: each test that needs it converts only its own documents, several in one run.
class OfficeExport : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        dir_ = new QTemporaryDir;
        SetPrepareHook(&PaintingPrepare);
        const QString f = dir_->path();
        TWriteOoCalc calc3, calc0;
        TWriteOoWriter writer3, writer0;
        ok_ = Export(calc3, f, 3, f + "/calc3.ods") && Export(calc0, f, 0, f + "/calc0.ods")
              && Export(writer3, f, 3, f + "/writer3.odt") && Export(writer0, f, 0, f + "/writer0.odt");
    }
    static void TearDownTestSuite()
    {
        SetPrepareHook({});
        delete dir_;
    }
    void SetUp() override { ASSERT_TRUE(ok_); }
    static QString F(const QString& name) { return dir_->filePath(name); }
    static QString Lower() { return (dir_->path() + QLatin1Char('/') + kVideoName).toLower(); }

    static inline QTemporaryDir* dir_ = nullptr;
    static inline bool ok_ = false;
};

const QStringList kHeadings = {"Numéro", "Début", "Fin", "Durée", "Datecode", "Timecode", "Titre", "Sous-titre"};

// Row 7 holds the headings from column B, rows 8… the scenes, each value as text.
void ExpectGrid(const Sheet& s, int scenes, const QString& grey)
{
    for (int c = 0; c < 8; ++c) EXPECT_EQ(s.Text(7, 2 + c), kHeadings[c]) << "column " << c;
    for (int n = 1; n <= scenes; ++n) {
        const int row = 7 + n;
        EXPECT_EQ(s.Text(row, 2), QString::number(n));
        EXPECT_EQ(s.Text(row, 3), ScenePositionText(25 * n, 25));
        // Untitled scenes print the datecode again in the format of the default titles.
        EXPECT_EQ(s.Text(row, 6).trimmed(), "08/07/2024 19:55:12");
        EXPECT_EQ(s.Text(row, 7), "00.00.01.00");
        EXPECT_EQ(s.Background(row, 2), n % 2 == 0 ? grey : QString()) << "row " << row;
        EXPECT_EQ(s.Background(row, 9), n % 2 == 0 ? grey : QString()) << "row " << row;
        for (int c = 2; c <= 9; ++c) EXPECT_EQ(s.At(row, c).type, "string") << row << "," << c;
    }
    if (scenes >= 1) {
        EXPECT_EQ(s.Text(8, 8), "12");
        EXPECT_EQ(s.Text(8, 9), "0:00:01:00");
    }
    if (scenes >= 3) {
        EXPECT_TRUE(s.Text(9, 8).startsWith("Scène 2: ")) << s.Text(9, 8).toStdString(); // default title
        EXPECT_EQ(s.Text(10, 8), " deux  espaces ");
        EXPECT_EQ(s.Text(10, 9), "a, b");
    }
    EXPECT_TRUE(s.Text(8 + scenes, 2).isEmpty());
}

TEST_F(OfficeExport, CalcPackageAndSheet)
{
    // The package: "mimetype" first, stored, with no extra field, then the parts.
    const QByteArray raw = ReadAll(F("calc3.ods"));
    ASSERT_GT(raw.size(), 100);
    EXPECT_EQ(raw.mid(26, 4), QByteArray("\x08\x00\x00\x00", 4)); // name length 8, extra length 0
    EXPECT_EQ(raw.mid(30, 8 + 46), QByteArray("mimetypeapplication/vnd.oasis.opendocument.spreadsheet"));
    const QList<ZipEntry> entries = ReadZip(F("calc3.ods"));
    ASSERT_FALSE(entries.isEmpty());
    EXPECT_TRUE(entries[0].stored);
    QStringList names;
    for (const ZipEntry& e : entries) names << e.name;
    for (const char* part : {"content.xml", "styles.xml", "meta.xml", "META-INF/manifest.xml"})
        EXPECT_TRUE(names.contains(part)) << part;

    const Sheet s = ReadSheet(ZipPart(F("calc3.ods"), "content.xml"));
    EXPECT_EQ(s.name, "Mon Clip");
    ExpectGrid(s, 3, "#e6e6e6");
    // The notes above the grid, hidden in print-out, and the link.
    EXPECT_EQ(s.Text(2, 2), "NB:L'en-tête et pied de page contiennent le nom du fichier.");
    EXPECT_EQ(s.Text(3, 2), "Visitez le site web de Brezac");
    EXPECT_EQ(s.At(3, 2).href, kDefaultHomePage);
    EXPECT_EQ(s.Text(4, 2), "(ceci sera masqué à l'impression.)");
    for (int r = 2; r <= 4; ++r) EXPECT_EQ(s.printContent.value(s.At(r, 2).style), "false") << r;
    EXPECT_NE(s.printContent.value(s.At(8, 2).style), "false");

    // Header: the lower-cased path; footer: the signature, and the page fields on the right.
    const TextDocument styles = ReadTextDocument(ZipPart(F("calc3.ods"), "styles.xml"));
    const QString stylesXml = QString::fromUtf8(ZipPart(F("calc3.ods"), "styles.xml"));
    EXPECT_TRUE(stylesXml.contains(">" + Lower() + "<"));
    EXPECT_TRUE(styles.footer.contains("Liste des scènes du fichier " + dir_->path() + "/" + kVideoName));
    EXPECT_TRUE(styles.footer.contains("\t\tPage 1 sur 1"));
}

TEST_F(OfficeExport, ZeroScenesLeaveTheHeadingsOnly)
{
    const Sheet calc = ReadSheet(ZipPart(F("calc0.ods"), "content.xml"));
    ExpectGrid(calc, 0, "#e6e6e6");
    EXPECT_EQ(calc.LastRow(), 7);

    // No grid of zero rows in the document: the title alone.
    const TextDocument doc = ReadTextDocument(ZipPart(F("writer0.odt"), "content.xml"));
    EXPECT_EQ(doc.tables, 0);
    EXPECT_EQ(doc.images, 0);
    ASSERT_FALSE(doc.paragraphs.isEmpty());
    EXPECT_EQ(doc.paragraphs[0], kVideoName);
}

TEST_F(OfficeExport, WriterCardsHoldOnePicturePerScene)
{
    const TextDocument doc = ReadTextDocument(ZipPart(F("writer3.odt"), "content.xml"));
    ASSERT_FALSE(doc.paragraphs.isEmpty());
    EXPECT_EQ(doc.paragraphs[0], kVideoName);
    EXPECT_EQ(doc.images, 3);
    ASSERT_EQ(doc.grid.size(), 1);
    ASSERT_EQ(doc.grid[0].size(), 4);
    const QStringList card = doc.grid[0][0].split('\n');
    // The title, the picture's paragraph, the six lines.
    EXPECT_EQ(card, (QStringList{"Scène n°1", "", "0:00:01:00 - 0:00:01:24", "Durée = 01.00", "08/07/2024 19:55:12",
                                 "00.00.01.00", "12", "0:00:01:00"}));
    EXPECT_TRUE(doc.grid[0][2].contains("\n deux  espaces \n"));
    EXPECT_TRUE(doc.grid[0][3].isEmpty());

    // The pictures: top row first, as painted.
    int pictures = 0;
    for (const ZipEntry& e : ReadZip(F("writer3.odt"))) {
        if (!e.name.startsWith("Pictures/")) continue;
        ++pictures;
        const QImage image = QImage::fromData(e.bytes, "PNG");
        ASSERT_FALSE(image.isNull()) << e.name.toStdString();
        EXPECT_EQ(image.size(), QSize(300, 240));
        EXPECT_EQ(QColor(image.pixel(5, 5)), QColor(Qt::red));
        EXPECT_EQ(QColor(image.pixel(5, 235)), QColor(Qt::blue));
    }
    EXPECT_EQ(pictures, 3);
}

#define NEED_OFFICE()                                                                                                  \
    if (Soffice().isEmpty()) GTEST_SKIP() << "LibreOffice (soffice) is not installed"

TEST_F(OfficeExport, LibreOfficeReadsCalcAndWriterDocuments)
{
    NEED_OFFICE();
    ASSERT_TRUE(ConvertAll({F("calc3.ods"), F("calc0.ods")}, "fods", F("lo")));
    ASSERT_TRUE(ConvertAll({F("writer3.odt"), F("writer0.odt")}, "fodt", F("lo")));
    // The cells stay text once LibreOffice has read them.
    const Sheet calc = ReadSheet(ReadAll(F("lo/calc3.fods")));
    EXPECT_EQ(calc.name, "Mon Clip");
    ExpectGrid(calc, 3, "#e6e6e6");
    EXPECT_EQ(calc.Text(3, 2), "Visitez le site web de Brezac");
    const Sheet calc0 = ReadSheet(ReadAll(F("lo/calc0.fods")));
    ExpectGrid(calc0, 0, "#e6e6e6");

    const TextDocument doc = ReadTextDocument(ReadAll(F("lo/writer3.fodt")));
    ASSERT_FALSE(doc.paragraphs.isEmpty());
    EXPECT_EQ(doc.paragraphs[0], kVideoName);
    EXPECT_EQ(doc.images, 3);
    ASSERT_EQ(doc.grid.size(), 1);
    EXPECT_TRUE(doc.grid[0][1].startsWith("Scène n°2\n"));
    EXPECT_TRUE(doc.grid[0][1].contains("Durée = 01.00"));
    EXPECT_TRUE(doc.footer.contains("Liste des scènes du fichier " + dir_->path() + "/" + kVideoName));
    const TextDocument doc0 = ReadTextDocument(ReadAll(F("lo/writer0.fodt")));
    EXPECT_EQ(doc0.tables, 0);
    EXPECT_EQ(doc0.paragraphs.value(0), kVideoName);
}

TEST_F(OfficeExport, ExcelLayoutSurvivesTheConversion)
{
    NEED_OFFICE();
    TWriteExcel excel3, excel0;
    ASSERT_TRUE(Export(excel3, dir_->path(), 3, F("excel3.xls"))) << excel3.ErrorText().toStdString();
    ASSERT_TRUE(Export(excel0, dir_->path(), 0, F("excel0.xls"))) << excel0.ErrorText().toStdString();
    ASSERT_TRUE(ConvertAll({F("excel3.xls"), F("excel0.xls")}, "fods", F("lo")));
    EXPECT_TRUE(ReadAll(F("excel3.xls")).startsWith("\xD0\xCF\x11\xE0")); // a compound document
    const Sheet s = ReadSheet(ReadAll(F("lo/excel3.fods")));
    EXPECT_EQ(s.Text(4, 1), Lower());
    ExpectGrid(s, 3, "#d0d0d0");
    EXPECT_TRUE(s.Text(12, 1).startsWith("Terminé le ")) << s.Text(12, 1).toStdString();
    EXPECT_EQ(s.Text(13, 1), "Visitez mon site web Visitez mon site web \"" + kDefaultHomePage + "\"");
    EXPECT_EQ(s.LastRow(), 13);
    // Excel's own footer, its page fields included.
    const QStringList footer = ReadTextDocument(ReadAll(F("lo/excel3.fods"))).footer;
    EXPECT_EQ(footer.mid(0, 3),
              (QStringList{"Liste des scènes du fichier:", Lower(), "exportée par Kalvio version 8.1.0 fr"}));
    EXPECT_TRUE(footer.value(3).startsWith("Page 1 sur ")) << footer.join('|').toStdString();

    const Sheet s0 = ReadSheet(ReadAll(F("lo/excel0.fods")));
    ExpectGrid(s0, 0, "#d0d0d0");
    EXPECT_TRUE(s0.Text(9, 1).startsWith("Terminé le "));
    EXPECT_TRUE(s0.Text(10, 1).startsWith("Visitez mon site web"));
}

TEST_F(OfficeExport, WordTableSurvivesTheConversion)
{
    NEED_OFFICE();
    TWriteWord word5;
    ASSERT_TRUE(Export(word5, dir_->path(), 5, F("word5.doc"))) << word5.ErrorText().toStdString();
    ASSERT_TRUE(ReadAll(F("word5.doc")).startsWith("\xD0\xCF\x11\xE0")); // a compound document
    ASSERT_TRUE(ConvertAll({F("word5.doc")}, "fodt", F("lo")));
    const TextDocument doc = ReadTextDocument(ReadAll(F("lo/word5.fodt")));
    ASSERT_FALSE(doc.paragraphs.isEmpty());
    EXPECT_EQ(doc.paragraphs[0], kVideoName);
    ASSERT_EQ(doc.grid.size(), 4); // five scenes: 2 × ⌈5 ÷ 4⌉ rows
    for (const QStringList& row : doc.grid) ASSERT_EQ(row.size(), 4);
    for (int c = 0; c < 4; ++c) EXPECT_EQ(doc.grid[0][c], QStringLiteral("Scène n°%1").arg(c + 1));
    EXPECT_EQ(doc.grid[2][0], "Scène n°5");
    EXPECT_TRUE(doc.grid[2][1].isEmpty());
    EXPECT_TRUE(doc.grid[3][0].startsWith("\n0:00:05:00 - 0:00:05:24\nDurée = 01.00\n"))
        << doc.grid[3][0].toStdString();
    EXPECT_TRUE(doc.grid[3][0].contains("\nScène 5: ")) << doc.grid[3][0].toStdString();
    EXPECT_TRUE(doc.grid[1][0].endsWith("\n12\n0:00:01:00"));
    EXPECT_EQ(doc.images, 5);
}

// Without LibreOffice, or when it makes no file, nothing is written and the reason is given.
TEST(OfficeConversion, FailsWithNothingWritten)
{
    QTemporaryDir dir;
    const QString f = dir.path();
    struct Case {
        const char* what;
        QString program;
        bool opens;
        QString error;
    } cases[] = {
        {"missing", f + "/no/soffice", false, "LibreOffice n'est pas installé"},
        {"makes no file", QStandardPaths::findExecutable("true"), true, "LibreOffice n'a pas converti"},
    };
    for (const Case& c : cases) {
        for (bool word : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (word ? " word" : " excel"));
            const QString target = f + (word ? "/out.doc" : "/out.xls");
            TWriteExcel excel;
            TWriteWord wordWriter;
            TOfficeExport& writer = word ? static_cast<TOfficeExport&>(wordWriter) : excel;
            writer.OfficeProgram = c.program;
            EXPECT_FALSE(Export(writer, f, 2, target));
            EXPECT_TRUE(writer.ErrorText().contains(c.error)) << writer.ErrorText().toStdString();
            EXPECT_FALSE(QFileInfo::exists(target));
            EXPECT_EQ(QDir(f).entryList(QDir::Files | QDir::NoDotAndDotDot), QStringList());
        }
    }
    // The formats the program writes itself need no office suite.
    TWriteOoCalc calc;
    calc.OfficeProgram = f + "/no/soffice";
    EXPECT_TRUE(Export(calc, f, 1, f + "/out.ods"));
}

// A stopped run closes the document with the scenes written so far; the grid keeps the size of
// the list announced.
TEST(OfficeExportRun, StoppedAfterTheFirstScene)
{
    QTemporaryDir dir;
    TExportHooks hooks;
    hooks.OnProgress = [](int index) { return index < 1; };
    TWriteOoCalc calc;
    ASSERT_TRUE(Export(calc, dir.path(), 6, dir.filePath("s.ods"), hooks));
    const Sheet s = ReadSheet(ZipPart(dir.filePath("s.ods"), "content.xml"));
    EXPECT_EQ(s.Text(8, 2), "1");
    EXPECT_EQ(s.LastRow(), 8);
    TWriteOoWriter writer;
    ASSERT_TRUE(Export(writer, dir.path(), 6, dir.filePath("s.odt"), hooks));
    const TextDocument doc = ReadTextDocument(ZipPart(dir.filePath("s.odt"), "content.xml"));
    ASSERT_EQ(doc.grid.size(), 2);
    EXPECT_EQ(doc.images, 1);
}

} // namespace
