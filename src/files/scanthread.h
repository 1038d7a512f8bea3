// The scanning thread of the file list: walks files, folders, playlists and disks one job at a
// time, builds the entry of every accepted file (which reads the file) and hands it to the main
// thread, waiting until the main thread has taken it.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "files/entrypool.h"

namespace kalvio {

enum class TOpenJob {
    Paths,     // each path by itself: a file path finds that file
    Folder,    // the folder's whole tree
    Playlist,  // the playlist's paths, each by itself
    AllDrives, // every mounted disk's whole tree, without crossing into other mounts
    Paste,     // each path's whole tree (a file path finds that file)
    Drop,      // as Paste, except that a path whose extension is exactly ".txt" is a playlist
};

// What the thread serves. TestExtension runs on the scanning thread; the others run on the
// thread that created the TThreadOpen (the main thread), while the scanning thread waits.
class IOpenHost {
public:
    virtual ~IOpenHost() = default;
    virtual bool TestExtension(const QString& extension) = 0; // lower case, with its dot
    virtual void OpenStart() = 0;
    virtual void FolderFound(const QString& folder) = 0; // ends with "/"
    // How to build the entry of a file about to be handed over: an empty class when none is to
    // be built (the file is listed or pooled already). The scanning thread then builds it.
    virtual TFichierClass EntryClassFor(const QString& path) = 0;
    // `built`: the entry built on the scanning thread, or nullptr.
    virtual void FileFound(const QString& folder, const QString& path, const TFichierPtr& built) = 0;
    // A file the extension test took whose path is not valid UTF-8, as decoded: it is not listed.
    virtual void NameRefused(const QString& path) = 0;
    virtual void OpenEnd(int count) = 0;
};

class TThreadOpen {
public:
    // Create it on the main thread. The main thread runs the calls when its Qt event loop
    // turns, or inside WaitIdle.
    explicit TThreadOpen(IOpenHost& host);
    // Stops the running job, waits for it and ends the thread.
    ~TThreadOpen();
    TThreadOpen(const TThreadOpen&) = delete;
    TThreadOpen& operator=(const TThreadOpen&) = delete;

    // Main thread. Queues the job; it starts when the running one has ended.
    void Post(TOpenJob kind, const QStringList& paths);
    // Any thread. Asks the running job to stop and drops a queued one.
    void Abort();
    // Main thread. Runs the scanning thread's calls until no job is running or queued and the
    // end of the last one has been reported. Does nothing when called from inside one of
    // those calls (the job it would wait for is waiting for that call).
    void WaitIdle();
    // True inside one of the calls the main thread runs for the scanning thread.
    bool InCall() const { return inCall_ > 0; }

    bool Busy() const { return busy_; } // a job is running
    bool Idle() const;                  // no job running or queued
    bool Aborted() const { return abort_; }
    int Count() const { return count_; } // files handed over by the current or last job
    QString CurrentFolder() const;
    QString CurrentFile() const;

private:
    struct Job {
        TOpenJob kind;
        QStringList paths;
    };

    void Run();
    void RunJob(const Job& job);
    void SearchTree(const QString& path);
    void SearchFile(const QString& path);
    void SearchPlaylist(const QString& file);
    void SearchDrives();
    void TakeFile(const QString& folder, const QString& name);
    void RefuseName(const QString& folder, const QString& name);
    // Scanning thread: runs call on the main thread and waits for it.
    void CallMain(const std::function<void()>& call);
    // Main thread: runs the waiting call, if any.
    void RunPendingCall();

    IOpenHost& host_;
    std::unique_ptr<QObject> mainContext_; // lives on the main thread; receives the call events
    std::thread::id mainThread_;

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::optional<Job> queued_;
    bool running_ = false; // a job taken and its end not yet reported
    bool stop_ = false;
    const std::function<void()>* pendingCall_ = nullptr;
    bool callDone_ = false;
    QString currentFolder_, currentFile_;

    std::atomic<bool> abort_{false};
    std::atomic<bool> busy_{false};
    std::atomic<int> count_{0};
    int inCall_ = 0; // main thread only

    std::thread thread_;
};

} // namespace kalvio
