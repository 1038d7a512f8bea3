// kalvio-cli avi FILE: what the AVI header reader finds, as one JSON object.
#include <string>

#include <QFileInfo>

#include "avi/aviinfo.h"
#include "avi/riff.h"
#include "cli.h"

namespace kalvio::cli {

// The whole object is built in memory and printed at once. A file that opens but is not valid AVI
// still gets its JSON, with "valid" false, before the error and exit status 1; bad usage, an
// unreadable name or a missing file prints no JSON.
int runAvi(const QStringList& args)
{
    const TCommandWords words = splitAtDoubleDash(args);
    const QStringList files = words.options + words.files;
    // With exactly one word in all, options holds at most that word, so testing options[0] is
    // enough. A name beginning with "--" is therefore accepted only after a "--".
    if (files.size() != 1 || (!words.options.isEmpty() && words.options[0].startsWith(QLatin1String("--"))))
        return usage(QStringLiteral("un seul fichier attendu"));
    const QString& path = files[0];
    if (refuseUnreadable(path)) return EXIT_FAILED;
    if (!QFileInfo(path).isFile()) {
        error(QStringLiteral("Impossible d'ouvrir le fichier %1").arg(path));
        return EXIT_FAILED;
    }
    const TFriendlyAviParam avi(path);
    std::string out = "{\"valid\":";
    out += avi.valid() ? "true" : "false";
    out += ",\"streams\":[";
    for (size_t i = 0; i < avi.streams().size(); ++i) {
        const TAvistream& s = avi.streams()[i];
        // The comma goes before each stream but the first, so no streams gives "[]".
        if (i) out += ",";
        out += "{\"type\":" + jsonBytes(riff::fourccText(s.type()))
               + ",\"handler\":" + jsonBytes(riff::fourccText(s.handler())) + ",\"scale\":" + std::to_string(s.scale())
               + ",\"rate\":" + std::to_string(s.rate()) + ",\"length\":" + std::to_string(s.length())
               + ",\"has_index\":" + (s.hasIndex() ? "true" : "false") + "}";
    }
    out += "],\"video_stream\":" + std::to_string(avi.videoStreamIndex());
    out += ",\"audio_stream\":" + std::to_string(avi.audioStreamIndex());
    out += ",\"index_kind\":" + std::to_string(avi.indexKind());
    // The std::string is needed: without it this would add two plain char pointers, which does not
    // compile.
    out += std::string(",\"has_extended_header\":") + (avi.hasExtendedHeader() ? "true" : "false");
    out += std::string(",\"cut_short\":") + (avi.cutShort() ? "true" : "false");
    out += ",\"total_frames\":" + std::to_string(avi.mainHeader().totalFrames());
    // The codec is asked for only when there is a video stream; otherwise the field is null.
    out += ",\"codec\":" + (avi.videoStreamIndex() >= 0 ? jsonBytes(avi.videoCodec()) : std::string("null"));
    out += "}\n";
    std::fputs(out.c_str(), stdout);
    if (!avi.valid()) {
        error(QStringLiteral("%1 n'est pas un fichier AVI valide").arg(path));
        return EXIT_FAILED;
    }
    return EXIT_OK;
}

} // namespace kalvio::cli
