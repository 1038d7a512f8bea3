// Playlists: the text written, the encodings read, and files that are no playlist at all.
#include "files/playlist.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <random>

#include "files/filelist.h"
#include "text/textdecode.h"

using namespace kalvio;

// GoogleTest finds this overload by argument-dependent lookup, so it has to stand in the global
// namespace beside QString. Moved into the unnamed namespace below, it would no longer be found
// and failures would print less readably.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

// Returns void because the ASSERT macros leave the function with a plain return. A failure ends
// only this helper: it is recorded, and the calling test goes on.
void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// Gives an empty array both for an empty file and for one that cannot be opened, so callers check
// the content and not just its absence.
QByteArray ReadFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A list that takes every file, with the count of its last job.
struct ScanList {
    TCustomFichierListBox2 list;
    int starts = 0;
    std::vector<int> ends;
    // Declared last and therefore destroyed first, while the list and the counters used by the
    // handlers still exist. The handlers capture this, so a ScanList must stay where it was built.
    TConnections connections;

    ScanList()
    {
        list.Pool().SetDefaultClass(FichierClassOf<TSRFichier>());
        connections.push_back(list.OnOpenStart.Connect([this] { ++starts; }));
        connections.push_back(list.OnOpenEnd.Connect([this](int count) { ends.push_back(count); }));
    }
    // Starts the job and waits for its end, so the paths returned are those present once the end
    // event has been counted.
    QStringList OpenPlaylist(const QString& file)
    {
        list.OpenPlaylist(file);
        list.WaitOpen();
        return list.Paths();
    }
};

TEST(Playlist, TextHasTheHeaderThePathsAndTheFooter)
{
    // A fixed moment makes the last footer line predictable, down to the weekday: 15 December 2025
    // is a Monday.
    TDateTime written = 0;
    ASSERT_TRUE(TryEncodeDateTime(2025, 12, 15, 11, 43, 7, 0, written));
    // The paths go in as b then a and are expected in that same order. The sort index therefore
    // only chooses the wording of the footer and does not reorder anything.
    const QString text =
        PlaylistText({"/v/b.avi", "/v/été/a.avi"}, "Le titre", "Le slogan", SortIndexByName("datecode"), written);
    const QString rule = "#-------------------------------------------------------------";
    const QStringList expected = {rule,
                                  "#",
                                  "#   Le titre",
                                  "#",
                                  rule,
                                  "#",
                                  "#   Le slogan",
                                  "#",
                                  rule,
                                  "",
                                  "     /v/b.avi",
                                  "     /v/été/a.avi",
                                  "",
                                  rule,
                                  "# 2 fichiers triés selon le datecode",
                                  "# Fait le lundi 15 décembre 2025 11:43:07"};
    EXPECT_EQ(text, expected.join("\r\n") + "\r\n");

    // The footer has three wordings, chosen by count: none and one use "tri par", while several
    // give the number and "triés par".
    const struct {
        QStringList paths;
        QString footer;
    } counts[] = {
        {{}, "# Aucun fichier - tri par ordre alphabétique\r\n"},
        {{"/v/a.avi"}, "# Un fichier - tri par ordre alphabétique\r\n"},
        {{"/v/a.avi", "/v/b.avi", "/v/c.avi"}, "# 3 fichiers triés par ordre alphabétique\r\n"},
    };
    for (const auto& c : counts) {
        const QString t = PlaylistText(c.paths, "t", "s", SortIndexByName("alpha"), written);
        // The rule in front anchors the match to the footer, since the same rule also frames the
        // title and the slogan.
        EXPECT_TRUE(t.contains(rule + "\r\n" + c.footer)) << t.toStdString();
    }

    // Each character takes two bytes, low byte first: é is E9 00, carriage return 0D 00 and line
    // feed 0A 00. With the two bytes of the mark that makes 8, and the length must be passed
    // because a plain literal would stop at its first zero.
    const QByteArray bytes = EncodePlaylist(QStringLiteral("é\r\n"));
    EXPECT_EQ(bytes, QByteArray("\xFF\xFE\xE9\x00\r\x00\n\x00", 8));
}

TEST(Playlist, LinesAreTrimmedAndCommentsLeftOut)
{
    // Each of the three line endings separates lines. A "#" opens a comment only as the first
    // character after the blanks, so "/v/a#b.avi" survives whole.
    const struct {
        QString text;
        QStringList lines;
    } cases[] = {
        {"a\r\nb\rc\nd", {"a", "b", "c", "d"}},
        {"\t  /v/x y.avi \t\r\n", {"/v/x y.avi"}},
        {"  # /v/x.avi\r\n#/v/y.avi\r\n/v/a#b.avi", {"/v/a#b.avi"}},
        {"\r\n\r\n   \r\n", {}},
        {"", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(PlaylistLines(c.text), c.lines) << c.text.toStdString();
}

TEST(Playlist, EncodingsAreRecognised)
{
    // "é€œ’" in each encoding, behind each mark.
    const QString text = QStringLiteral("/v/é€œ’.avi");
    // Both byte orders are built by hand: € is U+20AC, so it gives AC 20 in one array and 20 AC in
    // the other.
    QByteArray utf16le, utf16be;
    for (QChar c : text) {
        utf16le.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
        utf16be.append(char(c.unicode() >> 8)).append(char(c.unicode() & 0xFF));
    }
    // The trailing 'x' of the odd case has no partner byte and must vanish. In the last case E9 80
    // 9C is by itself a well-formed UTF-8 character; the stray 92 after it is what makes the text
    // invalid as UTF-8 and forces the Windows-1252 reading.
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"UTF-16LE", QByteArray("\xFF\xFE") + utf16le},
        {"UTF-16BE", QByteArray("\xFE\xFF") + utf16be},
        {"UTF-16BE odd byte", QByteArray("\xFE\xFF") + utf16be + 'x'},
        {"UTF-8 BOM", QByteArray("\xEF\xBB\xBF") + text.toUtf8()},
        {"UTF-8", text.toUtf8()},
        {"Windows-1252", QByteArray("/v/\xE9\x80\x9C\x92.avi")},
    };
    for (const auto& c : cases) EXPECT_EQ(DecodeBomText(c.bytes), text) << c.name;
}

TEST(Playlist, WrittenByTheListAndReadBackIdentically)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath("dossier à part"));
    // The names cover accents, a "#" inside a name, characters beyond Latin-1, a subfolder, and
    // two names differing only in case. That last pair needs a file system that tells them apart.
    const QStringList names = {"été 2024.avi", "a#b.avi", "œuvre €.avi", "dossier à part/x.avi", "Z.avi", "z.avi"};
    ScanList source;
    for (const QString& name : names) {
        WriteFile(dir.filePath(name), "");
        ASSERT_TRUE(source.list.AddPath(dir.filePath(name)));
    }
    // The reference is the list's own order, not the order of insertion, so the comparisons below
    // check order as well as content.
    const QStringList paths = source.list.Paths();

    // The name's extension becomes ".txt"; nothing else is left in the folder.
    ASSERT_TRUE(source.list.SavePlaylist(dir.filePath("liste.list"), "Titre", "Slogan"));
    EXPECT_FALSE(QFile::exists(dir.filePath("liste.list")));
    const QByteArray bytes = ReadFile(dir.filePath("liste.txt"));
    EXPECT_TRUE(bytes.startsWith("\xFF\xFE"));
    EXPECT_TRUE(bytes.endsWith(QByteArray("\r\0\n\0", 4)));
    // Hidden files are listed too, so a leftover temporary file would change the count.
    QStringList entries = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
    EXPECT_EQ(entries.size(), names.size()); // the five files at the top and the playlist
    EXPECT_TRUE(entries.contains("liste.txt"));

    ScanList reader;
    EXPECT_EQ(reader.OpenPlaylist(dir.filePath("liste.txt")), paths);
    EXPECT_EQ(reader.ends, std::vector<int>{int(paths.size())});

    // The preferred playlist is written and read at its exact name.
    source.list.PreferredPlayList = PreferredPlaylistIn(dir.path());
    ASSERT_TRUE(source.list.SavePreferredPlaylist("Titre", "Slogan"));
    ASSERT_TRUE(QFile::exists(dir.filePath("kalvio.list")));
    ScanList preferred;
    preferred.list.PreferredPlayList = dir.filePath("kalvio.list");
    preferred.list.OpenPreferredPlaylist();
    preferred.list.WaitOpen();
    EXPECT_EQ(preferred.list.Paths(), paths);

    // Missing: no job at all.
    ScanList missing;
    missing.list.PreferredPlayList = dir.filePath("autre.list");
    missing.list.OpenPreferredPlaylist();
    missing.list.WaitOpen();
    EXPECT_EQ(missing.starts, 0);

    // A folder that does not exist cannot take it.
    EXPECT_FALSE(source.list.SavePlaylist(dir.filePath("nulle part/liste.txt"), "t", "s"));
}

TEST(Playlist, EveryEncodingOpensTheFilesItNames)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("é€œ’.avi");
    WriteFile(file, "");
    ASSERT_TRUE(QFile::exists(file));
    WriteFile(dir.filePath("relatif.avi"), "");

    // A comment, an empty line, the path between blanks, a commented path and a relative one.
    const QString text = "# liste\r\n\r\n   " + file + " \t\n#" + file + "\rrelatif.avi\r\n";
    QByteArray utf16le, utf16be, cp1252;
    for (QChar c : text) {
        utf16le.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
        utf16be.append(char(c.unicode() >> 8)).append(char(c.unicode() & 0xFF));
    }
    // The map covers the four characters of the file name above 0x7F. For any other such character
    // at() throws, for instance if the path of the temporary folder held a different accent.
    for (QChar c : text) {
        const std::map<char16_t, char> high = {{u'é', '\xE9'}, {u'€', '\x80'}, {u'œ', '\x9C'}, {u'’', '\x92'}};
        cp1252.append(c.unicode() < 0x80 ? char(c.unicode()) : high.at(c.unicode()));
    }
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"UTF-16LE", QByteArray("\xFF\xFE") + utf16le},
        {"UTF-16BE", QByteArray("\xFE\xFF") + utf16be},
        {"UTF-8 BOM", QByteArray("\xEF\xBB\xBF") + text.toUtf8()},
        {"UTF-8", text.toUtf8()},
        {"Windows-1252", cp1252},
    };
    // The same playlist name is overwritten on each pass, while a new ScanList keeps one
    // encoding's result from hiding the failure of the next. The bare name must come back as a
    // path inside the playlist's own folder.
    for (const auto& c : cases) {
        WriteFile(dir.filePath("liste.txt"), c.bytes);
        ScanList reader;
        EXPECT_EQ(reader.OpenPlaylist(dir.filePath("liste.txt")), QStringList({file, dir.filePath("relatif.avi")}))
            << c.name;
    }
}

TEST(Playlist, BinaryFileAddsNothing)
{
    QTemporaryDir dir;
    const QString real = dir.filePath("vrai.avi");
    WriteFile(real, "");

    // 5 MB of noise, with lines that name a real file and go on past a zero byte.
    std::mt19937 random(20240708);
    QByteArray noise(5 * 1024 * 1024, Qt::Uninitialized);
    for (char& b : noise) b = char(random() & 0xFF);
    noise[0] = 'x'; // no byte-order mark by chance
    // The length of 8 keeps the zero byte and what follows it. A reader that cut the line at that
    // zero would be left with the path of an existing file and would add it.
    const QByteArray trap = "\n" + QFile::encodeName(real) + QByteArray("\0\xC3\x28junk\n", 8);
    // Each replacement has the length of what it covers, so the noise keeps its size and the later
    // positions stay valid.
    for (int at : {1000, 2'000'000, 4'000'000}) noise.replace(at, trap.size(), trap);
    WriteFile(dir.filePath("bruit.txt"), noise);

    ScanList reader;
    EXPECT_TRUE(reader.OpenPlaylist(dir.filePath("bruit.txt")).isEmpty());
    // The job did run and ended with zero files, unlike the missing preferred playlist, which
    // starts none.
    EXPECT_EQ(reader.ends, std::vector<int>{0});

    // A file longer than a playlist may be is not read.
    QFile huge(dir.filePath("enorme.txt"));
    ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
    huge.write(QFile::encodeName(real) + "\n");
    // One byte over the limit is enough for refusal. The first line names a real file, so reading
    // even the start would give a path.
    ASSERT_TRUE(huge.resize(kMaxPlaylistBytes + 1));
    huge.close();
    // Starts as true so that only a write by the call can make it false.
    bool ok = true;
    EXPECT_TRUE(ReadPlaylist(huge.fileName(), &ok).isEmpty());
    EXPECT_FALSE(ok);
    EXPECT_TRUE(reader.OpenPlaylist(huge.fileName()).isEmpty());

    bool okMissing = true;
    EXPECT_TRUE(ReadPlaylist(dir.filePath("absent.txt"), &okMissing).isEmpty());
    EXPECT_FALSE(okMissing);
}

} // namespace
