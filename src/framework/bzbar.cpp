/*
 * Keeps the bar's child widgets in a row, placing them again whenever something that affects the
 * row changes. Child events maintain controls_, an event filter on each child reports showing,
 * hiding and resizing, and the setters change options_; these paths all lead to LayoutButtons.
 * That method hands the current geometry to LayoutBar as plain data and applies the order,
 * rectangles and size it gets back. Applying them can raise the same events again, so laying_
 * stops the recursion, while posted_ merges several additions into one deferred pass.
 */
#include "framework/bzbar.h"

#include <QChildEvent>
#include <QMetaObject>

#include <algorithm>
#include <utility>

#include "framework/bzseparator.h"

namespace kalvio {

TBzBar::TBzBar(QWidget* parent) : QWidget(parent) {}

void TBzBar::SetOption(int TBarOptions::*member, int value)
{
    // An unchanged value costs no layout pass.
    if (options_.*member == value) return;
    options_.*member = value;
    LayoutButtons();
}

void TBzBar::SetFlag(bool TBarOptions::*member, bool value)
{
    if (options_.*member == value) return;
    options_.*member = value;
    LayoutButtons();
}

void TBzBar::SetButtonHeight(int height) { SetOption(&TBarOptions::ButtonHeight, height); }
void TBzBar::SetButtonMargin(int margin) { SetOption(&TBarOptions::ButtonMargin, margin); }
void TBzBar::SetButtonTop(int top) { SetOption(&TBarOptions::ButtonTop, top); }
void TBzBar::SetButtonSpacing(int spacing) { SetOption(&TBarOptions::ButtonSpacing, spacing); }
void TBzBar::SetButtonMinWidth(int width) { SetOption(&TBarOptions::ButtonMinWidth, width); }
void TBzBar::SetAutosize(bool on) { SetFlag(&TBarOptions::Autosize, on); }
void TBzBar::SetAutoSeparation(bool on) { SetFlag(&TBarOptions::AutoSeparation, on); }

void TBzBar::SetButtonWidth(int width)
{
    buttonWidth_ = width;
    LayoutButtons();
}

void TBzBar::SetAlignment(TBarAlignment alignment)
{
    if (options_.Alignment == alignment) return;
    options_.Alignment = alignment;
    LayoutButtons();
}

void TBzBar::LayoutButtons()
{
    if (laying_) return;
    laying_ = true;
    std::vector<TBarChild> children;
    children.reserve(size_t(controls_.size()));
    // Entry i describes controls_[i]; the indexes in layout.order rely on this match.
    for (QWidget* control : std::as_const(controls_))
        children.push_back(
            {control->x(), control->width(), !control->isHidden(), dynamic_cast<TBzSeparator*>(control) != nullptr});
    const TBarLayout layout = LayoutBar(width(), options_, children);

    // The copy keeps the indexes meaningful while controls_ is rebuilt: with order 2, 0, 1 the
    // list a, b, c becomes c, a, b.
    const QList<QWidget*> listed = controls_;
    controls_.clear();
    for (int index : layout.order) {
        QWidget* control = listed[index];
        controls_.append(control);
        const TBarPlace& place = layout.places[size_t(index)];
        // A hidden child takes only the left and width of its place and keeps its own top and
        // height.
        if (place.visible)
            control->setGeometry(place.rect);
        else
            control->setGeometry(place.rect.left(), control->y(), place.rect.width(), control->height());
    }
    // Still under laying_, so the resize event this causes does not start a second pass.
    if (layout.size) resize(*layout.size);
    laying_ = false;
}

void TBzBar::PostLayout()
{
    if (posted_) return;
    posted_ = true;
    // Three children added in a row give one layout. The flag is cleared before that layout, so a
    // child added during it can post another. With the bar as context, the call is dropped if the
    // bar is destroyed first.
    QMetaObject::invokeMethod(
        this,
        [this] {
            posted_ = false;
            LayoutButtons();
        },
        Qt::QueuedConnection);
}

bool TBzBar::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::ChildAdded:
        if (QObject* child = static_cast<QChildEvent*>(event)->child(); child->isWidgetType()) {
            auto* control = static_cast<QWidget*>(child);
            if (!controls_.contains(control)) {
                controls_.append(control);
                control->installEventFilter(this);
            }
            PostLayout();
        }
        break;
    case QEvent::ChildRemoved: {
        // A child being destroyed is no longer a widget by the time it leaves: it is found by
        // its address alone.
        QObject* child = static_cast<QChildEvent*>(event)->child();
        const auto at = std::find_if(controls_.begin(), controls_.end(),
                                     [child](QWidget* c) { return static_cast<QObject*>(c) == child; });
        if (at != controls_.end()) {
            // Taken out before the layout runs, so that LayoutButtons never reads or moves a child
            // that is being destroyed.
            controls_.erase(at);
            child->removeEventFilter(this);
            LayoutButtons();
        }
        break;
    }
    case QEvent::ChildPolished: LayoutButtons(); break;
    default: break;
    }
    return QWidget::event(event);
}

bool TBzBar::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::ShowToParent:
    case QEvent::HideToParent:
    case QEvent::Resize:
        // The two ToParent events follow the child's own hidden flag, the one LayoutButtons reads.
        // The cast serves only to compare addresses.
        if (controls_.contains(static_cast<QWidget*>(watched))) LayoutButtons();
        break;
    default: break;
    }
    return QWidget::eventFilter(watched, event);
}

void TBzBar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    LayoutButtons();
}

} // namespace kalvio
