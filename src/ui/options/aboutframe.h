// TAboutFrame: the about page. The program's picture and title, who made it and when, where to
// find help, updates and the forum, and how to leave the page (F11 or the link).
#pragma once

#include <QString>
#include <QWidget>

#include <functional>

class QLabel;

namespace kalvio {

class TLinkEdit;

// The addresses the about page offers.
struct TAboutAddresses {
    QString homePage, documentation, forum, mail;
};

class TAboutFrame : public QWidget {
public:
    explicit TAboutFrame(QWidget* parent = nullptr);

    // The title and the texts: the product title, the components it uses (titles and their
    // addresses, line by line), the release date, the addresses.
    void BuildAbout(const QString& productTitle, const QStringList& uses, const QStringList& useUrls,
                    const QString& releaseDate, const TAboutAddresses& addresses);

    // The close link was clicked.
    std::function<void()> OnClose;
    // A web address or the mail link was clicked.
    std::function<void(const QString& url)> OnOpenUrl;
    std::function<void()> OnMail;

    QLabel* Title() const { return title_; }
    TLinkEdit* Information() const { return information_; }

private:
    QLabel* picture_;
    QLabel* title_;
    TLinkEdit* information_;
    TLinkEdit* close_;
};

// "Il utilise <url U1>T1</url>, <url U2>T2</url>.<br><br>", empty without components.
QString ComponentsSentence(const QStringList& titles, const QStringList& urls);

} // namespace kalvio
