// The two documents of a scene list, as OpenDocument text: Writer's (kept as ".odt") and Word's
// (converted to ".doc"). The video's name as title, then a grid of scene cards four per row,
// each with "Scène n°", the scene's picture and its six lines; the signature in the footer.
#include "scenes/officeexport.h"

#include "scenes/odfpackage.h"

#include <QFileInfo>

#include <algorithm>

namespace kalvio {

namespace {

// Shared by the grid width, the repeated column count and the cutting of scenes into rows. Raising
// it also needs narrower columns: four of 4.25 cm already fill the 17 cm between the page margins.
constexpr int kCardsPerRow = 4;

// Leaves the style element open. Callers add further attributes first, then child elements, and
// close it themselves.
void StartStyle(QXmlStreamWriter& xml, const QString& name, const QString& family)
{
    xml.writeStartElement(odf::style, QStringLiteral("style"));
    xml.writeAttribute(odf::style, QStringLiteral("name"), name);
    xml.writeAttribute(odf::style, QStringLiteral("family"), family);
}

// Writes one self-closing element, so there is nothing to end afterwards. Call it inside an open
// style, after the paragraph properties: later attributes would land on this element instead.
void TextProperties(QXmlStreamWriter& xml, double size, bool bold, bool italic, const QString& color)
{
    xml.writeEmptyElement(odf::style, QStringLiteral("text-properties"));
    xml.writeAttribute(odf::style, QStringLiteral("font-name"), QStringLiteral("Arial"));
    xml.writeAttribute(odf::fo, QStringLiteral("font-size"), QString::number(size) + QStringLiteral("pt"));
    xml.writeAttribute(odf::fo, QStringLiteral("font-weight"),
                       bold ? QStringLiteral("bold") : QStringLiteral("normal"));
    xml.writeAttribute(odf::fo, QStringLiteral("font-style"),
                       italic ? QStringLiteral("italic") : QStringLiteral("normal"));
    xml.writeAttribute(odf::fo, QStringLiteral("color"), color);
}

// Both content.xml and styles.xml need this declaration, because TextProperties refers to the font
// by name and each part of the package resolves names from its own list.
void FontFaces(QXmlStreamWriter& xml)
{
    xml.writeStartElement(odf::office, QStringLiteral("font-face-decls"));
    xml.writeEmptyElement(odf::style, QStringLiteral("font-face"));
    xml.writeAttribute(odf::style, QStringLiteral("name"), QStringLiteral("Arial"));
    xml.writeAttribute(odf::svg, QStringLiteral("font-family"), QStringLiteral("Arial"));
    xml.writeEndElement();
}

// styles.xml: an A4 page "Standard" with no header and a footer holding the signature, and page
// numbers "Page n sur m" after two tabs when asked.
QByteArray CardStyles(const QString& signature, bool pageNumbers)
{
    QByteArray out;
    QXmlStreamWriter xml(&out);
    xml.writeStartDocument();
    WriteOdfNamespaces(xml);
    xml.writeStartElement(odf::office, QStringLiteral("document-styles"));
    xml.writeAttribute(odf::office, QStringLiteral("version"), QStringLiteral("1.2"));
    FontFaces(xml);
    // Named styles. "Standard" is the parent of "Footer" here and of the paragraph styles in
    // content.xml, so renaming it means changing both parts.
    xml.writeStartElement(odf::office, QStringLiteral("styles"));
    StartStyle(xml, QStringLiteral("Standard"), QStringLiteral("paragraph"));
    xml.writeAttribute(odf::style, QStringLiteral("class"), QStringLiteral("text"));
    xml.writeEndElement();
    StartStyle(xml, QStringLiteral("Footer"), QStringLiteral("paragraph"));
    xml.writeAttribute(odf::style, QStringLiteral("parent-style-name"), QStringLiteral("Standard"));
    xml.writeAttribute(odf::style, QStringLiteral("class"), QStringLiteral("extra"));
    xml.writeStartElement(odf::style, QStringLiteral("paragraph-properties"));
    xml.writeStartElement(odf::style, QStringLiteral("tab-stops"));
    // The stops follow from the page: 21 cm less two margins of 2 cm leaves 17 cm of text, with
    // its middle at 8.5 cm. A change of margins or paper must move them too.
    for (const char* pos : {"8.5cm", "17cm"}) {
        xml.writeEmptyElement(odf::style, QStringLiteral("tab-stop"));
        xml.writeAttribute(odf::style, QStringLiteral("position"), QLatin1String(pos));
        // The second character tells the two positions apart: "8.5cm" has a point there and is
        // centred, "17cm" has a 7 and is right-aligned. A new position such as "12.5cm" would
        // count as right-aligned.
        xml.writeAttribute(odf::style, QStringLiteral("type"),
                           pos[1] == '.' ? QStringLiteral("center") : QStringLiteral("right"));
    }
    xml.writeEndElement();
    xml.writeEndElement();
    TextProperties(xml, 8, false, true, QStringLiteral("#000000"));
    xml.writeEndElement();
    xml.writeEndElement(); // styles

    xml.writeStartElement(odf::office, QStringLiteral("automatic-styles"));
    // The page layout stays open after this call. The margins below are attributes, so they must
    // be written before the footer style starts another element.
    StartOdfPageLayout(xml, QStringLiteral("21cm"), QStringLiteral("29.7cm"), QStringLiteral("portrait"));
    for (const char* side : {"margin-top", "margin-bottom", "margin-left", "margin-right"})
        xml.writeAttribute(odf::fo, QLatin1String(side), QStringLiteral("2cm"));
    xml.writeStartElement(odf::style, QStringLiteral("footer-style"));
    xml.writeEmptyElement(odf::style, QStringLiteral("header-footer-properties"));
    xml.writeAttribute(odf::fo, QStringLiteral("min-height"), QStringLiteral("0.5cm"));
    xml.writeAttribute(odf::fo, QStringLiteral("margin-top"), QStringLiteral("0.3cm"));
    xml.writeEndElement();
    xml.writeEndElement(); // page-layout
    xml.writeEndElement(); // automatic-styles

    xml.writeStartElement(odf::office, QStringLiteral("master-styles"));
    xml.writeStartElement(odf::style, QStringLiteral("master-page"));
    // The title paragraph in content.xml asks for this master page by name; that link is what
    // brings the page size and the footer into the document.
    xml.writeAttribute(odf::style, QStringLiteral("name"), QStringLiteral("Standard"));
    xml.writeAttribute(odf::style, QStringLiteral("page-layout-name"), QStringLiteral("pm1"));
    xml.writeStartElement(odf::style, QStringLiteral("footer"));
    xml.writeStartElement(odf::text, QStringLiteral("p"));
    xml.writeAttribute(odf::text, QStringLiteral("style-name"), QStringLiteral("Footer"));
    WriteOdfText(xml, signature);
    if (pageNumbers) {
        // When the signature ends before the middle of the line, the first tab goes to the centre
        // stop and the second to the right one, so the page number ends at the right margin.
        WriteOdfText(xml, QStringLiteral("\t\tPage "));
        xml.writeStartElement(odf::text, QStringLiteral("page-number"));
        xml.writeAttribute(odf::text, QStringLiteral("select-page"), QStringLiteral("current"));
        // The "1" here and in the page count is only the stored text of a field; the office
        // program replaces it with the real number when it lays out the pages.
        xml.writeCharacters(QStringLiteral("1"));
        xml.writeEndElement();
        WriteOdfText(xml, QStringLiteral(" sur "));
        xml.writeTextElement(odf::text, QStringLiteral("page-count"), QStringLiteral("1"));
    }
    xml.writeEndElement(); // p
    xml.writeEndElement(); // footer
    xml.writeEndElement(); // master-page
    xml.writeEndElement(); // master-styles
    xml.writeEndElement();
    xml.writeEndDocument();
    return out;
}

// How one layout draws its grid.
struct CardLayout {
    bool wordTable = false; // Word: a "Scène n°" row above a picture row; Writer: nested cards
    QString titleAlign;     // "center" or "start"
    double columnCm = 4.25; // width of a grid column
    // Must stay below the column width less the cell padding on both sides, or the picture would
    // overflow its cell.
    double pictureCm = 4.0; // width of a picture
    // A font size in points, as text without a unit: "16" is read back as a number and written as
    // "16pt".
    QString gapSize;        // the empty paragraph under the title
};

// Three decimals, with a point as separator whatever the user's locale, as the format requires:
// 4.2333 gives "4.233cm".
QString Cm(double value) { return QString::number(value, 'f', 3) + QStringLiteral("cm"); }

// Each flag decides whether its side is drawn with `line` or explicitly set to "none". Stacked
// cells can thus share one outline without rules between them.
void CellStyle(QXmlStreamWriter& xml, const QString& name, const QString& padding, const QString& line, bool left,
               bool right, bool top, bool bottom)
{
    StartStyle(xml, name, QStringLiteral("table-cell"));
    xml.writeEmptyElement(odf::style, QStringLiteral("table-cell-properties"));
    xml.writeAttribute(odf::fo, QStringLiteral("padding"), padding);
    const QString none = QStringLiteral("none");
    xml.writeAttribute(odf::fo, QStringLiteral("border-left"), left ? line : none);
    xml.writeAttribute(odf::fo, QStringLiteral("border-right"), right ? line : none);
    xml.writeAttribute(odf::fo, QStringLiteral("border-top"), top ? line : none);
    xml.writeAttribute(odf::fo, QStringLiteral("border-bottom"), bottom ? line : none);
    xml.writeEndElement();
}

void TableStyle(QXmlStreamWriter& xml, const QString& name, double widthCm)
{
    StartStyle(xml, name, QStringLiteral("table"));
    xml.writeEmptyElement(odf::style, QStringLiteral("table-properties"));
    xml.writeAttribute(odf::style, QStringLiteral("width"), Cm(widthCm));
    xml.writeAttribute(odf::table, QStringLiteral("align"), QStringLiteral("left"));
    xml.writeAttribute(odf::style, QStringLiteral("may-break-between-rows"), QStringLiteral("false"));
    xml.writeEndElement();
}

void ColumnStyle(QXmlStreamWriter& xml, const QString& name, double widthCm)
{
    StartStyle(xml, name, QStringLiteral("table-column"));
    xml.writeEmptyElement(odf::style, QStringLiteral("table-column-properties"));
    xml.writeAttribute(odf::style, QStringLiteral("column-width"), Cm(widthCm));
    xml.writeEndElement();
}

// Keeps references only, so the stream and the layout must outlive it. StartRow and StartCell
// leave their element open for the caller to end, while Picture and EmptyCell close all they open.
// It writes to the same stream as its caller, so calls must follow document order.
class TCardWriter {
public:
    TCardWriter(QXmlStreamWriter& xml, const CardLayout& layout) : xml_(xml), layout_(layout) {}

    void Picture(const QString& href, int width, int height, int number)
    {
        const double w = layout_.pictureCm;
        // The height keeps the picture's proportions: 720 by 576 at 4.1 cm wide gives 3.28 cm.
        // Multiplying by w first keeps the sum in floating point; height / width alone would be an
        // integer division giving 0. Without a width, a 4:3 shape is assumed, here 3.075 cm.
        const double h = width > 0 ? w * height / width : w * 0.75;
        xml_.writeStartElement(odf::text, QStringLiteral("p"));
        xml_.writeAttribute(odf::text, QStringLiteral("style-name"), QStringLiteral("PPicture"));
        xml_.writeStartElement(odf::draw, QStringLiteral("frame"));
        xml_.writeAttribute(odf::draw, QStringLiteral("style-name"), QStringLiteral("fr1"));
        xml_.writeAttribute(odf::draw, QStringLiteral("name"), QStringLiteral("Image %1").arg(number));
        // Anchored as a character, the picture is part of its paragraph: it stays inside the cell
        // and the row grows to its height.
        xml_.writeAttribute(odf::text, QStringLiteral("anchor-type"), QStringLiteral("as-char"));
        xml_.writeAttribute(odf::svg, QStringLiteral("width"), Cm(w));
        xml_.writeAttribute(odf::svg, QStringLiteral("height"), Cm(h));
        xml_.writeAttribute(odf::draw, QStringLiteral("z-index"), QString::number(number));
        xml_.writeEmptyElement(odf::draw, QStringLiteral("image"));
        // The path inside the package, as AddPicture returned it; the picture's bytes are stored
        // there and not in this XML.
        xml_.writeAttribute(odf::xlink, QStringLiteral("href"), href);
        xml_.writeAttribute(odf::xlink, QStringLiteral("type"), QStringLiteral("simple"));
        xml_.writeAttribute(odf::xlink, QStringLiteral("show"), QStringLiteral("embed"));
        xml_.writeAttribute(odf::xlink, QStringLiteral("actuate"), QStringLiteral("onLoad"));
        xml_.writeEndElement();
        xml_.writeEndElement();
    }

    void StartCell(const QString& style)
    {
        xml_.writeStartElement(odf::table, QStringLiteral("table-cell"));
        xml_.writeAttribute(odf::table, QStringLiteral("style-name"), style);
        xml_.writeAttribute(odf::office, QStringLiteral("value-type"), QStringLiteral("string"));
    }
    void EmptyCell(const QString& style)
    {
        StartCell(style);
        // The blank paragraph carries the 8-point card style, so an unused cell follows the same
        // text settings as a filled one.
        WriteOdfParagraph(xml_, QStringLiteral("PCard"), QString());
        xml_.writeEndElement();
    }
    void StartRow()
    {
        xml_.writeStartElement(odf::table, QStringLiteral("table-row"));
        xml_.writeAttribute(odf::table, QStringLiteral("style-name"), QStringLiteral("RowKeep"));
    }

private:
    QXmlStreamWriter& xml_;
    const CardLayout& layout_;
};

// One scene ready to be written. Its picture is already in the package under `href`; width and
// height serve only for the proportions of the frame.
struct CardScene {
    int32_t number;
    QStringList lines;
    QString href;
    int width, height;
};

// Writes content.xml in one forward pass: first the styles, whose set depends on the layout, then
// the title, the gap and the grid. Style names are plain strings repeated in both halves, so a
// renamed style must be changed at its uses as well.
QByteArray CardContent(const QString& title, const QList<CardScene>& scenes, int announced, const CardLayout& layout)
{
    QByteArray out;
    QXmlStreamWriter xml(&out);
    xml.writeStartDocument();
    WriteOdfNamespaces(xml);
    xml.writeStartElement(odf::office, QStringLiteral("document-content"));
    xml.writeAttribute(odf::office, QStringLiteral("version"), QStringLiteral("1.2"));
    FontFaces(xml);

    // Both layouts fit the 17 cm of text width: 4 × 4.25 = 17 cm for Writer, 4 × 4.233 = 16.93 cm
    // for Word.
    const double gridCm = layout.columnCm * kCardsPerRow;
    const QString line = QStringLiteral("0.5pt solid #000000");
    xml.writeStartElement(odf::office, QStringLiteral("automatic-styles"));
    StartStyle(xml, QStringLiteral("PTitle"), QStringLiteral("paragraph"));
    xml.writeAttribute(odf::style, QStringLiteral("parent-style-name"), QStringLiteral("Standard"));
    // Set on the first paragraph of the document, this selects the master page in styles.xml, and
    // with it the footer.
    xml.writeAttribute(odf::style, QStringLiteral("master-page-name"), QStringLiteral("Standard"));
    xml.writeEmptyElement(odf::style, QStringLiteral("paragraph-properties"));
    xml.writeAttribute(odf::fo, QStringLiteral("text-align"), layout.titleAlign);
    TextProperties(xml, 16, true, false, QStringLiteral("#800000"));
    xml.writeEndElement();
    StartStyle(xml, QStringLiteral("PGap"), QStringLiteral("paragraph"));
    xml.writeAttribute(odf::style, QStringLiteral("parent-style-name"), QStringLiteral("Standard"));
    TextProperties(xml, layout.gapSize.toDouble(), false, false, QStringLiteral("#000000"));
    xml.writeEndElement();
    // The three styles are alike except that PKeep stays on the same page as what follows it.
    for (const QString& name : {QStringLiteral("PCard"), QStringLiteral("PKeep"), QStringLiteral("PPicture")}) {
        StartStyle(xml, name, QStringLiteral("paragraph"));
        xml.writeAttribute(odf::style, QStringLiteral("parent-style-name"), QStringLiteral("Standard"));
        xml.writeEmptyElement(odf::style, QStringLiteral("paragraph-properties"));
        xml.writeAttribute(odf::fo, QStringLiteral("text-align"), QStringLiteral("start"));
        // The attribute belongs to the paragraph properties, so it has to be written before
        // TextProperties starts the next element.
        if (name == QLatin1String("PKeep"))
            xml.writeAttribute(odf::fo, QStringLiteral("keep-with-next"), QStringLiteral("always"));
        TextProperties(xml, 8, false, false, QStringLiteral("#000000"));
        xml.writeEndElement();
    }
    StartStyle(xml, QStringLiteral("fr1"), QStringLiteral("graphic"));
    xml.writeEmptyElement(odf::style, QStringLiteral("graphic-properties"));
    xml.writeAttribute(odf::style, QStringLiteral("vertical-pos"), QStringLiteral("top"));
    xml.writeAttribute(odf::style, QStringLiteral("vertical-rel"), QStringLiteral("baseline"));
    xml.writeEndElement();
    TableStyle(xml, QStringLiteral("Grid"), gridCm);
    ColumnStyle(xml, QStringLiteral("GridColumn"), layout.columnCm);
    // A row marked this way moves whole to the next page instead of being split, which keeps a
    // picture together with its lines.
    StartStyle(xml, QStringLiteral("RowKeep"), QStringLiteral("table-row"));
    xml.writeEmptyElement(odf::style, QStringLiteral("table-row-properties"));
    xml.writeAttribute(odf::fo, QStringLiteral("keep-together"), QStringLiteral("always"));
    xml.writeEndElement();
    // In the Word layout the grid cells draw the borders themselves, on all four sides.
    if (layout.wordTable) {
        CellStyle(xml, QStringLiteral("GridCell"), QStringLiteral("0.1cm"), line, true, true, true, true);
    } else {
        // In the Writer layout the grid is invisible and the nested cards draw the frame. The
        // padding is zero because a card is exactly as wide as its column.
        CellStyle(xml, QStringLiteral("GridCell"), QStringLiteral("0cm"), line, false, false, false, false);
        TableStyle(xml, QStringLiteral("Card"), layout.columnCm);
        ColumnStyle(xml, QStringLiteral("CardColumn"), layout.columnCm);
        // The three cells form one frame: the top one has no lower line, the middle one only its
        // sides, and the bottom one no upper line, so no rule crosses the card.
        CellStyle(xml, QStringLiteral("CardTop"), QStringLiteral("0.025cm"), line, true, true, true, false);
        CellStyle(xml, QStringLiteral("CardMiddle"), QStringLiteral("0.025cm"), line, true, true, false, false);
        CellStyle(xml, QStringLiteral("CardBottom"), QStringLiteral("0.025cm"), line, true, true, false, true);
    }
    xml.writeEndElement(); // automatic-styles

    xml.writeStartElement(odf::office, QStringLiteral("body"));
    xml.writeStartElement(odf::office, QStringLiteral("text"));
    WriteOdfParagraph(xml, QStringLiteral("PTitle"), title);
    WriteOdfParagraph(xml, QStringLiteral("PGap"), QString());

    TCardWriter cards(xml, layout);
    // The grid is made for the number of scenes announced at opening; a run stopped early leaves
    // the remaining cards empty.
    const int gridRows = int((std::max<qsizetype>(announced, scenes.size()) + kCardsPerRow - 1) / kCardsPerRow);
    // A grid of no row is no valid table: with no scene the document holds the title alone.
    if (gridRows > 0) {
        xml.writeStartElement(odf::table, QStringLiteral("table"));
        xml.writeAttribute(odf::table, QStringLiteral("name"), QStringLiteral("Scènes"));
        xml.writeAttribute(odf::table, QStringLiteral("style-name"), QStringLiteral("Grid"));
        xml.writeEmptyElement(odf::table, QStringLiteral("table-column"));
        xml.writeAttribute(odf::table, QStringLiteral("style-name"), QStringLiteral("GridColumn"));
        // One column element stands for all four, since they share the same width.
        xml.writeAttribute(odf::table, QStringLiteral("number-columns-repeated"), QString::number(kCardsPerRow));
        // With 7 scenes of 10 announced there are (10 + 3) / 4 = 3 rows: the first is full, the
        // second holds three scenes and a blank, the third is blank.
        for (int r = 0; r < gridRows; ++r) {
            const auto first = scenes.begin() + r * kCardsPerRow;
            // Capped at the number of scenes. In the last of those rows `first` is index 8 and
            // `end` is 7, which is why the cells below test with >= and not with equality.
            const auto end = scenes.begin() + std::min<qsizetype>(scenes.size(), (r + 1) * kCardsPerRow);
            if (layout.wordTable) {
                // "Scène n°" above, picture and lines below.
                cards.StartRow();
                // Blank cells are written too, so that each row has as many cells as the grid has
                // columns.
                for (int c = 0; c < kCardsPerRow; ++c) {
                    if (first + c >= end) {
                        cards.EmptyCell(QStringLiteral("GridCell"));
                        continue;
                    }
                    cards.StartCell(QStringLiteral("GridCell"));
                    // PKeep holds this heading with the picture row below it; otherwise a page
                    // break could part the two, as they are separate rows.
                    WriteOdfParagraph(xml, QStringLiteral("PKeep"),
                                      QStringLiteral("Scène n°%1").arg((first + c)->number));
                    xml.writeEndElement();
                }
                xml.writeEndElement();
                // The second pass covers the same scenes again, so that each picture lands in the
                // column of its heading.
                cards.StartRow();
                for (int c = 0; c < kCardsPerRow; ++c) {
                    if (first + c >= end) {
                        cards.EmptyCell(QStringLiteral("GridCell"));
                        continue;
                    }
                    const CardScene& s = *(first + c);
                    cards.StartCell(QStringLiteral("GridCell"));
                    cards.Picture(s.href, s.width, s.height, s.number);
                    // The lines go out as a single paragraph joined by newlines, whereas a Writer
                    // card gives each line its own paragraph.
                    WriteOdfParagraph(xml, QStringLiteral("PCard"), s.lines.join(QLatin1Char('\n')));
                    xml.writeEndElement();
                }
                xml.writeEndElement();
                // Both rows are closed at this point; the rest of the loop body is for nested
                // cards only.
                continue;
            }
            cards.StartRow();
            for (int c = 0; c < kCardsPerRow; ++c) {
                if (first + c >= end) {
                    // GridCell has no border in this layout, so an unused place shows nothing at
                    // all, while the Word grid shows an empty box.
                    cards.EmptyCell(QStringLiteral("GridCell"));
                    continue;
                }
                const CardScene& s = *(first + c);
                cards.StartCell(QStringLiteral("GridCell"));
                // The card: a table of one column and three rows.
                xml.writeStartElement(odf::table, QStringLiteral("table"));
                // Numbered by place in the grid and not by scene number, so that names stay
                // distinct even if scene numbers repeat: row 1, column 2 gives "Scène7". The
                // grid's own name, "Scènes", differs from them all.
                xml.writeAttribute(odf::table, QStringLiteral("name"),
                                   QStringLiteral("Scène%1").arg(r * kCardsPerRow + c + 1));
                xml.writeAttribute(odf::table, QStringLiteral("style-name"), QStringLiteral("Card"));
                xml.writeEmptyElement(odf::table, QStringLiteral("table-column"));
                xml.writeAttribute(odf::table, QStringLiteral("style-name"), QStringLiteral("CardColumn"));
                cards.StartRow();
                cards.StartCell(QStringLiteral("CardTop"));
                WriteOdfParagraph(xml, QStringLiteral("PCard"), QStringLiteral("Scène n°%1").arg(s.number));
                // Ends the cell, then the row; the two rows after it close in the same way. The
                // card table and the grid cell stay open until the lines are written.
                xml.writeEndElement();
                xml.writeEndElement();
                cards.StartRow();
                cards.StartCell(QStringLiteral("CardMiddle"));
                cards.Picture(s.href, s.width, s.height, s.number);
                xml.writeEndElement();
                xml.writeEndElement();
                cards.StartRow();
                cards.StartCell(QStringLiteral("CardBottom"));
                for (const QString& text : s.lines) WriteOdfParagraph(xml, QStringLiteral("PCard"), text);
                xml.writeEndElement();
                xml.writeEndElement();
                xml.writeEndElement(); // card table
                xml.writeEndElement(); // cell
            }
            xml.writeEndElement(); // row
        }
        xml.writeEndElement(); // grid
        // Word keeps a paragraph after a table that ends a document, so one is supplied here in
        // the small card style.
        if (layout.wordTable) WriteOdfParagraph(xml, QStringLiteral("PCard"), QString());
    }
    xml.writeEndElement(); // text
    xml.writeEndElement(); // body
    xml.writeEndElement();
    xml.writeEndDocument();
    return out;
}

} // namespace

// Pictures go into the package first, because content.xml needs the paths that AddPicture returns.
// The values in braces are evaluated from left to right, and the names count from "scene1" in list
// order, whatever the scenes' own numbers are.
void TWriteOoWriter::Build(TOdfPackage& package)
{
    QList<CardScene> cards;
    int index = 0;
    for (const Scene& s : Scenes())
        cards.append(
            {s.number, s.card, package.AddPicture(QStringLiteral("scene%1").arg(++index), s.png), s.width, s.height});
    CardLayout layout;
    layout.titleAlign = QStringLiteral("start");
    layout.columnCm = 4.25;
    // With the card's padding of 0.025 cm on each side this takes 4.15 cm of the 4.25 cm column.
    layout.pictureCm = 4.1;
    layout.gapSize = QStringLiteral("6");
    package.AddFile(QStringLiteral("content.xml"),
                    CardContent(QFileInfo(VideoPath()).fileName(), cards, Announced(), layout));
    package.AddFile(QStringLiteral("styles.xml"), CardStyles(ExportSignature(VideoPath(), When(), HomePage), true));
}

// Follows the same steps as the Writer document, but with the two-row table, a centred title, a
// larger gap and a footer without page numbers.
void TWriteWord::Build(TOdfPackage& package)
{
    QList<CardScene> cards;
    int index = 0;
    for (const Scene& s : Scenes())
        cards.append(
            {s.number, s.card, package.AddPicture(QStringLiteral("scene%1").arg(++index), s.png), s.width, s.height});
    CardLayout layout;
    layout.wordTable = true;
    layout.titleAlign = QStringLiteral("center");
    // 120 × 2.54 / 72 is 4.233 cm, a point being 1/72 of an inch.
    layout.columnCm = 120 * 2.54 / 72; // 120 points
    // Narrower than in the Writer layout because the padding is larger: 3.9 + 2 × 0.1 = 4.1 cm,
    // within the 4.233 cm column.
    layout.pictureCm = 3.9;
    layout.gapSize = QStringLiteral("16");
    package.AddFile(QStringLiteral("content.xml"),
                    CardContent(QFileInfo(VideoPath()).fileName(), cards, Announced(), layout));
    package.AddFile(QStringLiteral("styles.xml"), CardStyles(ExportSignature(VideoPath(), When(), HomePage), false));
}

} // namespace kalvio
