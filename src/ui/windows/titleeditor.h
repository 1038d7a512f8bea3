// TEditerTitresForm: the title editor of the scene editor. Two templates (title and subtitle),
// the preview of both expanded for the current scene, "Studio" (the usual templates), "Vider",
// "Appliquer" (to the current scene), "Tous" (to every scene), "Annuler". Closing only hides it.
#pragma once

#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;

namespace kalvio {

class TEditerTitresForm : public QWidget {
public:
    explicit TEditerTitresForm(QWidget* parent = nullptr);

    // The current scene's templates; `expand` gives a template's text for that scene.
    void Edit(const QString& title, const QString& subtitle, std::function<QString(const QString&)> expand);
    QString TitleTemplate() const;
    QString SubtitleTemplate() const;

    std::function<void(const QString&title, const QString&subtitle)> OnApply, OnApplyAll;
    std::function<void()> OnClosed;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void Preview();

    QLineEdit *title_, *subtitle_;
    QLabel* preview_;
    std::function<QString(const QString&)> expand_;
};

} // namespace kalvio
