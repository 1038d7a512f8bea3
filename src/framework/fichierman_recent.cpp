// The document file manager's recent files, and the paths it proposes and shows.
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

#include "framework/fichierman.h"
#include "framework/nopeaction.h"
#include "framework/valueactions.h"

namespace kalvio {

namespace {

// The first `count` UTF-16 units of the text, one less when the cut would split a character
// written as a surrogate pair.
QString CutText(const QString& text, qsizetype count)
{
    // A negative count, as ShortenPath may pass for a small length, becomes 0.
    count = std::clamp<qsizetype>(count, 0, text.size());
    if (count > 0 && count < text.size() && text.at(count - 1).isHighSurrogate()) --count;
    return text.left(count);
}

} // namespace

// ---- recent files --------------------------------------------------------------------------

QStringList TFichierMan::RecentFiles() const
{
    // One text per place, empty ones included, so an index in this list is also the place's index.
    QStringList files;
    for (const TWidestringAction* a : recentName_) files << a->Value();
    return files;
}

void TFichierMan::SetRecent(int index, const QString& path)
{
    // Storing alone would leave the menu entry stale; Apply runs the callback that rebuilds it.
    recentName_[index]->StoreValue(path);
    recentName_[index]->Apply();
}

void TFichierMan::PromoteRecent()
{
    // An empty path would match the first unused place.
    if (currentPath_.isEmpty()) return;
    int at = static_cast<int>(RecentFiles().indexOf(currentPath_));
    if (at == 0) return;
    if (at < 0) at = kRecentCount - 1; // absent: the last one drops out
    // Runs from the bottom up so that each value is copied before it is overwritten. With a, b, c
    // and c promoted, place 2 takes b, place 1 takes a and place 0 takes c; places after the old
    // position do not move.
    for (int i = at; i > 0; --i) SetRecent(i, recentName_[i - 1]->Value());
    SetRecent(0, currentPath_);
}

void TFichierMan::RemoveRecent(const QString& path)
{
    if (path.isEmpty()) return;
    const int at = static_cast<int>(RecentFiles().indexOf(path));
    if (at < 0) return;
    // Closes the gap from the top down, then the last place is emptied.
    for (int i = at; i < kRecentCount - 1; ++i) SetRecent(i, recentName_[i + 1]->Value());
    SetRecent(kRecentCount - 1, QString());
}

void TFichierMan::UpdateRecentCaption(int index)
{
    const QString path = recentName_[index]->Value();
    // Shortened before "&" is doubled, so the cut cannot split a "&&" and the extra sign does not
    // count in the length.
    QString shown = ShortenPath(path, recentLength_);
    shown.replace(QLatin1Char('&'), QStringLiteral("&&")); // a path's "&" is no menu mnemonic
    recent_[index]->SetCaption(QString::number(index + 1) + QLatin1Char(' ') + shown);
    // A missing file is hidden but keeps its place, and shows again if it exists at a later
    // update.
    recent_[index]->setVisible(!path.isEmpty() && QFileInfo(path).isFile());
}

void TFichierMan::SetRecentLength(int length)
{
    recentLength_ = std::max(0, length);
    for (int i = 0; i < kRecentCount; ++i) UpdateRecentCaption(i);
}

// ---- paths ---------------------------------------------------------------------------------

QString TFichierMan::ShortenPath(const QString& path, int length)
{
    // Without a "/" this is -1, which gives an empty folder and the whole path as name.
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    QString folder = path.left(slash + 1); // with its final "/"
    QString name = path.mid(slash + 1);
    if (name.size() > length - 4) name = CutText(name, length - 4);
    const qsizetype folderRoom = length - name.size();
    // The ".../" comes on top of the length: "/docs/projects/report.txt" at 20 leaves 10 for the
    // folder and gives "/docs/proj.../report.txt", 24 characters.
    if (folder.size() > folderRoom) folder = CutText(folder, folderRoom) + QStringLiteral(".../");
    return folder + name;
}

QString TFichierMan::FileExtension(const QString& path)
{
    const qsizetype nameStart = path.lastIndexOf(QLatin1Char('/')) + 1;
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    // Covers no dot at all, a dot that starts the name and a dot in a folder, as in "/a.b/file".
    if (dot <= nameStart) return {};
    return path.mid(dot);
}

QString TFichierMan::NextFreeName(const QString& path)
{
    const auto occupied = [](const QString& p) {
        const QFileInfo info(p);
        return info.exists() || info.isSymLink();
    };
    if (!occupied(path)) return path;
    const QString extension = FileExtension(path);
    QString base = path.chopped(extension.size());
    static const QRegularExpression numbered(QStringLiteral("_[0-9]{3}$"));
    // Numbering restarts from the bare name: an occupied "a_002.txt" tries "a_001.txt" first, not
    // "a_002_001.txt".
    if (numbered.match(base.mid(base.lastIndexOf(QLatin1Char('/')) + 1)).hasMatch()) base.chop(4);
    for (int n = 1;; ++n) {
        // Three digits are a minimum; after 999 comes "_1000".
        const QString candidate = base + QStringLiteral("_%1").arg(n, 3, 10, QLatin1Char('0')) + extension;
        if (!occupied(candidate)) return candidate;
    }
}

QList<TFileFilter> TFichierMan::DialogFilters() const
{
    QList<TFileFilter> filters;
    const QStringList parts = filter_.split(QLatin1Char('|'));
    // Takes the parts in pairs: "Text|*.txt;*.md" gives one entry with two patterns. A last
    // description without patterns is dropped, and an empty filter gives no pair.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        TFileFilter f;
        f.description = parts[i].trimmed();
        for (const QString& pattern : parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts))
            if (!pattern.trimmed().isEmpty()) f.patterns << pattern.trimmed();
        if (!f.patterns.isEmpty()) filters << f;
    }
    // "*" and not "*.*": here a name without a dot is a file too.
    filters << TFileFilter{QStringLiteral("Tous fichiers (*.*)"), {QStringLiteral("*")}};
    return filters;
}

} // namespace kalvio
