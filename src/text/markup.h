// The tag markup of the program's formatted texts, without any widget: parsed into the plain
// text that is shown, runs of that text with their format and link, and the alignment of each
// paragraph; its plain text; and a rich text (RTF) writer.
//
// Markup: a tag is the text between "<" and ">"; its command is the text before the first blank,
// trimmed and upper-cased, its argument the text after that blank, trimmed (upper-cased except
// for the link commands, whose argument is the target as written). B, I, U, S and their closing
// tags; COLOR name, /COLOR; SIZE points, /SIZE; FONT face, /FONT; URL, MAIL, LINK target and
// their closing tags; BR [LEFT|RIGHT|CENTER]. Any other tag does nothing. A "<" inside a tag is
// shown as a character; a ">" outside a tag is an ordinary character.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include <QByteArray>
#include <QString>

namespace kalvio {

// A colour of the markup: an RGB value (0xRRGGBB), a system colour, or the control's own.
struct TMarkupColor {
    enum Kind { Default, Rgb, ButtonFace, AppWorkspace };
    Kind kind = Default;
    uint32_t rgb = 0;

    static TMarkupColor FromRgb(uint32_t value) { return {Rgb, value & 0xFFFFFF}; }
    bool operator==(const TMarkupColor&) const = default;
};

// The colour of that name (any letter case); nothing for a name not in the table.
std::optional<TMarkupColor> MarkupColorByName(const QString& name);

// The format of a run. Unset members are the control's own (font colour, size, face).
struct TMarkupFormat {
    bool bold = false, italic = false, underline = false, strikeOut = false;
    TMarkupColor color;
    std::optional<int> size; // points; 0 after a SIZE tag whose argument is not an integer
    QString font;            // empty: the control's face

    bool operator==(const TMarkupFormat&) const = default;
};

enum class TMarkupLinkKind { None, Url, Mail, Custom };
enum class TMarkupAlign { Default, Left, Right, Center };

struct TMarkupRun {
    qsizetype start = 0; // position of the run in the plain text
    QString text;        // a line break of a BR tag is "\r\n"
    TMarkupFormat format;
    TMarkupLinkKind link = TMarkupLinkKind::None;
    QString target; // the link's target as written
};

struct TMarkupLink {
    qsizetype start = 0, end = 0; // plain-text positions [start, end)
    TMarkupLinkKind kind = TMarkupLinkKind::None;
    QString target;
};

// The colours of the three link kinds (navy at creation of the control).
struct TMarkupOptions {
    TMarkupColor urlColor = TMarkupColor::FromRgb(0x000080);
    TMarkupColor mailColor = TMarkupColor::FromRgb(0x000080);
    TMarkupColor linkColor = TMarkupColor::FromRgb(0x000080);
};

struct TMarkupDocument {
    QString plain;                        // the text shown
    std::vector<TMarkupRun> runs;         // in order, covering plain, none empty
    std::vector<TMarkupLink> links;       // in the order their closing tags come
    std::vector<TMarkupAlign> paragraphs; // one per paragraph of plain (split at CR LF, LF or CR)

    // The link covering that plain-text position: the first one whose closing tag covers it;
    // kind None and an empty target when there is none.
    TMarkupLink LinkAt(qsizetype position) const;
};

TMarkupDocument ParseMarkup(const QString& markup, const TMarkupOptions& options = {});

// The text shown for a markup: every character outside tags, every "<" inside one, and CR LF
// for each BR tag.
QString MarkupPlainText(const QString& markup);

// Text that shows as itself when put in a markup: each "<" becomes "<<>", an empty tag whose
// "<" is shown as a character. No other character needs it.
QString MarkupEscape(const QString& text);

// The control's own format, alignment and system colours that a rich text export starts from.
struct TRtfDefaults {
    QString font = QStringLiteral("Arial");
    int size = 10;             // points
    uint32_t color = 0x000000; // RGB of the default font colour
    TMarkupAlign align = TMarkupAlign::Left;
    uint32_t buttonFace = 0xF0F0F0, appWorkspace = 0xABABAB;
};

// The document as RTF (7-bit bytes): font and colour tables, bold, italic, underline,
// strike-out, colours, sizes, fonts, "\uN?" for every character past ASCII, one paragraph per
// line with its alignment.
QByteArray MarkupToRtf(const TMarkupDocument& document, const TRtfDefaults& defaults = {});

} // namespace kalvio
