/*
 * Runs the opening jobs on a thread of its own and reports to the host on the main thread. Post
 * fills the single job slot, Run empties it, RunJob chooses the search, and each file found goes
 * through TakeFile. CallMain blocks the worker until the main thread has run the call, either from
 * its event loop or inside WaitIdle. mutex_ guards the job slot, the pending call and the current
 * names; abort_ is polled between steps. The object must be created on the main thread, since its
 * identity and the context for queued calls are taken there.
 */
#include "files/scanthread.h"

#include <QMetaObject>

#include "files/folderscan.h"
#include "files/playlist.h"

namespace kalvio {

namespace {

// The case is kept, because a dropped playlist is known by its exact ".txt"; the callers that test
// against the host lower it themselves. A dot in a folder name does not count.
QString ExtensionOf(const QString& name)
{
    const QString fileName = name.mid(name.lastIndexOf(QLatin1Char('/')) + 1);
    const int dot = fileName.lastIndexOf(QLatin1Char('.'));
    return dot >= 0 ? fileName.mid(dot) : QString();
}

} // namespace

TThreadOpen::TThreadOpen(IOpenHost& host)
    : host_(host), mainContext_(std::make_unique<QObject>()), mainThread_(std::this_thread::get_id())
{
    // Started last, when the members that Run uses are ready.
    thread_ = std::thread([this] { Run(); });
}

TThreadOpen::~TThreadOpen()
{
    Abort();
    // The worker may be blocked in CallMain, waiting for this very thread. Joining without serving
    // its calls first would never end.
    WaitIdle();
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

void TThreadOpen::Post(TOpenJob kind, const QStringList& paths)
{
    {
        std::lock_guard lock(mutex_);
        // There is one slot, not a queue: a job that has not started yet is replaced by the new
        // one.
        queued_ = Job{kind, paths};
    }
    changed_.notify_all();
}

void TThreadOpen::Abort()
{
    // Only asks: the running job stops at its next check of abort_, and this call does not wait
    // for it.
    abort_ = true;
    std::lock_guard lock(mutex_);
    queued_.reset();
}

bool TThreadOpen::Idle() const
{
    std::lock_guard lock(mutex_);
    return !running_ && !queued_;
}

QString TThreadOpen::CurrentFolder() const
{
    std::lock_guard lock(mutex_);
    return currentFolder_;
}

QString TThreadOpen::CurrentFile() const
{
    std::lock_guard lock(mutex_);
    return currentFile_;
}

void TThreadOpen::WaitIdle()
{
    // Inside a host call the worker is waiting for that call to return, so waiting for the worker
    // here would block both. Off the main thread, pending calls could not be run.
    if (std::this_thread::get_id() != mainThread_ || inCall_ > 0) return;
    std::unique_lock lock(mutex_);
    while (running_ || queued_) {
        if (pendingCall_) {
            // RunPendingCall takes the mutex itself, so it must be free.
            lock.unlock();
            RunPendingCall();
            lock.lock();
            continue;
        }
        changed_.wait(lock);
    }
}

void TThreadOpen::CallMain(const std::function<void()>& call)
{
    std::unique_lock lock(mutex_);
    // A pointer is enough, since the caller's function object lives until this method returns. One
    // slot is enough too, as only the worker calls this and it waits for each call.
    pendingCall_ = &call;
    callDone_ = false;
    lock.unlock();
    changed_.notify_all(); // a main thread waiting in WaitIdle runs it
    QMetaObject::invokeMethod(
        mainContext_.get(), [this] { RunPendingCall(); }, Qt::QueuedConnection);
    lock.lock();
    // The call may be finished before the wait begins; the flag keeps that notification from being
    // missed.
    changed_.wait(lock, [this] { return callDone_; });
}

void TThreadOpen::RunPendingCall()
{
    std::unique_lock lock(mutex_);
    const std::function<void()>* call = pendingCall_;
    // A queued event left over from a call that WaitIdle ran may also take the next call early;
    // that call's own event then finds nothing. Each call still runs once, on the main thread.
    if (!call) return; // already run by WaitIdle
    pendingCall_ = nullptr;
    lock.unlock();
    ++inCall_;
    try {
        (*call)();
    } catch (...) {
        // An event's failure ends that call only; the job goes on.
    }
    --inCall_;
    lock.lock();
    // Set only after the call has returned: from then on the worker may destroy the function
    // object.
    callDone_ = true;
    lock.unlock();
    changed_.notify_all();
}

void TThreadOpen::Run()
{
    for (;;) {
        Job job;
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [this] { return stop_ || queued_.has_value(); });
            // Tested before the job is taken, so a stop wins over a job still waiting.
            if (stop_) return;
            job = std::move(*queued_);
            queued_.reset();
            // Changed under the same lock that empties the slot, so Idle cannot see a moment with
            // neither a queued nor a running job.
            running_ = true;
        }
        abort_ = false;
        busy_ = true;
        count_ = 0;
        CallMain([this] { host_.OpenStart(); });
        try {
            RunJob(job);
        } catch (...) {
            // A job that failed ends like an aborted one.
        }
        abort_ = false;
        busy_ = false;
        const int count = count_;
        // Runs after a failed or aborted job too, so each OpenStart has its OpenEnd.
        CallMain([this, count] { host_.OpenEnd(count); });
        {
            std::lock_guard lock(mutex_);
            // Cleared after OpenEnd has returned: WaitIdle does not come back before the host has
            // heard of the end.
            running_ = false;
        }
        changed_.notify_all();
    }
}

void TThreadOpen::RunJob(const Job& job)
{
    // Paths takes single files only and ignores folders; the other kinds that are given paths,
    // playlists apart, accept both.
    switch (job.kind) {
    case TOpenJob::Paths:
        for (const QString& path : job.paths) {
            if (abort_) break;
            SearchFile(path);
        }
        break;
    case TOpenJob::Folder:
    case TOpenJob::Paste:
        for (const QString& path : job.paths) {
            if (abort_) break;
            SearchTree(path);
        }
        break;
    case TOpenJob::Playlist:
        for (const QString& file : job.paths) {
            if (abort_) break;
            SearchPlaylist(file);
        }
        break;
    case TOpenJob::Drop:
        for (const QString& path : job.paths) {
            if (abort_) break;
            // The exact extension: "LISTE.TXT" is a file like any other.
            if (ExtensionOf(path) == QLatin1String(".txt"))
                SearchPlaylist(path);
            else
                SearchTree(path);
        }
        break;
    case TOpenJob::AllDrives: SearchDrives(); break;
    }
}

void TThreadOpen::TakeFile(const QString& folder, const QString& name)
{
    const QString path = folder + name;
    {
        std::lock_guard lock(mutex_);
        currentFile_ = path;
    }
    // Asked directly on the worker thread, unlike the other host calls, so the host's answer must
    // not depend on running on the main thread. "CLIP.MP4" is tested as ".mp4".
    if (!host_.TestExtension(ExtensionOf(name).toLower())) return;
    // The file is read here, not on the main thread: the window keeps answering while a
    // folder of thousands of clips is listed.
    TFichierClass entryClass;
    CallMain([&] { entryClass = host_.EntryClassFor(path); });
    // Without an entry class nothing is built, yet the file is still reported and counted, with a
    // null entry.
    const TFichierPtr built = entryClass && !abort_ ? TFichierList::Build(entryClass, path) : nullptr;
    if (abort_) return;
    CallMain([&] { host_.FileFound(folder, path, built); });
    ++count_;
}

void TThreadOpen::RefuseName(const QString& folder, const QString& name)
{
    // Files of other extensions are passed over silently, so the host hears only of names it would
    // have listed. Refused names are not counted.
    if (!host_.TestExtension(ExtensionOf(name).toLower())) return;
    const QString path = folder + name;
    CallMain([&] { host_.NameRefused(path); });
}

void TThreadOpen::SearchFile(const QString& path)
{
    TFolderScan scan;
    scan.FileFound = [this](const QString& folder, const QString& name) {
        {
            std::lock_guard lock(mutex_);
            currentFolder_ = folder;
        }
        TakeFile(folder, name);
    };
    scan.FindFile(path);
}

void TThreadOpen::SearchTree(const QString& path)
{
    TFolderScan scan;
    scan.Aborted = [this] { return bool(abort_); };
    scan.FolderFound = [this](const QString& folder) {
        {
            std::lock_guard lock(mutex_);
            currentFolder_ = folder;
        }
        CallMain([&] { host_.FolderFound(folder); });
    };
    scan.FileFound = [this](const QString& folder, const QString& name) { TakeFile(folder, name); };
    scan.UnreadableNameFound = [this](const QString& folder, const QString& name) { RefuseName(folder, name); };
    // At most one of the two calls finds something: FindFile takes regular files only, Walk
    // folders only. The caller need not know which the path is.
    scan.FindFile(path);
    scan.Walk(path);
}

void TThreadOpen::SearchPlaylist(const QString& file)
{
    const QString folder = file.left(file.lastIndexOf(QLatin1Char('/')) + 1);
    // A playlist that cannot be read gives no lines. In "/m/liste.txt" the line "a/clip.mp4" means
    // "/m/a/clip.mp4". A playlist named in a line is treated as a plain file, not opened in turn.
    for (const QString& line : ReadPlaylist(file)) {
        if (abort_) break;
        // A relative line names a file beside the playlist.
        SearchFile(line.startsWith(QLatin1Char('/')) ? line : folder + line);
    }
}

void TThreadOpen::SearchDrives()
{
    const QByteArray table = ReadMountTable();
    TFolderScan scan; // one for every disk: a disk mounted twice is walked once
    scan.StayOnFileSystem = true;
    // Each disk is walked from its own mount point, so a walk must not enter the others from
    // above.
    scan.MountPoints = AllMountPoints(table);
    scan.Aborted = [this] { return bool(abort_); };
    scan.FolderFound = [this](const QString& folder) {
        {
            std::lock_guard lock(mutex_);
            currentFolder_ = folder;
        }
        CallMain([&] { host_.FolderFound(folder); });
    };
    scan.FileFound = [this](const QString& folder, const QString& name) { TakeFile(folder, name); };
    scan.UnreadableNameFound = [this](const QString& folder, const QString& name) { RefuseName(folder, name); };
    for (const QString& root : DriveMountPoints(table, IsBlockDevice)) {
        if (abort_) break;
        scan.Walk(root);
    }
}

} // namespace kalvio
