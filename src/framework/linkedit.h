// The read-only text control of the program's formatted texts: it shows a markup (bold, colours,
// sizes, fonts, aligned paragraphs) and tells the hover and click of its web, mail and internal
// links with their targets exactly as written.
#pragma once

#include <QTextBrowser>

#include <functional>
#include <vector>

#include "text/markup.h"

namespace kalvio {

class TLinkEdit : public QTextBrowser {
public:
    explicit TLinkEdit(QWidget* parent = nullptr);

    const QString& RichText() const { return richText_; }
    // Renders the markup.
    void SetRichText(const QString& markup);

    TMarkupOptions colors;          // the colour of each link kind (navy at creation)
    bool UseInternalCursor = false; // a hand over links, an arrow elsewhere

    // Hint events: the target, and the hint text to show.
    std::function<void(const QString&target, QString&hint)> OnUrlHint, OnMailHint, OnCustomLinkHint;
    std::function<void(const QString&target)> OnUrlClick, OnMailClick, OnCustomLinkClick;

    // The link at a position of the shown text, counted as the markup counts it (a line break
    // is two characters); kind None when there is none.
    TMarkupLink LinkAt(qsizetype plainPosition) const { return document_.LinkAt(plainPosition); }
    // The link under a point of the viewport.
    TMarkupLink LinkAtPoint(const QPoint& viewportPoint) const;
    // Positions of the shown text in the markup's count and in the document's.
    int DocumentPosition(qsizetype plainPosition) const;
    qsizetype PlainPosition(int documentPosition) const;

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QString richText_;
    TMarkupDocument document_;
    std::vector<int> toDocument_;    // per plain position
    std::vector<qsizetype> toPlain_; // per document position
};

} // namespace kalvio
