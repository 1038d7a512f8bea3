// The playlist reader over any file: its path lines, and those lines written as a playlist and
// read back unchanged.
#include "fuzzsupport.h"

#include "files/playlist.h"
#include "text/textdecode.h"

using namespace kalvio;

// Reads the input once from disk and once from memory, and both must give the same lines. Those
// lines then go through PlaylistText, EncodePlaylist and back, so the title, remark, sort index
// and number passed along must not return as paths.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const QString path = fuzz::WorkPath(QStringLiteral("liste.txt"));
    if (!fuzz::WriteInput(path, data, size)) return 0;

    bool ok = false;
    const QStringList lines = ReadPlaylist(path, &ok);
    KALVIO_FUZZ_CHECK(ok);
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    KALVIO_FUZZ_CHECK(lines == PlaylistLines(DecodeBomText(bytes)));
    for (const QString& line : lines) {
        KALVIO_FUZZ_CHECK(!line.isEmpty() && !line.startsWith(QLatin1Char('#')));
        KALVIO_FUZZ_CHECK(!line.contains(QLatin1Char('\r')) && !line.contains(QLatin1Char('\n')));
        // No line keeps a space or control character at either end; front() and back() need the
        // non-empty check above to come first.
        KALVIO_FUZZ_CHECK(line.front().unicode() > 0x20 && line.back().unicode() > 0x20);
    }

    const QString text = PlaylistText(lines, QStringLiteral("Liste de lecture"), QStringLiteral("Fait avec Kalvio"),
                                      SortIndexByName(QStringLiteral("alpha")), 45000.5);
    KALVIO_FUZZ_CHECK(PlaylistLines(DecodeBomText(EncodePlaylist(text))) == lines);
    return 0;
}
