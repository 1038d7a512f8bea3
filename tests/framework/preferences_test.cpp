// The preferences store: its two back ends (the user's settings file and Kalvio.ini beside the
// program), mode detection and switching, the exit decision, compound values and damaged files.
#include "framework/preferences.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <random>

#include <sys/wait.h>
#include <unistd.h>

#include "framework/inipreferences.h"
#include "framework/regpreferences.h"

using namespace kalvio;

namespace {

// A file that is missing or cannot be opened gives the same empty result as an empty one. A test
// that compares two files has to rule that out, or two failures would look equal.
QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The folder is created first, since a test may have removed it. An existing file is truncated,
// and a short write counts as failure. The file is closed on return, so a store opened next sees
// all the bytes.
bool WriteAll(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QByteArray Utf16Le(const QString& text)
{
    // The mark is given with its length and followed by the text's 16-bit units, two bytes each,
    // in the machine's own byte order. The mark fits them on a little-endian machine.
    QByteArray b("\xFF\xFE", 2);
    b.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    return b;
}

// Each test gets a new fixture and so a new temporary folder, removed with it. Both places a store
// can use lie inside it, so a test neither sees nor touches the user's real preferences.
class PreferencesStore : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // Only the two outer folders are made here. The Brezac folder inside the configuration
        // folder is left out, so its presence later shows what a store has created or removed.
        ASSERT_TRUE(QDir().mkpath(ProgramFolder()));
        ASSERT_TRUE(QDir().mkpath(ConfigFolder()));
    }
    QString ProgramFolder() const { return dir.filePath("program"); }
    QString ConfigFolder() const { return dir.filePath("config"); }
    QString Ini() const { return ProgramFolder() + "/Kalvio.ini"; }
    QString Conf() const { return ConfigFolder() + "/Brezac/Kalvio.conf"; }
    std::unique_ptr<TBrezacPreferences> Make() const
    {
        auto p = std::make_unique<TBrezacPreferences>("Kalvio", PreferencesVersionText(),
                                                      TPreferencesPlaces{ProgramFolder(), ConfigFolder()});
        // The fixed clock and program path make the stamp predictable, so it can be compared as
        // exact text. The store returned has no mode yet: until Start or SetMode is called, writes
        // fail and reads give their defaults.
        p->SetClock([] { return QDateTime(QDate(2026, 12, 16), QTime(10, 20, 30)); });
        p->SetExecutablePath("/opt/kalvio/kalvio");
        return p;
    }
    // A store in that mode, its "UIForm" key open.
    std::unique_ptr<TBrezacPreferences> Open(TSavePreferences mode) const
    {
        auto p = Make();
        // The mode comes first because it selects the store in which the key is then opened.
        p->SetMode(mode);
        p->OpenKey("UIForm");
        return p;
    }
    QTemporaryDir dir;
};

// The mode without a store is left out, as it has nothing to read back.
const TSavePreferences kStores[] = {spRegistre, spPortable};
const char* Name(TSavePreferences m) { return m == spRegistre ? "settings file" : "INI"; }

} // namespace

TEST_F(PreferencesStore, EveryKindOfValueComesBackFromEitherStore)
{
    TIncrustFont font;
    font.name = "DejaVu Sans";
    font.size = -1;
    font.color = 0x00FF8040;
    font.bold = font.strikeOut = true;
    // Both rounds use the same folders. Choosing the INI in the second round deletes the settings
    // file of the first, so the values read there cannot come from the earlier round.
    for (TSavePreferences mode : kStores) {
        SCOPED_TRACE(Name(mode));
        {
            // This store is destroyed at the end of the block, so the values below are read by a
            // second one from what reached the disk and not from memory.
            auto p = Open(mode);
            EXPECT_TRUE(p->WriteString("Texte", "l'été, 100 % = x"));
            EXPECT_TRUE(p->WriteString("Vide", ""));
            EXPECT_TRUE(p->WriteBool("Oui", true));
            // This is the lowest 32-bit integer, written as a subtraction because 2147483648 does
            // not fit in an int and so cannot simply be negated as one.
            EXPECT_TRUE(p->WriteInteger("Entier", -2147483647 - 1));
            EXPECT_TRUE(p->WriteFloat("Reel", 29.97));
            EXPECT_TRUE(p->WriteFloat("Petit", 1.5e-7));
            EXPECT_TRUE(p->WriteRect("Rect", {10, 20, 30, 40}));
            EXPECT_TRUE(p->WriteFont("Police", font));
            QStringList many;
            // Twelve items are enough to reach two-digit entry numbers. Sorted as text, String10
            // would come right after String1, and list[2] would read "item 10" instead of "item
            // 2".
            for (int i = 0; i < 12; ++i) many << QString("item %1").arg(i);
            EXPECT_TRUE(p->WriteStrings("Liste", many));
            p->CloseKey();
        }
        auto p = Make();
        // The new store is told nothing about the mode and has to recognise it from the files left
        // on disk.
        ASSERT_EQ(p->DetectMode(), mode);
        p->Start();
        ASSERT_EQ(p->Mode(), mode);
        ASSERT_TRUE(p->OpenKey("UIForm"));
        EXPECT_EQ(p->ReadString("Texte", "?"), "l'été, 100 % = x");
        EXPECT_EQ(p->ReadString("Vide", "?"), "");
        EXPECT_EQ(p->ReadString("texte", "?"), "l'été, 100 % = x") << "names match without letter case";
        EXPECT_TRUE(p->ReadBool("Oui", false));
        EXPECT_EQ(p->ReadInteger("Entier", 0), -2147483647 - 1);
        EXPECT_DOUBLE_EQ(p->ReadFloat("Reel", 0), 29.97);
        EXPECT_DOUBLE_EQ(p->ReadFloat("Petit", 0), 1.5e-7);
        TBzRect r;
        EXPECT_TRUE(p->ReadRect("Rect", {}, r));
        EXPECT_EQ(r, (TBzRect{10, 20, 30, 40}));
        TIncrustFont f;
        EXPECT_TRUE(p->ReadFont("Police", TIncrustFont{}, f));
        EXPECT_EQ(f, font);
        QStringList list;
        EXPECT_TRUE(p->ReadStrings("Liste", {}, list));
        ASSERT_EQ(list.size(), 12);
        EXPECT_EQ(list[2], "item 2");
        EXPECT_EQ(list[11], "item 11") << "String10 and String11 come after String9";
        EXPECT_EQ(p->ReadString("Absent", "défaut"), "défaut");
    }
}

// The edge cases of the two stores side by side: what differs is the format's own rule.
TEST_F(PreferencesStore, EdgeCasesOfBothStores)
{
    for (TSavePreferences mode : kStores) {
        SCOPED_TRACE(Name(mode));
        auto p = Open(mode);
        // A list written with five items and then two reads back as two.
        p->WriteStrings("Liste", {"1", "2", "3", "4", "5"});
        // The shorter write has to remove the last three entries of the longer one, otherwise the
        // read would still find five.
        p->WriteStrings("Liste", {"a", "b"});
        QStringList list;
        p->ReadStrings("Liste", {"défaut"}, list);
        EXPECT_EQ(list, (QStringList{"a", "b"}));
        // A list written empty reads back empty, not as the default.
        p->WriteStrings("Vide", {});
        p->ReadStrings("Vide", {"défaut"}, list);
        EXPECT_EQ(list, QStringList{});
        // A list never written: the INI store makes its section and reads nothing; the settings
        // file has no such key and gives the default.
        p->ReadStrings("Jamais", {"défaut"}, list);
        EXPECT_EQ(list, mode == spPortable ? QStringList{} : QStringList{"défaut"});
        // A rectangle or a font never written gives the default.
        TBzRect r;
        // The result says whether the value was found; the output is filled with the default all
        // the same, so a caller may use it without looking at the result.
        EXPECT_FALSE(p->ReadRect("PasDeRect", {1, 2, 3, 4}, r));
        EXPECT_EQ(r, (TBzRect{1, 2, 3, 4}));
        TIncrustFont f, def;
        def.name = "Défaut";
        EXPECT_FALSE(p->ReadFont("PasDePolice", def, f));
        EXPECT_EQ(f, def);
    }
}

// Typed reads: a value of another type, or hand-written text, gives the default.
TEST_F(PreferencesStore, TypedReadsOfHandWrittenValues)
{
    struct Case {
        const char* stored;
        bool boolRead;   // ReadBool(name, false) in the INI store
        int intRead;     // ReadInteger(name, 7) in the INI store
        double regFloat; // ReadFloat(name, -1) in the settings file
        bool regBool;    // ReadBool(name, false) in the settings file
        int regInt;      // ReadInteger(name, 7) in the settings file
    };
    const Case cases[] = {
        // INI: only "True"/"False" are Booleans; a present non-number integer reads 0.
        // Settings file: a Boolean reads from 0 or 1 only, an integer only from an integer.
        {"true", false, 0, -1, false, 7}, {"True", true, 0, -1, false, 7},      {"1", false, 1, 1, true, 1},
        {"2", false, 2, 2, false, 2},     {"29.97", false, 0, 29.97, false, 7}, {"abc", false, 0, -1, false, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        {
            // Each writer lives in its own block, so its file is complete on disk before the
            // readers below open it.
            TIniPreferencesMan ini(Ini());
            ini.OpenKey("UIForm", true);
            ini.WriteString("v", c.stored);
        }
        {
            TRegPreferencesMan reg(Conf());
            reg.OpenKey("UIForm", true);
            reg.WriteString("v", c.stored);
        }
        TIniPreferencesMan ini(Ini(), true);
        ini.OpenKey("UIForm", false);
        // The variables start with the default, and a read that finds nothing usable leaves them
        // alone. Take "29.97": the INI store replaces the 7 by 0 because the value is present,
        // while the settings file keeps the 7 and only gives the number as a float.
        bool iniBool = false;
        ini.ReadBool("v", iniBool);
        EXPECT_EQ(iniBool, c.boolRead);
        int iniInt = 7;
        ini.ReadInteger("v", iniInt);
        EXPECT_EQ(iniInt, c.intRead);
        TRegPreferencesMan reg(Conf(), true);
        // The key was written as "UIForm", so opening it as "uiform" also checks that letter case
        // is ignored.
        ASSERT_TRUE(reg.OpenKey("uiform", false));
        bool b = false;
        reg.ReadBool("v", b);
        EXPECT_EQ(b, c.regBool);
        int i = 7;
        reg.ReadInteger("v", i);
        EXPECT_EQ(i, c.regInt);
        double x = -1;
        reg.ReadFloat("v", x);
        EXPECT_DOUBLE_EQ(x, c.regFloat);
        // Both files go before the next row, so each row starts without leftovers.
        QFile::remove(Ini());
        QFile::remove(Conf());
    }
    // The INI store writes floats with a decimal comma and reads a point as no number.
    {
        TIniPreferencesMan ini(Ini());
        ini.WriteString("point", "29.97");
        ini.WriteFloat("virgule", 29.97);
        double x = -1;
        // The read reports success because the name exists, yet the text with a point is no number
        // here and gives 0 in place of the -1 set before.
        EXPECT_TRUE(ini.ReadFloat("point", x));
        EXPECT_EQ(x, 0);
        EXPECT_TRUE(ini.ReadFloat("virgule", x));
        EXPECT_DOUBLE_EQ(x, 29.97);
        EXPECT_TRUE(ini.Lines().contains("virgule=29,97"));
    }
}

TEST_F(PreferencesStore, NamesKeepTheirFirstSpellingInTheSettingsFile)
{
    {
        TRegPreferencesMan reg(Conf());
        ASSERT_TRUE(reg.OpenKey("UIForm", true));
        reg.WriteInteger("SortIndexId", 1);
        // The second spelling addresses the same value: it changes 1 to 2 but adds no name, and
        // the first spelling stays in the file.
        reg.WriteInteger("SORTINDEXID", 2);
        // A key is opened relative to the current one, so "Sous" is created inside "UIForm". A
        // single CloseKey steps back to "UIForm", whose value names are then listed.
        ASSERT_TRUE(reg.OpenKey("Sous", true));
        reg.CloseKey();
        QStringList names;
        reg.GetValueNames(names);
        EXPECT_EQ(names, QStringList{"SortIndexId"});
        reg.CloseKey();
        EXPECT_TRUE(reg.OpenKey("uiform\\SOUS", false)) << "a key path in any letter case";
        // The path is given back in the spelling it was opened with and not in the stored one.
        EXPECT_EQ(reg.CurrentPath(), "uiform\\SOUS");
        EXPECT_FALSE(reg.OpenKey("absent", false));
        EXPECT_EQ(reg.CurrentPath(), "uiform\\SOUS") << "a key that cannot be opened leaves the current one";
    }
    // A second, read-only store reads what the first one left on disk.
    TRegPreferencesMan reg(Conf(), true);
    reg.OpenKey("UIForm", false);
    int v = 0;
    EXPECT_TRUE(reg.ReadInteger("sortindexid", v));
    EXPECT_EQ(v, 2);
    QStringList keys;
    reg.GetKeyNames(keys);
    EXPECT_EQ(keys, QStringList{"Sous"});
    EXPECT_FALSE(reg.WriteInteger("x", 1)) << "a read-only store writes nothing";
}

TEST_F(PreferencesStore, ProgramWritesTheIniFormatExactly)
{
    auto p = Make();
    p->SetMode(spPortable);
    // The stamp is written before any key is opened, so it belongs to the root and not to
    // "UIForm".
    p->WriteStamp(p->Version());
    p->OpenKey("UIForm");
    // The leading space is part of the value and must be in the file.
    p->WriteString("FormatAfficherDatecode", " dddddd");
    p->WriteBool("mirror", false);
    p->WriteInteger("Volume", 7000);
    p->WriteFloat("Vitesse", 29.97);
    p->WriteStrings("Recent", {"a", "b, c"});
    p->WriteRect("raFormSave", {10, 20, 30, 40});
    TIncrustFont font;
    font.color = 0xFFFF;
    font.size = -1;
    font.bold = font.underline = true;
    p->WriteFont("IncrustFont", font);
    p->WriteString("Titre", "l'été");
    p->CloseKey();
    // Destroying the store completes the file before it is read.
    p.reset();
    const QByteArray expected = ReadAll(QStringLiteral(KALVIO_FRAMEWORK_DATA) + "/expected.ini");
    // Without this check a missing reference file and a missing INI would both read as empty and
    // pass as equal. The comparison itself is byte for byte, so encoding, line ends and the order
    // of the entries count too.
    ASSERT_FALSE(expected.isEmpty());
    EXPECT_EQ(ReadAll(Ini()), expected);
}

TEST_F(PreferencesStore, StampChangesOnEverySave)
{
    for (TSavePreferences mode : kStores) {
        SCOPED_TRACE(Name(mode));
        auto p = Make();
        p->SetMode(mode);
        EXPECT_TRUE(p->WriteStamp(p->Version()));
        EXPECT_EQ(p->ReadString("Version", ""), "Kalvio 8.1.0 fr de Brezac");
        EXPECT_EQ(p->ReadString("Dernière Sauvegarde", ""), "16/12/2026 10:20:30");
        // The later clock shows that a stamp is replaced by the next save. The date 2 January 2027
        // also fixes the form: day first, each part padded to two digits.
        p->SetClock([] { return QDateTime(QDate(2027, 1, 2), QTime(3, 4, 5)); });
        p->WriteStamp(p->Version());
        EXPECT_EQ(p->ReadString("Dernière Sauvegarde", ""), "02/01/2027 03:04:05");
        EXPECT_EQ(p->ReadString("ExeName", ""), "/opt/kalvio/kalvio");
    }
    // Without a mode there is no store: each write reports failure and a read answers with its
    // default.
    auto none = Make();
    EXPECT_FALSE(none->WriteStamp("x"));
    EXPECT_FALSE(none->WriteInteger("x", 1));
    EXPECT_EQ(none->ReadInteger("x", 5), 5);
}

// Start and exit: the mode found, the stores each choice leaves on disk, and the exit question.
TEST_F(PreferencesStore, ModesAtStartAndExit)
{
    // This file shares the Brezac folder with the settings file. It shows that a store deletes its
    // own file only, and that the folder goes only when nothing else is left in it.
    const QString otherProduct = ConfigFolder() + "/Brezac/Clipvue.conf";
    struct Case {
        const char* name;
        bool ini, conf, other;                  // stores present at start
        std::optional<TSavePreferences> choice; // the exit dialog's answer, when it is asked
        TSavePreferences started;               // mode after Start
        bool asked;                             // the dialog was shown
        bool closes;
        bool iniAfter, confAfter, otherAfter, makerAfter;
    };
    // With both stores present the INI decides, so the settings file is deleted and the emptied
    // folder with it; add the other product's file and the folder stays. A dismissed dialog gives
    // no answer, so the window stays open and nothing is written.
    const Case cases[] = {
        {"first start, Normal", false, false, false, spRegistre, spNone, true, true, false, true, false, true},
        {"first start, Portable", false, false, false, spPortable, spNone, true, true, true, false, false, false},
        {"first start, Aucun", false, false, false, spNone, spNone, true, true, false, false, false, false},
        {"first start, dialog closed", false, false, false, std::nullopt, spNone, true, false, false, false, false,
         false},
        {"both stores: the INI wins", true, true, false, std::nullopt, spPortable, false, true, true, false, false,
         false},
        {"settings file only", false, true, false, std::nullopt, spRegistre, false, true, false, true, false, true},
        {"another product's file stays", true, true, true, std::nullopt, spPortable, false, true, true, false, true,
         true},
        {"Aucun keeps another product's file", false, false, true, spNone, spNone, true, true, false, false, true,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All rows share one fixture, so the traces of the previous row are removed before the
        // stores of this one are laid out.
        QFile::remove(Ini());
        QDir(ConfigFolder() + "/Brezac").removeRecursively();
        // Each origin has its own Volume: 1 in the INI, 2 in the settings file and 3 from the
        // save. The number read therefore tells which store was used.
        if (c.ini) ASSERT_TRUE(WriteAll(Ini(), Utf16Le("[]\r\n\r\n[UIForm]\r\nVolume=1\r\n")));
        if (c.conf) ASSERT_TRUE(WriteAll(Conf(), "[UIForm]\nVolume=2\n"));
        if (c.other) ASSERT_TRUE(WriteAll(otherProduct, "[General]\nexename=/opt/clipvue\n"));
        auto p = Make();
        QList<TSavePreferences> modes;
        p->OnChangeMode = [&](TSavePreferences m) { modes << m; };
        int loads = 0, saves = 0;
        p->OnLoadPrefs = [&](TBrezacPreferences&) { ++loads; };
        p->OnSavePrefs = [&](TBrezacPreferences& prefs) {
            ++saves;
            prefs.OpenKey("UIForm");
            prefs.WriteInteger("Volume", 3);
            prefs.CloseKey();
        };
        bool shown = false;
        p->Start([&] { EXPECT_EQ(loads, 0) << "the owner's own handler runs before the load"; });
        EXPECT_EQ(p->Mode(), c.started);
        // The load handler runs once even when no store was found, so the owner can rely on it at
        // every start.
        EXPECT_EQ(loads, 1);
        if (c.started != spNone) {
            p->OpenKey("UIForm");
            EXPECT_EQ(p->ReadInteger("Volume", 0), c.started == spPortable ? 1 : 2);
            p->CloseKey();
        }
        // The dialog is passed in as a function, which records that it was called and returns the
        // row's answer. It is expected only where Start found no store.
        const bool closes = p->QueryClose([&](const QString& caption) {
            shown = true;
            EXPECT_EQ(caption, "Enregistrement des préférences de Kalvio");
            return c.choice;
        });
        EXPECT_EQ(shown, c.asked);
        EXPECT_EQ(closes, c.closes);
        // The mode is read after QueryClose, so a choice just made in the dialog counts: Normal
        // and Portable are saved at once, Aucun is not.
        EXPECT_EQ(saves, c.closes && p->Mode() != spNone ? 1 : 0);
        // The store is destroyed before the disk is examined, so anything it does at its end is
        // included in the checks.
        p.reset();
        EXPECT_EQ(QFile::exists(Ini()), c.iniAfter);
        EXPECT_EQ(QFile::exists(Conf()), c.confAfter);
        EXPECT_EQ(QFile::exists(otherProduct), c.otherAfter);
        EXPECT_EQ(QDir(ConfigFolder() + "/Brezac").exists(), c.makerAfter);
        if (c.iniAfter || c.confAfter) {
            auto again = Make();
            again->Start();
            again->OpenKey("UIForm");
            EXPECT_EQ(again->ReadInteger("Volume", 0), 3) << "the save went to the store chosen";
            again->CloseKey();
            EXPECT_EQ(again->ReadString("Version", ""), "Kalvio 8.1.0 fr de Brezac");
        }
    }
}

TEST_F(PreferencesStore, ClosedDialogAsksAgainAndRefusingOwnerSavesNothing)
{
    auto p = Make();
    int saves = 0;
    p->OnSavePrefs = [&](TBrezacPreferences&) { ++saves; };
    p->Start();
    int asked = 0;
    EXPECT_FALSE(p->QueryClose([&](const QString&) {
        ++asked;
        return std::nullopt;
    }));
    // The second argument asks the owner whether it may close. Its refusal comes before the
    // dialog, which is why the count of questions stays at 1.
    EXPECT_FALSE(p->QueryClose(
        [&](const QString&) {
            ++asked;
            return std::optional(spNone);
        },
        [] { return false; }));
    EXPECT_EQ(asked, 1) << "a window that refuses to close is not asked about its preferences";
    // An answer at last: the dialog is shown a second time, the chosen store is used and the one
    // save happens here.
    EXPECT_TRUE(p->QueryClose([&](const QString&) {
        ++asked;
        return std::optional(spPortable);
    }));
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(saves, 1);
    EXPECT_TRUE(p->QueryClose([&](const QString&) {
        ++asked;
        return std::optional(spPortable);
    }));
    EXPECT_EQ(saves, 1) << "once saved, a later close saves nothing more";
}

TEST_F(PreferencesStore, ChoosingAModeDeletesTheOtherStoresAtOnce)
{
    auto p = Make();
    p->Start();
    p->SetMode(spRegistre);
    // Choosing the mode creates the file by itself; no value has been written yet.
    EXPECT_TRUE(QFile::exists(Conf()));
    p->SetMode(spPortable);
    EXPECT_FALSE(QFile::exists(Conf()));
    // The settings file was alone in the Brezac folder, so the folder disappears with it.
    EXPECT_FALSE(QDir(ConfigFolder() + "/Brezac").exists());
    p->SetMode(spRegistre);
    EXPECT_FALSE(QFile::exists(Ini()));
    EXPECT_TRUE(QFile::exists(Conf()));
    p->SetMode(spNone);
    EXPECT_FALSE(QFile::exists(Conf()));
    EXPECT_FALSE(QDir(ConfigFolder() + "/Brezac").exists());
}

// Damaged INI files load what they can and never crash; what cannot be read is not replaced.
TEST_F(PreferencesStore, DamagedIniFilesLoad)
{
    QByteArray oddBytes = Utf16Le("[]\r\n\r\n[UIForm]\r\nVolume=5\r\n");
    // A single byte after whole 16-bit units makes the length odd; the text before it must still
    // load.
    oddBytes.append('\x41');
    QByteArray loneSurrogates = Utf16Le("[]\r\n\r\n[UIForm]\r\nVolume=6\r\nTexte=");
    // These are a high surrogate, the letter A and a low surrogate, so neither half has its
    // partner. The length is given because the bytes contain zeros. The line end added next drops
    // its first two bytes, which would put a second mark inside the text.
    loneSurrogates.append("\x00\xD8\x41\x00\x00\xDC", 6);
    loneSurrogates.append(Utf16Le("\r\n").mid(2));
    // The unclosed section line and the bare "Volume" come after the good value and must not
    // disturb the 7.
    QByteArray noEquals = "[]\n\n[UIForm]\nceci n'est pas une valeur\nVolume=7\n[UIForm\nVolume\n";
    QByteArray bigEndian("\xFE\xFF", 2);
    // The big-endian text is built by hand, high byte first, because the helper writes the other
    // order.
    for (QChar ch : QString("[UIForm]\r\nVolume=8\r\n"))
        bigEndian.append(char(ch.unicode() >> 8)).append(char(ch.unicode() & 0xFF));
    // The byte E9 followed by "t" is not valid UTF-8, so the accents can only come out right if
    // the text is read as Windows-1252.
    QByteArray latin1 = "[UIForm]\r\nTexte=\xE9t\xE9\r\nVolume=9\r\n";
    QByteArray utf8Bom = "\xEF\xBB\xBF[UIForm]\nTexte=été\nVolume=10\n";
    QByteArray garbage;
    // The sequence is the same on every run. As 7919 is odd, it passes through all 256 byte
    // values, zero and the line ends included.
    for (int i = 0; i < 4096; ++i) garbage.append(char((i * 7919) & 0xFF));
    struct Case {
        const char* name;
        QByteArray bytes;
        int volume;
        const char* texte;
    };
    // A null text means that Texte is not checked in that row. A volume of -1 is the default
    // handed to the read, so it stands for "no such value".
    const Case cases[] = {
        {"odd byte count", oddBytes, 5, nullptr},  {"lone surrogates", loneSurrogates, 6, nullptr},
        {"lines without =", noEquals, 7, nullptr}, {"UTF-16 big-endian", bigEndian, 8, nullptr},
        {"Windows-1252", latin1, 9, "été"},        {"UTF-8 with its mark", utf8Bom, 10, "été"},
        {"garbage", garbage, -1, nullptr},         {"empty", QByteArray(), -1, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(WriteAll(Ini(), c.bytes));
        auto p = Make();
        p->Start();
        // The mere presence of the INI selects this mode, even when it is empty or unreadable as
        // text.
        ASSERT_EQ(p->Mode(), spPortable);
        p->OpenKey("UIForm");
        EXPECT_EQ(p->ReadInteger("Volume", -1), c.volume);
        if (c.texte) EXPECT_EQ(p->ReadString("Texte", ""), QString::fromUtf8(c.texte));
        p->WriteInteger("Volume", 11);
        p->CloseKey();
        p.reset();
        auto again = Make();
        again->Start();
        again->OpenKey("UIForm");
        EXPECT_EQ(again->ReadInteger("Volume", -1), 11) << "the file was written back";
    }
}

TEST_F(PreferencesStore, IniFileOverTheLimitIsNeitherReadNorReplaced)
{
    {
        QFile f(Ini());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.write(Utf16Le("[]\r\nVolume=3\r\n")) > 0);
        // The file starts with a valid entry and is only one byte over the limit, so the failed
        // read below is due to the size and not to the contents.
        ASSERT_TRUE(f.resize(TIniPreferencesMan::kMaxFileBytes + 1));
    }
    const QByteArray before = ReadAll(Ini());
    {
        TIniPreferencesMan ini(Ini());
        int v = -1;
        EXPECT_FALSE(ini.ReadInteger("Volume", v));
        ini.WriteInteger("Volume", 4);
        EXPECT_FALSE(ini.Save());
    }
    // The bytes are compared after the store has been destroyed, so neither Save nor the end of
    // the store may have touched the file.
    EXPECT_EQ(ReadAll(Ini()), before);
}

// A crash after the new file is written and before it replaces the old one keeps the old one.
TEST_F(PreferencesStore, CrashBeforeRenameKeepsTheOldIni)
{
    {
        TIniPreferencesMan ini(Ini());
        ini.WriteInteger("Volume", 1);
    }
    const QByteArray before = ReadAll(Ini());
    ASSERT_FALSE(before.isEmpty());
    // The child works on the same path but with its own memory, so the store it abandons has no
    // effect on the parent.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        TIniPreferencesMan ini(Ini());
        ini.WriteInteger("Volume", 2);
        // The hook stops the process between writing the new file and renaming it. _exit runs no
        // destructors, as in a crash; it also keeps the child from removing the temporary folder
        // that the parent still needs.
        ini.SetBeforeRenameHook([] { _exit(42); });
        ini.Save();
        // This is reached only if the hook did not run. The parent then sees 0 instead of 42 and
        // fails, so the test cannot pass without the interruption.
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 42) << "the child stopped between writing and renaming";
    EXPECT_EQ(ReadAll(Ini()), before);
    TIniPreferencesMan ini(Ini(), true);
    int v = 0;
    EXPECT_TRUE(ini.ReadInteger("Volume", v));
    EXPECT_EQ(v, 1);
}

TEST(IniText, FloatsLinesAndSections)
{
    // Fifteen significant digits are kept, as for a third. 123456789012345 still appears in full
    // while 1e15 takes an exponent, and on the small side 0.00001 is written out while 0.000001
    // becomes "1E-6".
    const std::pair<double, const char*> floats[] = {
        {29.97, "29,97"}, {-0.5, "-0,5"},       {1e20, "1E20"},     {123456789012345.0, "123456789012345"},
        {1e15, "1E15"},   {0.00001, "0,00001"}, {0.000001, "1E-6"}, {1.0 / 3, "0,333333333333333"},
        {0, "0"},
    };
    for (const auto& [value, text] : floats) {
        EXPECT_EQ(IniFloatText(value), text) << value;
        double back = -1;
        EXPECT_TRUE(ParseIniFloat(text, back));
        // The tolerance is relative because digits beyond the fifteenth are lost: a third comes
        // back about 3.3e-16 off, with 3.3e-15 allowed. For 0 the tolerance is 0, so it must
        // return exactly.
        EXPECT_NEAR(back, value, std::abs(value) * 1e-14) << text;
    }
    // CR LF, LF and CR each end a line, and the pair counts as one break. A break at the very end
    // adds no empty line, while an empty line in the middle is kept.
    EXPECT_EQ(SplitIniLines("a\r\nb\nc\rd\r\n"), (QStringList{"a", "b", "c", "d"}));
    EXPECT_EQ(SplitIniLines("a\r\n\r\nb"), (QStringList{"a", "", "b"}));

    QTemporaryDir dir;
    TIniPreferencesMan ini(dir.filePath("k.ini"));
    // Even without the request to create, opening a key adds its section. B is opened inside A, so
    // two CloseKey calls are needed before C can be made at the root.
    ini.OpenKey("A", false);
    ini.OpenKey("B", false);
    ini.CloseKey();
    ini.CloseKey();
    ini.OpenKey("C", false);
    ini.CloseKey();
    QStringList keys;
    ini.GetKeyNames(keys);
    EXPECT_EQ(keys, (QStringList{"A", "A\\B", "C"}));
    // The names are relative to the open key: from the root the nested one appears as "A\B", from
    // inside A just as "B".
    ini.OpenKey("a", false);
    keys.clear();
    ini.GetKeyNames(keys);
    EXPECT_EQ(keys, QStringList{"B"});
}

// Random bytes, with and without the marks and the structure of an INI file, load and answer.
TEST(IniText, RandomFilesLoadWithoutHarm)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Kalvio.ini");
    // The fixed seed makes every run produce the same files, so a failing round can be repeated by
    // its number.
    std::mt19937 random(16);
    const QByteArray pieces[] = {QByteArray("\xFF\xFE", 2),
                                 QByteArray("\xFE\xFF", 2),
                                 "\xEF\xBB\xBF",
                                 "[",
                                 "]",
                                 "=",
                                 "\r\n",
                                 "\n",
                                 "\r",
                                 "[UIForm]",
                                 "Volume=",
                                 QByteArray("\0", 1),
                                 "\\",
                                 "\xD8",
                                 "\xDC"};
    for (int round = 0; round < 300; ++round) {
        QByteArray bytes;
        // Each file has 0 to 39 parts, an empty one included. About half of them are pieces of
        // real INI structure, so that the reader gets past the first bytes and meets sections and
        // values in odd places.
        const int parts = int(random() % 40);
        for (int i = 0; i < parts; ++i) {
            if (random() % 2)
                bytes += pieces[random() % std::size(pieces)];
            else
                bytes += char(random() % 256);
        }
        ASSERT_TRUE(WriteAll(path, bytes));
        TIniPreferencesMan ini(path);
        QStringList names;
        ini.GetKeyNames(names);
        // Every value is read as all four types and the results are thrown away: the point is that
        // each call returns, whatever the bytes were.
        for (const QString& key : names) {
            ini.OpenKey(key, false);
            QStringList values;
            ini.GetValueNames(values);
            for (const QString& v : values) {
                QString s;
                double d = 0;
                int n = 0;
                bool b = false;
                ini.ReadString(v, s);
                ini.ReadFloat(v, d);
                ini.ReadInteger(v, n);
                ini.ReadBool(v, b);
            }
            // The key is closed before the next name, because names are opened relative to the
            // current key.
            ini.CloseKey();
        }
        // However damaged the file was, a new value must be accepted and read back.
        ini.WriteInteger("Volume", round);
        int back = -1;
        ASSERT_TRUE(ini.ReadInteger("Volume", back));
        ASSERT_EQ(back, round) << "round " << round;
    }
}
