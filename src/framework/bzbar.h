// TBzBar: a button bar that places its children in a row by itself (LayoutBar), with a margin,
// a spacing, an alignment and separators that may share the free width. It lays them out again
// when it is resized, when one of its settings changes and when a child is added, removed,
// shown, hidden or resized. The children go in the order of their left positions.
#pragma once

#include <QList>
#include <QWidget>

#include "framework/barlayout.h"

namespace kalvio {

class TBzBar : public QWidget {
public:
    explicit TBzBar(QWidget* parent = nullptr);

    const TBarOptions& Options() const { return options_; }
    int ButtonHeight() const { return options_.ButtonHeight; }
    int ButtonWidth() const { return buttonWidth_; }
    int ButtonMargin() const { return options_.ButtonMargin; }
    int ButtonTop() const { return options_.ButtonTop; }
    int ButtonSpacing() const { return options_.ButtonSpacing; }
    int ButtonMinWidth() const { return options_.ButtonMinWidth; }
    TBarAlignment Alignment() const { return options_.Alignment; }
    bool Autosize() const { return options_.Autosize; }
    bool AutoSeparation() const { return options_.AutoSeparation; }

    // Each setter lays the bar out again.
    void SetButtonHeight(int height);
    void SetButtonWidth(int width); // kept for the buttons made for the bar; the layout ignores it
    void SetButtonMargin(int margin);
    void SetButtonTop(int top);
    void SetButtonSpacing(int spacing);
    void SetButtonMinWidth(int width);
    void SetAlignment(TBarAlignment alignment);
    void SetAutosize(bool on);
    void SetAutoSeparation(bool on);

    // The child widgets in bar order (the order of their lefts after the last layout).
    const QList<QWidget*>& Controls() const { return controls_; }

    // Places the children now; does nothing when called from inside itself.
    void LayoutButtons();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void SetOption(int TBarOptions::*member, int value);
    void SetFlag(bool TBarOptions::*member, bool value);
    // A layout once the events in hand have been handled (a child being added is not yet what
    // it will be).
    void PostLayout();

    TBarOptions options_;
    int buttonWidth_ = 28;
    QList<QWidget*> controls_;
    bool laying_ = false;
    bool posted_ = false;
};

} // namespace kalvio
