// TBzAppliMan: the application's pages and windows. The options, about and custom pages cover
// the main window's client area, one at a time; the help and script windows come and go with
// their actions; quitting, a mail to us and the home page; the main window's place kept between
// runs (its normal geometry: a place off every screen comes back on the primary one).
#pragma once

#include <QObject>
#include <QString>

#include <functional>

#include "framework/preferences.h"
#include "ui/options/aboutframe.h"

class QWidget;

namespace kalvio {

class TActionRegistry;
class TLinkEdit;

class TBzAppliMan : public QObject {
public:
    enum TPage { pgOptions, pgAbout, pgCustom };

    // `window`: the main window, whose place is kept; `host`: its client area, which the pages
    // cover.
    TBzAppliMan(QWidget& window, QWidget& host, const TActionRegistry& registry, TAboutAddresses addresses);

    // What makes a page's frame, called when the page is first shown (a page is seldom opened,
    // and building them all would delay the window's start); the frame is owned by its host
    // panel from then on. None, or a maker that gives none: the page stays empty.
    using TFrameMaker = std::function<QWidget*()>;
    void SetOptionsFrame(TFrameMaker make);
    void SetAboutFrame(std::function<TAboutFrame*()> make);
    void SetCustomFrame(QWidget* frame);
    // The help and script windows their actions show and hide, each asked for when it is first
    // shown; `made` says whether it exists yet (its owner may make it first).
    void SetHelpWindow(std::function<QWidget*()> window, std::function<bool()> made);
    void SetScriptWindow(std::function<QWidget*()> window, std::function<bool()> made);

    void ShowPage(TPage page);
    void HidePage(TPage page);
    bool PageShown(TPage page) const;
    QWidget* Panel(TPage page) const { return panels_[page]; }

    // The version texts.
    static QString Version() { return QStringLiteral("%1.%2.%3").arg(8).arg(1).arg(0); }
    static QString ReleaseDate() { return QString::asprintf("%.2d/%.2d/%.4d", 4, 6, 2020); }

    bool OptionsCloseVisible = true;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Bind();
    void SetFrame(TPage page, QWidget* frame);
    // The page's frame, made now when it has a maker and no frame yet.
    QWidget* Frame(TPage page);
    void InstallOptionsFrame(QWidget* frame);
    void InstallAboutFrame(TAboutFrame* frame);
    void CentreFrame(TPage page);
    void FitPanels();

    QWidget& window_;
    QWidget& host_;
    const TActionRegistry& registry_;
    TAboutAddresses addresses_;
    QWidget* panels_[3] = {};
    QWidget* frames_[3] = {};
    TFrameMaker makers_[3];
    TLinkEdit* optionsClose_ = nullptr;
    // A window made the first time its action shows it.
    struct TWindowMaker {
        std::function<QWidget*()> make;
        std::function<bool()> made;
    };
    TWindowMaker help_, script_;
};

// Where a saved place puts the window: the rectangle itself when it meets one of the screens,
// else the same size at the top left of the primary screen's free area; its default is the
// window's size centred on the primary screen.
QRect PlaceOnScreens(const QRect& saved, const QList<QRect>& screens, const QRect& primary);
QRect CentredOn(const QSize& size, const QRect& screen);

} // namespace kalvio
