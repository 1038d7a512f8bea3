/*
 * Checks the functions that find the codec and frame rate fields of an AVI file and overwrite them
 * in place. LocateAviFields gives the file offsets of the fields, and the read and write functions
 * are held against those offsets. The write tests share one pattern: keep the bytes, patch the
 * file, read it back, and allow differences only inside the expected fields. The last part repeats
 * this on files that are cut short, carry wrong sizes or random bytes, or nest lists very deeply.
 */
#include "avi/avipatch.h"

#include "riffimage.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <set>
#include <stdexcept>

using namespace kalvio;
using namespace kalvio::test;
using riff::fourcc;

namespace {

// The position of a field that was not found. Test for it before adding an offset or converting to
// size_t.
constexpr int64_t kNone = -1;

// Turns an offset within a chunk's data into a file offset. The tests use 4 for the handler and 20
// for the scale in a strh, and 16 for the compression in a strf.
int64_t fieldAt(const Image& img, const std::string& label, size_t offset)
{
    return int64_t(img.at(label).data + offset);
}

// Bytes of the located fields: 4 of the handler, 8 of scale and rate, 4 of the compression.
std::set<size_t> fieldBytes(const TAviFieldPositions& p, bool codec, bool rate)
{
    std::set<size_t> s;
    auto add = [&](int64_t pos, size_t n) {
        // Leaves out fields that were not found; -1 converted to size_t would be an enormous
        // position.
        if (pos >= 0)
            for (size_t i = 0; i < n; ++i) s.insert(size_t(pos) + i);
    };
    if (codec) {
        add(p.codecPosition, 4);
        add(p.compressionPosition, 4);
    }
    // The rate directly follows the scale, so one position covers both 4-byte numbers.
    if (rate) add(p.scalePosition, 8);
    return s;
}

// Works in one direction only: a byte outside the allowed set must not change, but an allowed byte
// may stay as it was. A write that did nothing would pass, so tests that need the new value check
// it separately.
void expectOnlyFieldsChanged(const Bytes& before, const Bytes& after, const std::set<size_t>& allowed)
{
    // Stops this helper, not the calling test, before two files of unequal length are compared
    // byte by byte.
    ASSERT_EQ(after.size(), before.size()) << "the file changed length";
    for (size_t d : differences(before, after)) EXPECT_TRUE(allowed.count(d)) << "byte " << d << " changed";
}

// The whole field has to fit, not just its first byte: in a 300-byte file a handler can start at
// 296 at the latest.
void expectInsideFile(const TAviFieldPositions& p, size_t size)
{
    if (p.codecPosition != kNone) {
        EXPECT_LE(p.codecPosition + 4, int64_t(size));
    }
    if (p.compressionPosition != kNone) {
        EXPECT_LE(p.compressionPosition + 4, int64_t(size));
    }
    if (p.scalePosition != kNone) {
        EXPECT_LE(p.scalePosition + 8, int64_t(size));
    }
    // Catches positions below -1, which could slip through the checks above: -2 + 4 is 2, still
    // within the file.
    EXPECT_GE(p.codecPosition, kNone);
    EXPECT_GE(p.compressionPosition, kNone);
    EXPECT_GE(p.scalePosition, kNone);
}

class AviPatch : public ::testing::Test {
protected:
    TempFiles files;
};

// Expected places are given as chunk labels and turned into offsets by fieldAt, so the cases do
// not depend on how long the headers before them are.
struct LocateCase {
    const char* name;
    Image img;
    std::string videoStrh;  // label of the stream header whose fields are expected, "" for none
    std::string bitmapStrf; // label of the strf whose compression is expected, "" for none
};

std::vector<LocateCase> locateCases()
{
    const Image nonRiff{Bytes(300, 'z'), {}};
    Node empty = list("RIFF", "AVI ", {}, "e");
    // Overrides the size field with 0, less than the 4 bytes of the form type that follow. Nothing
    // is expected to be found, although a good form comes next.
    empty.declaredSize = 0;
    return {
        {"type 1", build({aviForm({iavsStrl("i", "dvsd")})}), "i.strh", ""},
        {"type 2", build({aviForm({vidsStrl("v", "dvsd", "dvsd"), audsStrl("a")})}), "v.strh", "v.strf"},
        {"audio first", build({aviForm({audsStrl("a"), vidsStrl("v", "dvsd", "dvsd")})}), "v.strh", "v.strf"},
        {"two vids: the last wins", build({aviForm({vidsStrl("v1", "dvsd"), vidsStrl("v2", "CDVC")})}), "v2.strh",
         "v2.strf"},
        {"iavs after vids", build({aviForm({vidsStrl("v", "dvsd"), iavsStrl("i", "dvsd")})}), "i.strh", ""},
        {"OpenDML with AVIX", openDmlImage(), "v.strh", "v.strf"},
        {"audio only", build({aviForm({audsStrl("a")})}), "", ""},
        {"not RIFF", nonRiff, "", ""},
        {"JUNK before RIFF", build({chunk("JUNK", zeros(8)), aviForm({vidsStrl("v")})}), "", ""},
        {"empty RIFF first", build({empty, aviForm({vidsStrl("v")})}), "", ""},
    };
}

// Fields of different streams must not be mixed. With an iavs stream after a vids stream the
// handler comes from the iavs header, and the compression is reported as missing rather than taken
// from the earlier bitmap header.
TEST_F(AviPatch, LocatesTheFieldsOfTheLastVideoStream)
{
    for (const LocateCase& c : locateCases()) {
        SCOPED_TRACE(c.name);
        const Image& img = c.img;
        const QString path = files.write("f.avi", img.bytes);
        const TAviFieldPositions p = LocateAviFields(path);
        if (c.videoStrh.empty()) {
            EXPECT_EQ(p.codecPosition, kNone);
            EXPECT_EQ(p.scalePosition, kNone);
            EXPECT_EQ(ReadAviCodec(path), 0u);
        } else {
            EXPECT_EQ(p.codecPosition, fieldAt(img, c.videoStrh, 4));
            EXPECT_EQ(p.scalePosition, fieldAt(img, c.videoStrh, 20));
            // The codec that is read back is the stream header's handler, not the compression in
            // the strf.
            EXPECT_EQ(ReadAviCodec(path), img.u32(img.at(c.videoStrh).data + 4));
        }
        EXPECT_EQ(p.compressionPosition, c.bitmapStrf.empty() ? kNone : fieldAt(img, c.bitmapStrf, 16));
    }
}

TEST_F(AviPatch, WriteCodecChangesOnlyHandlerAndCompression)
{
    const uint32_t code = fourcc("CDVC");
    for (const LocateCase& c : locateCases()) {
        SCOPED_TRACE(c.name);
        const QString path = files.write("f.avi", c.img.bytes);
        // True even for the cases without a video stream: having nothing to patch is not a
        // failure.
        EXPECT_TRUE(WriteAviCodec(path, code));
        const Bytes after = TempFiles::read(path);
        std::set<size_t> allowed;
        if (!c.videoStrh.empty()) {
            const size_t at = c.img.at(c.videoStrh).data + 4;
            for (size_t i : range(at, 4)) allowed.insert(i);
            EXPECT_EQ(riff::le32(&after[at]), code);
        }
        if (!c.bitmapStrf.empty()) {
            const size_t at = c.img.at(c.bitmapStrf).data + 16;
            for (size_t i : range(at, 4)) allowed.insert(i);
            EXPECT_EQ(riff::le32(&after[at]), code);
        }
        expectOnlyFieldsChanged(c.img.bytes, after, allowed);
    }
}

// The rate is set to 1000000 and the scale to 1000000 / fps, rounded to the nearest whole number.
// For 29.97 that is 33366.7, so 33367, the same as for 30000 / 1001; for 23.976 it is 41708.4, so
// 41708. The last two cases reach the ends of the range: 0.5 rounds up to 1, and the smallest rate
// gives the largest 32-bit scale.
TEST_F(AviPatch, WriteFrameRateWritesScaleAndRate)
{
    struct Case {
        double fps;
        uint32_t scale;
    };
    const Case cases[] = {{25, 40000},    {29.97, 33367},  {30000.0 / 1001, 33367},
                          {30, 33333},    {23.976, 41708}, {50, 20000},
                          {0.5, 2000000}, {2000000, 1},    {1e6 / 4294967295.0, 4294967295u}};
    const Image img = build({aviForm({vidsStrl("v"), audsStrl("a")})});
    const size_t scaleAt = img.at("v.strh").data + 20;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fps);
        const QString path = files.write("f.avi", img.bytes);
        ASSERT_NO_THROW(WriteAviFrameRate(path, c.fps));
        const Bytes after = TempFiles::read(path);
        EXPECT_EQ(riff::le32(&after[scaleAt]), c.scale);
        EXPECT_EQ(riff::le32(&after[scaleAt + 4]), 1000000u);
        std::set<size_t> allowed;
        for (size_t i : range(scaleAt, 8)) allowed.insert(i);
        expectOnlyFieldsChanged(img.bytes, after, allowed);
    }
}

// Besides zero, negative and non-finite rates, two finite ones have no usable scale: 1e-9 would
// need 1e15, far beyond 32 bits, and 3e6 gives 0.33, which rounds to 0. The refusal has to come
// before the first write, as the file must stay as it was.
TEST_F(AviPatch, WriteFrameRateRefusesRatesWithoutAScale)
{
    const Image img = build({aviForm({vidsStrl("v")})});
    for (double fps : {0.0, -25.0, std::nan(""), std::numeric_limits<double>::infinity(),
                       -std::numeric_limits<double>::infinity(), 1e-9, 3e6}) {
        SCOPED_TRACE(fps);
        const QString path = files.write("f.avi", img.bytes);
        EXPECT_THROW(WriteAviFrameRate(path, fps), std::invalid_argument);
        EXPECT_EQ(TempFiles::read(path), img.bytes);
    }
}

// Both functions report success here, so their result does not tell a caller whether a field was
// changed; LocateAviFields does.
TEST_F(AviPatch, NothingIsWrittenWithoutVideoStream)
{
    for (const Image& img : {build({aviForm({audsStrl("a")})}), Image{Bytes(64, 'q'), {}}}) {
        const QString path = files.write("f.avi", img.bytes);
        EXPECT_TRUE(WriteAviCodec(path, fourcc("dvsd")));
        EXPECT_NO_THROW(WriteAviFrameRate(path, 25));
        EXPECT_EQ(TempFiles::read(path), img.bytes);
    }
}

// The three functions report the same trouble differently: the read gives 0, the codec write gives
// false and the frame rate write throws std::runtime_error, where a bad rate throws
// std::invalid_argument.
TEST_F(AviPatch, FilesThatCannotBeOpenedForWriting)
{
    const QString missing = files.path("missing.avi");
    const QString directory = QDir::tempPath();
    for (const QString& path : {missing, directory}) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_EQ(ReadAviCodec(path), 0u);
        EXPECT_FALSE(WriteAviCodec(path, fourcc("dvsd")));
        EXPECT_THROW(WriteAviFrameRate(path, 25), std::runtime_error);
    }
    EXPECT_FALSE(QFileInfo::exists(missing)) << "a patch created the file";
}

TEST_F(AviPatch, FieldsOutsideAShortStreamHeaderAreNotWritten)
{
    struct Case {
        size_t strhSize;
        bool codec;
        bool scale;
    };
    // The handler takes bytes 4 to 7, so 6 bytes are too few. With 24 bytes the scale at 20 would
    // fit but the rate at 24 would not, and the pair counts as missing. 28 bytes hold both
    // exactly. The strf is searched regardless of how short the header is.
    for (const Case& c : {Case{6, false, false}, Case{24, true, false}, Case{28, true, true}}) {
        SCOPED_TRACE(c.strhSize);
        const Image img = build({aviForm({list("LIST", "strl",
                                               {chunk("strh", strh("vids", "dvsd", 1, 25, 10, c.strhSize), "s"),
                                                chunk("strf", bitmapInfo("dvsd"), "f")})})});
        const QString path = files.write("f.avi", img.bytes);
        const TAviFieldPositions p = LocateAviFields(path);
        EXPECT_EQ(p.codecPosition, c.codec ? fieldAt(img, "s", 4) : kNone);
        EXPECT_EQ(p.scalePosition, c.scale ? fieldAt(img, "s", 20) : kNone);
        EXPECT_EQ(p.compressionPosition, fieldAt(img, "f", 16));
        ASSERT_NO_THROW(WriteAviFrameRate(path, 25));
        ASSERT_TRUE(WriteAviCodec(path, fourcc("CDVC")));
        expectOnlyFieldsChanged(img.bytes, TempFiles::read(path), fieldBytes(p, true, true));
    }
}

TEST_F(AviPatch, MovieDataIsNotWalked)
{
    std::vector<Node> frames;
    for (int i = 0; i < 2000; ++i) frames.push_back(chunk("00dc", zeros(4)));
    const Image img = build({list("RIFF", "AVI ",
                                  {list("LIST", "hdrl", {chunk("avih", avih(1, 1, 720, 576)), vidsStrl("v")}),
                                   list("LIST", "movi", frames), chunk("idx1", zeros(16))},
                                  "AVI")});
    // Counts the steps of the walk through the callback. Going into the movi list would add its
    // 2000 frame chunks and give 2008, so the count shows that large files are not read frame by
    // frame.
    int calls = 0;
    const TAviFieldPositions p = LocateAviFields(files.write("f.avi", img.bytes), [&] { ++calls; });
    EXPECT_EQ(p.codecPosition, fieldAt(img, "v.strh", 4));
    // One call per chunk outside movi: RIFF, hdrl, avih, strl, strh, strf, movi, idx1.
    EXPECT_EQ(calls, 8);
}

// ---- truncated and hostile files ------------------------------------------------------------

TEST_F(AviPatch, EveryTruncationFindsOnlyFieldsInsideTheFile)
{
    const Image img = openDmlImage();
    const size_t strh = img.at("v.strh").data;
    const size_t strf = img.at("v.strf").data;
    for (size_t len = 0; len <= img.bytes.size(); ++len) {
        SCOPED_TRACE("length " + std::to_string(len));
        const Bytes cut(img.bytes.begin(), img.bytes.begin() + len);
        const QString path = files.write("f.avi", cut);
        const TAviFieldPositions p = LocateAviFields(path);
        // Each field is found as soon as its own last byte is in the file: 4 + 4, 20 + 8 and 16 +
        // 4 bytes into the data. The file need not be complete, whereas TFriendlyAviParam calls a
        // file cut inside its first form invalid.
        EXPECT_EQ(p.codecPosition, len >= strh + 8 ? int64_t(strh + 4) : kNone);
        EXPECT_EQ(p.scalePosition, len >= strh + 28 ? int64_t(strh + 20) : kNone);
        EXPECT_EQ(p.compressionPosition, len >= strf + 20 ? int64_t(strf + 16) : kNone);
        // Has to come before the writes below, which replace this codec.
        EXPECT_EQ(ReadAviCodec(path), len >= strh + 8 ? fourcc("dvsd") : 0u);

        EXPECT_TRUE(WriteAviCodec(path, fourcc("CDVC")));
        EXPECT_NO_THROW(WriteAviFrameRate(path, 29.97));
        expectOnlyFieldsChanged(cut, TempFiles::read(path), fieldBytes(p, true, true));
    }
}

// The check shared by the damage tests. It does not say which fields are found, since a wrong size
// can lead the walk elsewhere; it asks that they lie within the file and that the writes touch
// nothing else. The positions are taken before patching and still hold afterwards, because a patch
// moves no bytes.
void expectPatchesStayInside(const TempFiles& files, const Bytes& bytes, const std::string& what)
{
    SCOPED_TRACE(what);
    const QString path = files.write("f.avi", bytes);
    const TAviFieldPositions p = LocateAviFields(path);
    expectInsideFile(p, bytes.size());
    EXPECT_EQ(ReadAviCodec(path), p.codecPosition == kNone ? 0u : riff::le32(&bytes[size_t(p.codecPosition)]));
    EXPECT_TRUE(WriteAviCodec(path, fourcc("CDVC")));
    EXPECT_NO_THROW(WriteAviFrameRate(path, 25));
    expectOnlyFieldsChanged(bytes, TempFiles::read(path), fieldBytes(p, true, true));
}

TEST_F(AviPatch, SurvivesCorruptedSizes)
{
    const Image img = openDmlImage();
    for (const Placed& c : img.chunks) {
        // Two bytes more than the parent has left from the start of this chunk's data.
        const uint32_t pastParent = uint32_t(c.parentEnd - c.data + 2);
        // For an empty chunk, c.size - 1 wraps to 0xFFFFFFFF, which is in the list anyway.
        for (uint32_t size :
             {0u, 1u, 3u, 4u, c.size + 1, c.size - 1, pastParent, 0x7FFFFFFFu, 0xFFFFFFF8u, 0xFFFFFFFFu}) {
            Bytes bad = img.bytes;
            riff::put32(&bad[c.header + 4], size);
            expectPatchesStayInside(files, bad, c.label + " size " + std::to_string(size));
        }
    }
}

TEST_F(AviPatch, SurvivesRandomByteDamage)
{
    const Image img = openDmlImage();
    // A fixed seed, so that the round named in a failure can be repeated.
    std::mt19937 rng(77031);
    std::uniform_int_distribution<size_t> at(0, img.bytes.size() - 1);
    std::uniform_int_distribution<int> byte(0, 255);
    for (int round = 0; round < 300; ++round) {
        Bytes bad = img.bytes;
        for (int k = 0; k < 1 + round % 6; ++k) bad[at(rng)] = uint8_t(byte(rng));
        expectPatchesStayInside(files, bad, "round " + std::to_string(round));
    }
}

TEST_F(AviPatch, WalksPastEmptyChunksAndDeeplyNestedLists)
{
    // RIFF AVI [ 50000 empty JUNK, hdrl ]: every empty chunk is walked, the header is found.
    std::vector<Node> form;
    for (int i = 0; i < 50000; ++i) form.push_back(chunk("JUNK", {}));
    form.push_back(list("LIST", "hdrl", {vidsStrl("v", "dvsd")}));
    const Image empties = build({list("RIFF", "AVI ", form, "AVI")});
    EXPECT_EQ(ReadAviCodec(files.write("e.avi", empties.bytes)), fourcc("dvsd"));

    // A first form with a video stream, then a second form holding 200000 nested lists
    // followed by a header list with another video stream: the walk survives the nesting and
    // still reaches the last stream.
    const Image first = build({aviForm({vidsStrl("v", "dvsd")})});
    const Image tail = build({list("LIST", "hdrl", {vidsStrl("w", "CDVC")})});
    // Deep enough that a walk calling itself once per level would need 200000 nested calls.
    const size_t depth = 200000;
    Bytes chain;
    chain.reserve(depth * 12);
    for (size_t k = 0; k < depth; ++k) {
        chain.insert(chain.end(), {'L', 'I', 'S', 'T', 0, 0, 0, 0, 'd', 'e', 'e', 'p'});
        // Each list is 12 bytes of id, size and type, so the size field just added starts 8 bytes
        // before the end. It counts the type and all the lists inside: 4 + 12 * 199999 = 2399992
        // for the outermost, 4 for the innermost.
        riff::put32(&chain[chain.size() - 8], uint32_t(4 + 12 * (depth - 1 - k)));
    }
    Bytes bytes = first.bytes;
    const size_t second = bytes.size();
    bytes.insert(bytes.end(), {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'A', 'V', 'I', 'X'});
    bytes.insert(bytes.end(), chain.begin(), chain.end());
    // The tail was built as an image of its own, so its label offsets count from 0 and need this
    // start added.
    const size_t tailAt = bytes.size();
    bytes.insert(bytes.end(), tail.bytes.begin(), tail.bytes.end());
    // The size was written as 0 above because it is known only now: everything after the form's
    // 8-byte header, up to the end of the file.
    riff::put32(&bytes[second + 4], uint32_t(bytes.size() - second - 8));

    const QString path = files.write("d.avi", bytes);
    const TAviFieldPositions p = LocateAviFields(path);
    EXPECT_EQ(p.codecPosition, int64_t(tailAt + tail.at("w.strh").data + 4));
    EXPECT_EQ(ReadAviCodec(path), fourcc("CDVC"));
}

} // namespace
