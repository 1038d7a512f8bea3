// TRiffForm: the window "Analyser un fichier AVI", the AVI structure report of one file as
// marked-up text, saved as rich text (".rtf") or plain text (".txt"). Its own analyses run on a
// thread of their own; the report command of the catalogue builds its report on the command's
// thread and hands it over through Begin, Cancelled, ShowReport and CloseReport. "Fermer" and
// closing the window stop the report being built; the window is only hidden, never deleted.
#pragma once

#include <QString>
#include <QWidget>

#include <atomic>
#include <cstdint>
#include <thread>

class QCheckBox;
class QPushButton;

namespace kalvio {

class TDialogService;
class TLinkEdit;

class TRiffForm : public QWidget {
public:
    explicit TRiffForm(TDialogService& dialogs, QWidget* parent = nullptr);
    // Stops the analysis under way and waits for it.
    ~TRiffForm() override;

    // Shows the window and builds the report of that file off the main thread; an analysis
    // under way is stopped and waited for first. A file that cannot be read closes the window.
    void Analyse(const QString& path);

    // The report built elsewhere. Begin (main thread): the window shown, empty, for that file.
    // The others may be called on any thread: ShowReport shows the finished report and enables
    // "Sauver", CloseReport hides the window. A report handed over after a later Begin (or
    // Analyse) is dropped.
    void Begin(const QString& path);
    bool Cancelled() const { return cancelled_.load(); }
    void ShowReport(const QString& path, const QString& markup);
    void CloseReport();

    // The home page the reports of Analyse name.
    QString HomePage;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void StopAnalysis();
    void ShowReportOf(uint64_t run, const QString& path, const QString& markup);
    void CloseReportOf(uint64_t run);
    void Open();
    void Save();

    TDialogService& dialogs_;
    TLinkEdit* text_;
    QCheckBox* rich_;
    QPushButton* save_;
    QString path_; // the analysed file's
    std::atomic<bool> cancelled_{false};
    std::atomic<uint64_t> run_{0}; // counts Begin: what is handed over belongs to one of them
    std::thread worker_;
};

} // namespace kalvio
