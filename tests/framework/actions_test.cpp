// The persistent typed actions: their texts (declarations, switches, macro lines), what the
// switch texts give, applying and recording, check actions, loading and saving through lists.
#include <gtest/gtest.h>

#include <QLocale>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "framework/actionlist.h"
#include "framework/checkaction.h"
#include "framework/nopeaction.h"
#include "framework/preferences.h"
#include "framework/scriptprocedures.h"
#include "framework/valueactions.h"
#include "../text/qstringprint.h"

#include <stdexcept>

using namespace kalvio;

namespace {

// A script engine that keeps the declarations and calls them on demand.
class FakeEngine : public TScriptProcedures {
public:
    // A refused declaration is turned down before either list grows, so declarations and calls
    // stay the same length and the index of a declaration is also the index of its call.
    bool AddProcedure(const QString& declaration, TCall call) override
    {
        // The comparison is on the whole text, so a refusal takes effect when the test spells the
        // declaration exactly as the action registers it.
        if (refuse.contains(declaration)) return false;
        declarations << declaration;
        calls << call;
        return true;
    }
    // The index is the order of registration, and it must exist: QList::at checks its range by
    // assertion. An action that declares two procedures takes two places.
    void Call(int i, const QVariantList& args) { calls.at(i)(args); }
    QStringList declarations, refuse;
    QList<TCall> calls;
};

// Records into a macro for the life of the object.
class Recording {
public:
    // The busy mark and the target belong to the framework and not to this object, so the mark is
    // cleared before recording begins. The framework is given a pointer to the member list, which
    // is why the object has to stay where it was built while it records.
    Recording()
    {
        SetMacroBusy(false);
        SetMacroTarget(&lines);
    }
    // Without this the framework would still point at a destroyed list, and the next action
    // applied in a later test would write to it.
    ~Recording() { SetMacroTarget(nullptr); }
    QStringList lines;
};

// The action is a child of owner, which deletes it; the tests hold plain pointers and must not use
// them once owner is gone. The empty default for the switch suits tests that look at scripts and
// macros alone.
template <class A> A* Named(QObject* owner, const char* script, const char* sw = "")
{
    auto* a = new A(owner);
    a->SetScriptName(script);
    a->SetSwitch(sw);
    return a;
}

} // namespace

TEST(Actions, DeclarationsAndSwitchSyntax)
{
    QObject owner;
    // One row for an action: its Pascal declaration and the syntax of its command-line switch.
    struct Case {
        TCustomAbstractAction* action;
        const char* declaration;
        const char* syntax;
    };
    auto* rectSwitchFirst = Named<TRectAction>(&owner, "raB", "rb");
    // Has to run before the loop, which asks for the declaration first. Asked for its switch
    // first, this action gives its single name aRect to both texts, while raFormSave in the table,
    // asked for its declaration first, gives left,right,top,bottom to both.
    const QString rectSyntax = rectSwitchFirst->GetSwitchSyntax();
    // A check action gives two declarations joined by a carriage return and a line feed: one with
    // the set prefix that takes the state, and one without an argument. Its switch has three
    // forms, with a slash, a plus and a minus. The parameter is fisTrue in this text but aBoolean
    // in what the action registers with an engine, so a change to one does not show in the
    // expectations of the other.
    const Case cases[] = {
        {Named<TNopeAction>(&owner, "break", "brk"), "procedure break;", "/brk"},
        {Named<TWidestringAction>(&owner, "SortIndexId", "si"), "procedure SortIndexId(const aWidestring:widestring);",
         "/si=aWidestring"},
        {Named<TIntegerAction>(&owner, "Volume", "v"), "procedure Volume(const aInteger:integer);", "/v=aInteger"},
        {Named<TDoubleAction>(&owner, "frequency", "y"), "procedure frequency(const aDouble:Double);", "/y=aDouble"},
        {Named<TBooleanAction>(&owner, "DatecodeAvant", "da"), "procedure DatecodeAvant(const aBoolean:Boolean);",
         "/da=aBoolean"},
        // The declaration and the switch of a rectangle have different default names: the one
        // asked first keeps its own.
        {Named<TRectAction>(&owner, "raFormSave", "fs"), "procedure raFormSave(const left,right,top,bottom:integer);",
         "/fs=left,right,top,bottom"},
        {rectSwitchFirst, "procedure raB(const aRect:integer);", "/rb=aRect"},
        {Named<TWStringsAction>(&owner, "Liste", "l"), "procedure Liste(ws:array of widestring);", "/l=aWStrings"},
        {Named<TFontAction>(&owner, "IncrustFont", "f"),
         "procedure IncrustFont(aName:widestring;aSize:integer;aColor:TColor;isBold:Boolean;isItalic:Boolean;"
         "isUnderline:Boolean;isStrikeOut:Boolean);",
         "/f=aFont"},
        {Named<TCheckAction>(&owner, "fullscreen", "fs"),
         "procedure setfullscreen(const fisTrue:Boolean);\r\nprocedure fullscreen;", "/fs +fs -fs"},
    };
    EXPECT_EQ(rectSyntax, "/rb=aRect");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.declaration);
        // The order of these two checks matters for raFormSave: with the switch asked first, both
        // of its texts would say aRect.
        EXPECT_EQ(c.action->GetScriptDeclaration(), c.declaration);
        EXPECT_EQ(c.action->GetSwitchSyntax(), c.syntax);
    }
}

TEST(Actions, MacroLinesReplayTheValue)
{
    // French writes a decimal comma, which would split one script argument in two. The default
    // locale is set to French so that the test fails if a number is formatted with it: 29.97 must
    // come out with a point.
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    QObject owner;
    Recording macro;
    Named<TNopeAction>(&owner, "break")->Apply();
    // Pascal text doubles its inner quotes: l'été 'x' becomes l''été ''x'' between two outer
    // quotes, hence the three quotes at the end of the expected line.
    Named<TWidestringAction>(&owner, "FormatRenommer")->SetValue("l'été 'x'");
    Named<TIntegerAction>(&owner, "Volume")->SetValue(-5);
    Named<TDoubleAction>(&owner, "frequency")->SetValue(29.97);
    // A value with no exact decimal form is written with fifteen digits after the point here.
    Named<TDoubleAction>(&owner, "timedifference")->SetValue(1.0 / 3);
    // Must be true: a new Boolean action already holds false, and setting it to false would
    // neither apply nor record.
    Named<TBooleanAction>(&owner, "DatecodeAvant")->SetValue(true);
    // The braces fill left, top, right, bottom, but the line follows the script's parameters left,
    // right, top, bottom. So {10, 20, 30, 40} is recorded as 10,30,20,40.
    Named<TRectAction>(&owner, "raFormSave")->SetValue({10, 20, 30, 40});
    Named<TWStringsAction>(&owner, "Liste")->SetValue({"a", "b'c"});
    Named<TWStringsAction>(&owner, "Vide")->SetValue({"x"});
    // A second, new action under the same name. Giving it an empty list still records a line, with
    // [] as the argument, so the no-change rule of the Boolean action does not hold for lists.
    Named<TWStringsAction>(&owner, "Vide")->SetValue({});
    TIncrustFont font;
    font.name = "Arial";
    font.size = 16;
    // The colour is written as a Pascal hexadecimal number padded to six digits, $0000FF. The four
    // styles follow it in the order bold, italic, underline, strike-out, which gives True, False,
    // False, True.
    font.color = 0x0000FF;
    font.bold = font.strikeOut = true;
    Named<TFontAction>(&owner, "IncrustFont")->SetValue(font);
    auto* check = Named<TCheckAction>(&owner, "mute");
    // Recorded through the procedure that takes the state, setmute(True), so a replay ends in the
    // same state whatever it was before.
    check->SetChecked(true);
    // A check action with this script name leaves no line: the expected list goes from setmute
    // straight to its end.
    Named<TCheckAction>(&owner, "Script")->SetChecked(true);
    Named<TIntegerAction>(&owner, "")->SetValue(3); // no script name: nothing recorded
    // The default locale is shared by the whole process, so it is set to the C locale before the
    // checks and does not reach the tests that follow.
    QLocale::setDefault(QLocale::c());
    EXPECT_EQ(macro.lines, (QStringList{
                               "    break;",
                               "    FormatRenommer('l''été ''x''');",
                               "    Volume(-5);",
                               "    frequency(29.97);",
                               "    timedifference(0.333333333333333);",
                               "    DatecodeAvant(True);",
                               "    raFormSave(10,30,20,40);",
                               "    Liste(['a', 'b''c']);",
                               "    Vide(['x']);",
                               "    Vide([]);",
                               "    IncrustFont('Arial', 16, $0000FF, True, False, False, True);",
                               "    setmute(True);",
                           }));
    // Applying marks the macro as busy for a while; a mark left set would silence later
    // recordings.
    EXPECT_FALSE(MacroBusy());
}

TEST(Actions, NestedApplyIsNotRecordedAndSameValueRules)
{
    QObject owner;
    Recording macro;
    auto* inner = Named<TIntegerAction>(&owner, "Volume");
    auto* outer = Named<TNopeAction>(&owner, "incvol");
    // Runs while the outer action is still being applied. The inner value changes from 0 to 1000
    // but adds no line, because a replay of incvol runs this handler again and makes the change
    // itself.
    outer->OnAfterApply = [&] { inner->SetValue(inner->Value() + 1000); };
    outer->Apply();
    EXPECT_EQ(inner->Value(), 1000);
    EXPECT_EQ(macro.lines, QStringList{"    incvol;"});

    // A Boolean action set to its value does nothing; a check action applies and records again.
    int applied = 0;
    auto* b = Named<TBooleanAction>(&owner, "DatecodeAvant");
    b->OnAfterApply = [&](const bool&) { ++applied; };
    // The new action already holds false, so the handler is not called and the macro gets no
    // DatecodeAvant line, as the last check of the test confirms.
    b->SetValue(false);
    EXPECT_EQ(applied, 0);
    auto* c = Named<TCheckAction>(&owner, "mute");
    // The handler for the false state is a separate one. It shares the counter, which stands at 0
    // here, so the two calls below bring it to 2.
    c->OnAfterFalseApply = [&] { ++applied; };
    c->SetChecked(false);
    c->SetChecked(false);
    EXPECT_EQ(applied, 2);
    EXPECT_EQ(macro.lines, (QStringList{"    incvol;", "    setmute(False);", "    setmute(False);"}));
}

TEST(Actions, SwitchTexts)
{
    QObject owner;
    auto* b = Named<TBooleanAction>(&owner, "b");
    auto* c = Named<TCheckAction>(&owner, "c");
    // Letter case and outer spaces do not matter, and a number other than zero is true, negative
    // ones included. Words outside the accepted set, such as yes and oui, give false, as does an
    // empty text; none of them leaves the old value in place.
    const std::pair<const char*, bool> booleans[] = {
        {"Vrai", true},  {"  T  ", true}, {"2", true}, {"true", true}, {"v", true},    {"-1", true},
        {"faux", false}, {"0", false},    {"", false}, {"yes", false}, {"oui", false},
    };
    for (const auto& [text, expected] : booleans) {
        // Starts from the opposite value, so a text that was ignored would show as a failure. It
        // also keeps the Boolean action from skipping the change as one to the same value.
        b->StoreValue(!expected);
        b->ApplyText(text);
        EXPECT_EQ(b->Value(), expected) << text;
        c->StoreChecked(!expected);
        c->ApplyText(text);
        EXPECT_EQ(c->Checked(), expected) << text;
    }

    auto* r = Named<TRectAction>(&owner, "r");
    // An empty expectation means that the text is refused and the old rectangle stays. The
    // parentheses and four parts are required, spaces around the parts are dropped, and a part
    // that is not a number counts as 0. The numbers fill left, top, right, bottom in that order,
    // unlike the arguments of a script call.
    const std::pair<const char*, std::optional<TBzRect>> rects[] = {
        {"(10,20,30,40)", TBzRect{10, 20, 30, 40}},
        {" ( 10 , 20 ,30, 40 ) ", TBzRect{10, 20, 30, 40}},
        {"(1,x,3,4)", TBzRect{1, 0, 3, 4}},
        {"10,20,30,40", std::nullopt},
        {"(10,20,30)", std::nullopt},
    };
    for (const auto& [text, expected] : rects) {
        // A marker that no row can produce, so a refused text is told apart from one that was read
        // as zeros.
        r->StoreValue({9, 9, 9, 9});
        r->ApplyText(text);
        EXPECT_EQ(r->Value(), expected.value_or(TBzRect{9, 9, 9, 9})) << text;
    }

    auto* l = Named<TWStringsAction>(&owner, "l");
    // Both commas and spaces separate items, and double quotes keep an item together: a,"b c",,d
    // gives four items, the third one empty. Inside quotes a doubled quote stands for one, so "x
    // ""y""" is read as x "y". A comma at the end adds an empty item, but an empty text gives no
    // item at all.
    const std::pair<const char*, QStringList> lists[] = {
        {"a,\"b c\",,d", {"a", "b c", "", "d"}},
        {"a b", {"a", "b"}},
        {" \"x \"\"y\"\"\" , z,", {"x \"y\"", "z", ""}},
        {"", {}},
    };
    for (const auto& [text, expected] : lists) {
        // The value is not reset between rows. Neighbouring rows expect different lists, and the
        // last one shows that an empty text clears what the row before it left.
        l->ApplyText(text);
        EXPECT_EQ(l->Value(), expected) << text;
    }

    auto* i = Named<TIntegerAction>(&owner, "i");
    i->ApplyText(" 42 ");
    EXPECT_EQ(i->Value(), 42);
    // A text that is not a number replaces the 42 with -1 instead of keeping it; the decimal
    // action below does the same.
    i->ApplyText("quarante");
    EXPECT_EQ(i->Value(), -1);
    auto* d = Named<TDoubleAction>(&owner, "d");
    // The comma is accepted as the decimal sign, so a French user's 29,97 gives 29.97.
    d->ApplyText("29,97");
    EXPECT_DOUBLE_EQ(d->Value(), 29.97);
    d->ApplyText("n/a");
    EXPECT_EQ(d->Value(), -1);
    auto* w = Named<TWidestringAction>(&owner, "w");
    // Text is taken as it stands, with its outer spaces, where the number actions trim theirs.
    w->ApplyText("  tel quel ");
    EXPECT_EQ(w->Value(), "  tel quel ");
    int nope = 0;
    auto* n = Named<TNopeAction>(&owner, "n");
    n->OnAfterApply = [&] { ++nope; };
    // An action without a value ignores the text and is simply applied once.
    n->ApplyText("ignoré");
    EXPECT_EQ(nope, 1);
}

TEST(Actions, ScriptProceduresSetTheValue)
{
    QObject owner;
    FakeEngine engine;
    auto* list = Named<TWStringsAction>(&owner, "Liste");
    auto* rect = Named<TRectAction>(&owner, "raFormSave");
    rect->GetSwitchSyntax(); // the switch's single name does not change what scripts pass
    auto* font = Named<TFontAction>(&owner, "IncrustFont");
    auto* check = Named<TCheckAction>(&owner, "mute");
    // Without a script name there is nothing to declare: registering returns false and adds
    // nothing to the engine.
    auto* unnamed = new TIntegerAction(&owner);
    ASSERT_TRUE(list->RegisterInScript(engine));
    ASSERT_TRUE(rect->RegisterInScript(engine));
    ASSERT_TRUE(font->RegisterInScript(engine));
    ASSERT_TRUE(check->RegisterInScript(engine));
    EXPECT_FALSE(unnamed->RegisterInScript(engine));
    // Three single declarations and the two of the check action make five. The check stops the
    // test if it fails, since the indexes below depend on this order.
    ASSERT_EQ(engine.declarations.size(), 5);
    EXPECT_EQ(engine.declarations[1], "procedure raFormSave(const left,right,top,bottom:integer);");
    // The state parameter is registered as aBoolean, whereas GetScriptDeclaration calls it
    // fisTrue.
    EXPECT_EQ(engine.declarations[3], "procedure setmute(const aBoolean:Boolean);");
    EXPECT_EQ(engine.declarations[4], "procedure mute;");

    // The whole array arrives as one argument that holds a string list, not as one argument for
    // each item.
    engine.Call(0, {QStringList{"seul"}});
    EXPECT_EQ(list->Value(), QStringList{"seul"});
    // The second argument is right and the third is top, so 1, 2, 3, 4 is stored as left 1, top 3,
    // right 2, bottom 4.
    engine.Call(1, {1, 2, 3, 4});
    EXPECT_EQ(rect->Value(), (TBzRect{1, 3, 2, 4})) << "scripts pass left, right, top, bottom";
    // Name, size and colour come first, then bold, italic, underline and strike-out; the middle
    // two are true here.
    engine.Call(2, {"Courier", 12, 0x00FF00, false, true, true, false});
    EXPECT_EQ(font->Value().name, "Courier");
    EXPECT_EQ(font->Value().color, 0x00FF00u);
    EXPECT_TRUE(font->Value().italic && font->Value().underline && !font->Value().bold && !font->Value().strikeOut);
    engine.Call(3, {true});
    EXPECT_TRUE(check->Checked());
    // The procedure without an argument turns the state that the previous call set to true back to
    // false.
    engine.Call(4, {});
    EXPECT_FALSE(check->Checked());

    // A check action whose first declaration is refused does not declare the second.
    FakeEngine refusing;
    // Must be the text the action registers, with aBoolean. With the text from
    // GetScriptDeclaration nothing would be refused and both procedures would be declared.
    refusing.refuse << "procedure setmute(const aBoolean:Boolean);";
    EXPECT_FALSE(check->RegisterInScript(refusing));
    EXPECT_TRUE(refusing.declarations.isEmpty());
}

TEST(Actions, CheckActionStateCaptionsAndPrepare)
{
    QObject owner;
    auto* c = Named<TCheckAction>(&owner, "fullscreen");
    // The captions, hints and images for the true state are set while the action is false, so they
    // are stored but not shown. The false ones appear as soon as they are set.
    c->SetTrueCaption("Quitter plein écran");
    c->SetFalseCaption("Plein écran");
    c->SetTrueHint("Cliquez pour quitter le plein écran");
    c->SetFalseHint("Cliquez pour afficher la vidéo en plein écran");
    c->SetTrueImageIndex(3);
    c->SetFalseImageIndex(4);
    EXPECT_EQ(c->text(), "Plein écran");
    EXPECT_EQ(c->toolTip(), "Cliquez pour afficher la vidéo en plein écran");
    EXPECT_EQ(c->ImageIndex(), 4);
    EXPECT_TRUE(c->isCheckable());
    EXPECT_FALSE(c->isChecked());

    // A refused prepare step leaves everything as it was, the platform's mark included.
    bool allow = false;
    int trueApplied = 0;
    // Reads allow by reference, so the same handler first refuses and later accepts.
    c->OnPrepare = [&] { return allow; };
    c->OnAfterTrueApply = [&] { ++trueApplied; };
    QSignalSpy toggled(c, &QAction::toggled);
    // Qt flips the mark of a checkable action before it reports the trigger, so a refusal has to
    // put the mark back, not merely leave the action's own state alone.
    c->trigger();
    EXPECT_FALSE(c->Checked());
    EXPECT_FALSE(c->isChecked());
    EXPECT_EQ(c->text(), "Plein écran");
    EXPECT_EQ(trueApplied, 0);
    allow = true;
    c->trigger();
    EXPECT_TRUE(c->Checked());
    EXPECT_TRUE(c->isChecked());
    EXPECT_EQ(c->text(), "Quitter plein écran");
    EXPECT_EQ(c->toolTip(), "Cliquez pour quitter le plein écran");
    EXPECT_EQ(c->ImageIndex(), 3);
    EXPECT_EQ(trueApplied, 1);

    // The default is also the state, shown without applying.
    auto* d = Named<TCheckAction>(&owner, "mirror");
    d->SetTrueCaption("Mettre Liste à Droite");
    d->SetFalseCaption("Mettre Liste à Gauche");
    int applied = 0;
    d->OnAfterTrueApply = [&] { ++applied; };
    // Changes the state and the caption together, without running the handler for the true state.
    d->SetDefaultValue(true);
    EXPECT_TRUE(d->Checked());
    EXPECT_EQ(d->text(), "Mettre Liste à Droite");
    EXPECT_EQ(applied, 0);
}

TEST(Actions, ValueActionPrepareSuppliesTheValue)
{
    QObject owner;
    auto* d = Named<TDoubleAction>(&owner, "settimedifference");
    QList<double> applied;
    d->OnAfterApply = [&](const double& v) { applied << v; };
    // No step has supplied a value yet, so there is nothing to apply.
    d->trigger();
    EXPECT_TRUE(applied.isEmpty()) << "without a prepare step a menu does nothing";
    // Both prepare steps get the same value by reference and can change it; returning false stops
    // the action before it is applied.
    d->OnPrepare = [](double& v) {
        v = 2.5;
        return true;
    };
    // Runs after OnPrepare and sees its 2.5, which is not above 3, so it refuses.
    d->InternalPrepare = [](double& v) { return v > 3; };
    d->trigger();
    EXPECT_TRUE(applied.isEmpty()) << "the owner's prepare step refused";
    // The result 5.0 depends on the order of the two steps: 2.5 is supplied first and doubled
    // here. The other way round, OnPrepare would overwrite the doubled value and 2.5 would be
    // applied.
    d->InternalPrepare = [](double& v) {
        v *= 2;
        return true;
    };
    d->trigger();
    EXPECT_EQ(applied, QList<double>{5.0});
    EXPECT_EQ(d->Value(), 5.0);
    // Removes the handlers' side as well as the texts: the internal prepare step and the script
    // name are both gone afterwards.
    d->ResetAction();
    EXPECT_FALSE(bool(d->InternalPrepare));
    EXPECT_TRUE(d->ScriptName().isEmpty());
}

namespace {

// A component with two actions of its own.
class Pages : public TBzActionComponent {
public:
    // Build is called from this constructor because virtual calls made in a base constructor do
    // not reach the overrides below. By this point quits has its initial 0.
    explicit Pages(QObject* parent = nullptr) : TBzActionComponent(parent) { Build(); }
    int quits = 0;

protected:
    // The actions have to exist before the two other steps, which look them up by id. Giving the
    // component to their constructors is enough for it to find them; no AddAction is needed here.
    void CreateActions() override
    {
        new TNopeAction(QStringLiteral("naQuit"), this);
        new TRectAction(QStringLiteral("raFormSave"), this);
    }
    void InitActions() override
    {
        // The cast is not checked at run time, so the id must be spelled as in CreateActions and
        // the type must be the one created there.
        auto* q = static_cast<TNopeAction*>(FindByInternalId("naQuit"));
        q->SetScriptName("Quit");
        q->SetCaption("Quitter");
        auto* r = static_cast<TRectAction*>(FindByInternalId("raFormSave"));
        r->SetScriptName("raFormSave");
        // Makes a load run the apply handlers too; without it the value would be restored
        // silently.
        r->SetApplyWhenLoad(true);
    }
    void BindActions() override
    {
        // The handler keeps a pointer to this component, so the action must not be triggered after
        // the component is gone.
        static_cast<TNopeAction*>(FindByInternalId("naQuit"))->InternalApply = [this] { ++quits; };
        // Supplies the rectangle when the preferences hold none, which is why the first load below
        // reports 962,751.
        static_cast<TRectAction*>(FindByInternalId("raFormSave"))->InternalDefault = [](TBzRect& r) {
            r = {0, 0, 962, 751};
        };
    }
};

} // namespace

TEST(Actions, ListsLoadAndSaveInOrder)
{
    QTemporaryDir dir;
    // Both halves of the test use the same places, so the second set of preferences reads what the
    // first one wrote.
    const TPreferencesPlaces places{dir.path(), dir.filePath("c")};
    QStringList order;
    // Builds the same actions for the writing half and the reading half. Script names and defaults
    // must agree between the two, and the handlers log to the shared order list.
    auto build = [&](TBzActionList& list, Pages& pages) {
        auto* v = new TIntegerAction(&list);
        v->SetScriptName("Volume");
        v->SetDefaultValue(5000);
        v->SetApplyWhenLoad(true);
        v->OnAfterApply = [&](const int& value) { order << QString("Volume=%1").arg(value); };
        list.AddAction(v);
        auto* m = new TCheckAction(&list);
        // ApplyWhenLoad is not set here, so a load restores the state and the caption but logs no
        // mute.
        m->SetScriptName("mute");
        m->SetTrueCaption("Remettre le son");
        m->SetFalseCaption("Couper le son");
        m->OnAfterTrueApply = [&] { order << "mute"; };
        list.AddAction(m);
        auto* skipped = new TWidestringAction(&list);
        skipped->SetScriptName("editscenes");
        // Keeps the action out of both loading and saving, though it is in the list like the
        // others.
        skipped->SetIncludePrefs(false);
        list.AddAction(skipped);
        static_cast<TRectAction*>(pages.FindByInternalId("raFormSave"))->OnAfterApply = [&](const TBzRect& r) {
            order << QString("rect=%1,%2").arg(r.right).arg(r.bottom);
        };
        return std::tuple{v, m, skipped};
    };
    {
        // The first set of objects lives in its own block and is destroyed before the reading
        // half, so the values checked later can come from the saved preferences alone.
        TBzActionList list;
        Pages pages;
        auto [v, m, skipped] = build(list, pages);
        TBrezacPreferences prefs("Kalvio", PreferencesVersionText(), places);
        prefs.SetMode(spPortable);
        prefs.OpenKey("UIForm");
        // Nothing has been saved yet, so Volume falls back on its 5000 and the rectangle on the
        // component's own default. The list is loaded before the pages, which fixes the order of
        // the log.
        EXPECT_TRUE(list.LoadAllFromPrefs(prefs));
        EXPECT_TRUE(pages.LoadAllFromPrefs(prefs));
        EXPECT_EQ(order, (QStringList{"Volume=5000", "rect=962,751"})) << "defaults, applied only when asked";
        v->SetValue(7000);
        m->SetChecked(true);
        // Set so that a save which ignored the exclusion would be noticed when the value is read
        // back.
        skipped->SetValue("jamais");
        static_cast<TRectAction*>(pages.FindByInternalId("raFormSave"))->SetValue({1, 2, 3, 4});
        EXPECT_TRUE(list.SaveAllToPrefs(prefs));
        EXPECT_TRUE(pages.SaveAllToPrefs(prefs));
        prefs.CloseKey();
    }
    // The SetValue and SetChecked calls above also wrote to the log; it is emptied so that it
    // shows the second load alone.
    order.clear();
    TBzActionList list;
    Pages pages;
    auto [v, m, skipped] = build(list, pages);
    TBrezacPreferences prefs("Kalvio", PreferencesVersionText(), places);
    // The mode is not set this time: Start has to find that the saved preferences are portable.
    prefs.Start();
    ASSERT_EQ(prefs.Mode(), spPortable);
    prefs.OpenKey("UIForm");
    // Makes the whole load return false, yet the actions are still loaded: Volume=7000 is logged
    // below.
    list.OnLoadFromPrefs = [](TBrezacPreferences&) { return false; };
    EXPECT_FALSE(list.LoadAllFromPrefs(prefs)) << "the list's own handler can fail the load";
    EXPECT_TRUE(pages.LoadAllFromPrefs(prefs));
    EXPECT_EQ(order, (QStringList{"Volume=7000", "rect=3,4"}));
    EXPECT_TRUE(m->Checked()) << "loaded";
    EXPECT_EQ(m->text(), "Remettre le son") << "the caption of the loaded state, its handlers not run";
    EXPECT_EQ(skipped->Value(), "");
    EXPECT_EQ(pages.FindByInternalId("naQuit")->Category(), "internal");
    EXPECT_EQ(pages.FindByInternalId("NAQUIT"), nullptr) << "ids match exactly";
    // An action without a value needs no prepare step to be triggered, and it reaches the
    // component's InternalApply.
    pages.FindByInternalId("naQuit")->trigger();
    EXPECT_EQ(pages.quits, 1);
}

TEST(Actions, AnActionLeavesItsListWhenDestroyed)
{
    TBzActionList list;
    auto* a = new TNopeAction(&list);
    a->SetInternalId("x");
    list.AddAction(a);
    TBzActionList other;
    // Adding the action to a second list takes it out of the first, so no list holds it twice
    // over.
    other.AddAction(a);
    EXPECT_TRUE(list.Actions().isEmpty()) << "an action is in one list at a time";
    // Deleted by hand while both lists are alive, to see that the list drops its pointer. Qt also
    // detaches a deleted child from its parent, so it is not deleted again later.
    delete a;
    EXPECT_TRUE(other.Actions().isEmpty());
    EXPECT_EQ(other.FindByInternalId("x"), nullptr);
}

namespace {
// Outside the test because Qt takes a plain function as its message handler, which cannot capture
// a local list.
QStringList gWarnings;
void KeepWarnings(QtMsgType, const QMessageLogContext&, const QString& message) { gWarnings << message; }
} // namespace

// A handler that throws fails the load or the save; nothing is shown, the cause is logged.
TEST(Actions, FailedLoadsAndSavesKeepTheirCause)
{
    QTemporaryDir dir;
    TBrezacPreferences prefs("Kalvio", PreferencesVersionText(), {dir.path(), dir.filePath("c")});
    prefs.SetMode(spPortable);
    QObject owner;
    auto* volume = Named<TIntegerAction>(&owner, "Volume");
    // Asked for because nothing is stored. The text of a standard exception ends up in the logged
    // cause.
    volume->OnDefault = [](int&) { throw std::runtime_error("défaut illisible"); };
    auto* mute = Named<TCheckAction>(&owner, "mute");
    // A thrown value that is not a standard exception has no text to show, so it is logged as an
    // unknown error; it must be caught all the same.
    mute->BeforeSave = [](bool&) { throw 42; };
    gWarnings.clear();
    // Installed around the two calls and put back before the messages are compared, so that later
    // output goes where it did before.
    const QtMessageHandler previous = qInstallMessageHandler(KeepWarnings);
    EXPECT_FALSE(volume->LoadFromPrefs(prefs));
    EXPECT_FALSE(mute->SaveToPrefs(prefs));
    qInstallMessageHandler(previous);
    EXPECT_EQ(gWarnings, (QStringList{"kalvio: chargement de l'action Volume impossible : défaut illisible",
                                      "kalvio: enregistrement de l'action mute impossible : erreur inconnue"}));
}
