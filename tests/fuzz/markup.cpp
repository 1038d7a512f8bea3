// The markup parser over any text (the input decoded as the program decodes text files): the
// document, its plain text, its RTF, and escaped text showing as itself.
#include "fuzzsupport.h"

#include "text/markup.h"
#include "text/textdecode.h"

using namespace kalvio;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = DecodeBomText(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));

    const TMarkupDocument doc = ParseMarkup(text);
    KALVIO_FUZZ_CHECK(doc.plain == MarkupPlainText(text));
    // The runs cover the plain text in order, none empty.
    qsizetype at = 0;
    for (const TMarkupRun& run : doc.runs) {
        KALVIO_FUZZ_CHECK(run.start == at && !run.text.isEmpty());
        KALVIO_FUZZ_CHECK(doc.plain.mid(at, run.text.size()) == run.text);
        at += run.text.size();
    }
    KALVIO_FUZZ_CHECK(at == doc.plain.size());
    for (const TMarkupLink& link : doc.links)
        KALVIO_FUZZ_CHECK(link.start >= 0 && link.start <= link.end && link.end <= doc.plain.size());
    // One alignment per paragraph: CR LF, LF and CR each end one.
    qsizetype paragraphs = 1;
    for (qsizetype i = 0; i < doc.plain.size(); ++i) {
        if (doc.plain[i] == u'\r' && i + 1 < doc.plain.size() && doc.plain[i + 1] == u'\n') ++i;
        if (doc.plain[i] == u'\r' || doc.plain[i] == u'\n') ++paragraphs;
    }
    KALVIO_FUZZ_CHECK(qsizetype(doc.paragraphs.size()) == paragraphs);
    fuzz::Use(doc.LinkAt(size > 0 ? qsizetype(data[0]) : 0));

    const QByteArray rtf = MarkupToRtf(doc);
    for (const char c : rtf) KALVIO_FUZZ_CHECK(uchar(c) < 0x80);

    KALVIO_FUZZ_CHECK(MarkupPlainText(MarkupEscape(text)) == text);
    KALVIO_FUZZ_CHECK(ParseMarkup(MarkupEscape(text)).plain == text);
    return 0;
}
