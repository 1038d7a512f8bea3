// The markup control: formats, colours, aligned paragraphs and links read back from the
// document it builds; links found by position and by pointer, their targets as written.
#include "framework/linkedit.h"

#include <gtest/gtest.h>

#include <QTextBlock>
#include <QTextCursor>
#include <QtTest/QTest>

#include "../text/qstringprint.h"

using namespace kalvio;

namespace {

// The character format of the document character at that position.
QTextCharFormat FormatAt(TLinkEdit& edit, int position)
{
    QTextCursor c(edit.document());
    // QTextCursor::charFormat describes the character before the cursor, so the cursor goes one
    // past the wanted one. A Find that fails gives -1, hence position 0 here and the format of the
    // first character: check the text before its formats.
    c.setPosition(position + 1);
    return c.charFormat();
}

// toPlainText writes each paragraph break as one '\n', so an index in it is also a document
// position. Only the first occurrence is found, so the texts looked up must not appear earlier in
// the document.
int Find(TLinkEdit& edit, const QString& text) { return int(edit.document()->toPlainText().indexOf(text)); }

// The middle of a character, in viewport coordinates.
QPoint PointOf(TLinkEdit& edit, int position)
{
    // The middle lies between the cursor's places before and after the character, so both must be
    // on the same visual line. At a wrap or a paragraph's end the second rectangle belongs to the
    // next line and the point is wrong.
    QTextCursor a(edit.document()), b(edit.document());
    a.setPosition(position);
    b.setPosition(position + 1);
    const QRect ra = edit.cursorRect(a), rb = edit.cursorRect(b);
    return QPoint((ra.left() + rb.left()) / 2, ra.center().y());
}

} // namespace

TEST(LinkEdit, FormatsColoursAndParagraphs)
{
    TLinkEdit edit;
    edit.resize(400, 300);
    edit.SetRichText("un <b>mot</b> gras, <color navy>bleu</color> puis <color inconnue>pareil<br center>centré<br>"
                     "<size 20>grand</size> <size x>zéro</size> <i><u><s>tout</s></u></i>");
    EXPECT_EQ(edit.document()->toPlainText(), "un mot gras, bleu puis pareil\ncentré\ngrand zéro tout");
    EXPECT_TRUE(FormatAt(edit, Find(edit, "mot")).font().bold());
    EXPECT_FALSE(FormatAt(edit, Find(edit, "gras")).font().bold());
    EXPECT_EQ(FormatAt(edit, Find(edit, "bleu")).foreground().color(), QColor(0x00, 0x00, 0x80));
    // The property must be absent, not merely equal to the default colour: comparing colours would
    // miss a brush set explicitly to the same value.
    EXPECT_FALSE(FormatAt(edit, Find(edit, "puis")).hasProperty(QTextFormat::ForegroundBrush))
        << "the control's colour";
    EXPECT_FALSE(FormatAt(edit, Find(edit, "pareil")).hasProperty(QTextFormat::ForegroundBrush))
        << "an unknown colour name leaves the colour";
    EXPECT_EQ(FormatAt(edit, Find(edit, "grand")).font().pointSize(), 20);
    EXPECT_EQ(FormatAt(edit, Find(edit, "zéro")).font().pointSize(), edit.font().pointSize())
        << "size 0: the control's size";
    const QFont all = FormatAt(edit, Find(edit, "tout")).font();
    EXPECT_TRUE(all.italic() && all.underline() && all.strikeOut());
    const QTextBlock first = edit.document()->firstBlock();
    // The alignment given in the break applies to the paragraph it ends, and the one after it is
    // back to the left.
    EXPECT_EQ(first.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter)
        << "the line before BR CENTER";
    EXPECT_EQ(first.next().blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);

    TLinkEdit plain;
    // A '>' that closes no tag stays in the text.
    plain.SetRichText("aucune balise > ici");
    EXPECT_EQ(plain.document()->toPlainText(), "aucune balise > ici");
}

TEST(LinkEdit, LinksKeepTheirTargetsAndAreFoundByPosition)
{
    TLinkEdit edit;
    edit.resize(500, 300);
    edit.show();
    QStringList events;
    // The hint is an output parameter: what the handler stores there is what the tooltip check at
    // the end expects.
    edit.OnUrlHint = [&](const QString& target, QString& hint) {
        events << "hint " + target;
        hint = "aller à " + target;
    };
    edit.OnUrlClick = [&](const QString& target) { events << "url " + target; };
    edit.OnMailClick = [&](const QString& target) { events << "mail " + target; };
    edit.OnCustomLinkClick = [&](const QString& target) { events << "link " + target; };
    edit.SetRichText("<url HTTPS://Example.ORG/Page>site</url> et <mail Contact@Example.org>écrire</mail><br>"
                     "deuxième ligne<br>troisième <link closeAbout>fermer</link> fin");
    // Positions as the markup counts them: each line break is two characters.
    const QString plain = MarkupPlainText(edit.RichText());
    // "fermer" starts at 42 here: 14 characters, a break of 2, 14 more, a break of 2, then the 10
    // of "troisième ". In the document each break counts once, which gives 40.
    const qsizetype close = plain.indexOf("fermer");
    EXPECT_EQ(edit.LinkAt(close).target, "closeAbout");
    EXPECT_EQ(edit.LinkAt(close).kind, TMarkupLinkKind::Custom);
    EXPECT_EQ(edit.LinkAt(plain.indexOf("fin")).kind, TMarkupLinkKind::None);
    EXPECT_EQ(edit.DocumentPosition(close), Find(edit, "fermer"))
        << "two line breaks: two characters fewer in the document";
    EXPECT_EQ(edit.PlainPosition(Find(edit, "fermer")), close);

    // The markup asks for neither underline nor colour around "site": both come from the link
    // itself.
    const QTextCharFormat site = FormatAt(edit, Find(edit, "site"));
    EXPECT_TRUE(site.font().underline());
    EXPECT_EQ(site.foreground().color(), QColor(0x00, 0x00, 0x80));

    // The offsets put each point inside its word, away from the link's edges. Only this move is
    // expected to produce a hint; the clicks that follow must add none.
    QTest::mouseMove(edit.viewport(), PointOf(edit, Find(edit, "site") + 1));
    QTest::mouseClick(edit.viewport(), Qt::LeftButton, Qt::NoModifier, PointOf(edit, Find(edit, "site") + 1));
    QTest::mouseClick(edit.viewport(), Qt::LeftButton, Qt::NoModifier, PointOf(edit, Find(edit, "écrire") + 2));
    QTest::mouseClick(edit.viewport(), Qt::LeftButton, Qt::NoModifier, PointOf(edit, Find(edit, "fermer") + 3));
    QTest::mouseClick(edit.viewport(), Qt::LeftButton, Qt::NoModifier, PointOf(edit, Find(edit, "fin") + 1));
    // Comparing the whole list also proves that the click on "fin", outside any link, reported
    // nothing, and that the targets kept their capitals.
    EXPECT_EQ(events, (QStringList{"hint HTTPS://Example.ORG/Page", "url HTTPS://Example.ORG/Page",
                                   "mail Contact@Example.org", "link closeAbout"}));
    EXPECT_EQ(edit.toolTip(), "aller à HTTPS://Example.ORG/Page");
}

// Each character of the markup's text is found at its place in the document and back, whatever
// the line breaks (CR LF, CR or LF alone, BR), the runs and the characters outside the BMP.
TEST(LinkEdit, EveryCharacterMapsToItsPlaceAndBack)
{
    const QString markups[] = {
        "ligne un\r\nligne deux\r\n\r\nquatre",
        "a\rb\nc\r\n\nfin\r",
        "<b>gras\r\nsur deux</b> lignes<br>puis <i>une</i><br center>centrée",
        QString::fromUtf8("d\xF0\x9F\x8E\xA5 caméra <u>\xF0\x9F\x93\xBC</u>\r\ncassette"),
    };
    for (const QString& markup : markups) {
        SCOPED_TRACE(markup.toStdString());
        TLinkEdit edit;
        edit.SetRichText(markup);
        const QString plain = MarkupPlainText(markup);
        const QTextDocument& document = *edit.document();
        for (qsizetype p = 0; p < plain.size(); ++p) {
            // Break characters have no one-to-one place: CR LF is two characters here and a single
            // paragraph separator in the document, so neither comparison below would hold for
            // them.
            if (plain[p] == u'\r' || plain[p] == u'\n') continue;
            const int at = edit.DocumentPosition(p);
            EXPECT_EQ(document.characterAt(at), plain[p]) << "at " << p;
            EXPECT_EQ(edit.PlainPosition(at), p);
        }
        // characterCount includes the last paragraph's own terminator, so the end position is one
        // less. For the first markup, 30 characters with three CR LF pairs become 27 in the
        // document, whose count is 28.
        EXPECT_EQ(edit.DocumentPosition(plain.size()), document.characterCount() - 1) << "the end";
    }
}
