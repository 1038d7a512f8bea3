/*
 * Builds a page of fixed size with a picture, a shadowed title and two rich-text fields holding
 * links. The constructor lays the widgets out and ties the links to the page's callbacks, while
 * the title and texts stay empty until BuildAbout fills them. Each callback is tested when its
 * link is clicked, so the owner may set it after construction.
 */
#include "ui/options/aboutframe.h"

#include <QGraphicsDropShadowEffect>
#include <QIcon>
#include <QLabel>

#include "framework/linkedit.h"

namespace kalvio {

// Titles and addresses are paired by index and the titles set the length: value() gives an empty
// address where one is missing, and surplus addresses are left out.
QString ComponentsSentence(const QStringList& titles, const QStringList& urls)
{
    QString list;
    for (qsizetype i = 0; i < titles.size(); ++i)
        list += QStringLiteral("<url ") + urls.value(i) + QStringLiteral(">") + titles[i] + QStringLiteral("</url>, ");
    if (list.isEmpty()) return {};
    // Each entry adds a comma and a space after it, so the last pair is cut before the full stop.
    // The return above keeps an empty list from giving a sentence with no names.
    list.chop(2);
    return QStringLiteral("Il utilise ") + list + QStringLiteral(".<br><br>");
}

TAboutFrame::TAboutFrame(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("AboutFrame"));
    setFixedSize(560, 380);
    picture_ = new QLabel(this);
    picture_->setPixmap(QIcon::fromTheme(QStringLiteral("camera-video")).pixmap(96, 96));
    picture_->setGeometry(16, 16, 96, 96);
    title_ = new QLabel(this);
    title_->setObjectName(QStringLiteral("labTitre"));
    QFont big = title_->font();
    big.setPointSize(22);
    big.setBold(true);
    title_->setFont(big);
    title_->setStyleSheet(QStringLiteral("color: maroon;"));
    auto* shadow = new QGraphicsDropShadowEffect(title_);
    shadow->setColor(Qt::white);
    shadow->setOffset(2, 2);
    // Without blur the shadow is a sharp white copy, two pixels right and down.
    shadow->setBlurRadius(0);
    title_->setGraphicsEffect(shadow);
    title_->setGeometry(128, 36, 420, 48);
    information_ = new TLinkEdit(this);
    information_->setObjectName(QStringLiteral("rxInfo"));
    information_->setGeometry(16, 128, 528, 180);
    information_->setFrameShape(QFrame::NoFrame);
    information_->UseInternalCursor = true;
    close_ = new TLinkEdit(this);
    close_->setObjectName(QStringLiteral("rxClose"));
    // Set 16 pixels in from the bottom right corner of the fixed size: x is 560 - 16 - 220 = 324,
    // y is 380 - 16 - 40 = 324.
    close_->setGeometry(560 - 16 - 220, 380 - 16 - 40, 220, 40);
    close_->setFrameShape(QFrame::NoFrame);
    close_->UseInternalCursor = true;
    // The texts lie on the page's own colour.
    for (TLinkEdit* text : {information_, close_}) {
        text->setStyleSheet(QStringLiteral("background: transparent;"));
        text->viewport()->setAutoFillBackground(false);
    }

    information_->OnUrlHint = [](const QString& target, QString& hint) {
        hint = QStringLiteral("Cliquez pour accéder au site web ") + target;
    };
    information_->OnUrlClick = [this](const QString& target) {
        if (OnOpenUrl) OnOpenUrl(target);
    };
    information_->OnMailHint = [](const QString&, QString& hint) {
        hint = QStringLiteral("Cliquez pour envoyer un mail à Brezac");
    };
    information_->OnMailClick = [this](const QString&) {
        if (OnMail) OnMail();
    };
    close_->OnCustomLinkHint = [](const QString&, QString& hint) {
        hint = QStringLiteral("Cliquez pour fermer cette page\r\net retourner à l'application");
    };
    close_->OnCustomLinkClick = [this](const QString& target) {
        // The word must stay the same as the link target BuildAbout writes; other targets are
        // ignored.
        if (target == QLatin1String("closeAbout") && OnClose) OnClose();
    };
}

void TAboutFrame::BuildAbout(const QString& productTitle, const QStringList& uses, const QStringList& useUrls,
                             const QString& releaseDate, const TAboutAddresses& addresses)
{
    title_->setText(productTitle);
    // Each arg() binds to its own literal before the pieces are joined, so the numbering restarts
    // at %1 in each sentence and a percent sign in a component's title is left alone.
    information_->SetRichText(
        QStringLiteral("<b>Kalvio</b> lit les dates et heures d'enregistrement que votre caméscope DV a écrites dans "
                       "chaque image de vos vidéos. Il est écrit par <b>l'équipe Kalvio</b>.<br><br>")
        + ComponentsSentence(uses, useUrls)
        + QStringLiteral("Sa dernière mise à jour a été faite le %1.<br><br>").arg(releaseDate)
        + QStringLiteral("Pour de l'aide et des mises à jour, visitez <url %1>le site de Kalvio</url> et "
                         "<url %2>sa documentation</url>.<br>Pour signaler un problème ou faire une suggestion, "
                         "rendez-vous sur <url %3>le forum</url> ou <mail %4>écrivez-nous</mail>.")
              .arg(addresses.homePage, addresses.documentation, addresses.forum, addresses.mail));
    close_->SetRichText(QStringLiteral("Tapez %1 pour quitter cette page ou <link %2>cliquez ici</link>.")
                            .arg(QStringLiteral("F11"), QStringLiteral("closeAbout")));
}

} // namespace kalvio
