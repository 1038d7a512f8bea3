// Changes the file commands make to files on disk, and which file a path names: a rename that never takes an existing file's
// place, the last-write time set from a date-time value, and a read-only file made writable for
// the time of a change.
#pragma once

#include <sys/types.h>

#include <QString>

#include "text/datetime.h"

namespace kalvio {

enum class TRenameResult {
    Done,
    TargetExists, // something (a dangling symbolic link too) is already at the new path
    Failed,       // any other failure; nothing moved
};

// Moves `from` to `to` unless something is at `to`: the check and the move are one step of the
// file system (renameat2 with RENAME_NOREPLACE), or, where the file system cannot do that, a
// hard link to the new name followed by the removal of the old one.
TRenameResult RenameNoReplace(const QString& from, const QString& to);

// The link-and-remove way alone (the fallback above), for file systems without the no-replace
// rename. A file system without hard links gets an existence check and a plain rename.
TRenameResult RenameByLink(const QString& from, const QString& to);

// Which file a path names: its device and inode, as stat(2) gives them. Two identities are equal
// when the path still names the same file (not a copy, not a new file under the old name).
struct TFileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    bool found = false;

    static TFileIdentity Of(const QString& path);
    bool operator==(const TFileIdentity&) const = default;
};

// Sets the file's last-write time to `localTime` (local time, milliseconds kept) and keeps its
// last-access time. The file is opened for writing (never created nor truncated): a file that
// cannot be opened is left unchanged and the answer is false.
bool SetLastWriteTime(const QString& path, TDateTime localTime);

// While it lives, a file its owner may not write is writable by its owner; the previous mode is
// put back when it ends. Nothing happens to a writable file or a file that cannot be looked up.
class TWritableWhileChanging {
public:
    explicit TWritableWhileChanging(const QString& path);
    ~TWritableWhileChanging();
    TWritableWhileChanging(const TWritableWhileChanging&) = delete;
    TWritableWhileChanging& operator=(const TWritableWhileChanging&) = delete;

private:
    QString path_;
    bool restore_ = false;
    mode_t mode_ = 0;
};

} // namespace kalvio
