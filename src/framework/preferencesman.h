// The back ends of the preferences store: a tree of keys holding named values, reached through a
// cursor (the current key, a "\"-separated path from the store's root; empty for the root).
#pragma once

#include <QString>
#include <QStringList>

namespace kalvio {

// Where the preferences are kept; the ordinal is also the option page's radio index.
enum TSavePreferences { spRegistre = 0, spPortable = 1, spNone = 2 };

// Every operation catches its own failures and answers false; nothing is ever shown.
class TPreferencesMan {
public:
    virtual ~TPreferencesMan() = default;

    virtual bool GetValueNames(QStringList& names) = 0;
    virtual bool GetKeyNames(QStringList& names) = 0;
    virtual bool OpenKey(const QString& name, bool create) = 0;
    virtual bool CloseKey() = 0;
    virtual bool WriteString(const QString& name, const QString& value) = 0;
    virtual bool ReadString(const QString& name, QString& value) = 0;
    virtual bool DeleteValue(const QString& name) = 0;
    virtual bool WriteBool(const QString& name, bool value) = 0;
    virtual bool ReadBool(const QString& name, bool& value) = 0;
    virtual bool WriteInteger(const QString& name, int value) = 0;
    virtual bool ReadInteger(const QString& name, int& value) = 0;
    virtual bool WriteFloat(const QString& name, double value) = 0;
    virtual bool ReadFloat(const QString& name, double& value) = 0;

    const QString& CurrentPath() const { return path_; }

protected:
    // The path of `name` under the current key.
    QString ChildPath(const QString& name) const { return path_.isEmpty() ? name : path_ + QLatin1Char('\\') + name; }
    // The path of the current key's parent (the root for a top-level key).
    QString ParentPath() const
    {
        const int slash = path_.lastIndexOf(QLatin1Char('\\'));
        return slash < 0 ? QString() : path_.left(slash);
    }

    QString path_;
};

// Mode "nothing stored": key operations and writes succeed doing nothing, reads fail.
class TNonePreferencesMan final : public TPreferencesMan {
public:
    bool GetValueNames(QStringList&) override { return false; }
    bool GetKeyNames(QStringList&) override { return false; }
    bool OpenKey(const QString&, bool) override { return true; }
    bool CloseKey() override { return true; }
    bool WriteString(const QString&, const QString&) override { return true; }
    bool ReadString(const QString&, QString&) override { return false; }
    bool DeleteValue(const QString&) override { return false; }
    bool WriteBool(const QString&, bool) override { return true; }
    bool ReadBool(const QString&, bool&) override { return false; }
    bool WriteInteger(const QString&, int) override { return true; }
    bool ReadInteger(const QString&, int&) override { return false; }
    bool WriteFloat(const QString&, double) override { return true; }
    bool ReadFloat(const QString&, double&) override { return false; }
};

} // namespace kalvio
