// TEditerTitresForm.
#include "ui/windows/titleeditor.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "scenes/sceneclass.h"

namespace kalvio {

// Lets the user edit two text templates and shows their expansion live. Edit supplies the
// templates and the function that expands them; from then on each change in either field, typed or
// made by a button, reaches Preview through textChanged. The templates leave through the OnApply
// and OnApplyAll callbacks, and nothing is sent out until one of those buttons is clicked. Closing
// hides the window and keeps its fields, so it can be shown again.
TEditerTitresForm::TEditerTitresForm(QWidget* parent) : QWidget(parent, Qt::Tool)
{
    setObjectName(QStringLiteral("EditerTitresForm"));
    setWindowTitle(QStringLiteral("Titres de la scène"));
    title_ = new QLineEdit(this);
    title_->setObjectName(QStringLiteral("edTitre"));
    subtitle_ = new QLineEdit(this);
    subtitle_->setObjectName(QStringLiteral("edSousTitre"));
    preview_ = new QLabel(this);
    preview_->setObjectName(QStringLiteral("labApercu"));
    preview_->setMinimumHeight(40);
    auto* help =
        new QLabel(QStringLiteral("%F = nom du fichier (sans extension)\n%E = extension du fichier (en principe .avi)\n"
                                  "%P = chemin du fichier\n%D = datecode - %T = timecode\n%C = codec - %U = durée\n"
                                  "%I = dimension de l'image\n%A = format audio\n%N = numéro de scène"),
                   this);
    help->setObjectName(QStringLiteral("labAide"));
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("Titre"), this), 0, 0);
    grid->addWidget(title_, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Sous-titre"), this), 1, 0);
    grid->addWidget(subtitle_, 1, 1);
    grid->addWidget(preview_, 2, 0, 1, 2);
    grid->addWidget(help, 3, 0, 1, 2);
    auto* buttons = new QHBoxLayout;
    // Captures by reference are enough here because the helper is used only within the
    // constructor; the click handlers outlive it and capture only `this`.
    const auto button = [&](const char* name, const char* text, std::function<void()> click) {
        auto* b = new QPushButton(QString::fromUtf8(text), this);
        b->setObjectName(QString::fromLatin1(name));
        connect(b, &QPushButton::clicked, this, std::move(click));
        buttons->addWidget(b);
    };
    // Replaces both fields without applying them; the preview follows through textChanged.
    button("btStudio", "Studio", [this] {
        title_->setText(kDefaultTitleTemplate);
        subtitle_->setText(kDefaultSubtitleTemplate);
    });
    button("btVider", "Vider", [this] {
        title_->clear();
        subtitle_->clear();
    });
    button("btAppliquer", "Appliquer", [this] {
        if (OnApply) OnApply(title_->text(), subtitle_->text());
    });
    button("btTous", "Tous", [this] {
        if (OnApplyAll) OnApplyAll(title_->text(), subtitle_->text());
    });
    // Goes through closeEvent, so it hides the window and calls OnClosed like the title bar's
    // button. Templates already applied are not taken back.
    button("btAnnuler", "Annuler", [this] { close(); });
    grid->addLayout(buttons, 4, 0, 1, 2);
    connect(title_, &QLineEdit::textChanged, this, [this] { Preview(); });
    connect(subtitle_, &QLineEdit::textChanged, this, [this] { Preview(); });
}

void TEditerTitresForm::Edit(const QString& title, const QString& subtitle,
                             std::function<QString(const QString&)> expand)
{
    // Must come before the setText calls, whose textChanged signals already run Preview and would
    // otherwise expand with the previous function.
    expand_ = std::move(expand);
    title_->setText(title);
    subtitle_->setText(subtitle);
    // Needed when both templates equal the ones already shown: setText then emits no textChanged,
    // yet the new function may expand them differently.
    Preview();
}

QString TEditerTitresForm::TitleTemplate() const { return title_->text(); }
QString TEditerTitresForm::SubtitleTemplate() const { return subtitle_->text(); }

void TEditerTitresForm::Preview()
{
    // Before the first Edit, or after one given an empty function, there is nothing to expand
    // with, and calling an empty std::function would throw.
    if (!expand_) return preview_->clear();
    preview_->setText(expand_(title_->text()) + QStringLiteral("\r\n") + expand_(subtitle_->text()));
}

void TEditerTitresForm::closeEvent(QCloseEvent* event)
{
    // Ignoring the event makes Qt leave the window open, so hiding it is done here, before
    // OnClosed runs.
    event->ignore();
    hide();
    if (OnClosed) OnClosed();
}

} // namespace kalvio
