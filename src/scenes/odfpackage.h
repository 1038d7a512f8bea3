// OpenDocument packages (.ods, .odt) as the program writes them: the zip with its "mimetype"
// first and stored, the manifest, the XML parts and the pictures; and what the XML parts share.
#pragma once

#include <QByteArray>
#include <QString>
#include <QXmlStreamWriter>

#include <vector>

namespace kalvio {

struct TThumbnail;

class TOdfPackage {
public:
    // "application/vnd.oasis.opendocument.spreadsheet" or "….text".
    explicit TOdfPackage(const QString& mediaType) : mediaType_(mediaType) {}

    // A part of the package ("content.xml", "styles.xml", "meta.xml" …), in the order added.
    void AddFile(const QString& name, const QByteArray& bytes, const QString& mediaType = QStringLiteral("text/xml"));
    // A PNG picture; answers its name in the package ("Pictures/scene3.png").
    QString AddPicture(const QString& baseName, const QByteArray& png);

    // The package as a zip at `path`, complete or not at all (libzip writes a temporary file
    // beside it and renames it on success). False with ErrorText set on failure.
    bool Save(const QString& path);
    const QString& ErrorText() const { return error_; }

private:
    struct Part {
        QString name, mediaType;
        QByteArray bytes;
    };
    QByteArray Manifest() const;

    QString mediaType_;
    std::vector<Part> parts_;
    QString error_;
};

// The namespaces an office document's XML parts declare; called before the root element starts,
// so that it carries them with their usual prefixes.
void WriteOdfNamespaces(QXmlStreamWriter& xml);
// Text inside a text:p or text:span as it reads: runs of spaces, leading and trailing spaces as
// text:s, tabs as text:tab, line feeds as text:line-break.
void WriteOdfText(QXmlStreamWriter& xml, const QString& text);
// A text:p of that style (none when empty) holding the text.
void WriteOdfParagraph(QXmlStreamWriter& xml, const QString& style, const QString& text);

// Opens the page layout "pm1" (closed by the caller, after its header and footer styles) and
// writes its page properties: size and orientation; the caller may add more properties (margins)
// before anything else.
void StartOdfPageLayout(QXmlStreamWriter& xml, const QString& width, const QString& height, const QString& orientation);

// meta.xml: the generator, the creation date (now) and the title.
QByteArray OdfMeta(const QString& title);

// The picture as PNG, top row first; a picture without pixels gives a black 320×240 one so that
// every scene keeps its place in a document.
QByteArray ThumbnailPng(const TThumbnail& picture, int* width = nullptr, int* height = nullptr);

// ODF namespace URIs used by the writers.
namespace odf {
inline const QString office = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:office:1.0");
inline const QString style = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:style:1.0");
inline const QString text = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:text:1.0");
inline const QString table = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:table:1.0");
inline const QString draw = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:drawing:1.0");
inline const QString fo = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0");
inline const QString xlink = QStringLiteral("http://www.w3.org/1999/xlink");
inline const QString dc = QStringLiteral("http://purl.org/dc/elements/1.1/");
inline const QString meta = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:meta:1.0");
inline const QString number = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0");
inline const QString svg = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0");
inline const QString manifest = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:manifest:1.0");
} // namespace odf

} // namespace kalvio
