// The document file manager: its actions and texts, the document's states and the questions
// before losing changes or overwriting a file, the recent files and the names it proposes and
// shows, the saved settings reopening the last document, dropped files and dragging out.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QMouseEvent>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QUrl>

#include <deque>
#include <memory>

#include "framework/fichierman.h"
#include "framework/nopeaction.h"
#include "framework/preferences.h"
#include "framework/valueactions.h"

using namespace kalvio;

// GoogleTest finds this by argument-dependent lookup, which searches the global namespace where
// QString is declared; inside the unnamed namespace below it would not be found. The quotes make
// an empty string or a trailing blank visible in a failure message.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

// Compared as a whole, line break included, so the "\r\n" is part of what the manager must
// produce.
const QString kSaveQuestion =
    QStringLiteral("Voulez-vous sauver le fichier ouvert ?\r\nSinon, toutes les modifications seront perdues");

// Answers from a script and records what was asked; a question without a scripted answer fails
// the test and is cancelled.
class FakeUi : public TFichierManUi {
public:
    // One queue per kind of dialog, used from the front. An inner std::nullopt is a scripted
    // cancellation, which is not the same as an empty queue: the first is a legitimate answer, the
    // second fails the test.
    std::deque<std::optional<QString>> openAnswers, saveAnswers, folderAnswers;
    std::deque<TAnswer> answers;
    QStringList clipboard;

    QList<TFileDialogRequest> openRequests, saveRequests;
    QStringList folderTitles, questions, errors, shown, dragged;
    // One entry per Confirm call, holding the buttons in the order they were offered. Some tests
    // clear the questions without clearing this, so read the latest entry with back() rather than
    // by a question's index.
    std::vector<std::vector<TAnswer>> buttons;

    // The request is recorded before an answer is taken, so a test can inspect what was proposed
    // even when the scripted answer is a cancellation. The two other dialogs work the same way.
    std::optional<QString> AskOpenFile(const TFileDialogRequest& request) override
    {
        openRequests << request;
        return Next(openAnswers, "open dialog");
    }
    std::optional<QString> AskSaveFile(const TFileDialogRequest& request) override
    {
        saveRequests << request;
        return Next(saveAnswers, "save dialog");
    }
    // The second argument is left unnamed and is not recorded, so the tests check the title of
    // this dialog but nothing else about it.
    std::optional<QString> AskFolder(const QString& title, const QString&) override
    {
        folderTitles << title;
        return Next(folderAnswers, "folder dialog");
    }
    // The failure raised for an unscripted question does not stop the test; Cancel is returned so
    // that the manager can go on. The checks that follow may then fail too, and the first message
    // is the one to read.
    TAnswer Confirm(const QString& text, const std::vector<TAnswer>& b) override
    {
        questions << text;
        buttons.push_back(b);
        if (answers.empty()) {
            ADD_FAILURE() << "unexpected question: " << text.toStdString();
            return TAnswer::Cancel;
        }
        const TAnswer a = answers.front();
        answers.pop_front();
        return a;
    }
    void ShowError(const QString& text) override { errors << text; }
    QStringList ClipboardFiles() override { return clipboard; }
    void ShowInFolder(const QString& path) override { shown << path; }
    void StartDrag(const QString& path) override { dragged << path; }

    // True when every scripted answer has been used. Tests end with it to prove that each expected
    // question was really asked; a question too many is caught by the failures in Confirm and Next
    // instead.
    bool Unanswered() const
    {
        return openAnswers.empty() && saveAnswers.empty() && folderAnswers.empty() && answers.empty();
    }

private:
    // The queue is taken by reference because the answer is removed from it; "what" serves just to
    // name the dialog in the failure message.
    static std::optional<QString> Next(std::deque<std::optional<QString>>& queue, const char* what)
    {
        if (queue.empty()) {
            ADD_FAILURE() << "unexpected " << what;
            return std::nullopt;
        }
        // Copied before the pop, since pop_front destroys the element that front() refers to.
        std::optional<QString> a = queue.front();
        queue.pop_front();
        return a;
    }
};

// The "<absent>" marker keeps a file that cannot be opened apart from an empty one, which reads as
// "". A test can therefore compare the result directly without checking first that the file
// exists.
QString Read(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return QStringLiteral("<absent>");
    return QString::fromUtf8(f.readAll());
}

// Missing parent folders are created first, so a name such as "v.1/notes" can be written in one
// call. QSaveFile writes to a temporary file and replaces the target at commit(), so a failed
// write leaves the former content in place and returns false.
bool Write(const QString& path, const QString& text)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return false;
    f.write(text.toUtf8());
    return f.commit();
}

// The owner of a manager: a text document whose content the events read, write and clear, and
// the events seen, with the file names relative to the test folder.
class FichierMan : public ::testing::Test {
protected:
    // A fatal failure here makes GoogleTest skip the test body. The folder is checked before Make,
    // which needs its path for the initial folder.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        man = Make();
    }

    // Builds a manager wired to the fixture. Several managers may exist in one test, as when
    // settings are saved by one and loaded by another; they share ui, content and events, so clear
    // the events before checking what one of them did. The handlers capture "this" and must not
    // outlive the fixture.
    std::unique_ptr<TFichierMan> Make()
    {
        auto m = std::make_unique<TFichierMan>(ui);
        m->SetNewFileName("script.txt");
        m->SetDefaultExtension(".txt");
        m->SetFilter("Scripts|*.txt;*.pas");
        m->OnNewFile = [this] {
            events << "new";
            content.clear();
        };
        // The content is replaced even when "readable" is false; that flag changes just the value
        // returned to the manager. A test of a failed opening must therefore look at the manager's
        // state and not at the content.
        m->OnOpenFile = [this](const QString& path) {
            events << "open " + Name(path);
            content = Read(path);
            return readable;
        };
        // The event is recorded before the outcome is known, so a refused save still shows up as
        // "save ...". When "writable" is false the && stops there and the file on disk is not
        // touched.
        m->OnSaveFile = [this](const QString& path) {
            events << "save " + Name(path);
            return writable && Write(path, content);
        };
        m->OnCloseFile = [this](const QString& path) {
            events << "close " + Name(path);
            content.clear();
        };
        m->OnErrorOpenFile = [this](const QString& path) {
            events << "error " + Name(path);
            return true;
        };
        // Points the manager at the temporary folder, so that new documents and the open dialog
        // start there and not in a folder of the person running the tests.
        Value<TWidestringAction>(*m, "waInitialDir")->SetValue(dir.path());
        return m;
    }

    // Path and Name are each other's inverse: Path makes an absolute path from a name in the test
    // folder, Name turns it back. Expected events can so be written as "open a.txt" whatever the
    // temporary folder is called.
    QString Path(const QString& name) const { return dir.filePath(name); }
    QString Name(const QString& path) const { return QDir(dir.path()).relativeFilePath(path); }
    // A file in the test folder holding the text ("texte de " + name by default).
    QString File(const QString& name, const QString& text = {})
    {
        const QString path = Path(name);
        // An empty text selects the default, so this helper cannot make an empty file. EXPECT is
        // used because GoogleTest's ASSERT macros need a function returning void.
        EXPECT_TRUE(Write(path, text.isEmpty() ? "texte de " + name : text));
        return path;
    }

    // The dynamic_cast checks two things at once, that the id exists and that the action has the
    // expected class. Either mistake is reported with the id and gives a null pointer.
    template <class A> static A* Value(TFichierMan& m, const char* id)
    {
        auto* a = dynamic_cast<A*>(m.FindByInternalId(QString::fromLatin1(id)));
        EXPECT_NE(a, nullptr) << id;
        return a;
    }
    void Trigger(const char* id) { man->FindByInternalId(QString::fromLatin1(id))->trigger(); }
    // The manager does not see the content, which belongs to the owner; it learns of a change
    // through SetModified alone. Both steps are needed for the question before losing changes to
    // appear.
    void Edit(const QString& text)
    {
        content = text;
        man->SetModified(true);
    }
    // Opens through the Open action, the dialog answering the file.
    void OpenByDialog(const QString& path)
    {
        // The answer is queued before the trigger because the dialog is answered while the action
        // runs.
        ui.openAnswers.push_back(path);
        Trigger("waOpenFile");
    }
    // The list keeps its unused places as empty strings, so with a single recent file Recent(2) is
    // that path followed by "".
    QStringList Recent(int count) const { return man->RecentFiles().mid(0, count); }

    QTemporaryDir dir;
    FakeUi ui;
    QString content;
    QStringList events;
    // What the open and save handlers report to the manager; a test clears one to simulate a file
    // that cannot be read or written.
    bool readable = true, writable = true;
    // Declared last and so destroyed first, while the ui, the strings and the folder used by its
    // handlers still exist. Keep it after them.
    std::unique_ptr<TFichierMan> man;
};

} // namespace

// ---- actions -------------------------------------------------------------------------------

TEST_F(FichierMan, ActionsFoundByIdWithTheirTexts)
{
    // Which class the action must have, checked by dynamic_cast; it tells a plain command from one
    // that carries a text or a boolean.
    enum Kind { Nope, Text, Boolean };
    // One row per fixed action. A key written {} is an empty QKeySequence, so the row also checks
    // that the action has no shortcut.
    struct Case {
        const char* id;
        Kind kind;
        const char* caption;
        const char* hint;
        const char* script;
        QKeySequence key;
        int image;
        bool prefs;
        bool atLoad;
    };
    const Case cases[] = {
        {"naNewFile", Nope, "Nouveau...", "Ouvrir un nouveau fichier", "NewFile", QKeySequence(Qt::CTRL | Qt::Key_N), 8,
         false, false},
        {"waOpenFile", Text, "Ouvrir...", "Ouvrir un fichier", "OpenFile", QKeySequence(Qt::CTRL | Qt::Key_O), 10, true,
         false},
        {"waCurrentFileName",
         Text,
         "Fichier Courant",
         "Fichier courant actuellement ouvert",
         "CurrentFileName",
         {},
         -1,
         true,
         true},
        {"baOpenLastFile",
         Boolean,
         "Fichier précédent",
         "Ouvrir le fichier précédent au démarrage",
         "OpenLastFile",
         {},
         -1,
         true,
         true},
        {"waInitialDir",
         Text,
         "Dossier initial",
         "Si vous changez ce dossier, alors les fichiers à ouvrir y seront recherchés",
         "InitialDir",
         {},
         -1,
         true,
         true},
        {"naPasteFile", Nope, "Coller", "Coller un fichier", "PasteFile", QKeySequence(Qt::CTRL | Qt::Key_V), 5, false,
         false},
        {"naSaveFile", Nope, "Enregistrer", "Enregistrer le fichier courant", "SaveFile",
         QKeySequence(Qt::CTRL | Qt::Key_S), 6, false, false},
        {"waSaveFileAs", Text, "Enregistrer sous...", "Nommer et Enregistrer le fichier courant", "SaveFileAs",
         QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_S), 6, false, false},
        {"naCloseFile", Nope, "Fermer", "Fermer le fichier sélectionné", "CloseFile",
         QKeySequence(Qt::CTRL | Qt::Key_F), 11, false, false},
        {"naParentFolder", Nope, "Dossier parent", "Ouvrir le dossier parent du fichier sélectionné", "ParentFolder",
         QKeySequence(Qt::Key_F9), 7, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        TCustomAbstractAction* a = man->FindByInternalId(c.id);
        // Fatal, because the checks below use the pointer; the trace set just above names the id
        // that was not found.
        ASSERT_NE(a, nullptr);
        switch (c.kind) {
        case Nope: EXPECT_NE(dynamic_cast<TNopeAction*>(a), nullptr); break;
        case Text: EXPECT_NE(dynamic_cast<TWidestringAction*>(a), nullptr); break;
        case Boolean: EXPECT_NE(dynamic_cast<TBooleanAction*>(a), nullptr); break;
        }
        EXPECT_EQ(a->Caption(), QString::fromUtf8(c.caption));
        EXPECT_EQ(a->Hint(), QString::fromUtf8(c.hint));
        EXPECT_EQ(a->ScriptName(), c.script);
        EXPECT_EQ(a->ShortCut(), c.key);
        EXPECT_EQ(a->ImageIndex(), c.image);
        EXPECT_EQ(a->IncludePrefs(), c.prefs);
        EXPECT_EQ(a->ApplyWhenLoad(), c.atLoad);
        EXPECT_EQ(a->Category(), "internal");
    }
    // The places are numbered from 1 in the ids, while RecentFiles() is indexed from 0. Each place
    // has two actions: naRecentN, the command shown to the user, and waRecentFilenameN, which
    // carries the path as a text value.
    for (int i = 1; i <= TFichierMan::kRecentCount; ++i) {
        SCOPED_TRACE(i);
        const QString n = QString::number(i);
        auto* recent = dynamic_cast<TNopeAction*>(man->FindByInternalId("naRecent" + n));
        auto* name = dynamic_cast<TWidestringAction*>(man->FindByInternalId("waRecentFilename" + n));
        ASSERT_NE(recent, nullptr);
        ASSERT_NE(name, nullptr);
        // With no file the caption is the bare number; the path is added after it once the place
        // is filled.
        EXPECT_EQ(recent->Caption(), n);
        EXPECT_EQ(recent->Hint(), "Ouvrir le fichier récemment utilisé");
        EXPECT_EQ(recent->ScriptName(), "Recent" + n);
        EXPECT_TRUE(recent->IncludePrefs());
        EXPECT_FALSE(recent->isVisible()) << "no file yet";
        EXPECT_EQ(name->Caption(), "Filename" + n);
        EXPECT_EQ(name->ScriptName(), "RecentFilename" + n);
        EXPECT_TRUE(name->IncludePrefs());
        EXPECT_TRUE(name->ApplyWhenLoad());
    }
    // The ten rows above plus two actions for each recent place. The total catches an action added
    // to the manager without a row here.
    EXPECT_EQ(man->Actions().size(), 10 + 2 * TFichierMan::kRecentCount);
    EXPECT_TRUE(Value<TBooleanAction>(*man, "baOpenLastFile")->Value()) << "reopening the last file is the default";
    EXPECT_EQ(man->State(), TFileState::None);
    EXPECT_FALSE(man->Modified());
}

// The filter text is a series of label|patterns pairs, the patterns being separated by ";".
// "Scripts|*.txt|Reste" splits into three pieces: the first two make a filter, and "Reste", having
// no patterns, is dropped. The entry for all files is added last in each case, even for an empty
// text.
TEST_F(FichierMan, DialogFiltersEndWithAllFiles)
{
    const TFileFilter all{"Tous fichiers (*.*)", {"*"}};
    const std::pair<const char*, QList<TFileFilter>> cases[] = {
        {"Scripts|*.txt;*.pas", {{"Scripts", {"*.txt", "*.pas"}}, all}},
        {"Scripts (*.txt)|*.txt|Pascal|*.pas", {{"Scripts (*.txt)", {"*.txt"}}, {"Pascal", {"*.pas"}}, all}},
        {"", {all}},
        {"Sans motif|", {all}},
        {"Scripts|*.txt|Reste", {{"Scripts", {"*.txt"}}, all}},
    };
    for (const auto& [filter, expected] : cases) {
        man->SetFilter(filter);
        EXPECT_EQ(man->DialogFilters(), expected) << filter;
    }

    man->SetFilter("Scripts|*.txt");
    ui.openAnswers.push_back(std::nullopt);
    Trigger("waOpenFile");
    ASSERT_EQ(ui.openRequests.size(), 1);
    // This refers to an element of the list, so it must not be used after another dialog has
    // appended a request.
    const TFileDialogRequest& r = ui.openRequests[0];
    EXPECT_EQ(r.title, "Sélectionnez le fichier à ouvrir");
    EXPECT_EQ(r.fileName, "");
    EXPECT_EQ(r.folder, dir.path()) << "the initial folder";
    EXPECT_EQ(r.filters, (QList<TFileFilter>{{"Scripts", {"*.txt"}}, all}));
    EXPECT_EQ(r.selectedFilter, 0);
    EXPECT_EQ(man->State(), TFileState::None) << "a cancelled dialog opens nothing";
    EXPECT_TRUE(events.isEmpty());
}

// ---- paths ---------------------------------------------------------------------------------

TEST(FichierManPaths, ShortenPath)
{
    // The prefix "/srv/" has 5 characters, the run of x 64 and the final "/" 1, hence 70. With the
    // 10 of "script.txt" the path has 80, which the last line of the test confirms.
    const QString folder70 = "/srv/" + QString(64, 'x') + "/";
    const QString smile = QString::fromUtf8("\xF0\x9F\x98\x80"); // two UTF-16 units
    struct Case {
        QString path;
        int length;
        QString expected;
    };
    // The length does not count the ".../" marker: the first shortened path has 40 + 4 + 10 = 54
    // characters for a length of 50. The name itself keeps at most length - 4 units: for 20 it is
    // cut to 16 n's, and the 4 units left hold "/a/" whole, so no marker appears. For 3 nothing is
    // left of the name and the folder keeps "/do"; a negative length leaves just the marker.
    const Case cases[] = {
        {"/home/a/notes.txt", 50, "/home/a/notes.txt"},
        // 80 characters shown in 50: the folder cut to what the name leaves, then ".../".
        {folder70 + "script.txt", 50, "/srv/" + QString(35, 'x') + ".../script.txt"},
        {"/a/" + QString(60, 'n') + ".txt", 20, "/a/" + QString(16, 'n')},
        {"seul.txt", 50, "seul.txt"},
        {"/abc/def.txt", 12, "/abc/def.txt"},
        {"/abcd/def.txt", 12, "/abcd.../def.txt"},
        {"/dossier/nom.txt", 3, "/do.../"},
        {"/dossier/nom.txt", -5, ".../"},
        // A cut never splits a character written with two units.
        {"/ab" + smile + "cd/n.txt", 9, "/ab.../n.txt"},
        {"/d/" + QString(5, 'n') + smile + "x.txt", 10, "/d/" + QString(5, 'n')},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TFichierMan::ShortenPath(c.path, c.length), c.expected) << c.path.toStdString() << " " << c.length;
    ASSERT_EQ((folder70 + "script.txt").size(), 80);
}

// The last dot of the name decides, so "b.tar.gz" gives ".gz" and the dot of the folder in
// "/a.b/c" does not count. A dot that begins the name starts no extension, but ".x.txt" has a
// second one that does. A final dot is returned as ".", and the case is kept.
TEST(FichierManPaths, FileExtension)
{
    const std::pair<const char*, const char*> cases[] = {
        {"/a/b.txt", ".txt"}, {"/a/b.TXT", ".TXT"},  {"/a.b/c", ""},
        {"/a/.profile", ""},  {"/a/.x.txt", ".txt"}, {"/a/b.tar.gz", ".gz"},
        {"noext", ""},        {"/a/b.", "."},        {"", ""},
    };
    for (const auto& [path, ext] : cases) EXPECT_EQ(TFichierMan::FileExtension(path), ext) << path;
}

// A free name comes back unchanged; an occupied one gets the lowest free number, placed before the
// extension.
TEST(FichierManPaths, NextFreeName)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Case {
        QStringList existing;
        const char* asked;
        const char* expected;
    };
    // Exactly three digits after "_" are taken as an earlier number and replaced, so "a_007.txt"
    // becomes "a_001.txt" and not "a_008.txt" or "a_007_001.txt". With 001 and 002 also present
    // the search goes on to 003. Two or four digits, as in "a_12" and "a_1234", belong to the name
    // and the number is added after them.
    const Case cases[] = {
        {{}, "a.txt", "a.txt"},
        {{"a.txt"}, "a.txt", "a_001.txt"},
        {{"a.txt", "a_001.txt"}, "a.txt", "a_002.txt"},
        {{"a_007.txt"}, "a_007.txt", "a_001.txt"},
        {{"a_007.txt", "a_001.txt", "a_002.txt"}, "a_007.txt", "a_003.txt"},
        {{"a_12.txt"}, "a_12.txt", "a_12_001.txt"},
        {{"a_1234.txt"}, "a_1234.txt", "a_1234_001.txt"},
        {{"notes"}, "notes", "notes_001"},
        {{".profile"}, ".profile", ".profile_001"},
        {{"v.1/notes"}, "v.1/notes", "v.1/notes_001"},
        {{"b.tar.gz"}, "b.tar.gz", "b.tar_001.gz"},
        {{"x_001/a.txt"}, "x_001/a.txt", "x_001/a_001.txt"},
    };
    int n = 0;
    for (const Case& c : cases) {
        // Each case works in a numbered folder of its own, so the files of one case cannot occupy
        // names in the next.
        const QString folder = dir.filePath(QString::number(++n));
        for (const QString& name : c.existing) ASSERT_TRUE(Write(folder + "/" + name, "x"));
        EXPECT_EQ(TFichierMan::NextFreeName(folder + "/" + c.asked), folder + "/" + c.expected) << c.asked;
    }

    // A folder or a dangling link takes the name as well as a file.
    const QString folder = dir.filePath("occupied");
    ASSERT_TRUE(QDir().mkpath(folder + "/dossier.txt"));
    // The link's target does not exist. QFile::exists follows links and reports such a name as
    // free, so a search relying on it alone would fail here.
    ASSERT_TRUE(QFile::link(folder + "/absent", folder + "/lien.txt"));
    EXPECT_EQ(TFichierMan::NextFreeName(folder + "/dossier.txt"), folder + "/dossier_001.txt");
    EXPECT_EQ(TFichierMan::NextFreeName(folder + "/lien.txt"), folder + "/lien_001.txt");
}

// ---- recent files --------------------------------------------------------------------------

TEST_F(FichierMan, RecentFilesPromoteAndDropTheLast)
{
    // The numbers are padded to two digits, giving f01.txt to f11.txt. Note the shift when reading
    // the indexes: files[0] is f01 and files[10] is f11.
    QStringList files;
    for (int i = 1; i <= 11; ++i) files << File(QString("f%1.txt").arg(i, 2, 10, QLatin1Char('0')));
    for (int i = 0; i < 10; ++i) ASSERT_TRUE(man->OpenFile(files[i]));
    // The latest opened comes first, so the expected list runs from f10 down to f01.
    QStringList expected;
    for (int i = 9; i >= 0; --i) expected << files[i];
    EXPECT_EQ(man->RecentFiles(), expected);

    ASSERT_TRUE(man->OpenFile(files[10]));
    // The same rule applied by hand: f11 enters at the front and f01, the oldest, leaves at the
    // end, so the list keeps its length.
    expected.prepend(files[10]);
    expected.removeLast();
    EXPECT_EQ(man->RecentFiles(), expected) << "an eleventh file drops the tenth";
    EXPECT_FALSE(man->RecentFiles().contains(files[0]));

    // f08 is at place 4: it goes first, places 1 to 3 move down, 5 to 10 stay.
    ASSERT_EQ(man->RecentFiles().at(3), files[7]);
    // The order here is f11, f10, f09, f08 and so on. Reopening f08 gives f08, f11, f10, f09, with
    // f07 and the rest unmoved.
    const QStringList before = man->RecentFiles();
    ASSERT_TRUE(man->OpenFile(files[7]));
    const QStringList after = man->RecentFiles();
    EXPECT_EQ(after[0], files[7]);
    EXPECT_EQ(after.mid(1, 3), before.mid(0, 3));
    EXPECT_EQ(after.mid(4), before.mid(4));

    ASSERT_TRUE(man->OpenFile(files[7]));
    EXPECT_EQ(man->RecentFiles(), after) << "the first one stays where it is";

    // The captions follow (these paths are short enough to be shown whole), and a recent
    // action opens its file.
    for (int i = 0; i < TFichierMan::kRecentCount; ++i) {
        TCustomAbstractAction* a = man->FindByInternalId(QString("naRecent%1").arg(i + 1));
        // Guards the caption check below: a longer temporary path would be shortened and the
        // comparison with the whole path would fail for a reason unrelated to this test.
        ASSERT_LE(after[i].size(), man->RecentLength());
        EXPECT_EQ(a->Caption(), QString::number(i + 1) + " " + after[i]);
        EXPECT_TRUE(a->isVisible());
    }
    events.clear();
    // The third place is after[2], that is f10. Opening it closes f08, the current document,
    // before reading the new one.
    Trigger("naRecent3");
    EXPECT_EQ(events, (QStringList{"close f08.txt", "open " + Name(after[2])}));
    EXPECT_EQ(man->CurrentPath(), after[2]);
    EXPECT_EQ(man->RecentFiles().at(0), after[2]);
}

TEST_F(FichierMan, RecentCaptionsShortenedAndHiddenWithoutTheirFile)
{
    man->SetRecentLength(50);
    // A path of 80 characters.
    const QString name = "document.txt";
    // The 2 stands for the slashes on each side of the made-up folder. With a temporary path of 20
    // characters the folder gets 80 - 20 - 2 - 12 = 46 letters; the length is computed because
    // that path differs from one machine to another.
    const int folderLength = 80 - static_cast<int>(dir.path().size()) - 2 - static_cast<int>(name.size());
    ASSERT_GT(folderLength, 0) << "temporary folder too long for the case";
    const QString longPath = File(QString(folderLength, 'd') + "/" + name);
    ASSERT_EQ(longPath.size(), 80);
    const QString shortPath = File("a&b.txt");
    ASSERT_TRUE(man->OpenFile(longPath));
    ASSERT_TRUE(man->OpenFile(shortPath));

    TCustomAbstractAction* first = man->FindByInternalId("naRecent1");
    TCustomAbstractAction* second = man->FindByInternalId("naRecent2");
    EXPECT_EQ(first->Caption(), "1 " + QString(shortPath).replace("&", "&&")) << "a path's & is no mnemonic";
    const QString folder = longPath.left(longPath.size() - name.size());
    // The name takes 12 of the 50 characters, leaving the first 38 of the folder before the
    // marker. The "2 " in front is not counted in the length.
    EXPECT_EQ(second->Caption(), "2 " + folder.left(50 - name.size()) + ".../" + name);
    EXPECT_FALSE(man->FindByInternalId("naRecent3")->isVisible());

    // Changing the length must refresh captions already shown, without waiting for the next file
    // to be opened. At 100 the path of 80 characters fits whole.
    man->SetRecentLength(100);
    EXPECT_EQ(second->Caption(), "2 " + longPath) << "the captions follow the length";

    // A recent file removed from the disk: its action is hidden once its name applies again.
    ASSERT_TRUE(QFile::remove(longPath));
    // The same path is set again on purpose: the manager looks at the disk when the name is
    // applied, which is what the removal alone does not cause.
    Value<TWidestringAction>(*man, "waRecentFilename2")->SetValue(longPath);
    EXPECT_FALSE(second->isVisible());
    EXPECT_TRUE(first->isVisible());
    events.clear();
    second->ExecuteAction();
    EXPECT_EQ(events, QStringList{"error " + Name(longPath)}) << "told, and the document stays";
    EXPECT_EQ(man->CurrentPath(), shortPath);
}

// ---- the document's states -----------------------------------------------------------------

TEST_F(FichierMan, NewModifiedSaveAsThenOpenAnother)
{
    Trigger("naNewFile");
    EXPECT_EQ(man->State(), TFileState::New);
    // The path is a proposal in the initial folder; no file has been written there yet.
    EXPECT_EQ(man->CurrentPath(), Path("script.txt"));
    EXPECT_EQ(events, QStringList{"new"});
    EXPECT_FALSE(man->Modified());

    Edit("bonjour");
    // The target does not exist, so no question about overwriting is expected, and an unscripted
    // one would fail the test.
    ui.saveAnswers.push_back(Path("a.txt"));
    Trigger("naSaveFile"); // a new document is saved as
    ASSERT_EQ(ui.saveRequests.size(), 1);
    const TFileDialogRequest& r = ui.saveRequests[0];
    EXPECT_EQ(r.title, "Sélectionner le fichier cible");
    // Given without its dot, although SetDefaultExtension received ".txt".
    EXPECT_EQ(r.defaultSuffix, "txt");
    EXPECT_EQ(r.fileName, Path("script.txt"));
    EXPECT_EQ(r.selectedFilter, 0);
    // The single filter set by the fixture and the added entry for all files.
    EXPECT_EQ(r.filters.size(), 2);
    EXPECT_EQ(Read(Path("a.txt")), "bonjour");
    EXPECT_EQ(man->State(), TFileState::Open);
    EXPECT_EQ(man->CurrentPath(), Path("a.txt"));
    EXPECT_EQ(Value<TWidestringAction>(*man, "waCurrentFileName")->Value(), Path("a.txt"));
    EXPECT_FALSE(man->Modified());
    // One entry alone: the proposed script.txt does not enter the recent files, since it was not
    // opened or saved under that name.
    EXPECT_EQ(Recent(2), (QStringList{Path("a.txt"), ""}));

    Edit("bonjour modifié");
    Trigger("naSaveFile"); // an open document is saved in place
    EXPECT_EQ(Read(Path("a.txt")), "bonjour modifié");
    EXPECT_TRUE(ui.questions.isEmpty());

    const QString b = File("b.txt", "contenu de b");
    Edit("perdu");
    ui.answers.push_back(TAnswer::No);
    OpenByDialog(b);
    EXPECT_EQ(ui.questions, QStringList{kSaveQuestion});
    EXPECT_EQ(ui.buttons.back(), (std::vector<TAnswer>{TAnswer::Yes, TAnswer::No, TAnswer::Cancel}));
    EXPECT_EQ(Read(Path("a.txt")), "bonjour modifié") << "answered no";
    EXPECT_EQ(man->CurrentPath(), b);
    EXPECT_EQ(content, "contenu de b");
    EXPECT_EQ(Recent(2), (QStringList{b, Path("a.txt")}));
    // The whole sequence in order. Turning the new document into a.txt causes no "close", and the
    // changes refused with No leave no third "save". The old document is closed before the next is
    // read, since both use the same content.
    EXPECT_EQ(events, (QStringList{"new", "save a.txt", "save a.txt", "close a.txt", "open b.txt"}));

    Trigger("naCloseFile"); // not modified: no question
    EXPECT_EQ(man->State(), TFileState::None);
    EXPECT_EQ(man->CurrentPath(), "");
    EXPECT_EQ(Value<TWidestringAction>(*man, "waCurrentFileName")->Value(), "");
    // Still the one question from opening b.txt, so closing an unmodified document added none.
    EXPECT_EQ(ui.questions.size(), 1);
    EXPECT_TRUE(ui.Unanswered());
}

// Each row gives the answer to the question and whether the disk accepts the save; the rest is
// what must follow. The document may go away after a successful save or an explicit No, and in the
// two other cases it must stay, still modified.
TEST_F(FichierMan, CloseAModifiedDocumentAsTheAnswerSays)
{
    struct Case {
        TAnswer answer;
        bool writable;
        const char* onDisk;
        bool closed;
        QStringList events;
        int errors;
    };
    const Case cases[] = {
        {TAnswer::Yes, true, "changé", true, {"save a.txt", "close a.txt"}, 0},
        {TAnswer::No, true, "avant", true, {"close a.txt"}, 0},
        {TAnswer::Cancel, true, "avant", false, {}, 0},
        // The save fails: the user is told and keeps the document.
        {TAnswer::Yes, false, "avant", false, {"save a.txt"}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.answer));
        // Written anew for each case, because the first one leaves "changé" on disk.
        const QString a = File("a.txt", "avant");
        writable = c.writable;
        ASSERT_TRUE(man->OpenFile(a));
        Edit("changé");
        // Drops the "open" of the preparation, so that the list compared below holds what closing
        // did and nothing else.
        events.clear();
        ui.errors.clear();
        ui.answers.push_back(c.answer);
        Trigger("naCloseFile");
        EXPECT_EQ(ui.questions.last(), kSaveQuestion);
        EXPECT_EQ(Read(a), c.onDisk);
        EXPECT_EQ(events, c.events);
        EXPECT_EQ(man->State(), c.closed ? TFileState::None : TFileState::Open);
        EXPECT_EQ(man->CurrentPath(), c.closed ? "" : a);
        EXPECT_EQ(man->Modified(), !c.closed);
        ASSERT_EQ(ui.errors.size(), c.errors);
        if (c.errors) {
            EXPECT_EQ(ui.errors[0], "Impossible d'enregistrer le fichier :\r\n" + a);
        }
        writable = true;
        // The last two cases leave the document open and modified. The flag must be cleared before
        // closing, or the manager would ask again with no scripted answer and fail the test.
        man->SetModified(false);
        man->CloseFile();
    }
    EXPECT_TRUE(ui.Unanswered());
}

// Closing goes through two dialogs here: the question, then the choice of a file, because a new
// document has no file to be saved in. Cancelling either one must cancel the closing as a whole.
TEST_F(FichierMan, ClosingAModifiedNewDocumentAsksWhereToSaveIt)
{
    ASSERT_TRUE(man->NewFile());
    Edit("neuf");

    // "&Oui", then the save dialog is cancelled: nothing is lost, the document stays.
    ui.answers.push_back(TAnswer::Yes);
    ui.saveAnswers.push_back(std::nullopt);
    EXPECT_FALSE(man->CloseFile());
    EXPECT_EQ(ui.saveRequests.size(), 1);
    EXPECT_EQ(man->State(), TFileState::New);
    EXPECT_TRUE(man->Modified());
    EXPECT_EQ(content, "neuf");

    ui.answers.push_back(TAnswer::Yes);
    ui.saveAnswers.push_back(Path("neuf.txt"));
    EXPECT_TRUE(man->CloseFile());
    EXPECT_EQ(Read(Path("neuf.txt")), "neuf");
    // The first attempt left no trace. In the second the save comes before the close, and the
    // close carries the chosen name, the document having become neuf.txt in between.
    EXPECT_EQ(events, (QStringList{"new", "save neuf.txt", "close neuf.txt"}));
    EXPECT_EQ(man->State(), TFileState::None);
    EXPECT_EQ(man->RecentFiles().at(0), Path("neuf.txt"));
    EXPECT_TRUE(ui.Unanswered());
}

// The default extension replaces the last extension of the proposed name and is added when there
// is none: with ".pas", "script.old.txt" gives "script.old.pas", its ".old" staying. The repeated
// NewFile calls raise no question because nothing was modified.
TEST_F(FichierMan, NewDocumentName)
{
    struct Case {
        const char* newName;
        const char* extension;
        const char* expected;
    };
    const Case cases[] = {
        {"script.txt", ".txt", "script.txt"},
        {"script.txt", ".pas", "script.pas"},
        {"script", ".txt", "script.txt"},
        {"script.old.txt", ".pas", "script.old.pas"},
    };
    for (const Case& c : cases) {
        man->SetNewFileName(c.newName);
        man->SetDefaultExtension(c.extension);
        ASSERT_TRUE(man->NewFile());
        EXPECT_EQ(man->CurrentPath(), Path(c.expected)) << c.newName;
    }
    // The initial folder's own final "/" is not doubled.
    Value<TWidestringAction>(*man, "waInitialDir")->SetValue(dir.path() + "/");
    ASSERT_TRUE(man->NewFile());
    EXPECT_EQ(man->CurrentPath(), Path("script.old.pas"));

    // A new document replaces a modified one only after the question.
    Edit("à garder");
    // The owner's "new" handler would clear the content, so the text surviving proves that the
    // question came before the handler was called.
    ui.answers.push_back(TAnswer::Cancel);
    Trigger("naNewFile");
    EXPECT_EQ(content, "à garder");
    EXPECT_TRUE(man->Modified());

    // Only existing files: New does nothing at all, not even close.
    man->SetExistingOnly(true);
    events.clear();
    Trigger("naNewFile");
    EXPECT_TRUE(events.isEmpty());
    EXPECT_EQ(man->State(), TFileState::New);
    // The count is the one from the cancelled command above. The document is still modified, so
    // the ban on new files is evidently applied before the question is asked.
    EXPECT_EQ(ui.questions.size(), 1);
}

// Goes through the ways an opening can fail, from the earliest to the latest. A missing file, a
// folder or a refused extension is noticed while the old document is still there, which is kept
// with its changes; a read that fails comes after the old document was closed.
TEST_F(FichierMan, OpeningFailures)
{
    const QString a = File("a.txt");
    ASSERT_TRUE(man->OpenFile(a));
    Edit("en cours");
    events.clear();

    // A missing file is told to OnErrorOpenFile; the document is not even asked about.
    EXPECT_FALSE(man->OpenFile(Path("absent.txt")));
    EXPECT_EQ(events, QStringList{"error absent.txt"});
    // A folder is no file.
    QDir().mkpath(Path("dossier.txt"));
    EXPECT_FALSE(man->OpenFile(Path("dossier.txt")));
    EXPECT_EQ(events.last(), "error dossier.txt");
    EXPECT_EQ(man->CurrentPath(), a);
    EXPECT_TRUE(man->Modified());
    EXPECT_TRUE(ui.questions.isEmpty());

    // An extension the owner refuses: nothing at all. The owner sees it in lower case.
    const QString upper = File("B.TXT");
    QStringList tested;
    // The lambda holds references to locals of this test, while the manager belongs to the fixture
    // and outlives them. It is removed below for that reason, and also because it would refuse the
    // .txt file opened next.
    man->OnTestExtension = [&](const QString& ext, const QString& path) {
        tested << ext + " " + Name(path);
        return ext == ".pas";
    };
    events.clear();
    EXPECT_FALSE(man->OpenFile(upper));
    EXPECT_EQ(tested, QStringList{".txt B.TXT"});
    EXPECT_TRUE(events.isEmpty());
    EXPECT_EQ(man->CurrentPath(), a);
    man->OnTestExtension = {};

    // The owner could not read the file: told, and no document stands for it, so that a save
    // cannot write over it.
    man->SetModified(false);
    const QString unreadable = File("illisible.txt");
    readable = false;
    events.clear();
    EXPECT_FALSE(man->OpenFile(unreadable));
    // The old document is closed before the owner tries to read, so it cannot be brought back when
    // the read fails; the manager ends with no document at all.
    EXPECT_EQ(events, (QStringList{"close a.txt", "open illisible.txt", "error illisible.txt"}));
    EXPECT_EQ(man->State(), TFileState::None);
    EXPECT_EQ(man->CurrentPath(), "");
    EXPECT_FALSE(man->RecentFiles().contains(unreadable));
    // With no document the command must do nothing. A save dialog would fail the test too, as no
    // answer is scripted for it.
    Trigger("naSaveFile");
    EXPECT_EQ(Read(unreadable), "texte de illisible.txt");
}

TEST_F(FichierMan, SaveAsOverAnExistingFile)
{
    // An answer of std::nullopt means that no question may appear: none is scripted, so FakeUi
    // fails the test if the manager asks.
    struct Case {
        TConfirmType type;
        std::optional<TAnswer> answer;
        bool overwritten;
    };
    // ctAlways and ctNever decide by themselves, ctAskif leaves it to the user. Whenever the file
    // is not overwritten, the document must also keep its old name, or a later save would go to
    // the refused file.
    const Case cases[] = {
        {ctAlways, std::nullopt, true},
        {ctNever, std::nullopt, false},
        {ctAskif, TAnswer::Yes, true},
        {ctAskif, TAnswer::No, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type));
        // Both files are restored for each case, as an earlier one may have written "document"
        // into b.txt.
        const QString a = File("a.txt", "document");
        const QString b = File("b.txt", "ancien");
        ASSERT_TRUE(man->OpenFile(a));
        man->SetDeleteExisting(c.type);
        // Leaves just the questions of this round for the comparison below; the buttons are not
        // cleared and are read with back().
        ui.questions.clear();
        if (c.answer) ui.answers.push_back(*c.answer);
        ui.saveAnswers.push_back(b);
        Trigger("waSaveFileAs");
        EXPECT_EQ(ui.saveRequests.last().fileName, Path("a_001.txt")) << "the next free name is proposed";
        EXPECT_EQ(ui.questions,
                  c.answer ? QStringList{"Voulez-vous écraser le fichier existant:\r\n" + b + " ?"} : QStringList{});
        if (c.answer) {
            EXPECT_EQ(ui.buttons.back(), (std::vector<TAnswer>{TAnswer::Yes, TAnswer::No}));
        }
        EXPECT_EQ(Read(b), c.overwritten ? "document" : "ancien");
        EXPECT_EQ(man->CurrentPath(), c.overwritten ? b : a);
        EXPECT_EQ(man->RecentFiles().at(0), c.overwritten ? b : a);

        // A script names the target itself: the same rule applies.
        ASSERT_TRUE(Write(b, "ancien"));
        // After an overwrite the current document is b.txt, so a.txt is opened again to start the
        // script's save from the same situation.
        ASSERT_TRUE(man->OpenFile(a));
        if (c.answer) ui.answers.push_back(*c.answer);
        // Setting the value is the way a script gives the target. No dialog may open on this path:
        // the save answers have all been used, so one would fail the test.
        Value<TWidestringAction>(*man, "waSaveFileAs")->SetValue(b);
        EXPECT_EQ(Read(b), c.overwritten ? "document" : "ancien");
        man->CloseFile();
    }
    EXPECT_TRUE(ui.Unanswered());
}

TEST_F(FichierMan, SaveAsNamesAndTheRecentList)
{
    const QString x = File("x.txt"), a = File("a.txt");
    ASSERT_TRUE(man->OpenFile(x));
    ASSERT_TRUE(man->OpenFile(a));
    ASSERT_EQ(Recent(3), (QStringList{a, x, ""}));

    // The new name takes the old one's place; the other files stay.
    ui.saveAnswers.push_back(Path("c.txt"));
    Trigger("waSaveFileAs");
    EXPECT_EQ(Recent(3), (QStringList{Path("c.txt"), x, ""}));

    // A relative answer is in the proposed folder; the bare name of new documents is kept free.
    ui.saveAnswers.push_back(QString("d.txt"));
    Trigger("waSaveFileAs");
    EXPECT_EQ(man->CurrentPath(), Path("d.txt"));
    ui.saveAnswers.push_back(QString("script.txt"));
    Trigger("waSaveFileAs");
    // No script.txt exists on disk, so it is the name itself that is refused. The number goes
    // straight before the extension, giving script1.txt, unlike the "_001" of NextFreeName.
    EXPECT_EQ(man->CurrentPath(), Path("script1.txt"));
    EXPECT_FALSE(QFile::exists(Path("script.txt")));
    EXPECT_EQ(Recent(3), (QStringList{Path("script1.txt"), x, ""}));

    // No dialog without a document or without a way to save.
    man->CloseFile();
    Trigger("waSaveFileAs");
    ASSERT_TRUE(man->OpenFile(a));
    // An empty function stands for an owner that cannot save. Save As must then not open its
    // dialog, and SaveFile returns false while the changes stay marked.
    man->OnSaveFile = {};
    Trigger("waSaveFileAs");
    Edit("x");
    EXPECT_FALSE(man->SaveFile()) << "nothing can save it";
    EXPECT_TRUE(man->Modified());
    // One request for each of c.txt, d.txt and script.txt; the two later triggers added none.
    EXPECT_EQ(ui.saveRequests.size(), 3);
}

// ---- other commands ------------------------------------------------------------------------

TEST_F(FichierMan, PasteParentFolderAndInitialFolder)
{
    const QString a = File("a.txt"), b = File("b.txt");
    Trigger("naParentFolder");
    EXPECT_TRUE(ui.shown.isEmpty()) << "no document";

    Trigger("naPasteFile");
    EXPECT_TRUE(events.isEmpty()) << "empty clipboard";
    ui.clipboard = {a, b};
    Trigger("naPasteFile");
    // Two files were on the clipboard and the first alone is opened.
    EXPECT_EQ(events, QStringList{"open a.txt"});
    Trigger("naParentFolder");
    // For a saved document the file's own path is passed, whereas a new document, checked further
    // down, passes its folder because it has no file to show.
    EXPECT_EQ(ui.shown, QStringList{a});

    Edit("gardé");
    ui.clipboard = {Path("absent.txt")};
    Trigger("naPasteFile");
    EXPECT_EQ(events.last(), "error absent.txt");
    EXPECT_EQ(man->CurrentPath(), a) << "the document is kept when there is nothing to open";

    // The initial folder from its dialog; new documents go there, the open dialog starts there.
    const QString sub = Path("sous");
    ASSERT_TRUE(QDir().mkpath(sub));
    ui.folderAnswers.push_back(std::nullopt);
    Trigger("waInitialDir");
    // A cancelled folder dialog leaves the initial folder as it was.
    EXPECT_EQ(man->InitialDir(), dir.path());
    ui.folderAnswers.push_back(sub);
    Trigger("waInitialDir");
    EXPECT_EQ(ui.folderTitles, (QStringList{"Sélectionnez un dossier", "Sélectionnez un dossier"}));
    EXPECT_EQ(man->InitialDir(), sub);
    // The document still holds the unsaved "gardé", so the New command asks first; No lets it go
    // on.
    ui.answers.push_back(TAnswer::No);
    Trigger("naNewFile");
    EXPECT_EQ(man->CurrentPath(), sub + "/script.txt");
    Trigger("naParentFolder");
    EXPECT_EQ(ui.shown.last(), sub) << "a new document's folder";
    ui.openAnswers.push_back(std::nullopt);
    Trigger("waOpenFile");
    EXPECT_EQ(ui.openRequests.last().folder, sub);
    EXPECT_TRUE(ui.Unanswered());
}

// Setting this value is a command and not a plain assignment: a path opens the file and an empty
// text closes the document, each after the usual question. After a cancellation the value must go
// back to a.txt, so that it agrees with the document still open.
TEST_F(FichierMan, ScriptsNamingTheCurrentFileOpenIt)
{
    const QString a = File("a.txt"), b = File("b.txt");
    auto* name = Value<TWidestringAction>(*man, "waCurrentFileName");
    name->SetValue(a);
    EXPECT_EQ(events, QStringList{"open a.txt"});
    Edit("à sauver");
    ui.answers.push_back(TAnswer::Cancel);
    name->SetValue(b);
    EXPECT_EQ(man->CurrentPath(), a) << "cancelled: still a";
    EXPECT_EQ(name->Value(), a);
    EXPECT_EQ(content, "à sauver");
    ui.answers.push_back(TAnswer::Yes);
    name->SetValue("");
    EXPECT_EQ(Read(a), "à sauver");
    EXPECT_EQ(man->State(), TFileState::None);

    // A macro records the commands, not the names they set.
    QStringList macro;
    // The macro recorder is set through free functions and not through the manager, so its state
    // reaches beyond this object. The target points to a local list and must be reset to null
    // before that list goes away.
    SetMacroBusy(false);
    SetMacroTarget(&macro);
    OpenByDialog(b);
    Trigger("naCloseFile");
    man->DropFiles({a});
    SetMacroTarget(nullptr);
    // Each command gives one line, although opening and closing also change the current name.
    // Dropped files have no command of their own and are recorded as CurrentFileName with the
    // path.
    EXPECT_EQ(macro,
              (QStringList{"    OpenFile('" + b + "');", "    CloseFile;", "    CurrentFileName('" + a + "');"}));
    EXPECT_TRUE(ui.Unanswered());
}

// Changing the value, as a script or loaded settings would, must not touch a document in progress:
// the events still hold the first opening alone after it went off and on. Triggering the action is
// a different path, which does close the document.
TEST_F(FichierMan, OpenLastFileSettingNeverReplacesTheDocument)
{
    auto* setting = Value<TBooleanAction>(*man, "baOpenLastFile");
    const QString a = File("a.txt");
    ASSERT_TRUE(man->OpenFile(a));
    Edit("en cours");
    setting->SetValue(false);
    setting->SetValue(true);
    EXPECT_EQ(events, QStringList{"open a.txt"});
    EXPECT_EQ(content, "en cours");
    EXPECT_TRUE(setting->Value());

    // From its menu: when the setting is off, the document is closed (after the question).
    setting->SetValue(false);
    // The document is still modified, so triggering asks the question; with No it is closed
    // unsaved, and the setting is still off afterwards.
    ui.answers.push_back(TAnswer::No);
    setting->trigger();
    EXPECT_EQ(man->State(), TFileState::None);
    EXPECT_FALSE(man->OpenLastFile());
    EXPECT_TRUE(ui.Unanswered());
}

// ---- saved settings ------------------------------------------------------------------------

TEST_F(FichierMan, SavedSettingsReopenTheLastDocument)
{
    // How the first session ends: with a.txt open, with a new document never saved, with a.txt
    // removed from the disk afterwards, or with the reopening setting off. One block saves the
    // settings, then a second manager loads them as a new start of the program would.
    enum Last { Opened, Unsaved, Deleted, Off };
    const std::pair<Last, const char*> cases[] = {
        {Opened, "opened"}, {Unsaved, "unsaved"}, {Deleted, "deleted"}, {Off, "off"}};
    for (const auto& [last, label] : cases) {
        SCOPED_TRACE(label);
        QTemporaryDir program;
        ASSERT_TRUE(program.isValid());
        // Both places are inside a temporary folder made for this case, so the real settings of
        // the user are neither read nor changed.
        const TPreferencesPlaces places{program.path(), program.filePath("config")};
        const QString folder = Path(QString("dossier-") + label);
        ASSERT_TRUE(QDir().mkpath(folder));
        // Made again for each case, since one of them deletes a.txt.
        const QString a = File("a.txt"), b = File("b.txt");
        {
            TBrezacPreferences prefs("Kalvio", PreferencesVersionText(), places);
            prefs.SetMode(spPortable);
            ASSERT_TRUE(prefs.OpenKey("ScriptForm"));
            auto first = Make();
            ASSERT_TRUE(first->LoadAllFromPrefs(prefs));
            EXPECT_EQ(first->State(), TFileState::New) << "nothing saved yet: a new document";
            // Differs from the folder set by Make, so finding it again in the second manager
            // proves that it came from the saved settings.
            Value<TWidestringAction>(*first, "waInitialDir")->SetValue(folder);
            ASSERT_TRUE(first->OpenFile(b));
            ASSERT_TRUE(first->OpenFile(a));
            if (last == Unsaved) {
                // The current path now names a script.txt that was not written to disk. It is
                // saved all the same, and the next start, finding no such file, begins a new
                // document.
                ASSERT_TRUE(first->NewFile());
            }
            if (last == Off) Value<TBooleanAction>(*first, "baOpenLastFile")->SetValue(false);
            // StoreValue puts a text in the action without running it, whereas SetValue would try
            // to save the document. The text is there to show that this action is left out of the
            // preferences.
            Value<TWidestringAction>(*first, "waSaveFileAs")->StoreValue("jamais");
            ASSERT_TRUE(first->SaveAllToPrefs(prefs));
            EXPECT_EQ(prefs.ReadString("SaveFileAs", "absent"), "absent") << "not in the preferences";
            // With the setting off an empty name is saved, even though a.txt is still the current
            // document.
            EXPECT_EQ(prefs.ReadString("CurrentFileName", "absent"), last == Off ? "" : first->CurrentPath());
            prefs.CloseKey();
        }
        if (last == Deleted) {
            ASSERT_TRUE(QFile::remove(a));
        }
        events.clear();
        TBrezacPreferences prefs("Kalvio", PreferencesVersionText(), places);
        // The mode is not set this time: Start must find by itself the portable mode that the
        // first block left behind.
        prefs.Start();
        ASSERT_EQ(prefs.Mode(), spPortable);
        ASSERT_TRUE(prefs.OpenKey("ScriptForm"));
        auto second = Make();
        // Make uses the same event list, so it is cleared once more just before the load being
        // tested.
        events.clear();
        ASSERT_TRUE(second->LoadAllFromPrefs(prefs));
        EXPECT_EQ(second->InitialDir(), folder);
        EXPECT_EQ(second->RecentFiles().mid(0, 3), (QStringList{a, b, ""}));
        EXPECT_EQ(second->FindByInternalId("naRecent2")->Caption(), "2 " + b);
        // A deleted file keeps its place in the list, checked just above, but its command is
        // hidden.
        EXPECT_EQ(second->FindByInternalId("naRecent1")->isVisible(), last != Deleted);
        switch (last) {
        case Opened:
            EXPECT_EQ(events, QStringList{"open a.txt"});
            EXPECT_EQ(second->State(), TFileState::Open);
            EXPECT_EQ(second->CurrentPath(), a);
            EXPECT_EQ(content, "texte de a.txt");
            break;
        case Unsaved:
        case Deleted:
            EXPECT_EQ(events, QStringList{"new"});
            EXPECT_EQ(second->State(), TFileState::New);
            EXPECT_EQ(second->CurrentPath(), folder + "/script.txt") << "in the saved initial folder";
            break;
        case Off:
            // With the setting off, loading neither opens a file nor starts a new document, unlike
            // the first load, where the setting was on by default.
            EXPECT_TRUE(events.isEmpty());
            EXPECT_EQ(second->State(), TFileState::None);
            EXPECT_FALSE(second->OpenLastFile());
            break;
        }
        EXPECT_EQ(Value<TWidestringAction>(*second, "waCurrentFileName")->Value(), second->CurrentPath());
        prefs.CloseKey();
    }
    EXPECT_TRUE(ui.Unanswered());
}

// ---- the control ---------------------------------------------------------------------------

namespace {

// A control that counts the events its own handlers receive.
class Control : public QObject {
public:
    // An event filter that consumes an event keeps it from reaching event(), so these counters
    // show what the manager passed on to the control. Button releases are not counted.
    int mouseEvents = 0, drops = 0;

protected:
    bool event(QEvent* e) override
    {
        if (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseMove) ++mouseEvents;
        if (e->type() == QEvent::Drop) ++drops;
        return QObject::event(e);
    }
};

// Sends the event at once, so its effects can be checked on return. A move has no button of its
// own in Qt; the buttons held during it are given separately, and those are what a drag depends
// on.
void Mouse(QObject& control, QEvent::Type type, QPointF at, Qt::MouseButtons buttons)
{
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, at, at, button, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(&control, &e);
}

} // namespace

TEST_F(FichierMan, DroppedFilesAndDraggingOut)
{
    const QString a = File("a.txt"), b = File("b.txt");
    Control control;
    man->SetDragControl(&control);
    ASSERT_TRUE(man->OpenFile(a));
    events.clear();

    // Plays a whole drop, the entry and then the release, and returns whether the entry was
    // accepted. The mime data must live through both, as the events just point to it. The pending
    // events are then processed, so that an opening put off until later has also happened before
    // the checks.
    auto drop = [&](const QList<QUrl>& urls) {
        QMimeData data;
        data.setUrls(urls);
        QDragEnterEvent enter(QPoint(1, 1), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&control, &enter);
        QDropEvent dropped(QPointF(1, 1), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&control, &dropped);
        QCoreApplication::processEvents();
        return enter.isAccepted();
    };
    EXPECT_FALSE(drop({QUrl("https://exemple.fr/a.txt")})) << "only files";
    EXPECT_TRUE(drop({QUrl::fromLocalFile(a)}));
    EXPECT_TRUE(events.isEmpty()) << "the current document dropped again";
    // The path is compared after "/./" has been resolved; as plain text it would differ from the
    // current one and the document would be reopened.
    EXPECT_TRUE(drop({QUrl::fromLocalFile(dir.path() + "/./a.txt")}));
    EXPECT_TRUE(events.isEmpty()) << "another name of the current document";
    EXPECT_TRUE(drop({QUrl::fromLocalFile(b), QUrl::fromLocalFile(a)}));
    EXPECT_EQ(events, (QStringList{"close a.txt", "open b.txt"})) << "the first file";
    // Of the four drops sent, the three holding local files were consumed by the manager and the
    // web address alone got through.
    EXPECT_EQ(control.drops, 1) << "the drops taken are not passed on; the web address was";

    // A drag starts 10 pixels away, horizontally or vertically, with a button held.
    struct Move {
        QPointF press, to;
        Qt::MouseButtons held;
        bool drags;
    };
    // The first move goes 9 across and 8 down: the straight distance is about 12 and the sum 17,
    // yet no drag starts, because each direction is measured separately. Exactly 10 is enough, in
    // either sense, and the right button does as well as the left.
    const Move moves[] = {
        {{5, 5}, {14, 13}, Qt::LeftButton, false},
        {{5, 5}, {15, 5}, Qt::LeftButton, true},
        {{5, 5}, {5, -5}, Qt::RightButton, true},
        {{5, 5}, {40, 40}, Qt::NoButton, false},
    };
    for (const Move& m : moves) {
        ui.dragged.clear();
        Mouse(control, QEvent::MouseButtonPress, m.press, Qt::LeftButton);
        Mouse(control, QEvent::MouseMove, m.to, m.held);
        EXPECT_EQ(ui.dragged, m.drags ? QStringList{b} : QStringList{}) << m.to.x() << "," << m.to.y();
        Mouse(control, QEvent::MouseButtonRelease, m.to, Qt::NoButton);
    }
    // Four rounds with one press and one move each make 8; the manager watches these events
    // without consuming them.
    EXPECT_EQ(control.mouseEvents, 4 * 2) << "the control's own handlers see every press and move";

    // One drag for one press.
    ui.dragged.clear();
    Mouse(control, QEvent::MouseButtonPress, {5, 5}, Qt::LeftButton);
    Mouse(control, QEvent::MouseMove, {20, 5}, Qt::LeftButton);
    Mouse(control, QEvent::MouseMove, {60, 5}, Qt::LeftButton);
    // The second move is 55 pixels from the press and would qualify by itself, but the press was
    // used up by the first drag.
    EXPECT_EQ(ui.dragged, QStringList{b});

    // No file to drag for a document not saved yet, nor after a release.
    ui.dragged.clear();
    Mouse(control, QEvent::MouseButtonPress, {5, 5}, Qt::LeftButton);
    // The release forgets the press point. The move after it is 45 pixels away with a button held
    // and would otherwise start a drag of b.txt.
    Mouse(control, QEvent::MouseButtonRelease, {5, 5}, Qt::NoButton);
    Mouse(control, QEvent::MouseMove, {50, 5}, Qt::LeftButton);
    ASSERT_TRUE(man->NewFile());
    Mouse(control, QEvent::MouseButtonPress, {5, 5}, Qt::LeftButton);
    Mouse(control, QEvent::MouseMove, {50, 5}, Qt::LeftButton);
    EXPECT_TRUE(ui.dragged.isEmpty());

    // Another control: the first one is no longer watched.
    Control other;
    man->SetDragControl(&other);
    events.clear();
    // Sent to the first control, which the manager has left, so the file is not opened and the
    // control receives the drop itself, bringing its count from 1 to 2.
    drop({QUrl::fromLocalFile(a)});
    EXPECT_TRUE(events.isEmpty());
    EXPECT_EQ(control.drops, 2);
}
