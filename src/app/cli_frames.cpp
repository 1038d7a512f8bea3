// kalvio-cli frames FILE [--from N] [--count N] [--damage]: the packs of every DV frame, one JSON line
// each; with --damage also what its blocks and the frames around it tell of its damage.
#include <string>
#include <vector>

#include "avi/dvframereader.h"
#include "cli.h"
#include "dv/dvframemeta.h"

namespace kalvio::cli {

namespace {

// One JSON line is built in a buffer of its own and written with one call: per frame, the
// formatting of stdio took longer than reading the frame's packs.
class TLine {
public:
    TLine() { buffer_.reserve(256); }
    void text(const char* s)
    {
        while (*s) put(*s++);
    }
    void text(const std::string& s) { text(s.c_str()); }
    // The digits of v, zeros in front up to width, as printf's "%0*u".
    void number(uint32_t v, int width = 1)
    {
        char digits[10];
        int n = 0;
        do {
            digits[n++] = char('0' + v % 10);
            v /= 10;
        } while (v != 0);
        for (int i = n; i < width; ++i) put('0');
        while (n > 0) put(digits[--n]);
    }
    // As printf's "%04d": the sign counts in the width.
    void signedNumber(int32_t v, int width)
    {
        if (v >= 0) return number(uint32_t(v), width);
        put('-');
        number(uint32_t(0) - uint32_t(v), width - 1);
    }
    // A separator, then v on two digits at least.
    void field(char separator, uint32_t v)
    {
        put(separator);
        number(v, 2);
    }
    void write(std::FILE* out) const { std::fwrite(buffer_.data(), 1, buffer_.size(), out); }

private:
    void put(char c) { buffer_.push_back(c); }
    std::string buffer_;
};

} // namespace

void printFrameLine(std::FILE* out, uint32_t number, const DVFrameMeta* m, const std::string& extra)
{
    TLine line;
    line.text("{\"frame\":");
    line.number(number);
    line.text(",\"datecode\":");
    if (m && m->hasDatecode) {
        const TDVRecDateTime& d = m->recDateTime;
        line.text("\"");
        line.signedNumber(d.year, 4);
        line.field('-', d.month);
        line.field('-', d.day);
        line.field('T', d.hour);
        line.field(':', d.minute);
        line.field(':', d.second);
        line.text("\"");
    } else {
        line.text("null");
    }
    line.text(",\"timecode\":");
    if (m && m->hasTimecode) {
        const TDVTimecode& t = m->timecode;
        line.field('"', t.hours);
        line.field(':', t.minutes);
        line.field(':', t.seconds);
        line.field(':', t.frames);
        line.text("\"");
    } else {
        line.text("null");
    }
    line.text(",\"wide\":");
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
