/*
 * Cuts and merges scenes while keeping their numbered titles right. Both edits first turn the
 * titles back into templates, then change the frames and the list, and finally renumber and expand
 * the templates again. The templates have to be taken before the edit, because they are found by
 * matching the old number, duration and dates in the text. They sit in a vector parallel to the
 * list's entries, so an insertion or removal in one must be made at the same index in the other.
 */
#include "scenes/sceneedit.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <vector>

#include "files/settings.h"
#include "text/dateformat.h"

namespace kalvio {

namespace {

// Every occurrence of `value` as a whole word: no letter or digit just before or after it.
QString ReplaceWord(QString text, const QString& value, const QString& code)
{
    // An empty value would match at positions throughout the text and scatter the code over it.
    if (value.isEmpty()) return text;
    // The value is escaped to be matched literally. The lookarounds keep scene 1 from being found
    // inside "12".
    const QRegularExpression word(QStringLiteral("(?<![\\p{L}\\p{N}])") + QRegularExpression::escape(value)
                                      + QStringLiteral("(?![\\p{L}\\p{N}])"),
                                  QRegularExpression::CaseInsensitiveOption
                                      | QRegularExpression::UseUnicodePropertiesOption);
    return text.replace(word, code);
}

void ReplaceText(QString& text, const QString& value, const QString& code)
{
    // QString::replace with an empty search text would insert the code between the characters, so
    // a text the scene lacks is skipped.
    if (!value.isEmpty()) text.replace(value, code, Qt::CaseInsensitive);
}

struct TTemplates {
    QString title, subtitle;
};

std::vector<TTemplates> Unexpanded(const TSceneList& list, const TSceneVideo* video)
{
    std::vector<TTemplates> templates;
    for (int i = 0; i < list.Count(); ++i) {
        const TSceneClass& s = list.Scene(i);
        templates.push_back({UnexpandTitle(s.Title, s, video), UnexpandTitle(s.Subtitle, s, video)});
    }
    return templates;
}

// Numbers 1, 2, … with the titles expanded from their templates and the labels rewritten.
void Renumber(TSceneList& list, const std::vector<TTemplates>& templates, const TSceneVideo* video)
{
    // Needs one template per entry, in the same order.
    for (int i = 0; i < list.Count(); ++i) {
        TSceneClass& s = list.Scene(i);
        s.Number = i + 1;
        // Comes after the new number is set, since %N reads it; the label below is built from both
        // the number and the new title.
        s.Title = ExpandTitle(templates[size_t(i)].title, s, video);
        s.Subtitle = ExpandTitle(templates[size_t(i)].subtitle, s, video);
        list.Entries[size_t(i)].Label = s.Label();
    }
    list.Modified = true;
}

} // namespace

QString UnexpandTitle(const QString& text, const TSceneClass& scene, const TSceneVideo* video)
{
    const QString number = QString::number(scene.Number);
    QString out = ReplaceWord(text, number, QStringLiteral("%N"));
    // The whole-word step leaves "Scène3" alone because a letter stands before the digit, hence
    // this second form.
    out = ReplaceWord(out, QStringLiteral("Scène") + number, QStringLiteral("Scène%N"));
    const double fps = video ? video->FramesPerSecond : 0;
    // A title does not tell which duration format it was expanded with, so the three are tried in
    // turn.
    for (int format = 0; format <= 2; ++format)
        ReplaceText(out, SceneDurationText(scene.Length(), fps, format), QStringLiteral("%U"));
    ReplaceText(out, scene.DatecodeText, QStringLiteral("%D"));
    // The date may have been written in another format than the one now in DatecodeText, so two
    // more are tried. A zero datecode means there is no date to look for.
    if (scene.Datecode > 0) {
        ReplaceText(out, FormatDateTimeOr(QStringLiteral("ddddd tt"), scene.Datecode, QString()), QStringLiteral("%D"));
        ReplaceText(out, FormatDateTimeOr(QStringLiteral("dddddd tt"), scene.Datecode, QString()),
                    QStringLiteral("%D"));
    }
    if (video) {
        const QFileInfo info(video->FullPath);
        QString folder = info.path();
        // The slash is added as in ExpandTitle, so that %P takes back exactly the text it had
        // produced.
        if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
        ReplaceText(out, info.completeBaseName(), QStringLiteral("%F"));
        ReplaceText(out, folder, QStringLiteral("%P"));
        if (!info.suffix().isEmpty()) ReplaceText(out, QStringLiteral(".") + info.suffix(), QStringLiteral("%E"));
    }
    ReplaceText(out, scene.TimecodeText, QStringLiteral("%T"));
    if (video) {
        ReplaceText(out, video->Codec, QStringLiteral("%C"));
        ReplaceText(out, video->PictureText, QStringLiteral("%I"));
        ReplaceText(out, video->AudioText, QStringLiteral("%A"));
    }
    return out;
}

int InsertSceneAt(TSceneList& list, int32_t position, const TSceneVideo* video)
{
    int found = -1;
    for (int i = 0; i < list.Count() && found < 0; ++i) {
        const TSceneClass& s = list.Scene(i);
        if (s.StartFrame == position) return -1;
        // Strict on both sides, so both halves keep at least one frame: 0-100 cut at 40 becomes
        // 0-40 and 40-100.
        if (s.StartFrame < position && position < s.EndFrame) found = i;
    }
    if (found < 0) return -1;
    std::vector<TTemplates> templates = Unexpanded(list, video);
    TSceneClass& cut = list.Scene(found);
    const int32_t oldEnd = cut.EndFrame;
    cut.EndFrame = position;
    auto added = std::make_unique<TSceneClass>(position, oldEnd, video);
    // The answer is ignored on purpose of the list: without a hook the new scene stays in with its
    // blank picture and no datecode.
    PrepareScene(*added);
    TSceneEntry entry;
    entry.Scene = std::move(added);
    list.Entries.insert(list.Entries.begin() + found + 1, std::move(entry));
    // A reference into the vector about to grow: the new pair is built from it before the
    // insertion moves anything, and it must not be used afterwards.
    const TTemplates& from = templates[size_t(found)];
    templates.insert(templates.begin() + found + 1, {from.title + QStringLiteral(" <<"), from.subtitle});
    Renumber(list, templates, video);
    return found + 1;
}

bool DeleteScene(TSceneList& list, int index, const TSceneVideo* video)
{
    // Index 0 is refused because there is no scene before it to take over its frames.
    if (index <= 0 || index >= list.Count()) return false;
    std::vector<TTemplates> templates = Unexpanded(list, video);
    TSceneClass& before = list.Scene(index - 1);
    // Read before the entry is erased. 0-40 followed by 40-100 becomes 0-100, and the title of the
    // removed scene is dropped.
    before.EndFrame = list.Scene(index).EndFrame;
    const double fps = video ? video->FramesPerSecond : 0;
    // These texts are stored in the scene, and Renumber rewrites just titles and labels, so they
    // are refreshed here.
    before.ComputeDurationText(fps);
    before.ComputeStartEndTexts(fps);
    list.Entries.erase(list.Entries.begin() + index);
    templates.erase(templates.begin() + index);
    Renumber(list, templates, video);
    return true;
}

} // namespace kalvio
