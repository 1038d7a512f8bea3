/*
 * Builds small RIFF images in memory, writes them to temporary files and checks what
 * TFriendlyAviParam reads from them. The expected offsets come from the image itself, which knows
 * by label where each chunk's header, data and parent end lie, so the tests need few fixed
 * positions. The first groups check well-formed files: stream choice, index kind, forms, pad bytes
 * and cut headers. The later ones shorten the file or overwrite a size field at header + 4, then
 * combine exact expectations with general limits that hold for whatever bytes were read.
 */
#include "avi/aviinfo.h"

#include "riffimage.h"

#include <QDir>

#include <gtest/gtest.h>

#include <random>

using namespace kalvio;
using namespace kalvio::test;
using riff::fourcc;

namespace {

// Properties any parse must have, whatever the bytes were.
void expectSane(const TFriendlyAviParam& p, size_t fileSize, const std::string& what)
{
    // The trace adds the description of the input to a failure in this helper, which a line number
    // shared by thousands of inputs would not tell.
    SCOPED_TRACE(what);
    const int n = int(p.streams().size());
    // Minus one stands for no such stream. With an empty stream list n is 0, so the four checks
    // together leave -1 as the one accepted value.
    EXPECT_LT(p.videoStreamIndex(), n);
    EXPECT_LT(p.audioStreamIndex(), n);
    EXPECT_GE(p.videoStreamIndex(), -1);
    EXPECT_GE(p.audioStreamIndex(), -1);
    // Equality is allowed: a file cut right after the movi type has its movie position exactly at
    // the end of the file.
    EXPECT_LE(p.moviePosition(), int64_t(fileSize));
    EXPECT_LE(p.legacyIndexPosition(), int64_t(fileSize));
    // These limits are the bytes kept of each header. A larger size would send a reader of the
    // stored header past the bytes that were kept, however long the chunk in the file was.
    EXPECT_LE(p.mainHeader().size, 64u);
    EXPECT_LE(p.extendedHeader().size, 248u);
    for (const TAvistream& s : p.streams()) {
        EXPECT_LE(s.headerSize, 56u);
        EXPECT_LE(s.formatSize, 84u);
    }
    // The codec has four characters even without a video stream, when it is four spaces; it is not
    // an empty string.
    EXPECT_EQ(p.videoCodec().size(), 4u);
}

// Fixture that sends an image through a real file, because the parser takes a path. Each parse
// call writes the same name again, so a result kept for comparison, such as `full` in the
// truncation tests, must answer from what it has already read and not from the file. A `length`
// below the image's size writes just that many leading bytes.
class AviInfo : public ::testing::Test {
protected:
    TempFiles files;

    TFriendlyAviParam parse(const Image& img, size_t length = size_t(-1))
    {
        return TFriendlyAviParam(files.write("t.avi", img.bytes, length));
    }
};

// ---- which streams are the video and audio streams ----------------------------------------

struct StreamCase {
    const char* name;
    std::vector<Node> strls;
    // Both numbers are positions in `strls`, counted over streams of every type; -1 means that
    // none is expected.
    int video;
    int audio;
    std::string codec;
};

TEST_F(AviInfo, SelectsFirstVideoAndFirstAudioStream)
{
    // An iavs stream counts as video and is not reported as audio, so type 1 gives 0 and -1. The
    // first vids or iavs stream in file order wins, whichever type it has; later ones stay in the
    // list but change neither index nor codec.
    const std::vector<StreamCase> cases = {
        {"type 1", {iavsStrl("i", "dvsd")}, 0, -1, "dvsd"},
        {"type 2", {vidsStrl("v", "dvsd"), audsStrl("a")}, 0, 1, "dvsd"},
        {"audio first", {audsStrl("a"), vidsStrl("v", "CDVC")}, 1, 0, "CDVC"},
        {"two vids", {vidsStrl("v1", "dvsd"), vidsStrl("v2", "CDVC")}, 0, -1, "dvsd"},
        {"iavs after vids", {vidsStrl("v", "dvsc"), iavsStrl("i", "dvsd")}, 0, -1, "dvsc"},
        {"two auds", {audsStrl("a1"), audsStrl("a2"), vidsStrl("v", "dvsd")}, 2, 0, "dvsd"},
        {"audio only", {audsStrl("a")}, -1, 0, "    "},
    };
    for (const StreamCase& c : cases) {
        SCOPED_TRACE(c.name);
        const TFriendlyAviParam p = parse(build({aviForm(c.strls)}));
        EXPECT_TRUE(p.valid());
        EXPECT_EQ(p.streams().size(), c.strls.size());
        EXPECT_EQ(p.videoStreamIndex(), c.video);
        EXPECT_EQ(p.audioStreamIndex(), c.audio);
        EXPECT_EQ(p.videoCodec(), c.codec);
        // The code is the four codec characters read little-endian: "dvsd" gives 0x64737664.
        // Without a video stream it is 0, not the 0x20202020 that the four spaces would give.
        EXPECT_EQ(p.videoCodecCode(), c.video < 0 ? 0u : riff::le32(reinterpret_cast<const uint8_t*>(c.codec.data())));
    }
}

TEST_F(AviInfo, KeepsHeadersAndPositionsOfTypeOneFile)
{
    const Image img = build({aviForm({iavsStrl("i")})});
    const TFriendlyAviParam p = parse(img);
    ASSERT_TRUE(p.valid());
    EXPECT_FALSE(p.hasExtendedHeader());
    EXPECT_EQ(p.mainHeader().size, 56u);
    EXPECT_EQ(p.mainHeader().totalFrames(), 10u);
    EXPECT_EQ(p.mainHeader().streams(), 1u);
    EXPECT_EQ(p.mainHeader().width(), 720u);
    EXPECT_EQ(p.mainHeader().height(), 576u);
    // 40000 microseconds a frame is 25 frames a second, which agrees with the stream's rate 25
    // over scale 1 below.
    EXPECT_EQ(p.mainHeader().microSecPerFrame(), 40000u);

    ASSERT_EQ(p.streams().size(), 1u);
    const TAvistream& s = p.streams()[0];
    EXPECT_EQ(s.type(), fourcc("iavs"));
    EXPECT_EQ(s.handler(), fourcc("dvsd"));
    EXPECT_EQ(s.scale(), 1u);
    EXPECT_EQ(s.rate(), 25u);
    EXPECT_EQ(s.length(), 10u);
    EXPECT_EQ(s.headerSize, 56u);
    EXPECT_EQ(s.formatSize, 32u);
    // The format array is longer than this chunk, so only the first formatSize bytes are compared.
    EXPECT_EQ(Bytes(s.format.begin(), s.format.begin() + 32), dvInfo());
    EXPECT_FALSE(s.hasIndex());

    // The data of a list begins with its four-byte type, so the movie position lies 4 bytes
    // further, at the first chunk inside. An idx1 is a plain chunk and its position is that of its
    // data.
    EXPECT_EQ(p.moviePosition(), int64_t(img.find("movi") + 4));
    EXPECT_EQ(p.legacyIndexPosition(), int64_t(img.at("idx1").data));
    EXPECT_EQ(p.indexKind(), 2);
}

// ---- index kind ---------------------------------------------------------------------------

TEST_F(AviInfo, WorksOutIndexKindOfVideoStream)
{
    struct Case {
        const char* name;
        int indexType; // -1: no indx chunk
        bool idx1;
        uint8_t kind;
    };
    // An indx in the video stream decides before idx1 does: the row with type 2 gives 4 although
    // an idx1 is there. Only without an indx does idx1 make the difference between 2 and 3.
    const Case cases[] = {
        {"index of indexes", 0, true, 0}, {"index of chunks", 1, true, 1}, {"data index type", 0x80, false, 4},
        {"other type", 2, true, 4},       {"idx1 only", -1, true, 2},      {"no index", -1, false, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The indx (6 entries, longer than the 88 bytes kept) sits between strh and strf, so
        // reading the strf proves its rest was skipped.
        std::vector<Node> strl{chunk("strh", strh("vids", "dvsd", 1, 25, 10), "v.strh")};
        if (c.indexType >= 0) strl.push_back(chunk("indx", indx(uint8_t(c.indexType), 6), "v.indx"));
        strl.push_back(chunk("strf", bitmapInfo("dvsd"), "v.strf"));
        // The audio stream's own index must not count for the video stream.
        Node audio = audsStrl("a");
        audio.children.push_back(chunk("indx", indx(1), "a.indx"));
        // The audio list comes first and carries an indx of type 1. A parser that took the first
        // indx it met would answer 1 in each row, and the video stream has index 1 here, not 0.
        const Image img = build({aviForm({audio, list("LIST", "strl", strl)}, c.idx1)});
        const TFriendlyAviParam p = parse(img);
        ASSERT_TRUE(p.valid());
        ASSERT_EQ(p.videoStreamIndex(), 1);
        EXPECT_EQ(p.indexKind(), c.kind);
        const TAvistream& v = p.streams()[1];
        EXPECT_EQ(v.formatSize, 40u);
        // Offset 16 of a BITMAPINFOHEADER is its compression field, which holds the codec.
        EXPECT_EQ(riff::le32(&v.format[16]), fourcc("dvsd"));
        if (c.indexType >= 0) {
            const size_t data = img.at("v.indx").data;
            // The fixed part of an indx takes 24 bytes and the entries follow it. The 88 bytes
            // kept are that part and, for an index of indexes with its 16-byte entries, the first
            // four of them: 24 + 4 * 16.
            EXPECT_EQ(v.indexEntriesPosition, int64_t(data + 24));
            EXPECT_EQ(v.indexType(), uint8_t(c.indexType));
            EXPECT_EQ(Bytes(v.indexHeader.begin(), v.indexHeader.end()),
                      Bytes(img.bytes.begin() + data, img.bytes.begin() + data + 88));
        } else {
            // Zero can mean "none" because offset 0 of an accepted file belongs to its RIFF
            // header. The legacy index position uses the same convention.
            EXPECT_EQ(v.indexEntriesPosition, 0);
        }
        EXPECT_EQ(p.legacyIndexPosition() != 0, c.idx1);
    }
}

// Eighty bytes would hold the 24 fixed ones but not the 88 that are kept, and that is enough to
// make the file invalid. A short strh, by contrast, is accepted with the bytes it has.
TEST_F(AviInfo, IndexChunkTooShortForItsHeaderFailsTheWalk)
{
    const Image img = build({aviForm({vidsStrl("v", "dvsd", "dvsd", {chunk("indx", zeros(80))})})});
    EXPECT_FALSE(parse(img).valid());
}

// Kind 0 is also the answer for an index of indexes, so it means something only when
// videoStreamIndex() is not -1. The file has no idx1 either, yet the answer is not 3.
TEST_F(AviInfo, NoVideoStreamLeavesIndexKindZero)
{
    const TFriendlyAviParam p = parse(build({aviForm({audsStrl("a")}, false)}));
    ASSERT_TRUE(p.valid());
    EXPECT_EQ(p.indexKind(), 0);
}

// ---- forms ----------------------------------------------------------------------------------

TEST_F(AviInfo, WalksBothFormsOfOpenDmlFile)
{
    const Image img = openDmlImage();
    const TFriendlyAviParam p = parse(img);
    ASSERT_TRUE(p.valid());
    EXPECT_TRUE(p.hasExtendedHeader());
    EXPECT_EQ(p.extendedHeader().size, 248u);
    EXPECT_EQ(p.extendedHeader().totalFrames(), 1234u);
    EXPECT_EQ(p.videoStreamIndex(), 0);
    EXPECT_EQ(p.audioStreamIndex(), 1);
    // The first form has an idx1 as well, but the video stream's indx takes precedence.
    EXPECT_EQ(p.indexKind(), 0);
    EXPECT_EQ(p.legacyIndexPosition(), int64_t(img.at("idx1").data));
    // The movie position is recorded for every movi list met: the AVIX one is the last.
    EXPECT_EQ(p.moviePosition(), int64_t(img.at("movi2").data + 4));
}

TEST_F(AviInfo, AcceptsOnlyRiffFormsOfAviType)
{
    struct Case {
        const char* type;
        bool valid;
    };
    // Letter case does not matter, but all four characters do, the closing space included. A file
    // whose first form is AVIX is accepted too.
    const Case cases[] = {{"AVI ", true},  {"AVIX", true},  {"avi ", true}, {"aVix", true},
                          {"WAVE", false}, {"AVX ", false}, {"AV I", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        Node form = aviForm({vidsStrl("v")});
        // Only the type changes and the contents stay those of a good file, so the type alone
        // decides the result.
        form.listType = c.type;
        EXPECT_EQ(parse(build({form})).valid(), c.valid);
    }
}

TEST_F(AviInfo, RejectsFilesThatAreNotAvi)
{
    const Image wav = build({list("RIFF", "WAVE", {chunk("fmt ", waveFormat()), chunk("data", zeros(64))})});
    Bytes text(200, 'x');
    struct Case {
        const char* name;
        QString path;
    };
    // Each file has its own name because all of them are written before the first is parsed. The
    // header-only file ends after 8 bytes, so the form type that its size of 4 announces is not
    // there. A missing file and a directory must also give an ordinary invalid object.
    const Case cases[] = {
        {"wav", files.write("w.wav", wav.bytes)},
        {"text", files.write("x.avi", text)},
        {"empty", files.write("e.avi", {})},
        {"RIFF header only", files.write("h.avi", {'R', 'I', 'F', 'F', 4, 0, 0, 0})},
        {"missing", files.path("missing.avi")},
        {"directory", QDir::tempPath()},
        {"LIST at top level",
         files.write("l.avi", build({list("LIST", "AVI ", {list("LIST", "hdrl", {vidsStrl()})})}).bytes)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TFriendlyAviParam p(c.path);
        EXPECT_FALSE(p.valid());
        EXPECT_TRUE(p.streams().empty());
        EXPECT_EQ(p.videoCodec(), "    ");
    }
}

TEST_F(AviInfo, AviFormAfterAnotherFormIsNotReached)
{
    // The walk stops at the first RIFF that is not of AVI form.
    const Image img = build({list("RIFF", "WAVE", {chunk("data", zeros(8))}), aviForm({vidsStrl()})});
    EXPECT_FALSE(parse(img).valid());
}

// Being valid and being walked to the end are separate answers: what follows a good first form
// never makes it invalid here, it only clears wholeFileWalked(). Three bytes suffice for that,
// though they are too few for an 8-byte chunk header.
TEST_F(AviInfo, WholeFileWalkedOnlyWhenNothingFollowsTheLastForm)
{
    const Image one = build({aviForm({vidsStrl()})});
    const Image two = build({aviForm({vidsStrl()}), list("RIFF", "AVIX", {chunk("JUNK", zeros(8))})});
    const Image foreign = build({aviForm({vidsStrl()}), list("RIFF", "WAVE", {chunk("data", zeros(8))})});
    Bytes trailing = one.bytes;
    trailing.insert(trailing.end(), {0, 0, 0});
    struct Case {
        const char* name;
        Bytes bytes;
        bool whole;
    };
    const Case cases[] = {
        {"one form", one.bytes, true},
        {"two forms", two.bytes, true},
        {"a form of another type after it", foreign.bytes, false},
        {"three bytes after it", trailing, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TFriendlyAviParam p(files.write("f.avi", c.bytes));
        EXPECT_TRUE(p.valid());
        EXPECT_EQ(p.wholeFileWalked(), c.whole);
    }
}

// ---- sizes and pad bytes --------------------------------------------------------------------

TEST_F(AviInfo, SkipsPadByteAfterOddChunks)
{
    // An odd strn in a stream list, an odd JUNK in the form: what follows them is still read.
    const Image img = build(
        {list("RIFF", "AVI ",
              {list("LIST", "hdrl",
                    {chunk("avih", avih(7, 2, 720, 480)),
                     vidsStrl("v", "dvsd", "dvsd", {chunk("strn", {'a', 'b', 'c', 'd', 'e'})}), audsStrl("a")}),
               chunk("JUNK", zeros(3)), list("LIST", "movi", {chunk("00dc", zeros(16))}), chunk("idx1", zeros(16))},
              "AVI")});
    // Confirms that the builder wrote the odd size as it is and did not round it up; with an even
    // size the test would prove nothing about pad bytes.
    ASSERT_EQ(img.at("JUNK").size, 3u);
    const TFriendlyAviParam p = parse(img);
    ASSERT_TRUE(p.valid());
    EXPECT_EQ(p.streams().size(), 2u);
    EXPECT_EQ(p.audioStreamIndex(), 1);
    EXPECT_EQ(p.moviePosition(), int64_t(img.find("movi") + 4));
    EXPECT_EQ(p.legacyIndexPosition(), int64_t(img.at("idx1").data));
}

TEST_F(AviInfo, PadBytesOfManyOddChunksDoNotSwallowTheNextList)
{
    // Ten odd chunks in the first stream list: ten pad bytes that its size counts.
    std::vector<Node> extra;
    // The sizes are 1, 3, 5 up to 19. If the pad bytes were left out of the count, ten bytes would
    // seem to remain in the list, more than the 8 of a chunk header, and the next list could be
    // taken for a child of this one.
    for (int i = 0; i < 10; ++i) extra.push_back(chunk("strn", zeros(1 + 2 * size_t(i))));
    const Image img = build({aviForm({vidsStrl("v", "dvsd", "dvsd", extra), audsStrl("a")})});
    const TFriendlyAviParam p = parse(img);
    ASSERT_TRUE(p.valid());
    EXPECT_EQ(p.streams().size(), 2u);
    EXPECT_EQ(p.audioStreamIndex(), 1);
    EXPECT_EQ(p.streams()[1].type(), fourcc("auds"));
}

TEST_F(AviInfo, CutsHeadersLongerThanTheirRoom)
{
    // A 64-byte strh fills the 56-byte header; an 80-byte avih fills the 64-byte room; a
    // 100-byte strf keeps 84 bytes; a 300-byte dmlh keeps 248. What follows each is read.
    Bytes longStrh = strh("vids", "dvsd", 1001, 30000, 99, 64);
    // The marked bytes lie just past the room for the header, so the comparison with the first 56
    // bytes below would show a wrong cut.
    for (size_t i = 56; i < 64; ++i) longStrh[i] = 0xEE;
    Bytes longAvih = avih(5, 1, 720, 480, 80);
    Bytes longStrf = bitmapInfo("dvsd");
    longStrf.resize(100, 0x77);
    Bytes longDmlh = dmlh(77);
    longDmlh.resize(300, 0x55);
    const Image img = build(
        {list("RIFF", "AVI ",
              {list("LIST", "hdrl",
                    {chunk("avih", longAvih),
                     list("LIST", "strl", {chunk("strh", longStrh), chunk("strf", longStrf), chunk("indx", indx(1))}),
                     list("LIST", "odml", {chunk("dmlh", longDmlh)}), audsStrl("a")}),
               list("LIST", "movi", {})},
              "AVI")});
    const TFriendlyAviParam p = parse(img);
    ASSERT_TRUE(p.valid());
    EXPECT_EQ(p.mainHeader().size, 64u);
    EXPECT_EQ(p.mainHeader().totalFrames(), 5u);
    ASSERT_EQ(p.streams().size(), 2u);
    const TAvistream& v = p.streams()[0];
    EXPECT_EQ(v.headerSize, 56u);
    EXPECT_EQ(v.scale(), 1001u);
    EXPECT_EQ(v.rate(), 30000u);
    EXPECT_EQ(Bytes(v.header.begin(), v.header.end()), Bytes(longStrh.begin(), longStrh.begin() + 56));
    EXPECT_EQ(v.formatSize, 84u);
    // The chunk's declared size is kept beside the number of bytes stored; 100 against 84 shows
    // that the format was cut.
    EXPECT_EQ(v.formatChunkSize, 100u);
    // There is no idx1, so kind 1 can come only from the indx behind the overlong strf: the 16
    // bytes not kept were skipped correctly.
    EXPECT_EQ(p.indexKind(), 1);
    EXPECT_EQ(p.extendedHeader().size, 248u);
    EXPECT_EQ(p.extendedHeader().totalFrames(), 77u);
    EXPECT_EQ(p.audioStreamIndex(), 1);
}

// The 48 bytes lack the frame rectangle at the end of a stream header. The length lies before it,
// at offset 32, and is still read.
TEST_F(AviInfo, ShortStreamHeaderKeepsWhatItHas)
{
    const Image img = build({aviForm({list(
        "LIST", "strl", {chunk("strh", strh("vids", "dvsd", 1, 25, 3, 48)), chunk("strf", bitmapInfo("dvsd"))})})});
    const TFriendlyAviParam p = parse(img);
    ASSERT_TRUE(p.valid());
    EXPECT_EQ(p.streams()[0].headerSize, 48u);
    EXPECT_EQ(p.streams()[0].length(), 3u);
    EXPECT_EQ(p.streams()[0].formatSize, 40u);
    EXPECT_EQ(p.videoCodec(), "dvsd");
}

TEST_F(AviInfo, WalksLongRunsOfEmptyChunks)
{
    std::vector<Node> form{list("LIST", "hdrl", {chunk("avih", avih(1, 1, 720, 576)), vidsStrl("v")})};
    // An empty chunk must still move the walk on by its 8-byte header. The run takes 400000 bytes,
    // and the movie position is right only if every header was stepped over.
    for (int i = 0; i < 50000; ++i) form.push_back(chunk("JUNK", {}));
    form.push_back(list("LIST", "movi", {}));
    const Image img = build({list("RIFF", "AVI ", form, "AVI")});
    const TFriendlyAviParam p = parse(img);
    EXPECT_TRUE(p.valid());
    EXPECT_EQ(p.moviePosition(), int64_t(img.find("movi") + 4));
}

TEST_F(AviInfo, KeepsAtMostAHundredStreams)
{
    // Two-digit stream numbers address 100 streams; a video stream listed after them is ignored.
    std::vector<Node> strls;
    for (int i = 0; i < 120; ++i) strls.push_back(audsStrl());
    strls.push_back(vidsStrl("v"));
    const TFriendlyAviParam p = parse(build({aviForm(strls)}));
    // Too many streams is no error: 121 lists are given, the last 21 are left out and the file
    // stays valid.
    EXPECT_TRUE(p.valid());
    EXPECT_EQ(p.streams().size(), 100u);
    EXPECT_EQ(p.audioStreamIndex(), 0);
    EXPECT_EQ(p.videoStreamIndex(), -1);
}

// ---- truncated and hostile files ------------------------------------------------------------

TEST_F(AviInfo, EveryTruncationIsValidOnlyOnceTheFirstFormIsComplete)
{
    const Image img = openDmlImage();
    // The forms follow one another directly, so the header of the second lies at the first byte
    // after the first form.
    const size_t firstFormEnd = img.at("AVIX").header;
    const TFriendlyAviParam full = parse(img);
    for (size_t len = 0; len <= img.bytes.size(); ++len) {
        const TFriendlyAviParam p = parse(img, len);
        const std::string what = "length " + std::to_string(len);
        SCOPED_TRACE(what);
        expectSane(p, len, what);
        // ASSERT ends the test at the first wrong length, where EXPECT would repeat the failure
        // for each length after it.
        ASSERT_EQ(p.valid(), len >= firstFormEnd);
        // Cut where the second form begins, it is a whole file of one form.
        EXPECT_EQ(p.wholeFileWalked(), len == img.bytes.size() || len == firstFormEnd);
        if (p.valid()) {
            // All headers are in the first form, so every valid length must give the same streams
            // as the full file. The movie position is left out, since the movi of the second form
            // replaces it once that is reached.
            EXPECT_EQ(p.streams().size(), full.streams().size());
            EXPECT_EQ(p.videoCodec(), full.videoCodec());
            EXPECT_EQ(p.audioStreamIndex(), full.audioStreamIndex());
            EXPECT_EQ(p.indexKind(), full.indexKind());
            EXPECT_EQ(p.extendedHeader().totalFrames(), 1234u);
        }
    }
}

// A capture that stopped early: a form whose size runs past the end of the file is cut short,
// and its headers are read as far as the file goes; valid stays as the first form decides.
TEST_F(AviInfo, AFormRunningPastTheEndOfTheFileIsCutShort)
{
    const Image img = openDmlImage();
    const size_t firstFormEnd = img.at("AVIX").header;
    const size_t headersEnd = img.at("movi").header;
    const TFriendlyAviParam full = parse(img);
    EXPECT_FALSE(full.cutShort());
    for (size_t len = 0; len <= img.bytes.size(); ++len) {
        const TFriendlyAviParam p = parse(img, len);
        const std::string what = "length " + std::to_string(len);
        SCOPED_TRACE(what);
        expectSane(p, len, what);
        // A form is known once its header and type were read.
        const bool inFirst = len >= 12 && len < firstFormEnd;
        // With 1 to 11 bytes of the second form present, its type is not yet read and cutShort()
        // stays false; for those lengths only wholeFileWalked() tells that something is left over.
        const bool inSecond = len >= firstFormEnd + 12 && len < img.bytes.size();
        ASSERT_EQ(p.cutShort(), inFirst || inSecond);
        // From here to the end of the first form valid() is still false, but the streams and codec
        // must be there already: a cut recording can be described although it is not valid.
        if (len >= headersEnd) {
            EXPECT_EQ(p.streams().size(), full.streams().size());
            EXPECT_EQ(p.videoCodec(), full.videoCodec());
            EXPECT_EQ(p.videoStreamIndex(), full.videoStreamIndex());
            EXPECT_EQ(p.extendedHeader().totalFrames(), 1234u);
        }
    }
}

// The form is whole but its movi list announces more than the file holds.
TEST_F(AviInfo, AMoviListRunningPastTheEndOfTheFileIsCutShort)
{
    const Image img = openDmlImage();
    const size_t firstFormEnd = img.at("AVIX").header;
    const Placed& movi = img.at("movi");
    const struct {
        uint32_t moviSize;
        bool cutShort;
    } cases[] = {
        {uint32_t(firstFormEnd - movi.data) + 100, true}, // past the form and the file
        {0x7FFFFFF0u, true},
        {movi.size, false}, // as written
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.moviSize);
        Image one = img;
        // Without the second form, the end of the first is the end of the file, so a movi list
        // that runs past its form also runs past the file.
        one.bytes.resize(firstFormEnd);
        riff::put32(&one.bytes[movi.header + 4], c.moviSize);
        const TFriendlyAviParam p = parse(one);
        EXPECT_EQ(p.cutShort(), c.cutShort);
        EXPECT_EQ(p.valid(), !c.cutShort);
        // The position is recorded before the list's size can end the walk, so it is known in the
        // cut cases too.
        EXPECT_EQ(p.moviePosition(), int64_t(movi.data + 4));
        EXPECT_EQ(p.videoCodec(), TFriendlyAviParam(files.write("whole.avi", img.bytes)).videoCodec());
    }
}

TEST_F(AviInfo, SizesPastTheirParentEndTheWalk)
{
    const Image img = openDmlImage();
    // In the first form every such chunk makes the file invalid; in the AVIX form the first
    // form was already walked, so the file stays valid.
    const std::vector<std::string> firstForm = {"AVI",    "hdrl",   "avih", "v.strl", "v.strh", "v.strf",
                                                "v.indx", "a.strl", "odml", "dmlh",   "movi",   "idx1"};
    const std::vector<std::string> secondForm = {"AVIX", "movi2"};
    for (const std::vector<std::string>* labels : {&firstForm, &secondForm}) {
        for (const std::string& label : *labels) {
            const Placed& c = img.at(label);
            const uint32_t pastParent = uint32_t(c.parentEnd - c.data + 2);
            // The room left in the parent is the largest size that fits, and the first value
            // exceeds it by two. The others lie at the edges of 31 and 32 bits, where a signed
            // size turns negative or adding the 8-byte header wraps: 0xFFFFFFF8 + 8 is 0 in 32
            // bits.
            for (uint32_t size : {pastParent, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFF8u, 0xFFFFFFFFu}) {
                Image bad = img;
                riff::put32(&bad.bytes[c.header + 4], size);
                const std::string what = label + " size " + std::to_string(size);
                SCOPED_TRACE(what);
                const TFriendlyAviParam p = parse(bad);
                expectSane(p, bad.bytes.size(), what);
                EXPECT_EQ(p.valid(), labels == &secondForm);
            }
        }
    }
}

// A stream list declared shorter than its chunks: its last chunk is read whole and ends the
// list, the header list goes on after that chunk, and the file stays valid with its codec.
TEST_F(AviInfo, StreamListShorterThanItsLastChunkEndsThatListOnly)
{
    const struct {
        const char* what;
        std::vector<std::string> shortened; // stream lists declared 10 bytes short
    } cases[] = {{"first", {"v.strl"}}, {"second", {"a.strl"}}, {"both", {"v.strl", "a.strl"}}};
    const Image img = build({aviForm({vidsStrl("v", "CDVC"), audsStrl("a")})});
    const TFriendlyAviParam full = parse(img);
    ASSERT_TRUE(full.valid());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Image bad = img;
        // The shortened list claims to end ten bytes before the next one really starts. Going on
        // from the declared end would land inside the last chunk, and the second stream would be
        // lost.
        for (const std::string& label : c.shortened)
            riff::put32(&bad.bytes[img.at(label).header + 4], img.at(label).size - 10);
        const TFriendlyAviParam p = parse(bad);
        expectSane(p, bad.bytes.size(), c.what);
        EXPECT_TRUE(p.valid());
        EXPECT_EQ(p.videoCodec(), "CDVC");
        ASSERT_EQ(p.streams().size(), 2u);
        EXPECT_EQ(p.videoStreamIndex(), 0);
        EXPECT_EQ(p.audioStreamIndex(), 1);
        // Equal format sizes show that the last chunk was read to its own end, not to the end its
        // list declares.
        EXPECT_EQ(p.streams()[0].formatSize, full.streams()[0].formatSize);
        EXPECT_EQ(p.streams()[1].formatSize, full.streams()[1].formatSize);
        EXPECT_EQ(p.moviePosition(), full.moviePosition());
        EXPECT_EQ(p.legacyIndexPosition(), full.legacyIndexPosition());
    }
}

TEST_F(AviInfo, ListsTooSmallForTheirTypeEndTheWalk)
{
    const Image img = openDmlImage();
    for (const std::string label : {"AVI", "hdrl", "v.strl", "odml", "movi"}) {
        // A list needs at least four bytes for its type. Subtracting those four from a smaller
        // unsigned size would wrap, 0 - 4 giving 0xFFFFFFFC, and the list would seem to have
        // nearly endless room.
        for (uint32_t size : {0u, 1u, 3u}) {
            Image bad = img;
            riff::put32(&bad.bytes[img.at(label).header + 4], size);
            const std::string what = label + " size " + std::to_string(size);
            SCOPED_TRACE(what);
            const TFriendlyAviParam p = parse(bad);
            expectSane(p, bad.bytes.size(), what);
            EXPECT_FALSE(p.valid());
        }
    }
}

TEST_F(AviInfo, SurvivesSmallAndShiftedSizesEverywhere)
{
    const Image img = openDmlImage();
    for (const Placed& c : img.chunks) {
        for (int64_t delta : {-8, -5, -4, -1, 1, 3, 4, 8}) {
            for (bool absolute : {false, true}) {
                // Each delta is used twice: added to the chunk's true size, and as a small size of
                // its own, delta + 4 but at least 0, which gives 0, 3, 5, 7, 8 and 12.
                const int64_t size = absolute ? std::max<int64_t>(0, delta + 4) : int64_t(c.size) + delta;
                // A relative delta can go below zero, as size 4 with -8 does; the cast would turn
                // that into a huge size, which another test covers.
                if (size < 0) continue;
                Image bad = img;
                riff::put32(&bad.bytes[c.header + 4], uint32_t(size));
                const std::string what = c.label + " size " + std::to_string(size);
                const TFriendlyAviParam p = parse(bad);
                // Only the general limits are checked, because some of these sizes may still leave
                // a valid file.
                expectSane(p, bad.bytes.size(), what);
            }
        }
    }
}

TEST_F(AviInfo, SurvivesRandomByteDamage)
{
    const Image img = openDmlImage();
    // The fixed seed makes the same build produce the same damage on each run, so the round number
    // in a failure is enough to find its input again.
    std::mt19937 rng(20240611);
    std::uniform_int_distribution<size_t> at(0, img.bytes.size() - 1);
    std::uniform_int_distribution<int> byte(0, 255);
    for (int round = 0; round < 400; ++round) {
        Image bad = img;
        // One to six bytes are written: round 5 writes six, round 6 starts again with one. Places
        // may repeat and a new value may equal the old, so fewer can really change.
        for (int k = 0; k < 1 + round % 6; ++k) bad.bytes[at(rng)] = uint8_t(byte(rng));
        const TFriendlyAviParam p = parse(bad);
        expectSane(p, bad.bytes.size(), "round " + std::to_string(round));
    }
}

} // namespace
