/*
 * Shows one of two remembered messages in the status bar. The engine's and the list's events store
 * or clear their own message, then call Refresh, which picks the one to display. Because both are
 * kept, the list's message comes back when a command ends during a scan.
 */
#include "ui/statusline.h"

#include <QLabel>
#include <QStatusBar>

#include "commands/commandengine.h"
#include "files/filelist.h"
#include "ui/commandqueue.h"

namespace kalvio {

namespace {
const QString kLightGreen = QStringLiteral("#c8f0c8");
const QString kSkyBlue = QStringLiteral("#a6caf0");
} // namespace

// Both labels are children of the bar, which deletes them. The connections are kept as a member
// because their callbacks use this object.
TStatusLine::TStatusLine(QStatusBar& bar, TCommandEngine& engine, TCustomFichierListBox2& list)
    : label_(new QLabel(&bar)), waiting_(new QLabel(&bar))
{
    label_->setObjectName(QStringLiteral("StatusBar1"));
    label_->setAutoFillBackground(true);
    // The stretch of 1 gives the message the free width, while the permanent widget stays at the
    // right.
    bar.addWidget(label_, 1);
    waiting_->setObjectName(QStringLiteral("CommandQueue"));
    bar.addPermanentWidget(waiting_);
    connections_.push_back(engine.OnMessageCommand.Connect([this](const QString& text) {
        commandMessage_ = text;
        Refresh();
    }));
    connections_.push_back(engine.OnEndCommand.Connect([this] {
        commandMessage_.clear();
        Refresh();
    }));
    connections_.push_back(list.OnOpenFolderFound.Connect([this](const QString& folder) {
        listMessage_ = QStringLiteral("En train d'analyser ") + folder;
        Refresh();
    }));
    connections_.push_back(list.OnOpenEnd.Connect([this](int) {
        listMessage_.clear();
        Refresh();
    }));
    Refresh();
}

// The text is not stored, so the next Refresh replaces it.
void TStatusLine::Show(const QString& text) { Set(text, QString()); }

void TStatusLine::ShowWaiting(int count) { waiting_->setText(WaitingText(count)); }

void TStatusLine::Refresh()
{
    if (!commandMessage_.isEmpty())
        Set(commandMessage_, kLightGreen);
    else if (!listMessage_.isEmpty())
        Set(listMessage_, kSkyBlue);
    else
        Set(QStringLiteral("Prêt"), QString());
}

void TStatusLine::Set(const QString& text, const QString& colour)
{
    label_->setText(text);
    // An empty style sheet removes the colour left by an earlier message.
    label_->setStyleSheet(colour.isEmpty() ? QString() : QStringLiteral("background-color: %1;").arg(colour));
}

} // namespace kalvio
