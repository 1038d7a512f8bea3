// Small RIFF images built in code for the AVI tests: chunks, lists, pad bytes, and a record of
// where every chunk landed so that tests can compute offsets and corrupt sizes.
#pragma once

#include "avi/riff.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace kalvio::test {

using Bytes = std::vector<uint8_t>;

struct Node {
    std::string id;       // chunk identifier, or "RIFF"/"LIST"
    std::string listType; // for RIFF and LIST
    Bytes data;           // for plain chunks
    std::vector<Node> children;
    std::optional<uint32_t> declaredSize; // written instead of the real size
    std::string label;                    // how tests find it again; defaults to the list type or the id
    bool isList() const { return id == "RIFF" || id == "LIST"; }
};

inline Node chunk(const std::string& id, Bytes data, std::string label = {})
{
    Node n;
    n.id = id;
    n.data = std::move(data);
    n.label = label.empty() ? id : std::move(label);
    return n;
}

inline Node list(const std::string& kind, const std::string& type, std::vector<Node> children, std::string label = {})
{
    Node n;
    n.id = kind;
    n.listType = type;
    n.children = std::move(children);
    n.label = label.empty() ? type : std::move(label);
    return n;
}

struct Placed {
    std::string label;
    std::string id;
    size_t header = 0;    // offset of the identifier
    size_t data = 0;      // offset of the data (of the list type for lists)
    uint32_t size = 0;    // size written in the header
    size_t parentEnd = 0; // first byte after the parent's data (the file's end at top level)
};

struct Image {
    Bytes bytes;
    std::vector<Placed> chunks; // in file order

    const Placed& at(const std::string& label) const
    {
        for (const Placed& p : chunks)
            if (p.label == label) return p;
        ADD_FAILURE() << "no chunk labelled " << label;
        static const Placed none;
        return none;
    }
    // Offset of the first occurrence of a four-character tag.
    size_t find(const char* tag) const
    {
        for (size_t i = 0; i + 4 <= bytes.size(); ++i)
            if (std::memcmp(&bytes[i], tag, 4) == 0) return i;
        ADD_FAILURE() << "no tag " << tag;
        return 0;
    }
    uint32_t u32(size_t at) const { return riff::le32(&bytes[at]); }
};

namespace detail {

inline void put4(Bytes& out, const std::string& s)
{
    for (size_t i = 0; i < 4; ++i) out.push_back(i < s.size() ? uint8_t(s[i]) : uint8_t(' '));
}

inline void emitNode(const Node& n, Image& img)
{
    Bytes& out = img.bytes;
    const size_t header = out.size();
    put4(out, n.id);
    out.insert(out.end(), 4, 0); // size, patched below
    const size_t data = out.size();
    const size_t slot = img.chunks.size();
    img.chunks.push_back({n.label, n.id, header, data, 0, 0});
    if (n.isList()) {
        put4(out, n.listType);
        for (const Node& c : n.children) emitNode(c, img);
    } else {
        out.insert(out.end(), n.data.begin(), n.data.end());
    }
    const uint32_t real = uint32_t(out.size() - data);
    // Children not yet claimed by a deeper list are this list's own.
    for (size_t i = slot + 1; i < img.chunks.size(); ++i)
        if (img.chunks[i].parentEnd == 0) img.chunks[i].parentEnd = out.size();
    if (real & 1) out.push_back(0); // the pad byte belongs to the parent, not to the chunk
    const uint32_t size = n.declaredSize.value_or(real);
    riff::put32(&out[header + 4], size);
    img.chunks[slot].size = size;
}

} // namespace detail

inline Image build(const std::vector<Node>& top)
{
    Image img;
    for (const Node& n : top) detail::emitNode(n, img);
    for (Placed& p : img.chunks)
        if (p.parentEnd == 0) p.parentEnd = img.bytes.size();
    return img;
}

// ---- contents of the usual header chunks ------------------------------------------------

inline Bytes zeros(size_t n) { return Bytes(n, 0); }

inline Bytes avih(uint32_t totalFrames, uint32_t streams, uint32_t width, uint32_t height, size_t size = 56)
{
    Bytes b(size, 0);
    riff::put32(&b[0], 40000);
    riff::put32(&b[16], totalFrames);
    riff::put32(&b[24], streams);
    riff::put32(&b[32], width);
    riff::put32(&b[36], height);
    return b;
}

inline Bytes strh(const std::string& type, const std::string& handler, uint32_t scale, uint32_t rate, uint32_t length,
                  size_t size = 56)
{
    Bytes b(std::max<size_t>(size, 36), 0);
    std::memcpy(&b[0], type.data(), 4);
    std::memcpy(&b[4], handler.data(), 4);
    riff::put32(&b[20], scale);
    riff::put32(&b[24], rate);
    riff::put32(&b[28], 0);
    riff::put32(&b[32], length);
    b.resize(size);
    return b;
}

inline Bytes bitmapInfo(const std::string& compression)
{
    Bytes b(40, 0);
    riff::put32(&b[0], 40);
    riff::put32(&b[4], 720);
    riff::put32(&b[8], 576);
    riff::put16(&b[12], 1);
    riff::put16(&b[14], 24);
    std::memcpy(&b[16], compression.data(), 4);
    riff::put32(&b[20], 144000);
    return b;
}

inline Bytes waveFormat()
{
    Bytes b(18, 0);
    riff::put16(&b[0], 1);
    riff::put16(&b[2], 2);
    riff::put32(&b[4], 48000);
    riff::put32(&b[8], 192000);
    riff::put16(&b[12], 4);
    riff::put16(&b[14], 16);
    return b;
}

inline Bytes dvInfo()
{
    Bytes b(32, 0);
    for (size_t i = 0; i < b.size(); ++i) b[i] = uint8_t(0xA0 + i);
    return b;
}

// An OpenDML index chunk's data: 24-byte header then `entries` 16-byte entries.
inline Bytes indx(uint8_t indexType, uint32_t entries = 4, const std::string& chunkId = "00dc")
{
    Bytes b(24 + 16 * size_t(entries), 0);
    riff::put16(&b[0], 4);
    b[2] = 0;
    b[3] = indexType;
    riff::put32(&b[4], entries);
    std::memcpy(&b[8], chunkId.data(), 4);
    for (uint32_t e = 0; e < entries; ++e) riff::put32(&b[24 + 16 * e], 0x1000 * (e + 1));
    return b;
}

inline Bytes dmlh(uint32_t totalFrames)
{
    Bytes b(248, 0);
    riff::put32(&b[0], totalFrames);
    return b;
}

// ---- typical AVI images ------------------------------------------------------------------
// Labels of the chunks of a stream list are prefixed by `tag` ("v.strh", "a.strf", ...).

inline std::string lbl(const std::string& tag, const std::string& name)
{
    return tag.empty() ? name : tag + "." + name;
}

inline Node vidsStrl(const std::string& tag = "", const std::string& handler = "dvsd",
                     const std::string& compression = "dvsd", std::vector<Node> extra = {})
{
    std::vector<Node> c{chunk("strh", strh("vids", handler, 1, 25, 10), lbl(tag, "strh")),
                        chunk("strf", bitmapInfo(compression), lbl(tag, "strf"))};
    for (Node& n : extra) c.push_back(std::move(n));
    return list("LIST", "strl", std::move(c), lbl(tag, "strl"));
}

inline Node iavsStrl(const std::string& tag = "", const std::string& handler = "dvsd")
{
    return list(
        "LIST", "strl",
        {chunk("strh", strh("iavs", handler, 1, 25, 10), lbl(tag, "strh")), chunk("strf", dvInfo(), lbl(tag, "strf"))},
        lbl(tag, "strl"));
}

inline Node audsStrl(const std::string& tag = "")
{
    return list("LIST", "strl",
                {chunk("strh", strh("auds", std::string(4, '\0'), 1, 48000, 19200), lbl(tag, "strh")),
                 chunk("strf", waveFormat(), lbl(tag, "strf"))},
                lbl(tag, "strl"));
}

// RIFF AVI [ LIST hdrl [ avih, hdrlChildren... ], LIST movi [ two frames ], idx1? ]
inline Node aviForm(std::vector<Node> hdrlChildren, bool withIdx1 = true)
{
    std::vector<Node> h{chunk("avih", avih(10, uint32_t(hdrlChildren.size()), 720, 576))};
    for (Node& n : hdrlChildren) h.push_back(std::move(n));
    std::vector<Node> form{list("LIST", "hdrl", std::move(h)),
                           list("LIST", "movi", {chunk("00dc", zeros(16)), chunk("01wb", zeros(8))})};
    if (withIdx1) form.push_back(chunk("idx1", zeros(32)));
    return list("RIFF", "AVI ", std::move(form), "AVI");
}

// A second OpenDML form with movie data only.
inline Node avixForm()
{
    return list("RIFF", "AVIX", {list("LIST", "movi", {chunk("00dc", zeros(16))}, "movi2")}, "AVIX");
}

// Type 2 OpenDML file: video (index of indexes) and audio streams, odml/dmlh, then an AVIX form.
inline Image openDmlImage()
{
    return build({aviForm({vidsStrl("v", "dvsd", "dvsd", {chunk("indx", indx(0), "v.indx")}), audsStrl("a"),
                           list("LIST", "odml", {chunk("dmlh", dmlh(1234))})}),
                  avixForm()});
}

// ---- files ----------------------------------------------------------------------------

class TempFiles {
public:
    TempFiles() { EXPECT_TRUE(dir_.isValid()); }

    QString path(const QString& name) const { return dir_.filePath(name); }

    QString write(const QString& name, const Bytes& bytes, size_t length = size_t(-1)) const
    {
        const QString p = path(name);
        QFile f(p);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        const size_t n = std::min(length, bytes.size());
        f.write(reinterpret_cast<const char*>(bytes.data()), qint64(n));
        return p;
    }

    static Bytes read(const QString& p)
    {
        QFile f(p);
        if (!f.open(QIODevice::ReadOnly)) return {};
        const QByteArray a = f.readAll();
        return Bytes(a.begin(), a.end());
    }

private:
    QTemporaryDir dir_;
};

// Offsets at which two byte strings differ (and where one is longer than the other).
inline std::vector<size_t> differences(const Bytes& a, const Bytes& b)
{
    std::vector<size_t> d;
    for (size_t i = 0; i < std::max(a.size(), b.size()); ++i)
        if (i >= a.size() || i >= b.size() || a[i] != b[i]) d.push_back(i);
    return d;
}

inline std::vector<size_t> range(size_t from, size_t count)
{
    std::vector<size_t> r;
    for (size_t i = 0; i < count; ++i) r.push_back(from + i);
    return r;
}

} // namespace kalvio::test
