// The two spreadsheets of a scene list, as OpenDocument: Calc's (kept as ".ods") and Excel's
// (converted to ".xls"). One sheet, the headings in row 7 from column B, one row of text cells
// per scene, grey even rows, the grid's borders, and each layout's page header and footer.
#include "scenes/officeexport.h"

#include "scenes/odfpackage.h"
#include "text/dateformat.h"

#include <QFileInfo>
#include <QMap>

#include <algorithm>
#include <functional>

namespace kalvio {

namespace {

constexpr int kHeadingRow = 7; // rows and columns counted from 1; column 2 is B
constexpr int kFirstColumn = 2;
constexpr int kLastColumn = 9; // I

// The look of one cell, held by value. A new field must also go into Key and into the style output
// of TSheet::Content; otherwise formats that differ only in it share one style.
struct CellFormat {
    double size = 10;
    bool bold = false;
    QString color;      // "#0000ff"; empty: the default
    QString background; // empty: none
    bool left = false, right = false, top = false, bottom = false;
    bool wrap = false;
    bool hiddenInPrint = false;

    // Joins all the fields into one text, so that equal formats give equal keys. A default format
    // gives "10|0|||0000|0|0"; a bold 12 point blue heading on yellow with four borders gives
    // "12|1|#0000ff|#fafa80|1111|0|0".
    QString Key() const
    {
        return QStringLiteral("%1|%2|%3|%4|%5%6%7%8|%9|%10")
            .arg(size)
            .arg(bold)
            .arg(color, background)
            .arg(left)
            .arg(right)
            .arg(top)
            .arg(bottom)
            .arg(wrap)
            .arg(hiddenInPrint);
    }
};

// A line feed in the text starts a new paragraph in the cell, and a non-empty href makes each of
// those paragraphs a link.
struct Cell {
    QString text;
    QString href; // a hyperlink's address
    CellFormat format;
};

// One sheet of text cells with their formats, written as content.xml.
class TSheet {
public:
    // One line style serves every bordered side of the sheet. It is read only when Content runs,
    // so it must be set before that.
    QString borderLine; // "0.25mm solid #000000"

    // Replaces the whole cell, format included, so a later Set on the same cell drops borders
    // added through Edit.
    void Set(int row, int column, const QString& text, const CellFormat& format = {}, const QString& href = {})
    {
        rows_[row][column] = Cell{text, href, format};
    }
    // Changes the format of a cell (created empty when absent).
    void Edit(int row, int column, const std::function<void(CellFormat&)>& edit) { edit(rows_[row][column].format); }

    QByteArray Content(const QString& sheetName) const;

private:
    // Optimal widths: the longest text of each column, at its font size.
    double ColumnWidthCm(int column) const
    {
        double width = 2.26; // the default column
        // Columns outside the grid keep the default width, so a long path or closing line in
        // column A does not widen it.
        if (column < kFirstColumn || column > kLastColumn) return width;
        // Each line of a cell is measured alone, because it becomes its own paragraph. The
        // estimate takes a character as 0.55 of the font size (0.6 in bold), turns points into
        // centimetres and adds 0.3: 20 plain characters at 10 points give about 4.18 cm. Cells
        // above the headings count too, so the Calc notes help set the width of column B.
        for (const auto& row : rows_) {
            auto it = row.find(column);
            if (it == row.end()) continue;
            for (const QString& line : it->text.split(QLatin1Char('\n')))
                width =
                    std::max(width, 0.3 + line.size() * it->format.size * (it->format.bold ? 0.6 : 0.55) * 2.54 / 72);
        }
        // The cap keeps one long text from taking the page; at 10 points in plain type it is
        // reached at 76 characters.
        return std::min(width, 15.0);
    }

    // Row, then column, both from 1. The sorted order of QMap matters: Content walks the cells in
    // ascending position and fills the gaps as it meets them.
    QMap<int, QMap<int, Cell>> rows_;
};

// Works in two passes over the cells: the first gathers the distinct formats, the second writes
// the cells that refer to them by name. The styles stand before the body in the document, so they
// must be known before any cell is written.
QByteArray TSheet::Content(const QString& sheetName) const
{
    // The table spans at least the grid, and more if a cell lies further right. The emptiness test
    // below is needed because lastKey may not be called on an empty map.
    int lastColumn = kLastColumn;
    for (const auto& row : rows_)
        if (!row.isEmpty()) lastColumn = std::max(lastColumn, row.lastKey());

    // Cell styles, one per distinct format.
    QMap<QString, QString> styleOf;
    // Keeps the formats in order of first use, so the one at index i is the style "ce(i+1)";
    // styleOf is sorted by key and could not give that order back.
    QList<CellFormat> formats;
    for (const auto& row : rows_)
        for (const Cell& c : row) {
            const QString key = c.format.Key();
            if (!styleOf.contains(key)) {
                // The number is taken before the append, so the first format becomes "ce1",
                // matching the names written from the list below.
                styleOf.insert(key, QStringLiteral("ce%1").arg(formats.size() + 1));
                formats.append(c.format);
            }
        }

    QByteArray out;
    QXmlStreamWriter xml(&out);
    xml.writeStartDocument();
    WriteOdfNamespaces(xml);
    xml.writeStartElement(odf::office, QStringLiteral("document-content"));
    xml.writeAttribute(odf::office, QStringLiteral("version"), QStringLiteral("1.2"));
    xml.writeStartElement(odf::office, QStringLiteral("automatic-styles"));
    // One style per column even where widths are equal; the table-column elements further down run
    // over the same range and refer to these names.
    for (int c = 1; c <= lastColumn; ++c) {
        xml.writeStartElement(odf::style, QStringLiteral("style"));
        xml.writeAttribute(odf::style, QStringLiteral("name"), QStringLiteral("co%1").arg(c));
        xml.writeAttribute(odf::style, QStringLiteral("family"), QStringLiteral("table-column"));
        // After writeEmptyElement, attributes still go to that element until the next one is
        // started. The attributes of each properties element must therefore follow it directly.
        xml.writeEmptyElement(odf::style, QStringLiteral("table-column-properties"));
        xml.writeAttribute(odf::fo, QStringLiteral("break-before"), QStringLiteral("auto"));
        xml.writeAttribute(odf::style, QStringLiteral("column-width"),
                           QString::number(ColumnWidthCm(c), 'f', 3) + QStringLiteral("cm"));
        xml.writeEndElement();
    }
    xml.writeStartElement(odf::style, QStringLiteral("style"));
    xml.writeAttribute(odf::style, QStringLiteral("name"), QStringLiteral("ta1"));
    xml.writeAttribute(odf::style, QStringLiteral("family"), QStringLiteral("table"));
    // Ties the sheet to the master page of the same name in styles.xml, which carries the page
    // header and footer. Renaming one side alone breaks the link.
    xml.writeAttribute(odf::style, QStringLiteral("master-page-name"), QStringLiteral("Default"));
    xml.writeEmptyElement(odf::style, QStringLiteral("table-properties"));
    xml.writeAttribute(odf::table, QStringLiteral("display"), QStringLiteral("true"));
    xml.writeEndElement();
    // The same numbering as in the first pass: index 0 is written as "ce1".
    for (int i = 0; i < formats.size(); ++i) {
        const CellFormat& f = formats[i];
        xml.writeStartElement(odf::style, QStringLiteral("style"));
        xml.writeAttribute(odf::style, QStringLiteral("name"), QStringLiteral("ce%1").arg(i + 1));
        xml.writeAttribute(odf::style, QStringLiteral("family"), QStringLiteral("table-cell"));
        xml.writeAttribute(odf::style, QStringLiteral("parent-style-name"), QStringLiteral("Default"));
        xml.writeEmptyElement(odf::style, QStringLiteral("table-cell-properties"));
        if (!f.background.isEmpty()) xml.writeAttribute(odf::fo, QStringLiteral("background-color"), f.background);
        const QString none = QStringLiteral("none");
        xml.writeAttribute(odf::fo, QStringLiteral("border-left"), f.left ? borderLine : none);
        xml.writeAttribute(odf::fo, QStringLiteral("border-right"), f.right ? borderLine : none);
        xml.writeAttribute(odf::fo, QStringLiteral("border-top"), f.top ? borderLine : none);
        xml.writeAttribute(odf::fo, QStringLiteral("border-bottom"), f.bottom ? borderLine : none);
        if (f.wrap) xml.writeAttribute(odf::fo, QStringLiteral("wrap-option"), QStringLiteral("wrap"));
        // print-content is the attribute that keeps the cell's text off paper while it stays
        // visible on screen.
        if (f.hiddenInPrint) {
            xml.writeAttribute(odf::style, QStringLiteral("cell-protect"), QStringLiteral("hidden-and-protected"));
            xml.writeAttribute(odf::style, QStringLiteral("print-content"), QStringLiteral("false"));
        }
        xml.writeEmptyElement(odf::style, QStringLiteral("text-properties"));
        // QString::number ignores the locale, so a fractional size gets a decimal point, as the
        // format requires.
        xml.writeAttribute(odf::fo, QStringLiteral("font-size"), QString::number(f.size) + QStringLiteral("pt"));
        xml.writeAttribute(odf::fo, QStringLiteral("font-weight"),
                           f.bold ? QStringLiteral("bold") : QStringLiteral("normal"));
        if (!f.color.isEmpty()) xml.writeAttribute(odf::fo, QStringLiteral("color"), f.color);
        xml.writeEndElement();
    }
    xml.writeEndElement(); // automatic-styles

    xml.writeStartElement(odf::office, QStringLiteral("body"));
    xml.writeStartElement(odf::office, QStringLiteral("spreadsheet"));
    xml.writeStartElement(odf::table, QStringLiteral("table"));
    xml.writeAttribute(odf::table, QStringLiteral("name"), sheetName);
    xml.writeAttribute(odf::table, QStringLiteral("style-name"), QStringLiteral("ta1"));
    for (int c = 1; c <= lastColumn; ++c) {
        xml.writeEmptyElement(odf::table, QStringLiteral("table-column"));
        xml.writeAttribute(odf::table, QStringLiteral("style-name"), QStringLiteral("co%1").arg(c));
        xml.writeAttribute(odf::table, QStringLiteral("default-cell-style-name"), QStringLiteral("Default"));
    }
    // Cells carry no address in this format: their place follows from counting the rows and cells
    // before them. nextRow is the row the reader would assign next, and any gap up to the real one
    // must be written out.
    int nextRow = 1;
    for (auto r = rows_.begin(); r != rows_.end(); ++r) {
        // In the Excel layout the first filled row is 4, so three empty rows are written as one
        // repeated row; before the headings in row 7 it is two.
        if (r.key() > nextRow) {
            xml.writeStartElement(odf::table, QStringLiteral("table-row"));
            xml.writeAttribute(odf::table, QStringLiteral("number-rows-repeated"), QString::number(r.key() - nextRow));
            xml.writeEmptyElement(odf::table, QStringLiteral("table-cell"));
            xml.writeAttribute(odf::table, QStringLiteral("number-columns-repeated"), QString::number(lastColumn));
            xml.writeEndElement();
        }
        xml.writeStartElement(odf::table, QStringLiteral("table-row"));
        int nextColumn = 1;
        for (auto c = r->begin(); c != r->end(); ++c) {
            // The same gap filling within a row. A note in column B needs one empty cell before
            // it, and the repeat count is left out there because it defaults to 1.
            if (c.key() > nextColumn) {
                xml.writeEmptyElement(odf::table, QStringLiteral("table-cell"));
                if (c.key() - nextColumn > 1)
                    xml.writeAttribute(odf::table, QStringLiteral("number-columns-repeated"),
                                       QString::number(c.key() - nextColumn));
            }
            xml.writeStartElement(odf::table, QStringLiteral("table-cell"));
            // The key finds the style registered in the first pass; it is the same text because no
            // cell changes between the two passes.
            xml.writeAttribute(odf::table, QStringLiteral("style-name"), styleOf.value(c->format.Key()));
            // A cell without text is still written with its style, so its borders and background
            // show; it only lacks a value and paragraphs.
            if (!c->text.isEmpty()) {
                // Every value is text, even "12" or "0:00:01:00".
                xml.writeAttribute(odf::office, QStringLiteral("value-type"), QStringLiteral("string"));
                const QStringList lines = c->text.split(QLatin1Char('\n'));
                for (const QString& line : lines) {
                    xml.writeStartElement(odf::text, QStringLiteral("p"));
                    // The link wraps the text inside each paragraph, so a text of several lines
                    // gets one anchor per line.
                    if (!c->href.isEmpty()) {
                        xml.writeStartElement(odf::text, QStringLiteral("a"));
                        xml.writeAttribute(odf::xlink, QStringLiteral("type"), QStringLiteral("simple"));
                        xml.writeAttribute(odf::xlink, QStringLiteral("href"), c->href);
                        WriteOdfText(xml, line);
                        xml.writeEndElement();
                    } else {
                        WriteOdfText(xml, line);
                    }
                    xml.writeEndElement();
                }
            }
            xml.writeEndElement();
            // Moves past the cell just written; without this the next gap would be counted from
            // the wrong column.
            nextColumn = c.key() + 1;
        }
        xml.writeEndElement();
        nextRow = r.key() + 1;
    }
    xml.writeEndElement(); // table
    xml.writeEndElement(); // spreadsheet
    xml.writeEndElement(); // body
    xml.writeEndElement();
    xml.writeEndDocument();
    return out;
}

// A paragraph of a page header or footer: text runs and the page fields.
struct HeaderRun {
    // For the two page fields the text is ignored.
    enum Kind { Text, PageNumber, PageCount } kind = Text;
    QString text;
};

// Puts all the runs in one span, so a single text style covers both the text and the page fields.
// An empty style name leaves out the attribute and the text keeps its default look.
void WriteHeaderParagraph(QXmlStreamWriter& xml, const QString& style, const QList<HeaderRun>& runs)
{
    xml.writeStartElement(odf::text, QStringLiteral("p"));
    xml.writeStartElement(odf::text, QStringLiteral("span"));
    if (!style.isEmpty()) xml.writeAttribute(odf::text, QStringLiteral("style-name"), style);
    for (const HeaderRun& run : runs) {
        switch (run.kind) {
        case HeaderRun::Text: WriteOdfText(xml, run.text); break;
        case HeaderRun::PageNumber:
            // The "1" is only the stored value of the field; the office program puts in the real
            // number when it lays out the pages.
            xml.writeTextElement(odf::text, QStringLiteral("page-number"), QStringLiteral("1"));
            break;
        case HeaderRun::PageCount:
            xml.writeTextElement(odf::text, QStringLiteral("page-count"), QStringLiteral("1"));
            break;
        }
    }
    xml.writeEndElement();
    xml.writeEndElement();
}

// The page header and footer of a sheet: three regions each, given as paragraphs.
struct PageRegions {
    // The outer list holds paragraphs, the inner one the runs of a paragraph. The regions without
    // a field here, header left and right and footer centre, are written empty.
    QList<QList<HeaderRun>> headerCenter, footerLeft, footerRight;
    QString headerStyle, footerLeftStyle; // text styles "Th", "Tf" defined below, or none
};

// The name must equal the style name given in PageRegions, since that text is the only link
// between the two.
struct TextStyle {
    QString name;
    double size;
    bool bold, italic;
    QString color;
};

// Builds styles.xml: the default cell style, the page layout, the text styles, then the master
// page that uses them. The parts refer to each other by name, so the names have to agree here and
// with the sheet's content.
QByteArray SheetStyles(const PageRegions& regions, const QList<TextStyle>& textStyles)
{
    QByteArray out;
    QXmlStreamWriter xml(&out);
    xml.writeStartDocument();
    WriteOdfNamespaces(xml);
    xml.writeStartElement(odf::office, QStringLiteral("document-styles"));
    xml.writeAttribute(odf::office, QStringLiteral("version"), QStringLiteral("1.2"));
    xml.writeStartElement(odf::office, QStringLiteral("font-face-decls"));
    xml.writeEmptyElement(odf::style, QStringLiteral("font-face"));
    xml.writeAttribute(odf::style, QStringLiteral("name"), QStringLiteral("Arial"));
    xml.writeAttribute(odf::svg, QStringLiteral("font-family"), QStringLiteral("Arial"));
    xml.writeEndElement();

    xml.writeStartElement(odf::office, QStringLiteral("styles"));
    xml.writeStartElement(odf::style, QStringLiteral("style"));
    xml.writeAttribute(odf::style, QStringLiteral("name"), QStringLiteral("Default"));
    xml.writeAttribute(odf::style, QStringLiteral("family"), QStringLiteral("table-cell"));
    xml.writeEndElement();
    xml.writeEndElement();

    xml.writeStartElement(odf::office, QStringLiteral("automatic-styles"));
    // A4 in landscape. The page-layout element stays open after this call because the header and
    // footer styles below belong inside it.
    StartOdfPageLayout(xml, QStringLiteral("29.7cm"), QStringLiteral("21cm"), QStringLiteral("landscape"));
    for (const char* part : {"header-style", "footer-style"}) {
        xml.writeStartElement(odf::style, QLatin1String(part));
        xml.writeEmptyElement(odf::style, QStringLiteral("header-footer-properties"));
        xml.writeAttribute(odf::fo, QStringLiteral("min-height"), QStringLiteral("0.75cm"));
        // The margin lies on the side facing the cells: below the header, above the footer. The
        // first letter of the element name tells which one is being written.
        xml.writeAttribute(odf::fo, part[0] == 'h' ? QStringLiteral("margin-bottom") : QStringLiteral("margin-top"),
                           QStringLiteral("0.25cm"));
        xml.writeEndElement();
    }
    xml.writeEndElement(); // page-layout
    for (const TextStyle& t : textStyles) {
        xml.writeStartElement(odf::style, QStringLiteral("style"));
        xml.writeAttribute(odf::style, QStringLiteral("name"), t.name);
        xml.writeAttribute(odf::style, QStringLiteral("family"), QStringLiteral("text"));
        xml.writeEmptyElement(odf::style, QStringLiteral("text-properties"));
        xml.writeAttribute(odf::style, QStringLiteral("font-name"), QStringLiteral("Arial"));
        xml.writeAttribute(odf::fo, QStringLiteral("font-size"), QString::number(t.size) + QStringLiteral("pt"));
        xml.writeAttribute(odf::fo, QStringLiteral("font-weight"),
                           t.bold ? QStringLiteral("bold") : QStringLiteral("normal"));
        xml.writeAttribute(odf::fo, QStringLiteral("font-style"),
                           t.italic ? QStringLiteral("italic") : QStringLiteral("normal"));
        xml.writeAttribute(odf::fo, QStringLiteral("color"), t.color);
        xml.writeEndElement();
    }
    xml.writeEndElement(); // automatic-styles

    // Writes one region of the header or footer. A region without content still gets an empty
    // paragraph, so all three are present in each.
    auto region = [&](const char* name, const QList<QList<HeaderRun>>& paragraphs, const QString& style) {
        xml.writeStartElement(odf::style, QLatin1String(name));
        if (paragraphs.isEmpty()) xml.writeEmptyElement(odf::text, QStringLiteral("p"));
        for (const auto& p : paragraphs) WriteHeaderParagraph(xml, style, p);
        xml.writeEndElement();
    };
    xml.writeStartElement(odf::office, QStringLiteral("master-styles"));
    xml.writeStartElement(odf::style, QStringLiteral("master-page"));
    xml.writeAttribute(odf::style, QStringLiteral("name"), QStringLiteral("Default"));
    // Must match the name given to the page layout opened above.
    xml.writeAttribute(odf::style, QStringLiteral("page-layout-name"), QStringLiteral("pm1"));
    xml.writeStartElement(odf::style, QStringLiteral("header"));
    region("region-left", {}, {});
    region("region-center", regions.headerCenter, regions.headerStyle);
    region("region-right", {}, {});
    xml.writeEndElement();
    xml.writeStartElement(odf::style, QStringLiteral("footer"));
    region("region-left", regions.footerLeft, regions.footerLeftStyle);
    region("region-center", {}, {});
    region("region-right", regions.footerRight, {});
    xml.writeEndElement();
    xml.writeEndElement(); // master-page
    xml.writeEndElement(); // master-styles
    xml.writeEndElement();
    xml.writeEndDocument();
    return out;
}

// One paragraph per line. Empty lines are kept: "a", a blank line and "b" give three paragraphs,
// and an empty text gives one empty paragraph.
QList<QList<HeaderRun>> Lines(const QString& text)
{
    QList<QList<HeaderRun>> out;
    for (const QString& line : text.split(QLatin1Char('\n'))) out.append({HeaderRun{HeaderRun::Text, line}});
    return out;
}

// With "Page " before it, the second of five pages reads "Page 2 sur 5".
QList<HeaderRun> PageOfPages(const QString& before)
{
    return {HeaderRun{HeaderRun::Text, before}, HeaderRun{HeaderRun::PageNumber, {}},
            HeaderRun{HeaderRun::Text, QStringLiteral(" sur ")}, HeaderRun{HeaderRun::PageCount, {}}};
}

// A sheet's name from the video's: the file name without extension, without the characters a
// sheet name cannot hold.
QString SheetName(const QString& videoPath)
{
    // Only the last extension is cut: "trip.part1.avi" gives "trip.part1".
    QString name = QFileInfo(videoPath).completeBaseName();
    for (QChar& c : name)
        if (QStringLiteral("[]*?:/\\").contains(c)) c = QLatin1Char('_');
    // A name such as ".avi" has nothing before its dot, so the fixed name stands in for it.
    return name.isEmpty() ? QStringLiteral("Feuille1") : name;
}

// The heading row, the scene rows and the grid's borders, shared by both layouts.
void FillGrid(TSheet& sheet, const QList<QStringList>& rows, const CellFormat& heading, const QString& grey)
{
    // The headings also limit the columns: values beyond their number are not written.
    const QStringList headings = SceneColumnHeadings();
    for (int i = 0; i < headings.size(); ++i) sheet.Set(kHeadingRow, kFirstColumn + i, headings[i], heading);
    // Counted from 1 so that scene n lands n rows under the headings: scene 1 in row 8 and scene
    // 2, the first grey one, in row 9.
    for (int n = 1; n <= rows.size(); ++n) {
        CellFormat f;
        if (n % 2 == 0) f.background = grey;
        const QStringList& values = rows[n - 1];
        for (int i = 0; i < values.size() && i < headings.size(); ++i)
            sheet.Set(kHeadingRow + n, kFirstColumn + i, values[i], f);
    }
    // With no scenes this is the heading row itself, and the grid is then the headings alone.
    const int last = kHeadingRow + int(rows.size());
    // Runs after the cells are filled because Set would wipe the borders. Edit creates missing
    // cells, so a scene with few values still gets a full frame.
    for (int r = kHeadingRow; r <= last; ++r)
        for (int c = kFirstColumn; c <= kLastColumn; ++c)
            sheet.Edit(r, c, [&](CellFormat& f) {
                // Scene rows get vertical lines only; horizontal ones enclose the headings and
                // close the grid under the last row.
                f.left = f.right = true;
                if (r == kHeadingRow) f.top = f.bottom = true;
                if (r == last) f.bottom = true;
            });
}

} // namespace

// The Calc layout: path and signature go into the page header and footer, and the sheet itself
// holds just the notes and the grid.
void TWriteOoCalc::Build(TOdfPackage& package)
{
    const QString lower = VideoPath().toLower();
    TSheet sheet;
    sheet.borderLine = QStringLiteral("0.25mm solid #000000");
    CellFormat heading;
    heading.size = 12;
    heading.bold = true;
    heading.color = QStringLiteral("#0000ff");
    heading.background = QStringLiteral("#fafa80");
    QList<QStringList> rows;
    for (const Scene& s : Scenes()) rows.append(s.values);
    FillGrid(sheet, rows, heading, QStringLiteral("#e6e6e6"));

    // The notes above the grid, shown on screen and hidden in the print-out.
    CellFormat note;
    // One format is altered from note to note. That works because each Set stores a copy, so later
    // changes do not reach the notes already placed.
    note.hiddenInPrint = true;
    note.size = 10;
    sheet.Set(2, kFirstColumn, QStringLiteral("NB:L'en-tête et pied de page contiennent le nom du fichier."), note);
    note.size = 12;
    note.bold = true;
    sheet.Set(3, kFirstColumn, QStringLiteral("Visitez le site web de Brezac"), note, HomePage);
    note.size = 8;
    note.bold = false;
    sheet.Set(4, kFirstColumn, QStringLiteral("(ceci sera masqué à l'impression.)"), note);

    PageRegions regions;
    regions.headerCenter = Lines(lower);
    // "Th" and "Tf" are defined in the list passed to SheetStyles at the end of this method; the
    // names must stay the same in both places.
    regions.headerStyle = QStringLiteral("Th");
    regions.footerLeft = Lines(ExportSignature(VideoPath(), When(), HomePage));
    regions.footerLeftStyle = QStringLiteral("Tf");
    regions.footerRight = {PageOfPages(QStringLiteral("\t\tPage "))};
    package.AddFile(QStringLiteral("content.xml"), sheet.Content(SheetName(VideoPath())));
    package.AddFile(QStringLiteral("styles.xml"),
                    SheetStyles(regions, {TextStyle{QStringLiteral("Th"), 12, true, false, QStringLiteral("#0000ff")},
                                          TextStyle{QStringLiteral("Tf"), 8, false, true, QStringLiteral("#000000")}}));
}

// The Excel layout: unlike Calc's, it repeats the path and the closing lines in the sheet itself,
// and its page header and footer use no text styles of their own.
void TWriteExcel::Build(TOdfPackage& package)
{
    const QString lower = VideoPath().toLower();
    TSheet sheet;
    sheet.borderLine = QStringLiteral("0.74pt solid #000000"); // thin
    CellFormat path;
    path.size = 12;
    path.bold = true;
    path.color = QStringLiteral("#0000ff");
    // In column A, left of the grid, so the length of the path has no effect on the measured
    // column widths.
    sheet.Set(4, 1, lower, path);
    CellFormat heading;
    heading.size = 12;
    heading.color = QStringLiteral("#0000ff");
    heading.background = QStringLiteral("#fafa80");
    QList<QStringList> rows;
    for (const Scene& s : Scenes()) rows.append(s.values);
    FillGrid(sheet, rows, heading, QStringLiteral("#d0d0d0"));
    const int last = kHeadingRow + int(rows.size());
    for (int r = kHeadingRow + 1; r <= last; ++r) sheet.Edit(r, kLastColumn, [](CellFormat& f) { f.wrap = true; });
    // Leaves one blank row under the grid: with three scenes the last one is in row 10 and the
    // closing lines are in rows 12 and 13.
    sheet.Set(last + 2, 1,
              QStringLiteral("Terminé le ")
                  + FormatDateTimeOr(QStringLiteral("dddddd 'à' hh:mm:ss"), When(), QString()));
    sheet.Set(last + 3, 1,
              QStringLiteral("Visitez mon site web Visitez mon site web \"") + HomePage + QLatin1Char('"'));

    PageRegions regions;
    regions.headerCenter = Lines(lower);
    // The line feeds make three paragraphs: the caption, the path and the product line.
    regions.footerLeft =
        Lines(QStringLiteral("Liste des scènes du fichier:\n") + lower + QLatin1Char('\n')
              + QStringLiteral("exportée par %1 version %2 %3").arg(kProductName, kProductVersion, kProductLanguage));
    regions.footerRight = {PageOfPages(QStringLiteral("Page "))};
    package.AddFile(QStringLiteral("content.xml"), sheet.Content(SheetName(VideoPath())));
    package.AddFile(QStringLiteral("styles.xml"), SheetStyles(regions, {}));
}

} // namespace kalvio
