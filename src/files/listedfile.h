// A listed file: its path and name parts, then what a directory entry tells of it (size, times,
// attributes), with the texts the file list sorts by.
#pragma once

#include <QFileInfo>
#include <QString>

#include <array>
#include <cstdint>

#include "text/datetime.h"

namespace kalvio {

// A sort order of the file list: key, description and menu caption.
struct TSortIndex {
    QString key, description, caption;
    bool operator==(const TSortIndex&) const = default;
};

// The eight sort orders, "alpha" first.
const std::array<TSortIndex, 8>& SortIndexes();
// The sort order of that key (exact text); "alpha" for an unknown one.
TSortIndex SortIndexByName(const QString& key);

class TAbstractListFichier {
public:
    TAbstractListFichier() = default;
    explicit TAbstractListFichier(const QString& path);
    virtual ~TAbstractListFichier() = default;

    // The text compared for a sort order ("alpha", "extension", "path" here); empty for a key
    // this kind of entry has no text for.
    virtual QString SortText(const TSortIndex& index) const;

    const QString& FullPath() const { return fullPath_; }
    const QString& FileName() const { return fileName_; }         // with its extension
    const QString& Extension() const { return extension_; }       // lower case, with its dot; may be empty
    const QString& Folder() const { return folder_; }             // ends with "/"; may be empty
    const QString& BaseName() const { return baseName_; }         // file name without its extension
    const QString& AlphaKey() const { return alphaKey_; }         // lower case of file name + full path
    const QString& ExtensionKey() const { return extensionKey_; } // lower case of extension + full path
    const QString& PathKey() const { return pathKey_; }           // lower case of the full path

protected:
    void SetPath(const QString& path);

private:
    QString fullPath_, fileName_, extension_, folder_, baseName_;
    QString alphaKey_, extensionKey_, pathKey_;
};

// Attribute bits of a directory entry.
constexpr uint32_t faReadOnly = 0x01; // the owner may not write the file
constexpr uint32_t faHidden = 0x02;   // a name beginning with "."
constexpr uint32_t faDirectory = 0x10;

class TSRFichier : public TAbstractListFichier {
public:
    TSRFichier() = default;
    // Looks the path up; when nothing is there the entry stays empty.
    explicit TSRFichier(const QString& path);
    // `folder` ends with "/"; the full path is folder + the record's file name.
    TSRFichier(const QString& folder, const QFileInfo& record);

    QString SortText(const TSortIndex& index) const override; // adds "taille" and "modify"

    // False for an entry made from a path where nothing was found.
    bool Found() const { return found_; }
    uint32_t SizeHigh() const { return sizeHigh_; }
    uint32_t SizeLow() const { return sizeLow_; }
    int64_t Size() const { return int64_t((uint64_t(sizeHigh_) << 32) | sizeLow_); }
    // Local times; 0 when a time is not known. The creation time is the file system's birth
    // time, or the last-write time where it keeps none.
    TDateTime CreationTime() const { return creationTime_; }
    TDateTime LastWriteTime() const { return lastWriteTime_; }
    TDateTime LastAccessTime() const { return lastAccessTime_; }
    uint32_t Attributes() const { return attributes_; }
    bool ReadOnly() const { return readOnly_; }
    // Size halves as 16 + 16 hex digits, then the path key.
    const QString& SizeKey() const { return sizeKey_; }
    // Last-write time as "yyyymmddhhnnss", then the path key.
    const QString& DateKey() const { return dateKey_; }

private:
    void Build(const QString& folder, const QFileInfo& record);

    bool found_ = false;
    uint32_t sizeHigh_ = 0, sizeLow_ = 0;
    TDateTime creationTime_ = 0, lastWriteTime_ = 0, lastAccessTime_ = 0;
    uint32_t attributes_ = 0;
    bool readOnly_ = false;
    QString sizeKey_, dateKey_;
};

// A local date-time as a date-time value; 0 when it is not valid.
TDateTime ToDateTime(const QDateTime& time);

} // namespace kalvio
