/*
 * Stores a video's scenes in a binary ".scn" file beside it and loads them back into a list. The
 * writer goes through Open, AddScene for the scenes in order, then Close; the target is replaced
 * at Close, and a writer destroyed earlier leaves the old file alone. The reader walks the same
 * layout field by field, so a change to the bytes on one side has to be made on the other. The
 * first scene has a longer record than those after it, and numbers are little-endian.
 */
#include "scenes/scenefile.h"

#include <QFileInfo>

#include <algorithm>
#include <cstdint>

namespace kalvio {

namespace {

// Low byte first: 300 is written 2C 01.
void Put16(QByteArray& b, uint16_t v)
{
    b.append(char(v & 0xFF));
    b.append(char(v >> 8));
}

void Put32(QByteArray& b, int32_t value)
{
    // Unsigned, so that negative values shift without sign bits; -2 becomes FE FF FF FF.
    const auto v = uint32_t(value);
    for (int i = 0; i < 4; ++i) b.append(char((v >> (8 * i)) & 0xFF));
}

void PutBytes(QByteArray& b, std::initializer_list<uint8_t> bytes)
{
    for (uint8_t c : bytes) b.append(char(c));
}

// A text cut to the field limit without splitting a surrogate pair.
QString CutHead(const QString& text, int max)
{
    if (text.size() <= max) return text;
    int n = max;
    // A high surrogate at the end would lose its partner, so it is dropped too and the result is
    // one unit shorter than max.
    if (n > 0 && text.at(n - 1).isHighSurrogate()) --n;
    return text.left(n);
}

// The end of a path: its file name is the part worth keeping.
QString CutTail(const QString& text, int max)
{
    if (text.size() <= max) return text;
    qsizetype from = text.size() - max;
    // The same care at the front: a low surrogate whose first half was cut off is left out.
    if (text.at(from).isLowSurrogate()) ++from;
    return text.mid(from);
}

// FF FE FF, the length in one byte, the UTF-16LE units.
void PutString(QByteArray& b, const QString& text)
{
    PutBytes(b, {0xFF, 0xFE, 0xFF});
    // One byte holds the length, so callers shorten their text beforehand. "/a" is written FF FE
    // FF 02 2F 00 61 00, and an empty text FF FE FF 00.
    b.append(char(uint8_t(text.size())));
    for (QChar c : text) Put16(b, c.unicode());
}

// Title and subtitle in one field: the title keeps up to max - 2 units, the subtitle what is
// left after the line break.
QString TitleField(const QString& title, const QString& subtitle)
{
    // The 2 units set aside are the line break: a title of 10 units leaves the subtitle
    // kSceneStringMax - 12.
    const QString t = CutHead(title, kSceneStringMax - 2);
    return t + QStringLiteral("\r\n") + CutHead(subtitle, kSceneStringMax - 2 - int(t.size()));
}

// Reads forward through a file it does not own. Chunk reports a short read by answering false,
// while Int32 and String answer 0 or an empty text, so a cut-off file is noticed at the next
// Chunk.
class Reader {
public:
    explicit Reader(QFile& f) : f_(f) {}

    bool Chunk(int n, QByteArray& out)
    {
        out = f_.read(n);
        return out.size() == n;
    }
    int32_t Int32()
    {
        const QByteArray b = f_.read(4);
        if (b.size() != 4) return 0;
        // The bytes pass through uint8_t because char may be signed, and a byte above 7F would
        // otherwise spread its sign over the higher ones.
        return int32_t(uint32_t(uint8_t(b[0])) | uint32_t(uint8_t(b[1])) << 8 | uint32_t(uint8_t(b[2])) << 16
                       | uint32_t(uint8_t(b[3])) << 24);
    }
    // The length is read in steps. A first byte below 255 counts local 8-bit characters; 255
    // announces a 16-bit value, which is again such a count below 1024, or 0xFFFE for UTF-16 with
    // its own one-byte count. Other values give an empty text, with the file left just after them.
    QString String()
    {
        const QByteArray l = f_.read(1);
        if (l.size() != 1) return {};
        const uint8_t len = uint8_t(l[0]);
        if (len == 0) return {};
        if (len < 255) return Ansi(len);
        const QByteArray w = f_.read(2);
        if (w.size() != 2) return {};
        const uint16_t wide = uint16_t(uint8_t(w[0]) | uint8_t(w[1]) << 8);
        if (wide == 0) return {};
        if (wide < 1024) return Ansi(wide);
        if (wide != 0xFFFE) return {};
        const QByteArray u = f_.read(1);
        if (u.size() != 1) return {};
        const uint8_t units = uint8_t(u[0]);
        if (units == 0 || units == 255) return {};
        const QByteArray b = f_.read(2 * units);
        if (b.size() != 2 * units) return {};
        QString s(units, Qt::Uninitialized);
        for (int i = 0; i < units; ++i) s[i] = QChar(char16_t(uint8_t(b[2 * i]) | uint8_t(b[2 * i + 1]) << 8));
        return s;
    }

private:
    QString Ansi(int n)
    {
        const QByteArray b = f_.read(n);
        return b.size() == n ? QString::fromLocal8Bit(b) : QString();
    }
    QFile& f_;
};

// The end of a scene from its start and length, held to the range of a frame number: a damaged
// record's sum is cut there rather than wrapped, so that the scene's length (end - start) is
// still a number. What the writer stores (start and end - start) comes back as it was.
int32_t SceneEnd(int32_t start, int32_t length)
{
    // The sum is made in 64 bits: start 2147483000 with length 1000 is held at 2147483647, a scene
    // of 647 frames.
    return int32_t(std::clamp<int64_t>(int64_t(start) + length, INT32_MIN, INT32_MAX));
}

// Thumbnail offset and titles after the fixed part of a record.
void ReadTail(Reader& r, bool hasThumb, bool hasTitle, TSceneClass& scene)
{
    // The offset precedes the titles in the file, and either is there only if its flag was set in
    // the record.
    scene.ThumbnailOffset = hasThumb ? r.Int32() : 0;
    if (!hasTitle) return;
    QString text = r.String();
    // Pairs go first; otherwise "\r\n" would turn into two breaks and the subtitle would be read
    // as empty.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    const QStringList lines = text.split(QLatin1Char('\n'));
    // value() answers an empty text for a line that is missing, and lines after the second are
    // dropped.
    scene.Title = lines.value(0);
    scene.Subtitle = lines.value(1);
}

} // namespace

QString ReplaceExtension(const QString& path, const QString& extension)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    // A dot counts only after the last slash: "/v/film.avi" gives "/v/film.scn", but "/a.b/film"
    // keeps its folder and gives "/a.b/film.scn".
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    return (dot > slash ? path.left(dot) : path) + extension;
}

// ---- writer ----

TwriteScene::~TwriteScene()
{
    // Discards the unfinished output, so an existing file of that name stays as it was.
    if (file_.isOpen()) file_.cancelWriting();
}

bool TwriteScene::Open(const QString& videoPath)
{
    if (file_.isOpen()) file_.cancelWriting();
    fileName_ = ReplaceExtension(videoPath, QStringLiteral(".scn"));
    videoPath_ = CutTail(videoPath, kSceneStringMax);
    position_ = 0;
    count_ = 0;
    file_.setFileName(fileName_);
    if (!file_.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    QByteArray b;
    // These 14 bytes and the 10 of the name form the 24-byte block that both ReadSceneFile and
    // IsEmptySceneFile read first.
    PutBytes(b, {0x63, 0x26, 0x01, 0x00, 0x04, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0x03, 0x00, 0x0A, 0x00});
    b.append("SourceTape");
    PutString(b, videoPath_);
    PutBytes(b, {0, 0, 0, 0, 0, 0, 0x0C, 0x00});
    WriteAt(b);
    // The scene count goes here, in the first two bytes of the first record. A file closed without
    // scenes ends at this point.
    countOffset_ = position_;
    return true;
}

void TwriteScene::WriteAt(const QByteArray& bytes)
{
    // Seeks each time because AddScene leaves the file at the count. position_ advances by what
    // was really written, and a failed write shows up when Close commits.
    if (!file_.isOpen() || !file_.seek(position_)) return;
    const qint64 n = file_.write(bytes);
    if (n > 0) position_ += n;
    file_.flush();
}

void TwriteScene::AddScene(const TSceneClass& scene)
{
    if (!file_.isOpen()) return;
    // The two flags tell the reader which optional fields end the record; an offset of 0 stands
    // for no offset.
    const bool titled = !scene.Title.isEmpty() || !scene.Subtitle.isEmpty();
    const uint8_t t = titled ? 0x80 : 0x00;
    const uint8_t g = scene.ThumbnailOffset != 0 ? 0x40 : 0x00;
    QByteArray b;
    // The first record starts with the two bytes of the count and carries the video path. Its
    // start is written as 0, so its length equals EndFrame.
    if (count_ == 0) {
        PutBytes(b, {0x00, 0x00, 0xFF, 0xFF, 0x01, 0x00, 0x04, 0x00});
        b.append("Clip");
        PutBytes(b, {0x50, t, g, 0x00, 0xFF, 0xFF, 0x01, 0x00, 0x05, 0x00});
        b.append("Scene");
        PutBytes(b, {0x00});
        Put32(b, 0);
        Put32(b, scene.EndFrame);
        PutBytes(b, {0, 0, 0, 0, 0x01, 0x80});
        PutString(b, videoPath_);
        Put32(b, 0);
        Put32(b, 0);
        Put32(b, scene.EndFrame);
    } else {
        // The flags sit at bytes 3 and 4, where the reader looks for them. Start and length are
        // stored twice; the reader uses the first pair and skips the rest.
        PutBytes(b, {0x03, 0x80, 0xF0, t, g, 0x00, 0x05, 0x80});
        PutString(b, QString());
        Put32(b, scene.StartFrame);
        Put32(b, scene.Length());
        PutBytes(b, {0, 0, 0, 0, 0x07, 0x00});
        Put32(b, scene.StartFrame);
        Put32(b, scene.Length());
        Put32(b, scene.StartFrame);
    }
    if (g) Put32(b, scene.ThumbnailOffset);
    if (t) PutString(b, TitleField(scene.Title, scene.Subtitle));
    WriteAt(b);

    ++count_;
    QByteArray c;
    // Rewritten after each scene, so the count agrees with the records written so far.
    Put16(c, uint16_t(count_));
    if (file_.seek(countOffset_)) {
        file_.write(c);
        file_.flush();
    }
}

bool TwriteScene::Close() { return file_.isOpen() && file_.commit(); }

// ---- reader ----

bool ReadSceneFile(const QString& scnPath, TSceneList& list, const TSceneVideo* video)
{
    // Scenes join the list as they are read, so a false answer can leave the earlier ones in it.
    QFile f(scnPath);
    if (!f.open(QIODevice::ReadOnly)) return false;
    Reader r(f);
    QByteArray chunk;
    if (!r.Chunk(24, chunk)) return false;
    r.String();
    // Spans the 8 bytes that end the header and the first 18 of the first record, which puts the
    // count at 8 and 9 and the flags at 21 and 22. Count bytes 2C 01 give 44 + 256 = 300.
    if (!r.Chunk(26, chunk)) return false;
    const int count = uint8_t(chunk[8]) + 256 * uint8_t(chunk[9]);
    bool hasTitle = uint8_t(chunk[21]) & 0x80;
    bool hasThumb = uint8_t(chunk[22]) & 0x40;
    if (!r.Chunk(9, chunk)) return false;
    r.String();
    // The stored start is skipped: the first scene is taken to begin at frame 0.
    r.Int32();
    const int32_t end = r.Int32();
    auto scene = std::make_unique<TSceneClass>(0, end, video);
    scene->Number = 1;
    if (!r.Chunk(6, chunk)) return false;
    r.String();
    r.Int32();
    r.Int32();
    r.Int32();
    ReadTail(r, hasThumb, hasTitle, *scene);
    list.Add(std::move(scene));

    // Begins at 2 because scene 1 was read above with its own layout.
    for (int i = 2; i <= count; ++i) {
        if (!r.Chunk(8, chunk)) return false;
        hasTitle = uint8_t(chunk[3]) & 0x80;
        hasThumb = uint8_t(chunk[4]) & 0x40;
        r.String();
        const int32_t start = r.Int32();
        const int32_t length = r.Int32();
        // The file holds a length, whereas the scene wants an end frame.
        auto next = std::make_unique<TSceneClass>(start, SceneEnd(start, length), video);
        next->Number = i;
        if (!r.Chunk(6, chunk)) return false;
        r.Int32();
        r.Int32();
        r.Int32();
        ReadTail(r, hasThumb, hasTitle, *next);
        list.Add(std::move(next));
    }
    return true;
}

bool IsEmptySceneFile(const QString& scnPath)
{
    QFile f(scnPath);
    if (!f.open(QIODevice::ReadOnly)) return false;
    Reader r(f);
    QByteArray chunk;
    if (!r.Chunk(24, chunk) || !chunk.endsWith("SourceTape")) return false;
    r.String();
    // The explicit length 8 is needed, as the literal would otherwise stop at its first zero byte.
    // Nothing may follow: such a file has no first record, and ReadSceneFile answers false for it.
    return r.Chunk(8, chunk) && chunk == QByteArray("\0\0\0\0\0\0\x0C\0", 8) && f.atEnd();
}

// ---- list ----

void TSceneList::Add(std::unique_ptr<TSceneClass> scene)
{
    TSceneEntry e;
    // Taken before the scene is moved away. The label is a copy, so a later change of title has to
    // rewrite it.
    e.Label = scene->Label();
    e.Scene = std::move(scene);
    Entries.push_back(std::move(e));
}

bool TSceneList::Load(const QString& videoPath, const TSceneVideo* video)
{
    Clear();
    bool ok = true;
    const QString scn = ReplaceExtension(videoPath, QStringLiteral(".scn"));
    if (QFileInfo::exists(scn)) {
        ok = ReadSceneFile(scn, *this, video);
        if (!ok) {
            // Stands after the scenes read before the failure, as an entry with an empty frame
            // range that shows the error.
            auto error = std::make_unique<TSceneClass>(0, 0, video);
            error->Number = 1;
            Entries.push_back({kSceneFileErrorLabel, std::move(error)});
        }
    } else {
        // No scene file is not an error: the whole video becomes one scene, and without video data
        // its length is 0.
        auto only = std::make_unique<TSceneClass>(0, video ? video->FrameCount : 0, video);
        only->Number = 1;
        only->Title = QStringLiteral("Scène unique");
        only->Subtitle = QStringLiteral("correspondant à vidéo non analysée");
        Entries.push_back({QStringLiteral("1: ") + only->Title, std::move(only)});
    }
    // Filling the list is not an edit. The path is set even after a failed read, and Save derives
    // its target from it.
    Modified = false;
    VideoPath = videoPath;
    return ok;
}

bool TSceneList::Save()
{
    TwriteScene writer;
    const bool opened = writer.Open(VideoPath);
    // AddScene does nothing when Open failed, so the loop can run before the check. Modified is
    // cleared only after the commit succeeds.
    for (const TSceneEntry& e : Entries) writer.AddScene(*e.Scene);
    if (!opened || !writer.Close()) return false;
    Modified = false;
    return true;
}

} // namespace kalvio
