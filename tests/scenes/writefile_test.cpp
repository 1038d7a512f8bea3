/*
 * Checks the text files made from scenes: SRT subtitles built from title events, and the scene
 * list exported as a header, one row per scene and a footer. Each test writes to its own temporary
 * directory, mostly comparing the lines read back by Lines(). A file appears under its final name
 * only once its writer is closed. The export takes its scenes from the list it is given when that
 * list is for the same video, otherwise from the saved scene file, and sends unprepared ones
 * through the global prepare hook.
 */
#include "scenes/scntext.h"
#include "scenes/writefile.h"

#include "files/settings.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

using namespace kalvio;

namespace {

// Splitting text that ends in CR LF leaves an empty last piece, which is removed so that the line
// counts are exact. The checks are EXPECTs because an ASSERT can't be used in a function that
// returns a value.
QStringList Lines(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    const QByteArray bytes = f.readAll();
    EXPECT_TRUE(bytes.endsWith("\r\n"));
    QStringList lines = QString::fromUtf8(bytes).split(QStringLiteral("\r\n"));
    lines.removeLast();
    for (const QString& l : lines) EXPECT_FALSE(l.contains(QLatin1Char('\n'))) << "bare LF in " << l.toStdString();
    return lines;
}

TEST(WriteSrt, EntriesFromTextEvents)
{
    QTemporaryDir dir;
    const QString video = dir.filePath("clip.avi");
    const QString srt = dir.filePath("clip.srt");
    {
        // Longer than the new content, so leftovers would show if the file were overwritten in
        // place instead of replaced.
        QFile old(srt);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("ancien contenu bien plus long que le nouveau\r\n\r\n\r\n\r\n\r\n\r\n\r\n");
    }
    TWriteSrt w;
    ASSERT_TRUE(w.Open(video, 25));
    // An event opens an entry that the next event closes: the text of frame 0 ends at frame 50, 2
    // s at 25 fps. The empty event at 100 closes the second entry and opens none.
    w.TextEvent(0, "A", "");
    EXPECT_TRUE(Lines(srt).contains("ancien contenu bien plus long que le nouveau"))
        << "the old file stays until the new one is complete";
    w.TextEvent(50, "A", "é B");
    w.TextEvent(100, "", "");
    w.TextEvent(120, "", ""); // nothing pending: nothing written
    EXPECT_TRUE(w.Close());
    EXPECT_EQ(w.EntryCount, 2);
    // An empty title or subtitle is written as a single space, because a blank line ends an SRT
    // entry.
    EXPECT_EQ(Lines(srt), QStringList({"1", "00:00:00,000 --> 00:00:02,000", "A", " ", "", "2",
                                       "00:00:02,000 --> 00:00:04,000", "A", "é B", ""}));
}

TEST(WriteSrt, NtscTimesAndPendingNotWrittenByClose)
{
    QTemporaryDir dir;
    TWriteSrt w;
    // One frame lasts 33.37 ms at this rate, so frames 1, 2 and 3 fall at 33.37, 66.73 and 100.1
    // ms, rounded to 033, 067 and 100.
    ASSERT_TRUE(w.Open(dir.filePath("ntsc.avi"), 30000.0 / 1001.0));
    w.TextEvent(1, "", "x");
    w.TextEvent(2, "y", "");
    // Without a later event this text has no end time, so Close() leaves it out and the file holds
    // two entries.
    w.TextEvent(3, "z", "z"); // never closed by an event
    EXPECT_TRUE(w.Close());
    EXPECT_EQ(Lines(dir.filePath("ntsc.srt")), QStringList({"1", "00:00:00,033 --> 00:00:00,067", " ", "x", "", "2",
                                                            "00:00:00,067 --> 00:00:00,100", "y", " ", ""}));
}

TEST(WriteFile, DroppedWriterLeavesNoFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("x.txt");
    {
        TwriteFile w;
        ASSERT_TRUE(w.OpenFile(path));
        w.WriteLine("moitié");
    }
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 0);
}

// Builds a scene whose texts are set by hand and marked as prepared, so the export prints them as
// they are and never calls the hook for it. Start and end are plain frame numbers, which makes
// them easy to tell from computed positions.
TSceneClass Row(int start, int end, const QString& title, const QString& subtitle, int number)
{
    TSceneClass s(start, end, nullptr);
    s.StartText = QString::number(start);
    s.EndText = QString::number(end);
    s.DurationText = "dur";
    s.DatecodeText = "N/A";
    s.TimecodeText = "00.00.01.00";
    s.Title = title;
    s.Subtitle = subtitle;
    s.Number = number;
    s.Prepared = true;
    return s;
}

TEST(WriteScnText, HeaderRowsFooter)
{
    QTemporaryDir dir;
    // The capitals show that the header prints the path in lower case while the exported file
    // keeps the name's own case.
    const QString video = dir.filePath("Vacances.AVI");
    TWriteScn_text w;
    w.HomePage = "https://exemple.test/";
    ASSERT_TRUE(w.Open(video));
    // The scenes are numbered 7 and 9 but the rows print 1 and 2: the writer counts the rows
    // itself.
    w.AddScene(Row(0, 10, "Plage, soleil", "Matin", 7));
    w.AddScene(Row(10, 20, "", "", 9));
    TDateTime d = 0, t = 0;
    ASSERT_TRUE(TryEncodeDate(2024, 5, 6, d));
    ASSERT_TRUE(TryEncodeTime(7, 8, 9, 0, t));
    ASSERT_TRUE(w.Close(d + t));
    const QStringList lines = Lines(dir.filePath("Vacances_scn.txt"));
    // Header, rows and footer lines; the other tests on exported lists use the same sum.
    ASSERT_EQ(lines.size(), 11 + 2 + 5);
    const QString rule = "//--------------------------------------------------";
    EXPECT_EQ(lines.mid(0, 11),
              QStringList({rule, "// Liste des scènes du fichier:", "//", "// ***   " + video.toLower() + "   ***",
                           "//", "// exportée par Kalvio version 8.1.0 fr", "// sous la forme:",
                           "// numéro de scène, début, fin, durée, datecode,timecode, titre", "//", rule, ""}));
    // The comma inside the title is written without quoting, and the row number is padded to three
    // characters.
    EXPECT_EQ(lines[11], "  1, 0, 10, dur, N/A, 00.00.01.00, Plage, soleil, Matin");
    // An empty title and subtitle still get their separators.
    EXPECT_EQ(lines[12], "  2, 10, 20, dur, N/A, 00.00.01.00, , ");
    EXPECT_EQ(lines[13], "");
    EXPECT_EQ(lines[14], rule);
    EXPECT_EQ(lines[15], "// Terminé le lundi 6 mai 2024 à 07:08:09");
    EXPECT_EQ(lines[16], "// Visitez mon site web Visitez mon site web \"https://exemple.test/\"");
    EXPECT_EQ(lines[17], "//");
}

TEST(ExportScenesText, RunPreparesTitlesAndCancels)
{
    QTemporaryDir dir;
    TSceneVideo v;
    v.FullPath = dir.filePath("clip.avi");
    v.FramesPerSecond = 25;
    TSceneList list;
    list.VideoPath = v.FullPath;
    list.Add(std::make_unique<TSceneClass>(Row(0, 25, "Titre", "", 1)));
    // Neither prepared nor titled, so this is the one scene that needs the hook and the default
    // titles.
    auto bare = std::make_unique<TSceneClass>(25, 50, &v);
    bare->Number = 2;
    list.Add(std::move(bare));
    list.Add(std::make_unique<TSceneClass>(Row(50, 75, "Trois", "", 3)));

    int prepared = 0;
    SetPrepareHook([&](TSceneClass& s) {
        ++prepared;
        s.ComputeStartEndTexts(25);
        s.DatecodeText = "N/A";
        s.TimecodeText = "N/A";
        s.Prepared = true;
    });
    int count = -1;
    std::vector<int> seen;
    TExportHooks hooks;
    hooks.OnCount = [&](int n) { count = n; };
    hooks.OnProgress = [&](int i) {
        seen.push_back(i);
        // Progress is reported before the scene is written: returning false at index 2 leaves two
        // rows, although three calls are seen. The export still writes its footer and returns
        // true.
        return i < 2; // cancel at the third scene
    };
    const QString dest = dir.filePath("dest");
    ASSERT_TRUE(QDir().mkpath(dest));
    EXPECT_TRUE(ExportScenesText(v, dest, &list, hooks));
    // The hook holds a reference to the local counter, so it must be gone before the test returns.
    SetPrepareHook({});

    EXPECT_EQ(count, 3);
    EXPECT_EQ(seen, std::vector<int>({0, 1, 2}));
    EXPECT_EQ(prepared, 1);
    EXPECT_TRUE(list.Scene(1).Title.isEmpty()) << "the list keeps its own titles";
    const QStringList lines = Lines(dest + "/clip_scn.txt");
    ASSERT_EQ(lines.size(), 11 + 2 + 5);
    EXPECT_EQ(lines[11], "  1, 0, 25, dur, N/A, 00.00.01.00, Titre, ");
    // Scene 25 to 50 at 25 fps: frame 25 is 1 s, and the last frame, 49, is 1 s and 24 frames.
    EXPECT_TRUE(lines[12].startsWith("  2, 0:00:01:00, 0:00:01:24, "));
    EXPECT_TRUE(
        lines[12].endsWith(", N/A, N/A, Scène 2: N/A, Durée = " + SceneDurationText(25, 25, Settings().FormatDuree())))
        << lines[12].toStdString();
    EXPECT_TRUE(lines[16].startsWith("// Visitez mon site web"));
}

TEST(ExportScenesText, FromSceneFileWhenNoViewList)
{
    QTemporaryDir dir;
    TSceneVideo v;
    v.FullPath = dir.filePath("clip.avi");
    v.FramesPerSecond = 25;
    TSceneList saved;
    saved.VideoPath = v.FullPath;
    for (int i = 0; i < 2; ++i)
        saved.Add(std::make_unique<TSceneClass>(Row(i * 10, i * 10 + 10, QString("t%1").arg(i), "s", i + 1)));
    // Leaves a clip.scn beside the video for the export to fall back on.
    ASSERT_TRUE(saved.Save());
    TSceneList other;
    // This list is for another video, so its scenes can't be used. The empty destination puts the
    // text file beside the video.
    other.VideoPath = dir.filePath("autre.avi");
    EXPECT_TRUE(ExportScenesText(v, QString(), &other));
    const QStringList lines = Lines(dir.filePath("clip_scn.txt"));
    ASSERT_EQ(lines.size(), 18);
    EXPECT_TRUE(lines[11].endsWith(", t0, s"));
    EXPECT_TRUE(lines[12].endsWith(", t1, s"));
}

// A scene without title is exported with the default title, and with the default subtitle only
// when it has none either; a titled scene keeps its lines.
TEST(ExportScenesText, SceneWithoutTitleGetsTheDefaultTitle)
{
    QTemporaryDir dir;
    TSceneVideo v;
    v.FullPath = dir.filePath("clip.avi");
    v.FramesPerSecond = 25;
    // The default subtitle works out the duration from 10 frames at 25 fps; it doesn't reuse the
    // "dur" that Row() puts in the scene.
    const QString duration = "Durée = " + SceneDurationText(10, 25, Settings().FormatDuree());
    const struct {
        const char *title, *subtitle;
        QString expected;
    } cases[] = {
        {"", "", "Scène 1: N/A, " + duration},
        {"", "Sous-titre", "Scène 2: N/A, Sous-titre"},
        {"Titre", "", "Titre, "},
        {"Titre", "Sous-titre", "Titre, Sous-titre"},
    };
    TSceneList list;
    list.VideoPath = v.FullPath;
    int number = 0;
    for (const auto& c : cases) {
        ++number;
        // Each scene is 10 frames long, so the one expected duration fits whichever row gets the
        // default subtitle.
        list.Add(std::make_unique<TSceneClass>(Row(number * 10, number * 10 + 10, c.title, c.subtitle, number)));
    }
    EXPECT_TRUE(ExportScenesText(v, QString(), &list));
    const QStringList lines = Lines(dir.filePath("clip_scn.txt"));
    ASSERT_EQ(lines.size(), 11 + 4 + 5);
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(lines[11 + i].endsWith(", N/A, 00.00.01.00, " + cases[i].expected)) << lines[11 + i].toStdString();
}

} // namespace
