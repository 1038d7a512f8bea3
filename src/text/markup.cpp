/*
 * Turns tagged text into plain text, runs, links and paragraph alignments, and writes the result
 * as RTF. One scanner, Walk, feeds both ParseMarkup and MarkupPlainText, so positions in the
 * parsed document also hold in the plain text. At each tag the parser closes a run with the format
 * in force, then changes that format. A link is known only once its closing tag comes, so links
 * are put on the runs after the scan. MarkupToRtf reads runs and paragraphs side by side, counting
 * line breaks by the parser's rule.
 */
#include "text/markup.h"

#include <algorithm>

#include <QHash>
#include <QStringList>

namespace kalvio {

namespace {

struct Tag {
    QString command, argument;
};

bool IsLinkCommand(const QString& command)
{
    return command == QLatin1String("URL") || command == QLatin1String("MAIL") || command == QLatin1String("LINK");
}

// Splits at the first space only: "COLOR  red" gives COLOR and RED, while "< B>" gives an empty
// command and so has no effect.
Tag SplitTag(const QString& text)
{
    Tag tag;
    const qsizetype blank = text.indexOf(QLatin1Char(' '));
    tag.command = (blank < 0 ? text : text.left(blank)).trimmed().toUpper();
    if (blank >= 0) {
        tag.argument = text.mid(blank + 1).trimmed();
        if (!IsLinkCommand(tag.command)) tag.argument = tag.argument.toUpper();
    }
    return tag;
}

// Everything but URL and MAIL counts as Custom, so callers check with IsLinkCommand first.
TMarkupLinkKind LinkKindOf(const QString& command)
{
    if (command == QLatin1String("URL")) return TMarkupLinkKind::Url;
    if (command == QLatin1String("MAIL")) return TMarkupLinkKind::Mail;
    return TMarkupLinkKind::Custom;
}

// Walks a markup, handing out the characters shown and the tags in their order.
template <typename OnText, typename OnTag> void Walk(const QString& markup, OnText onText, OnTag onTag)
{
    // A tag still open at the end of the markup never reaches onTag, and its text is not shown,
    // apart from a "<" in it.
    bool inTag = false;
    QString tag;
    for (const QChar c : markup) {
        if (!inTag) {
            if (c == QLatin1Char('<')) {
                inTag = true;
                tag.clear();
            } else {
                onText(c);
            }
        } else if (c == QLatin1Char('>')) {
            inTag = false;
            onTag(SplitTag(tag));
        } else {
            // The character is shown and also kept in the tag, so "<<>" shows "<" and ends a tag
            // whose command "<" matches nothing.
            if (c == QLatin1Char('<')) onText(c);
            tag += c;
        }
    }
}

// Serves one markup, since Run moves the document out. The options are held by reference and must
// outlive the parser.
class Parser {
public:
    explicit Parser(const TMarkupOptions& options) : options_(options)
    {
        // Text without a line break is still one paragraph; Append adds one for each break.
        doc_.paragraphs.push_back(TMarkupAlign::Default);
    }

    TMarkupDocument Run(const QString& markup)
    {
        Walk(
            markup, [this](QChar c) { Append(c); }, [this](const Tag& tag) { EndTag(tag); });
        Flush();
        for (TMarkupRun& run : doc_.runs) {
            // Every tag cuts a run, so a run lies wholly inside or outside a link and its first
            // position decides. A link never closed is not listed: its text keeps the link's look
            // but gets kind None.
            const TMarkupLink link = doc_.LinkAt(run.start);
            run.link = link.kind;
            run.target = link.target;
        }
        // Runs that differ in nothing are one run.
        std::vector<TMarkupRun> merged;
        // Tags without effect cut runs too: "a<X>b" arrives as "a" and "b" and leaves as "ab",
        // with the start of the first.
        for (TMarkupRun& run : doc_.runs) {
            if (!merged.empty() && merged.back().format == run.format && merged.back().link == run.link
                && merged.back().target == run.target)
                merged.back().text += run.text;
            else
                merged.push_back(std::move(run));
        }
        doc_.runs = std::move(merged);
        return std::move(doc_);
    }

private:
    struct OpenLink {
        bool open = false;
        qsizetype start = 0;
        QString target;
    };

    void Append(QChar c)
    {
        // An LF right after a CR belongs to the same break. The test reads the plain text before c
        // is added, so it also holds when a tag stands between the two.
        const bool lf = c == QLatin1Char('\n');
        if (c == QLatin1Char('\r') || (lf && !doc_.plain.endsWith(QLatin1Char('\r'))))
            doc_.paragraphs.push_back(TMarkupAlign::Default);
        doc_.plain += c;
    }

    // The text since the previous tag takes the format in force.
    void Flush()
    {
        if (doc_.plain.size() > runStart_)
            doc_.runs.push_back({runStart_, doc_.plain.mid(runStart_), format_, TMarkupLinkKind::None, {}});
        runStart_ = doc_.plain.size();
    }

    void EndTag(const Tag& tag)
    {
        const QString& cmd = tag.command;
        // Taken before Append adds the new paragraph, because BR aligns the one it ends: in "a<BR
        // CENTER>b" paragraph 0 is centred and paragraph 1 stays Default.
        size_t endedParagraph = 0;
        if (cmd == QLatin1String("BR")) {
            endedParagraph = doc_.paragraphs.size() - 1;
            Append(QLatin1Char('\r'));
            Append(QLatin1Char('\n'));
        }
        // Must come before any change to format_, so that text already read keeps its format. The
        // CR LF of a BR is already in and joins the run before it.
        Flush();
        // Styles are switches and do not nest: in "<B><B>a</B>b" the b is not bold.
        if (cmd == QLatin1String("B"))
            format_.bold = true;
        else if (cmd == QLatin1String("/B"))
            format_.bold = false;
        else if (cmd == QLatin1String("I"))
            format_.italic = true;
        else if (cmd == QLatin1String("/I"))
            format_.italic = false;
        else if (cmd == QLatin1String("U"))
            format_.underline = true;
        else if (cmd == QLatin1String("/U"))
            format_.underline = false;
        else if (cmd == QLatin1String("S"))
            format_.strikeOut = true;
        else if (cmd == QLatin1String("/S"))
            format_.strikeOut = false;
        else if (cmd == QLatin1String("COLOR")) {
            // An unknown name leaves the colour in force.
            if (const auto color = MarkupColorByName(tag.argument)) format_.color = *color;
        } else if (cmd == QLatin1String("/COLOR")) {
            format_.color = TMarkupColor();
        } else if (cmd == QLatin1String("SIZE")) {
            bool ok = false;
            const int size = tag.argument.toInt(&ok);
            // 0 differs from unset: unset takes the default size, while MarkupToRtf raises 0 to 1
            // point.
            format_.size = ok ? size : 0;
        } else if (cmd == QLatin1String("/SIZE")) {
            format_.size.reset();
        } else if (cmd == QLatin1String("FONT")) {
            format_.font = tag.argument;
        } else if (cmd == QLatin1String("/FONT")) {
            format_.font.clear();
        } else if (IsLinkCommand(cmd)) {
            // Saved before the link's colour and underline are set, since the closing tag restores
            // from it.
            remembered_ = format_;
            const TMarkupLinkKind kind = LinkKindOf(cmd);
            format_.color = kind == TMarkupLinkKind::Url    ? options_.urlColor
                            : kind == TMarkupLinkKind::Mail ? options_.mailColor
                                                            : options_.linkColor;
            format_.underline = true;
            links_[int(kind)] = {true, doc_.plain.size(), tag.argument};
        } else if (cmd.startsWith(QLatin1Char('/')) && IsLinkCommand(cmd.mid(1))) {
            // Colour and style come back; size and face are not part of what a link remembers.
            format_.color = remembered_.color;
            // A style changed inside the link ends with it: after "<URL x><B>a</URL>b" the b is
            // not bold.
            format_.bold = remembered_.bold;
            format_.italic = remembered_.italic;
            format_.underline = remembered_.underline;
            format_.strikeOut = remembered_.strikeOut;
            const TMarkupLinkKind kind = LinkKindOf(cmd.mid(1));
            OpenLink& link = links_[int(kind)];
            // A closing tag without its opening records no link; clearing the flag keeps a second
            // one from recording the same link again.
            if (link.open) doc_.links.push_back({link.start, doc_.plain.size(), kind, link.target});
            link.open = false;
        } else if (cmd == QLatin1String("BR")) {
            const QString& a = tag.argument;
            doc_.paragraphs[endedParagraph] = a == QLatin1String("LEFT")     ? TMarkupAlign::Left
                                              : a == QLatin1String("RIGHT")  ? TMarkupAlign::Right
                                              : a == QLatin1String("CENTER") ? TMarkupAlign::Center
                                                                             : TMarkupAlign::Default;
        }
    }

    const TMarkupOptions& options_;
    TMarkupDocument doc_;
    TMarkupFormat format_, remembered_;
    qsizetype runStart_ = 0;
    // Indexed by TMarkupLinkKind, so a new kind needs a larger array. A second opening of one kind
    // replaces the first; different kinds may overlap.
    OpenLink links_[4];
};

// RTF text: the 7-bit characters as they are, the rest as "\uN?" (N a signed 16-bit value).
QByteArray RtfText(const QString& text)
{
    QByteArray out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const ushort u = c.unicode();
        if (u == '\\' || u == '{' || u == '}') {
            out += '\\';
            out += char(u);
        } else if (u == '\t') {
            // The blank ends the control word and is not shown.
            out += "\\tab ";
        } else if (u < 0x20) {
            out += ' ';
        } else if (u < 0x80) {
            out += char(u);
        } else {
            // Each UTF-16 unit is written alone, so a surrogate pair gives two escapes. Units from
            // 0x8000 on come out negative: 0xD83D is 55357, written as -10179. The "?" is for
            // readers without Unicode; uc1 in the header makes the others skip it.
            out += "\\u" + QByteArray::number(int(int16_t(u))) + '?';
        }
    }
    return out;
}

QByteArray RtfAlign(TMarkupAlign align, TMarkupAlign fallback)
{
    // If the fallback is Default too, the text goes left.
    if (align == TMarkupAlign::Default) align = fallback;
    switch (align) {
    case TMarkupAlign::Right: return "\\qr";
    case TMarkupAlign::Center: return "\\qc";
    default: return "\\ql";
    }
}

} // namespace

std::optional<TMarkupColor> MarkupColorByName(const QString& name)
{
    static const QHash<QString, uint32_t> table = {
        {QStringLiteral("RED"), 0xFF0000},     {QStringLiteral("GREEN"), 0x008000},
        {QStringLiteral("YELLOW"), 0xFFFF00},  {QStringLiteral("BLUE"), 0x0000FF},
        {QStringLiteral("BLACK"), 0x000000},   {QStringLiteral("WHITE"), 0xFFFFFF},
        {QStringLiteral("AQUA"), 0x00FFFF},    {QStringLiteral("DKGRAY"), 0x808080},
        {QStringLiteral("OLIVE"), 0x808000},   {QStringLiteral("PURPLE"), 0x800080},
        {QStringLiteral("FUCHSIA"), 0xFF00FF}, {QStringLiteral("GRAY"), 0x808080},
        {QStringLiteral("LIME"), 0x00FF00},    {QStringLiteral("MAROON"), 0x800000},
        {QStringLiteral("NAVY"), 0x000080},    {QStringLiteral("LTGRAY"), 0xC0C0C0},
        {QStringLiteral("MEDGRAY"), 0xA0A0A4}, {QStringLiteral("SILVER"), 0xC0C0C0},
        {QStringLiteral("TEAL"), 0x008080},    {QStringLiteral("MONEYGREEN"), 0xC0DCC0},
        {QStringLiteral("CREAM"), 0xFFFBF0},   {QStringLiteral("SKYBLUE"), 0xA6CAF0},
    };
    const QString key = name.trimmed().toUpper();
    // System colours carry no RGB value here; MarkupToRtf takes it from its defaults.
    if (key == QLatin1String("BTNFACE")) return TMarkupColor{TMarkupColor::ButtonFace, 0};
    if (key == QLatin1String("APPWORKSPACE")) return TMarkupColor{TMarkupColor::AppWorkspace, 0};
    const auto it = table.constFind(key);
    if (it == table.constEnd()) return std::nullopt;
    return TMarkupColor::FromRgb(*it);
}

TMarkupLink TMarkupDocument::LinkAt(qsizetype position) const
{
    // The end is exclusive, so an empty link covers nothing. Where links overlap, the one closed
    // first wins.
    for (const TMarkupLink& link : links)
        if (position >= link.start && position < link.end) return link;
    return {};
}

TMarkupDocument ParseMarkup(const QString& markup, const TMarkupOptions& options)
{
    return Parser(options).Run(markup);
}

QString MarkupPlainText(const QString& markup)
{
    QString plain;
    plain.reserve(markup.size());
    Walk(
        markup, [&plain](QChar c) { plain += c; },
        [&plain](const Tag& tag) {
            if (tag.command == QLatin1String("BR")) plain += QLatin1String("\r\n");
        });
    return plain;
}

QString MarkupEscape(const QString& text)
{
    QString out = text;
    // "a<b" becomes "a<<>b", which Walk shows as "a<b" again.
    out.replace(QLatin1Char('<'), QLatin1String("<<>"));
    return out;
}

QByteArray MarkupToRtf(const TMarkupDocument& document, const TRtfDefaults& defaults)
{
    // Tables: face 0 is the default one, colour 1 the default colour.
    QStringList fonts{defaults.font};
    // Masked as in colorIndex, so that a run colour equal to the default finds this entry.
    std::vector<uint32_t> colors{defaults.color & 0xFFFFFF};
    const auto fontIndex = [&fonts](const QString& face) {
        qsizetype i = fonts.indexOf(face);
        if (i < 0) {
            fonts << face;
            i = fonts.size() - 1;
        }
        return i;
    };
    // RTF numbers are one above the vector's, since the table opens with an empty entry 0: the
    // first red after a black default is appended at index 1 and gets number 2.
    const auto colorIndex = [&colors, &defaults](const TMarkupColor& color) {
        uint32_t rgb = color.rgb;
        switch (color.kind) {
        case TMarkupColor::Default: return size_t(1);
        case TMarkupColor::ButtonFace: rgb = defaults.buttonFace; break;
        case TMarkupColor::AppWorkspace: rgb = defaults.appWorkspace; break;
        case TMarkupColor::Rgb: break;
        }
        rgb &= 0xFFFFFF;
        for (size_t i = 0; i < colors.size(); ++i)
            if (colors[i] == rgb) return i + 1;
        colors.push_back(rgb);
        return colors.size();
    };

    // The body is built first because it fills the font and colour tables, which must precede it
    // in the output.
    QByteArray body;
    size_t paragraph = 0;
    const auto startParagraph = [&] {
        const TMarkupAlign align =
            paragraph < document.paragraphs.size() ? document.paragraphs[paragraph] : TMarkupAlign::Default;
        body += "\\pard" + RtfAlign(align, defaults.align) + ' ';
    };
    startParagraph();
    // Kept across runs, so that a CR ending one run and an LF starting the next make one break, as
    // in Append.
    QChar previous;
    for (const TMarkupRun& run : document.runs) {
        const TMarkupFormat& f = run.format;
        // This opening is written again for each line of the run. Size 10 gives fs20 and size 0
        // gives fs2; limiting before doubling keeps the product from overflowing.
        QByteArray group = "{\\f" + QByteArray::number(fontIndex(f.font.isEmpty() ? defaults.font : f.font));
        // In half points; word processors take 1 to 1638 points, and a size tag may say anything.
        group += "\\fs" + QByteArray::number(2 * std::clamp(f.size.value_or(defaults.size), 1, 1638));
        group += "\\cf" + QByteArray::number(qulonglong(colorIndex(f.color)));
        if (f.bold) group += "\\b";
        if (f.italic) group += "\\i";
        if (f.underline) group += "\\ul";
        if (f.strikeOut) group += "\\strike";
        group += ' ';
        QString segment;
        const auto flush = [&] {
            if (!segment.isEmpty()) body += group + RtfText(segment) + '}';
            segment.clear();
        };
        for (const QChar c : run.text) {
            const bool lf = c == QLatin1Char('\n');
            if (c == QLatin1Char('\r') || lf) {
                if (!(lf && previous == QLatin1Char('\r'))) {
                    // Closes the group first, so that the next paragraph's settings stand outside
                    // it. The counter then goes up before startParagraph reads it.
                    flush();
                    body += "\\par\n";
                    ++paragraph;
                    startParagraph();
                }
            } else {
                segment += c;
            }
            previous = c;
        }
        flush();
    }
    // Ends the last paragraph and closes the brace that head opens.
    body += "\\par\n}\n";

    QByteArray head = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1\n{\\fonttbl";
    for (qsizetype i = 0; i < fonts.size(); ++i)
        head += "{\\f" + QByteArray::number(i) + "\\fnil " + RtfText(fonts[i]) + ";}";
    head += "}\n{\\colortbl;";
    for (const uint32_t rgb : colors)
        head += "\\red" + QByteArray::number((rgb >> 16) & 0xFF) + "\\green" + QByteArray::number((rgb >> 8) & 0xFF)
                + "\\blue" + QByteArray::number(rgb & 0xFF) + ';';
    head += "}\n";
    return head + body;
}

} // namespace kalvio
