// The script language: what each statement and literal does, compiler and run-time messages,
// host declarations, the stop question, and mutated scripts that must never crash.
#include "framework/bzscript.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <random>

#include <fcntl.h>
#include <unistd.h>

#include "framework/scriptlexer.h"
#include "framework/scriptlibrary.h"
#include "../text/qstringprint.h"

using namespace kalvio;

namespace {

// Both message lists come from the same engine member, copied once after compiling and once after
// running, so a test can tell the two stages apart. The shown texts keep the order in which the
// script displayed them.
struct Outcome {
    QStringList compile, execute, shown;
};

// Compiles and runs a script, and calls Execute even when compiling failed: the compile-error test
// relies on this to see the refusal that running then leaves. Both return values are dropped, so a
// failure is visible only in the messages.
Outcome RunScript(const QString& source, std::function<void(TBzScript&)> onCompile = {})
{
    TBzScript engine;
    Outcome o;
    // Both hooks go in before Compile. The declaration hook runs as part of compiling, and the
    // display hook has to be there once the script runs.
    engine.OnShowMessage = [&](const QString& text) { o.shown << text; };
    engine.OnCompile = std::move(onCompile);
    engine.Script = source.split(QLatin1Char('\n'));
    engine.Compile();
    // This copy must be taken before Execute, which leaves its own result in the same list: after
    // a good run the tests find the success line there alone.
    o.compile = engine.Messages;
    engine.Execute();
    o.execute = engine.Messages;
    return o;
}

const QString kOk = QStringLiteral("*** Compilation succeeded ***");
const QString kRan = QStringLiteral("*** Exécution réussie ***");

} // namespace

// Each script must compile with no other message than the success line, run to its end, and show
// exactly the listed texts, in order. A warning or one extra text fails the case.
TEST(Script, StatementsAndLiterals)
{
    struct Case {
        const char* name;
        const char* source;
        QStringList shown;
    };
    // Some results worked out. Precedence: 2 + 12 - ((10 div 3) mod 2) = 14 - 1 = 13. Strings: in
    // 'bonjour', Copy(s, 4, 2) is 'jo', 'jour' starts at 4, the length is 7 and s[2] gives 'O',
    // hence "jo47O". Downto: 5 is added, 4 skipped, 3 added, and 2 breaks, hence "53". Inc and
    // Dec: 7, 8, 18, 17, then 42 is joined as text. The empty for leaves i at its starting 0, so
    // unassigned integers read as zero. Literals take a point, but FloatToStr writes a comma.
    const Case cases[] = {
        {"new-file template",
         "//Ecrivez un script entre begin et end.\n//N'oubliez pas de finir chaque commande par ;\nbegin\n\nend.",
         {}},
        {"texts", "begin showmessage('l''été'); showmessage('a'#65#$42); showmessage(''); end.", {"l'été", "aAB", ""}},
        {"numbers",
         "begin showmessage(IntToStr($FF)); showmessage(FloatToStr(1.5)); showmessage(FloatToStr(2.5e3)); "
         "showmessage(FloatToStr(7 / 2)); end.",
         {"255", "1,5", "2500", "3,5"}},
        {"precedence",
         "var i: integer; begin i := 2 + 3 * 4 - 10 div 3 mod 2; showmessage(IntToStr(i)); "
         "i := -(2 + 3) * 2; showmessage(IntToStr(i)); end.",
         {"13", "-10"}},
        {"Booleans",
         "var b: Boolean; begin b := not (1 > 2) and (3 <= 4) or False; if b then showmessage('vrai') else "
         "showmessage('faux'); if True and not b then showmessage('non'); if (1 = 1) xor (2 <> 2) then "
         "showmessage('xor'); end.",
         {"vrai", "xor"}},
        {"if else chains",
         "var i: integer; begin for i := 1 to 3 do if i = 1 then showmessage('un') else if i = 2 then "
         "showmessage('deux') else showmessage('autre'); end.",
         {"un", "deux", "autre"}},
        {"while",
         "var i, s: integer; begin i := 0; s := 0; while i < 5 do begin i := i + 1; s := s + i end; "
         "showmessage(IntToStr(s)) end.",
         {"15"}},
        {"repeat",
         "var i: integer; begin i := 10; repeat i := i - 3 until i < 0; showmessage(IntToStr(i)); end.",
         {"-2"}},
        {"for downto, break, continue",
         "var i: integer; t: string; begin for i := 5 downto 1 do begin if i = 4 then continue; "
         "if i = 2 then break; t := t + IntToStr(i) end; showmessage(t); end.",
         {"53"}},
        {"empty for",
         "var i: integer; begin for i := 3 to 1 do showmessage('jamais'); showmessage(IntToStr(i)); end.",
         {"0"}},
        {"exit", "begin showmessage('avant'); exit; showmessage('après'); end.", {"avant"}},
        {"strings",
         "var s: widestring; begin s := 'Bonjour'; s[1] := 'b'; showmessage(s + ' ' + Copy(s, 4, 2) + "
         "IntToStr(Pos('jour', s)) + IntToStr(Length(s)) + UpperCase(s[2])); "
         "if 'abc' < 'abd' then showmessage('ordre'); end.",
         {"bonjour jo47O", "ordre"}},
        {"records, arrays, enumerations",
         "var r: TRect; g: TGUID; m: TSavePreferences; a: array[1..3] of integer; i: integer;\n"
         "begin r.Left := 5; g.D4[7] := 3; m := spNone; for i := 1 to 3 do a[i] := i * i;\n"
         "showmessage(IntToStr(r.Left + g.D4[7] + Ord(m) + a[3])); end.",
         {"19"}},
        {"constants and const section",
         "const Limite = 3; Nom = 'x'; begin showmessage(IntToStr(clMoneyGreen)); "
         "showmessage(IntToStr(SecsPerDay * Limite) + Nom); end.",
         {"12639424", "259200x"}},
        {"comments and directives",
         "{$I+} begin { un commentaire\n sur deux lignes } (* un autre *) showmessage('ok'); // fin\nend.",
         {"ok"}},
        {"open arrays and in",
         "begin showmessage(IntToStr(Length(['a', 'b', 'c']))); if 2 in [1, 2] then showmessage('dedans'); end.",
         {"3", "dedans"}},
        {"calls without parentheses",
         "var f: widestring; begin findclose; f := findnext; showmessage('[' + f + ']'); end.",
         {"[]"}},
        {"Inc, Dec, StrToIntDef",
         "var i: integer; begin i := StrToIntDef('x', 7); Inc(i); Inc(i, 10); Dec(i); "
         "showmessage(IntToStr(i) + IntToStr(StrToInt(' 42 '))); end.",
         {"1742"}},
        {"program heading",
         "program essai; uses Classes; var x: Double; begin x := 1; x := x / 4; showmessage(FloatToStr(x)); end.",
         {"0,25"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome o = RunScript(QString::fromUtf8(c.source));
        EXPECT_EQ(o.compile, QStringList{kOk});
        EXPECT_EQ(o.execute, QStringList{kRan});
        EXPECT_EQ(o.shown, c.shown);
    }
}

// Places are (line:column), both counted from 1, and name the token that could not be accepted. A
// missing semicolon is therefore reported at the start of the next statement, on the following
// line if need be.
TEST(Script, CompileErrorsGiveTheirPlace)
{
    struct Case {
        const char* source;
        // The full first message, place included. Null marks a script that must compile.
        const char* message;
    };
    const Case cases[] = {
        {"begin\n  showmessage('a')\n  showmessage('b');\nend.",
         "[Erreur] (3:3): « end » attendu au lieu de « showmessage »"},
        {"begin\n  x := ;\nend.", "[Erreur] (2:8): expression attendue au lieu de « ; »"},
        {"begin\n  showmessage('pas fini);\nend.", "[Erreur] (2:15): texte non fermé"},
        {"var i: entier;\nbegin end.", "[Erreur] (1:8): type inconnu : entier"},
        {"begin { jamais fermé\nend.", "[Erreur] (1:7): commentaire « { » non fermé"},
        {"begin end", "[Erreur] (1:10): « . » attendu au lieu de la fin du texte"},
        {"procedure p; begin end; begin end.",
         "[Erreur] (1:1): les procédures et fonctions du script ne sont pas prises en charge"},
        {"begin if 1 then ; else ; end.", "[Erreur] (1:19): « end » attendu au lieu de « else »"},
        {"begin if 1 then else ; end.", nullptr}, // compiles: the condition is checked when it runs
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        const Outcome o = RunScript(QString::fromUtf8(c.source));
        if (!c.message) {
            EXPECT_EQ(o.compile, QStringList{kOk});
            continue;
        }
        // Exactly two messages: compiling stops at the first error and then adds the failure line.
        EXPECT_EQ(o.compile, (QStringList{QString::fromUtf8(c.message), "### Compilation Failed"}));
        EXPECT_EQ(o.execute, QStringList{"### Compilation non prête"});
    }
}

// Array bounds may be any 64-bit numbers; what the variables hold together stays within the
// longest array the language allows, however the types nest.
TEST(Script, ArraysStayWithinTheirLimits)
{
    // The upper bound is the largest signed 64-bit number, so a count or loop that computed "upper
    // bound + 1" would overflow. The array has two elements, and 5 + 2 gives the 7 expected below.
    const Outcome top = RunScript(QStringLiteral(
        "var a: array[9223372036854775806..9223372036854775807] of integer;\n"
        "begin a[9223372036854775807] := 5; showmessage(IntToStr(a[9223372036854775807] + Length(a))); end."));
    EXPECT_EQ(top.compile, QStringList{kOk});
    EXPECT_EQ(top.execute, QStringList{kRan});
    EXPECT_EQ(top.shown, QStringList{"7"});
    TBzScript largest; // compiled only: running it would fill a million values
    // The longest array accepted: 999995 - (-5) + 1 = 1000001 elements. The negative lower bound
    // shows that the limit is on the number of elements, not on the size of an index.
    largest.Script = QStringList{QStringLiteral("var a: array[-5..999995] of Byte; begin end.")};
    EXPECT_TRUE(largest.Compile()) << largest.Messages.join(QLatin1Char('\n')).toStdString();

    struct Case {
        const char* source;
        // Only a fragment of the message, looked for anywhere in the first line, so these cases do
        // not pin the place of the error.
        const char* message;
    };
    // The first range holds 2^64 - 1 elements, too many for a signed 64-bit count. 0..1000001 is
    // one element over the limit. Nested arrays multiply: 1000 * 1001 = 1001000. Fields of a
    // record add up, as do variables: twice 600001 is 1200002. The last case is over by one:
    // 600001 + 399997 = 999998, and the four integers of TRect make it 1000002.
    const Case refused[] = {
        {"var a: array[-9223372036854775807..9223372036854775807] of integer; begin end.",
         "bornes de tableau invalides"},
        {"var a: array[0..1000001] of integer; begin end.", "bornes de tableau invalides"},
        {"var a: array[0..1000000] of array[0..1000000] of Byte; begin end.", "tableau trop grand"},
        {"type T = array[1..1000] of Byte; var a: array[1..1001] of T; begin end.", "tableau trop grand"},
        {"var r: record a, b: array[0..600000] of Byte; end; begin end.", "enregistrement trop grand"},
        {"var a, b: array[0..600000] of Byte; begin end.", "variables trop grandes"},
        {"var a: array[0..600000] of Byte; b: TRect; c: array[0..399996] of Byte; begin end.",
         "variables trop grandes"},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.source);
        const Outcome o = RunScript(QString::fromUtf8(c.source));
        // Must stop the case here when it fails, since front() and back() may not be called on an
        // empty list.
        ASSERT_EQ(o.compile.size(), 2);
        EXPECT_TRUE(o.compile.front().contains(QString::fromUtf8(c.message))) << o.compile.front().toStdString();
        EXPECT_EQ(o.compile.back(), "### Compilation Failed");
    }
}

// All these scripts compile: unknown names, argument counts, types and writes to a constant are
// checked only when the statement is reached. An error ends the run and leaves a single message.
TEST(Script, RunTimeErrorsStopTheScript)
{
    struct Case {
        const char* source;
        const char* error;
    };
    const Case cases[] = {
        {"var i: integer;\nbegin\n  i := 0;\n  i := 10 div i;\nend.", "division par zéro (ligne 4, colonne 11)"},
        {"begin showmessage(FloatToStr(1 / 0)) end.", "division par zéro (ligne 1, colonne 32)"},
        {"begin\n  inconnue(1);\nend.", "procédure inconnue : inconnue (ligne 2, colonne 3)"},
        {"begin\n  inconnue;\nend.", "procédure inconnue : inconnue (ligne 2, colonne 3)"},
        {"var s: string; begin s := x; end.", "identificateur inconnu : x (ligne 1, colonne 27)"},
        {"begin showmessage('a', 'b'); end.",
         "nombre d'arguments incorrect pour showmessage : 1 attendu(s), 2 donné(s) (ligne 1, colonne 7)"},
        {"begin showmessage(12); end.",
         "types incompatibles pour l'argument 1 de showmessage : chaîne attendu, entier donné (ligne 1, colonne 19)"},
        {"var a: array[0..7] of Byte; begin a[8] := 1; end.", "indice hors limites : 8 (0..7) (ligne 1, colonne 36)"},
        {"var s: string; begin s := 'ab'; showmessage(s[3]); end.",
         "indice hors limites : 3 (1..2) (ligne 1, colonne 46)"},
        {"var i: integer; begin i := 'texte'; end.",
         "types incompatibles : entier attendu, chaîne donné (ligne 1, colonne 23)"},
        {"begin if 1 then ; end.", "condition booléenne attendue, entier donné (ligne 1, colonne 10)"},
        {"var i: integer; begin i := $7FFFFFFFFFFFFFFF; i := i + 1; end.",
         "dépassement de capacité (ligne 1, colonne 54)"},
        {"const C = 1; begin C := 2; end.", "on ne peut pas affecter la constante C (ligne 1, colonne 20)"},
        {"var i: integer; begin i := findnext; end.",
         "types incompatibles : entier attendu, chaîne donné (ligne 1, colonne 23)"},
        // A text doubled without end stops short of the machine's memory.
        {"var t: string; begin t := 'x'; while True do t := t + t; end.",
         "texte trop long : plus de 16777216 caractères (ligne 1, colonne 53)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        const Outcome o = RunScript(QString::fromUtf8(c.source));
        ASSERT_EQ(o.compile, QStringList{kOk});
        EXPECT_EQ(o.execute, QStringList{"### Erreur pendant l'exécution: " + QString::fromUtf8(c.error)});
    }
}

// Host routines are declared from the compile hook, then called by the script with arguments
// already converted to variants. The refused declarations at the end of the hook must not make
// compiling fail.
TEST(Script, HostDeclarations)
{
    // The host callbacks hold references to these two lists and fill them during Execute, long
    // after the hook has returned, so they must live outside it.
    QStringList got;
    QList<QVariantList> calls;
    const Outcome o = RunScript(
        "begin ajoute(['a', 'b''c']); regle(1, 2, 3, 4); showmessage(double(21)); "
        "police('Arial', 12, clRed, True, False, False, True); end.",
        [&](TBzScript& e) {
            // An open array arrives as one argument holding a list, not as one argument per
            // element.
            EXPECT_TRUE(e.AddProcedure("procedure ajoute(ws:array of widestring);",
                                       [&](const QVariantList& a) { got = a.value(0).toStringList(); }));
            // Four names sharing one type make four separate parameters, and "const" is accepted
            // in front of them.
            EXPECT_TRUE(e.AddProcedure("procedure regle(const left,right,top,bottom:integer);",
                                       [&](const QVariantList& a) { calls << a; }));
            // The result is a text, as the heading declares, which is why the script can hand it
            // straight to showmessage without IntToStr.
            EXPECT_TRUE(e.AddFunction("function double(x:integer):widestring;", [](const QVariantList& a) {
                return QVariant(QString::number(a.value(0).toInt() * 2));
            }));
            EXPECT_TRUE(e.AddProcedure("procedure police(aName:widestring;aSize:integer;aColor:TColor;isBold:Boolean;"
                                       "isItalic:Boolean;isUnderline:Boolean;isStrikeOut:Boolean);",
                                       [&](const QVariantList& a) { calls << a; }));
            EXPECT_FALSE(e.AddProcedure("procedure ajoute;", [](const QVariantList&) {})) << "a name is taken once";
            EXPECT_FALSE(e.AddProcedure("procedure (;", [](const QVariantList&) {}));
            // The heading's first word has to agree with the method used: a procedure cannot be
            // added as a function.
            EXPECT_FALSE(e.AddFunction("procedure pasunefonction;", [](const QVariantList&) { return QVariant(); }));
        });
    EXPECT_EQ(o.execute, QStringList{kRan});
    EXPECT_EQ(got, (QStringList{"a", "b'c"}));
    // Both "regle" and "police" append to this list, so it also proves that they ran once each and
    // in script order.
    ASSERT_EQ(calls.size(), 2);
    EXPECT_EQ(calls[0], (QVariantList{1, 2, 3, 4}));
    // clRed arrives as a plain number with red in the lowest byte.
    EXPECT_EQ(calls[1], (QVariantList{"Arial", 12, 0x0000FF, true, false, false, true}));
    EXPECT_EQ(o.shown, QStringList{"42"});
    EXPECT_EQ(o.compile.last(), kOk);
    // The warning written during the hook is kept and comes before the success line. The duplicate
    // "ajoute" was refused earlier, yet the first message is about the malformed heading.
    EXPECT_TRUE(o.compile.first().startsWith("[Avertissement] déclaration refusée « procedure (; »"))
        << o.compile.first().toStdString();
}

// The engine has to put the stop question from inside a running loop of each kind, even one with
// an empty body. If it stopped asking, this test would hang or run for a very long time instead of
// failing.
TEST(Script, StopQuestionEndsEndlessLoopsAndSleeps)
{
    // The for loop does end, but only after two billion rounds. The last script needs the question
    // asked during a sleep too, or the test would have to sit through whole sleeps.
    const char* sources[] = {"begin while True do ; end.", "begin repeat until False; end.",
                             "var i: integer; begin for i := 1 to 2000000000 do ; end.",
                             "begin while True do sleep(100000); end."};
    for (const char* source : sources) {
        SCOPED_TRACE(source);
        TBzScript engine;
        int asked = 0;
        // Says no 50 times and yes from the 51st question on, so the script is well under way when
        // it is stopped.
        engine.StopRequested = [&] { return ++asked > 50; };
        engine.Script = {QString::fromUtf8(source)};
        ASSERT_TRUE(engine.Compile());
        EXPECT_FALSE(engine.Execute());
        ASSERT_EQ(engine.Messages.size(), 1);
        // The column is left out of the comparison because it depends on where the script was when
        // the answer came.
        EXPECT_TRUE(engine.Messages[0].startsWith("### Erreur pendant l'exécution: exécution interrompue (ligne 1"))
            << engine.Messages[0].toStdString();
    }
}

TEST(ScriptLibrary, PathsAndFiles)
{
    // Only a dot after the last slash starts an extension, and only the last such dot counts: in
    // "/home/a.b/clip" the folder's dot is ignored and ".srt" is appended. The folder keeps its
    // final slash, so folder and name joined give back the path.
    const std::tuple<const char*, const char*, const char*, const char*, const char*> paths[] = {
        // path, changefileext(.srt), extractfilename, extractfilepath, extractfileext
        {"/home/a/clip.avi", "/home/a/clip.srt", "clip.avi", "/home/a/", ".avi"},
        {"/home/a.b/clip", "/home/a.b/clip.srt", "clip", "/home/a.b/", ""},
        {"clip.tar.gz", "clip.tar.srt", "clip.tar.gz", "", ".gz"},
        {"/home/a/", "/home/a/.srt", "", "/home/a/", ""},
    };
    for (const auto& [path, changed, name, folder, ext] : paths) {
        EXPECT_EQ(ScriptChangeFileExt(path, ".srt"), changed) << path;
        EXPECT_EQ(ScriptExtractFileName(path), name) << path;
        EXPECT_EQ(ScriptExtractFilePath(path), folder) << path;
        EXPECT_EQ(ScriptExtractFileExt(path), ext) << path;
    }

    QTemporaryDir dir;
    // The upper-case extension tests matching without regard to case, and ".cache" tests that
    // "*.*" also finds a hidden name. The files are created empty.
    for (const char* n : {"b.avi", "a.AVI", "c.txt", ".cache"}) {
        QFile f(dir.filePath(n));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(QDir(dir.path()).mkdir("sub.avi"));
    // A name that is not UTF-8 beside the valid one it decodes to: only the valid one is found.
    for (const QByteArray& n : {QByteArray("e\xff.avi"), QByteArray("e\xef\xbf\xbd.avi")}) {
        // The system call takes the name as raw bytes. QFile takes a QString, which cannot carry
        // the lone byte 0xff: decoding turns it into U+FFFD, whose UTF-8 form is the second name.
        const int fd = ::open((QFile::encodeName(dir.path()) + '/' + n).constData(), O_CREAT | O_WRONLY, 0644);
        ASSERT_GE(fd, 0);
        ::close(fd);
    }
    // One search is open at a time: findfirst starts it, findnext takes no argument and continues
    // it until it gives an empty text, and findclose ends it. arg() puts the folder in place of
    // every %1. The first rename aims at a name already in use, the second at a free one.
    const Outcome o =
        RunScript(QStringLiteral("var f, all: widestring; begin\n"
                                 "f := findfirst('%1', '*.avi');\n"
                                 "while f <> '' do begin all := all + extractfilename(f) + ';'; f := findnext; end;\n"
                                 "findclose; showmessage(all);\n"
                                 "showmessage(findfirst('%1/absent', '*'));\n"
                                 "showmessage(IntToStr(Length(findfirst('%1', '*.*'))) );\n"
                                 "renamefile('%1/b.avi', '%1/c.txt');\n"
                                 "renamefile('%1/b.avi', '%1/d.avi');\n"
                                 "forcedirectories('%1/x/y/z');\n"
                                 "end.")
                      .arg(dir.path()));
    EXPECT_EQ(o.execute, QStringList{kRan});
    ASSERT_EQ(o.shown.size(), 3);
    EXPECT_EQ(o.shown[0], QString::fromUtf8("a.AVI;b.avi;e\xef\xbf\xbd.avi;sub.avi;"))
        << "any kind of entry, letter case ignored, in name order, a name that is not UTF-8 left out";
    EXPECT_EQ(o.shown[1], "") << "a missing folder gives the empty text";
    // findfirst gives the full path, so the length is the folder, one slash and the six characters
    // of ".cache".
    EXPECT_EQ(o.shown[2], QString::number(dir.path().size() + 1 + 6)) << "\"*.*\" matches every name (.cache first)";
    EXPECT_TRUE(QFile::exists(dir.filePath("c.txt")));
    EXPECT_EQ(QFile(dir.filePath("c.txt")).size(), 0) << "renamefile never replaces a file";
    // This also shows that the first rename left "b.avi" where it was, since otherwise the second
    // would have had nothing to move.
    EXPECT_TRUE(QFile::exists(dir.filePath("d.avi")));
    EXPECT_FALSE(QFile::exists(dir.filePath("b.avi")));
    // Neither x nor x/y existed before, so the whole chain was created by one call.
    EXPECT_TRUE(QDir(dir.filePath("x/y/z")).exists());
}

// Mutations of the table's scripts compile or fail cleanly, and run to an end.
TEST(Script, MutatedScriptsNeverCrash)
{
    const QStringList seeds = {
        "var i, s: integer; t: string; begin for i := 1 to 3 do begin s := s + i * 2 div 1; t := t + IntToStr(i) end; "
        "while s > 0 do s := s - 1; repeat Inc(i) until i > 10; if (s = 0) and not False then showmessage(t) else "
        "exit; end.",
        "var r: TRect; a: array[0..7] of Byte; begin r.Left := $10; a[7] := 3; showmessage('l''a'#13 + Copy('abc', 1, "
        "2)); "
        "{ c } (* d *) // e\n showmessage(FloatToStr(1.5e3 / 2)); if 2 in [1, 2] then findclose; end.",
    };
    // Mostly marks that open or close something, so that one insertion can unbalance a text, a
    // comment, a block or an array. The long number is the largest 64-bit integer, there to
    // provoke overflow.
    const QStringList pieces = {"begin", "end",  ";",      ".",      "'",   "(",  ")",
                                "[",     "]",    ":=",     "{",      "}",   "(*", "*)",
                                "#",     "$",    "div 0",  "..",     "not", "-",  "9223372036854775807",
                                "e",     ",",    "array[", "record", " ",   "\n", "0",
                                "if",    "then", "else"};
    // A fixed seed makes every run try the same scripts, so a failure can be repeated. Reducing
    // with % rather than a standard distribution keeps the choices the same across standard
    // libraries.
    std::mt19937 random(2026);
    int compiled = 0;
    for (int round = 0; round < 700; ++round) {
        QString s = seeds[round % seeds.size()];
        const int edits = 1 + int(random() % 6);
        for (int k = 0; k < edits; ++k) {
            // The + 1 lets an edit fall at the very end, and keeps the divisor above zero should
            // earlier edits have emptied the script.
            const int at = int(random() % (s.size() + 1));
            switch (random() % 3) {
            case 0: s.remove(at, 1 + int(random() % 4)); break;
            case 1: s.insert(at, pieces[int(random() % pieces.size())]); break;
            // Any code below 128, including the null character and other control characters.
            default: s.insert(at, QChar(char16_t(random() % 128))); break;
            }
        }
        TBzScript engine;
        int asked = 0;
        // An edit can easily make a loop endless, for instance by removing the step that ends it.
        // After 2000 questions the run is stopped, which counts as a normal end here.
        engine.StopRequested = [&] { return ++asked > 2000; };
        engine.Script = {s};
        if (engine.Compile()) {
            ++compiled;
            engine.Execute();
            // Success, a run-time error and a stop all leave exactly one message, so the test need
            // not know which of them happened.
            ASSERT_EQ(engine.Messages.size(), 1) << s.toStdString();
        } else {
            ASSERT_EQ(engine.Messages.last(), "### Compilation Failed") << s.toStdString();
        }
    }
    // Guards the test itself: if nearly all 700 scripts were rejected, Execute would hardly be
    // tried and the test would still pass.
    EXPECT_GT(compiled, 25) << "enough mutations still compile for the run time to be exercised";
}

TEST(Script, DeepNestingIsRefused)
{
    // The 5000 opening and closing parentheses balance, so depth is the only reason to refuse this
    // script. Without a limit, a parser that calls itself for each level could exhaust the stack.
    const QString deep = "begin showmessage(IntToStr(" + QString(5000, '(') + "1" + QString(5000, ')') + ")); end.";
    const Outcome o = RunScript(deep);
    EXPECT_EQ(o.compile.last(), "### Compilation Failed");
    EXPECT_TRUE(o.compile.first().contains("imbrication trop profonde"));
}
