// kalvio-cli frames FILE [--from N] [--count N] [--damage]: the packs of every DV frame, one JSON line
// each; with --damage also what its blocks and the frames around it tell of its damage.
#include <string>
#include <vector>

#include "avi/dvframereader.h"
#include "cli.h"
#include "cli_jsonline.h"
#include "dv/dvframemeta.h"

namespace kalvio::cli {

// Each key is written whether or not m is null, so lines differ only in their values and in what
// extra adds.
void printFrameLine(std::FILE* out, uint32_t number, const DVFrameMeta* m, const std::string& extra)
{
    TJsonLine line;
    line.text("{\"frame\":");
    line.number(number);
    line.text(",\"datecode\":");
    // The empty value stands in when m is null, so that m is not dereferenced; the flag passed
    // before it is then false.
    line.datecode(m && m->hasDatecode, m ? m->recDateTime : TDVRecDateTime{});
    line.text(",\"timecode\":");
    line.timecode(m && m->hasTimecode, m ? m->timecode : TDVTimecode{});
    line.text(",\"wide\":");
    // Three outcomes: true, false, or null when the frame does not tell.
    line.text(m && m->hasWide ? (m->wide ? "true" : "false") : "null");
    line.text(",\"system\":");
    line.text(m && m->hasSystem ? (m->is525 ? "\"525/60\"" : "\"625/50\"") : "null");
    if (m && m->hasAudio) {
        line.text(",\"audio_rate\":");
        line.number(m->audio.sampleRate);
        line.text(",\"audio_bits\":");
        line.number(m->audio.bitsPerSample);
        line.text(",\"audio_channels\":");
        line.number(m->audio.channels);
    } else {
        line.text(",\"audio_rate\":null,\"audio_bits\":null,\"audio_channels\":null");
    }
    line.text(extra);
    line.text("}\n");
    line.write(out);
}

// All words are parsed before anything is opened, so options may come in any order and on either
// side of the file name.
int runFrames(const QStringList& args)
{
    QString path;
    // The default count is the largest 32-bit value, so without --count the loop in practice runs
    // until the reader has no more frames.
    uint32_t from = 0, count = 0xFFFFFFFF;
    bool damage = false;
    const TCommandWords words = splitAtDoubleDash(args);
    const QStringList& options = words.options;
    for (int i = 0; i < options.size(); ++i) {
        const QString& a = options[i];
        if (a == QLatin1String("--from") || a == QLatin1String("--count")) {
            if (i + 1 >= options.size()) return usage(QStringLiteral("valeur manquante après %1").arg(a));
            uint32_t& target = a == QLatin1String("--from") ? from : count;
            // The index has already moved on to the value when the message is built, so options[i]
            // there is the bad text, not the option's name.
            if (!parseCount(options[++i], target))
                return usage(QStringLiteral("nombre invalide pour %1: %2").arg(a, options[i]));
        } else if (a == QLatin1String("--damage")) {
            damage = true;
        } else if (a.startsWith(QLatin1String("--")) || !path.isEmpty()) {
            return usage(QStringLiteral("argument inattendu: %1").arg(a));
        } else {
            path = a;
        }
    }
    // Names after "--" are not tested for a leading dash, but the limit of one file holds across
    // both lists.
    for (const QString& file : words.files) {
        if (!path.isEmpty()) return usage(QStringLiteral("argument inattendu: %1").arg(file));
        path = file;
    }
    if (path.isEmpty()) return usage(QStringLiteral("fichier manquant"));
    if (refuseUnreadable(path)) return EXIT_FAILED;
    // Decided only here, so that a --from or --count written after --damage still counts.
    if (damage) return runFramesDamage(path, from, count);

    TDVFrameReader reader;
    if (!reader.open(path)) {
        error(reader.lastError());
        return EXIT_FAILED;
    }
    // Static because stdout goes on using the buffer after this function returns, up to the flush
    // at exit. setvbuf has to come before the first output to the stream.
    static char outBuffer[1 << 16];
    std::setvbuf(stdout, outBuffer, _IOFBF, sizeof outBuffer);
    // A count of 0, or a start the reader cannot seek to, prints no line and ends with status 0.
    if (count == 0 || !reader.seek(from)) return EXIT_OK;

    // Packs are read from the first DIF sequence alone unless they are missing there.
    std::vector<uint8_t> buffer(DV_FRAME_SIZE_625);
    DVFrameLocation loc;
    uint32_t number = from;
    // The count is tested first, so no frame beyond the last one wanted is fetched. With --from
    // 100 --count 3 the lines are numbered 100, 101 and 102.
    for (uint32_t done = 0; done < count && reader.next(loc); ++done, ++number) {
        DVFrameMeta meta;
        const TPackRead got = ReadFramePacks(reader, loc, buffer.data(), meta);
        // A read failure ends the run, though the lines of earlier frames are still printed. A
        // frame that is not DV does not stop it: it keeps its number and gets null fields.
        if (got == TPackRead::Failed) {
            error(QStringLiteral("Impossible de lire la trame %1 de %2").arg(number).arg(path));
            return EXIT_FAILED;
        }
        printFrameLine(stdout, number, got == TPackRead::NotDV ? nullptr : &meta);
    }
    // With full buffering a write error, such as a full disk, may show only at this flush, so its
    // result decides the exit status.
    if (std::fflush(stdout) != 0) return EXIT_FAILED;
    return EXIT_OK;
}

} // namespace kalvio::cli
