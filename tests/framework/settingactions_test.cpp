// The shared settings as actions: one action per setting, applying through the setter, saving
// and loading, and kalvio-cli reading what the program saved.
#include "framework/settingactions.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include "dvclip.h"
#include "framework/checkaction.h"
#include "framework/preferences.h"
#include "framework/valueactions.h"

using namespace kalvio;
using namespace kalvio::fixtures;

namespace {

// The lookup goes by script name and the cast checks the concrete class. A missing action and one
// of another class therefore both fail the expectation, with the name in the message, and both
// give null.
template <class A> A* Action(TSettingActions& actions, const char* script)
{
    auto* a = dynamic_cast<A*>(actions.ByScriptName(script));
    EXPECT_NE(a, nullptr) << script;
    return a;
}

// A file that can't be opened gives the same empty array as an empty file, so comparing two
// results proves something only once the file is known to have content.
QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST(SettingActions, EverySettingIsOneActionOfItsType)
{
    TSettings settings;
    TSettingActions actions(settings);
    const QStringList names = TSettings::ScriptNames();
    // Equal sizes, together with the row lookup in the loop, pair rows and names one to one as
    // long as no name repeats.
    EXPECT_EQ(SettingRows().size(), names.size());
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        TCustomAbstractAction* a = actions.ByScriptName(name);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->ScriptName(), name);
        // The begin and end iterators come from separate calls, so this relies on SettingRows()
        // returning the same container each time.
        const auto row = std::find_if(SettingRows().begin(), SettingRows().end(),
                                      [&](const TSettingRow& r) { return r.scriptName == name; });
        ASSERT_NE(row, SettingRows().end());
        const TAnySettingField& field = row->field;
        // The field variant holds a pointer to a member of TSettingValues, and the visitor deduces
        // the setting's type from it. Applying .* to a temporary yields an rvalue reference, which
        // decay_t strips so that the comparison with bool sees the plain type.
        const bool typed = std::visit(
            [&](const auto& f) {
                using T = std::decay_t<decltype(TSettingValues{}.*f.member)>;
                // A bool setting may be served by either of two action classes; any other type
                // must have the TValueAction of exactly that type.
                if constexpr (std::is_same_v<T, bool>)
                    return dynamic_cast<TCheckAction*>(a) || dynamic_cast<TBooleanAction*>(a);
                else
                    return dynamic_cast<TValueAction<T>*>(a) != nullptr;
            },
            field);
        EXPECT_TRUE(typed);
    }
    // The loop proves that no setting lacks an action; this count proves that there is no action
    // beyond them.
    EXPECT_EQ(actions.Actions().size(), names.size());
}

// Applying calls the setter and keeps what it kept; the option controls would then show it.
TEST(SettingActions, ApplyKeepsWhatTheSettingKept)
{
    TSettings settings;
    TSettingActions actions(settings);
    auto* volume = Action<TIntegerAction>(actions, "Volume");
    auto* duree = Action<TIntegerAction>(actions, "FormatDuree");
    auto* format = Action<TWidestringAction>(actions, "FormatAfficherDatecode");
    // This action is triggered rather than given a value, so its case relies on it starting
    // checked, with the list on the left.
    auto* mirror = Action<TCheckAction>(actions, "mirror");
    auto* avant = Action<TBooleanAction>(actions, "DatecodeAvant");
    auto* font = Action<TFontAction>(actions, "IncrustFont");
    QList<int> shown;
    // This handler records what subscribers receive: 12000 must arrive as 10000, then 2500
    // unchanged.
    volume->OnAfterApply = [&](const int& v) { shown << v; };
    struct Case {
        const char* what;
        std::function<void()> apply;
        std::function<bool()> check;
    };
    TIncrustFont courier;
    courier.name = "Courier";
    courier.size = -1;
    // The cases share one settings object and run in order. The refused duration format expects 2
    // because the case before it stored 2, so moving or removing that case changes the expected
    // result.
    const Case cases[] = {
        {"volume clamped", [&] { volume->SetValue(12000); },
         [&] { return settings.Volume() == 10000 && volume->Value() == 10000; }},
        {"volume by switch", [&] { volume->ApplyText("2500"); },
         [&] { return settings.Volume() == 2500 && volume->Value() == 2500; }},
        {"duration format", [&] { duree->SetValue(2); },
         [&] { return settings.FormatDuree() == 2 && duree->Value() == 2; }},
        {"duration format refused", [&] { duree->SetValue(5); },
         [&] { return settings.FormatDuree() == 2 && duree->Value() == 2; }},
        {"date format", [&] { format->ApplyText("dddddd"); },
         [&] { return settings.FormatAfficherDatecode() == "dddddd"; }},
        {"list on the right", [&] { mirror->trigger(); },
         [&] { return !settings.ListeGauche() && !mirror->Checked(); }},
        {"date first", [&] { avant->ApplyText("vrai"); }, [&] { return settings.DatecodeAvant(); }},
        {"font", [&] { font->SetValue(courier); }, [&] { return settings.IncrustFont() == courier; }},
    };
    for (const Case& c : cases) {
        c.apply();
        EXPECT_TRUE(c.check()) << c.what;
    }
    EXPECT_EQ(shown, (QList<int>{10000, 2500})) << "later handlers see the kept value";
}

TEST(SettingActions, SavedSettingsComeBackAndMuteIsOnlyShown)
{
    QTemporaryDir dir;
    // The first place is the program's directory, used by the portable store, and the second is
    // the configuration directory. Both halves of the test must use the same pair.
    const TPreferencesPlaces places{dir.path(), dir.filePath("config")};
    {
        // The inner scope destroys the first settings, actions and preferences, so the values
        // checked afterwards can only have come back through the store.
        TSettings settings;
        TSettingActions actions(settings);
        TBrezacPreferences prefs("Kalvio", PreferencesVersionText(), places);
        prefs.SetMode(spPortable);
        Action<TIntegerAction>(actions, "Volume")->SetValue(3000);
        Action<TWidestringAction>(actions, "SortIndexId")->SetValue("datecode");
        Action<TCheckAction>(actions, "mute")->SetChecked(true);
        Action<TIntegerAction>(actions, "RatioDV")->SetValue(1);
        // A setting changed without its action (kalvio-cli's --set) is what gets saved.
        settings.SetIntervalle(45);
        // Saving writes into the open section, so loading has to open the same one.
        prefs.OpenKey(kMainWindowSection);
        EXPECT_TRUE(actions.SaveAllToPrefs(prefs));
        prefs.CloseKey();
    }
    TSettings settings;
    TSettingActions actions(settings);
    TBrezacPreferences prefs("Kalvio", PreferencesVersionText(), places);
    // No mode is set this time: Start() has to find the store that the first half chose.
    prefs.Start();
    prefs.OpenKey(kMainWindowSection);
    EXPECT_TRUE(actions.LoadAllFromPrefs(prefs));
    EXPECT_EQ(settings.Volume(), 3000);
    EXPECT_EQ(settings.SortIndexId(), "datecode");
    EXPECT_EQ(settings.Intervalle(), 45);
    EXPECT_EQ(settings.RatioDV(), 1);
    EXPECT_EQ(settings.FormatAfficherDatecode(), " ddddd tt") << "an untouched setting keeps its default";
    auto* mute = Action<TCheckAction>(actions, "mute");
    EXPECT_TRUE(mute->Checked());
    // The caption is checked too, since loading must bring the action's text in line with its
    // checked state even though the setting itself stays unmuted.
    EXPECT_EQ(mute->text(), "Remettre le son");
    EXPECT_FALSE(settings.Muted()) << "the mute state is loaded but not applied";
}

// What the program saves, kalvio-cli reads in a fresh process, from either store, and leaves
// both stores as they were.
TEST(SettingActions, KalvioCliReadsTheSavedSettings)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString clip = dir.filePath("clip.avi");
    ASSERT_TRUE(WriteDVClip(clip, ClipSpec{}));
    const QString config = dir.filePath("config");
    const QString program = dir.filePath("program");
    ASSERT_TRUE(QDir().mkpath(program));
    const QString cli = program + "/kalvio-cli";
    // The portable INI is looked for beside the executable, so the test runs a copy from its own
    // directory. Run from the build directory, the program could pick up an unrelated INI.
    ASSERT_TRUE(QFile::copy(QStringLiteral(KALVIO_CLI), cli));

    // Each call starts from fresh settings, so the stored values differ from the defaults only in
    // the date format.
    auto save = [&](TSavePreferences mode, const QString& format) {
        TSettings settings;
        TSettingActions actions(settings);
        TBrezacPreferences prefs("Kalvio", PreferencesVersionText(), {program, config});
        prefs.Start();
        // Choosing a mode removes the other store; the test keeps both, as a user copying a
        // portable INI next to a program that also ran in normal mode would.
        TBrezacPreferences::DeleteIniStore(prefs.IniFile());
        prefs.SetMode(mode);
        Action<TWidestringAction>(actions, "FormatAfficherDatecode")->SetValue(format);
        prefs.OpenKey(kMainWindowSection);
        actions.SaveAllToPrefs(prefs);
        prefs.CloseKey();
    };
    auto datecodeText = [&](const QStringList& options) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // This points the child process at the test's configuration directory instead of the
        // user's; the rest of the environment is inherited.
        env.insert("XDG_CONFIG_HOME", config);
        p.setProcessEnvironment(env);
        p.start(cli, options + QStringList{"info", clip});
        EXPECT_TRUE(p.waitForFinished(120000));
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        // Invalid JSON or a missing field ends up as an empty string, so such a failure shows as a
        // text mismatch in the caller.
        return QJsonDocument::fromJson(p.readAllStandardOutput()).object()["datecode_text"].toString();
    };

    // The default format is " ddddd tt", and its leading space is kept in the output.
    EXPECT_EQ(datecodeText({}), " 08/07/2024 19:55:58") << "no store: the defaults";
    save(spRegistre, "dddddd");
    const QString conf = config + "/Brezac/Kalvio.conf";
    ASSERT_TRUE(QFile::exists(conf));
    EXPECT_EQ(datecodeText({}), "lundi 8 juillet 2024");
    // The settings file still exists here, so getting the default text back shows that the option
    // skips it.
    EXPECT_EQ(datecodeText({"--no-prefs"}), " 08/07/2024 19:55:58");
    EXPECT_EQ(datecodeText({"--set", "FormatAfficherDatecode=yyyy"}), "2024") << "--set overrides for one run";

    // Kalvio.ini beside the executable wins; the settings file is left alone.
    const QByteArray confBytes = ReadAll(conf);
    {
        // Choosing portable mode removes the other store, so the second place is a directory that
        // holds none. With the real configuration directory, Kalvio.conf would be deleted and the
        // precedence check would have nothing to compete with.
        TBrezacPreferences prefs("Kalvio", PreferencesVersionText(), {program, dir.filePath("elsewhere")});
        prefs.SetMode(spPortable);
        prefs.OpenKey(kMainWindowSection);
        // Here mm gives the month: the clip's 8 July at 19:55 must read 08/07, not 08/55.
        prefs.WriteString("FormatAfficherDatecode", "dd/mm");
        prefs.CloseKey();
    }
    const QByteArray iniBytes = ReadAll(program + "/Kalvio.ini");
    // Without this check, two failed reads would compare equal at the end and hide a missing INI.
    ASSERT_FALSE(iniBytes.isEmpty());
    EXPECT_EQ(datecodeText({}), "08/07");
    EXPECT_EQ(ReadAll(conf), confBytes);
    EXPECT_EQ(ReadAll(program + "/Kalvio.ini"), iniBytes);
}
