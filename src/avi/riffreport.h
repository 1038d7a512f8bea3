// The AVI structure report: every chunk of a RIFF file with its size, the main header, the
// stream headers and formats (video, audio, DV), the index headers and the text chunks decoded,
// wrong chunk lengths, junk after the last RIFF form and a truncated file reported. The report
// is marked-up text (text/markup.h); it is saved as plain text or as RTF.
//
// Anything read from the file or its name is escaped, so it always shows as the characters it
// is and never as a tag. The walk does bounded work on any input: every chunk moves the reading
// position forward, "movi" is skipped, index chunks are read in blocks, text chunks and the
// nesting of lists are capped.
#pragma once

#include <functional>

#include <QString>
#include <QStringList>

#include "text/datetime.h"

namespace kalvio {

struct TRiffReportOptions {
    QString programTitle = QStringLiteral("Kalvio");
    QString homePage = QStringLiteral("https://kalvio.example.org/");
    // The date and time the report says it was made; 0: now.
    TDateTime now = 0;
    // Polled before every chunk and while an index is read; true stops the walk.
    std::function<bool()> cancelled;
};

struct TRiffReport {
    QStringList lines;          // marked-up lines
    bool failed = false;        // the file exists but could not be opened
    bool cancelled = false;     // stopped by the cancel callback
    bool unexpectedEnd = false; // a read came short: the file is truncated

    // The lines joined with line feeds.
    QString Markup() const;
    // The report as it is shown, without its markup.
    QString PlainText() const;
};

// The report of that file; empty (and not failed) when the file does not exist.
TRiffReport BuildRiffReport(const QString& path, const TRiffReportOptions& options = {});

// Lines of the chunk walk, public for the window that prints them the same way.
// "<B><COLOR Blue>" + prefix + fill × n + text + fill × n + "</COLOR></B>", n = (50 − the length
// of prefix and text) ÷ 2, none when negative. The text is shown as written (escaped here).
QString RiffReportBanner(const QString& prefix, const QString& fill, const QString& text);

// The name a chosen save name gets: its extension forced to ".rtf" (rich) or ".txt".
QString RiffReportSavePath(const QString& chosen, bool rich);
// The markup saved as RTF (formatting kept) or as UTF-8 plain text (markup removed), written
// completely or not at all. False with a French error on failure.
bool SaveRiffReport(const QString& markup, const QString& path, bool rich, QString* error = nullptr);
// The RTF of a report: a fixed-width face, so that the banners line up.
QByteArray RiffReportRtf(const QString& markup);

} // namespace kalvio
