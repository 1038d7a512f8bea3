// The file a conversion writes, under a temporary name until it is complete.
//
// The part file ".<name>.kalvio-XXXXXX.part" is created (O_EXCL) in the destination's folder and
// locked for as long as its owner lives; the writers fill it by its path. Once the whole run has
// succeeded, Commit flushes it to the disk and gives it the destination's name; anything else
// (a failure, an abort, the owner going away) removes it. A part file whose lock nobody holds is
// the remains of a run that was killed: the next part file made for the same destination
// removes it.
//
// The destination is never replaced unless the caller says so (the user agreed to overwrite
// it): the rename refuses a name that appeared in the meantime (renameat2 with
// RENAME_NOREPLACE; where the file system does not know that flag, a hard link then the removal
// of the part file, and where it has no hard links either, a rename after a check).
//
// Linux; one thread at a time per object.
#pragma once

#include <functional>

#include <QString>
#include <QStringList>

namespace kalvio {

class TPartFile {
public:
    TPartFile() = default;
    ~TPartFile();
    TPartFile(const TPartFile&) = delete;
    TPartFile& operator=(const TPartFile&) = delete;

    // Removes the stale part files of `destination`, then creates an empty new one. False, with
    // Error() and Cause() set, when it cannot be created.
    bool Create(const QString& destination);
    // Flushes the part file, renames it to the destination (replacing a file there only when
    // `replace`) and flushes the folder. False, with Error() and Cause() set, when it fails;
    // the part file is then removed and the destination left as it was.
    bool Commit(bool replace);
    // Removes the part file (nothing when there is none or it was committed).
    void Discard();

    const QString& Path() const { return path_; }
    const QString& Destination() const { return destination_; }
    bool Active() const { return fd_ >= 0; }
    // The French sentence for the user, and what failed underneath.
    const QString& Error() const { return error_; }
    const QString& Cause() const { return cause_; }

    // The part files of `destination` there are now, whoever holds them.
    static QStringList PartFiles(const QString& destination);
    // Removes the part files of `destination` that no running program holds; how many.
    static int RemoveStaleParts(const QString& destination);

    // Tests: what a commit that must not replace the destination calls. Each empty member
    // stands for the real call.
    struct THooks {
        // Called just before the rename, long after the command found the destination free.
        std::function<void(const QString& destination)> beforeRename;
        // renameat2(RENAME_NOREPLACE) and link(2): 0, or -1 with errno set.
        std::function<int(const char* from, const char* to)> renameNoReplace;
        std::function<int(const char* from, const char* to)> link;
    };
    static void SetHooks(THooks hooks);

private:
    bool Fail(const QString& error, const QString& cause);

    int fd_ = -1; // the part file, open and locked
    QString path_;
    QString destination_;
    QString error_, cause_;
};

} // namespace kalvio
