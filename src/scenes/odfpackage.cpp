/*
 * Assembles OpenDocument packages in memory and writes them out with libzip. Parts and pictures
 * queue in one list, in call order, and the disk is untouched until Save, which writes the media
 * type, then the queued parts, then a manifest built from that same list. The free functions
 * supply the XML and PNG content: some write into the caller's stream writer, others return
 * finished bytes ready to be queued as parts.
 */
#include "scenes/odfpackage.h"

#include "scenes/sceneclass.h"
#include "scenes/scntext.h"

#include <QBuffer>
#include <QDateTime>
#include <QFile>
#include <QImage>

#include <zip.h>

#include <memory>

namespace kalvio {

namespace {

const QString kMimetype = QStringLiteral("mimetype");

// Drops an archive without writing it, so any early return from Save abandons the work.
struct ZipDiscard {
    void operator()(zip_t* z) const
    {
        if (z) zip_discard(z);
    }
};

// The message belongs to the archive, so it is copied into a QString before the archive goes away.
QString ZipError(zip_t* z) { return QString::fromLocal8Bit(zip_strerror(z)); }

} // namespace

void TOdfPackage::AddFile(const QString& name, const QByteArray& bytes, const QString& mediaType)
{
    parts_.push_back({name, mediaType, bytes});
}

// The returned name is also the zip entry and the manifest path, so a document can link to it as
// it stands. The image/png type is what later makes Save store the part uncompressed.
QString TOdfPackage::AddPicture(const QString& baseName, const QByteArray& png)
{
    const QString name = QStringLiteral("Pictures/") + baseName + QStringLiteral(".png");
    parts_.push_back({name, QStringLiteral("image/png"), png});
    return name;
}

// Lists the package itself as "/" with its own media type, then one entry for each queued part.
// Save calls it after the parts are in the zip; the mimetype entry and the manifest are not
// listed.
QByteArray TOdfPackage::Manifest() const
{
    QByteArray out;
    QXmlStreamWriter xml(&out);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeNamespace(odf::manifest, QStringLiteral("manifest"));
    xml.writeStartElement(odf::manifest, QStringLiteral("manifest"));
    xml.writeAttribute(odf::manifest, QStringLiteral("version"), QStringLiteral("1.2"));
    auto entry = [&](const QString& path, const QString& type) {
        // The empty tag stays open for attributes until something else is written, so both
        // attributes below land on it.
        xml.writeEmptyElement(odf::manifest, QStringLiteral("file-entry"));
        xml.writeAttribute(odf::manifest, QStringLiteral("full-path"), path);
        xml.writeAttribute(odf::manifest, QStringLiteral("media-type"), type);
    };
    entry(QStringLiteral("/"), mediaType_);
    for (const Part& p : parts_) entry(p.name, p.mediaType);
    xml.writeEndElement();
    xml.writeEndDocument();
    return out;
}

bool TOdfPackage::Save(const QString& path)
{
    error_.clear();
    int code = 0;
    // The archive handle is built in memory here; the zip itself is written by zip_close.
    std::unique_ptr<zip_t, ZipDiscard> z(
        zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code));
    if (!z) {
        // With no archive to ask, the message has to be made from the bare error code.
        zip_error_t e;
        zip_error_init_with_code(&e, code);
        error_ = QString::fromLocal8Bit(zip_error_strerror(&e));
        zip_error_fini(&e);
        return false;
    }
    // Every buffer stays alive until zip_close has read it.
    std::vector<QByteArray> keep;
    // The two extra slots are for the mimetype and the manifest: three parts reserve five.
    keep.reserve(parts_.size() + 2);
    auto add = [&](const QString& name, const QByteArray& bytes, bool store) {
        keep.push_back(bytes);
        // The final 0 tells libzip not to free the bytes, which stay owned by the copy just kept.
        // That copy also outlives the temporary arrays passed in for the mimetype and the
        // manifest.
        zip_source_t* src = zip_source_buffer(z.get(), keep.back().constData(), zip_uint64_t(keep.back().size()), 0);
        if (!src) return false;
        const zip_int64_t index =
            zip_file_add(z.get(), name.toUtf8().constData(), src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
        // A successful add hands the source over to the archive; after a failed one it is still
        // ours to free.
        if (index < 0) {
            zip_source_free(src);
            return false;
        }
        // PNG data is already deflated, so compressing it again would cost time for almost no
        // gain.
        return zip_set_file_compression(z.get(), zip_uint64_t(index), store ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 0) == 0;
    };
    // Readers recognise the package by its first entry: "mimetype", stored, no extra field.
    bool ok = add(kMimetype, mediaType_.toLatin1(), true);
    // Once one add fails the rest are skipped, so the archive still holds the error of the first
    // failure.
    for (const Part& p : parts_) ok = ok && add(p.name, p.bytes, p.mediaType == QLatin1String("image/png"));
    ok = ok && add(QStringLiteral("META-INF/manifest.xml"), Manifest(), false);
    if (!ok) {
        error_ = ZipError(z.get());
        return false;
    }
    if (zip_close(z.get()) != 0) {
        error_ = ZipError(z.get());
        return false; // the archive is discarded by the deleter: nothing is left at `path`
    }
    // A successful zip_close has already freed the archive, so the deleter must not see it again.
    z.release();
    return true;
}

void WriteOdfNamespaces(QXmlStreamWriter& xml)
{
    xml.writeNamespace(odf::office, QStringLiteral("office"));
    xml.writeNamespace(odf::style, QStringLiteral("style"));
    xml.writeNamespace(odf::text, QStringLiteral("text"));
    xml.writeNamespace(odf::table, QStringLiteral("table"));
    xml.writeNamespace(odf::draw, QStringLiteral("draw"));
    xml.writeNamespace(odf::fo, QStringLiteral("fo"));
    xml.writeNamespace(odf::xlink, QStringLiteral("xlink"));
    xml.writeNamespace(odf::dc, QStringLiteral("dc"));
    xml.writeNamespace(odf::meta, QStringLiteral("meta"));
    xml.writeNamespace(odf::number, QStringLiteral("number"));
    xml.writeNamespace(odf::svg, QStringLiteral("svg"));
}

void WriteOdfText(QXmlStreamWriter& xml, const QString& text)
{
    // Plain characters gather here and are flushed before each element, which keeps text and
    // elements in their original order.
    QString run;
    auto flush = [&] {
        if (!run.isEmpty()) xml.writeCharacters(run);
        run.clear();
    };
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n;) {
        const QChar c = text[i];
        if (c == QLatin1Char(' ')) {
            qsizetype j = i;
            while (j < n && text[j] == QLatin1Char(' ')) ++j;
            qsizetype spaces = j - i;
            // One space between words is plain text; any other is kept by text:s.
            const bool afterText = i > 0 && text[i - 1] != QLatin1Char('\t') && text[i - 1] != QLatin1Char('\n')
                                   && text[i - 1] != QLatin1Char('\r');
            // In "a   b" the first space joins the run and the other two become one text:s with a
            // count of 2. Spaces at the start, at the end or after a tab or line break go entirely
            // into text:s, since a reader would collapse them.
            if (afterText && j < n) {
                run += QLatin1Char(' ');
                --spaces;
            }
            if (spaces > 0) {
                flush();
                xml.writeEmptyElement(odf::text, QStringLiteral("s"));
                // A text:s without a count means one space.
                if (spaces > 1) xml.writeAttribute(odf::text, QStringLiteral("c"), QString::number(spaces));
            }
            i = j;
            continue;
        }
        // A line feed right after a carriage return writes nothing, so "\r\n" gives one line
        // break, while a lone "\r" or "\n" gives one each.
        if (c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r')) {
            flush();
            if (c == QLatin1Char('\t'))
                xml.writeEmptyElement(odf::text, QStringLiteral("tab"));
            else if (!(c == QLatin1Char('\n') && i > 0 && text[i - 1] == QLatin1Char('\r')))
                xml.writeEmptyElement(odf::text, QStringLiteral("line-break"));
        } else {
            run += c;
        }
        ++i;
    }
    flush();
}

void WriteOdfParagraph(QXmlStreamWriter& xml, const QString& style, const QString& text)
{
    xml.writeStartElement(odf::text, QStringLiteral("p"));
    if (!style.isEmpty()) xml.writeAttribute(odf::text, QStringLiteral("style-name"), style);
    WriteOdfText(xml, text);
    xml.writeEndElement();
}

void StartOdfPageLayout(QXmlStreamWriter& xml, const QString& width, const QString& height, const QString& orientation)
{
    xml.writeStartElement(odf::style, QStringLiteral("page-layout"));
    xml.writeAttribute(odf::style, QStringLiteral("name"), QStringLiteral("pm1"));
    // Left as the last thing written on purpose: the writer keeps this tag open, so attributes the
    // caller adds next still belong to it. Any other write closes it.
    xml.writeEmptyElement(odf::style, QStringLiteral("page-layout-properties"));
    xml.writeAttribute(odf::fo, QStringLiteral("page-width"), width);
    xml.writeAttribute(odf::fo, QStringLiteral("page-height"), height);
    xml.writeAttribute(odf::style, QStringLiteral("print-orientation"), orientation);
}

QByteArray OdfMeta(const QString& title)
{
    QByteArray out;
    QXmlStreamWriter xml(&out);
    xml.writeStartDocument();
    // Must come before the root element, because the writer attaches pending declarations to the
    // next element started.
    WriteOdfNamespaces(xml);
    xml.writeStartElement(odf::office, QStringLiteral("document-meta"));
    xml.writeAttribute(odf::office, QStringLiteral("version"), QStringLiteral("1.2"));
    xml.writeStartElement(odf::office, QStringLiteral("meta"));
    xml.writeTextElement(odf::meta, QStringLiteral("generator"), kProductName + QLatin1Char('/') + kProductVersion);
    xml.writeTextElement(odf::meta, QStringLiteral("creation-date"),
                         QDateTime::currentDateTime().toString(Qt::ISODate));
    xml.writeTextElement(odf::dc, QStringLiteral("title"), title);
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeEndDocument();
    return out;
}

QByteArray ThumbnailPng(const TThumbnail& picture, int* width, int* height)
{
    QImage image;
    // Widened before multiplying so that large dimensions do not overflow an int. The size test
    // below keeps the image from reading past the end of the pixel bytes.
    const qsizetype need = qsizetype(picture.Stride()) * picture.Height;
    if (picture.Width > 0 && picture.Height > 0 && picture.Bits.size() >= need) {
        // Bottom-up rows of blue-green-red, each padded to 4 bytes.
        const QImage bottomUp(reinterpret_cast<const uchar*>(picture.Bits.constData()), picture.Width, picture.Height,
                              picture.Stride(), QImage::Format_BGR888);
        image = bottomUp.mirrored(false, true); // a deep copy, top row first
    } else {
        image = QImage(320, 240, QImage::Format_RGB888);
        image.fill(Qt::black);
    }
    // Reports the size of the image really encoded, so the black substitute answers 320 and 240
    // rather than the picture's own numbers.
    if (width) *width = image.width();
    if (height) *height = image.height();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // The format is named because a buffer has no file extension to deduce it from.
    image.save(&buffer, "PNG");
    return png;
}

} // namespace kalvio
