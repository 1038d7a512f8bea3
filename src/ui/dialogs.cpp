/*
 * Puts the main window's questions to the user through modal Qt dialogs, so a call returns once
 * its window is closed. The class keeps no state: the parent comes with each call, and the answer
 * goes straight back to the caller. Giving up shows as an empty path or list from the file
 * dialogs, and as no value from AskSaveMode and AskValue.
 */
#include "ui/dialogs.h"

#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>

#include "ui/saveprefsform.h"

namespace kalvio {

void TWidgetDialogs::ShowError(QWidget* parent, const QString& text, const QString& cause)
{
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Kalvio"), text, QMessageBox::Ok, parent);
    if (!cause.isEmpty()) box.setDetailedText(cause);
    box.exec();
}

void TWidgetDialogs::ShowInformation(QWidget* parent, const QString& text)
{
    QMessageBox::information(parent, QStringLiteral("Kalvio"), text);
}

std::optional<TSavePreferences> TWidgetDialogs::AskSaveMode(QWidget* parent, const QString& caption)
{
    TSavePrefsForm form(parent);
    form.setWindowTitle(caption);
    form.exec();
    // The result of exec is not used; the form's own choice tells whether something was picked.
    return form.Choice();
}

QStringList TWidgetDialogs::ChooseFiles(QWidget* parent, const QString& folder)
{
    return QFileDialog::getOpenFileNames(parent, QStringLiteral("Sélectionnez les fichiers à ouvrir"), folder,
                                         QStringLiteral("Fichiers avi (*.avi *.AVI);;Tous fichiers (*)"));
}

QString TWidgetDialogs::ChooseFolder(QWidget* parent, const QString& title, const QString& folder)
{
    return QFileDialog::getExistingDirectory(parent, title, folder);
}

QString TWidgetDialogs::ChooseOpenFile(QWidget* parent, const QString& title, const QString& filter, const QString& folder)
{
    return QFileDialog::getOpenFileName(parent, title, folder, filter);
}

QString TWidgetDialogs::ChooseSaveFile(QWidget* parent, const QString& title, const QString& filter, const QString& folder)
{
    return QFileDialog::getSaveFileName(parent, title, folder, filter);
}

std::optional<QString> TWidgetDialogs::AskValue(QWidget* parent, const QString& caption, TActionValue kind)
{
    bool ok = false;
    QString value;
    switch (kind) {
    // Starts at 20 and accepts 0 to 1000000. The number goes back as decimal text, so that every
    // kind shares one return type.
    case TActionValue::Integer: value = QString::number(QInputDialog::getInt(parent, caption, caption, 20, 0, 1000000, 1, &ok)); break;
    // Asked as plain text and returned as typed, without conversion.
    case TActionValue::Float: value = QInputDialog::getText(parent, caption, caption, QLineEdit::Normal, QStringLiteral("0"), &ok); break;
    default: value = QInputDialog::getText(parent, caption, caption, QLineEdit::Normal, QString(), &ok); break;
    }
    // Only the flag tells a cancel apart: OK on a blank text field gives an empty string, not
    // nullopt.
    if (!ok) return std::nullopt;
    return value;
}

} // namespace kalvio
