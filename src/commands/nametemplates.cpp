/*
 * Works out file paths and overlay lines as text; the disk is asked only through the existence
 * test. For a rename, the rule gives a template, the entry's texts take the place of its codes,
 * the result is cleaned and put behind the entry's folder, and UniquePath then numbers it if it is
 * taken. Shortening goes the other way, cutting "_" suffixes off the end of the name before it
 * looks for a free path. Both rest on one definition of where an extension starts.
 */
#include "commands/nametemplates.h"

#include <QFileInfo>

#include <cmath>
#include <cstdint>

#include "commands/shellservices.h"
#include "files/fileentry.h"
#include "files/settings.h"
#include "text/dateformat.h"

namespace kalvio {

namespace {

constexpr QChar kSeparator = QLatin1Char('/');

// Index of the extension's dot, or -1. The dot must come after the last "/", so in "/a.b/c" the
// dot at 2 loses to the "/" at 4 and the file has no extension. With neither present both searches
// give -1, and -1 > -1 is false.
qsizetype ExtensionStart(const QString& path)
{
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    return dot > path.lastIndexOf(kSeparator) ? dot : -1;
}

// Characters a file name may not hold, and what takes their place.
QString CleanName(QString name)
{
    // One character for one, in place: "12:30" becomes "12.30" and the length stays.
    for (QChar& c : name) {
        switch (c.unicode()) {
        case '<':
        case '>':
        case '"':
        case '/':
        case '\\':
        case '|': c = QLatin1Char('_'); break;
        case ':': c = QLatin1Char('.'); break;
        default: break;
        }
    }
    // A name that would stand for the folder itself or its parent.
    if (name.isEmpty()) return QStringLiteral("_");
    // Comes after the replacements because they can produce such a name: ":" has just become "."
    // and ends up as "_".
    if (name == QLatin1String(".") || name == QLatin1String("..")) name.fill(QLatin1Char('_'));
    return name;
}

// Replaces "%" followed by a code letter (any case) with what `value` gives for it. The texts put
// in are never read again for codes. `value` answers false for a letter it does not know (the two
// characters then stay) and may set `failed`.
template <typename Value> QString ReplaceCodes(const QString& tmpl, Value value)
{
    QString out;
    out.reserve(tmpl.size() + 32);
    for (qsizetype i = 0; i < tmpl.size(); ++i) {
        const QChar c = tmpl[i];
        // A "%" at the very end has no letter after it and is copied as it is.
        if (c == QLatin1Char('%') && i + 1 < tmpl.size()) {
            QString text;
            // A character outside Latin-1 arrives as 0, which matches no code. There is no escape
            // for "%": in "%%F" the first one is copied, then "%F" is replaced.
            if (value(tmpl[i + 1].toUpper().toLatin1(), text)) {
                out += text;
                // Passes the code letter; the loop's own step passes the "%".
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

} // namespace

// ---- path parts ----------------------------------------------------------------------------

QString PathExtension(const QString& path)
{
    // A name whose only dot comes first, such as ".avi", is all extension, and PathBaseName then
    // gives an empty text.
    const qsizetype start = ExtensionStart(path);
    return start < 0 ? QString() : path.mid(start);
}

// Without a "/" the search gives -1, so this takes 0 characters and PathFileName, which uses the
// same sum, takes the whole path. Folder and file name thus join up to the path again.
QString PathFolder(const QString& path) { return path.left(path.lastIndexOf(kSeparator) + 1); }

QString PathFileName(const QString& path) { return path.mid(path.lastIndexOf(kSeparator) + 1); }

QString PathBaseName(const QString& path)
{
    const QString name = PathFileName(path);
    return name.left(name.size() - PathExtension(name).size());
}

QString ChangeExtension(const QString& path, const QString& text)
{
    // A path without an extension is not cut and gets the text at its end. "clip.avi" with
    // "_type1.avi" gives "clip_type1.avi".
    const qsizetype start = ExtensionStart(path);
    return (start < 0 ? path : path.left(start)) + text;
}

bool PathExists(const QString& path)
{
    // exists() follows a link and answers false when its target is gone; isSymLink still sees the
    // link, whose name is taken all the same.
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// ---- destinations --------------------------------------------------------------------------

QString ConversionDestination(const QString& source, const QString& suffix, bool sameFolder, const QString& saveFolder)
{
    if (sameFolder) return ChangeExtension(source, suffix);
    QString folder = saveFolder.isEmpty() ? DocumentsFolder() : saveFolder;
    if (!folder.endsWith(kSeparator)) folder += kSeparator;
    // Only the file name of the source goes along: "/a/clip.avi" with "_type1.avi" and the folder
    // "/out" gives "/out/clip_type1.avi".
    return folder + ChangeExtension(PathFileName(source), suffix);
}

QString ConversionDestination(const QString& source, const QString& suffix)
{
    const TSettings& s = Settings();
    return ConversionDestination(source, suffix, s.SameFolder(), s.DossierSave());
}

QString TimeShiftSuffix(double days)
{
    // NaN and the infinities count as no shift, since they could not be turned into whole
    // milliseconds below. No shift prints no unit at all: "_(+).avi".
    if (!std::isfinite(days)) days = 0;
    const bool negative = days < 0;
    // Far beyond any clock error, and still exact in milliseconds.
    constexpr double kLimit = 1e9;
    // The sign is printed apart, so the split below deals with positive numbers only. At the limit
    // the product is 8.64e16 milliseconds, which fits in 64 bits.
    const double magnitude = std::fmin(std::fabs(days), kLimit);

    constexpr int64_t msPerDay = 86400000;
    // Rounded once, before the split, so that a tiny error in `days` cannot turn 30mn into
    // 29mn59s. A shift of 26.5 hours gives 95400000 ms: 1 day, and 9000000 ms left for 2 hours, 30
    // minutes and 0 seconds.
    const int64_t ms = std::llround(magnitude * double(msPerDay));
    const int64_t whole = ms / msPerDay;
    const int64_t inDay = ms % msPerDay;
    const int64_t hours = inDay / 3600000, minutes = inDay / 60000 % 60, seconds = inDay / 1000 % 60;

    QString text;
    if (whole > 0) text += QString::number(whole) + QStringLiteral("jours");
    if (hours != 0) text += QString::number(hours) + QLatin1Char('h');
    if (minutes != 0) text += QString::number(minutes) + QStringLiteral("mn");
    if (seconds != 0) text += QString::number(seconds) + QLatin1Char('s');
    return QStringLiteral("_(") + (negative ? QLatin1Char('-') : QLatin1Char('+')) + text + QStringLiteral(").avi");
}

QString UniquePath(const QString& path, const TPathExists& exists)
{
    const QString extension = PathExtension(path);
    QString candidate = path;
    // Each candidate starts again from `path`, so the numbers do not pile up: "a_1.avi", then
    // "a_2.avi", not "a_1_2.avi". The loop ends only when `exists` answers false.
    for (int n = 1; exists(candidate); ++n)
        candidate = ChangeExtension(path, QLatin1Char('_') + QString::number(n) + extension);
    return candidate;
}

// ---- name templates ------------------------------------------------------------------------

TNameFields NameFields(const TaviFichier& entry)
{
    TNameFields f;
    f.folder = entry.Folder();
    f.baseName = entry.BaseName();
    f.extension = entry.Extension();
    f.datecode = entry.Datecode() + entry.DisplayShift();
    f.timecode = entry.TimecodeText();
    f.codec = entry.Codec();
    f.picture = entry.PictureText();
    f.aspect = entry.AspectText();
    f.audio = entry.AudioText();
    f.duration = entry.DurationText();
    return f;
}

QString ExpandNameTemplate(const QString& tmpl, const QString& dateFormat, const TNameFields& f)
{
    // Set from inside the lambda, whose return value only tells whether the letter is a code. The
    // name built so far is then dropped, so no name comes out with its date missing.
    bool failed = false;
    const QString name = ReplaceCodes(tmpl, [&](char code, QString& text) {
        switch (code) {
        case 'F': text = f.baseName; return true;
        case 'E': text = f.extension; return true;
        case 'D':
            if (!FormatDateTime(dateFormat, f.datecode, text)) failed = true;
            return true;
        case 'T': text = f.timecode; return true;
        case 'C': text = f.codec; return true;
        case 'I': text = f.picture + f.aspect; return true;
        case 'A': text = f.audio; return true;
        case 'U': text = f.duration; return true;
        default: return false;
        }
    });
    if (failed) return {};
    // The folder is added after the cleaning, which would turn its "/" into "_". A "/" printed by
    // the date or held by the template does become "_", so the file cannot leave its folder.
    return f.folder + CleanName(name);
}

QString ExpandNameTemplate(const QString& tmpl, const QString& dateFormat, const TaviFichier& entry)
{
    return ExpandNameTemplate(tmpl, dateFormat, NameFields(entry));
}

// No cleaning here: the result is a text to show, not a path, and the "/" of a folder stays.
QString ExpandOverlayTemplate(const QString& tmpl, int line, const TNameFields* fields)
{
    if (!fields) return tmpl;
    const TNameFields& f = *fields;
    return ReplaceCodes(tmpl, [&](char code, QString& text) {
        switch (code) {
        case 'D': text = QStringLiteral("%D") + QString::number(line); return true;
        case 'F': text = f.baseName; return true;
        case 'E': text = f.extension; return true;
        case 'P': text = f.folder; return true;
        case 'C': text = f.codec; return true;
        case 'I': text = f.picture + f.aspect; return true;
        case 'A': text = f.audio; return true;
        case 'U': text = f.duration; return true;
        // "%T" has no case above, so it ends here and stays in the line for the overlay.
        default: return false;
        }
    });
}

// The two overloads differ only in the type of the last pointer, so a bare nullptr would be
// ambiguous: pass a typed one.
QString ExpandOverlayTemplate(const QString& tmpl, int line, const TaviFichier* entry)
{
    if (!entry) return tmpl;
    const TNameFields fields = NameFields(*entry);
    return ExpandOverlayTemplate(tmpl, line, &fields);
}

TNameTemplate RuleTemplate(TNameRule rule, const TSettingValues& s)
{
    switch (rule) {
    case TNameRule::AjouterDatecode:
        return {s.DatecodeAvant ? QStringLiteral("%D_%F%E") : QStringLiteral("%F_%D%E"), s.FormatAjouterDatecode};
    case TNameRule::AjouterTimecode:
        // Needs no date format, as neither template holds %D.
        return {s.TimecodeAvant ? QStringLiteral("%F_%T%E") : QStringLiteral("%T_%F%E"), QString()};
    case TNameRule::Renommer: return {s.TemplateRenommer, s.FormatRenommer};
    }
    // A rule added to the enum needs a case above; without one it would get this empty template,
    // which expands to the name "_".
    return {};
}

QString RenameDestination(TNameRule rule, const TaviFichier& entry, const TSettingValues& settings,
                          const TPathExists& exists)
{
    const TNameTemplate t = RuleTemplate(rule, settings);
    const QString path = ExpandNameTemplate(t.tmpl, t.dateFormat, entry);
    // An empty path means that the date could not be printed. It goes back as it is, so that the
    // caller can tell it from a real path.
    return path.isEmpty() ? QString() : UniquePath(path, exists);
}

// ---- shortening ----------------------------------------------------------------------------

namespace {

// Expects the text as LastCut gives it, trimmed and in lower case, because the comparison is
// exact. Anything between parentheses counts too, which covers what TimeShiftSuffix adds.
bool IsProgramSuffix(const QString& s)
{
    static const char* const kSuffixes[] = {"type2", "type1", "in", "ntsc", "pal",
                                            "16x9",  "4x3",   "am", "pm",   "dvtype2"};
    for (const char* suffix : kSuffixes)
        if (s == QLatin1String(suffix)) return true;
    return s.startsWith(QLatin1Char('(')) && s.endsWith(QLatin1Char(')'));
}

// Position of the first letter a to z, -1 when there is none.
qsizetype FirstLetter(const QString& s)
{
    for (qsizetype i = 0; i < s.size(); ++i)
        if (s[i] >= QLatin1Char('a') && s[i] <= QLatin1Char('z')) return i;
    return -1;
}

// The path split for shortening: the path without the extension of its file name, and that
// extension as written.
struct TShortenParts {
    QString stem, extension;
    qsizetype nameStart = 0; // where the file name begins in `stem`
};

TShortenParts SplitForShortening(const QString& path)
{
    TShortenParts p;
    p.extension = PathExtension(path);
    p.stem = path.left(path.size() - p.extension.size());
    // Stays right while the stem is being shortened, since LastCut only returns cuts that lie
    // after it.
    p.nameStart = p.stem.lastIndexOf(kSeparator) + 1;
    return p;
}

// The last "_" of the file name where a cut leaves a name: something before it, and not a name
// that with the extension would be "." or "..". -1 when there is none. `suffix` receives the
// trimmed, lower-case text after it.
qsizetype LastCut(const TShortenParts& p, QString& suffix)
{
    const qsizetype cut = p.stem.lastIndexOf(QLatin1Char('_'));
    // Covers three cases at once: no "_" at all (-1), the last one in a folder's name, and one
    // that opens the file name, where a cut would leave nothing before the extension.
    if (cut <= p.nameStart) return -1;
    // The extension has to be part of the test: "._in." has the extension ".", and cutting "_in"
    // would leave "..".
    const QString rest = p.stem.mid(p.nameStart, cut - p.nameStart) + p.extension;
    if (rest == QLatin1String(".") || rest == QLatin1String("..")) return -1;
    suffix = p.stem.mid(cut + 1).trimmed().toLower();
    return cut;
}

} // namespace

QString ShortenPath(const QString& path, const TPathExists& exists)
{
    TShortenParts p = SplitForShortening(path);
    QString suffix;
    // Takes one suffix off per turn and looks again at what is left, until one has to stay:
    // "clip_in_type2.avi" becomes "clip_in.avi", then "clip.avi".
    for (qsizetype cut = LastCut(p, suffix); cut >= 0; cut = LastCut(p, suffix)) {
        const qsizetype letter = FirstLetter(suffix);
        // Besides the known suffixes, a text without letters goes ("2003-05-01", or nothing after
        // the "_"), and so does one whose only letter a to z is its last character ("45s", "b").
        // "12h30" stays, its letter being at 2 of 5 characters, and so does "holiday".
        const bool removable = IsProgramSuffix(suffix) || letter < 0 || letter == suffix.size() - 1;
        if (!removable) break;
        p.stem.truncate(cut);
    }
    QString candidate = p.stem;
    // Numbers go on the shortened stem: "clip_type2.avi" becomes "clip_1.avi" when "clip.avi" is
    // taken.
    for (int n = 1; exists(candidate + p.extension); ++n) candidate = p.stem + QLatin1Char('_') + QString::number(n);
    return candidate + p.extension;
}

bool CanShortenPath(const QString& path)
{
    const TShortenParts p = SplitForShortening(path);
    QString suffix;
    if (LastCut(p, suffix) < 0) return false;
    if (IsProgramSuffix(suffix)) return true;
    const qsizetype letter = FirstLetter(suffix);
    // Stricter than the loop in ShortenPath: a suffix without any letter is not offered.
    // "a_2003.avi" gives false here, while "a_2003_in.avi" gives true and then loses both
    // suffixes.
    return letter >= 0 && letter == suffix.size() - 1;
}

QString ShortenName(const TaviFichier& entry, const TPathExists& exists)
{
    return ShortenPath(entry.FullPath(), exists);
}

bool CanShortenName(const TaviFichier& entry) { return CanShortenPath(entry.FullPath()); }

} // namespace kalvio
