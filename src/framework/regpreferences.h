// The preferences of normal mode, in the user's settings file of the desktop (Qt's native
// settings format: ~/.config/Brezac/Kalvio.conf). The file is the store's root key: it exists
// when the file does. Key paths ("UIForm\sub") become settings groups; key and value names are
// matched without letter case and keep the spelling they were first written with. Every read is
// typed: a Boolean reads only from an integer (and changes the output only for 0 or 1), an
// integer only from an integer, a float only from a number (written in its shortest round-trip
// form with a point).
#pragma once

#include "framework/preferencesman.h"

#include <memory>

class QSettings;

namespace kalvio {

class TRegPreferencesMan final : public TPreferencesMan {
public:
    // The root is created (an empty file) unless readOnly; a root that cannot be opened or
    // created makes every operation fail.
    explicit TRegPreferencesMan(const QString& file, bool readOnly = false);
    ~TRegPreferencesMan() override;

    bool GetValueNames(QStringList& names) override;
    bool GetKeyNames(QStringList& names) override;
    bool OpenKey(const QString& name, bool create) override;
    bool CloseKey() override;
    bool WriteString(const QString& name, const QString& value) override;
    bool ReadString(const QString& name, QString& value) override;
    bool DeleteValue(const QString& name) override;
    bool WriteBool(const QString& name, bool value) override;
    bool ReadBool(const QString& name, bool& value) override;
    bool WriteInteger(const QString& name, int value) override;
    bool ReadInteger(const QString& name, int& value) override;
    bool WriteFloat(const QString& name, double value) override;
    bool ReadFloat(const QString& name, double& value) override;

    // Writes what changed to the file; false when the file could not be written.
    bool Flush();

    // The value that marks a key created without values, so that it exists like an empty
    // registry key; it is never listed.
    static QString KeyMarker();

private:
    // The stored group of a "\"-separated path, each part matched without letter case; false
    // when a part does not exist.
    bool ResolveGroup(const QString& path, QString& group) const;
    // The stored spelling of the value `name` of the current key; empty when absent.
    QString StoredName(const QString& name) const;
    QString Key(const QString& storedName) const;
    bool Usable(const QString& name) const;
    bool ReadText(const QString& name, QString& text) const;

    std::unique_ptr<QSettings> settings_;
    QString group_; // the current key as a settings group ("UIForm/sub"); empty for the root
    bool open_ = false;
    bool readOnly_ = false;
};

} // namespace kalvio
