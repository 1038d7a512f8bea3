/*
 * Shows the persistent actions of one or more lists, one tab for each group name, beside a column
 * of fields that describe the active entry. AddList fills the tabs and ShowDetails writes the
 * fields; tab changes, clicks, a new active entry, and the showing or activation of the window all
 * lead to it. One sort menu serves all the boxes, and SortAll applies the chosen order to every
 * tab. A double click or Enter goes through RunObjet, which triggers the action itself.
 */
#include "framework/helpform.h"

#include <QAction>
#include <QActionGroup>
#include <QCloseEvent>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QRegularExpression>
#include <QSyntaxHighlighter>
#include <QTabWidget>
#include <QTextBrowser>
#include <QVBoxLayout>

#include <memory>

#include "framework/abstractaction.h"
#include "framework/actionlist.h"
#include "framework/actionobjet.h"
#include "framework/linkedit.h"
#include "framework/objetlistbox.h"

namespace kalvio {

namespace {

// The words of a declaration in bold navy.
class TDeclarationHighlighter : public QSyntaxHighlighter {
public:
    using QSyntaxHighlighter::QSyntaxHighlighter;

protected:
    // Qt calls this for one text block at a time, and no word here spans two lines, so no block
    // state is kept. In "procedure setS(const V:Boolean);" it formats 9 characters from 0 and 5
    // from 15. The \b on both sides keeps "of" from matching inside "offset".
    void highlightBlock(const QString& text) override
    {
        static const QRegularExpression words(QStringLiteral("\\b(procedure|function|const|var|array|of)\\b"),
                                              QRegularExpression::CaseInsensitiveOption);
        QTextCharFormat format;
        format.setFontWeight(QFont::Bold);
        format.setForeground(QColor(0x00, 0x00, 0x80));
        for (auto it = words.globalMatch(text); it.hasNext();) {
            const QRegularExpressionMatch match = it.next();
            setFormat(int(match.capturedStart()), int(match.capturedLength()), format);
        }
    }
};

// Starts from the field's own palette and replaces two roles, so the other colours, such as the
// selection's, stay as they were.
TLinkEdit* MakeField(QWidget* parent, const char* objectName, const QString& accessibleName, const QColor& text,
                     const QColor& background)
{
    auto* field = new TLinkEdit(parent);
    field->setObjectName(QLatin1String(objectName));
    field->setAccessibleName(accessibleName);
    QPalette palette = field->palette();
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Base, background);
    field->setPalette(palette);
    return field;
}

// The height of that many lines of the field's font, with its frame.
int LinesHeight(const QWidget* field, double lines) { return int(field->fontMetrics().lineSpacing() * lines) + 2 * 6; }

} // namespace

THelpForm::THelpForm(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setWindowTitle(QStringLiteral("Aide pour Raccourcis, Script et Macros"));
    resize(720, 460);

    tabs_ = new QTabWidget(this);
    tabs_->setObjectName(QStringLiteral("helpTabs"));
    // No tab exists yet, so this cannot run before the fields that ShowDetails writes to are
    // created below.
    connect(tabs_, &QTabWidget::currentChanged, this, [this] { ShowDetails(CurrentBox()); });

    const QPalette base = palette();
    name_ = MakeField(this, "helpName", QStringLiteral("Nom et raccourci"), QColor(0x00, 0x00, 0xFF),
                      QColor(0xC0, 0xDC, 0xC0));
    QFont nameFont = name_->font();
    nameFont.setFamily(QStringLiteral("Arial"));
    nameFont.setPixelSize(23);
    nameFont.setBold(true);
    name_->setFont(nameFont);
    // The height is computed from the font's metrics, so the font must be set first; a later font
    // change would not adjust it.
    name_->setFixedHeight(LinesHeight(name_, 1.3));

    hint_ = MakeField(this, "helpHint", QStringLiteral("Aide"), base.color(QPalette::ToolTipText),
                      base.color(QPalette::ToolTipBase));
    hint_->setFixedHeight(LinesHeight(hint_, 3));

    declaration_ = new QTextBrowser(this);
    declaration_->setObjectName(QStringLiteral("helpDeclaration"));
    declaration_->setAccessibleName(QStringLiteral("Déclaration dans les scripts"));
    declaration_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    declaration_->setLineWrapMode(QTextEdit::NoWrap);
    // With a line spacing of 20, 3.5 lines give 70, plus 12 for the frame: 82 pixels.
    declaration_->setFixedHeight(LinesHeight(declaration_, 3.5));
    // The document is the highlighter's parent and deletes it, so no pointer is kept.
    new TDeclarationHighlighter(declaration_->document());

    switch_ = MakeField(this, "helpSwitch", QStringLiteral("Switch"), Qt::black, QColor(0xC0, 0xC0, 0xC0));
    switch_->setFixedHeight(LinesHeight(switch_, 2));

    comments_ = MakeField(this, "helpComments", QStringLiteral("Commentaires"), base.color(QPalette::Text),
                          base.color(QPalette::Base));
    QFont commentsFont = comments_->font();
    commentsFont.setItalic(true);
    comments_->setFont(commentsFont);

    auto* details = new QVBoxLayout;
    details->addWidget(name_);
    details->addWidget(hint_);
    details->addWidget(declaration_);
    details->addWidget(switch_);
    // The only field without a fixed height takes all the height the others leave.
    details->addWidget(comments_, 1);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(tabs_, 2);
    layout->addLayout(details, 3);

    sortMenu_ = new QMenu(this);
    sortMenu_->setObjectName(QStringLiteral("helpSortMenu"));
    // An action group is exclusive by default: checking one order unchecks the previous one.
    sortGroup_ = new QActionGroup(this);
    // Names and captions are matched by position with ActionSortIndexes(), whose size bounds the
    // loop: an order added there needs an entry at the same place in both arrays.
    const char* names[] = {"sortAlpha", "sortShortcut", "sortSwitch"};
    const QString captions[] = {QStringLiteral("Ordre alphabétique"), QStringLiteral("Trier par Raccourcis"),
                                QStringLiteral("Trier par Switch")};
    for (size_t i = 0; i < ActionSortIndexes().size(); ++i) {
        QAction* sort = sortMenu_->addAction(captions[i]);
        sort->setObjectName(QLatin1String(names[i]));
        sort->setCheckable(true);
        // The first order is the one AddList applies. setChecked does not emit triggered, so
        // nothing is sorted here.
        sort->setChecked(i == 0);
        sortGroup_->addAction(sort);
        const TSortIndex index = ActionSortIndexes()[i];
        connect(sort, &QAction::triggered, this, [this, index] { SortAll(index); });
    }
}

// The tab's text is the key of a group. The cast relies on every page being a TObjetListBox, which
// holds as long as pages are added by MakeBox.
TObjetListBox* THelpForm::Box(const QString& groupName) const
{
    for (int i = 0; i < tabs_->count(); ++i)
        if (tabs_->tabText(i) == groupName) return static_cast<TObjetListBox*>(tabs_->widget(i));
    return nullptr;
}

// Null while there is no tab; ShowDetails accepts that and empties the fields.
TObjetListBox* THelpForm::CurrentBox() const { return static_cast<TObjetListBox*>(tabs_->currentWidget()); }

TObjetListBox* THelpForm::MakeBox(const QString& groupName)
{
    // Created without a parent: addTab below gives it to the tab widget, which then owns it.
    auto* box = new TObjetListBox;
    box->setObjectName(QStringLiteral("helpList"));
    box->setAccessibleName(groupName);
    box->SetHint(QStringLiteral("Cliquez avec le bouton droit pour trier"));
    box->setContextMenuPolicy(Qt::CustomContextMenu);
    // A scroll area reports this position in the coordinates of its viewport, so the viewport does
    // the mapping.
    connect(box, &QWidget::customContextMenuRequested, this,
            [this, box](const QPoint& at) { sortMenu_->popup(box->viewport()->mapToGlobal(at)); });
    connect(box, &QListWidget::itemClicked, this, [this, box] { ShowDetails(box); });
    connect(box, &QListWidget::itemDoubleClicked, this,
            [this, box](QListWidgetItem* item) { RunObjet(box, box->row(item)); });
    box->OnActiveChange = [this, box](TAbstractListObjet*) { ShowDetails(box); };
    box->installEventFilter(this);
    tabs_->addTab(box, groupName);
    return box;
}

// A list added under a name already in use joins that tab, and the whole tab is sorted again.
// Actions that are not TCustomAbstractAction are passed over.
void THelpForm::AddList(const QString& groupName, TCustomBzActionList& list)
{
    TObjetListBox* box = Box(groupName);
    if (!box) box = MakeBox(groupName);
    for (QAction* action : list.Actions())
        if (auto* persistent = dynamic_cast<TCustomAbstractAction*>(action))
            box->AddObjet(std::make_unique<TActionObjet>(persistent));
    // The tab stays even when it is empty, but there is no first entry to select.
    if (box->Count() == 0) return;
    box->SetSortIndex(ActionSortIndexes()[0]);
    box->Resort();
    box->SelectIndex(0);
    // The details are those of the tab in view (this one, unless another tab was there first);
    // a window not shown yet fills them when it is.
    if (isVisible()) ShowDetails(CurrentBox());
}

void THelpForm::ShowDetails(TObjetListBox* box)
{
    const auto* objet = box ? dynamic_cast<const TActionObjet*>(box->Active()) : nullptr;
    TCustomAbstractAction* action = objet ? objet->Action() : nullptr;
    // Reached with no box, no active entry, an entry of another type or one without an action;
    // clearing keeps the previous action's details from lingering.
    if (!action) {
        for (TLinkEdit* field : {name_, hint_, switch_, comments_}) field->SetRichText(QString());
        declaration_->clear();
        return;
    }
    name_->SetRichText(action->ScriptName() + QStringLiteral("    <size 12><color Black>") + ShortcutText(*action)
                       + QStringLiteral("</color></size>"));
    hint_->SetRichText(action->Hint());
    // Declarations of several lines are separated by CR LF; each pair becomes a single line end
    // for the text view.
    declaration_->setPlainText(action->GetScriptDeclaration().replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    const QString syntax = action->Switch().isEmpty() ? QStringLiteral("N/A") : action->GetSwitchSyntax();
    switch_->SetRichText(QStringLiteral("<i>Switch:    </i><B><color Navy><size 10>") + syntax
                         + QStringLiteral("</size></color></B>"));
    comments_->SetRichText(action->Comments().join(QStringLiteral("\r\n")));
}

void THelpForm::SortAll(const TSortIndex& index)
{
    for (int i = 0; i < tabs_->count(); ++i) {
        auto* box = static_cast<TObjetListBox*>(tabs_->widget(i));
        box->SetSortIndex(index);
        box->Resort();
    }
    const QList<QAction*> sorts = sortGroup_->actions();
    // Ticks the menu entry with the same key, which matters when the sort did not come from the
    // menu. As setChecked does not emit triggered, this does not call SortAll again.
    for (size_t i = 0; i < ActionSortIndexes().size() && i < size_t(sorts.size()); ++i)
        if (ActionSortIndexes()[i].key == index.key) sorts[qsizetype(i)]->setChecked(true);
}

void THelpForm::RunObjet(TObjetListBox* box, int row)
{
    const auto* objet = dynamic_cast<const TActionObjet*>(box->Objet(row));
    // A row without an action does nothing, and trigger() ignores an action that has been
    // disabled.
    if (TCustomAbstractAction* action = objet ? objet->Action() : nullptr) action->trigger();
}

bool THelpForm::eventFilter(QObject* watched, QEvent* event)
{
    // Enter runs the active action, as a double click does.
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        auto* box = dynamic_cast<TObjetListBox*>(watched);
        // Return is the main key, Enter the keypad's. Returning true stops the event here, so the
        // list does not handle the same key as well.
        if (box && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
            RunObjet(box, box->IndexOf(box->Active()));
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Fills the fields that AddList left alone while the window was hidden.
void THelpForm::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    ShowDetails(CurrentBox());
}

void THelpForm::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // This event comes on losing activation too, hence the second test. Coming back to the window
    // reads the action again, so a shortcut changed meanwhile is shown.
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) ShowDetails(CurrentBox());
}

void THelpForm::closeEvent(QCloseEvent* event)
{
    QWidget::closeEvent(event);
    // Called after the base class has handled the event, and for each close event, so it can run
    // again if the window is reopened.
    OnClosed();
}

} // namespace kalvio
