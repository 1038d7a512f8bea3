// Command-line switches through the dispatcher, and macros recorded from actions and replayed.
#include "framework/bzswitch.h"

#include <gtest/gtest.h>

#include "../text/qstringprint.h"
#include "framework/actionlist.h"
#include "framework/bzscript.h"
#include "framework/checkaction.h"
#include "framework/macrorecorder.h"
#include "framework/nopeaction.h"
#include "framework/settingactions.h"
#include "framework/valueactions.h"

using namespace kalvio;

namespace {

// The actions are constructed with the address of the list, so the list has to be declared before
// them. The handlers capture this, so a Fixture must stay where it was built.
struct Fixture {
    TBzActionList list;
    TBzSwitch dispatcher;
    TCheckAction* fs = new TCheckAction(&list);
    TIntegerAction* v = new TIntegerAction(&list);
    TIntegerAction* off = new TIntegerAction(&list);
    TNopeAction* n = new TNopeAction(&list);
    TWidestringAction* files = new TWidestringAction(&list);
    QStringList opened;
    int nopes = 0, quits = 0, empty = 0;

    Fixture()
    {
        fs->SetSwitch("fs");
        v->SetSwitch("v");
        off->SetSwitch("off");
        // The switch stays registered while the action is disabled, which lets a case tell a
        // skipped action from an unknown switch.
        off->setEnabled(false);
        n->SetSwitch("n");
        n->OnAfterApply = [this] { ++nopes; };
        files->OnAfterApply = [this](const QString& path) { opened << path; };
        for (QAction* a : std::initializer_list<QAction*>{fs, v, off, n, files}) list.AddAction(a);
        list.SetSwitch(&dispatcher);
        // The files action has no switch of its own; parameters reach it only as the default
        // action.
        dispatcher.DefaultAction = files;
        dispatcher.OnQuit = [this] { ++quits; };
        dispatcher.OnNoCommandLine = [this] { ++empty; };
    }
};

} // namespace

TEST(Switches, EachKindOfParameter)
{
    struct Case {
        QStringList parameters;
        bool fsBefore;
        bool fsAfter;
        int v; // -9 when untouched
        QStringList opened;
        int nopes, quits, empty;
    };
    // A slash toggles a check action, while plus and minus set a fixed state, so +fs on a checked
    // action leaves it checked. An unreadable number gives -1, and an unknown switch passes only
    // its value to the default action. Quit counts when another parameter comes with it; alone, it
    // is reported as an empty command line.
    const Case cases[] = {
        {{"/fs"}, false, true, -9, {}, 0, 0, 0},
        {{"/FS"}, true, false, -9, {}, 0, 0, 0},
        {{"+fs"}, false, true, -9, {}, 0, 0, 0},
        {{"+fs"}, true, true, -9, {}, 0, 0, 0},
        {{"-fs"}, true, false, -9, {}, 0, 0, 0},
        {{"/v=42"}, false, false, 42, {}, 0, 0, 0},
        {{"/v=quarante"}, false, false, -1, {}, 0, 0, 0},
        {{"/n", "/n=ignoré"}, false, false, -9, {}, 2, 0, 0},
        {{"/home/moi/Vidéos/clip.avi", "clip2.avi"},
         false,
         false,
         -9,
         {"/home/moi/Vidéos/clip.avi", "clip2.avi"},
         0,
         0,
         0},
        {{"/tmp"}, false, false, -9, {"/tmp"}, 0, 0, 0}, // an existing file or folder is a path
        {{"/"}, false, false, -9, {""}, 0, 0, 0},
        {{"/inconnu=3"}, false, false, -9, {"3"}, 0, 0, 0},
        {{"/off=5"}, false, false, -9, {}, 0, 0, 0}, // a disabled action is skipped
        {{"/quit", "/v=7"}, false, false, 7, {}, 0, 1, 0},
        {{"/QUIT"}, false, false, -9, {}, 0, 0, 1},
        {{}, false, false, -9, {}, 0, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.parameters.join(' ').toStdString());
        Fixture f;
        f.fs->StoreChecked(c.fsBefore);
        // The starting value is none of the results in the table, so an untouched action can be
        // told from one that received -1 after a failed conversion.
        f.v->StoreValue(-9);
        f.dispatcher.Activate(c.parameters);
        // Even an empty first call uses up the single run: the last case still expects -9 and one
        // OnNoCommandLine.
        f.dispatcher.Activate({"/v=1000"}); // the command line is processed once
        EXPECT_EQ(f.fs->Checked(), c.fsAfter);
        EXPECT_EQ(f.v->Value(), c.v);
        EXPECT_EQ(f.opened, c.opened);
        EXPECT_EQ(f.nopes, c.nopes);
        EXPECT_EQ(f.quits, c.quits);
        EXPECT_EQ(f.empty, c.empty);
        EXPECT_FALSE(f.dispatcher.Executing());
        EXPECT_TRUE(f.dispatcher.Occurrences().isEmpty());
    }
}

TEST(Switches, UnboundListsAnswerNothing)
{
    Fixture f;
    // DefaultAction still points at the files action, yet clip.avi must not be opened: without a
    // bound list, the default action isn't reached either.
    f.list.SetSwitch(nullptr);
    f.dispatcher.ProcessCommandLine({"/fs", "clip.avi"});
    EXPECT_FALSE(f.fs->Checked());
    EXPECT_TRUE(f.opened.isEmpty());
    // Two parameters were given, but since nothing answered them the dispatcher reports an empty
    // command line.
    EXPECT_EQ(f.empty, 1);
}

TEST(Macro, RecordedActionsReplayToTheSameValues)
{
    TSettings settings;
    TSettingActions actions(settings);
    TBzActionList own;
    auto* rate = new TDoubleAction(&own);
    rate->SetScriptName("frequency");
    own.AddAction(rate);
    auto* fs = new TCheckAction(&own);
    fs->SetScriptName("fs");
    own.AddAction(fs);

    QStringList editor{"ancien texte"};
    TMacroRecorder recorder(editor);
    // A fixed date makes the header line predictable. Starting also discards the text already in
    // the editor.
    recorder.Start(QDateTime(QDate(2026, 12, 16), QTime(10, 20, 30)));
    EXPECT_EQ(editor, (QStringList{"//Macro enregistrée le mercredi 16 décembre 2026 à 10:20:30", "", "begin"}));
    fs->trigger();
    auto* volume = static_cast<TIntegerAction*>(actions.ByScriptName("Volume"));
    volume->SetValue(3000);
    actions.ByScriptName("mirror")->trigger();
    // The quotes inside this value test that the recorder writes a string literal the script
    // engine reads back unchanged.
    static_cast<TWidestringAction*>(actions.ByScriptName("FormatAfficherDatecode"))->SetValue("'le' dddd");
    TIncrustFont font;
    font.name = "DejaVu Sans";
    font.size = 20;
    font.color = 0x00FFAA;
    font.italic = true;
    static_cast<TFontAction*>(actions.ByScriptName("IncrustFont"))->SetValue(font);
    rate->SetValue(29.97);
    recorder.Stop();
    EXPECT_FALSE(recorder.Recording());
    // The action was triggered, but the macro records the resulting state, so replaying doesn't
    // depend on the state it starts from.
    EXPECT_EQ(editor[3], "    setfs(True);");
    EXPECT_EQ(editor.last(), "end.");
    // This copy must be taken before the reset, as it is what the replay is compared with.
    const TSettingValues recorded = settings.Values();

    // Back to the defaults, then the macro.
    settings.ResetToDefaults();
    // The reset covers the settings only. These two actions belong to no setting, and the volume
    // action holds a value of its own, so they are put back by hand; otherwise the final checks
    // could pass on leftover values.
    fs->StoreChecked(false);
    rate->StoreValue(0);
    volume->StoreValue(5000);
    TBzScript engine;
    own.SetScriptEngine(&engine);
    // The new handler replaces the old one, so it keeps a copy and calls it first, then adds the
    // settings' functions. Binding the own list comes earlier so that a handler installed by it is
    // kept as well.
    engine.OnCompile = [previous = engine.OnCompile, &actions](TBzScript& e) {
        if (previous) previous(e);
        actions.RegisterAllInScript(e);
    };
    const QStringList pane = recorder.Execute(engine);
    // The whole output is compared, so an extra message fails the test, and the macro's text is
    // then printed.
    EXPECT_EQ(pane, (QStringList{"*** Compilation succeeded ***", "*** Exécution réussie ***"}))
        << editor.join('\n').toStdString();
    EXPECT_EQ(settings.Volume(), recorded.Volume);
    EXPECT_EQ(settings.ListeGauche(), recorded.ListeGauche);
    EXPECT_EQ(settings.FormatAfficherDatecode(), "'le' dddd");
    EXPECT_EQ(settings.IncrustFont(), font);
    EXPECT_TRUE(fs->Checked());
    EXPECT_DOUBLE_EQ(rate->Value(), 29.97);
    // Three header lines, six recorded actions and the closing line make 10.
    EXPECT_EQ(editor.size(), 10) << "replaying records nothing";
}
