// The preferences component: decides where the settings are kept (normal mode: the user's
// settings file; portable mode: Kalvio.ini beside the program; or nowhere), switches between
// those stores, and loads and saves through the owner's handlers. It holds no widget: the owner
// window calls Start when it is first shown and QueryClose when it is asked to close, and
// answers the "where to save" question through a callback.
#pragma once

#include "framework/preferencesman.h"

#include <QDateTime>

#include <functional>
#include <memory>
#include <optional>

#include "files/settings.h"

namespace kalvio {

// A rectangle as its four edges.
struct TBzRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const TBzRect&) const = default;
};

// Where the two stores live: the program's folder (portable mode) and the user's configuration
// folder (normal mode, the maker's folder under it).
struct TPreferencesPlaces {
    QString programFolder;
    QString configFolder;
    // The running program's folder and the desktop's configuration folder.
    static TPreferencesPlaces Default();
};

class TBrezacPreferences {
public:
    static inline const QString kMaker = QStringLiteral("Brezac");

    TBrezacPreferences(const QString& titre, const QString& version, const TPreferencesPlaces& places);
    ~TBrezacPreferences();
    TBrezacPreferences(const TBrezacPreferences&) = delete;
    TBrezacPreferences& operator=(const TBrezacPreferences&) = delete;

    const QString& Titre() const { return titre_; }
    const QString& Version() const { return version_; }
    QString IniFile() const;      // program folder + titre + ".ini"
    QString RegistryFile() const; // configuration folder + "/Brezac/" + titre + ".conf"

    std::function<void(TSavePreferences)> OnChangeMode;
    std::function<void(TBrezacPreferences&)> OnLoadPrefs;
    std::function<void(TBrezacPreferences&)> OnSavePrefs;
    // The store is about to be switched for another (SwitchBackEnd, the old one deleted after):
    // what the owner has not read from it yet is to be read now.
    std::function<void(TBrezacPreferences&)> OnLeaveStore;

    // The save stamp's clock and executable path (the running program's by default).
    void SetClock(std::function<QDateTime()> clock) { clock_ = std::move(clock); }
    void SetExecutablePath(const QString& path) { exePath_ = path; }

    TSavePreferences Mode() const { return mode_; }
    // A different mode switches the back end and deletes the other stores.
    void SetMode(TSavePreferences mode);
    // The INI file when it exists, else the user's settings file when it exists, else none.
    TSavePreferences DetectMode() const;
    // Frees the current back end (an INI file is written then), makes the one of Mode, tells
    // OnChangeMode, and deletes the stores of the other modes.
    void SwitchBackEnd();

    // The owner is shown: mode detected, back end switched, the owner's own handler, then
    // OnLoadPrefs.
    void Start(const std::function<void()>& ownerShown = {});

    // The owner is asked to close. ownerCloseQuery is the owner's own answer; ask shows the
    // "where to save" dialog with its caption and returns the choice (none when closed without
    // one). Returns whether the owner may close. Once the preferences are saved, later calls
    // only ask the owner.
    using TAskMode = std::function<std::optional<TSavePreferences>(const QString& caption)>;
    bool QueryClose(const TAskMode& ask, const std::function<bool()>& ownerCloseQuery = {});
    QString SavePrefsCaption() const;

    // For tools that read the saved settings and never change a store: the detected store,
    // opened read-only (nothing is switched, deleted or written). Returns the mode found.
    TSavePreferences OpenReadOnly();

    bool OpenKey(const QString& name);
    bool CloseKey();
    bool ReadBool(const QString& name, bool def);
    int ReadInteger(const QString& name, int def);
    QString ReadString(const QString& name, const QString& def);
    double ReadFloat(const QString& name, double def);
    bool WriteBool(const QString& name, bool value);
    bool WriteInteger(const QString& name, int value);
    bool WriteString(const QString& name, const QString& value);
    bool WriteFloat(const QString& name, double value);
    bool ReadRect(const QString& name, const TBzRect& def, TBzRect& out);
    bool WriteRect(const QString& name, const TBzRect& rect);
    bool ReadStrings(const QString& name, const QStringList& def, QStringList& out);
    bool WriteStrings(const QString& name, const QStringList& list);
    bool ReadFont(const QString& name, const TIncrustFont& def, TIncrustFont& out);
    bool WriteFont(const QString& name, const TIncrustFont& font);
    // "Version", "Dernière Sauvegarde" (dd/mm/yyyy hh:mm:ss) and "ExeName" in the current key.
    bool WriteStamp(const QString& versionText);

    TPreferencesMan& BackEnd() { return *backEnd_; }

    // Store deletion, used when switching: nothing to do when the store does not exist. The
    // maker's folder goes only when nothing else is left in it.
    static bool DeleteIniStore(const QString& iniFile);
    static bool DeleteRegistryStore(const QString& registryFile);

private:
    bool ClearKey(const QString& name);

    QString titre_, version_;
    TPreferencesPlaces places_;
    TSavePreferences mode_ = spNone;
    std::unique_ptr<TPreferencesMan> backEnd_;
    std::function<QDateTime()> clock_;
    QString exePath_;
    bool saved_ = false;
};

// The text of the "Version" value: product title, " de ", maker.
QString PreferencesVersionText();
// The product title: name, version and language ("Kalvio 8.1.0 fr").
QString ProductTitle();

} // namespace kalvio
