// kalvio-cli frames FILE [--from N] [--count N] [--damage]: the packs of every DV frame, one JSON line
// each; with --damage also what its blocks and the frames around it tell of its damage.
#include <vector>

#include "avi/dvframereader.h"
#include "cli.h"
#include "dv/dvframemeta.h"

namespace kalvio::cli {

void printFrameLine(std::FILE* out, uint32_t number, const DVFrameMeta* m, const std::string& extra)
{
    char date[32] = "null", tc[24] = "null";
    if (m && m->hasDatecode) {
        const TDVRecDateTime& d = m->recDateTime;
        std::snprintf(date, sizeof date, "\"%04d-%02u-%02uT%02u:%02u:%02u\"", int(d.year), d.month, d.day, d.hour,
                      d.minute, d.second);
    }
    if (m && m->hasTimecode) {
        const TDVTimecode& t = m->timecode;
        std::snprintf(tc, sizeof tc, "\"%02u:%02u:%02u:%02u\"", t.hours, t.minutes, t.seconds, t.frames);
    }
    const char* wide = m && m->hasWide ? (m->wide ? "true" : "false") : "null";
    const char* system = m && m->hasSystem ? (m->is525 ? "\"525/60\"" : "\"625/50\"") : "null";
    if (m && m->hasAudio)
        std::fprintf(out,
                     "{\"frame\":%u,\"datecode\":%s,\"timecode\":%s,\"wide\":%s,\"system\":%s,"
                     "\"audio_rate\":%u,\"audio_bits\":%u,\"audio_channels\":%u%s}\n",
                     number, date, tc, wide, system, m->audio.sampleRate, m->audio.bitsPerSample, m->audio.channels,
                     extra.c_str());
    else
        std::fprintf(out,
                     "{\"frame\":%u,\"datecode\":%s,\"timecode\":%s,\"wide\":%s,\"system\":%s,"
                     "\"audio_rate\":null,\"audio_bits\":null,\"audio_channels\":null%s}\n",
                     number, date, tc, wide, system, extra.c_str());
}

int runFrames(const QStringList& args)
{
    QString path;
    uint32_t from = 0, count = 0xFFFFFFFF;
    bool damage = false;
    const TCommandWords words = splitAtDoubleDash(args);
    const QStringList& options = words.options;
    for (int i = 0; i < options.size(); ++i) {
        const QString& a = options[i];
        if (a == QLatin1String("--from") || a == QLatin1String("--count")) {
            if (i + 1 >= options.size()) return usage(QStringLiteral("valeur manquante après %1").arg(a));
            uint32_t& target = a == QLatin1String("--from") ? from : count;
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
    for (const QString& file : words.files) {
        if (!path.isEmpty()) return usage(QStringLiteral("argument inattendu: %1").arg(file));
        path = file;
    }
    if (path.isEmpty()) return usage(QStringLiteral("fichier manquant"));
    if (refuseUnreadable(path)) return EXIT_FAILED;
    if (damage) return runFramesDamage(path, from, count);

    TDVFrameReader reader;
    if (!reader.open(path)) {
        error(reader.lastError());
        return EXIT_FAILED;
    }
    static char outBuffer[1 << 16];
    std::setvbuf(stdout, outBuffer, _IOFBF, sizeof outBuffer);
    if (count == 0 || !reader.seek(from)) return EXIT_OK;

    // Packs are read from the first DIF sequence alone unless they are missing there.
    std::vector<uint8_t> buffer(DV_FRAME_SIZE_625);
    DVFrameLocation loc;
    uint32_t number = from;
    for (uint32_t done = 0; done < count && reader.next(loc); ++done, ++number) {
        DVFrameMeta meta;
        const TPackRead got = ReadFramePacks(reader, loc, buffer.data(), meta);
        if (got == TPackRead::Failed) {
            error(QStringLiteral("Impossible de lire la trame %1 de %2").arg(number).arg(path));
            return EXIT_FAILED;
        }
        printFrameLine(stdout, number, got == TPackRead::NotDV ? nullptr : &meta);
    }
    if (std::fflush(stdout) != 0) return EXIT_FAILED;
    return EXIT_OK;
}

} // namespace kalvio::cli
