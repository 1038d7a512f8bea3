// kalvio-cli health FILE...: the health of each DV file as one JSON line (damaged frames and their
// runs, audio errors, frames dropped by the capture, repeated timecodes, frames without their
// date); and the per-frame fields of `frames --damage`.
#include <string>

#include "avi/dvhealthscan.h"
#include "cli.h"
#include "cli_jsonline.h"

namespace kalvio::cli {

namespace {

// The result is a finished JSON value, a quoted text or a bare null, so callers add no quotes of
// their own.
std::string timecodeJson(bool has, const TDVTimecode& t)
{
    TJsonLine text;
    text.timecode(has, t);
    return text.str();
}

std::string datecodeJson(bool has, const TDVRecDateTime& d)
{
    TJsonLine text;
    text.datecode(has, d);
    return text.str();
}

const char* boolJson(bool value) { return value ? "true" : "false"; }

// {"0":1610,"7":10}: the STA values that occur, in hexadecimal, with their block counts.
template <typename Count> std::string staJson(const Count (&counts)[DV_STA_VALUES])
{
    // The opening brace alone makes the size 1, so the comma test holds from the second entry on;
    // counts that are all zero give {}.
    std::string out = "{";
    for (int v = 0; v < DV_STA_VALUES; ++v) {
        if (counts[v] == 0) continue;
        if (out.size() > 1) out += ',';
        // Even eight hexadecimal digits and a ten-digit count fit: with the quotes, the colon and
        // the terminator they take 22 bytes.
        char item[24];
        std::snprintf(item, sizeof item, "\"%X\":%u", v, unsigned(counts[v]));
        out += item;
    }
    return out + "}";
}

// Returns a fragment that starts with a comma, to go inside an object already begun. A frame that
// is not DV gets the same keys, all null, so a field added to one branch belongs in the other too.
std::string damageFields(const TDVFrameHealth& f)
{
    if (!f.isDV)
        return ",\"sta\":null,\"sta_sequences\":null,\"damaged_blocks\":null,\"unconcealed_blocks\":null,"
               "\"fully_concealed\":null,\"audio_errors\":null,\"recording_start\":null,\"dropped_before\":null,"
               "\"timecode_repeated\":null,\"timecode_break\":null,\"date_missing\":null";
    const TDVFrameDamage& d = f.damage;
    std::string out = ",\"sta\":" + staJson(d.sta) + ",\"sta_sequences\":[";
    // Only the first d.sequences entries are written; zero leaves an empty array.
    for (int s = 0; s < d.sequences; ++s) out += (s ? "," : "") + staJson(d.sequenceSta[s]);
    out += "],\"damaged_blocks\":" + std::to_string(d.damagedBlocks);
    out += ",\"unconcealed_blocks\":" + std::to_string(d.unconcealedBlocks);
    out += std::string(",\"fully_concealed\":") + boolJson(d.fullyConcealed);
    // Null tells audio that was not checked from audio checked and found to have 0 errors.
    out += ",\"audio_errors\":" + (d.audioChecked ? std::to_string(d.audioErrors) : std::string("null"));
    const TDVSequenceMarks& m = f.marks;
    out += std::string(",\"recording_start\":") + boolJson(m.recordingStart);
    out += ",\"dropped_before\":" + std::to_string(m.droppedBefore);
    out += std::string(",\"timecode_repeated\":") + boolJson(m.timecodeRepeated);
    out += std::string(",\"timecode_break\":") + boolJson(m.timecodeBreak);
    out += std::string(",\"date_missing\":") + boolJson(m.dateMissing);
    return out;
}

// Starts with a comma as well: both callers have already written a number into the object.
std::string placeFields(const TDVFramePlace& p)
{
    return ",\"timecode\":" + timecodeJson(p.hasTimecode, p.timecode)
           + ",\"datecode\":" + datecodeJson(p.hasDatecode, p.recDateTime);
}

std::string healthJson(const QString& path, const TDVHealth& h)
{
    std::string out = "{\"file\":" + jsonString(path);
    // Each call puts a comma first, which is right only because "file" is already in the object.
    // Names go out unescaped, so they must be plain literals.
    const auto field = [&out](const char* name, uint64_t value) {
        out += std::string(",\"") + name + "\":" + std::to_string(value);
    };
    field("frames", h.frames);
    field("other_frames", h.otherFrames);
    field("damaged_frames", h.damagedFrames);
    field("fully_concealed", h.fullyConcealed);
    field("damaged_blocks", h.damagedBlocks);
    field("unconcealed_blocks", h.unconcealedBlocks);
    field("audio_errors", h.audioErrors);
    field("dropped_frames", h.droppedFrames);
    field("repeated_timecodes", h.repeatedTimecodes);
    field("timecode_breaks", h.timecodeBreaks);
    field("date_missing", h.dateMissing);
    out += ",\"damaged_runs\":[";
    for (size_t i = 0; i < h.runs.size(); ++i) {
        const TDVDamagedRun& r = h.runs[i];
        // The timecode and datecode are those of the run's first frame; its last frame is given by
        // number only.
        out += (i ? ",{\"first\":" : "{\"first\":") + std::to_string(r.first.frame)
               + ",\"last\":" + std::to_string(r.last) + placeFields(r.first) + "}";
    }
    out += "],\"drops\":[";
    for (size_t i = 0; i < h.drops.size(); ++i) {
        const TDVDroppedFrames& d = h.drops[i];
        // A drop of 2 with 120 as its after.frame begins {"frame":120,"count":2 and goes on with
        // that frame's timecode and datecode.
        out += (i ? ",{\"frame\":" : "{\"frame\":") + std::to_string(d.after.frame)
               + ",\"count\":" + std::to_string(d.count) + placeFields(d.after) + "}";
    }
    return out + "]}";
}

} // namespace

int runFramesDamage(const QString& path, uint32_t from, uint32_t count)
{
    // The buffer is static because stdout goes on using it after this function returns. It must be
    // set before anything is written to the stream.
    static char outBuffer[1 << 16];
    std::setvbuf(stdout, outBuffer, _IOFBF, sizeof outBuffer);
    TDVHealthScanOptions options;
    options.from = from;
    options.count = count;
    options.onFrame = [](const TDVFrameHealth& f) {
        // The null pointer tells printFrameLine that the frame has no DV metadata; damageFields
        // makes the same choice from isDV.
        printFrameLine(stdout, f.frame, f.isDV ? &f.meta : nullptr, damageFields(f));
    };
    const TDVHealthScan scan = ScanDVHealth(path, options);
    // Flushing before the scan's result is looked at puts out the lines of the frames already
    // read, ahead of the error message.
    if (std::fflush(stdout) != 0) return EXIT_FAILED;
    if (!scan.ok) {
        error(scan.error);
        return EXIT_FAILED;
    }
    return EXIT_OK;
}

// All words are checked before a file is scanned, so a usage error leaves no partial output. After
// that a failing file only sets the exit status, and the files behind it still get their lines.
int runHealth(const QStringList& args)
{
    const TCommandWords words = splitAtDoubleDash(args);
    QStringList paths;
    for (const QString& a : words.options) {
        if (a.startsWith(QLatin1String("--"))) return usage(QStringLiteral("argument inattendu: %1").arg(a));
        paths << a;
    }
    paths << words.files;
    if (paths.isEmpty()) return usage(QStringLiteral("fichier manquant"));
    int status = EXIT_OK;
    for (const QString& path : paths) {
        if (refuseUnreadable(path)) {
            status = EXIT_FAILED;
            continue;
        }
        const TDVHealthScan scan = ScanDVHealth(path);
        if (!scan.ok) {
            error(QStringLiteral("Impossible de lire le fichier %1").arg(path));
            errorCause(scan.error);
            status = EXIT_FAILED;
            continue;
        }
        std::fprintf(stdout, "%s\n", healthJson(path, scan.health).c_str());
        // Flushed per file, so a line is out before the next scan starts and keeps its place among
        // the error messages.
        std::fflush(stdout);
    }
    return status;
}

} // namespace kalvio::cli
