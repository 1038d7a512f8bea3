/*
 * Keeps a program's preferences in one of three interchangeable back ends, chosen by mode_: an INI
 * file beside the program, a configuration file in the user's folder, or nothing. Start detects
 * the mode from the files present, opens the store and has the preferences loaded; QueryClose asks
 * for a mode if there is none, then stamps and saves. In between, the read and write methods go
 * through backEnd_, where reads fall back on the caller's default and writes return false when the
 * mode is spNone. Changing the mode deletes the files of the modes not chosen, so at most one
 * store is meant to remain.
 */
#include "framework/preferences.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include "framework/inipreferences.h"
#include "framework/regpreferences.h"

namespace kalvio {

namespace {

// An empty folder stays empty: a slash added to it would turn a relative path into one at the file
// system's root.
QString WithSlash(const QString& folder)
{
    return folder.isEmpty() || folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

// Font values the settings do not hold, stored with the font like the other programs of the
// maker do: the default character set, the default pitch and the screen's 96 pixels per inch.
constexpr int kFontCharset = 1;
constexpr int kFontPitch = 0;
constexpr int kFontPixelsPerInch = 96;

} // namespace

// The application object must exist before this is called, as applicationDirPath depends on it.
// The generic configuration folder carries no organisation or program name, which is why
// RegistryFile adds both levels itself.
TPreferencesPlaces TPreferencesPlaces::Default()
{
    return {QCoreApplication::applicationDirPath(),
            QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)};
}

// Gives "Kalvio 8.1.0 fr".
QString ProductTitle() { return QStringLiteral("Kalvio %1.%2.%3 fr").arg(8).arg(1).arg(0); }

QString PreferencesVersionText() { return ProductTitle() + QStringLiteral(" de ") + TBrezacPreferences::kMaker; }

// The empty back end is set from the outset, so backEnd_ can be called before Start has detected a
// store. The application object must already exist, since the path of the executable is taken here
// and kept for the stamp.
TBrezacPreferences::TBrezacPreferences(const QString& titre, const QString& version, const TPreferencesPlaces& places)
    : titre_(titre),
      version_(version),
      places_(places),
      backEnd_(std::make_unique<TNonePreferencesMan>()),
      clock_([] { return QDateTime::currentDateTime(); }),
      exePath_(QCoreApplication::applicationFilePath())
{
}

// Destroying backEnd_ is also what writes a portable store's file, if it is still open then.
TBrezacPreferences::~TBrezacPreferences() = default;

QString TBrezacPreferences::IniFile() const
{
    return WithSlash(places_.programFolder) + titre_ + QStringLiteral(".ini");
}

QString TBrezacPreferences::RegistryFile() const
{
    return WithSlash(places_.configFolder) + kMaker + QLatin1Char('/') + titre_ + QStringLiteral(".conf");
}

// The INI file is tested first, so it wins when both files exist.
TSavePreferences TBrezacPreferences::DetectMode() const
{
    if (QFileInfo::exists(IniFile())) return spPortable;
    if (QFileInfo::exists(RegistryFile())) return spRegistre;
    return spNone;
}

// Choosing the present mode again does nothing: no handler is called and no file is deleted.
void TBrezacPreferences::SetMode(TSavePreferences mode)
{
    if (mode == mode_) return;
    mode_ = mode;
    SwitchBackEnd();
}

void TBrezacPreferences::SwitchBackEnd()
{
    // The old back end is still in place for this handler, but mode_ already holds the new mode,
    // and it is mode_ that the read and write methods test. No value is carried from one store to
    // the other by this method itself.
    if (backEnd_ && OnLeaveStore) OnLeaveStore(*this);
    backEnd_.reset(); // an INI back end writes its file now
    switch (mode_) {
    case spRegistre: backEnd_ = std::make_unique<TRegPreferencesMan>(RegistryFile()); break;
    case spPortable: backEnd_ = std::make_unique<TIniPreferencesMan>(IniFile()); break;
    case spNone: backEnd_ = std::make_unique<TNonePreferencesMan>(); break;
    }
    if (OnChangeMode) OnChangeMode(mode_);
    // The deletions must come after the old back end is gone: an INI back end destroyed later
    // would write its file again. When Start finds both files, the mode is portable and the
    // configuration file is deleted here.
    if (mode_ != spPortable) DeleteIniStore(IniFile());
    if (mode_ != spRegistre) DeleteRegistryStore(RegistryFile());
}

// Unlike Start, this calls no handler and deletes no file: when both stores exist, both stay on
// disk. The true passed to the back ends makes them read-only.
TSavePreferences TBrezacPreferences::OpenReadOnly()
{
    mode_ = DetectMode();
    switch (mode_) {
    case spRegistre: backEnd_ = std::make_unique<TRegPreferencesMan>(RegistryFile(), true); break;
    case spPortable: backEnd_ = std::make_unique<TIniPreferencesMan>(IniFile(), true); break;
    case spNone: backEnd_ = std::make_unique<TNonePreferencesMan>(); break;
    }
    return mode_;
}

bool TBrezacPreferences::DeleteIniStore(const QString& iniFile)
{
    QFile file(iniFile);
    if (!file.exists()) return true;
    // Some systems refuse to delete a file marked read-only, so the owner's write permission is
    // added first.
    file.setPermissions(file.permissions() | QFileDevice::WriteOwner);
    return file.remove();
}

bool TBrezacPreferences::DeleteRegistryStore(const QString& registryFile)
{
    const QFileInfo info(registryFile);
    if (info.exists() && !QFile::remove(registryFile)) return false;
    // The maker's folder is shared with other settings files, so it goes only when nothing is left
    // in it, hidden and system entries included. Failing to remove the folder does not count as a
    // failure.
    QDir maker = info.absoluteDir();
    if (maker.exists() && maker.isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System))
        maker.rmdir(maker.absolutePath());
    return true;
}

void TBrezacPreferences::Start(const std::function<void()>& ownerShown)
{
    // Events already pending are handled before the store is looked for; loading comes last, once
    // the owner is shown, so OnLoadPrefs acts on a window that exists on screen.
    QCoreApplication::processEvents();
    mode_ = DetectMode();
    SwitchBackEnd();
    if (ownerShown) ownerShown();
    if (OnLoadPrefs) OnLoadPrefs(*this);
}

QString TBrezacPreferences::SavePrefsCaption() const
{
    return QStringLiteral("Enregistrement des préférences de %1").arg(titre_);
}

bool TBrezacPreferences::QueryClose(const TAskMode& ask, const std::function<bool()>& ownerCloseQuery)
{
    // A window that refuses to close keeps its preferences for the real exit.
    if (ownerCloseQuery && !ownerCloseQuery()) return false;
    // The preferences are saved once: a later call that reaches this point agrees to close without
    // asking or writing again.
    if (saved_) return true;
    if (mode_ == spNone) {
        // No answer, or no ask function, cancels the closing, and a later call asks again.
        // Answering spNone is a real choice: the program closes and nothing is saved.
        const std::optional<TSavePreferences> choice = ask ? ask(SavePrefsCaption()) : std::nullopt;
        if (!choice) return false;
        mode_ = *choice;
        SwitchBackEnd();
    }
    // Tested again because the answer above may have given a mode. The stamp is written before
    // OnSavePrefs, while no handler has yet opened a key of its own for this save.
    if (mode_ != spNone) {
        WriteStamp(version_);
        if (OnSavePrefs) OnSavePrefs(*this);
    }
    saved_ = true;
    return true;
}

// ---- simple values ---------------------------------------------------------------------------

bool TBrezacPreferences::OpenKey(const QString& name) { return mode_ != spNone && backEnd_->OpenKey(name, true); }
bool TBrezacPreferences::CloseKey() { return mode_ != spNone && backEnd_->CloseKey(); }

// The four simple reads share one pattern: the back end fills a local variable, and def is
// returned when there is no store or the read fails, whatever that variable then holds.
bool TBrezacPreferences::ReadBool(const QString& name, bool def)
{
    bool v = def;
    return mode_ != spNone && backEnd_->ReadBool(name, v) ? v : def;
}

int TBrezacPreferences::ReadInteger(const QString& name, int def)
{
    int v = def;
    return mode_ != spNone && backEnd_->ReadInteger(name, v) ? v : def;
}

QString TBrezacPreferences::ReadString(const QString& name, const QString& def)
{
    QString v;
    return mode_ != spNone && backEnd_->ReadString(name, v) ? v : def;
}

double TBrezacPreferences::ReadFloat(const QString& name, double def)
{
    double v = def;
    return mode_ != spNone && backEnd_->ReadFloat(name, v) ? v : def;
}

// The simple writes return false without touching the back end when the mode is spNone; otherwise
// they pass on its own result.
bool TBrezacPreferences::WriteBool(const QString& name, bool value)
{
    return mode_ != spNone && backEnd_->WriteBool(name, value);
}
bool TBrezacPreferences::WriteInteger(const QString& name, int value)
{
    return mode_ != spNone && backEnd_->WriteInteger(name, value);
}
bool TBrezacPreferences::WriteString(const QString& name, const QString& value)
{
    return mode_ != spNone && backEnd_->WriteString(name, value);
}
bool TBrezacPreferences::WriteFloat(const QString& name, double value)
{
    return mode_ != spNone && backEnd_->WriteFloat(name, value);
}

// Writes into whichever key is current in the back end. The result tells only that there is a
// store, not that the three values were written.
bool TBrezacPreferences::WriteStamp(const QString& versionText)
{
    if (mode_ == spNone) return false;
    const QString when = clock_().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    backEnd_->WriteString(QStringLiteral("Version"), versionText);
    backEnd_->WriteString(QStringLiteral("Dernière Sauvegarde"), when);
    backEnd_->WriteString(QStringLiteral("ExeName"), exePath_);
    return true;
}

// ---- compound values -------------------------------------------------------------------------

bool TBrezacPreferences::ClearKey(const QString& name)
{
    // Opened without creating it, so clearing an absent key leaves no empty one behind; false then
    // means there was nothing to clear. The names are collected before the first deletion, so the
    // list does not change while it is walked.
    if (!backEnd_->OpenKey(name, false)) return false;
    QStringList names;
    backEnd_->GetValueNames(names);
    for (const QString& n : names) backEnd_->DeleteValue(n);
    backEnd_->CloseKey();
    return true;
}

bool TBrezacPreferences::WriteStrings(const QString& name, const QStringList& list)
{
    if (mode_ == spNone) return false;
    // The old entries must go first, because ReadStrings takes every value of the key: after five
    // strings, writing three would otherwise leave String3 and String4 to be read back. An absent
    // key is no error here, so the result is ignored.
    ClearKey(name);
    if (!backEnd_->OpenKey(name, true)) return false;
    bool ok = true;
    for (qsizetype i = 0; i < list.size() && ok; ++i)
        ok = backEnd_->WriteString(QStringLiteral("String%1").arg(i), list[i]);
    backEnd_->CloseKey();
    return ok;
}

// The items come in the order in which the back end lists the names; the number in "String0" is
// not looked at. A key that exists but is empty gives an empty list and true, not the default. def
// must not be the same object as out, which is cleared first.
bool TBrezacPreferences::ReadStrings(const QString& name, const QStringList& def, QStringList& out)
{
    out.clear();
    bool ok = mode_ != spNone && backEnd_->OpenKey(name, false);
    if (ok) {
        QStringList names;
        backEnd_->GetValueNames(names);
        for (const QString& n : names) {
            QString item;
            if (!backEnd_->ReadString(n, item)) {
                ok = false;
                break;
            }
            out << item;
        }
        backEnd_->CloseKey();
    }
    if (!ok) out << def;
    return ok;
}

// The writes stop at the first failure, which leaves the earlier sides in the store; the key is
// closed either way.
bool TBrezacPreferences::WriteRect(const QString& name, const TBzRect& rect)
{
    if (mode_ == spNone || !backEnd_->OpenKey(name, true)) return false;
    const bool ok = backEnd_->WriteInteger(QStringLiteral("Left"), rect.left)
                    && backEnd_->WriteInteger(QStringLiteral("Top"), rect.top)
                    && backEnd_->WriteInteger(QStringLiteral("Right"), rect.right)
                    && backEnd_->WriteInteger(QStringLiteral("Bottom"), rect.bottom);
    backEnd_->CloseKey();
    return ok;
}

bool TBrezacPreferences::ReadRect(const QString& name, const TBzRect& def, TBzRect& out)
{
    TBzRect r;
    bool ok = mode_ != spNone && backEnd_->OpenKey(name, false);
    if (ok) {
        ok = backEnd_->ReadInteger(QStringLiteral("Top"), r.top)
             && backEnd_->ReadInteger(QStringLiteral("Left"), r.left)
             && backEnd_->ReadInteger(QStringLiteral("Right"), r.right)
             && backEnd_->ReadInteger(QStringLiteral("Bottom"), r.bottom);
        backEnd_->CloseKey();
    }
    // All four sides or none: a single missing side gives the whole default, never a mixture of
    // stored and default sides.
    out = ok ? r : def;
    return ok;
}

bool TBrezacPreferences::WriteFont(const QString& name, const TIncrustFont& font)
{
    if (mode_ == spNone || !backEnd_->OpenKey(name, true)) return false;
    TPreferencesMan& b = *backEnd_;
    const bool ok =
        b.WriteInteger(QStringLiteral("Charset"), kFontCharset)
        && b.WriteInteger(QStringLiteral("Color"), int(font.color)) && b.WriteString(QStringLiteral("Name"), font.name)
        && b.WriteInteger(QStringLiteral("Pitch"), kFontPitch)
        && b.WriteInteger(QStringLiteral("PixelsperInch"), kFontPixelsPerInch)
        && b.WriteInteger(QStringLiteral("Size"), font.size) && b.WriteBool(QStringLiteral("Bold"), font.bold)
        && b.WriteBool(QStringLiteral("Italic"), font.italic)
        && b.WriteBool(QStringLiteral("StrikeOut"), font.strikeOut)
        && b.WriteBool(QStringLiteral("Underline"), font.underline);
    b.CloseKey();
    return ok;
}

// All ten values must be present, or the whole default font is returned. Charset, Pitch and
// PixelsperInch are read only for that check, and their contents are dropped.
bool TBrezacPreferences::ReadFont(const QString& name, const TIncrustFont& def, TIncrustFont& out)
{
    TIncrustFont f;
    bool ok = mode_ != spNone && backEnd_->OpenKey(name, false);
    if (ok) {
        TPreferencesMan& b = *backEnd_;
        int charset = 0, color = 0, pitch = 0, ppi = 0;
        f.bold = f.italic = f.strikeOut = f.underline = false;
        ok = b.ReadInteger(QStringLiteral("Charset"), charset) && b.ReadInteger(QStringLiteral("Color"), color)
             && b.ReadString(QStringLiteral("Name"), f.name) && b.ReadInteger(QStringLiteral("Pitch"), pitch)
             && b.ReadInteger(QStringLiteral("PixelsperInch"), ppi) && b.ReadInteger(QStringLiteral("Size"), f.size)
             && b.ReadBool(QStringLiteral("Bold"), f.bold) && b.ReadBool(QStringLiteral("Italic"), f.italic)
             && b.ReadBool(QStringLiteral("StrikeOut"), f.strikeOut)
             && b.ReadBool(QStringLiteral("Underline"), f.underline);
        // Only the low 24 bits are the colour. A stored integer may be negative: -16777208 is
        // 0xFF000008 and becomes 0x000008.
        f.color = uint32_t(color) & 0xFFFFFF;
        b.CloseKey();
    }
    out = ok ? f : def;
    return ok;
}

} // namespace kalvio
