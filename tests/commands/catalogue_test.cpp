// The command catalogue: its look-ups, the commands' conditions and questions, and what each
// command does to the files and the list when the engine runs it over real clips.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "avi/avipatch.h"
#include "avi/riff.h"
#include "cataloguefixtures.h"
#include "commands/shellservices.h"
#include "commands/catalogue.h"
#include "enginefakes.h"
#include "files/fileentry.h"
#include "files/settings.h"

using namespace kalvio;
using namespace kalvio::testing;

namespace {

// Registered while static objects are initialised, hence before the tests run. GoogleTest takes
// ownership of the environment and deletes it; the variable exists only to make the call happen.
[[maybe_unused]] auto* const probeEnvironment = ::testing::AddGlobalTestEnvironment(new TProbeEnvironment);

TEntryFactory VideoEntries()
{
    // The list calls this for a path it is given, so the tests work on real video entries and not
    // on the plain ones that bench.list.Add is used for elsewhere.
    return [](const QString& path) -> std::unique_ptr<TEntry> { return std::make_unique<TAfficherFichier>(path); };
}

// Lists the file as a video entry, selected.
TEntry* ListVideo(TEngineBench& bench, const QString& path)
{
    TEntry* entry = bench.list.AddPath(path, VideoEntries());
    // AddPath puts the new entry at the end, so the last item is the one to select. It is also
    // made the active one, for the commands that work on the active file.
    bench.list.items.back().selected = true;
    bench.list.itemIndex = int(bench.list.items.size()) - 1;
    return entry;
}

// Shell services and settings put back after each test.
class Catalogue : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The application object comes first, then the recorder and the default settings, so that
        // no test touches the real shell or depends on settings left by another.
        EnsureApp();
        ASSERT_TRUE(dir.isValid());
        SetShellServices(&shell);
        Settings().ResetToDefaults();
        catalogue.OnIgnoredFailure = [this](const QString& text, const QString& cause) {
            // The callback may come from a thread other than the test's, so both lists are filled
            // under the lock. A text and its cause are added together and therefore share the same
            // index.
            std::lock_guard lock(mutex);
            ignored << text;
            ignoredCauses << cause;
        };
    }
    void TearDown() override
    {
        // The services are reached through a global pointer to a member of this fixture. It has to
        // be cleared here, before the member is destroyed, or it would point to a dead object in
        // the next test.
        SetShellServices(nullptr);
        Settings().ResetToDefaults();
    }
    QString Path(const QString& name) const { return dir.filePath(name); }
    QStringList Ignored()
    {
        // Returns a copy taken under the lock, so the caller can compare it while commands are
        // still reporting.
        std::lock_guard lock(mutex);
        return ignored;
    }
    QStringList IgnoredCauses()
    {
        std::lock_guard lock(mutex);
        return ignoredCauses;
    }

    // Each test has its own fixture and so its own folder, removed with its contents when the
    // fixture is destroyed. Fixed names such as "dated.avi" therefore never clash between tests.
    QTemporaryDir dir;
    // Stands in for the shell: it notes the calls and answers with its "answer" field, so nothing
    // is started or sent to the trash.
    TRecordingShellServices shell;
    TdmAction catalogue;
    std::mutex mutex;
    QStringList ignored, ignoredCauses;
};

// ---- look-ups --------------------------------------------------------------------------------

TEST_F(Catalogue, ScriptNamesAndCommandNamesFindTheCommands)
{
    // Each row ties a script name to the command it must find and to the kind of value the script
    // has to give with it: none, a text or a number.
    const struct {
        const char* script;
        tCustomCmd* command;
        TActionValue value;
    } cases[] = {
        {"rename", &catalogue.Renommer, TActionValue::None},
        {"adddatecode", &catalogue.AjouterDatecode, TActionValue::None},
        {"addtimecode", &catalogue.AjouterTimecode, TActionValue::None},
        {"shorten", &catalogue.PurgerNom, TActionValue::None},
        {"changefiledate", &catalogue.DateFichier, TActionValue::None},
        {"codec", &catalogue.ModifierCodec, TActionValue::Text},
        {"frequency", &catalogue.FrequenceVideo, TActionValue::Float},
        {"delete", &catalogue.SupprimerFichier, TActionValue::None},
        {"deletescn", &catalogue.SupprimerScn, TActionValue::None},
        {"deletesrt", &catalogue.SupprimerSrt, TActionValue::None},
        {"timedifference", &catalogue.DecalageHoraire, TActionValue::Float},
        {"openf3", &catalogue.OpenFichierF3, TActionValue::None},
        {"openf4", &catalogue.OpenFichierF4, TActionValue::None},
        {"clipvue", &catalogue.Clipvue, TActionValue::None},
        {"defaultplayer", &catalogue.DefaultPlayer, TActionValue::None},
        {"blog", &catalogue.VisitBlog, TActionValue::None},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        // Asked for in capitals, while the table has small letters, to show that case does not
        // matter. The command names are tried the other way round, in small letters.
        const TCommandAction* action = catalogue.ActionByScriptName(QString::fromLatin1(c.script).toUpper());
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(action->command, c.command);
        EXPECT_EQ(action->value, c.value);
        // The way back from the command has to reach the same action object, not merely an equal
        // one.
        EXPECT_EQ(catalogue.ActionOf(c.command), action);
        EXPECT_EQ(catalogue.Command(c.command->Name.toLower()), c.command);
    }
    // Unknown names give a null pointer, which callers have to test for.
    EXPECT_EQ(catalogue.CommandByScriptName("noscriptname"), nullptr);
    EXPECT_EQ(catalogue.Command("nothing"), nullptr);
    // Each command once in the list, each findable by its own name.
    for (tCustomCmd* command : catalogue.cl()) {
        // A command listed twice would count 2 here, and a name shared by two commands would make
        // the look-up below return the wrong one for one of them.
        EXPECT_EQ(std::count(catalogue.cl().begin(), catalogue.cl().end(), command), 1);
        EXPECT_EQ(catalogue.Command(command->Name), command) << command->Name.toStdString();
    }
}

// ---- conditions ------------------------------------------------------------------------------

TEST_F(Catalogue, ConditionsFollowTheEntries)
{
    // Each file stands for one condition: a recording date with a .scn beside it, a type 1 clip
    // with a .srt, a clip without date, a name that contains "_type2", a read-only file, and a
    // file that is no video.
    ASSERT_TRUE(CopyClip(TClip::Dated, Path("dated.avi")));
    ASSERT_TRUE(WriteText(Path("dated.scn"), "scenes"));
    ASSERT_TRUE(CopyClip(TClip::Type1, Path("type1.avi")));
    ASSERT_TRUE(WriteText(Path("type1.srt"), "subtitles"));
    ASSERT_TRUE(CopyClip(TClip::NoDate, Path("nodate.avi")));
    ASSERT_TRUE(CopyClip(TClip::Dated, Path("clip_type2.avi")));
    ASSERT_TRUE(CopyClip(TClip::Dated, Path("locked.avi")));
    ASSERT_EQ(::chmod(QFile::encodeName(Path("locked.avi")).constData(), 0444), 0);
    ASSERT_TRUE(WriteText(Path("notavi.avi"), "not a video"));
    const QString program = Path("viewer");
    ASSERT_TRUE(WriteText(program, "#!/bin/sh\n"));

    // The entries are created after the companions and the permissions are in place, so what they
    // read on creation is already final.
    std::map<QString, std::unique_ptr<TAfficherFichier>> entries;
    for (const char* name : {"dated.avi", "type1.avi", "nodate.avi", "clip_type2.avi", "locked.avi", "notavi.avi"})
        entries[name] = std::make_unique<TAfficherFichier>(Path(name));

    // Visible and enabled are separate answers. Deleting a .scn stays visible for type1.avi, which
    // has none, but is disabled; renaming a clip without date is not even visible. The rate
    // command is enabled for a file that is no video, yet disabled for a type 1 clip.
    const struct {
        tCustomCmd* command;
        const char* file;
        bool visible, enabled;
    } cases[] = {
        {&catalogue.Renommer, "dated.avi", true, true},
        {&catalogue.Renommer, "type1.avi", true, true},
        {&catalogue.Renommer, "nodate.avi", false, false},
        {&catalogue.Renommer, "notavi.avi", false, false},
        {&catalogue.AjouterDatecode, "nodate.avi", false, false},
        {&catalogue.DateFichier, "dated.avi", true, true},
        {&catalogue.DateFichier, "nodate.avi", false, false},
        {&catalogue.AjouterTimecode, "dated.avi", true, true},
        {&catalogue.AjouterTimecode, "notavi.avi", false, false},
        {&catalogue.PurgerNom, "clip_type2.avi", true, true},
        {&catalogue.PurgerNom, "dated.avi", false, false},
        {&catalogue.SupprimerScn, "dated.avi", true, true},
        {&catalogue.SupprimerScn, "type1.avi", true, false},
        {&catalogue.SupprimerSrt, "type1.avi", true, true},
        {&catalogue.SupprimerSrt, "dated.avi", true, false},
        {&catalogue.SupprimerFichier, "dated.avi", true, true},
        {&catalogue.SupprimerFichier, "locked.avi", true, false},
        {&catalogue.FrequenceVideo, "dated.avi", true, true},
        {&catalogue.FrequenceVideo, "type1.avi", true, false},
        {&catalogue.FrequenceVideo, "notavi.avi", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command->Name.toStdString() + " " + c.file);
        // Both start as the opposite of what is expected, so a command that leaves one of them
        // unset fails the test.
        bool visible = !c.visible, enabled = !c.enabled;
        c.command->CheckFile(entries[c.file].get(), visible, enabled);
        EXPECT_EQ(visible, c.visible);
        EXPECT_EQ(enabled, c.enabled);
    }

    // The programs are looked for when asked.
    TAfficherFichier* dated = entries["dated.avi"].get();
    bool visible = false, enabled = true;
    Settings().SetFichierClipvue(Path("absent"));
    catalogue.Clipvue.CheckFile(dated, visible, enabled);
    EXPECT_TRUE(visible);
    EXPECT_FALSE(enabled);
    // Only the setting changes; the entry is the same object as before. The new answer shows that
    // the path is looked up on each check and not kept from the first one.
    Settings().SetFichierClipvue(program);
    catalogue.Clipvue.CheckFile(dated, visible, enabled);
    EXPECT_TRUE(enabled);
}

TEST_F(Catalogue, ProgramsRunOnlyWhenTheirSettingNamesAFile)
{
    TEngineBench bench;
    bench.list.Add(Path("a b.avi"), true);
    bench.list.Add(Path("c.avi"), true);
    const QString program = Path("player");
    ASSERT_TRUE(WriteText(program, "#!/bin/sh\n"));

    Settings().SetFichierF3(Path("absent"));
    // The engine is called directly, because the run is expected to be refused: with the program
    // missing, Run answers false and no call reaches the shell.
    EXPECT_FALSE(bench.engine.Run(&catalogue.OpenFichierF3));
    Settings().SetFichierF3(program);
    ASSERT_TRUE(bench.Run(catalogue.OpenFichierF3));
    // Each path is one argument, spaces and all.
    const std::vector<TRecordingShellServices::Call> expected = {
        {"StartProgram", {program, Path("a b.avi")}},
        {"StartProgram", {program, Path("c.avi")}},
    };
    EXPECT_EQ(shell.Calls(), expected);
    EXPECT_TRUE(Ignored().isEmpty());

    // A program that does not start is only told to whoever listens.
    shell.Clear();
    // From here on the recorder answers that each start failed.
    shell.answer = false;
    // Selects both items again, so that the second run covers the two files whatever the first run
    // left selected.
    for (auto& item : bench.list.items) item.selected = true;
    ASSERT_TRUE(bench.Run(catalogue.OpenFichierF3));
    // The text names the command, not the program behind it, and there is one for each file: the
    // first failure does not stop the run.
    EXPECT_EQ(Ignored(), (QStringList{"Impossible d'ouvrir " + Path("a b.avi") + " avec OpenFichierF3",
                                      "Impossible d'ouvrir " + Path("c.avi") + " avec OpenFichierF3"}));
    // A failed start goes to OnIgnoredFailure only; the engine does not count it as an error.
    EXPECT_TRUE(bench.Events("error").isEmpty());
}

TEST_F(Catalogue, CommandsOpenWhatTheyName)
{
    // The first three commands need no file, the last two act on the active one. The line break in
    // the mail body is written percent-encoded, as it has to be in a mail address link, and must
    // reach the shell in that form.
    const struct {
        tCustomCmd* command;
        TRecordingShellServices::Call call;
    } cases[] = {
        {&catalogue.VisitHomePage, {"ShellOpen", {catalogue.HomePageUrl}}},
        {&catalogue.VisitBlog, {"ShellOpen", {catalogue.BlogUrl}}},
        {&catalogue.SendMail, {"ComposeMail", {catalogue.MailAddress, "A propos de Kalvio", "Bonjour Brezac,%0D%0A"}}},
        {&catalogue.DefaultPlayer, {"ShellOpen", {Path("b.avi")}}},
        {&catalogue.DossierParent, {"ShowInExplorer", {Path("b.avi")}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command->Name.toStdString());
        shell.Clear();
        TEngineBench bench;
        bench.list.Add(Path("a.avi"), true);
        bench.list.Add(Path("b.avi"), true);
        // Both files are selected and the second is active. A single call with b.avi shows that
        // these commands go by the active file, not by the first selected one, and do not run once
        // for each selected file.
        bench.list.itemIndex = 1; // the active file
        ASSERT_TRUE(bench.Run(*c.command));
        const std::vector<TRecordingShellServices::Call> expected = {c.call};
        EXPECT_EQ(shell.Calls(), expected);
    }
}

// ---- questions -------------------------------------------------------------------------------

TEST_F(Catalogue, DeleteQuestionsKeepTo254Characters)
{
    const QString head = "Voulez-vous vraiment supprimer le fichier ";
    const QString tail = " ?\r\nSi oui, il sera envoyé à la corbeille.";
    const QString shortForm = "Voulez-vous vraiment supprimer ce fichier?\r\nSi oui, il sera envoyé à la corbeille.";
    // Both parts are 42 characters long, which leaves 254 - 84 = 170 for the name. A name of 166
    // letters plus ".avi" fills the limit exactly; one letter more would make 255, and the
    // question falls back to the form without a name.
    const int room = 254 - int(head.size() + tail.size()); // the longest name the full question takes
    const struct {
        tCustomCmd* command;
        // An empty shownName means that the short form is expected. For the .scn and .srt commands
        // the question shows the companion's name, so the length that counts is the companion's,
        // which equals the video's because the extensions are equally long.
        QString entryName, shownName;
    } cases[] = {
        {&catalogue.SupprimerFichier, "Clip.AVI", "Clip.AVI"},
        {&catalogue.SupprimerScn, "Clip.AVI", "Clip.scn"},
        {&catalogue.SupprimerSrt, "Clip.AVI", "Clip.srt"},
        {&catalogue.SupprimerFichier, QString(room - 4, 'x') + ".avi", QString(room - 4, 'x') + ".avi"},
        {&catalogue.SupprimerFichier, QString(room - 3, 'x') + ".avi", QString()},
        {&catalogue.SupprimerScn, QString(room - 4, 'x') + ".avi", QString(room - 4, 'x') + ".scn"},
        {&catalogue.SupprimerSrt, QString(room - 3, 'x') + ".avi", QString()},
    };
    TCommandEngine engine;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command->Name.toStdString() + " " + c.entryName.toStdString());
        // No such file is created: the question is made from the entry's path alone.
        TAbstractListFichier entry("/v/" + c.entryName);
        EXPECT_FALSE(c.command->VerifyFile(&entry, {}, 1, engine)); // always asked
        const QString text = c.command->OnFileConFirmation(&entry, {}, engine, 1);
        EXPECT_EQ(text, c.shownName.isEmpty() ? shortForm : head + c.shownName + tail);
        EXPECT_LE(text.size(), 254);
    }
}

TEST_F(Catalogue, DateQuestionShowsTheDatesAndTheShiftedDatecode)
{
    // 204 characters with the extension, too long to be quoted, so the question says "ce fichier"
    // as the delete questions do.
    const QString longName = QString(200, 'n') + ".avi";
    for (const QString& name : {QStringLiteral("dated.avi"), longName}) {
        SCOPED_TRACE(name.size());
        ASSERT_TRUE(CopyClip(TClip::Dated, Path(name)));
        QFile file(Path(name));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        // Set before the entry is created, so that the modification date in the question is a
        // known one.
        ASSERT_TRUE(file.setFileTime(QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5)), QFileDevice::FileModificationTime));
        file.close();
        TAfficherFichier entry(Path(name));
        // A day and a half. The clip's datecode is 08/07/2024 19:55:58, so the new date is
        // 10/07/2024 07:55:58, past two midnights.
        entry.SetDisplayShift(1.5, QString());
        TCommandEngine engine;
        const QString text = catalogue.DateFichier.OnFileConFirmation(&entry, {}, engine, 1);
        // The test does not choose the creation date, so only its layout is checked; the other two
        // dates are compared digit by digit.
        const QString dates = "Date de création actuelle: \\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d:\\d\\d\r\n"
                              "Date de modification actuelle:  02/01/2020 03:04:05\r\n"
                              "Nouvelle date : 10/07/2024 07:55:58";
        const QString head = name == longName
                                 ? "Voulez-vous vraiment modifier les dates de ce fichier\\?\r\n\r\n"
                                 : "Voulez-vous vraiment modifier les dates du fichier 'dated\\.avi'\r\n\r\n";
        // Anchored at both ends, so text before or after the expected lines makes the match fail.
        EXPECT_TRUE(QRegularExpression("^" + head + dates + "$").match(text).hasMatch()) << text.toStdString();
    }
}

TEST_F(Catalogue, CodecAndRateQuestionsNameOldAndNewValues)
{
    ASSERT_TRUE(CopyClip(TClip::Type1, Path("type1.avi")));
    ASSERT_TRUE(CopyClip(TClip::Dated, Path("dated.avi")));
    TAfficherFichier type1(Path("type1.avi")), dated(Path("dated.avi"));
    TCommandEngine engine;
    // The old codec is read from the clip, the new one is the parameter as typed. The file is
    // named without its folder.
    EXPECT_EQ(catalogue.ModifierCodec.OnFileConFirmation(&type1, {"CDVC"}, engine, 1),
              "Voulez-vous changer le codec \"dvsd\" de type1.avi en \"CDVC\" ?");
    // A comma, a point, and blanks with a trailing zero all have to be read as the same number,
    // which is shown with a comma and without needless zeros.
    for (const char* rate : {"29,97", "29.97", " 29.970 "})
        EXPECT_EQ(catalogue.FrequenceVideo.OnFileConFirmation(&dated, {rate}, engine, 1),
                  "Voulez-vous changer la fréquence 25 de dated.avi en 29,97 ?");
}

// ---- texts of values -------------------------------------------------------------------------

TEST(CatalogueTexts, ValuesAndShifts)
{
    // Numbers become text with a decimal comma and no padding. 1/24 keeps as many digits as it
    // takes to read back the same double, so a shift loses nothing on its way through a parameter.
    const struct {
        double value;
        const char* parameter;
    } values[] = {{29.97, "29,97"}, {25, "25"}, {-0.5, "-0,5"}, {1.0 / 24, "0,041666666666666664"}};
    for (const auto& v : values) EXPECT_EQ(FloatParameter(v.value), v.parameter);

    // The values are in days. Whole hours below a day are given as hours, negative ones included:
    // 0.5 is "12 heures". Anything else is split up: 90 / 86400 is 90 seconds, hence "0 jours 00h
    // 01m 30s", and 26 hours become "1 jours 02h 00m 00s" although they are whole hours.
    const struct {
        double days;
        const char* text;
    } shifts[] = {
        {-2.0 / 24, "-2 heures"},
        {1 + 2.0 / 24, "1 jours 02h 00m 00s"},
        {90.0 / 86400, "0 jours 00h 01m 30s"},
        {0, "0 heures"},
        {0.5, "12 heures"},
        {0.5 + 1.0 / 1440, "0 jours 12h 01m 00s"},
    };
    for (const auto& s : shifts) EXPECT_EQ(TimeShiftText(s.days), s.text) << s.days;
}

// ---- in-place changes ------------------------------------------------------------------------

// Gives the file an access time an hour ahead, past its last write and its last change, so that
// reading it (building its entry) leaves the access time as it is on a "relatime" mount;
// answers that access time.
QDateTime RecentAccess(const QString& path)
{
    // Made from whole seconds, so that it has no fraction and can be compared for equality with
    // the time read back later.
    const QDateTime accessed = QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch() + 3600);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadWrite));
    EXPECT_TRUE(file.setFileTime(QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5)), QFileDevice::FileModificationTime));
    EXPECT_TRUE(file.setFileTime(accessed, QFileDevice::FileAccessTime));
    return accessed;
}

uint32_t Le32At(const QByteArray& bytes, int64_t position)
{
    // Positions outside the bytes give 0, including a negative one and one whose four bytes would
    // run past the end. With 10 bytes, 6 is the last valid position.
    if (position < 0 || position + 4 > bytes.size()) return 0;
    return riff::le32(reinterpret_cast<const uint8_t*>(bytes.constData()) + position);
}

// The positions where two byte strings of the same length differ.
std::vector<int64_t> Differences(const QByteArray& a, const QByteArray& b)
{
    // The positions come out in rising order, which the callers rely on when they compare lists.
    // Bytes beyond the shorter string are not looked at, so a change of length does not show here.
    std::vector<int64_t> out;
    for (int64_t i = 0; i < std::min(a.size(), b.size()); ++i)
        if (a.at(qsizetype(i)) != b.at(qsizetype(i))) out.push_back(i);
    return out;
}

TEST_F(Catalogue, CodecIsWrittenAfterTheFileIsReleased)
{
    // A value shorter than four characters is filled with zero bytes and a longer one is cut: "ab"
    // is stored with two zeros behind it, "dsvd-long" as "dsvd".
    const struct {
        TClip clip;
        const char* value;
        uint32_t code;
        bool bitmapToo; // type 2 has a bitmap header that names the codec as well
    } cases[] = {
        {TClip::Type1, "CDVC", riff::fourcc("CDVC"), false},
        {TClip::Dated, "ab", riff::fourcc("ab\0\0"), true},
        {TClip::Dated, "dsvd-long", riff::fourcc("dsvd"), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        const QString path = Path("clip.avi");
        // All passes use the same path. The file is read-only at the end of a pass, so the loop
        // gives the write permission back before the next copy is made over it.
        ASSERT_TRUE(CopyClip(c.clip, path));
        // A read-only file is changed all the same and stays read-only.
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0444), 0);
        const QByteArray before = ReadAll(path);
        // The positions are taken before the change and remain valid after it, since the codec is
        // overwritten in place.
        const TAviFieldPositions fields = LocateAviFields(path);
        uint32_t codeWhenReleased = 0;
        // Notes the codec at the moment the player is asked to let go of the file. It must still
        // be the old one, for a write before the release could meet a file that is still open. The
        // starting value 0 makes the test fail if the callback is never called.
        catalogue.ReleasePlaybackFile = [&](const QString& released) {
            EXPECT_EQ(released, path);
            codeWhenReleased = ReadAviCodec(path);
        };

        TEngineBench bench;
        bench.user.answers = {TAnswer::Yes};
        ListVideo(bench, path);
        const QStringList params{c.value};
        ASSERT_TRUE(bench.Run(catalogue.ModifierCodec, &params));

        EXPECT_EQ(codeWhenReleased, riff::fourcc("dvsd"));
        const QByteArray after = ReadAll(path);
        std::vector<int64_t> expected;
        // The stream header comes before the format in the file, so adding the codec positions
        // first keeps the list in rising order, as Differences returns its own.
        for (int i = 0; i < 4; ++i) expected.push_back(fields.codecPosition + i);
        if (c.bitmapToo)
            for (int i = 0; i < 4; ++i) expected.push_back(fields.compressionPosition + i);
        std::vector<int64_t> changed = Differences(before, after);
        // Bytes already equal to the new code do not show as differences.
        std::erase_if(expected, [&](int64_t p) { return before.at(qsizetype(p)) == after.at(qsizetype(p)); });
        // From "dvsd" to "dsvd" only the two middle letters change, so four of the eight expected
        // positions remain. Any other byte touched in the file would show up as an extra position.
        EXPECT_EQ(changed, expected);
        // Checks the full value as well, because the comparison above says where bytes changed but
        // not what they became.
        EXPECT_EQ(Le32At(after, fields.codecPosition), c.code);
        if (c.bitmapToo) {
            EXPECT_EQ(Le32At(after, fields.compressionPosition), c.code);
        }
        // The permission lifted for the write has to be taken away again afterwards.
        EXPECT_FALSE(QFileInfo(path).permissions() & QFileDevice::WriteOwner);
        EXPECT_EQ(bench.list.log.filter("reload").size(), 1);
        ::chmod(QFile::encodeName(path).constData(), 0644);
    }
    EXPECT_TRUE(Ignored().isEmpty());
}

// A rate that cannot be read is found out only after the user has agreed. The file stays byte for
// byte the same, the run still counts as done and the entry is reloaded as after a success; the
// failure and its cause reach only OnIgnoredFailure.
TEST_F(Catalogue, RateFailuresAreSwallowedAndTheEntryReloaded)
{
    const QString path = Path("dated.avi");
    ASSERT_TRUE(CopyClip(TClip::Dated, path));
    const QByteArray before = ReadAll(path);
    TEngineBench bench;
    bench.user.answers = {TAnswer::Yes};
    ListVideo(bench, path);
    const QStringList params{"pas un nombre"};
    ASSERT_TRUE(bench.Run(catalogue.FrequenceVideo, &params));
    EXPECT_EQ(ReadAll(path), before);
    EXPECT_EQ(bench.list.log.filter("reload").size(), 1);
    EXPECT_TRUE(bench.Events("error").isEmpty());
    EXPECT_EQ(Ignored(), QStringList{"Impossible de modifier la fréquence vidéo de " + path});
    EXPECT_EQ(IgnoredCauses(), QStringList{"Fréquence illisible : \"pas un nombre\""});
}

TEST_F(Catalogue, FileDateIsTheShiftedDatecodeAndTheAccessTimeStays)
{
    const QString path = Path("dated.avi");
    ASSERT_TRUE(CopyClip(TClip::Dated, path));
    // Done before the entry is created: creating it reads the file, and the access time must not
    // move because of that.
    const QDateTime accessed = RecentAccess(path);

    TEngineBench bench;
    bench.user.answers = {TAnswer::Yes};
    TEntry* entry = ListVideo(bench, path);
    // Half a day on top of the datecode 08/07/2024 19:55:58 gives 09/07/2024 07:55:58, the
    // modification time expected below.
    dynamic_cast<TaviFichier*>(entry)->SetDisplayShift(0.5, QString());
    bool released = false;
    catalogue.ReleasePlaybackFile = [&](const QString&) { released = true; };
    ASSERT_TRUE(bench.Run(catalogue.DateFichier));

    const QFileInfo info(path);
    // The player has to let go of the file for a change of date too, not only when its contents
    // are written.
    EXPECT_TRUE(released);
    EXPECT_EQ(info.lastModified(), QDateTime(QDate(2024, 7, 9), QTime(7, 55, 58)));
    // File times are usually set in pairs, so changing the modification time must hand the old
    // access time back unchanged.
    EXPECT_EQ(info.lastRead(), accessed);
    EXPECT_EQ(bench.list.log.filter("reload").size(), 1);
}

TEST_F(Catalogue, TimeShiftGoesToTheEntry)
{
    // A value that is no number is refused: the entry keeps its shift.
    const struct {
        // The first three rows are readable numbers, with either decimal sign. The last two, a
        // word and an empty text, must be refused and not be taken for a shift of 0.
        const char* parameter;
        double shift;
        const char* text;
        bool refused;
    } cases[] = {{"0,5", 0.5, "12 heures", false},
                 {"0.5", 0.5, "12 heures", false},
                 {"-0.25", -0.25, "-6 heures", false},
                 {"illisible", 3, "3 jours", true},
                 {"", 3, "3 jours", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.parameter);
        const QString path = Path("v.avi");
        // The contents are no video: the command works on the entry alone and does not need the
        // file to be readable as a clip.
        ASSERT_TRUE(WriteText(path, "not read"));
        TEngineBench bench;
        auto* entry = dynamic_cast<TaviFichier*>(ListVideo(bench, path));
        // A starting shift other than zero, so that a refused value that reset the entry would be
        // noticed.
        entry->SetDisplayShift(3, "3 jours");
        const QStringList params{c.parameter};
        // The run counts as done for the refused values too; the refusal appears only as an error
        // event, with its cause.
        ASSERT_TRUE(bench.Run(catalogue.DecalageHoraire, &params));
        // The command asks nothing, since it changes no file.
        EXPECT_TRUE(bench.user.questions.empty());
        EXPECT_DOUBLE_EQ(entry->DisplayShift(), c.shift);
        EXPECT_EQ(entry->DisplayShiftText(), c.text);
        EXPECT_EQ(bench.Events("error").size(), c.refused ? 1 : 0) << bench.Events("error").join('\n').toStdString();
        if (c.refused)
            EXPECT_EQ(bench.causes, QStringList{QStringLiteral("Décalage illisible : \"%1\"").arg(c.parameter)});
    }
}

// ---- deletions -------------------------------------------------------------------------------

TEST_F(Catalogue, DeletingSendsTheFileToTheTrashAndTheEntryLeaves)
{
    for (bool trashed : {true, false}) {
        SCOPED_TRACE(trashed);
        shell.Clear();
        shell.answer = trashed;
        TEngineBench bench;
        // One answer serves both files: after "yes to all" the second one is deleted without
        // another question, hence the single question counted below.
        bench.user.answers = {TAnswer::YesToAll};
        bench.list.Add(Path("Clip.AVI"), true);
        bench.list.Add(Path("other.avi"), true);
        ASSERT_TRUE(bench.Run(catalogue.SupprimerFichier));
        // The path exactly as listed: on this file system "clip.avi" would be another file.
        const std::vector<TRecordingShellServices::Call> expected = {{"RecycleFile", {Path("Clip.AVI")}},
                                                                     {"RecycleFile", {Path("other.avi")}}};
        EXPECT_EQ(shell.Calls(), expected);
        // An entry leaves the list only when the shell says that the file went to the trash. After
        // a refusal both stay listed.
        EXPECT_EQ(bench.list.Paths().size(), trashed ? 0 : 2);
        EXPECT_EQ(bench.user.questions.size(), 1u);
        EXPECT_EQ(bench.Events("error").size(), 0);
    }
    // The fixture's list runs across both passes. The two failures come from the pass in which the
    // shell refused, one for each file, and the successful pass added none.
    EXPECT_EQ(Ignored().size(), 2);
}

TEST_F(Catalogue, DeletingCompanionFilesReportsStartAndFailure)
{
    const QString video = Path("Clip.AVI");
    // The shell only records the calls, so these three files survive each pass and are created
    // once for all four.
    ASSERT_TRUE(WriteText(video, "not read"));
    ASSERT_TRUE(WriteText(Path("Clip.scn"), "scenes"));
    ASSERT_TRUE(WriteText(Path("Clip.srt"), "subtitles"));
    const struct {
        tCustomCmd* command;
        const char* companion;
        const char* start;
        const char* failure;
    } cases[] = {
        {&catalogue.SupprimerScn, "Clip.scn", "En train de supprimer le fichier scn de Clip.AVI",
         "Erreur en supprimant le fichier scn de "},
        {&catalogue.SupprimerSrt, "Clip.srt", "En train de supprimer le fichier srt de Clip.AVI",
         "Erreur pendant la suppression du fichier srt de "},
    };
    for (const auto& c : cases) {
        // Each command runs once with a shell that agrees and once with one that refuses. The
        // start message appears in both cases, since it is sent before the outcome is known.
        for (bool trashed : {true, false}) {
            SCOPED_TRACE(std::string(c.companion) + (trashed ? " trashed" : " kept"));
            shell.Clear();
            shell.answer = trashed;
            TEngineBench bench;
            bench.user.answers = {TAnswer::Yes};
            ListVideo(bench, video);
            ASSERT_TRUE(bench.Run(*c.command));
            // Only the companion goes to the trash; the video it belongs to must not be among the
            // calls.
            const std::vector<TRecordingShellServices::Call> expected = {{"RecycleFile", {Path(c.companion)}}};
            EXPECT_EQ(shell.Calls(), expected);
            EXPECT_EQ(bench.Events("message"), QStringList{QString("message ") + c.start});
            if (trashed) {
                EXPECT_TRUE(bench.Events("error").isEmpty());
                EXPECT_EQ(bench.list.log.filter("reload").size(), 1);
            } else {
                // The start message names the video without its folder, the error with its full
                // path. Unlike a failed deletion of the video itself, this one is reported as an
                // error of the engine.
                EXPECT_EQ(bench.Events("error"), QStringList{QString("error 1 ") + c.failure + video});
                // The companion is still there, so the entry has nothing new to show and is not
                // reloaded.
                EXPECT_TRUE(bench.list.log.filter("reload").isEmpty());
            }
        }
    }
}

TEST_F(Catalogue, EmptyingTheListRemovesEveryEntry)
{
    TEngineBench bench;
    // None of the entries is selected, yet all of them have to go: the command works on the whole
    // list.
    for (const char* name : {"a.avi", "b.avi", "c.avi"}) bench.list.Add(Path(name), false);
    ASSERT_TRUE(bench.Run(catalogue.ViderListe));
    EXPECT_TRUE(bench.list.items.empty());
    EXPECT_EQ(bench.list.log.filter("remove").size(), 3);
    // The engine may work on another thread, but it must change the list on the main one only.
    EXPECT_EQ(bench.list.offMainCalls, 0);
    // The display is brought up to date once, at the end.
    EXPECT_EQ(bench.list.log.mid(bench.list.log.size() - 3), (QStringList{"active", "counts", "enable"}));
}

// ---- renames ---------------------------------------------------------------------------------

TEST_F(Catalogue, RenameKeepsTheEntryWithTheVideoWhenACompanionCannotMove)
{
    const QString video = Path("dated.avi");
    ASSERT_TRUE(CopyClip(TClip::Dated, video));
    ASSERT_TRUE(WriteText(Path("dated.scn"), "scenes"));
    ASSERT_TRUE(WriteText(Path("dated.srt"), "subtitles"));
    // The subtitle name the video's new name calls for is taken.
    const QString renamed = Path("00.00.00.00_dated.avi");
    // With this name taken, the video and the .scn can be renamed but the .srt cannot.
    ASSERT_TRUE(WriteText(Path("00.00.00.00_dated.srt"), "someone else's"));

    TEngineBench bench;
    bench.user.answers = {TAnswer::Yes};
    ListVideo(bench, video);
    ASSERT_TRUE(bench.Run(catalogue.AjouterTimecode));

    ASSERT_EQ(bench.user.questions.size(), 1u);
    // The old name is given without its folder, the new one with its full path.
    EXPECT_EQ(bench.user.questions[0].text, "Voulez-vous renommer dated.avi en " + renamed + " ?");
    // The video moves and is not moved back when a companion fails. The .scn follows it, the .srt
    // stays under its old name, and the file that held the wanted name keeps its contents.
    EXPECT_TRUE(QFileInfo::exists(renamed));
    EXPECT_FALSE(QFileInfo::exists(video));
    EXPECT_EQ(ReadAll(Path("00.00.00.00_dated.scn")), "scenes");
    EXPECT_EQ(ReadAll(Path("00.00.00.00_dated.srt")), "someone else's");
    EXPECT_EQ(ReadAll(Path("dated.srt")), "subtitles");
    EXPECT_EQ(bench.Events("error"),
              QStringList{"error 1 Impossible de renommer " + Path("dated.srt") + " en " + Path("00.00.00.00_dated.srt")
                          + " : un fichier de ce nom existe déjà."});
    // The entry follows the video; keeping the old path would leave the list pointing to a file
    // that no longer exists.
    EXPECT_EQ(bench.list.Paths(), QStringList{renamed});
}

// The new name was free when it was checked and taken while the user read the question: the
// file that took it stays as it is, and the video moves to the next free name.
TEST_F(Catalogue, RenameNeverTakesANameThatAppearedAfterItsCheck)
{
    const QString video = Path("dated.avi");
    ASSERT_TRUE(CopyClip(TClip::Dated, video));
    const QByteArray before = ReadAll(video);
    TEngineBench bench;
    bench.user.answers = {TAnswer::Yes};
    // The destination the question names: what follows its last " en ", without " ?".
    auto asked = [&] {
        // The four characters of " en " are skipped and the two of " ?" cut off. The last
        // occurrence is taken because the old name comes earlier in the text.
        const QString text = bench.user.questions.back().text;
        return text.mid(text.lastIndexOf(" en ") + 4).chopped(2);
    };
    // Runs while the question is open, between the check of the name and the rename. The folder
    // must then hold only the video, so the check leaves no placeholder behind, and the test takes
    // the name at that point.
    bench.user.whileAsking = [&] {
        ASSERT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"dated.avi"});
        ASSERT_TRUE(WriteText(asked(), "arrivé entre-temps"));
    };
    ListVideo(bench, video);
    ASSERT_TRUE(bench.Run(catalogue.Renommer));
    ASSERT_EQ(bench.user.questions.size(), 1u);
    // Only one question was asked, so this still gives the name the user agreed to, although the
    // video ended up under another.
    const QString taken = asked();
    EXPECT_EQ(ReadAll(taken), "arrivé entre-temps");
    ASSERT_EQ(bench.list.Paths().size(), 1);
    const QString moved = bench.list.Paths().front();
    EXPECT_NE(moved, taken);
    EXPECT_NE(moved, video);
    // The contents identify the file: the video arrived whole under its new name, and the text
    // written during the question is still under the name it took.
    EXPECT_EQ(ReadAll(moved), before);
    EXPECT_FALSE(QFileInfo::exists(video));
    EXPECT_TRUE(bench.Events("error").isEmpty());
}

TEST_F(Catalogue, RenameOfAVideoWhoseNewNameCannotBeMadeFails)
{
    const QString video = Path("dated.avi");
    ASSERT_TRUE(CopyClip(TClip::Dated, video));
    // The command still runs and asks nothing back about the format: it ends with an error for
    // this file, which keeps its name on disk and in the list.
    Settings().SetFormatRenommer("dd 'open"); // a quote left open: no name
    TEngineBench bench;
    bench.user.answers = {TAnswer::Yes};
    ListVideo(bench, video);
    ASSERT_TRUE(bench.Run(catalogue.Renommer));
    EXPECT_TRUE(QFileInfo::exists(video));
    EXPECT_EQ(bench.Events("error"), QStringList{"error 1 Erreur pendant le renommage de " + video});
    EXPECT_EQ(bench.list.Paths(), QStringList{video});
}

} // namespace
