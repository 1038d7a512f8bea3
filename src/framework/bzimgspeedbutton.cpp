/*
 * Shows an action as a flat tool button whose caption may be its own or the action's. The setters
 * and the action's change events end in FollowAction, which works out caption, hint and visibility
 * from the stored fields and the default action.
 */
#include "framework/bzimgspeedbutton.h"

#include <QAction>
#include <QActionEvent>

namespace kalvio {

TBzImgSpeedButton::TBzImgSpeedButton(QWidget* parent) : QToolButton(parent)
{
    setAutoRaise(true);
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
}

void TBzImgSpeedButton::RememberCaption()
{
    // Only the first call reads text(); later the text may already be the action's.
    if (bound_) return;
    ownCaption_ = text();
    bound_ = true;
}

void TBzImgSpeedButton::SetAction(QAction* action)
{
    RememberCaption();
    // setDefaultAction leaves the previous action attached to the button, so it is removed here.
    if (QAction* old = defaultAction(); old && old != action) removeAction(old);
    setDefaultAction(action);
    FollowAction();
}

void TBzImgSpeedButton::SetLinkCaption(bool on)
{
    RememberCaption();
    linkCaption_ = on;
    FollowAction();
}

void TBzImgSpeedButton::SetOwnCaption(const QString& caption)
{
    ownCaption_ = caption;
    bound_ = true;
    FollowAction();
}

void TBzImgSpeedButton::SetOwnHint(const QString& hint)
{
    ownHint_ = hint;
    FollowAction();
}

void TBzImgSpeedButton::SetShown(bool shown)
{
    shown_ = shown;
    if (!shown) setHidden(true);
    FollowAction();
}

void TBzImgSpeedButton::FollowAction()
{
    QAction* action = defaultAction();
    setText(linkCaption_ && action ? action->text() : ownCaption_);
    if (!ownHint_.isEmpty()) setToolTip(ownHint_);
    if (!action) return;
    // A button without a parent is a window of its own: it is not opened for the action.
    if (!shown_ || !action->isVisible())
        setHidden(true);
    else if (isHidden() && parentWidget())
        setHidden(false);
}

void TBzImgSpeedButton::actionEvent(QActionEvent* event)
{
    // The base class goes first because it copies the action's text into the button; FollowAction
    // then restores the button's own caption.
    QToolButton::actionEvent(event);
    if (event->type() == QEvent::ActionChanged && event->action() == defaultAction()) FollowAction();
}

} // namespace kalvio
