// TBzImgSpeedButton: a flat image button bound to an action. Its icon, hint, enabled, visible
// and checked states follow the action; its caption follows the action's only with LinkCaption,
// otherwise it is the button's own caption.
#pragma once

#include <QToolButton>

namespace kalvio {

class TBzImgSpeedButton : public QToolButton {
public:
    explicit TBzImgSpeedButton(QWidget* parent = nullptr);

    QAction* Action() const { return defaultAction(); }
    // Binds the button to the action (none unbinds it). The button's own caption is the one it
    // had before its first action.
    void SetAction(QAction* action);

    bool LinkCaption() const { return linkCaption_; }
    // True takes the action's caption at once; false gives the button its own caption back.
    void SetLinkCaption(bool on);

    // The button's own caption; shown at once unless the caption follows the action.
    const QString& OwnCaption() const { return ownCaption_; }
    void SetOwnCaption(const QString& caption);

    // A hint of the button's own, shown instead of the action's (empty: the action's).
    void SetOwnHint(const QString& hint);
    // Whether the bar shows the button at all; shown, it is visible while its action is.
    bool Shown() const { return shown_; }
    void SetShown(bool shown);

protected:
    void actionEvent(QActionEvent* event) override;

private:
    // The caption the button has before its first action (or link) becomes its own.
    void RememberCaption();
    // The caption and visibility the action gives (the rest is the tool button's own doing).
    void FollowAction();

    bool linkCaption_ = false;
    bool shown_ = true;
    QString ownHint_;
    bool bound_ = false; // its own caption is remembered
    QString ownCaption_;
};

} // namespace kalvio
