/*
 * Holds each subtitle back until the next text event, because the frame of that event is its end
 * time. Open resets the held state before opening the file, and TextEvent calls must follow in
 * frame order. An entry reaches the file only once a later event ends it.
 */
#include "scenes/writefile.h"

#include "scenes/scenefile.h"
#include "text/displayformats.h"

namespace kalvio {

bool TwriteFile::OpenFile(const QString& path)
{
    if (file_.isOpen()) { // a file left open is dropped, not put in place
        // QSaveFile is closed through commit(), which after cancelWriting() discards the temporary
        // file instead of renaming it.
        file_.cancelWriting();
        file_.commit();
    }
    path_ = path;
    file_.setFileName(path);
    return file_.open(QIODevice::WriteOnly);
}

void TwriteFile::WriteLine(const QString& text)
{
    if (!file_.isOpen()) return;
    file_.write(text.toUtf8());
    file_.write("\r\n", 2);
}

bool TwriteFile::Close()
{
    if (!file_.isOpen()) return false;
    // commit() also fails after an earlier write error, so WriteLine need not report one.
    return file_.commit();
}

bool TWriteSrt::Open(const QString& videoPath, double fps)
{
    fps_ = fps;
    EntryCount = 0;
    PendingStart = 0;
    Pending = false;
    PendingLine1.clear();
    PendingLine2.clear();
    return OpenFile(ReplaceExtension(videoPath, QStringLiteral(".srt")));
}

void TWriteSrt::TextEvent(uint32_t frame, const QString& line1, const QString& line2)
{
    if (Pending) {
        ++EntryCount;
        WriteLine(QString::number(EntryCount));
        WriteLine(SubRipTime(uint32_t(PendingStart), fps_) + QStringLiteral(" --> ") + SubRipTime(frame, fps_));
        WriteLine(PendingLine1);
        WriteLine(PendingLine2);
        WriteLine(QString());
    }
    if (!line1.isEmpty() || !line2.isEmpty()) {
        PendingStart = int32_t(frame);
        // A blank line ends a SubRip entry, so an empty text line is held as one space.
        PendingLine1 = line1.isEmpty() ? QStringLiteral(" ") : line1;
        PendingLine2 = line2.isEmpty() ? QStringLiteral(" ") : line2;
        Pending = true;
    } else {
        Pending = false;
    }
}

} // namespace kalvio
