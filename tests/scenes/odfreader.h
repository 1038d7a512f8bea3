// Reads back what the office exports wrote, or what LibreOffice made of it: the entries of a zip,
// the cells of a sheet (content.xml or a flat .fods), the paragraphs and outer grid of a text
// document (content.xml or a flat .fodt), and LibreOffice run to convert files.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QMap>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>
#include <QXmlStreamReader>

#include <algorithm>
#include <vector>

#include <zip.h>

namespace odftest {

// Turns ODF packages and flat ODF files into plain structs that tests can compare. The bytes come
// from ZipPart for a package or ReadAll for a flat file; ReadSheet or ReadTextDocument then
// streams through them once. Both hand each cell or paragraph to ElementText, which moves the
// shared reader on to that element's end tag, so the outer loops do not see what is nested inside.
// Failures come back as empty or partial values, not as errors, so a test has to check the
// content. Elements are matched by namespace URI, whatever prefix the file uses.
inline const QString kOffice = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:office:1.0");
inline const QString kStyle = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:style:1.0");
inline const QString kText = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:text:1.0");
inline const QString kTable = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:table:1.0");
inline const QString kDraw = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:drawing:1.0");
inline const QString kFo = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0");
inline const QString kXlink = QStringLiteral("http://www.w3.org/1999/xlink");

struct ZipEntry {
    QString name;
    // True when the entry is held without compression.
    bool stored = false;
    QByteArray bytes;
};

// Entries keep the archive's order, so a test can check which one comes first. A file that cannot
// be opened gives an empty list, just as an archive without entries does.
inline QList<ZipEntry> ReadZip(const QString& path)
{
    QList<ZipEntry> out;
    int err = 0;
    zip_t* z = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &err);
    if (!z) return out;
    const zip_int64_t n = zip_get_num_entries(z, 0);
    for (zip_int64_t i = 0; i < n; ++i) {
        zip_stat_t st;
        if (zip_stat_index(z, zip_uint64_t(i), 0, &st) != 0) continue;
        ZipEntry e;
        e.name = QString::fromUtf8(st.name);
        e.stored = st.comp_method == ZIP_CM_STORE;
        // An entry that cannot be opened stays in the list with empty bytes, so its name can still
        // be checked.
        if (zip_file_t* f = zip_fopen_index(z, zip_uint64_t(i), 0)) {
            e.bytes.resize(qsizetype(st.size));
            const zip_int64_t got = zip_fread(f, e.bytes.data(), st.size);
            // Trims the buffer to what was really read; a negative count means failure and leaves
            // it empty.
            e.bytes.resize(got < 0 ? 0 : qsizetype(got));
            zip_fclose(f);
        }
        out.append(e);
    }
    zip_close(z);
    return out;
}

// Takes the first entry with exactly this name. A missing part and an empty one give the same
// result. Each call reads the whole archive again.
inline QByteArray ZipPart(const QString& path, const QString& name)
{
    for (const ZipEntry& e : ReadZip(path))
        if (e.name == name) return e.bytes;
    return {};
}

// Collects the text of the element the reader stands on (a cell, a paragraph), up to its end:
// paragraphs joined by "\n", text:s, text:tab and text:line-break read as what they stand for.
inline QString ElementText(QXmlStreamReader& xml, QString* href = nullptr, int* images = nullptr)
{
    QString text;
    // The caller has already read the start tag of its element, so that one counts as open. The
    // loop ends on the matching end tag, or earlier with the text so far when the XML is broken,
    // since atEnd is then true.
    int depth = 1;
    bool firstParagraph = true;
    // Characters count inside paragraphs only (a pretty-printed file indents between elements),
    // and never inside a picture's data.
    int paragraphs = 0, binary = 0;
    // When the caller stands on a paragraph, the loop does not meet its start tag; without this
    // its text would be dropped as lying outside any paragraph.
    const bool startsInParagraph =
        xml.namespaceUri() == kText && (xml.name() == QLatin1String("p") || xml.name() == QLatin1String("h"));
    if (startsInParagraph) ++paragraphs;
    // One entry for each open element below the starting one, so that an end tag undoes just what
    // its start tag counted.
    std::vector<int> kinds; // 1 paragraph, 2 binary data, 0 other
    while (depth > 0 && !xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            ++depth;
            const auto ns = xml.namespaceUri();
            const auto name = xml.name();
            const bool paragraph = ns == kText && (name == QLatin1String("p") || name == QLatin1String("h"));
            const bool data = ns == kOffice && name == QLatin1String("binary-data");
            kinds.push_back(paragraph ? 1 : data ? 2 : 0);
            paragraphs += paragraph;
            binary += data;
            if (paragraph) {
                // The break depends on paragraphs begun, not on text found: an empty paragraph
                // followed by "b" gives "\nb".
                if (!firstParagraph) text += QLatin1Char('\n');
                firstParagraph = false;
            } else if (ns == kText && name == QLatin1String("s")) {
                // The count attribute is optional: without it the element is one space, with a
                // count of 3 it is three.
                const QString c = xml.attributes().value(kText, QStringLiteral("c")).toString();
                text += QString(c.isEmpty() ? 1 : c.toInt(), QLatin1Char(' '));
            } else if (ns == kText && name == QLatin1String("tab")) {
                text += QLatin1Char('\t');
            } else if (ns == kText && name == QLatin1String("line-break")) {
                text += QLatin1Char('\n');
            } else if (ns == kText && name == QLatin1String("a") && href) {
                *href = xml.attributes().value(kXlink, QStringLiteral("href")).toString();
            } else if (ns == kDraw && name == QLatin1String("image") && images) {
                ++*images;
            }
        } else if (xml.isEndElement()) {
            --depth;
            // Empty only at the end tag of the starting element, which was not pushed.
            if (!kinds.empty()) {
                paragraphs -= kinds.back() == 1;
                binary -= kinds.back() == 2;
                kinds.pop_back();
            }
        } else if (xml.isCharacters() && paragraphs > 0 && binary == 0
                   && !(xml.isWhitespace() && xml.text().contains(QLatin1Char('\n')))) { // not an indent
            // Blanks without a line feed are kept, so a single space between two spans survives.
            text += xml.text();
        }
    }
    return text;
}

// The type is the cell's office:value-type, empty when it has none; href is the last link found in
// the cell.
struct SheetCell {
    QString text, type, style, href;
};

// A sparse sheet: a cell is present only if it has text or a style. Reading any other position
// gives a blank cell, which is how tests check that nothing is there.
struct Sheet {
    QString name;
    QMap<QPair<int, int>, SheetCell> cells; // (row, column), both from 1
    QHash<QString, QString> background;     // cell style → fo:background-color
    QHash<QString, QString> printContent;   // cell style → style:print-content

    SheetCell At(int row, int column) const { return cells.value({row, column}); }
    QString Text(int row, int column) const { return At(row, column).text; }
    QString Background(int row, int column) const
    {
        // Only the cell's own style is looked up, not a parent style. An explicit "transparent"
        // and no colour at all both read as empty.
        const QString b = background.value(At(row, column).style);
        return b == QLatin1String("transparent") ? QString() : b;
    }
    // A styled cell without text counts too. The result is 0 when no cell was kept.
    int LastRow() const
    {
        int last = 0;
        for (auto it = cells.begin(); it != cells.end(); ++it) last = std::max(last, it.key().first);
        return last;
    }
};

// The first sheet of a content.xml or .fods.
inline Sheet ReadSheet(const QByteArray& bytes)
{
    Sheet sheet;
    QXmlStreamReader xml(bytes);
    // Carries the name from a style element to the cell properties nested in it, which do not
    // repeat it.
    QString styleName;
    int row = 0, column = 0, rowRepeat = 1, tables = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            const auto ns = xml.namespaceUri();
            const auto name = xml.name();
            const auto a = xml.attributes();
            if (ns == kStyle && name == QLatin1String("style")) {
                styleName = a.value(kStyle, QStringLiteral("name")).toString();
            } else if (ns == kStyle && name == QLatin1String("table-cell-properties")) {
                if (a.hasAttribute(kFo, QStringLiteral("background-color")))
                    sheet.background[styleName] = a.value(kFo, QStringLiteral("background-color")).toString();
                if (a.hasAttribute(kStyle, QStringLiteral("print-content")))
                    sheet.printContent[styleName] = a.value(kStyle, QStringLiteral("print-content")).toString();
            } else if (ns == kTable && name == QLatin1String("table")) {
                // Stops at a second table, whose cells would overwrite those of the first at the
                // same positions.
                if (++tables > 1) break;
                sheet.name = a.value(kTable, QStringLiteral("name")).toString();
            } else if (ns == kTable && name == QLatin1String("table-row")) {
                const QString r = a.value(kTable, QStringLiteral("number-rows-repeated")).toString();
                // Applied at the row's end tag, so the cells are recorded in the first of the
                // repeated rows only. Row 2 repeated 5 times ends with row at 6, and the next one
                // starts as 7.
                rowRepeat = r.isEmpty() ? 1 : r.toInt();
                column = 0;
                ++row;
            } else if (ns == kTable
                       && (name == QLatin1String("table-cell") || name == QLatin1String("covered-table-cell"))) {
                const QString r = a.value(kTable, QStringLiteral("number-columns-repeated")).toString();
                SheetCell cell;
                cell.type = a.value(kOffice, QStringLiteral("value-type")).toString();
                cell.style = a.value(kTable, QStringLiteral("style-name")).toString();
                cell.text = ElementText(xml, &cell.href);
                const int repeat = r.isEmpty() ? 1 : r.toInt();
                // Blank cells without a style are skipped but still take up columns. At most 64
                // copies are made, which bounds the work for a styled cell repeated far to the
                // right. From column 3, a repeat of 2 fills columns 4 and 5.
                if (!cell.text.isEmpty() || !cell.style.isEmpty())
                    for (int i = 1; i <= std::min(repeat, 64); ++i) sheet.cells[{row, column + i}] = cell;
                // Moves on by the full repeat, beyond the 64 copies if need be, so later cells
                // keep their true column.
                column += repeat;
            }
        } else if (xml.isEndElement() && xml.namespaceUri() == kTable && xml.name() == QLatin1String("table-row")) {
            row += rowRepeat - 1;
            rowRepeat = 1;
        }
    }
    return sheet;
}

struct TextDocument {
    QStringList paragraphs;  // body paragraphs outside tables
    QStringList footer;      // the footer's text
    QList<QStringList> grid; // the outer table: each row's cell texts
    int tables = 0;          // tables of the body outside tables
    int images = 0;          // pictures of the body
};

// Also accepts a styles.xml: with no body in it, only the footer is filled. If there are several
// footers, the last one is kept.
inline TextDocument ReadTextDocument(const QByteArray& bytes)
{
    TextDocument doc;
    QXmlStreamReader xml(bytes);
    int tableDepth = 0;
    // In a flat file the styles and page footers share the stream with the body; this keeps their
    // paragraphs and tables out of the counts.
    bool inBody = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            const auto ns = xml.namespaceUri();
            const auto name = xml.name();
            if (ns == kOffice && name == QLatin1String("body")) inBody = true;
            if (ns == kStyle && name == QLatin1String("footer")) {
                doc.footer = ElementText(xml).split(QLatin1Char('\n'));
            } else if (inBody && ns == kTable && name == QLatin1String("table")) {
                ++tableDepth;
                ++doc.tables;
            } else if (inBody && tableDepth == 1 && ns == kTable && name == QLatin1String("table-row")) {
                // Rows of successive tables are appended to the same grid, with no mark between
                // them.
                doc.grid.append(QStringList());
            } else if (inBody && tableDepth == 1 && ns == kTable && name == QLatin1String("table-cell")) {
                // Covered cells are not added and repeat counts are not expanded, so an index in
                // the row is a column number only where the table uses neither.
                int images = 0;
                // Nested tables of the cell are read with it.
                const QString text = ElementText(xml, nullptr, &images);
                doc.images += images;
                doc.grid.last().append(text);
            } else if (inBody && tableDepth == 0 && ns == kText
                       && (name == QLatin1String("p") || name == QLatin1String("h"))) {
                // Pictures anchored in a paragraph outside the tables add to the same total as
                // those in cells.
                int images = 0;
                doc.paragraphs.append(ElementText(xml, nullptr, &images));
                doc.images += images;
            }
        } else if (xml.isEndElement()) {
            // Tables outside the body were not counted at their start, so their end tags must not
            // take the depth below zero.
            if (xml.namespaceUri() == kTable && xml.name() == QLatin1String("table") && tableDepth > 0) --tableDepth;
        }
    }
    return doc;
}

// Searches the PATH; empty when LibreOffice is not found there.
inline QString Soffice() { return QStandardPaths::findExecutable(QStringLiteral("soffice")); }

// LibreOffice converts every file of `sources` to `format` ("fods", "fodt") into outDir, in one run.
inline bool ConvertAll(const QStringList& sources, const QString& format, const QString& outDir)
{
    // A profile of its own keeps the run apart from the user's settings and from a LibreOffice
    // already open. Declared before the process, it is deleted after the process object is gone.
    QTemporaryDir profile;
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(Soffice(),
            QStringList{QStringLiteral("--headless"), QStringLiteral("--norestore"),
                        QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(profile.path()).toString(),
                        QStringLiteral("--convert-to"), format, QStringLiteral("--outdir"), outDir}
                + sources);
    // Waits up to five minutes. A program that does not start or finish in time gives false before
    // its exit code is looked at.
    return p.waitForFinished(300000) && p.exitCode() == 0;
}

// A file that cannot be opened reads as empty.
inline QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace odftest
