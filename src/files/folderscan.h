// Directory walking for the scanning jobs: the files under a folder, without following
// symbolic links to folders, and the roots of the mounted disks.
#pragma once

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <set>
#include <utility>

namespace kalvio {

class TFolderScan {
public:
    // Polled before every directory item; true stops the walk.
    std::function<bool()> Aborted;
    // A folder about to be read (ends with "/").
    std::function<void(const QString& folder)> FolderFound;
    // A regular file (or a symbolic link to one): its folder (ends with "/") and its name.
    std::function<void(const QString& folder, const QString& name)> FileFound;
    // A regular file (or a link to one) whose path is not valid UTF-8, as decoded (U+FFFD in
    // place of the bad bytes): that text may name another file, so it never reaches FileFound.
    std::function<void(const QString& folder, const QString& name)> UnreadableNameFound;

    // Stay on the file system of the folder walked: folders of another device, and the folders
    // named here (other mount points), are not entered.
    bool StayOnFileSystem = false;
    QSet<QString> MountPoints;

    // Every file under the folder, sub-folders included; "." and "..", symbolic links to
    // folders and folders already seen (by device and inode) are skipped. A folder that cannot
    // be read is passed over.
    void Walk(const QString& folder);

    // One path by itself: a regular file (or a link to one) is reported as found; anything
    // else gives nothing.
    void FindFile(const QString& path);

private:
    // The folders entered, by device and inode, over every walk of this object: a folder
    // reached a second time (through a bind mount) is not walked again.
    std::set<std::pair<uint64_t, uint64_t>> seen_;
};

// The mount points of the disks in a mount table (the text of /proc/self/mounts): file systems
// whose source is a block device, in table order, each once; never under /proc, /sys, /dev or
// /run. isBlockDevice tells whether a source path is a block device.
QStringList DriveMountPoints(const QByteArray& mountTable,
                             const std::function<bool(const QString& source)>& isBlockDevice);
// Every mount point of a mount table.
QSet<QString> AllMountPoints(const QByteArray& mountTable);
// /proc/self/mounts, read whole (at most 4 MB); empty when it cannot be read.
QByteArray ReadMountTable();
bool IsBlockDevice(const QString& path);

} // namespace kalvio
