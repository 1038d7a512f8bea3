// What the program asks of the desktop: the trash, opening documents and web addresses, a mail
// to write, a file shown in the file manager, other programs, the user's folders. The commands
// call the installed services; the desktop program and kalvio-cli use the desktop ones, tests a
// recording one. Paths and programs always travel as single arguments, never through a shell.
// Also a few geometry and text helpers the windows share.
#pragma once

#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <mutex>
#include <utility>
#include <vector>

namespace kalvio {

// Names of the user's folders.
inline const QString kFolderDocuments = QStringLiteral("Personal");
inline const QString kFolderVideos = QStringLiteral("My Video");
inline const QString kFolderApplications = QStringLiteral("SendTo");

class IShellServices {
public:
    virtual ~IShellServices() = default;
    // Moves the file or folder to the trash, the path exactly as given. False when it could not.
    virtual bool RecycleFile(const QString& path) = 0;
    // Opens a document or folder (a path) or a web or mail address (a URL) with the user's
    // default application.
    virtual bool ShellOpen(const QString& target) = 0;
    // Opens the mail client on a new mail.
    virtual bool ComposeMail(const QString& address, const QString& subject, const QString& body) = 0;
    // Shows the file selected in the file manager; opens its folder when that cannot be done.
    virtual bool ShowInExplorer(const QString& path) = 0;
    // Starts a program with these arguments, each passed on as it is.
    virtual bool StartProgram(const QString& program, const QStringList& arguments) = 0;
    // The user's folder of that name (kFolderDocuments, kFolderVideos, kFolderApplications, any
    // letter case); empty for another name or when the desktop knows none.
    virtual QString ShellFolder(const QString& name) = 0;
};

// The services of the user's desktop: the freedesktop trash, the default applications, the file
// manager's ShowItems call over the session bus, the standard folders.
class TDesktopShellServices : public IShellServices {
public:
    bool RecycleFile(const QString& path) override;
    bool ShellOpen(const QString& target) override;
    bool ComposeMail(const QString& address, const QString& subject, const QString& body) override;
    bool ShowInExplorer(const QString& path) override;
    bool StartProgram(const QString& program, const QStringList& arguments) override;
    QString ShellFolder(const QString& name) override;

private:
    bool OpenUrl(const QUrl& url);
};

// Records every call and does nothing on the desktop; answers `answer` (ShellFolder answers from
// `folders`). Any thread may call it.
class TRecordingShellServices : public IShellServices {
public:
    struct Call {
        QString operation; // "RecycleFile", "ShellOpen", "ComposeMail", "ShowInExplorer", "StartProgram"
        QStringList arguments;
        bool operator==(const Call&) const = default;
    };

    bool answer = true;
    std::vector<std::pair<QString, QString>> folders; // name, path

    bool RecycleFile(const QString& path) override;
    bool ShellOpen(const QString& target) override;
    bool ComposeMail(const QString& address, const QString& subject, const QString& body) override;
    bool ShowInExplorer(const QString& path) override;
    bool StartProgram(const QString& program, const QStringList& arguments) override;
    QString ShellFolder(const QString& name) override;

    std::vector<Call> Calls() const;
    void Clear();

private:
    bool Record(const QString& operation, QStringList arguments);

    mutable std::mutex mutex_;
    std::vector<Call> calls_;
};

// The installed services; the desktop ones until others are installed. nullptr puts the desktop
// ones back. `services` is not owned and must outlive its use.
IShellServices& ShellServices();
void SetShellServices(IShellServices* services);

// The user's documents folder, the home folder when the desktop has none.
QString DocumentsFolder();
// The user's videos folder, the documents folder when the desktop has none.
QString VideosFolder();

// ---- what the desktop services send --------------------------------------------------------

// The URL opened for a target: a URL as it is written when it names a scheme ("http:",
// "mailto:" …), else the file URL of the path (made absolute).
QUrl OpenTargetUrl(const QString& target);
// "mailto:" + address + "?subject=" + subject + "&body=" + body; percent escapes in the texts
// ("%0D%0A") are kept as they are.
QUrl MailUrl(const QString& address, const QString& subject, const QString& body);
// The arguments of dbus-send that ask the file manager to show the file.
QStringList ShowItemsArguments(const QString& path);
// A link target as the markup stores it: one final "©" or NUL character taken off.
QString StripLinkMark(const QString& target);

// Deletes the file for good (not to the trash). False when it could not.
bool DeleteFilePermanently(const QString& path);

// ---- geometry ------------------------------------------------------------------------------

// The largest rectangle of the proportions of `aspect` centred in `box` (widths and heights as
// QRect's width() and height(); divisions truncate). Relative to the box's top-left corner when
// `relative`. A box-filling rectangle when the aspect has no area.
QRect FitRect(const QRect& box, const QRect& aspect, bool relative);
// Where a control of that size goes to be centred in `rect`.
QRect CentreControl(const QSize& control, const QRect& rect);

// ---- texts ---------------------------------------------------------------------------------

// The first and the second line of the text (lines end with CR LF, LF or CR); empty when missing.
std::pair<QString, QString> FirstTwoLines(const QString& text);
// The trimmed text as a decimal integer (an optional sign then digits); 0 when it is none.
int TrimmedToInt(const QString& text);
// The trimmed text as a decimal number, with a comma or a point before the decimals ("-12,5",
// "29.97", "1,5E3"); false, `value` untouched, when it is none (or not finite).
bool ParseDecimal(const QString& text, double& value);
// ParseDecimal, 0 when the text is no number.
double TrimmedToFloat(const QString& text);

} // namespace kalvio
