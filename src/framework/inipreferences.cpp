/*
 * Keeps the whole INI file as a list of lines and edits those lines in place, so lines it does not
 * understand survive a load and a save. The constructor reads the file, and Save, which the
 * destructor also calls, writes it back; changes in between live only in memory. Values are looked
 * up in the section named by path_, which OpenKey and CloseKey move. The typed reads and writes
 * convert text and go through ReadString and WriteString. Line indexes are found again for each
 * operation, because an insertion or a removal shifts them.
 */
#include "framework/inipreferences.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSaveFile>

#include "text/floattext.h"
#include "text/frenchlocale.h"
#include "text/textdecode.h"

namespace kalvio {

namespace {

// An empty line ends a section as surely as the next header does. A line holding only blanks is
// not empty and stays in the body.
bool IsBoundary(const QString& line)
{
    return line.isEmpty() || (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']')));
}

QString Header(const QString& path) { return QLatin1Char('[') + path + QLatin1Char(']'); }

// Writes each UTF-16 unit low byte first: "é" (U+00E9) becomes E9 00. Characters outside the basic
// plane are two units and pass through unchanged.
QByteArray Utf16LeWithBom(const QStringList& lines)
{
    QByteArray bytes("\xFF\xFE", 2);
    for (const QString& line : lines) {
        for (QChar c : line + QStringLiteral("\r\n")) {
            bytes.append(char(c.unicode() & 0xFF));
            bytes.append(char(c.unicode() >> 8));
        }
    }
    return bytes;
}

} // namespace

// "a", CR LF, CR LF, "b" gives "a", "" and "b": the first break moves start to 3, where an empty
// line is found, and the second moves it to 5. Empty text gives no line at all.
QStringList SplitIniLines(const QString& text)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype size = text.size();
    while (start < size) {
        qsizetype end = start;
        while (end < size && text[end] != u'\r' && text[end] != u'\n') ++end;
        lines.append(text.mid(start, end - start));
        if (end < size && text[end] == u'\r' && end + 1 < size && text[end + 1] == u'\n') ++end;
        start = end + 1;
    }
    return lines;
}

QString IniFloatText(double value) { return FloatToText(value, fr::DecimalSeparator); }

// A float in the French format: blanks around it allowed, a comma as the separator, an optional
// exponent; a point is no separator here.
bool ParseIniFloat(const QString& text, double& value)
{
    QString t = text.trimmed();
    if (t.isEmpty() || t.contains(QLatin1Char('.'))) return false;
    // Lets only the characters of a number through, which also refuses words such as "inf" and
    // "nan" that the conversion below would accept.
    for (QChar c : t)
        if (!(c.isDigit() || c == fr::DecimalSeparator || c == u'+' || c == u'-' || c == u'e' || c == u'E'))
            return false;
    // The C locale wants a point, so "29,97" is read as "29.97". Points in the original text were
    // refused above and cannot be mistaken for this one.
    t.replace(fr::DecimalSeparator, QLatin1Char('.'));
    bool ok = false;
    const double v = QLocale::c().toDouble(t, &ok);
    if (!ok) return false;
    // Set only on success; a refused text leaves the caller's value alone.
    value = v;
    return true;
}

TIniPreferencesMan::TIniPreferencesMan(const QString& file, bool readOnly) : file_(file), writable_(!readOnly)
{
    QFile f(file_);
    if (f.exists()) {
        const qint64 size = QFileInfo(file_).size();
        QByteArray bytes;
        // The preferences then start out empty and work in memory, but Save refuses, so the file
        // on disk keeps its content. A file that does not exist leaves writable_ alone, and Save
        // creates it.
        if (size > kMaxFileBytes || !f.open(QIODevice::ReadOnly)) {
            writable_ = false; // never replace what could not be read
        } else {
            // A buffer for the size found, plus one byte to see a file that grew past the limit.
            bytes = f.read(size + 1);
            if (bytes.size() > kMaxFileBytes || f.error() != QFileDevice::NoError) {
                writable_ = false;
                bytes.clear();
            }
        }
        lines_ = SplitIniLines(DecodeBomText(bytes));
    }
    // There is thus a root section from the start, for a new file as for an empty one.
    if (lines_.isEmpty()) lines_ << QStringLiteral("[]");
}

// The result is dropped here; a caller that must know whether the file was written calls Save
// itself first.
TIniPreferencesMan::~TIniPreferencesMan() { Save(); }

bool TIniPreferencesMan::Save()
{
    if (!writable_) return false;
    // QSaveFile writes beside the target and replaces it only in commit(), so each early return
    // leaves the old file whole.
    QSaveFile out(file_);
    if (!out.open(QIODevice::WriteOnly)) return false;
    const QByteArray bytes = Utf16LeWithBom(lines_);
    if (out.write(bytes) != bytes.size()) {
        out.cancelWriting();
        return false;
    }
    // Pushes buffered bytes to the temporary file, so a write error shows before the hook and the
    // rename.
    if (!out.flush()) return false;
    if (beforeRename_) beforeRename_();
    return out.commit();
}

int TIniPreferencesMan::Section(const QString& path, bool create)
{
    const QString header = Header(path);
    // When a header appears twice, the first one is used.
    for (int i = 0; i < lines_.size(); ++i)
        if (lines_[i].compare(header, Qt::CaseInsensitive) == 0) return i;
    if (!create) return -1;
    // The empty line closes the body of the section before it. With 5 lines, it goes to index 5
    // and the header to 6, which is returned.
    lines_ << QString() << header;
    return int(lines_.size()) - 1;
}

int TIniPreferencesMan::BodyEnd(int header) const
{
    int i = header + 1;
    while (i < lines_.size() && !IsBoundary(lines_[i])) ++i;
    return i;
}

int TIniPreferencesMan::ValueLine(const QString& name)
{
    const int header = Section(path_, false);
    if (header < 0) return -1;
    const QString wanted = name.toLower();
    const int end = BodyEnd(header);
    for (int i = header + 1; i < end; ++i) {
        const int eq = lines_[i].indexOf(QLatin1Char('='));
        // The name is all that stands before the first "=", blanks included: "Size =3" does not
        // answer to "Size". The first match wins.
        if (eq >= 0 && lines_[i].left(eq).toLower() == wanted) return i;
    }
    return -1;
}

bool TIniPreferencesMan::GetValueNames(QStringList& names)
{
    const int header = Section(path_, false);
    // A missing section counts as one without values. Names are added to the caller's list, which
    // is not emptied first.
    if (header < 0) return true;
    const int end = BodyEnd(header);
    for (int i = header + 1; i < end; ++i) {
        const int eq = lines_[i].indexOf(QLatin1Char('='));
        if (eq >= 0) names << lines_[i].left(eq);
    }
    return true;
}

bool TIniPreferencesMan::GetKeyNames(QStringList& names)
{
    // Under "A" the prefix is "[A\", so "[A\B]" gives "B" and the deeper "[A\B\C]" gives "B\C". At
    // least one character must remain after the prefix, which keeps the root's own "[]" out.
    const QString prefix = path_.isEmpty() ? QStringLiteral("[") : QLatin1Char('[') + path_ + QLatin1Char('\\');
    for (const QString& line : lines_) {
        if (line.size() > prefix.size() + 1 && line.startsWith(prefix, Qt::CaseInsensitive)
            && line.endsWith(QLatin1Char(']')))
            names << line.mid(prefix.size(), line.size() - prefix.size() - 1);
    }
    return true;
}

// A missing section is always created, whatever `create` asks.
bool TIniPreferencesMan::OpenKey(const QString& name, bool)
{
    path_ = ChildPath(name);
    Section(path_, true);
    return true;
}

bool TIniPreferencesMan::CloseKey()
{
    path_ = ParentPath();
    Section(path_, true);
    return true;
}

bool TIniPreferencesMan::WriteString(const QString& name, const QString& value)
{
    const QString line = name + QLatin1Char('=') + value;
    const int at = ValueLine(name);
    if (at >= 0) {
        // The line keeps its place, but the name takes the spelling of this call.
        lines_[at] = line;
        return true;
    }
    const int header = Section(path_, true);
    // BodyEnd is the index of the closing empty line or header, so the new value becomes the last
    // line of the body, still before that boundary.
    lines_.insert(BodyEnd(header), line);
    return true;
}

bool TIniPreferencesMan::ReadString(const QString& name, QString& value)
{
    const int at = ValueLine(name);
    if (at < 0) return false;
    // Only the first "=" separates, so "a=b=c" reads as "b=c".
    value = lines_[at].mid(lines_[at].indexOf(QLatin1Char('=')) + 1);
    return true;
}

bool TIniPreferencesMan::DeleteValue(const QString& name)
{
    const int at = ValueLine(name);
    if (at < 0) return false;
    lines_.removeAt(at);
    return true;
}

bool TIniPreferencesMan::WriteBool(const QString& name, bool value)
{
    return WriteString(name, value ? QStringLiteral("True") : QStringLiteral("False"));
}

bool TIniPreferencesMan::ReadBool(const QString& name, bool& value)
{
    QString text;
    if (!ReadString(name, text)) return false;
    // Letter case counts here. Any other text fails and leaves value alone, unlike the numbers
    // below, which fall back to 0.
    if (text == QLatin1String("True"))
        value = true;
    else if (text == QLatin1String("False"))
        value = false;
    else
        return false;
    return true;
}

bool TIniPreferencesMan::WriteInteger(const QString& name, int value)
{
    return WriteString(name, QString::number(value));
}

// A value that is no number reads as 0.
bool TIniPreferencesMan::ReadInteger(const QString& name, int& value)
{
    QString text;
    if (!ReadString(name, text)) return false;
    bool ok = false;
    // A number too large for an int fails too, so "2147483648" reads as 0, as does "12,5".
    const int v = text.trimmed().toInt(&ok, 10);
    value = ok ? v : 0;
    return true;
}

bool TIniPreferencesMan::WriteFloat(const QString& name, double value)
{
    return WriteString(name, IniFloatText(value));
}

// A value that is no number reads as 0.
bool TIniPreferencesMan::ReadFloat(const QString& name, double& value)
{
    QString text;
    if (!ReadString(name, text)) return false;
    double v = 0;
    value = ParseIniFloat(text, v) ? v : 0;
    return true;
}

} // namespace kalvio
