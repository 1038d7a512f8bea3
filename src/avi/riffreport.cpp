/*
 * Walks the chunks of a RIFF file, writes what it finds as marked-up lines, and saves such a
 * report as RTF or plain text. BuildRiffReport writes the heading, lets a Walker append the body
 * to the same list, then closes according to the flags the walk left. In the Walker, Run takes the
 * top-level chunks, Chunk reads one header and calls itself for the members of a list, and Decode
 * prints the fields of known chunks. They share the file position and the kind of the last stream
 * header, so chunks must be visited in file order.
 */
#include "avi/riffreport.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

#include "avi/riff.h"
#include "text/dateformat.h"
#include "text/markup.h"

namespace kalvio {

using riff::le16;
using riff::le32;
using riff::le64;

namespace {

// As wide as the 50 columns RiffReportBanner centres its text in, so that rules and banners line
// up.
const QString kDashes(50, QLatin1Char('-'));

// Lists nested deeper than this are listed but not entered: each level costs a line indented
// four more spaces, so a file made of nothing but nested lists would otherwise grow the report
// with the square of its size.
constexpr int kMaxDepth = 64;
// Bytes of a text chunk shown at most.
constexpr qint64 kMaxText = 64 * 1024;
// Bytes of an old index read at once, between two looks at the cancel flag.
constexpr qint64 kIndexBlock = 64 * 1024;

QString Hex(uint64_t value, int digits)
{
    // The digit count is a minimum: 0x1A3 with 8 digits shows as 000001A3, while a value that
    // needs more digits is shown whole.
    return QStringLiteral("%1").arg(value, digits, 16, QLatin1Char('0')).toUpper();
}

QString Decimal(uint64_t value) { return QString::number(value); }
QString Signed(int64_t value) { return QString::number(value); }

// Characters below 32 become spaces.
QString Printable(QString text)
{
    // A line feed left in text from the file would split one report line in two, because the lines
    // are later joined with line feeds.
    for (QChar& c : text)
        if (c.unicode() < 32) c = QLatin1Char(' ');
    return text;
}

// A four-character code as shown: its four bytes, those below 32 as spaces, escaped.
QString FourCC(const uint8_t* p)
{
    // Latin-1 turns each byte into exactly one character, so a damaged code still shows four of
    // them. Escaping comes last, on the text as it will be shown.
    return MarkupEscape(Printable(QString::fromLatin1(reinterpret_cast<const char*>(p), 4)));
}

// Text of a chunk: UTF-8 when it is that, else one character per byte.
QString ChunkText(const QByteArray& bytes)
{
    // Stateless makes a sequence cut off at the end count as an error too, instead of being held
    // back for a next call. The whole text is then shown byte by byte.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (utf8.hasError()) text = QString::fromLatin1(bytes);
    return text;
}

// One walk over one open file. Results go straight into the caller's report, and the file, options
// and report are held by reference, so they must outlive the walker. The methods signal failure
// through report_.unexpectedEnd and report_.cancelled; whoever calls Read, DVBlock or Chunk has to
// check the result or the flags before going on.
class Walker {
public:
    Walker(QFile& file, const TRiffReportOptions& options, TRiffReport& report)
        : file_(file), options_(options), report_(report), size_(file.size())
    {
    }

    // Takes the top-level chunks one after the other, so a file with several RIFF forms has each
    // of them walked. A result of 8 means that junk was met or that the form was empty, and both
    // end the walk. One to seven stray bytes at the end cannot hold a header and are reported as
    // an unexpected end.
    void Run()
    {
        while (file_.pos() < size_ && !Cancelled()) {
            const qint64 taken = Chunk(0, true);
            if (report_.unexpectedEnd || taken == 8) break;
        }
    }

private:
    // The values index the table of kind names in Decode, so the order of the two must stay the
    // same.
    enum StreamType { Video = 0, Audio = 1, Interleaved = 2, Other = 3 };

    void Add(const QString& line) { report_.lines << line; }
    void Banner(const QString& prefix, const QString& text)
    {
        Add(RiffReportBanner(prefix, QStringLiteral("-"), text));
    }

    bool Cancelled()
    {
        // Once set, the flag stays set and the callback is not asked again, so every level of the
        // recursion sees the same answer. The callback may be left empty.
        if (!report_.cancelled && options_.cancelled && options_.cancelled()) report_.cancelled = true;
        return report_.cancelled;
    }

    bool Read(void* buffer, qint64 count)
    {
        // A short read and a read error are treated alike. The buffer may then be only partly
        // filled, so callers return without decoding it.
        if (file_.read(static_cast<char*>(buffer), count) != count) {
            report_.unexpectedEnd = true;
            return false;
        }
        return true;
    }

    // Held at zero in case the file grew after size_ was taken and reading went past that point.
    qint64 Left() const { return std::max<qint64>(0, size_ - file_.pos()); }

    // Walks one chunk; returns the bytes it takes (0 when the walk stops on it).
    qint64 Chunk(int depth, bool topLevel)
    {
        // 0 tells the calling loop to stop. No chunk takes 0 bytes otherwise, since its header
        // alone counts for 8.
        if (Cancelled()) return 0;
        const QString indent(4 * depth, QLatin1Char(' '));
        const qint64 headerPos = file_.pos();
        uint8_t head[8];
        if (!Read(head, 8)) return 0;
        const uint32_t id = le32(head);
        const uint32_t declared = le32(head + 4);

        // At the top level only RIFF forms are expected; the first other code makes everything
        // from its header to the end of the file junk. The amount shown therefore includes the
        // eight bytes just read.
        if (topLevel && id != riff::fourcc("RIFF")) {
            Add(QStringLiteral("<COLOR Red>>>>")
                + QStringLiteral(" Il y a %1 octets de déchets à la fin du fichier")
                      .arg(Hex(uint64_t(size_ - headerPos), 8))
                + QStringLiteral("</COLOR>"));
            return 8;
        }
        // Audio and video data chunks met outside a "movi" list would flood the report, so they
        // get no line of their own. Their length is still checked and they are stepped over like
        // the others.
        if (id != riff::fourcc("01wb") && id != riff::fourcc("00dc") && id != riff::fourcc("00db"))
            Add(indent + FourCC(head) + QStringLiteral("  ") + Hex(declared, 8));

        // Chunk data is padded to an even length: 5 declared bytes take 6 in the file. The sum is
        // made in 64 bits, so a declared 0xFFFFFFFF becomes 0x100000000 instead of wrapping to 0.
        qint64 size = qint64(declared) + (declared & 1);
        if (size > Left()) {
            // The red tag opened here is closed at the end of the next line, so the two lines
            // belong together.
            Add(QStringLiteral("<COLOR Red>") + indent + QStringLiteral(">>> Mauvaise longueur du chunk:"));
            Add(indent + QStringLiteral(">>> ")
                + QStringLiteral("%1 au lieu de %2").arg(Hex(uint64_t(size), 8), Hex(uint64_t(Left()), 8))
                + QStringLiteral("</COLOR>"));
            // The walk goes on with what the file really holds, so that the members of a cut-off
            // list are still shown.
            size = Left();
        }
        const qint64 dataPos = file_.pos();
        const qint64 end = dataPos + size;
        // Only the header is taken. A parent list goes on with its next member, while Run stops on
        // this value.
        if (size == 0) return 8;

        const bool isList = id == riff::fourcc("RIFF") || id == riff::fourcc("LIST");
        // A list too short for its type code matches neither branch and is simply stepped over.
        if (isList && size >= 4) {
            uint8_t type[4];
            if (!Read(type, 4)) return 0;
            Add(indent + FourCC(type));
            // With the RIFF form at depth 0, a list at depth 64 still shows its type, but its
            // members are skipped by the seek below.
            if (le32(type) != riff::fourcc("movi") && depth < kMaxDepth) {
                // The type code counts as list data. A list of 100 bytes leaves 96 for its
                // members; a member declaring 56 bytes takes 64 with its header, which leaves 32.
                // A rest below 8 cannot hold another header.
                qint64 remain = size - 4;
                while (remain >= 8 && !Cancelled()) {
                    const qint64 child = Chunk(depth + 1, false);
                    // A member that claims more than the rest of its list makes the remaining
                    // count meaningless, so the list is given up there.
                    if (child == 0 || report_.unexpectedEnd || child > remain) break;
                    remain -= child;
                }
            }
        } else if (!isList) {
            Decode(id, size, indent);
        }
        if (report_.unexpectedEnd) return 0;
        // What was not read is skipped; a child that ran past its list's end is not walked again.
        const qint64 after = std::max(file_.pos(), end);
        // Seeking to an absolute position makes the walk independent of how much Decode or the
        // nested calls read.
        if (!file_.seek(after)) {
            report_.unexpectedEnd = true;
            return 0;
        }
        // Counted from the header, so a decoder that read too far is included: a "strh" declaring
        // 48 bytes of which 56 were read takes 64, not 56. The parent compares this with what it
        // has left.
        return std::max(size + 8, after - headerPos);
    }

    // Prints the fields of one chunk, starting at its data. Headers are read at their fixed size
    // whatever the chunk declares, and Chunk puts the file position right afterwards. A short read
    // returns before any line of that header is added. Codes not handled here keep just the line
    // Chunk wrote.
    void Decode(uint32_t id, qint64 size, const QString& indent)
    {
        const QString i = indent;
        // The value goes in as markup without being escaped, so text from the file has to come
        // through FourCC, which escapes it; the number helpers yield only digits, letters and a
        // sign.
        const auto field = [this, &i](const char* name, const QString& value) {
            Add(i + QLatin1String(name) + QStringLiteral(" = ") + value);
        };
        const std::string bytes = riff::fourccText(id);
        const QString s = QString::fromLatin1(bytes.data(), qsizetype(bytes.size()));
        if (id == riff::fourcc("strh")) {
            uint8_t h[56];
            if (!Read(h, 56)) return;
            const uint32_t type = le32(h);
            // Kept after this call: the "strf" chunk that follows does not say what it describes,
            // and is read according to this value until the next "strh" replaces it.
            streamType_ = type == riff::fourcc("vids")   ? Video
                          : type == riff::fourcc("auds") ? Audio
                          : type == riff::fourcc("iavs") ? Interleaved
                                                         : Other;
            static const char* const kinds[] = {"(Vidéo)", "(Audio)", "(Entrelacé)", "(Inconnu)"};
            Add(QString());
            Banner(i, QString::fromUtf8(kinds[streamType_]));
            Banner(i, QStringLiteral("Début du AVI Stream Header"));
            field("FourccType", FourCC(h));
            field("FourccHandler", FourCC(h + 4));
            field("Flags", Hex(le32(h + 8), 8));
            field("Priority", Decimal(le16(h + 12)));
            field("Language", Hex(le16(h + 14), 4));
            field("InitialFrames", Decimal(le32(h + 16)));
            field("Scale", Decimal(le32(h + 20)));
            field("Rate", Decimal(le32(h + 24)));
            field("Start", Decimal(le32(h + 28)));
            field("Length", Decimal(le32(h + 32)));
            field("SuggestedBufferSize", Decimal(le32(h + 36)));
            field("Quality", Hex(le32(h + 40), 8));
            field("SampleSize", Decimal(le32(h + 44)));
            // The rectangle's sides are signed 16-bit values: the cast makes 0xFFF8 show as -8
            // instead of 65528.
            field("rcFrame.Left", Signed(int16_t(le16(h + 48))));
            field("rcFrame.Top", Signed(int16_t(le16(h + 50))));
            field("rcFrame.Right", Signed(int16_t(le16(h + 52))));
            field("rcFrame.Bottom", Signed(int16_t(le16(h + 54))));
            Banner(i, QStringLiteral("Fin du AVI Stream Header"));
            Add(QString());
        } else if (id == riff::fourcc("avih")) {
            // Fourteen fields of four bytes each, the last one at offset 52.
            uint8_t h[56];
            if (!Read(h, 56)) return;
            Add(QString());
            Banner(i, QStringLiteral(" Début du AVI Main Header "));
            field("MicroSecPerFrame", Decimal(le32(h)));
            field("MaxBytesPerSec", Decimal(le32(h + 4)));
            field("PaddingGranularity", Decimal(le32(h + 8)));
            field("Flags", Hex(le32(h + 12), 8));
            field("TotalFrames", Decimal(le32(h + 16)));
            field("InitialFrames", Decimal(le32(h + 20)));
            field("Streams", Decimal(le32(h + 24)));
            field("SuggestedBufferSize", Decimal(le32(h + 28)));
            field("Width", Decimal(le32(h + 32)));
            field("Height", Decimal(le32(h + 36)));
            field("Reserved0", Hex(le32(h + 40), 8));
            field("Reserved1", Hex(le32(h + 44), 8));
            field("Reserved2", Hex(le32(h + 48), 8));
            field("Reserved3", Hex(le32(h + 52), 8));
            Banner(i, QStringLiteral(" Fin du AVI Main Header "));
            Add(QString());
        } else if (id == riff::fourcc("strf")) {
            // The layout depends on the stream header seen last. With none seen, or one of another
            // kind, no fields are printed.
            if (streamType_ == Video) {
                uint8_t b[40];
                if (!Read(b, 40)) return;
                Add(QString());
                Banner(i, QStringLiteral("Début du Stream Format Header"));
                field("biSize", Decimal(le32(b)));
                field("biWidth", Signed(int32_t(le32(b + 4))));
                // Shown with its sign, which tells how the picture is stored: 0xFFFFFE20 is -480,
                // a top-down picture of 480 lines.
                field("biHeight", Signed(int32_t(le32(b + 8))));
                field("biPlanes", Decimal(le16(b + 12)));
                field("biBitCount", Decimal(le16(b + 14)));
                // An uncompressed picture has the value 0 here, which FourCC shows as four spaces.
                field("biCompression", FourCC(b + 16));
                field("biSizeImage", Decimal(le32(b + 20)));
                field("biXPelsPerMeter", Signed(int32_t(le32(b + 24))));
                field("biYPelsPerMeter", Signed(int32_t(le32(b + 28))));
                field("biClrUsed", Decimal(le32(b + 32)));
                field("biClrImportant", Decimal(le32(b + 36)));
                // Lower-cased so that the comparison below accepts the code in either case.
                const QByteArray compression = QByteArray(reinterpret_cast<const char*>(b + 16), 4).toLower();
                // The DV block lies directly behind the 40-byte bitmap header, so the chunk needs
                // at least 72 bytes. The difference is signed, and a shorter chunk makes it
                // negative rather than huge.
                if (size - 40 >= 32 && (compression == "dvsd" || compression == "dsvd" || compression == "csvd")) {
                    if (!DVBlock(i)) return;
                }
                Banner(i, QStringLiteral("Fin du AVI Stream Format"));
                Add(QString());
            } else if (streamType_ == Audio) {
                uint8_t w[18];
                if (!Read(w, 18)) return;
                Add(QString());
                Banner(i, QStringLiteral("Début du Stream Format Header"));
                field("FormatTag", Decimal(le16(w)));
                field("Channels", Decimal(le16(w + 2)));
                field("SamplesPerSec", Decimal(le32(w + 4)));
                field("AvgBytesPerSec", Decimal(le32(w + 8)));
                field("BlockAlign", Decimal(le16(w + 12)));
                field("BitsPerSample", Decimal(le16(w + 14)));
                field("cbSize", Decimal(le16(w + 16)));
                Banner(i, QStringLiteral("Fin du AVI Stream Format"));
                Add(QString());
            } else if (streamType_ == Interleaved) {
                // Here the format is the DV block itself, without a bitmap header before it. The
                // result can be dropped because nothing follows, and Chunk looks at the
                // unexpected-end flag.
                DVBlock(i);
            }
        } else if (id == riff::fourcc("indx") || s.startsWith(QLatin1String("ix"))) {
            // Only the 24-byte header of the index is shown.
            uint8_t x[24];
            if (!Read(x, 24)) return;
            Add(QString());
            Banner(i, QStringLiteral("Début d'un Index"));
            field("wLongsPerEntry", Hex(le16(x), 4));
            field("bIndexSubType", Decimal(x[2]));
            field("bIndexType", Decimal(x[3]));
            field("nEntriesInUse", Hex(le32(x + 4), 8));
            field("dwChunkId", FourCC(x + 8));
            // A 64-bit file position at offset 12, which is no multiple of 8; le64 reads it byte
            // by byte.
            field("qwBaseOffset", Hex(le64(x + 12), 16));
            field("dwReserved_3", Hex(le32(x + 20), 8));
            Banner(i, QStringLiteral("Fin de l'Index"));
            Add(QString());
        } else if (id == riff::fourcc("idx1")) {
            Add(QString());
            Banner(i, QStringLiteral("Début d'un OldIndex"));
            // The entries are not listed: they are read whole, a block at a time.
            qint64 remain = size / 16 * 16;
            // Sized for the largest read the loop makes. An index shorter than one 16-byte entry
            // gives an empty block and no pass; one of 100 bytes has 96 read, and the rest is
            // stepped over by Chunk.
            std::vector<char> block(size_t(std::min(remain, kIndexBlock)));
            while (remain > 0 && !Cancelled()) {
                const qint64 n = std::min(remain, kIndexBlock);
                // A failed read leaves the index without its closing banner, whereas a cancel only
                // leaves the loop and still closes it.
                if (!Read(block.data(), n)) return;
                remain -= n;
            }
            Banner(i, QStringLiteral("Fin de l'OldIndex"));
            Add(QString());
        } else if (s.startsWith(QLatin1Char('I'))) {
            const qint64 length = std::min(std::max<qint64>(0, size - 4), kMaxText);
            QByteArray text(length, '\0');
            if (length > 0 && !Read(text.data(), length)) return;
            // The text is escaped before the tags are put round it; escaping the finished line
            // would show the tags as text.
            Add(i + QStringLiteral("<i><COLOR Green>") + MarkupEscape(Printable(ChunkText(text)))
                + QStringLiteral("</COLOR></i>"));
        }
    }

    // Reads 32 bytes at the current position as eight 32-bit values and prints them under their
    // names. False means that the read came short and nothing was printed.
    bool DVBlock(const QString& i)
    {
        uint8_t d[32];
        if (!Read(d, 32)) return false;
        static const char* const names[] = {"DVAAuxSrc", "DVAAuxCtl", "DVAAuxSrc1",  "DVAAuxCtl1",
                                            "DVVAuxSrc", "DVVAuxCtl", "DVReserved0", "DVReserved1"};
        Add(QString());
        Banner(i, QStringLiteral("Début de DVInfo"));
        for (int k = 0; k < 8; ++k) Add(i + QLatin1String(names[k]) + QStringLiteral(" = ") + Hex(le32(d + 4 * k), 8));
        Banner(i, QStringLiteral("Fin de DVINfo"));
        Add(QString());
        return true;
    }

    QFile& file_;
    const TRiffReportOptions& options_;
    TRiffReport& report_;
    const qint64 size_;
    StreamType streamType_ = Other; // no stream header read yet
};

// The local time of the machine, in the date type the formatting functions take.
TDateTime Now()
{
    const QDateTime now = QDateTime::currentDateTime();
    const QDate d = now.date();
    const QTime t = now.time();
    TDateTime value = 0;
    TryEncodeDateTime(d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second(), t.msec(), value);
    return value;
}

} // namespace

QString RiffReportBanner(const QString& prefix, const QString& fill, const QString& text)
{
    // The prefix "-" and the 17 characters of "Début du RIFF Avi" leave 32 columns, so 16 fills go
    // on each side. An odd rest loses one column. The text is measured before escaping, because
    // that is the width it shows at.
    const qsizetype n = std::max<qsizetype>(0, (50 - prefix.size() - text.size()) / 2);
    const QString side = fill.repeated(n);
    // The prefix and the fill go in as they are, so a prefix may carry tags, but their characters
    // then count in the width. Only the text is escaped.
    return QStringLiteral("<B><COLOR Blue>") + prefix + side + MarkupEscape(text) + side
           + QStringLiteral("</COLOR></B>");
}

QString TRiffReport::Markup() const { return lines.join(QLatin1Char('\n')); }

// The lines are joined before the markup is removed because some tags open on one line and close
// on a later one.
QString TRiffReport::PlainText() const { return MarkupPlainText(Markup()); }

TRiffReport BuildRiffReport(const QString& path, const TRiffReportOptions& options)
{
    TRiffReport report;
    // A directory counts as missing too: the report comes back without lines and without the
    // failed flag.
    if (!QFileInfo(path).isFile()) return report;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        report.failed = true;
        return report;
    }
    // The same list the Walker appends to, so heading, body and closing lines come out in the
    // order the steps run.
    QStringList& lines = report.lines;
    const auto banner = [&lines](const QString& prefix, const QString& fill, const QString& text) {
        lines << RiffReportBanner(prefix, fill, text);
    };
    // A caller that sets the time gets the same heading on every run.
    const TDateTime now = options.now != 0 ? options.now : Now();
    const QString space = QStringLiteral(" "), dash = QStringLiteral("-");

    // The blue and bold tags opened here cover the whole heading and are closed just before the
    // walk, so that they do not colour the chunk lines.
    lines << QStringLiteral("<COLOR Blue><B>") + kDashes << QString();
    banner(QString(), QStringLiteral("*"),
           QStringLiteral("  ") + QStringLiteral("En-tête du fichier %1").arg(QFileInfo(path).fileName())
               + QStringLiteral("  "));
    lines << QString();
    banner(space, space,
           QStringLiteral("analysée le %1 à %2")
               .arg(FormatDateTimeOr(QStringLiteral("d/mm/yyyy"), now, QString()),
                    FormatDateTimeOr(QStringLiteral("h:mm:ss"), now, QString())));
    banner(space, space, QStringLiteral("avec ") + options.programTitle);
    lines << QString();
    banner(space, space, QStringLiteral("Visitez mon site web:"));
    banner(space, space, options.homePage);
    lines << QString();
    banner(dash, dash, QStringLiteral("Début du RIFF Avi"));
    lines << QStringLiteral("</B></COLOR>");

    // Returns nothing: the lines and the two stop flags are left in the report, and the code below
    // reads them.
    Walker(file, options, report).Run();

    lines << QString();
    if (report.cancelled) {
        banner(dash, dash, QStringLiteral("Annulé par l'utilisateur"));
        lines << QString();
    }
    if (report.unexpectedEnd) {
        // The opening tags travel in the prefix, which the banner does not escape; the line after
        // it closes them.
        banner(QStringLiteral("<COLOR Red><B>"), space, QStringLiteral("Fin du fichier inattendue"));
        lines << QStringLiteral("</B></COLOR>");
    }
    // Written after a complete walk and after a stopped one, so every report of an opened file has
    // the same ending.
    banner(dash, dash, QStringLiteral(" Fin de l'en-tête "));
    banner(space, space, path);
    lines << QString() << kDashes;
    return report;
}

QString RiffReportSavePath(const QString& chosen, bool rich)
{
    const QFileInfo info(chosen);
    const QString suffix = rich ? QStringLiteral(".rtf") : QStringLiteral(".txt");
    // Only the last extension is replaced: "rapport.old.txt" saved as rich text becomes
    // "rapport.old.rtf". The further 1 taken off is the dot.
    const QString base = info.suffix().isEmpty() ? chosen : chosen.left(chosen.size() - info.suffix().size() - 1);
    return base + suffix;
}

QByteArray RiffReportRtf(const QString& markup)
{
    TRtfDefaults defaults;
    defaults.font = QStringLiteral("Courier New");
    defaults.size = 9;
    return MarkupToRtf(ParseMarkup(markup), defaults);
}

bool SaveRiffReport(const QString& markup, const QString& path, bool rich, QString* error)
{
    const QByteArray bytes = rich ? RiffReportRtf(markup) : MarkupPlainText(markup).toUtf8();
    QSaveFile out(path);
    // The order matters: QSaveFile writes to a temporary file, and commit puts it in place of the
    // target. When opening or writing fails, commit is not reached and a report already at that
    // path stays as it was.
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit()) {
        if (error) *error = QStringLiteral("Impossible d'enregistrer le rapport dans %1").arg(path);
        return false;
    }
    return true;
}

} // namespace kalvio
