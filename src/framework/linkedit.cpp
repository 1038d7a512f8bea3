/*
 * Turns a markup text into a laid-out document and maps screen points back to the links of that
 * markup. SetRichText parses the markup, inserts its runs one by one and fills two position tables
 * as it goes, because a line break of two characters in the plain text is a single block separator
 * in the document. The mouse handlers go the other way: LinkAtPoint finds the document character
 * under the pointer, PlainPosition converts its position, and LinkAt looks that up in the parsed
 * markup. The tables, the parsed markup and the shown document describe one text and must be
 * rebuilt together.
 */
#include "framework/linkedit.h"

#include <QMouseEvent>
#include <QTextBlock>
#include <QTextCursor>
#include <QToolTip>

namespace kalvio {

namespace {

// Palette kinds are resolved to a fixed colour at the time of the call, so text already shown with
// them keeps its colour until the markup is rendered again. An Rgb value comes out opaque, since
// QColor built from a QRgb ignores the alpha bits.
QColor ToColor(const TMarkupColor& c, const QPalette& palette)
{
    switch (c.kind) {
    case TMarkupColor::Rgb: return QColor(QRgb(c.rgb));
    case TMarkupColor::ButtonFace: return palette.color(QPalette::Active, QPalette::Button);
    case TMarkupColor::AppWorkspace: return palette.color(QPalette::Active, QPalette::Dark);
    default: return palette.color(QPalette::Active, QPalette::Text);
    }
}

Qt::Alignment ToAlignment(TMarkupAlign a)
{
    switch (a) {
    case TMarkupAlign::Right: return Qt::AlignRight;
    case TMarkupAlign::Center: return Qt::AlignHCenter;
    default: return Qt::AlignLeft;
    }
}

} // namespace

TLinkEdit::TLinkEdit(QWidget* parent) : QTextBrowser(parent)
{
    setReadOnly(true);
    // The browser must not follow a link by itself: clicks are told through the OnUrlClick,
    // OnMailClick and OnCustomLinkClick handlers.
    setOpenLinks(false);
    setOpenExternalLinks(false);
    // Without tracking, move events come only while a button is held, and neither the hand cursor
    // nor the hints would follow a plain hover.
    setMouseTracking(true);
    viewport()->setMouseTracking(true);
}

void TLinkEdit::SetRichText(const QString& markup)
{
    const bool enabled = isEnabled();
    setEnabled(false);
    richText_ = markup;
    document_ = ParseMarkup(markup, colors);
    // One slot more than there are characters, for the position after the last one.
    toDocument_.assign(size_t(document_.plain.size()) + 1, 0);
    toPlain_.clear();
    clear();
    QTextCursor cursor(document());
    // One edit: the document is laid out once, at its end, not after each insertion.
    cursor.beginEditBlock();
    const QFont base = font();
    size_t paragraph = 0;
    // Gives the cursor's block the alignment of the current paragraph. It is called for the block
    // an empty document already has and again after each insertBlock, once paragraph has moved on;
    // a block beyond the parsed paragraphs falls back to left.
    auto alignBlock = [&](QTextCursor& c) {
        QTextBlockFormat block = c.blockFormat();
        block.setAlignment(ToAlignment(paragraph < document_.paragraphs.size() ? document_.paragraphs[paragraph]
                                                                               : TMarkupAlign::Default));
        c.setBlockFormat(block);
    };
    alignBlock(cursor);
    for (const TMarkupRun& run : document_.runs) {
        QTextCharFormat f;
        QFont runFont = base;
        if (!run.format.font.isEmpty()) runFont.setFamily(run.format.font);
        // An absent size keeps the base font's, and a size of 0 also means the base size. The
        // result is held at 1 or more because setPointSize needs a positive value.
        if (run.format.size)
            runFont.setPointSize(std::max(1, *run.format.size == 0 ? base.pointSize() : *run.format.size));
        runFont.setBold(run.format.bold);
        runFont.setItalic(run.format.italic);
        runFont.setUnderline(run.format.underline);
        runFont.setStrikeOut(run.format.strikeOut);
        f.setFont(runFont);
        // The control's own colour stays unset, so the text follows the palette.
        if (run.format.color.kind != TMarkupColor::Default) f.setForeground(ToColor(run.format.color, palette()));
        qsizetype plain = run.start;
        for (qsizetype i = 0; i < run.text.size();) {
            const QChar ch = run.text[i];
            toDocument_[size_t(plain)] = cursor.position();
            if (ch == u'\r' && i + 1 < run.text.size() && run.text[i + 1] == u'\n') {
                // A line break of the markup: two characters there, one block separator here.
                toPlain_.push_back(plain);
                toDocument_[size_t(plain + 1)] = cursor.position();
                cursor.insertBlock();
                ++paragraph;
                alignBlock(cursor);
                i += 2;
                plain += 2;
            } else if (ch == u'\r' || ch == u'\n') {
                toPlain_.push_back(plain);
                cursor.insertBlock();
                ++paragraph;
                alignBlock(cursor);
                ++i;
                ++plain;
            } else {
                // The characters up to the next line break, one for one.
                qsizetype end = i;
                while (end < run.text.size() && run.text[end] != u'\r' && run.text[end] != u'\n') ++end;
                const int at = cursor.position();
                for (qsizetype k = 0; k < end - i; ++k) {
                    toDocument_[size_t(plain + k)] = at + int(k);
                    toPlain_.push_back(plain + k);
                }
                cursor.insertText(run.text.mid(i, end - i), f);
                plain += end - i;
                i = end;
            }
        }
    }
    // Closes both tables with the end of the text, so the position after the last character
    // converts in either direction.
    toDocument_.back() = cursor.position();
    toPlain_.push_back(document_.plain.size());
    cursor.endEditBlock();
    setEnabled(enabled);
}

// Positions out of range are clamped to the start or the end of the text; before the first
// SetRichText the answer is 0.
int TLinkEdit::DocumentPosition(qsizetype plainPosition) const
{
    if (toDocument_.empty()) return 0;
    const size_t k = size_t(std::clamp<qsizetype>(plainPosition, 0, qsizetype(toDocument_.size()) - 1));
    return toDocument_[k];
}

qsizetype TLinkEdit::PlainPosition(int documentPosition) const
{
    if (toPlain_.empty()) return 0;
    const size_t k = size_t(std::clamp<int>(documentPosition, 0, int(toPlain_.size()) - 1));
    return toPlain_[k];
}

// The character under the point, when the point is on it (not past the end of its line).
TMarkupLink TLinkEdit::LinkAtPoint(const QPoint& viewportPoint) const
{
    // cursorForPosition gives the nearest gap between characters, which may lie on either side of
    // the character pointed at, so the characters after and before that gap are both tried.
    const QTextCursor c = cursorForPosition(viewportPoint);
    for (int position : {c.position(), c.position() - 1}) {
        if (position < 0) continue;
        QTextCursor one(document());
        one.setPosition(position);
        one.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
        // Nothing is selected at the end of the document, and a paragraph separator is not a
        // visible character.
        if (one.selectedText().isEmpty() || one.selectedText() == QChar::ParagraphSeparator) continue;
        QTextCursor left(document()), right(document());
        left.setPosition(position);
        right.setPosition(position + 1);
        const QRect a = cursorRect(left), b = cursorRect(right);
        // The left edge may be at either cursor position, since in right-to-left text the
        // following position lies further left.
        const int x0 = std::min(a.left(), b.left()), x1 = std::max(a.left(), b.left());
        if (viewportPoint.x() >= x0 && viewportPoint.x() <= x1 && viewportPoint.y() >= a.top()
            && viewportPoint.y() <= a.bottom())
            return LinkAt(PlainPosition(position));
    }
    return {};
}

void TLinkEdit::mouseMoveEvent(QMouseEvent* event)
{
    // The base class handles the move first, so the cursor shape chosen below is the one that
    // remains.
    QTextBrowser::mouseMoveEvent(event);
    const TMarkupLink link = LinkAtPoint(event->position().toPoint());
    // With no link this also picks OnCustomLinkHint, which has no effect because that case returns
    // before hint is used.
    const auto& hint = link.kind == TMarkupLinkKind::Url    ? OnUrlHint
                       : link.kind == TMarkupLinkKind::Mail ? OnMailHint
                                                            : OnCustomLinkHint;
    if (link.kind == TMarkupLinkKind::None) {
        viewport()->setCursor(UseInternalCursor ? Qt::ArrowCursor : Qt::IBeamCursor);
        setToolTip(QString());
        return;
    }
    if (UseInternalCursor || hint) viewport()->setCursor(Qt::PointingHandCursor);
    if (hint) {
        QString text;
        hint(link.target, text);
        setToolTip(text);
    }
}

void TLinkEdit::mouseReleaseEvent(QMouseEvent* event)
{
    QTextBrowser::mouseReleaseEvent(event);
    // The link is looked up where the button is released, and held in a local variable, so its
    // target outlives a handler that renders another markup.
    const TMarkupLink link = LinkAtPoint(event->position().toPoint());
    switch (link.kind) {
    case TMarkupLinkKind::Url:
        if (OnUrlClick) OnUrlClick(link.target);
        break;
    case TMarkupLinkKind::Mail:
        if (OnMailClick) OnMailClick(link.target);
        break;
    case TMarkupLinkKind::Custom:
        if (OnCustomLinkClick) OnCustomLinkClick(link.target);
        break;
    case TMarkupLinkKind::None: break;
    }
}

} // namespace kalvio
