/*
 * Turns the checked state of the page actions into panels shown over the host widget, and ties
 * quitting, mail, the home page, the two tool windows and the main window's place to their own
 * actions. The constructor makes three hidden panels, then Bind hangs closures on the actions, so
 * frames, makers and windows can be set afterwards. Checking a page's action leads to ShowPage,
 * where Frame runs the stored maker and an Install method puts the result in its panel. Close
 * links uncheck the action instead of hiding the page, which keeps action and screen in agreement.
 */
#include "ui/options/pagesman.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

#include "commands/catalogue.h"
#include "commands/shellservices.h"
#include "framework/checkaction.h"
#include "framework/linkedit.h"
#include "framework/nopeaction.h"
#include "framework/valueactions.h"
#include "ui/actions/actionids.h"
#include "ui/actions/actionregistry.h"

namespace kalvio {

QRect PlaceOnScreens(const QRect& saved, const QList<QRect>& screens, const QRect& primary)
{
    if (saved.isEmpty()) return CentredOn(saved.size(), primary);
    // Sharing any part of one screen is enough to keep the place as saved. With a single screen
    // 1920 wide, an 800x600 window saved at x = 3000 meets nothing and goes to the primary corner,
    // still 800x600.
    for (const QRect& screen : screens)
        if (screen.intersects(saved)) return saved;
    return QRect(primary.topLeft(), saved.size());
}

QRect CentredOn(const QSize& size, const QRect& screen)
{
    // An 800x600 window on a 1920x1040 area at the origin lands at (560, 220). A size larger than
    // the screen gives a negative offset, so it overhangs both sides.
    return QRect(QPoint(screen.left() + (screen.width() - size.width()) / 2,
                        screen.top() + (screen.height() - size.height()) / 2),
                 size);
}

namespace {

// TBzRect's right and bottom lie one past the last pixel, while QRect's corner constructor takes
// the last pixel itself, hence the minus 1. {10, 20, 110, 70} becomes 100x50, and BzRectOf gives
// back the same four numbers.
QRect RectOf(const TBzRect& r) { return QRect(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1)); }
TBzRect BzRectOf(const QRect& r) { return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()}; }

QList<QRect> ScreenAreas()
{
    QList<QRect> areas;
    for (QScreen* screen : QGuiApplication::screens()) areas << screen->availableGeometry();
    return areas;
}

QRect PrimaryArea()
{
    QScreen* primary = QGuiApplication::primaryScreen();
    // Qt returns null when no screen is connected; the fixed area still gives the centring
    // something to work on.
    return primary ? primary->availableGeometry() : QRect(0, 0, 1024, 768);
}

} // namespace

TBzAppliMan::TBzAppliMan(QWidget& window, QWidget& host, const TActionRegistry& registry, TAboutAddresses addresses)
    : QObject(&window), window_(window), host_(host), registry_(registry), addresses_(std::move(addresses))
{
    // Indexed by TPage, so the order must follow the enum.
    const char* names[] = {"OptionsPanel", "AboutPanel", "CustomPanel"};
    for (int p = 0; p < 3; ++p) {
        auto* panel = new QWidget(&host_);
        panel->setObjectName(QString::fromLatin1(names[p]));
        panel->setAutoFillBackground(true);
        QPalette colours = panel->palette();
        colours.setColor(QPalette::Window, p == pgAbout ? colours.color(QPalette::Dark) : QColor(0xC0, 0xC0, 0xC0));
        panel->setPalette(colours);
        panel->hide();
        // Each panel is watched as well as the host, because a panel's own resize is what
        // recentres its frame.
        panel->installEventFilter(this);
        panels_[p] = panel;
    }
    host_.installEventFilter(this);
    FitPanels();
    Bind();
}

void TBzAppliMan::Bind()
{
    using namespace ids;
    auto& options = registry_.Get<TCheckAction>(caOptions);
    auto& about = registry_.Get<TCheckAction>(caAbout);
    auto& custom = registry_.Get<TCheckAction>(caCustom);
    // Unchecked without being recorded: the page the user chose is the one a macro replays.
    const auto uncheck = [](TCheckAction& a) {
        // An action already unchecked is left alone, so its false handler doesn't run for a page
        // that isn't up.
        if (!a.Checked()) return;
        a.StoreChecked(false);
        a.Apply();
    };
    about.InternalTrueApply = [this, &options, &custom, uncheck] {
        uncheck(options);
        uncheck(custom);
        // The texts are filled in at each showing, before the page appears; this call to Frame
        // also makes the frame the first time. Without a frame the cast gives null and the panel
        // is shown empty.
        if (auto* frame = dynamic_cast<TAboutFrame*>(Frame(pgAbout)))
            frame->BuildAbout(ProductTitle(), {}, {}, ReleaseDate(), addresses_);
        ShowPage(pgAbout);
    };
    about.InternalFalseApply = [this] { HidePage(pgAbout); };
    options.InternalTrueApply = [this, &about, &custom, uncheck] {
        uncheck(about);
        uncheck(custom);
        ShowPage(pgOptions);
    };
    options.InternalFalseApply = [this] { HidePage(pgOptions); };
    custom.InternalTrueApply = [this, &about, &options, uncheck] {
        ShowPage(pgCustom);
        uncheck(about);
        uncheck(options);
    };
    custom.InternalFalseApply = [this] { HidePage(pgCustom); };

    // The window is made when it is first shown; hiding one never made makes nothing.
    const auto bindWindow = [](TCheckAction& a, TWindowMaker& window) {
        // Holds a reference to the member, not a copy: Bind runs in the constructor, before
        // SetHelpWindow and SetScriptWindow fill these in.
        a.InternalTrueApply = [&window] {
            QWidget* w = window.make ? window.make() : nullptr;
            if (!w) return;
            w->show();
            w->raise();
            w->activateWindow();
        };
        a.InternalFalseApply = [&window] {
            if (!window.made || !window.made()) return;
            if (QWidget* w = window.make()) w->hide();
        };
    };
    bindWindow(registry_.Get<TCheckAction>(caHelp), help_);
    bindWindow(registry_.Get<TCheckAction>(caScript), script_);

    // Goes through the window's close event, which may refuse to quit.
    registry_.Get<TNopeAction>(naQuit).InternalApply = [this] { window_.close(); };
    registry_.Get<TNopeAction>(naEMail).InternalApply = [this] {
        ShellServices().ComposeMail(addresses_.mail, QStringLiteral("A propos de %1").arg(ProductTitle()), QString());
    };
    registry_.Get<TNopeAction>(naHomePage).InternalApply = [this] { ShellServices().ShellOpen(addresses_.homePage); };

    auto& place = registry_.Get<TRectAction>(raFormSave);
    place.InternalDefault = [this](TBzRect& r) { r = BzRectOf(CentredOn(window_.size(), PrimaryArea())); };
    place.InternalApply = [this](const TBzRect& r) {
        window_.setGeometry(PlaceOnScreens(RectOf(r), ScreenAreas(), PrimaryArea()));
    };
    // The normal geometry, never the frame's: the window would move down by its title bar at
    // every start.
    place.InternalBeforeSave = [this](TBzRect& r) { r = BzRectOf(window_.normalGeometry()); };
}

void TBzAppliMan::SetFrame(TPage page, QWidget* frame)
{
    frames_[page] = frame;
    if (!frame) return;
    // The panel becomes the parent and so deletes the frame with itself. Reparenting hides a
    // widget, hence the show that follows.
    frame->setParent(panels_[page]);
    frame->show();
    CentreFrame(page);
}

void TBzAppliMan::SetOptionsFrame(TFrameMaker make)
{
    // The wrapper installs the frame itself, which is how it reaches frames_; Frame ignores the
    // returned pointer.
    makers_[pgOptions] = [this, make = std::move(make)]() -> QWidget* {
        QWidget* frame = make ? make() : nullptr;
        InstallOptionsFrame(frame);
        return frame;
    };
}

void TBzAppliMan::SetAboutFrame(std::function<TAboutFrame*()> make)
{
    makers_[pgAbout] = [this, make = std::move(make)]() -> QWidget* {
        TAboutFrame* frame = make ? make() : nullptr;
        InstallAboutFrame(frame);
        return frame;
    };
}

QWidget* TBzAppliMan::Frame(TPage page)
{
    if (!frames_[page] && makers_[page]) {
        // The maker is taken out of its slot before it runs, so it is called once at most: a
        // nested call to Frame can't start it again, and one that gives null isn't retried.
        const TFrameMaker make = std::move(makers_[page]);
        makers_[page] = nullptr;
        make();
    }
    return frames_[page];
}

void TBzAppliMan::InstallOptionsFrame(QWidget* frame)
{
    SetFrame(pgOptions, frame);
    if (!frame) return;
    // Its close link, at its bottom right.
    optionsClose_ = new TLinkEdit(frame);
    optionsClose_->setObjectName(QStringLiteral("OptionsClose"));
    optionsClose_->setFrameShape(QFrame::NoFrame);
    optionsClose_->UseInternalCursor = true;
    QFont font(QStringLiteral("Arial"), 8);
    font.setBold(true);
    font.setItalic(true);
    optionsClose_->setFont(font);
    optionsClose_->setStyleSheet(QStringLiteral("color: maroon; background: transparent;"));
    // Worked out once from the frame's size at this moment: in a 600x400 frame the link sits at
    // (404, 344), 16 pixels from the right and bottom edges.
    optionsClose_->setGeometry(frame->width() - 16 - 180, frame->height() - 16 - 40, 180, 40);
    optionsClose_->SetRichText(QStringLiteral("Tapez %1 pour quitter cette page ou <link %2>cliquez ici</link>.")
                                   .arg(QStringLiteral("F10"), QStringLiteral("closeOptions")));
    optionsClose_->OnCustomLinkHint = [](const QString&, QString& hint) {
        hint = QStringLiteral("Cliquez pour fermer cette page\r\net retourner à l'application");
    };
    optionsClose_->OnCustomLinkClick = [this](const QString& target) {
        // The target must match the one written into the rich text above.
        if (target == QLatin1String("closeOptions")) registry_.Get<TCheckAction>(ids::caOptions).SetChecked(false);
    };
    // Read only here, so a change to OptionsCloseVisible counts only if made before the options
    // frame is.
    optionsClose_->setVisible(OptionsCloseVisible);
}

void TBzAppliMan::InstallAboutFrame(TAboutFrame* frame)
{
    SetFrame(pgAbout, frame);
    if (!frame) return;
    frame->OnClose = [this] { registry_.Get<TCheckAction>(ids::caAbout).SetChecked(false); };
    frame->OnOpenUrl = [](const QString& url) { ShellServices().ShellOpen(url); };
    frame->OnMail = [this] { registry_.Get<TNopeAction>(ids::naEMail).Apply(); };
}

void TBzAppliMan::SetCustomFrame(QWidget* frame) { SetFrame(pgCustom, frame); }
void TBzAppliMan::SetHelpWindow(std::function<QWidget*()> window, std::function<bool()> made)
{
    help_ = {std::move(window), std::move(made)};
}
void TBzAppliMan::SetScriptWindow(std::function<QWidget*()> window, std::function<bool()> made)
{
    script_ = {std::move(window), std::move(made)};
}

void TBzAppliMan::ShowPage(TPage page)
{
    if (QWidget* frame = Frame(page)) {
        // Needed on later showings, since HidePage hides the frame as well as the panel.
        frame->show();
        frame->raise();
    }
    FitPanels();
    panels_[page]->show();
    panels_[page]->raise();
}

void TBzAppliMan::HidePage(TPage page)
{
    // Reads frames_ directly instead of calling Frame, so hiding a page never opened doesn't build
    // it.
    if (QWidget* frame = frames_[page]) frame->hide();
    panels_[page]->hide();
}

// False too while the main window itself is hidden, since Qt counts a widget visible only if its
// ancestors are.
bool TBzAppliMan::PageShown(TPage page) const { return panels_[page]->isVisible(); }

void TBzAppliMan::FitPanels()
{
    for (QWidget* panel : panels_) panel->setGeometry(host_.rect());
}

void TBzAppliMan::CentreFrame(TPage page)
{
    QWidget* frame = frames_[page];
    if (!frame) return;
    const QRect area = panels_[page]->contentsRect();
    // A 600x400 frame in a 1000x700 panel goes to (200, 150). A frame larger than the panel is
    // held at 0, keeping its top left corner in view.
    frame->move(std::max(0, (area.width() - frame->width()) / 2), std::max(0, (area.height() - frame->height()) / 2));
}

bool TBzAppliMan::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Resize) {
        // Resizing the panels here sends them resize events of their own, which come back through
        // this filter and recentre the frames. A hidden panel gets its event when it is next
        // shown.
        if (watched == &host_) FitPanels();
        for (int p = 0; p < 3; ++p)
            if (watched == panels_[p]) CentreFrame(TPage(p));
    }
    return QObject::eventFilter(watched, event);
}

} // namespace kalvio
