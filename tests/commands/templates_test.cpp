// Paths of produced and renamed files: path parts, conversion destinations, the time-shift
// suffix, the uniqueness rule, name and overlay templates, shortening.
#include "commands/nametemplates.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>

#include "commands/shellservices.h"
#include "files/fileentry.h"
#include "files/entryprobe.h"
#include "files/settings.h"

using namespace kalvio;

// Without this gtest would print a QString as a list of characters or bytes. It stands in the
// global namespace, where QString is declared, because gtest finds it by argument-dependent
// lookup.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

// A date that cannot be encoded fails the calling test but does not stop it; the value starts at 0
// so that something defined can be returned.
TDateTime At(int y, int mo, int d, int h = 0, int mi = 0, int s = 0)
{
    TDateTime v = 0;
    EXPECT_TRUE(TryEncodeDateTime(y, mo, d, h, mi, s, 0, v));
    return v;
}

// An existence test over a fixed set of paths.
TPathExists Existing(std::initializer_list<const char*> paths)
{
    QSet<QString> set;
    for (const char* p : paths) set.insert(QString::fromUtf8(p));
    // The set is captured by value, so the returned test still works after this function has ended
    // and can be stored in the case tables.
    return [set](const QString& path) { return set.contains(path); };
}

TNameFields Fields()
{
    TNameFields f;
    f.folder = QStringLiteral("/v/");
    f.baseName = QStringLiteral("clip");
    f.extension = QStringLiteral(".avi");
    f.datecode = At(2007, 1, 5, 10, 20, 30);
    f.timecode = QStringLiteral("00.01.02.03");
    f.codec = QStringLiteral("dvsd");
    // The parenthesis opened here is closed by the aspect text: the picture code prints the two
    // joined, "720 x 576 (Pal 4x3)".
    f.picture = QStringLiteral("720 x 576 (Pal");
    f.aspect = QStringLiteral(" 4x3)");
    f.audio = QStringLiteral("48000Hz 16 bits  stéréo");
    // The colons are there on purpose: a file name must show them as dots, an overlay text must
    // keep them.
    f.duration = QStringLiteral("00:00:10");
    return f;
}

} // namespace

// The folder keeps its final slash and the extension its dot, so folder, base name and extension
// joined give the path back. For "/v/.hidden" that means an empty base name, for "/v/clip." an
// extension of just ".".
TEST(PathParts, SplitAtTheLastSlashOnly)
{
    const struct {
        const char *path, *extension, *folder, *name, *base, *changed;
    } cases[] = {
        {"/films/clip.avi", ".avi", "/films/", "clip.avi", "clip", "/films/clip_type1.avi"},
        {"/films/clip", "", "/films/", "clip", "clip", "/films/clip_type1.avi"},
        // A dot in a folder is no extension.
        {"/my.films/clip", "", "/my.films/", "clip", "clip", "/my.films/clip_type1.avi"},
        {"/my.films/a.b.avi", ".avi", "/my.films/", "a.b.avi", "a.b", "/my.films/a.b_type1.avi"},
        {"clip.avi", ".avi", "", "clip.avi", "clip", "clip_type1.avi"},
        {"/v/.hidden", ".hidden", "/v/", ".hidden", "", "/v/_type1.avi"},
        {"/v/clip.", ".", "/v/", "clip.", "clip", "/v/clip_type1.avi"},
        {"/v/dir.d/", "", "/v/dir.d/", "", "", "/v/dir.d/_type1.avi"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const QString path = QString::fromUtf8(c.path);
        EXPECT_EQ(PathExtension(path), QString::fromUtf8(c.extension));
        EXPECT_EQ(PathFolder(path), QString::fromUtf8(c.folder));
        EXPECT_EQ(PathFileName(path), QString::fromUtf8(c.name));
        EXPECT_EQ(PathBaseName(path), QString::fromUtf8(c.base));
        // The new ending need not begin with a dot. "/my.films/a.b.avi" loses only ".avi", the
        // part after the last dot of the file name, and "_type1.avi" is put after "a.b".
        EXPECT_EQ(ChangeExtension(path, QStringLiteral("_type1.avi")), QString::fromUtf8(c.changed));
    }
}

// With sameFolder set the save folder has no effect. Otherwise only the folder is exchanged, and a
// save folder gives the same result with or without its final slash.
TEST(ConversionDestination, SourceFolderOrSaveFolder)
{
    const struct {
        const char* source;
        const char* suffix;
        bool sameFolder;
        const char* saveFolder;
        const char* expected;
    } cases[] = {
        {"/films/clip.avi", "_type1.avi", true, "/out/", "/films/clip_type1.avi"},
        {"/films/clip.avi", "_type1.avi", false, "/out/", "/out/clip_type1.avi"},
        {"/films/clip.avi", "_type1.avi", false, "/out", "/out/clip_type1.avi"},
        {"/films/clip", "_type1.avi", true, "/out/", "/films/clip_type1.avi"},
        {"/my.films/clip", "_ntsc.avi", true, "/out/", "/my.films/clip_ntsc.avi"},
        {"/my.films/clip", "_ntsc.avi", false, "/out.d/", "/out.d/clip_ntsc.avi"},
        {"/v/a.avi", ".scn", true, "/out/", "/v/a.scn"},
        {"/v/a.avi", ".scn", false, "/out/", "/out/a.scn"},
        {"/v/a.avi", "_scene_12.avi", false, "/out/", "/out/a_scene_12.avi"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.source) + " " + c.suffix + " " + c.saveFolder);
        EXPECT_EQ(ConversionDestination(QString::fromUtf8(c.source), QString::fromUtf8(c.suffix), c.sameFolder,
                                        QString::fromUtf8(c.saveFolder)),
                  QString::fromUtf8(c.expected));
    }
}

TEST(ConversionDestination, FollowsTheSettingsAndFallsBackToTheDocumentsFolder)
{
    TRecordingShellServices shell;
    // The documents folder is asked of the shell services, so the fallback can be tested with a
    // fixed path instead of the user's own.
    shell.folders = {{kFolderDocuments, QStringLiteral("/home/u/Docs")}};
    SetShellServices(&shell);

    Settings().SetSameFolder(false);
    Settings().SetDossierSave(QStringLiteral("/out/"));
    EXPECT_EQ(ConversionDestination(QStringLiteral("/v/a.avi"), QStringLiteral("_in.avi")),
              QStringLiteral("/out/a_in.avi"));
    Settings().SetDossierSave(QString());
    EXPECT_EQ(ConversionDestination(QStringLiteral("/v/a.avi"), QStringLiteral("_in.avi")),
              QStringLiteral("/home/u/Docs/a_in.avi"));
    // The same-folder setting wins over the save folder, which is still empty here: the result
    // stays in "/v/" and the documents folder is not used.
    Settings().SetSameFolder(true);
    EXPECT_EQ(ConversionDestination(QStringLiteral("/v/a.avi"), QStringLiteral("_in.avi")),
              QStringLiteral("/v/a_in.avi"));

    // Settings and shell services are shared by the whole program. Both are put back, because
    // later tests would otherwise see these settings and a pointer to the local shell object,
    // which dies with this test.
    Settings().ResetToDefaults();
    SetShellServices(nullptr);
}

TEST(TimeShiftSuffix, DaysHoursMinutesSeconds)
{
    // Shifts are counted in days, so one second is 1/86400.
    constexpr double hour = 1.0 / 24, minute = hour / 60, second = minute / 60;
    // Parts that are zero are left out and the sign stands once in front: -90 seconds gives
    // "-1mn30s". Rounding to whole seconds comes before the split, so 0.4 s leaves the sign alone,
    // and 1 - 1e-10, which is about 9 microseconds short of a day, gives one day. A value that is
    // not a number prints like zero.
    const struct {
        double days;
        const char* expected;
    } cases[] = {
        {1 + 2.5 * hour, "_(+1jours2h30mn).avi"},
        {-90 * second, "_(-1mn30s).avi"},
        {0, "_(+).avi"},
        {1 + 2 * hour, "_(+1jours2h).avi"},
        {3, "_(+3jours).avi"},
        {-(2 + second), "_(-2jours1s).avi"},
        {5 * hour + 7 * second, "_(+5h7s).avi"},
        {0.4 * second, "_(+).avi"},
        // A value a hair below a whole day is that day, not "24h".
        {1 - 1e-10, "_(+1jours).avi"},
        {std::nan(""), "_(+).avi"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(TimeShiftSuffix(c.days), QString::fromUtf8(c.expected));
    }
}

TEST(UniquePath, NumbersBeforeTheExtension)
{
    // The free path itself is preferred, then the lowest free number from 1 up. A gap is filled:
    // with "Video.avi" and "Video_2.avi" taken, the answer is "Video_1.avi".
    const struct {
        const char* path;
        // Each row brings its own existence test, so no file has to be created.
        TPathExists exists;
        const char* expected;
    } cases[] = {
        {"/v/Video.avi", Existing({}), "/v/Video.avi"},
        {"/v/Video.avi", Existing({"/v/Video.avi"}), "/v/Video_1.avi"},
        {"/v/Video.avi", Existing({"/v/Video.avi", "/v/Video_1.avi"}), "/v/Video_2.avi"},
        {"/v/Video.avi", Existing({"/v/Video.avi", "/v/Video_2.avi"}), "/v/Video_1.avi"},
        {"/my.films/clip", Existing({"/my.films/clip"}), "/my.films/clip_1"},
        // Other spellings are other files.
        {"/v/Video.avi", Existing({"/v/video.avi"}), "/v/Video.avi"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(UniquePath(QString::fromUtf8(c.path), c.exists), QString::fromUtf8(c.expected));
    }
}

TEST(UniquePath, ADanglingLinkTakesItsName)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // QFile::exists follows links and answers false for one whose target is missing. The default
    // existence test must also see the link itself, or the name would be given out twice.
    ASSERT_TRUE(QFile::link(dir.filePath("nowhere"), dir.filePath("clip.avi")));
    EXPECT_EQ(UniquePath(dir.filePath("clip.avi")), dir.filePath("clip_1.avi"));
}

TEST(ExpandNameTemplate, CodesAndCharacterReplacement)
{
    // Codes work in either case. The cleaning runs after the codes are expanded: slashes,
    // backslashes, bars, quotes and angle brackets become "_", a colon becomes ".". So 05/01/2007
    // 10:20:30 enters the name as "05_01_2007 10.20.30". A name that would be only "." or ".."
    // gets an underscore for each dot, and an empty one becomes "_".
    const struct {
        const char* tmpl;
        const char* format;
        const char* expected;
    } cases[] = {
        {"%F_%D%E", "dd/mm/yyyy hh:nn:ss", "/v/clip_05_01_2007 10.20.30.avi"},
        {"%d_%f%e", "dd/mm/yyyy hh:nn:ss", "/v/05_01_2007 10.20.30_clip.avi"},
        {"ZoduRO%D%E", "dddddd tt", "/v/ZoduROvendredi 5 janvier 2007 10.20.30.avi"},
        {"%T_%F%E", "", "/v/00.01.02.03_clip.avi"},
        {"%C %I %A %U%E", "", "/v/dvsd 720 x 576 (Pal 4x3) 48000Hz 16 bits  stéréo 00.00.10.avi"},
        {"a<b>c\"d/e\\f|g:h%E", "", "/v/a_b_c_d_e_f_g.h.avi"},
        // A format or a template that would leave the folder stays in it.
        {"%D%E", "'../..'yyyy", "/v/.._..2007.avi"},
        {"../%F%E", "", "/v/.._clip.avi"},
        {"%D", "'..'", "/v/__"},
        {"%D", "'.'", "/v/_"},
        {".", "", "/v/_"},
        {"", "", "/v/_"},
        {"%D", "'/'", "/v/_"},
        // Unknown codes and a final "%" stay.
        {"%Z%F%", "", "/v/%Zclip%"},
        {"%%F", "", "/v/%clip"},
        // A date that cannot be printed with the format: no name at all.
        {"%F_%D%E", "'open", ""},
    };
    const TNameFields fields = Fields();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.tmpl) + " / " + c.format);
        const QString result = ExpandNameTemplate(QString::fromUtf8(c.tmpl), QString::fromUtf8(c.format), fields);
        EXPECT_EQ(result, QString::fromUtf8(c.expected));
        // An empty result means that no name could be made, so it has no folder to compare. Any
        // other result must lie directly in the entry's folder, whatever the template or date
        // format holds.
        if (!result.isEmpty()) {
            EXPECT_EQ(PathFolder(result), fields.folder);
        }
    }
}

TEST(ExpandNameTemplate, TextsPutInAreNotReadForCodes)
{
    TNameFields fields = Fields();
    // Both "%d" and "%T" in this base name would be codes in a template. The template is read once
    // and inserted text is not scanned again, otherwise the date and the timecode would appear
    // inside the name.
    fields.baseName = QStringLiteral("100%done %T");
    EXPECT_EQ(ExpandNameTemplate(QStringLiteral("%F_%D%E"), QStringLiteral("yyyy"), fields),
              QStringLiteral("/v/100%done %T_2007.avi"));
}

TEST(ExpandOverlayTemplate, LeavesTheFrameCodesToTheOverlay)
{
    const TNameFields fields = Fields();
    const struct {
        const char* tmpl;
        int line;
        const char* expected;
    } cases[] = {
        {"Le %D à %T", 1, "Le %D1 à %T"},
        {"%d / %t", 2, "%D2 / %t"},
        {"%F%E dans %P", 1, "clip.avi dans /v/"},
        {"%C%I %A %U", 2, "dvsd720 x 576 (Pal 4x3) 48000Hz 16 bits  stéréo 00:00:10"},
        {"a/b:c|\"", 1, "a/b:c|\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tmpl);
        EXPECT_EQ(ExpandOverlayTemplate(QString::fromUtf8(c.tmpl), c.line, &fields), QString::fromUtf8(c.expected));
    }
    // Without an entry the template comes back unchanged, and even "%D" gets no line number. The
    // casts choose the overload, as a bare nullptr would fit both.
    EXPECT_EQ(ExpandOverlayTemplate(QStringLiteral("%F %D"), 1, static_cast<const TNameFields*>(nullptr)),
              QStringLiteral("%F %D"));
    EXPECT_EQ(ExpandOverlayTemplate(QStringLiteral("%F %D"), 1, static_cast<const TaviFichier*>(nullptr)),
              QStringLiteral("%F %D"));
}

TEST(ShortenPath, StripsTheProgramsSuffixesFromTheFileNameOnly)
{
    // Known suffixes are taken off the end of the base name one after another until an unknown one
    // is met. "clip_type2_ntsc_in" loses "_in", "_ntsc" and "_type2"; "clip_in_holiday" keeps
    // everything, because its last part is not one of them. If the short name is taken, it is
    // numbered as in UniquePath.
    const struct {
        const char* path;
        TPathExists exists;
        const char* expected;
        // The expected answer of CanShortenPath. It cannot be derived from the result:
        // "clip_05_01_2007 10.20.30" would be shortened to "clip", yet the answer is false.
        bool offered;
    } cases[] = {
        {"/v/clip_type2_ntsc_in.avi", Existing({}), "/v/clip.avi", true},
        {"/v/clip_type2_ntsc_in.avi", Existing({"/v/clip.avi"}), "/v/clip_1.avi", true},
        {"/v/clip_type2_ntsc_in.avi", Existing({"/v/clip.avi", "/v/clip_1.avi"}), "/v/clip_2.avi", true},
        {"/v/my_holiday.avi", Existing({}), "/v/my_holiday.avi", false},
        {"/v/clip_(+1jours2h).avi", Existing({}), "/v/clip.avi", true},
        {"/v/clip_(-1mn30s)_16x9.avi", Existing({}), "/v/clip.avi", true},
        {"/v/clip_dvtype2_4x3_pal_type1.avi", Existing({}), "/v/clip.avi", true},
        // Dates and times: the removal runs over them, the command is not offered for them.
        {"/v/clip_05_01_2007 10.20.30.avi", Existing({}), "/v/clip.avi", false},
        {"/v/00.01.02.03_clip_10h.avi", Existing({}), "/v/00.01.02.03_clip.avi", true},
        {"/v/clip_ AM .avi", Existing({}), "/v/clip.avi", true},
        {"/v/clip_pm.avi", Existing({}), "/v/clip.avi", true},
        {"/v/clip_in_holiday.avi", Existing({}), "/v/clip_in_holiday.avi", false},
        {"/v/clip_2_in.avi", Existing({}), "/v/clip.avi", true},
        // The extension keeps its letters.
        {"/v/CLIP_TYPE1.AVI", Existing({}), "/v/CLIP.AVI", true},
        // Never into the folder.
        {"/v/my_x/x.avi", Existing({}), "/v/my_x/x.avi", false},
        {"/v/my_1/x.avi", Existing({}), "/v/my_1/x.avi", false},
        {"/v/a_in/clip.avi", Existing({}), "/v/a_in/clip.avi", false},
        {"/v/a_(b)/clip.avi", Existing({}), "/v/a_(b)/clip.avi", false},
        {"/v/my_x/x_in.avi", Existing({}), "/v/my_x/x.avi", true},
        // Never to an empty name, nor to "." or "..".
        {"/v/_type2.avi", Existing({}), "/v/_type2.avi", false},
        {"/v/_x_in.avi", Existing({}), "/v/_x.avi", true},
        {"/v/._in.", Existing({}), "/v/._in.", false},
        {"/v/clip", Existing({}), "/v/clip", false},
        {"/v/clip_in", Existing({}), "/v/clip", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const QString path = QString::fromUtf8(c.path);
        const QString result = ShortenPath(path, c.exists);
        EXPECT_EQ(result, QString::fromUtf8(c.expected));
        // Whatever is removed, the file must stay where it is, even when a folder name ends like a
        // suffix, as "my_1" does.
        EXPECT_EQ(PathFolder(result), PathFolder(path));
        EXPECT_EQ(CanShortenPath(path), c.offered);
    }
}

// The entry's own texts, as a real entry gives them.
namespace {

// Stands in for the real probe: it reports success for any path without opening the file and hands
// out the results that the fixture filled in.
class PreparedProbe : public IFileProbe {
public:
    TProbeResults prepared;
    bool Probe(const QString&, uint32_t) override { return true; }
    const TProbeResults& Results() const override { return prepared; }
};

// Each test gets a fresh temporary folder, and entries created in it take their properties from
// the prepared probe. The files really exist, so the rules for free names can be checked on disk.
class EntryTemplates : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        TProbeResults& r = probe.prepared;
        r.videoFound = true;
        r.video.avgTimePerFrame = 400000;
        // The size, together with firstWide below, yields the text "720 x 576 (Pal 16x9)" expected
        // later.
        r.video.width = 720;
        r.video.height = 576;
        r.video.compression = 0x64737664; // "dvsd"
        r.videoDuration = 10000000;
        r.audioFound = true;
        r.audio = {1, 2, 48000, 192000, 4, 16, 0};
        r.audioDuration = 10000000;
        r.dvFound = true;
        r.streamCount = 2;
        r.firstDateValid = true;
        r.firstDateTime = At(2024, 7, 8, 19, 55, 58);
        r.firstTimecodeValid = true;
        r.firstTimecode = {0, 0, 2, 17};
        r.firstWide = true;
        // Installed only once the results are complete. The probe still belongs to the fixture, so
        // TearDown has to take the pointer back before the member is destroyed.
        SetFileProbe(&probe);
    }
    void TearDown() override
    {
        SetFileProbe(nullptr);
        Settings().ResetToDefaults();
    }

    // Creates the file on disk before building the entry from its path. The few bytes written are
    // no video; what the entry knows comes from the probe.
    TaviFichier Entry(const QString& name)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not read");
        f.close();
        return TaviFichier(path);
    }

    QTemporaryDir dir;
    PreparedProbe probe;
};

} // namespace

TEST_F(EntryTemplates, TheCodesPrintTheEntry)
{
    TaviFichier entry = Entry(QStringLiteral("Clip.AVI"));
    const QString folder = dir.path() + "/";
    // The bars between the codes become "_" and so mark where each text begins. The extension is
    // printed in lower case although the file is called "Clip.AVI".
    EXPECT_EQ(ExpandNameTemplate(QStringLiteral("%F|%E|%D|%T|%C|%I|%A|%U"), QStringLiteral("yyyymmddhhnnss"), entry),
              folder + QStringLiteral("Clip_.avi_20240708195558_00.00.02.17_dvsd_720 x 576 (Pal 16x9)_")
                  + entry.AudioText() + "_" + QString(entry.DurationText()).replace(':', '.'));
    EXPECT_EQ(ExpandOverlayTemplate(QStringLiteral("%P%F%E %D"), 2, &entry), folder + QStringLiteral("Clip.avi %D2"));

    // The display time shift moves the date.
    entry.SetDisplayShift(1.5, QString());
    // 8 July 19:55:58 plus one and a half days is 10 July 07:55:58, hence "10 07". There is no
    // extension because the template does not ask for one.
    EXPECT_EQ(ExpandNameTemplate(QStringLiteral("%D"), QStringLiteral("dd hh"), entry), folder + "10 07");
}

TEST_F(EntryTemplates, RenameDestinationsByRule)
{
    const TaviFichier entry = Entry(QStringLiteral("clip.avi"));
    const QString folder = dir.path() + "/";
    // A local copy of the defaults: the rules get these values as an argument, so the program's
    // own settings stay as they are.
    TSettingValues s = DefaultSettingValues();
    s.FormatAjouterDatecode = QStringLiteral("dd/mm/yyyy");
    s.TemplateRenommer = QStringLiteral("Video %D%E");
    s.FormatRenommer = QStringLiteral("yyyy/mm/dd hh:nn");

    const struct {
        TNameRule rule;
        // The two rules read their flag in opposite senses: true puts the date before the name,
        // but the timecode after it.
        bool before;
        const char* expected;
    } cases[] = {
        {TNameRule::AjouterDatecode, false, "clip_08_07_2024.avi"},
        {TNameRule::AjouterDatecode, true, "08_07_2024_clip.avi"},
        {TNameRule::AjouterTimecode, false, "00.00.02.17_clip.avi"},
        {TNameRule::AjouterTimecode, true, "clip_00.00.02.17.avi"},
        {TNameRule::Renommer, false, "Video 2024_07_08 19.55.avi"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        // Both flags are set together, as each rule looks at its own. The last rule takes its name
        // from the template alone.
        s.DatecodeAvant = s.TimecodeAvant = c.before;
        EXPECT_EQ(RenameDestination(c.rule, entry, s), folder + QString::fromUtf8(c.expected));
    }

    // A second file of that name takes the next number, on disk.
    QFile(dir.filePath("clip.avi")).copy(dir.filePath("clip_08_07_2024.avi"));
    s.DatecodeAvant = false;
    EXPECT_EQ(RenameDestination(TNameRule::AjouterDatecode, entry, s), folder + "clip_08_07_2024_1.avi");

    // A date format with an open quote cannot be printed. The result is then an empty path, which
    // callers must take as "no destination".
    s.FormatRenommer = QStringLiteral("'unclosed");
    EXPECT_EQ(RenameDestination(TNameRule::Renommer, entry, s), QString());
}

TEST_F(EntryTemplates, ShortenTheEntrysName)
{
    const TaviFichier entry = Entry(QStringLiteral("clip_type2_in.avi"));
    EXPECT_TRUE(CanShortenName(entry));
    EXPECT_EQ(ShortenName(entry), dir.filePath("clip.avi"));
    // Called only for the file it creates: "clip.avi" is now taken on disk, so the same entry gets
    // a numbered name.
    Entry(QStringLiteral("clip.avi"));
    EXPECT_EQ(ShortenName(entry), dir.filePath("clip_1.avi"));
}
