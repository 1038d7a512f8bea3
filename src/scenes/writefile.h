// Text files written line by line (UTF-8, CR LF), and the SubRip subtitle writer.
#pragma once

#include <QSaveFile>
#include <QString>

#include <cstdint>

namespace kalvio {

// Writes to a temporary file beside the target; closing puts it in place of any file of that
// name. A writer dropped without Close leaves the target as it was. Every step is a no-op when
// the file could not be created.
class TwriteFile {
public:
    TwriteFile() = default;
    virtual ~TwriteFile() = default;
    TwriteFile(const TwriteFile&) = delete;
    TwriteFile& operator=(const TwriteFile&) = delete;

    bool OpenFile(const QString& path);
    // The text and CR LF.
    void WriteLine(const QString& text);
    // False when the file could not be created, written or put in place.
    virtual bool Close();

    bool IsOpen() const { return file_.isOpen(); }
    const QString& Path() const { return path_; }

private:
    QSaveFile file_;
    QString path_;
};

// Turns "lines changed at frame f" events into numbered SubRip entries.
class TWriteSrt : public TwriteFile {
public:
    // The video's ".srt"; fps is the video's frame rate.
    bool Open(const QString& videoPath, double fps);
    // Called in frame order: closes the pending entry at `frame`, then holds the new lines (a
    // blank for an empty one) unless both are empty. The detector's text callback binds here.
    void TextEvent(uint32_t frame, const QString& line1, const QString& line2);

    int32_t EntryCount = 0;
    int32_t PendingStart = 0;
    bool Pending = false;
    QString PendingLine1, PendingLine2;

private:
    double fps_ = 0;
};

} // namespace kalvio
