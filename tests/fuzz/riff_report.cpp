// The AVI structure report over any file: the report, its plain text and its RTF, as the
// report window shows and saves them, once walked whole and once cancelled part way.
#include "fuzzsupport.h"

#include "avi/riffreport.h"
#include "text/markup.h"

using namespace kalvio;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const QString path = fuzz::WorkPath(QStringLiteral("entree.avi"));
    if (!fuzz::WriteInput(path, data, size)) return 0;

    TRiffReportOptions options;
    options.now = 45000.5; // a fixed date: the same input gives the same report
    int polls = 0;
    options.cancelled = [&polls] { return ++polls < 0; };
    const TRiffReport report = BuildRiffReport(path, options);
    KALVIO_FUZZ_CHECK(!report.failed && !report.cancelled);
    KALVIO_FUZZ_CHECK(!report.lines.isEmpty());
    const QString markup = report.Markup();
    const QString plain = report.PlainText();
    KALVIO_FUZZ_CHECK(plain == ParseMarkup(markup).plain);
    // The report says where the walk stopped: its last line is the closing rule.
    KALVIO_FUZZ_CHECK(plain.endsWith(QString(50, QLatin1Char('-'))));
    const QByteArray rtf = RiffReportRtf(markup);
    for (const char c : rtf) KALVIO_FUZZ_CHECK(uchar(c) < 0x80);

    // Cancelled after a few looks: the walk stops and says so.
    const int limit = 1 + (size > 0 ? data[0] % 8 : 0);
    int looks = 0;
    options.cancelled = [&looks, limit] { return ++looks > limit; };
    const TRiffReport cut = BuildRiffReport(path, options);
    KALVIO_FUZZ_CHECK(cut.cancelled == (polls > limit));
    fuzz::Use(cut.PlainText());
    return 0;
}
