// kalvio-cli info FILE...: the entry of each file, one JSON object per file.
#include <array>
#include <string>

#include <QFileInfo>

#include "media/fileprobe.h"
#include "cli.h"
#include "files/fileentry.h"
#include "files/entryprobe.h"
#include "text/datetime.h"

namespace kalvio::cli {

namespace {

// Gives the quoted date or a bare null. A value of 0 counts as no date and is not decoded.
std::string isoDate(TDateTime value)
{
    DateTimeParts p;
    if (value == 0 || !DecodeDateTime(value, p)) return "null";
    char buf[32];
    std::snprintf(buf, sizeof buf, "\"%04d-%02d-%02dT%02d:%02d:%02d\"", p.year, p.month, p.day, p.hour, p.minute,
                  p.second);
    return buf;
}

std::string number(double v)
{
    char buf[32];
    // Fifteen significant digits without trailing zeros: 25 stays 25, and 30000/1001 becomes
    // 29.97002997003.
    std::snprintf(buf, sizeof buf, "%.15g", v);
    return buf;
}

const char* boolean(bool b) { return b ? "true" : "false"; }

// A file that is not there keeps an empty entry; it is shown under its path, unreadable.
std::string entryJson(const TaviFichier& e, const QString& path, bool missing)
{
    std::string o = "{\"path\":" + jsonString(path);
    o += ",\"datecode\":" + isoDate(e.Datecode());
    o += ",\"datecode_text\":" + jsonString(e.DatecodeText());
    o += ",\"timecode_text\":" + jsonString(e.TimecodeText());
    o += ",\"codec\":" + jsonString(e.Codec());
    o += std::string(",\"is_dv\":") + boolean(e.IsDV());
    // A DV file whose type is 0 gives null, like a file that is not DV.
    o += ",\"dv_type\":" + (e.IsDV() && e.DVType() ? std::to_string(e.DVType()) : std::string("null"));
    o += std::string(",\"type2_iavs\":") + boolean(e.Type2Interleaved());
    o += std::string(",\"raw_dv\":") + boolean(e.IsRawDV());
    // Only 0 and 1 have a name here; any other system value gives null.
    o += std::string(",\"system\":") + (e.System() == 0 ? "\"PAL\"" : e.System() == 1 ? "\"NTSC\"" : "null");
    o += std::string(",\"wide\":") + boolean(e.IsWide());
    o += ",\"picture_text\":" + jsonString(e.PictureText());
    o += ",\"aspect_text\":" + jsonString(e.AspectText());
    o += ",\"width\":" + std::to_string(e.Width());
    o += ",\"height\":" + std::to_string(e.Height());
    o += ",\"duration\":" + std::to_string(e.Duration());
    o += ",\"duration_text\":" + jsonString(e.DurationText());
    o += ",\"frames\":" + std::to_string(e.FrameCount());
    o += ",\"fps\":" + number(e.FramesPerSecond());
    o += ",\"audio_text\":" + jsonString(e.AudioText());
    o += ",\"audio_format_text\":" + jsonString(e.AudioFormatText());
    o += ",\"audio_duration_text\":" + jsonString(e.AudioDurationText());
    // These three keys are present only for a file cut short, so a reader of the line must take
    // them as optional.
    if (e.CutShort()) {
        o += ",\"truncated\":" + jsonString(e.TruncatedText());
        o += ",\"readable_frames\":" + std::to_string(e.ReadableFrames());
        o += ",\"announced_frames\":" + std::to_string(e.AnnouncedFrames());
    }
    o += std::string(",\"has_scn\":") + boolean(e.HasSceneFile());
    o += std::string(",\"has_srt\":") + boolean(e.HasSubtitleFile());
    // U+00FF is the stem runInfo takes as the mark of an unreadable file; a missing file is given
    // it here without asking the entry.
    o += ",\"key_stem\":" + jsonString(missing ? QStringLiteral("\u00FF") : e.DatecodeStem());
    o += ",\"sort_keys\":{";
    bool first = true;
    // The keys come from SortIndexes() itself, so a sort order added there appears here with no
    // change to this function.
    for (const TSortIndex& index : SortIndexes()) {
        if (!first) o += ",";
        first = false;
        o += jsonString(index.key) + ":" + jsonString(e.SortText(index));
    }
    return o + "}}\n";
}

} // namespace

int runInfo(const QStringList& args)
{
    const TCommandWords words = splitAtDoubleDash(args);
    for (const QString& a : words.options)
        if (a.startsWith(QLatin1String("--"))) return usage(QStringLiteral("argument inattendu: %1").arg(a));
    // Files named before "--" come first, then those after it, each group in the order typed.
    const QStringList files = words.options + words.files;
    if (files.isEmpty()) return usage(QStringLiteral("fichier manquant"));

    static TdmList probe; // one probe module for the program's life
    // Set before the first entry is built and cleared after the loop, when each entry, local to
    // its turn, is gone.
    SetFileProbe(&probe);
    int status = EXIT_OK;
    for (const QString& arg : files) {
        // A word refused here gets an error but no JSON line, unlike a missing file, which gets
        // both.
        if (refuseUnreadable(arg)) {
            status = EXIT_FAILED;
            continue;
        }
        const QString path = QFileInfo(arg).absoluteFilePath();
        const TAfficherFichier entry(path);
        const bool missing = !QFileInfo::exists(path);
        std::fputs(entryJson(entry, path, missing).c_str(), stdout);
        // The object has already been printed by now; the error goes to stderr beside it, and the
        // loop carries on so that one bad file does not hide the others.
        if (missing || entry.DatecodeStem() == QStringLiteral("\u00FF")) {
            error(unreadableFile(path));
            status = EXIT_FAILED;
        }
    }
    std::fflush(stdout);
    SetFileProbe(nullptr);
    return status;
}

} // namespace kalvio::cli
