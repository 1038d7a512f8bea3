/*
 * Checks the binary scene file from both sides: the bytes TwriteScene produces, and the scenes
 * that ReadSceneFile() and TSceneList::Load() get back from them. The fixture gives each test a
 * temporary directory and the path of a clip.avi that is never created; clip.scn lies beside it.
 * Write() goes through open, add and close, and the file takes its final name only at the close.
 * The later tests patch, cut or hand-build the bytes to see which scenes survive and when the
 * error entry is added.
 */
#include "scenes/scenefile.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace kalvio;

namespace {

// A file that can't be opened gives the same empty array as an empty file, so callers check the
// size or content they expect.
QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A failed ASSERT in here returns from this helper only; the calling test goes on.
void WriteAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Low byte first, with neither length nor terminator: é, U+00E9, becomes E9 00.
QByteArray Utf16(const QString& s)
{
    QByteArray b;
    for (QChar c : s) {
        b.append(char(c.unicode() & 0xFF));
        b.append(char(c.unicode() >> 8));
    }
    return b;
}

struct SceneSpec {
    int start, end;
    QString title, subtitle;
    int thumbOffset = 0;
};

class SceneFileTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString video() const { return dir.filePath("clip.avi"); }
    QString scn() const { return dir.filePath("clip.scn"); }
    // Length of the video path in UTF-16 units. The temporary directory's name differs from run to
    // run and the file holds the path twice, so expected sizes and positions are computed from it:
    // 2 * n() bytes per copy.
    int n() const { return int(video().size()); }

    void Write(const std::vector<SceneSpec>& specs)
    {
        TwriteScene w;
        ASSERT_TRUE(w.Open(video()));
        for (const SceneSpec& s : specs) {
            TSceneClass scene(s.start, s.end, nullptr);
            scene.Title = s.title;
            scene.Subtitle = s.subtitle;
            scene.ThumbnailOffset = s.thumbOffset;
            w.AddScene(scene);
        }
        w.Close();
    }
};

TEST_F(SceneFileTest, OneSceneFileBytes)
{
    Write({{0, 1000, "", ""}});
    const QByteArray b = ReadAll(scn());
    // 36 + 2 * n() bytes of header, then 58 + 2 * n() for the scene count and the first record.
    ASSERT_EQ(b.size(), 94 + 4 * n());
    // The explicit length keeps the zero bytes, at which a plain C string would stop. The last
    // three bytes announce a UTF-16 string whose length follows in one byte, so the path must stay
    // under 255 characters here.
    QByteArray head("\x63\x26\x01\x00\x04\x00\x00\x00\xFF\xFF\x03\x00\x0A\x00SourceTape\xFF\xFE\xFF", 27);
    head.append(char(n()));
    head.append(Utf16(video()));
    head.append(QByteArray("\0\0\0\0\0\0\x0C\x00", 8));
    EXPECT_EQ(b.left(head.size()), head);
    // The scene count comes straight after the header, low byte first.
    EXPECT_EQ(b.mid(36 + 2 * n(), 2), QByteArray("\x01\x00", 2));
    // First record: end 1000 stored twice, the path again, no title.
    EXPECT_EQ(b.mid(36 + 2 * n() + 2, 26), QByteArray("\xFF\xFF\x01\x00\x04\x00"
                                                      "Clip\x50\x00\x00\x00"
                                                      "\xFF\xFF\x01\x00\x05\x00"
                                                      "Scene\x00",
                                                      26));
    EXPECT_EQ(b.right(4), QByteArray("\xE8\x03\x00\x00", 4));
}

TEST_F(SceneFileTest, SecondRecordBytesAndReadBack)
{
    Write({{0, 1000, "", ""}, {1000, 1500, "A", ""}});
    const QByteArray b = ReadAll(scn());
    // From the second record on, a scene is stored as start and length, not start and end: E8 03
    // is 1000 and F4 01 is 500, for 1000 to 1500. Title and subtitle share one string joined by CR
    // LF, so "A" with an empty subtitle counts 3 characters.
    const QByteArray expected = QByteArray("\x03\x80\xF0\x80\x00\x00\x05\x80"
                                           "\xFF\xFE\xFF\x00"
                                           "\xE8\x03\x00\x00\xF4\x01\x00\x00"
                                           "\x00\x00\x00\x00\x07\x00"
                                           "\xE8\x03\x00\x00\xF4\x01\x00\x00\xE8\x03\x00\x00"
                                           "\xFF\xFE\xFF\x03",
                                           42)
                                + Utf16("A\r\n");
    ASSERT_EQ(b.size(), 94 + 4 * n() + expected.size());
    EXPECT_EQ(b.right(expected.size()), expected);
    EXPECT_EQ(b.mid(36 + 2 * n(), 2), QByteArray("\x02\x00", 2));

    TSceneList list;
    ASSERT_TRUE(ReadSceneFile(scn(), list));
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Scene(1).StartFrame, 1000);
    EXPECT_EQ(list.Scene(1).EndFrame, 1500);
    EXPECT_EQ(list.Scene(1).Title, "A");
    EXPECT_EQ(list.Scene(1).Subtitle, "");
    EXPECT_EQ(list.Entries[1].Label, "Scène 2: A");
}

TEST_F(SceneFileTest, EmptyWriterLeavesHeaderOnlyAndReadFails)
{
    Write({});
    // The count belongs to the first scene's bytes, so without a scene the file ends right after
    // the header.
    EXPECT_EQ(ReadAll(scn()).size(), 36 + 2 * n());
    TSceneList list;
    EXPECT_FALSE(ReadSceneFile(scn(), list));
    EXPECT_EQ(list.Count(), 0);
    // Recognised as a list of zero scenes; a file with a scene, or a shorter one, is not.
    EXPECT_TRUE(IsEmptySceneFile(scn()));
    const QByteArray header = ReadAll(scn());
    QFile f(scn());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // One byte short of a full header is a damaged file, not an empty list.
    f.write(header.left(header.size() - 1));
    f.close();
    EXPECT_FALSE(IsEmptySceneFile(scn()));
    Write({{0, 10, "", ""}});
    EXPECT_FALSE(IsEmptySceneFile(scn()));
}

// A scan that fails stops before its writer is closed: the scene file the user had stays.
TEST_F(SceneFileTest, WriterDroppedBeforeCloseKeepsTheOldFile)
{
    Write({{0, 100, "Anniversaire", ""}, {100, 250, "", ""}});
    const QByteArray before = ReadAll(scn());
    {
        // The writer goes out of scope without Close(), which must drop its temporary file and
        // leave clip.scn alone.
        TwriteScene w;
        ASSERT_TRUE(w.Open(video()));
        w.AddScene(TSceneClass(0, 30, nullptr));
    }
    EXPECT_EQ(ReadAll(scn()), before);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"clip.scn"}) << "no temporary file left";
}

TEST_F(SceneFileTest, WrittenScenesReadBackEqual)
{
    const QString longTitle(300, QChar(u'é'));
    const std::vector<SceneSpec> specs = {
        {25, 100, "Titre", "Sous-titre", 0}, // first start is stored as 0
        {100, 250, "", "seulement le sous-titre", 12},
        {250, 251, "x", "y\r\nz", 0},    // further lines dropped
        {251, 900, longTitle, "fin", 7}, // cut to the field limit
        {900, 901, "", "", 0},
    };
    Write(specs);
    TSceneList list;
    ASSERT_TRUE(ReadSceneFile(scn(), list));
    ASSERT_EQ(list.Count(), 5);
    // The 300-character title comes back as 252: with the two characters of CR LF the field is
    // full at 254, and nothing of the subtitle "fin" fits. In the third scene the subtitle ends at
    // its own line break.
    const std::vector<SceneSpec> expected = {
        {0, 100, "Titre", "Sous-titre", 0},
        {100, 250, "", "seulement le sous-titre", 12},
        {250, 251, "x", "y", 0},
        {251, 900, QString(252, QChar(u'é')), "", 7},
        {900, 901, "", "", 0},
    };
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        const TSceneClass& s = list.Scene(i);
        EXPECT_EQ(s.Number, i + 1);
        EXPECT_EQ(s.StartFrame, expected[i].start);
        EXPECT_EQ(s.EndFrame, expected[i].end);
        EXPECT_EQ(s.Title, expected[i].title);
        EXPECT_EQ(s.Subtitle, expected[i].subtitle);
        EXPECT_EQ(s.ThumbnailOffset, expected[i].thumbOffset);
    }
}

TEST_F(SceneFileTest, LongPathKeepsFileReadable)
{
    // Two directory names of 120 characters, since common file systems refuse a single name above
    // 255.
    const QString sub = dir.filePath(QString(120, 'd') + "/" + QString(120, 'e'));
    ASSERT_TRUE(QDir().mkpath(sub));
    const QString longVideo = sub + "/clip.avi";
    // Makes sure the path really exceeds the limit; otherwise the test would prove nothing.
    ASSERT_GT(longVideo.size(), kSceneStringMax);
    TSceneList list;
    list.VideoPath = longVideo;
    for (auto [s, e] : {std::pair{0, 10}, {10, 20}}) {
        list.Add(std::make_unique<TSceneClass>(s, e, nullptr));
    }
    ASSERT_TRUE(list.Save());
    TSceneList back;
    // The path comes before the scenes in the file. If its stored length didn't match the
    // characters written, the reader would lose its place and the bounds below would be wrong.
    ASSERT_TRUE(back.Load(longVideo, nullptr));
    ASSERT_EQ(back.Count(), 2);
    EXPECT_EQ(back.Scene(1).StartFrame, 10);
    EXPECT_EQ(back.Scene(1).EndFrame, 20);
}

TEST_F(SceneFileTest, CountLargerThanRecordsKeepsScenesThenErrorEntry)
{
    Write({{0, 10, "a", ""}, {10, 20, "b", ""}, {20, 30, "c", ""}});
    QByteArray b = ReadAll(scn());
    // Changes the low byte of the count from 3 to 5, leaving the three records as they are. The
    // reader runs out of data at the fourth.
    b[36 + 2 * n()] = 5;
    WriteAll(scn(), b);
    TSceneList list;
    // Load() reports the failure but keeps the three good scenes, followed by an error entry with
    // bounds 0 and 0. The list is not marked as modified, as nothing was edited.
    EXPECT_FALSE(list.Load(video(), nullptr));
    ASSERT_EQ(list.Count(), 4);
    EXPECT_EQ(list.Scene(2).Title, "c");
    EXPECT_EQ(list.Entries[3].Label, kSceneFileErrorLabel);
    EXPECT_EQ(list.Scene(3).StartFrame, 0);
    EXPECT_EQ(list.Scene(3).EndFrame, 0);
    EXPECT_FALSE(list.Modified);
    EXPECT_EQ(list.VideoPath, video());
}

TEST_F(SceneFileTest, TruncatedAtEveryByteNeverCrashes)
{
    Write({{0, 10, "titre", "sous"}, {10, 20, "", "", 3}, {20, 30, "c", ""}});
    const QByteArray full = ReadAll(scn());
    for (int cut = 0; cut < full.size(); ++cut) {
        SCOPED_TRACE(cut);
        WriteAll(scn(), full.left(cut));
        TSceneList list;
        const bool ok = list.Load(video(), nullptr);
        // Even a file cut to 0 bytes leaves an entry to show.
        ASSERT_GE(list.Count(), 1);
        // A file cut inside the last record's string still yields every scene (the string reads
        // empty); one cut earlier ends with the error entry.
        if (!ok) EXPECT_EQ(list.Entries.back().Label, kSceneFileErrorLabel);
        // Three scenes were written, and only a failed load may add the error entry to them.
        EXPECT_LE(list.Count(), ok ? 3 : 4);
    }
}

TEST_F(SceneFileTest, HostileStringLengthsAndForms)
{
    // Header, 26 bytes with count 1 and the title flag, the fixed 9 bytes, then strings of each
    // form; the title string is given per case.
    auto build = [&](const QByteArray& titleField) {
        // These 24 bytes are zero where the writer puts fixed values and "SourceTape". The read
        // still succeeds, so it doesn't depend on them.
        QByteArray b(24, '\0');
        b.append('\0'); // header path: empty
        QByteArray c(26, '\0');
        // Eight bytes after the header path, where the writer also puts the count.
        c[8] = 1;
        c[21] = char(0x80);
        b.append(c);
        b.append(QByteArray(9, '\0'));
        b.append('\0');
        b.append(QByteArray("\0\0\0\0\x2A\0\0\0", 8)); // end 42
        b.append(QByteArray(6, '\0'));
        b.append('\0');
        b.append(QByteArray(12, '\0'));
        b.append(titleField);
        return b;
    };
    struct Case {
        const char* name;
        QByteArray field;
        QString title, subtitle;
    };
    // A string starts with a one-byte length; FF announces a two-byte length, and FF FE FF a
    // one-byte count of UTF-16 characters. In the first case 5 covers a, b, CR, LF and c, leaving
    // X out. FF 00 10 asks for 4096 characters that aren't there and gives an empty string, as do
    // the other lengths past the end. The literals are split after an escape because a hex escape
    // would swallow the a and b that follow.
    const Case cases[] = {
        {"ansi short",
         QByteArray("\x05"
                    "ab\r\ncX",
                    6),
         "ab", "c"},
        {"ansi wide len", QByteArray("\xFF\x03\x00xyz", 6), "xyz", ""},
        {"wide zero", QByteArray("\xFF\x00\x00", 3), "", ""},
        {"unicode",
         QByteArray("\xFF\xFE\xFF\x02"
                    "a\0b\0",
                    8),
         "ab", ""},
        {"unicode 255",
         QByteArray("\xFF\xFE\xFF\xFF"
                    "a\0b\0",
                    8),
         "", ""},
        {"other wide", QByteArray("\xFF\x00\x10", 3), "", ""},
        {"ansi past end",
         QByteArray("\xC8"
                    "abc",
                    4),
         "", ""},
        {"unicode past end",
         QByteArray("\xFF\xFE\xFF\x50"
                    "a\0",
                    6),
         "", ""},
        {"missing", QByteArray(), "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteAll(scn(), build(c.field));
        TSceneList list;
        // A bad title string empties the title but does not fail the read: the bounds come before
        // it and are already known.
        EXPECT_TRUE(ReadSceneFile(scn(), list));
        ASSERT_EQ(list.Count(), 1);
        EXPECT_EQ(list.Scene(0).EndFrame, 42);
        EXPECT_EQ(list.Scene(0).Title, c.title);
        EXPECT_EQ(list.Scene(0).Subtitle, c.subtitle);
    }
}

TEST_F(SceneFileTest, PlaceholderWithoutSceneFile)
{
    TSceneVideo v;
    v.FullPath = video();
    v.FramesPerSecond = 25;
    v.FrameCount = 750;
    TSceneList list;
    // No clip.scn exists in this test. Load() still succeeds, with a single scene spanning the
    // video's 750 frames.
    EXPECT_TRUE(list.Load(video(), &v));
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.Entries[0].Label, "1: Scène unique");
    EXPECT_EQ(list.Scene(0).EndFrame, 750);
    EXPECT_EQ(list.Scene(0).Subtitle, "correspondant à vidéo non analysée");
    EXPECT_EQ(list.Scene(0).DurationText.isEmpty(), false);
}

TEST(ReplaceExtension, Forms)
{
    // Only a dot in the file name counts, not the one in the directory b.c. A name without
    // extension gets the new one appended, and of several only the last is replaced.
    EXPECT_EQ(ReplaceExtension("/a/b.c/clip.avi", ".scn"), "/a/b.c/clip.scn");
    EXPECT_EQ(ReplaceExtension("/a/b.c/clip", ".scn"), "/a/b.c/clip.scn");
    EXPECT_EQ(ReplaceExtension("/a/clip.x.avi", "_scn.txt"), "/a/clip.x_scn.txt");
}

} // namespace
