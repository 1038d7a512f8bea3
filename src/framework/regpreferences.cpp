/*
 * Keeps the preferences in one QSettings file and moves a cursor through its groups. Two strings
 * hold the cursor: path_ in the spelling callers asked for, and group_ in the stored spelling that
 * QSettings needs; OpenKey and CloseKey change both together. Value operations find the stored
 * name first, then use the full key built from group_, and the typed ones go through text. Writes
 * stay in memory until QSettings syncs, which Flush and the destructor ask for.
 */
#include "framework/regpreferences.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSettings>

#include <algorithm>

namespace kalvio {

namespace {

// beginGroup and endGroup must stay paired: a prefix left open would shift every later key, since
// Key builds names from the root.
QStringList ChildGroups(QSettings& s, const QString& group)
{
    s.beginGroup(group);
    QStringList groups = s.childGroups();
    s.endGroup();
    return groups;
}

QString FindNoCase(const QStringList& names, const QString& name)
{
    for (const QString& n : names)
        if (n.compare(name, Qt::CaseInsensitive) == 0) return n;
    return {};
}

// Names in the order a registry lists the values the program writes: "String2" before
// "String10" (the settings file keeps no order of its own).
bool NaturalLess(const QString& a, const QString& b)
{
    qsizetype i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (a[i].isDigit() && b[j].isDigit()) {
            qsizetype i2 = i, j2 = j;
            while (i2 < a.size() && a[i2].isDigit()) ++i2;
            while (j2 < b.size() && b[j2].isDigit()) ++j2;
            // Digit runs are compared as text, so a long one cannot overflow a number: without
            // leading zeros the longer run is the larger, "2" before "10", and equal lengths
            // compare digit by digit.
            QStringView da = QStringView(a).mid(i, i2 - i), db = QStringView(b).mid(j, j2 - j);
            while (da.size() > 1 && da.front() == u'0') da = da.mid(1);
            while (db.size() > 1 && db.front() == u'0') db = db.mid(1);
            if (da.size() != db.size()) return da.size() < db.size();
            if (const int c = da.compare(db); c != 0) return c < 0;
            i = i2;
            j = j2;
            continue;
        }
        const QChar ca = a[i].toLower(), cb = b[j].toLower();
        if (ca != cb) return ca < cb;
        ++i;
        ++j;
    }
    // The name with less left comes first, so "String" precedes "String2". "a02" and "a2" leave
    // nothing on either side and count as equal.
    return a.size() - i < b.size() - j;
}

QString Join(const QString& group, const QString& name)
{
    return group.isEmpty() ? name : group + QLatin1Char('/') + name;
}

} // namespace

QString TRegPreferencesMan::KeyMarker() { return QStringLiteral("."); }

TRegPreferencesMan::TRegPreferencesMan(const QString& file, bool readOnly) : readOnly_(readOnly)
{
    if (!QFileInfo::exists(file)) {
        if (readOnly) return;
        if (!QDir().mkpath(QFileInfo(file).absolutePath())) return;
        // Opening for writing creates the file but would empty an existing one, hence the exists
        // test above. The handle closes with this block, before QSettings opens the file.
        QFile root(file);
        if (!root.open(QIODevice::WriteOnly)) return;
    }
    settings_ = std::make_unique<QSettings>(file, QSettings::NativeFormat);
    settings_->setFallbacksEnabled(false);
    // From here on open_ is what guards settings_, which is null after the early returns above.
    open_ = settings_->status() == QSettings::NoError;
}

TRegPreferencesMan::~TRegPreferencesMan() { Flush(); }

bool TRegPreferencesMan::Flush()
{
    if (!open_ || readOnly_) return false;
    settings_->sync();
    return settings_->status() == QSettings::NoError;
}

bool TRegPreferencesMan::Usable(const QString& name) const
{
    // open_ is tested first because callers go on to use settings_. A "/" would reach into a
    // subgroup, and the marker's name is refused so that no caller can change or delete it as a
    // value.
    return open_ && !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'))
           && name != KeyMarker();
}

bool TRegPreferencesMan::ResolveGroup(const QString& path, QString& group) const
{
    group.clear();
    if (path.isEmpty()) return true;
    for (const QString& part : path.split(QLatin1Char('\\'))) {
        // Each part is looked up below the group resolved so far: "uiform\SUB" gives "UIForm",
        // then "UIForm/sub".
        const QString stored = FindNoCase(ChildGroups(*settings_, group), part);
        if (stored.isEmpty()) return false;
        group = Join(group, stored);
    }
    return true;
}

QString TRegPreferencesMan::StoredName(const QString& name) const
{
    settings_->beginGroup(group_);
    const QStringList keys = settings_->childKeys();
    settings_->endGroup();
    return FindNoCase(keys, name);
}

QString TRegPreferencesMan::Key(const QString& storedName) const { return Join(group_, storedName); }

bool TRegPreferencesMan::GetValueNames(QStringList& names)
{
    if (!open_) return false;
    settings_->beginGroup(group_);
    const QStringList keys = settings_->childKeys();
    settings_->endGroup();
    QStringList values;
    for (const QString& k : keys)
        if (k != KeyMarker()) values << k;
    std::sort(values.begin(), values.end(), NaturalLess);
    // Appended: what the caller already has in names stays.
    names << values;
    return true;
}

bool TRegPreferencesMan::GetKeyNames(QStringList& names)
{
    if (!open_) return false;
    names << ChildGroups(*settings_, group_);
    return true;
}

bool TRegPreferencesMan::OpenKey(const QString& name, bool create)
{
    if (!open_ || name.contains(QLatin1Char('/'))) return false;
    // Refuses an empty name and a leading, trailing or doubled "\", so path_ and group_ keep the
    // same number of parts.
    for (const QString& part : name.split(QLatin1Char('\\')))
        if (part.isEmpty()) return false;
    QString group;
    if (!ResolveGroup(ChildPath(name), group)) {
        if (!create || readOnly_) return false;
        // The parts that exist keep their spelling; the missing ones take the one asked for.
        QString parent = group_;
        QString built = parent;
        const QStringList parts = name.split(QLatin1Char('\\'));
        for (const QString& part : parts) {
            const QString stored = FindNoCase(ChildGroups(*settings_, built), part);
            built = Join(built, stored.isEmpty() ? part : stored);
        }
        // A group exists in QSettings only through the keys in it, so the marker creates the new
        // key; its missing parents come with it.
        settings_->setValue(Join(built, KeyMarker()), QString());
        group = built;
    }
    // The cursor moves only once the key is found or created, so a failed call leaves the current
    // key as it was.
    group_ = group;
    path_ = ChildPath(name);
    return true;
}

// At the root both strings are already empty, and the call succeeds without moving.
bool TRegPreferencesMan::CloseKey()
{
    if (!open_) return false;
    path_ = ParentPath();
    const int slash = group_.lastIndexOf(QLatin1Char('/'));
    group_ = slash < 0 ? QString() : group_.left(slash);
    return true;
}

bool TRegPreferencesMan::WriteString(const QString& name, const QString& value)
{
    if (!Usable(name) || readOnly_) return false;
    // Writing "width" when "Width" is stored must reuse "Width", or the file could hold two values
    // for one name.
    const QString stored = StoredName(name);
    settings_->setValue(Key(stored.isEmpty() ? name : stored), value);
    return true;
}

bool TRegPreferencesMan::ReadText(const QString& name, QString& text) const
{
    if (!Usable(name)) return false;
    const QString stored = StoredName(name);
    if (stored.isEmpty()) return false;
    const QVariant v = settings_->value(Key(stored));
    // An unquoted value with commas, written by hand, comes back as a list.
    if (v.typeId() == QMetaType::QStringList)
        text = v.toStringList().join(QStringLiteral(", "));
    else if (v.canConvert<QString>())
        text = v.toString();
    else
        return false;
    return true;
}

bool TRegPreferencesMan::ReadString(const QString& name, QString& value) { return ReadText(name, value); }

bool TRegPreferencesMan::DeleteValue(const QString& name)
{
    if (!Usable(name) || readOnly_) return false;
    const QString stored = StoredName(name);
    if (stored.isEmpty()) return false;
    settings_->remove(Key(stored));
    return true;
}

bool TRegPreferencesMan::WriteBool(const QString& name, bool value) { return WriteInteger(name, value ? 1 : 0); }

bool TRegPreferencesMan::ReadBool(const QString& name, bool& value)
{
    int v = 0;
    if (!ReadInteger(name, v)) return false;
    // A stored 5 answers true and leaves value alone, so callers need to set a default first.
    if (v == 0 || v == 1) value = v == 1;
    return true;
}

bool TRegPreferencesMan::WriteInteger(const QString& name, int value)
{
    return WriteString(name, QString::number(value));
}

bool TRegPreferencesMan::ReadInteger(const QString& name, int& value)
{
    QString text;
    if (!ReadText(name, text)) return false;
    bool ok = false;
    // Text such as "12px", or "3000000000", which is beyond int, fails here and leaves value
    // untouched.
    const int v = text.toInt(&ok, 10);
    if (!ok) return false;
    value = v;
    return true;
}

bool TRegPreferencesMan::WriteFloat(const QString& name, double value)
{
    return WriteString(name, QLocale::c().toString(value, 'g', QLocale::FloatingPointShortest));
}

bool TRegPreferencesMan::ReadFloat(const QString& name, double& value)
{
    QString text;
    if (!ReadText(name, text)) return false;
    bool ok = false;
    const double v = QLocale::c().toDouble(text, &ok);
    if (!ok) return false;
    value = v;
    return true;
}

} // namespace kalvio
