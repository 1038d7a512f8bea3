// The scanning jobs: folders with loops, abort, the drop and paste rules, and the disks.
#include "files/scanthread.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include <map>
#include <set>

#include "files/filelist.h"
#include "files/folderscan.h"

using namespace kalvio;

// Being inline, this may be defined identically in several test sources linked into one program.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

// Creates the application object that timers and queued calls rely on, unless one exists already.
// QCoreApplication keeps referring to argc and argv for its whole life, hence the static
// variables; the object is left alive until the process ends.
void EnsureApp()
{
    static int argc = 1;
    static char name[] = "test_filelist";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
}

void Touch(const QString& path)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
}

// A relative target is stored as given, so it is resolved from the folder that holds the link and
// not from the current one.
void Link(const QString& target, const QString& link) { ASSERT_TRUE(QFile::link(target, link)) << link.toStdString(); }

// A list recording its jobs' events; takes ".avi" files in any letter case.
struct ScanList {
    TCustomFichierListBox2 list;
    int starts = 0;
    std::vector<int> ends;
    std::map<QString, int> folders; // times each folder was reported
    std::set<QString> extensions;   // as the extension test saw them
    std::mutex extensionLock;       // the test runs on the scanning thread
    // Optional hook called from inside the file event, which lets a test abort or start a job in
    // the middle of another one.
    std::function<void(int found)> onFound;
    int found = 0;
    // Last member, so it is destroyed before the list and before the counters its handlers write
    // to.
    TConnections connections;

    ScanList()
    {
        list.Pool().SetDefaultClass(FichierClassOf<TSRFichier>());
        connections.push_back(list.OnOpenStart.Connect([this] { ++starts; }));
        connections.push_back(list.OnOpenEnd.Connect([this](int count) { ends.push_back(count); }));
        connections.push_back(list.OnOpenFolderFound.Connect([this](const QString& folder) { ++folders[folder]; }));
        // A single function that answers, not an event with several listeners, so a test may
        // replace it by assignment. It compares with lower case only: files ending in ".AVI" pass
        // because the list hands over the extension already lowered.
        list.OnOpenTestExtension = [this](const QString& extension) {
            std::lock_guard lock(extensionLock);
            extensions.insert(extension);
            return extension == ".avi";
        };
        connections.push_back(list.OnOpenFileFound.Connect([this](const QString&, const TFichierPtr&) {
            // Counted before the hook runs, so the hook sees 1 for the first file. The count runs
            // on across the jobs of one ScanList.
            ++found;
            if (onFound) onFound(found);
        }));
    }
};

// A tree of 2000 files, a third of them AVI (in either letter case), with a link back to the
// top, a link to a folder outside, and a link to one of its AVI files.
class BigTree : public ::testing::Test {
protected:
    // Builds the tree once for the whole suite, since creating 2000 files for each test would be
    // slow. The tests share it and must leave it unchanged.
    static void SetUpTestSuite()
    {
        EnsureApp();
        dir = new QTemporaryDir;
        root = dir->filePath("arbre");
        const QStringList subs = {"", "un", "un/deux", "un/deux/trois", "quatre"};
        for (const QString& sub : subs) ASSERT_TRUE(QDir().mkpath(sub.isEmpty() ? root : root + "/" + sub));
        const char* others[] = {".txt", ".mov", "", ".avi.bak", ".AVX"};
        // Multiples of three become AVI files, in lower case for even numbers and upper case for
        // odd ones. So 3 gives "un/deux/trois/f0003.AVI", while 1 gives "un/f0001.mov". From 0 to
        // 1999 that makes 667 AVI files.
        for (int i = 0; i < 2000; ++i) {
            const QString sub = subs[i % subs.size()];
            const bool avi = i % 3 == 0;
            const QString name =
                QString("f%1").arg(i, 4, 10, QChar('0')) + (avi ? (i % 2 ? ".AVI" : ".avi") : others[i % 5]);
            Touch(QDir(root).filePath(sub.isEmpty() ? name : sub + "/" + name));
            if (avi) ++avis;
        }
        QDir(dir->path()).mkpath("dehors");
        Touch(dir->filePath("dehors/exterieur.avi"));
        // Seen from "un/deux", two levels up is the root of the tree, so a walk that followed this
        // link would go round in circles.
        Link("../..", root + "/un/deux/boucle");
        Link(dir->filePath("dehors"), root + "/quatre/dehors");
        // A link to a file counts as a file, unlike a link to a folder, which brings the expected
        // total to 668.
        Link(root + "/f0000.avi", root + "/quatre/lien.avi");
        ++avis;
        // Folders are reported with a final slash, the root included. The two linked folders are
        // left out on purpose.
        for (const QString& sub : subs) realFolders.insert(sub.isEmpty() ? root + "/" : root + "/" + sub + "/");
    }
    static void TearDownTestSuite() { delete dir; }

    // Shared by the tests of the suite: filled before the first one and only read afterwards.
    static QTemporaryDir* dir;
    static QString root;
    static int avis;
    static std::set<QString> realFolders;
};
QTemporaryDir* BigTree::dir = nullptr;
QString BigTree::root;
int BigTree::avis = 0;
std::set<QString> BigTree::realFolders;

TEST_F(BigTree, FolderIsWalkedOnceWithoutFollowingLinkedFolders)
{
    ScanList scan;
    scan.list.OpenFolder(root);
    scan.list.WaitOpen();
    EXPECT_EQ(scan.starts, 1);
    ASSERT_EQ(scan.ends.size(), 1u);
    EXPECT_EQ(scan.ends[0], avis);
    EXPECT_EQ(scan.list.Count(), avis);
    // This file can be reached only through the linked folder, so finding it would mean the link
    // had been followed.
    EXPECT_EQ(scan.list.IndexOfPath(dir->filePath("dehors/exterieur.avi")), -1);
    EXPECT_GE(scan.list.IndexOfPath(root + "/quatre/lien.avi"), 0);
    EXPECT_GE(scan.list.IndexOfPath(root + "/un/deux/trois/f0003.AVI"), 0);
    std::set<QString> reported;
    for (const auto& [folder, times] : scan.folders) {
        reported.insert(folder);
        EXPECT_EQ(times, 1) << folder.toStdString();
    }
    // Comparing whole sets catches both a folder that was missed and one reached through a link,
    // while the loop above catches repeats.
    EXPECT_EQ(reported, realFolders);
    // Reading the set without its lock is possible here because WaitOpen has returned and the scan
    // is over.
    for (const QString& e : scan.extensions) EXPECT_EQ(e, e.toLower());
    EXPECT_TRUE(scan.extensions.count(".avi"));
    EXPECT_FALSE(scan.list.Busy());
}

TEST_F(BigTree, AbortFromAnEventStopsAtOnce)
{
    ScanList scan;
    // The abort comes from inside the fifth file's own event. That file still counts, no sixth one
    // follows, and the end event arrives once with 5.
    scan.onFound = [&](int found) {
        if (found == 5) scan.list.AbortOpen();
    };
    scan.list.OpenFolder(root);
    scan.list.WaitOpen();
    EXPECT_EQ(scan.ends, std::vector<int>{5});
    EXPECT_EQ(scan.list.Count(), 5);
}

// Here the job is driven by a running event loop instead of WaitOpen. The abort has to return even
// though the scanning thread may be waiting for the main thread to take a file.
TEST_F(BigTree, AbortFromTheEventLoopStopsThePostedJob)
{
    ScanList scan;
    QEventLoop loop;
    bool abortReturned = false;
    scan.onFound = [&](int found) {
        // Posted now, so it runs before the call of the next file.
        if (found == 1)
            QMetaObject::invokeMethod(
                &loop,
                [&] {
                    scan.list.AbortOpen();
                    abortReturned = true;
                },
                Qt::QueuedConnection);
    };
    // The end event is what normally leaves the loop. This connection is declared after the loop,
    // so it is destroyed before it.
    const TConnection quit = scan.list.OnOpenEnd.Connect([&](int) { loop.quit(); });
    // A zero delay runs the call only once exec is turning, so the job starts from within the
    // loop.
    QTimer::singleShot(0, [&] { scan.list.OpenFolder(root); });
    // Leaves the loop after two minutes if the end event never comes. A single-shot timer is
    // inactive once it has fired, so isActive below tells which of the two ended the loop.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
    guard.start(120000);
    loop.exec();
    ASSERT_TRUE(guard.isActive()) << "the job never ended";
    ASSERT_EQ(scan.ends.size(), 1u);
    EXPECT_TRUE(abortReturned);
    EXPECT_GE(scan.ends[0], 1);
    EXPECT_LE(scan.ends[0], 2); // at most the file already waiting for the main thread
    EXPECT_EQ(scan.list.Count(), scan.ends[0]);
    EXPECT_FALSE(scan.list.Busy());
}

TEST_F(BigTree, NewJobFromAnEventStopsTheRunningOne)
{
    QTemporaryDir small;
    for (const char* name : {"a.avi", "b.AVI", "c.txt"}) Touch(small.filePath(name));
    ScanList scan;
    // The third file of the big tree triggers the second job. The two files of the small folder
    // are then numbered 4 and 5, so the condition cannot be met again.
    scan.onFound = [&](int found) {
        if (found == 3) scan.list.OpenFolder(small.path());
    };
    scan.list.OpenFolder(root);
    scan.list.WaitOpen();
    EXPECT_EQ(scan.starts, 2);
    // The interrupted job reports its own end, with 3, before the new one ends with 2. Files from
    // both stay in the list, hence 5 in all.
    EXPECT_EQ(scan.ends, std::vector<int>({3, 2}));
    EXPECT_EQ(scan.list.Count(), 5);
    EXPECT_GE(scan.list.IndexOfPath(small.filePath("b.AVI")), 0);
}

class Jobs : public ::testing::Test {
protected:
    // Each test gets its own small tree, because some of them add playlists to it.
    void SetUp() override
    {
        EnsureApp();
        QDir(dir.path()).mkpath("d/sous");
        for (const char* name : {"a1.avi", "a2.avi", "b.avi", "d/x.avi", "d/sous/y.AVI", "d/sous/z.mov"})
            Touch(dir.filePath(name));
    }
    void WriteText(const QString& name, const QByteArray& text)
    {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    QString P(const QString& name) const { return dir.filePath(name); }
    // Works on a copy, so that content can be compared where the order is not what the test is
    // about.
    QStringList Sorted(QStringList paths) const
    {
        std::sort(paths.begin(), paths.end());
        return paths;
    }

    QTemporaryDir dir;
};

TEST_F(Jobs, DroppedTxtIsAPlaylistOnlyWithThatExactExtension)
{
    WriteText("liste.txt", QFile::encodeName(P("a1.avi")) + "\n");
    WriteText("LISTE.TXT", QFile::encodeName(P("a2.avi")) + "\n");
    ScanList scan;
    // ".txt" files are taken too, so that a playlist searched as a file would show.
    scan.list.OnOpenTestExtension = [](const QString& e) { return e == ".avi" || e == ".txt"; };
    // The first item is read as a playlist and gives a1.avi. The upper-case one is added as a file
    // itself, so a2.avi, named inside it, stays out. The folder gives two files, its ".mov" being
    // refused, and b.avi comes last: five files in a single job.
    scan.list.DropFiles(QStringList{P("liste.txt"), P("LISTE.TXT"), P("d"), P("b.avi")});
    scan.list.WaitOpen();
    EXPECT_EQ(Sorted(scan.list.Paths()),
              Sorted({P("a1.avi"), P("LISTE.TXT"), P("d/x.avi"), P("d/sous/y.AVI"), P("b.avi")}));
    EXPECT_EQ(scan.ends, std::vector<int>{5});

    ScanList refusing;
    // With drops refused no job is started at all, so not even a start event is seen.
    refusing.list.AcceptFiles = false;
    refusing.list.DropFiles(QStringList{P("b.avi")});
    refusing.list.WaitOpen();
    EXPECT_EQ(refusing.starts, 0);
}

TEST_F(Jobs, PasteTakesTheLocalFilesOfAUriList)
{
    QMimeData data;
    // The web address is not local and the last path, 65531 characters long, is too long; both are
    // left out while the order of the rest is kept.
    data.setUrls({QUrl::fromLocalFile(P("d")), QUrl::fromLocalFile(P("b.avi")), QUrl("https://example.org/c.avi"),
                  QUrl::fromLocalFile("/" + QString(65530, 'x'))});
    EXPECT_EQ(TCustomFichierListBox2::FileDropList(&data), QStringList({P("d"), P("b.avi")}));
    // What a desktop file manager puts on the clipboard when files are copied.
    QMimeData copied;
    // In this format the first line is the operation and must not be taken for a file; the
    // addresses follow, one to a line.
    copied.setData("x-special/gnome-copied-files", "copy\n" + QUrl::fromLocalFile(P("b.avi")).toEncoded() + "\n"
                                                       + QUrl::fromLocalFile(P("d")).toEncoded());
    EXPECT_EQ(TCustomFichierListBox2::FileDropList(&copied), QStringList({P("b.avi"), P("d")}));

    ScanList scan;
    scan.list.PasteFiles(&data);
    scan.list.WaitOpen();
    EXPECT_EQ(Sorted(scan.list.Paths()), Sorted({P("d/x.avi"), P("d/sous/y.AVI"), P("b.avi")}));

    QMimeData text;
    // Plain text is not a list of files, even when it happens to be the path of an existing one.
    text.setText(P("b.avi"));
    ScanList none;
    none.list.PasteFiles(&text);
    none.list.WaitOpen();
    EXPECT_EQ(none.starts, 0);
}

TEST_F(Jobs, PathsAreSearchedAlone)
{
    ScanList scan;
    scan.list.SelectionnerOuverts = true;
    // Given paths are tested one by one: the missing file and the ".mov" are dropped, and the
    // folder is not entered, so no folder event occurs. The two files left come out in the list's
    // order, not in the order given.
    scan.list.OpenPaths({P("b.avi"), P("d"), P("absent.avi"), P("d/sous/z.mov"), P("a1.avi")});
    scan.list.WaitOpen();
    EXPECT_EQ(scan.list.Paths(), QStringList({P("a1.avi"), P("b.avi")}));
    EXPECT_EQ(scan.list.SelectedCount(), 2);
    EXPECT_TRUE(scan.folders.empty());
}

TEST(FolderScan, StaysOffOtherMountPoints)
{
    QTemporaryDir dir;
    QDir(dir.path()).mkpath("disque/monte");
    Touch(dir.filePath("disque/a.avi"));
    Touch(dir.filePath("disque/monte/b.avi"));
    QStringList found;
    TFolderScan scan;
    // The folder arrives with its final separator, so joining the two parts gives a full path.
    scan.FileFound = [&](const QString& folder, const QString& name) { found.append(folder + name); };
    scan.StayOnFileSystem = true;
    // An ordinary subfolder is declared a mount point by hand, so the test needs no real mount and
    // no special rights.
    scan.MountPoints = {dir.filePath("disque/monte")};
    scan.Walk(dir.filePath("disque"));
    EXPECT_EQ(found, QStringList({dir.filePath("disque/a.avi")}));
    // The same object walks a folder it has seen only once.
    scan.StayOnFileSystem = false;
    // Lifting the restriction changes nothing because the top folder is already marked as seen:
    // the walk stops there and never reaches "monte".
    scan.Walk(dir.filePath("disque"));
    EXPECT_EQ(found.size(), 1);
}

TEST(FolderScan, DisksOfTheMountTable)
{
    // Fields are separated by blanks, so the table writes a blank inside a path as \040 and a
    // backslash as \134. The malformed and empty lines at the end must be passed over.
    const QByteArray table = "/dev/sda2 / ext4 rw,relatime 0 0\n"
                             "proc /proc proc rw 0 0\n"
                             "sysfs /sys sysfs rw 0 0\n"
                             "udev /dev devtmpfs rw 0 0\n"
                             "tmpfs /run tmpfs rw 0 0\n"
                             "/dev/sdb1 /run/media/moi/CLE vfat rw 0 0\n"
                             "/dev/sda2 /home btrfs rw,subvol=@home 0 0\n"
                             "tmpfs /tmp tmpfs rw 0 0\n"
                             "/dev/sdc1 /mnt/mon\\040disque\\134x ext4 rw 0 0\n"
                             "/dev/sda2 / ext4 rw 0 0\n"
                             "/dev/loop0 /snap/core/1 squashfs ro 0 0\n"
                             "garbage\n"
                             "\n";
    // The device test is passed in, so the result does not depend on the disks of the machine
    // running the test.
    const auto isBlock = [](const QString& source) { return source.startsWith("/dev/sd"); };
    // "/" is mounted twice but listed once. The key under /run is left out although its device
    // passes the test, and the /snap entry is left out because its loop device does not.
    EXPECT_EQ(DriveMountPoints(table, isBlock), QStringList({"/", "/home", "/mnt/mon disque\\x"}));
    // Unlike the disks, this set also keeps the virtual file systems and the loop device.
    const QSet<QString> all = AllMountPoints(table);
    for (const char* point : {"/", "/proc", "/sys", "/dev", "/run", "/tmp", "/home", "/snap/core/1"})
        EXPECT_TRUE(all.contains(point)) << point;
    // This machine's own table reads and names "/" among its disks when "/" is on one.
    EXPECT_TRUE(AllMountPoints(ReadMountTable()).contains("/"));
}

} // namespace
