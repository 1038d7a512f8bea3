// The file list without its window: order, case, selection, current item and active entry,
// counts, and the entry pool.
#include "files/filelist.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <map>

#include "analysis/probeformats.h"
#include "avi/riff.h"
#include "dvclip.h"
#include "files/fileentry.h"
#include "files/entryprobe.h"

using namespace kalvio;

// GoogleTest finds this overload by argument-dependent lookup, so it must stay in the global
// namespace with QString, outside the unnamed one below. With it a failed comparison prints the
// text itself in quotes.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

// Builds an entry straight from a path, without the pool. Every call makes a new object, so two
// entries with one path can still be told apart by pointer.
TFichierPtr Entry(const QString& path) { return std::make_shared<TAbstractListFichier>(path); }

// Reads the shown text of each item from index 0 up, so comparing the result checks both content
// and order.
QStringList Names(const TAbstractFichierListBox& list)
{
    QStringList names;
    for (int i = 0; i < list.Count(); ++i) names.append(list.ItemText(i));
    return names;
}

QStringList SelectedNames(const TAbstractFichierListBox& list)
{
    QStringList names;
    for (const TFichierPtr& e : list.SelectedEntries()) names.append(e->FileName());
    return names;
}

// Records the list's events.
struct Events {
    // One element per event, a null pointer when the list went to having no active entry.
    std::vector<TFichierPtr> active;
    // Pairs of selected count and total count, in that order.
    std::vector<std::pair<int, int>> counts;
    TConnections connections;

    // The handlers capture this, so an Events object must not be copied or moved once attached.
    void Attach(TAbstractFichierListBox& list)
    {
        connections.push_back(list.OnActiveChange.Connect([this](const TFichierPtr& e) { active.push_back(e); }));
        connections.push_back(
            list.OnCountsChange.Connect([this](int selected, int count) { counts.emplace_back(selected, count); }));
    }
};

// A list of the names given, none selected, item 0 current.
void Fill(TAbstractFichierListBox& list, const QStringList& names)
{
    // The first name added becomes current and stays so when others are inserted before it, so it
    // ends up as item 0 only if the names come in list order.
    for (const QString& name : names) list.AddEntry(Entry("/v/" + name), false);
}

TEST(FichierListBox, KeepsItemsInFrenchOrderWithTheirSortTexts)
{
    // Names whose order a code-point comparison would get wrong ("é" after "z", capitals first).
    const QStringList sorted = {"A.avi", "a.avi", "b.avi", "C.avi", "e.avi", "é.avi", "f.avi", "Z.avi"};
    // Ascending input appends each time, descending input inserts at the front each time, and the
    // mixed one hits positions in between. All three must end in the same order.
    const QStringList insertionOrders[] = {
        sorted,
        {"Z.avi", "f.avi", "é.avi", "e.avi", "C.avi", "b.avi", "a.avi", "A.avi"},
        {"é.avi", "a.avi", "Z.avi", "C.avi", "A.avi", "f.avi", "e.avi", "b.avi"},
    };
    for (const QStringList& order : insertionOrders) {
        // A new list for each round, because adding a listed path again would replace items and
        // not test insertion.
        TAbstractFichierListBox list;
        Fill(list, order);
        EXPECT_EQ(Names(list), sorted) << qPrintable(order.join(' '));
        // The sort text kept for an item has to move with it when later insertions shift the item.
        // No sort index was set, so the alphabetical key applies.
        for (int i = 0; i < list.Count(); ++i) EXPECT_EQ(list.SortTextAt(i), list.EntryAt(i)->AlphaKey());
    }
}

TEST(FichierListBox, PathsDifferingOnlyInCaseAreTwoItemsInExactPathOrder)
{
    // Added in the reverse of one expected pair on purpose: capitals have lower codes, so CLIP
    // comes before Clip ("L" before "l") and both before clip.
    TAbstractFichierListBox list;
    list.AddEntry(Entry("/v/clip.avi"), false);
    list.AddEntry(Entry("/v/CLIP.avi"), false);
    list.AddEntry(Entry("/v/Clip.avi"), false);
    // The three lower-case sort texts are equal; the exact paths decide.
    EXPECT_EQ(list.Paths(), QStringList({"/v/CLIP.avi", "/v/Clip.avi", "/v/clip.avi"}));
    EXPECT_EQ(list.IndexOfPath("/v/Clip.avi"), 1);
    // Lookup is by exact path. This spelling differs from a listed one in the extension alone and
    // still finds nothing.
    EXPECT_EQ(list.IndexOfPath("/v/CLIP.AVI"), -1);

    // The same path again replaces its item; the other spellings stay.
    list.AddEntry(Entry("/v/Clip.avi"), false);
    EXPECT_EQ(list.Count(), 3);
}

TEST(FichierListBox, AddingAListedPathLeavesOneItemInItsPlace)
{
    TAbstractFichierListBox list;
    Fill(list, {"a.avi", "b.avi", "c.avi"});
    list.Activate(1);
    // A second object with the path of the current item, so the pointer comparison below shows
    // which of the two the list kept.
    const TFichierPtr again = Entry("/v/b.avi");
    // AddEntry returns the index of the item, here the place the old entry had.
    EXPECT_EQ(list.AddEntry(again, false), 1);
    EXPECT_EQ(Names(list), QStringList({"a.avi", "b.avi", "c.avi"}));
    // It was current: the new object is current and active.
    EXPECT_EQ(list.ItemIndex(), 1);
    EXPECT_EQ(list.ActiveEntry(), again);
}

TEST(FichierListBox, FirstEntryBecomesCurrentAndActive)
{
    TAbstractFichierListBox list;
    Events events;
    events.Attach(list);
    const TFichierPtr b = Entry("/v/b.avi");
    list.AddEntry(b, false);
    ASSERT_EQ(events.active.size(), 1u);
    EXPECT_EQ(events.active[0], b);
    EXPECT_EQ(list.ItemIndex(), 0);
    EXPECT_TRUE(list.Selected(0)); // the current item is always selected

    // An entry inserted before it moves the current index along with it.
    list.AddEntry(Entry("/v/a.avi"), false);
    // The index goes from 0 to 1 while the active entry stays the same object, which is why no
    // second event may be recorded below.
    EXPECT_EQ(list.ItemIndex(), 1);
    EXPECT_EQ(list.ActiveEntry(), b);
    EXPECT_FALSE(list.Selected(0));
    EXPECT_EQ(events.active.size(), 1u);
}

TEST(FichierListBox, BeforeListerRefusesEntries)
{
    TAbstractFichierListBox list;
    // Returning false keeps the entry out: AddEntry then gives -1 and the list is unchanged. The
    // extension is compared with its dot.
    list.BeforeLister = [](const TFichierPtr& e) { return e->Extension() == ".avi"; };
    EXPECT_EQ(list.AddEntry(Entry("/v/x.mov"), true), -1);
    EXPECT_EQ(list.AddEntry(Entry("/v/x.avi"), true), 0);
    EXPECT_EQ(Names(list), QStringList({"x.avi"}));
}

TEST(FichierListBox, CountsAndHint)
{
    TAbstractFichierListBox list;
    Events events;
    events.Attach(list);
    EXPECT_EQ(list.Hint(), "Aucun fichier sélectionné sur 0");
    Fill(list, {"a.avi", "b.avi", "c.avi"});
    EXPECT_EQ(list.Hint(), "Un fichier sélectionné sur 3"); // the current item
    EXPECT_EQ(events.counts.back(), std::make_pair(1, 3));

    list.SelectAllOrCurrent(true);
    EXPECT_EQ(list.Hint(), "3 fichiers sélectionnés sur 3");
    EXPECT_EQ(events.counts.back(), std::make_pair(3, 3));
    EXPECT_EQ(list.ItemIndex(), 0);

    list.SelectAllOrCurrent(false);
    EXPECT_EQ(SelectedNames(list), QStringList({"a.avi"}));
    EXPECT_EQ(list.Hint(), "Un fichier sélectionné sur 3");

    // With no current item, the next call has nothing to keep selected, so the count drops to 0 of
    // 3 where the same call above left 1.
    list.Activate(-1);
    list.SelectAllOrCurrent(false);
    EXPECT_EQ(list.Hint(), "Aucun fichier sélectionné sur 3");
    EXPECT_EQ(events.counts.back(), std::make_pair(0, 3));
    EXPECT_EQ(events.active.back(), nullptr);
}

TEST(FichierListBox, DeleteSelectedMakesTheItemBeforeTheLowestRemovedCurrent)
{
    // Row by row: with 0 to 2 removed nothing precedes the lowest, so the new first item d is
    // taken; with 2 and 3 removed it is item 1, b; with 1 and 4 removed it is item 0, a, although
    // 4 was current; with all removed there is none.
    const struct {
        std::vector<int> selected;
        int current;
        QStringList left;
        QString newCurrent; // empty: none
    } cases[] = {
        {{0, 1, 2}, 1, {"d.avi", "e.avi"}, "d.avi"},
        {{2, 3}, 3, {"a.avi", "b.avi", "e.avi"}, "b.avi"},
        {{1, 4}, 4, {"a.avi", "c.avi", "d.avi"}, "a.avi"},
        {{0, 1, 2, 3, 4}, 2, {}, ""},
    };
    for (const auto& c : cases) {
        TAbstractFichierListBox list;
        Events events;
        events.Attach(list);
        Fill(list, {"a.avi", "b.avi", "c.avi", "d.avi", "e.avi"});
        list.Activate(c.current);
        // Leaves just the current item selected. Each row lists its current index among the
        // selected ones, so after the loop the selection is exactly c.selected.
        list.SelectAllOrCurrent(false);
        for (int i : c.selected) list.SetSelected(i, true);
        list.DeleteSelected();
        EXPECT_EQ(Names(list), c.left);
        EXPECT_EQ(list.ActiveEntry() ? list.ActiveEntry()->FileName() : QString(), c.newCurrent);
        // In the last row the list is empty and both sides must be null, so EntryAt has to accept
        // the index that stands for no current item.
        EXPECT_EQ(list.EntryAt(list.ItemIndex()), list.ActiveEntry());
        EXPECT_EQ(events.active.back(), list.ActiveEntry());
        EXPECT_EQ(list.SelectedCount(), c.newCurrent.isEmpty() ? 0 : 1);
    }
}

TEST(FichierListBox, SortOrderChangeKeepsSelectionAndActiveEntry)
{
    TAbstractFichierListBox list;
    Events events;
    events.Attach(list);
    // Extension order differs from name order here, and the two .mm names tie so that the second
    // criterion shows as well. d.mm moves from index 3 to 2, so a selection kept by index would be
    // lost.
    Fill(list, {"a.zz", "b.mm", "c.aa", "d.mm"});
    list.Activate(1); // b.mm
    list.SelectAllOrCurrent(false);
    list.SetSelected(3, true);
    const TFichierPtr active = list.ActiveEntry();
    // Remembered so that the check after sorting can show that reordering alone raises no
    // active-change event.
    const size_t activeEvents = events.active.size();

    list.SetSortIndex(SortIndexByName("extension"));
    EXPECT_EQ(Names(list), QStringList({"c.aa", "b.mm", "d.mm", "a.zz"}));
    for (int i = 0; i < list.Count(); ++i) EXPECT_EQ(list.SortTextAt(i), list.EntryAt(i)->ExtensionKey());
    EXPECT_EQ(SelectedNames(list), QStringList({"b.mm", "d.mm"}));
    EXPECT_EQ(list.ActiveEntry(), active);
    EXPECT_EQ(list.EntryAt(list.ItemIndex()), active);
    EXPECT_EQ(events.active.size(), activeEvents);

    // Insertions follow the new order.
    list.AddEntry(Entry("/v/e.bb"), false);
    EXPECT_EQ(Names(list), QStringList({"c.aa", "e.bb", "b.mm", "d.mm", "a.zz"}));
}

TEST(FichierListBox, ReplaceAndRemoveEntries)
{
    TAbstractFichierListBox list;
    Events events;
    events.Attach(list);
    Fill(list, {"a.avi", "c.avi", "e.avi"});
    list.Activate(1);
    const TFichierPtr c = list.EntryAt(1);

    // The active entry replaced: the new one takes its place as current and active.
    const TFichierPtr z = Entry("/v/z.avi");
    // The new entry goes where its own sort text puts it, index 2, and not into the slot of the
    // old one at index 1.
    list.ReplaceEntry(c, z);
    EXPECT_EQ(Names(list), QStringList({"a.avi", "e.avi", "z.avi"}));
    EXPECT_EQ(list.ActiveEntry(), z);
    EXPECT_EQ(events.active.back(), z);

    // Another entry replaced: the new one is selected, the active entry stays.
    const TFichierPtr b = Entry("/v/b.avi");
    list.ReplaceEntry(list.EntryAt(0), b);
    EXPECT_EQ(Names(list), QStringList({"b.avi", "e.avi", "z.avi"}));
    EXPECT_EQ(list.ActiveEntry(), z);
    EXPECT_EQ(SelectedNames(list), QStringList({"b.avi", "z.avi"}));

    // Removing the current entry leaves none active.
    list.RemoveEntry(z.get());
    EXPECT_EQ(list.ItemIndex(), -1);
    EXPECT_EQ(list.ActiveEntry(), nullptr);
    EXPECT_EQ(events.active.back(), nullptr);
    EXPECT_EQ(Names(list), QStringList({"b.avi", "e.avi"}));

    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.Hint(), "Aucun fichier sélectionné sur 0");
}

// ---- entries read from disk ----

void Touch(const QString& path, qint64 size = 0)
{
    // WriteOnly truncates, so a second call on the same path sets a new size. A failed ASSERT
    // returns from this helper alone; the calling test goes on.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    if (size) f.write(QByteArray(size, 'x'));
}

TEST(FichierListBox, EntryPutBackMovesWhenItsSortTextChanged)
{
    QTemporaryDir dir;
    for (const char* name : {"a.avi", "b.avi", "c.avi"}) Touch(dir.filePath(name), 10);
    TAbstractFichierListBox list;
    // All three files have 10 bytes at first, so the size keys tie and the names decide the
    // starting order.
    list.SetSortIndex(SortIndexByName("taille"));
    for (const char* name : {"a.avi", "b.avi", "c.avi"})
        list.AddEntry(std::make_shared<TSRFichier>(dir.filePath(name)), false);
    list.Activate(0);
    ASSERT_EQ(Names(list), QStringList({"a.avi", "b.avi", "c.avi"}));

    // a.avi grows; its entry built again belongs last.
    Touch(dir.filePath("a.avi"), 100);
    const TFichierPtr rebuilt = std::make_shared<TSRFichier>(dir.filePath("a.avi"));
    // Index 0 is where the entry sits before the call. Its new size, 100 against 10, sends it to
    // index 2, and being current it takes the current index along.
    list.PutEntryAt(0, rebuilt);
    EXPECT_EQ(Names(list), QStringList({"b.avi", "c.avi", "a.avi"}));
    EXPECT_EQ(list.ActiveEntry(), rebuilt);
    EXPECT_EQ(list.ItemIndex(), 2);
}

TEST(FichierListBox, PoolKeepsOneEntryPerExactPath)
{
    QTemporaryDir dir;
    Touch(dir.filePath("clip.avi"));
    Touch(dir.filePath("CLIP.avi"));
    Touch(dir.filePath("notes.srt"));
    TCustomFichierListBox2 list;
    list.Pool().SetDefaultClass(FichierClassOf<TSRFichier>());
    // Counts calls of the hook below. It must end at 3: one for each file listed, none for the
    // missing path and none when entries come back from the pool.
    int built = 0;
    list.Pool().OnCreateFichier = [&](const QString& extension) -> TFichierClass {
        ++built;
        if (extension == ".srt") return FichierClassOf<TAbstractListFichier>();
        // An empty class means no choice, and the pool falls back on the default class set above.
        return {};
    };

    const TFichierPtr lower = list.AddPath(dir.filePath("clip.avi"));
    const TFichierPtr upper = list.AddPath(dir.filePath("CLIP.avi"));
    ASSERT_TRUE(lower && upper);
    EXPECT_NE(lower, upper);
    EXPECT_TRUE(dynamic_cast<TSRFichier*>(lower.get()));
    EXPECT_FALSE(dynamic_cast<TSRFichier*>(list.AddPath(dir.filePath("notes.srt")).get()));
    EXPECT_EQ(list.Count(), 3);
    // A path with no file gives null and adds nothing to the list or to the pool.
    EXPECT_EQ(list.AddPath(dir.filePath("nothing.avi")), nullptr);
    EXPECT_EQ(list.Count(), 3);
    EXPECT_EQ(list.Pool().Count(), 3);

    // Cleared and added again: the same entries, not read again.
    list.Clear();
    EXPECT_EQ(list.AddPath(dir.filePath("clip.avi")), lower);
    EXPECT_EQ(list.AddPath(dir.filePath("CLIP.avi")), upper);
    EXPECT_EQ(built, 3);

    // A replaced entry is no longer what the pool gives for its path.
    const TFichierPtr other = std::make_shared<TSRFichier>(dir.filePath("notes.srt"));
    // The pool must follow the replacement on both sides: it forgets the path of upper and gives
    // other for notes.srt, in place of the entry AddPath made earlier.
    list.ReplaceEntry(upper, other);
    EXPECT_EQ(list.Pool().Find(dir.filePath("CLIP.avi")), nullptr);
    EXPECT_EQ(list.Pool().Find(dir.filePath("notes.srt")), other);
}

// ---- the datecode order ----

// Answers per file name: dated DV, DV without date, a video that is no DV, or a failure.
class NamedProbe : public IFileProbe {
public:
    std::map<QString, TProbeResults> answers; // by file name; missing: the probe fails

    bool Probe(const QString& path, uint32_t) override
    {
        // Keeps what follows the last slash. Without a slash lastIndexOf gives -1, so mid(0) keeps
        // the whole string.
        const auto it = answers.find(path.mid(path.lastIndexOf('/') + 1));
        // A failed probe resets the results, so the answer for the file before it cannot be read
        // by mistake.
        results_ = it == answers.end() ? TProbeResults{} : it->second;
        return it != answers.end();
    }
    // Refers to the member that the next Probe call overwrites, so a caller must copy what it
    // wants to keep.
    const TProbeResults& Results() const override { return results_; }

private:
    TProbeResults results_;
};

// The year counts only when dated is true; otherwise firstDateTime keeps its default and
// firstDateValid is false.
TProbeResults DVAnswer(bool dated, int year = 2020)
{
    TProbeResults r;
    r.videoFound = true;
    r.video = {400000, 28800000, 720, 576, riff::fourcc("dvsd"), 24, 144000};
    r.videoDuration = 10000000;
    r.dvFound = true;
    r.streamCount = 2;
    r.firstDateValid = dated;
    if (dated) {
        // EXPECT and not ASSERT, because ASSERT macros need a function returning void. For 2019
        // the date encoded here appears below as the stem 20190506070809.
        EXPECT_TRUE(TryEncodeDateTime(year, 5, 6, 7, 8, 9, 0, r.firstDateTime));
    }
    return r;
}

TEST(FichierListBox, DatecodeOrderPutsDatedThenUndatedThenUnreadFiles)
{
    QTemporaryDir dir;
    fixtures::ClipSpec clipSpec;
    clipSpec.frames = 1;
    QString error;
    ASSERT_TRUE(fixtures::WriteDVClip(dir.filePath("model.avi"), clipSpec, &error)) << error.toStdString();
    // The names run against the expected order; "ÿ" files must not fall among the "y"s.
    const QStringList names = {"a-unreadable.avi", "b-video.avi", "c-undated.avi", "y-2023.avi", "z-2019.avi"};
    for (const QString& name : names) ASSERT_TRUE(QFile::copy(dir.filePath("model.avi"), dir.filePath(name)));
    QFile::remove(dir.filePath("a-unreadable.avi"));
    // The file exists but is empty, and the probe has no answer for its name, so AddPath still
    // lists it while probing fails.
    Touch(dir.filePath("a-unreadable.avi"));

    NamedProbe probe;
    probe.answers["z-2019.avi"] = DVAnswer(true, 2019);
    probe.answers["y-2023.avi"] = DVAnswer(true, 2023);
    probe.answers["c-undated.avi"] = DVAnswer(false);
    TProbeResults video;
    // dvFound is left alone, which is what sets this answer apart from the undated DV one.
    video.videoFound = true;
    video.video = {400000, 0, 320, 240, riff::fourcc("MJPG"), 24, 0};
    probe.answers["b-video.avi"] = video;
    // Has to be set before the first AddPath and taken back before probe goes out of scope, since
    // only its address is handed over.
    SetFileProbe(&probe);

    TCustomFichierListBox2 list;
    list.SetSortIndex(SortIndexByName("datecode"));
    for (const QString& name : names) ASSERT_TRUE(list.AddPath(dir.filePath(name)));
    SetFileProbe(nullptr);

    QStringList stems;
    // The cast is unchecked, so every entry AddPath made here has to be a TaviFichier.
    for (int i = 0; i < list.Count(); ++i) stems.append(static_cast<TaviFichier&>(*list.EntryAt(i)).DatecodeStem());
    EXPECT_EQ(Names(list),
              QStringList({"z-2019.avi", "y-2023.avi", "c-undated.avi", "b-video.avi", "a-unreadable.avi"}));
    // Compared by code, digits come before "N", and "N" before U+00FE and U+00FF, which gives the
    // three groups their order. Within the dated group the year decides, 2019 before 2023.
    EXPECT_EQ(stems, QStringList({"20190506070809", "20230506070809", "N/A", "\u00FE", "\u00FF"}));

    // The other orders compare the texts alone.
    list.SetSortIndex(SortIndexByName("alpha"));
    EXPECT_EQ(Names(list), names);
}

} // namespace
