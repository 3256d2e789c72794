/*
 * Writes AVI files through AVIVideoWriter and ExportMJPGVideoToAvi, then reads the finished bytes
 * back and checks them. ParseAvi does most of that work: it walks the chunk tree through Children,
 * raises expectations about the structure itself, and returns header values and frame data for the
 * tests to compare. The usual order is Open, WriteFrame, Close and only then reading, because a
 * file appears at its path when Close has succeeded. Other tests cover refused input, the size
 * limit and endings without a successful Close, and one lets ffprobe judge the result.
 */
#include "video/AVIVideoWriter.h"
#include "video/MJPGAviExport.h"
#include "video/MJPGVideoStore.h"

#include "tests/support/FileSizeLimit.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <wx/init.h>
#include <wx/mstream.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

using fscv::test::FileSizeLimit;
using fscv::test::FolderNames;
using fscv::test::ReadFileBytes;
using fscv::test::TempDir;
using fscv::test::WriteFileBytes;

namespace {

// Copies the bytes instead of casting the pointer, because a field can lie at an offset that is
// not aligned for its type. The value comes out in the machine's byte order, which has to be
// little-endian like the fields of an AVI file. The caller keeps at + 4 within the string.
uint32_t U32(const std::string& bytes, size_t at)
{
    uint32_t v;
    std::memcpy(&v, bytes.data() + at, 4);
    return v;
}
uint16_t U16(const std::string& bytes, size_t at)
{
    uint16_t v;
    std::memcpy(&v, bytes.data() + at, 2);
    return v;
}

// Offsets count from the start of the file. The size is the stored field, which for a LIST
// includes the four type bytes that data skips, so the contents end at header + 8 + size and not
// at data + size.
struct Chunk
{
    std::string id; // FOURCC; "LIST" chunks carry their type in listType
    std::string listType;
    size_t header = 0; // offset of the FOURCC
    size_t data = 0;   // offset of the data (after a LIST's type)
    uint32_t size = 0;
};

// The chunks between begin and end, each checked to lie inside its parent.
std::vector<Chunk> Children(const std::string& bytes, size_t begin, size_t end)
{
    std::vector<Chunk> chunks;
    size_t at = begin;
    // A chunk needs eight bytes for its FOURCC and size. Fewer left-over bytes end the loop and
    // are reported by the check of at against end below.
    while (at + 8 <= end) {
        Chunk chunk;
        chunk.id = bytes.substr(at, 4);
        chunk.size = U32(bytes, at + 4);
        chunk.header = at;
        chunk.data = at + 8;
        // The checks are EXPECT and not ASSERT because ASSERT can only be used in functions that
        // return void. Parsing therefore goes on after a failure.
        EXPECT_LE(at + 8 + chunk.size, end) << chunk.id << " overruns its parent";
        if (chunk.id == "LIST") {
            chunk.listType = bytes.substr(at + 8, 4);
            chunk.data += 4;
        }
        chunks.push_back(chunk);
        // A chunk of odd size is followed by one pad byte that its size does not count: 193 bytes
        // of data advance by 8 + 193 + 1 = 202, and 192 bytes by 200.
        at += 8 + chunk.size + (chunk.size & 1);
    }
    EXPECT_EQ(at, end) << "chunks do not fill their parent";
    return chunks;
}

// What a player reads from an AVI 1.0 file, after checking its structure.
struct ParsedAvi
{
    // From the main header avih. The defaults of zero remain when ParseAvi returns early, so a
    // test that expects real values fails as well.
    uint32_t microSecondsPerFrame = 0, totalFrames = 0, flags = 0, streams = 0, width = 0,
             height = 0;
    std::string streamType, handler;
    // From the stream header strh. Frames per second are rate / scale, so 25 and 1 mean 25 frames
    // per second.
    uint32_t scale = 0, rate = 0, length = 0;
    uint16_t frameRight = 0, frameBottom = 0;
    uint32_t biWidth = 0, biHeight = 0, biCompression = 0, biSizeImage = 0;
    uint16_t biPlanes = 0, biBitCount = 0;
    std::vector<std::string> frames; // chunk data in movi order
    std::vector<std::string> frameIds;
};

// Parses in the order top-level chunks, headers, frames, index. The index comes last because its
// entries are compared with the frames already collected from movi.
ParsedAvi ParseAvi(const std::string& bytes)
{
    ParsedAvi avi;
    EXPECT_GE(bytes.size(), 12u);
    if (bytes.size() < 12)
        return avi;
    EXPECT_EQ(bytes.substr(0, 4), "RIFF");
    // The RIFF size leaves out its own FOURCC and size field, hence the 8. A size not brought up
    // to date when the file was finished would show here.
    EXPECT_EQ(U32(bytes, 4), bytes.size() - 8);
    EXPECT_EQ(bytes.substr(8, 4), "AVI ");
    // Keyed by list type for LIST chunks and by FOURCC otherwise, so the lookups do not depend on
    // the order in the file. Of two chunks with the same key the later one is kept.
    std::map<std::string, Chunk> top;
    for (const Chunk& chunk : Children(bytes, 12, bytes.size()))
        top[chunk.id == "LIST" ? chunk.listType : chunk.id] = chunk;
    EXPECT_TRUE(top.count("hdrl") && top.count("movi") && top.count("idx1"));
    // Without this return, top["hdrl"] would insert an empty Chunk with offset 0, and the start of
    // the file would be read as headers.
    if (!top.count("hdrl") || !top.count("movi") || !top.count("idx1"))
        return avi;

    const Chunk& hdrl = top["hdrl"];
    auto headers = Children(bytes, hdrl.data, hdrl.header + 8 + hdrl.size);
    EXPECT_EQ(headers.size(), 2u);
    // at() throws when a header is absent, which fails the test instead of reading past the end of
    // the vector.
    const Chunk& avih = headers.at(0);
    EXPECT_EQ(avih.id, "avih");
    EXPECT_EQ(avih.size, 56u);
    avi.microSecondsPerFrame = U32(bytes, avih.data);
    avi.flags = U32(bytes, avih.data + 12);
    avi.totalFrames = U32(bytes, avih.data + 16);
    avi.streams = U32(bytes, avih.data + 24);
    avi.width = U32(bytes, avih.data + 32);
    avi.height = U32(bytes, avih.data + 36);
    const Chunk& strl = headers.at(1);
    EXPECT_EQ(strl.listType, "strl");
    auto stream = Children(bytes, strl.data, strl.header + 8 + strl.size);
    EXPECT_EQ(stream.size(), 2u);
    const Chunk& strh = stream.at(0);
    EXPECT_EQ(strh.id, "strh");
    EXPECT_EQ(strh.size, 56u);
    avi.streamType = bytes.substr(strh.data, 4);
    avi.handler = bytes.substr(strh.data + 4, 4);
    avi.scale = U32(bytes, strh.data + 20);
    avi.rate = U32(bytes, strh.data + 24);
    avi.length = U32(bytes, strh.data + 32);
    // The frame rectangle is the last field of strh, four 16-bit values from offset 48. Right and
    // bottom at 52 and 54 end exactly at the 56 bytes checked above.
    avi.frameRight = U16(bytes, strh.data + 52);
    avi.frameBottom = U16(bytes, strh.data + 54);
    const Chunk& strf = stream.at(1);
    EXPECT_EQ(strf.id, "strf");
    EXPECT_EQ(strf.size, 40u);
    // The bitmap header begins with its own size, so the same 40 stands in the chunk header and in
    // the first field of the data.
    EXPECT_EQ(U32(bytes, strf.data), 40u);
    avi.biWidth = U32(bytes, strf.data + 4);
    avi.biHeight = U32(bytes, strf.data + 8);
    avi.biPlanes = U16(bytes, strf.data + 12);
    avi.biBitCount = U16(bytes, strf.data + 14);
    avi.biCompression = U32(bytes, strf.data + 16);
    avi.biSizeImage = U32(bytes, strf.data + 20);

    const Chunk& movi = top["movi"];
    // Index offsets count from the "movi" type, which lies 8 bytes after the LIST header and 4
    // bytes before the first frame chunk.
    const size_t moviFourcc = movi.header + 8;
    for (const Chunk& frame : Children(bytes, movi.data, movi.header + 8 + movi.size)) {
        avi.frameIds.push_back(frame.id);
        avi.frames.push_back(bytes.substr(frame.data, frame.size));
    }
    // Every idx1 entry points at its movi chunk (offsets from the "movi" FOURCC).
    const Chunk& idx1 = top["idx1"];
    EXPECT_EQ(idx1.size % 16, 0u);
    const size_t entries = idx1.size / 16;
    EXPECT_EQ(entries, avi.frames.size());
    // Tracks where the next frame chunk must begin, computed from the frame sizes alone and so
    // independently of the index. With frames of 192 bytes the index offsets are 4, 204 and 404.
    size_t expected = moviFourcc + 4;
    // Bounded by both counts, so a mismatch reported above does not lead to reading beyond the
    // index or the frames.
    for (size_t i = 0; i < entries && i < avi.frames.size(); ++i) {
        const size_t entry = idx1.data + 16 * i;
        EXPECT_EQ(bytes.substr(entry, 4), avi.frameIds[i]);
        EXPECT_EQ(U32(bytes, entry + 4), 0x10u) << "key frame flag";
        const size_t chunk = moviFourcc + U32(bytes, entry + 8);
        EXPECT_EQ(chunk, expected) << "entry " << i;
        EXPECT_EQ(U32(bytes, entry + 12), avi.frames[i].size());
        EXPECT_EQ(bytes.substr(chunk, 4), avi.frameIds[i]);
        // Advances by the same rule as Children: header, data and the pad byte after an odd size,
        // which JPEG frames can have.
        expected += 8 + avi.frames[i].size() + (avi.frames[i].size() & 1);
    }
    return avi;
}

// Top-down RGB: the top half red, the bottom half blue.
std::vector<uint8_t> RedOverBlue(int width, int height)
{
    // The cast comes first so that the product is computed in size_t and not in int.
    std::vector<uint8_t> pixels(size_t(width) * height * 3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* p = &pixels[(size_t(y) * width + x) * 3];
            // With 240 rows, 0 to 119 are red and 120 to 239 blue, while green stays 0. The values
            // 220 and 20 leave room for JPEG loss around the threshold of 180 used later.
            p[0] = y < height / 2 ? 220 : 20;
            p[2] = y < height / 2 ? 20 : 220;
        }
    return pixels;
}

// Fixture for the tests that may decode or encode JPEG. Each test gets a new fixture object and
// with it its own dir, so files of one test do not show up in the folder counts of another.
struct WxImages : ::testing::Test
{
    static void SetUpTestSuite()
    {
        // Static, so the toolkit starts once and stays up until the process ends. Two suites share
        // this class and each runs this setup; the static and the handler lookup below make the
        // second run change nothing.
        static wxInitializer toolkit;
        if (!wxImage::FindHandler(wxBITMAP_TYPE_JPEG))
            wxImage::AddHandler(new wxJPEGHandler);
    }
    TempDir dir;
};

// ffprobe's report on a file (stderr included, so damage shows as text).
std::string Probe(const std::string& path)
{
    // With -count_frames ffprobe decodes the stream to fill nb_read_frames instead of trusting the
    // count in the header. The single quotes keep a path with spaces in one piece.
    const std::string command = "ffprobe -v error -count_frames -select_streams v:0 -show_entries "
                                "stream=codec_name,width,height,r_frame_rate,nb_read_frames -of "
                                "default=noprint_wrappers=1 '"
                              + path + "' 2>&1";
    std::string report;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            report.append(buffer, n);
        // Text added after a failing exit makes the exact comparison in the caller fail even if
        // the report itself looks right. A popen that fails returns an empty report, with the same
        // effect.
        if (pclose(pipe) != 0)
            report += "(ffprobe failed)";
    }
    return report;
}

using AVIVideoWriterTest = WxImages;
using MJPGAviExportTest = WxImages;

} // namespace

TEST_F(AVIVideoWriterTest, MotionJpegFilesHaveConsistentRiffStructure)
{
    const std::string path = dir.File("mjpg.avi");
    AVIVideoWriter writer;
    ASSERT_TRUE(writer.Open(path, 320, 240, nullptr, true, 1 / 29.97));
    const auto pixels = RedOverBlue(320, 240);
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(writer.WriteFrame(pixels.data(), pixels.size()));
    ASSERT_TRUE(writer.Close());

    const std::string bytes = ReadFileBytes(path);
    ParsedAvi avi = ParseAvi(bytes);
    EXPECT_EQ(avi.totalFrames, 5u);
    EXPECT_EQ(avi.length, 5u);
    EXPECT_EQ(avi.streams, 1u);
    // Bit 0x10 of the main header flags says that the file has an index.
    EXPECT_TRUE(avi.flags & 0x10);
    EXPECT_EQ(avi.width, 320u);
    EXPECT_EQ(avi.height, 240u);
    EXPECT_EQ(avi.streamType, "vids");
    EXPECT_EQ(avi.handler, "MJPG");
    EXPECT_EQ(avi.rate, 1000000u);
    // 1000000 / 29.97 is 33366.7 and rounds to 33367. The same number is the microseconds per
    // frame, because the rate is one million.
    EXPECT_EQ(avi.scale, 33367u);
    EXPECT_EQ(avi.microSecondsPerFrame, 33367u);
    EXPECT_EQ(avi.frameRight, 320);
    EXPECT_EQ(avi.frameBottom, 240);
    EXPECT_EQ(avi.biPlanes, 1);
    EXPECT_EQ(avi.biBitCount, 24);
    EXPECT_EQ(std::memcmp(&avi.biCompression, "MJPG", 4), 0);
    ASSERT_EQ(avi.frames.size(), 5u);
    EXPECT_EQ(avi.frameIds[0], "00dc");
    // FF D8 is the marker that starts a JPEG image.
    EXPECT_EQ(avi.frames[0].substr(0, 2), "\xFF\xD8");

    // The picture is upright: JPEG rows run top-down.
    wxMemoryInputStream frame(avi.frames[0].data(), avi.frames[0].size());
    wxImage image;
    ASSERT_TRUE(image.LoadFile(frame, wxBITMAP_TYPE_JPEG));
    ASSERT_EQ(image.GetWidth(), 320);
    EXPECT_GT(image.GetRed(100, 10), 180);
    EXPECT_GT(image.GetBlue(100, 230), 180);
}

TEST_F(AVIVideoWriterTest, UncompressedFramesAreBottomUpBgrRowsPaddedToTheStride)
{
    struct Case
    {
        int width, height;
        uint32_t stride, imageSize;
    };
    // Rows are padded to a multiple of four bytes. 320 pixels take 960 bytes and need no padding;
    // 321 take 963 and are padded to 964, which makes 964 * 240 = 231360 for the frame.
    for (const Case& c : {Case{320, 240, 960, 230400}, Case{321, 240, 964, 231360}}) {
        SCOPED_TRACE(c.width);
        EXPECT_EQ(AVIVideoWriter::StrideOf(c.width), c.stride);
        const std::string path = dir.File("dib.avi");
        AVIVideoWriter writer;
        ASSERT_TRUE(writer.Open(path, c.width, c.height, nullptr, false, 0.04));
        std::vector<uint8_t> pixels(size_t(c.width) * c.height * 3, 0);
        // Three different values in each marked corner show the row order and the channel order at
        // once; the rest of the picture is zero.
        const uint8_t topLeft[3] = {10, 20, 30};
        const uint8_t bottomLeft[3] = {40, 50, 60};
        std::memcpy(&pixels[0], topLeft, 3);
        std::memcpy(&pixels[size_t(c.height - 1) * c.width * 3], bottomLeft, 3);
        ASSERT_TRUE(writer.WriteFrame(pixels.data(), pixels.size()));
        ASSERT_TRUE(writer.Close());

        ParsedAvi avi = ParseAvi(ReadFileBytes(path));
        EXPECT_EQ(avi.biCompression, 0u);
        EXPECT_EQ(avi.biSizeImage, c.imageSize);
        // A positive height marks the rows of an uncompressed bitmap as stored bottom-up.
        EXPECT_EQ(avi.biHeight, uint32_t(c.height));
        EXPECT_EQ(avi.rate, 25u);
        EXPECT_EQ(avi.scale, 1u);
        ASSERT_EQ(avi.frames.size(), 1u);
        EXPECT_EQ(avi.frameIds[0], "00db");
        const std::string& frame = avi.frames[0];
        ASSERT_EQ(frame.size(), c.imageSize);
        // Hex 3C 32 28 is 60, 50, 40: the bottom left pixel with its channels reversed. The top
        // left pixel then starts the last stored row, at stride * (height - 1).
        EXPECT_EQ(frame.substr(0, 3), "\x3C\x32\x28"); // bottom row first, blue-green-red
        EXPECT_EQ(frame.substr(size_t(c.stride) * (c.height - 1), 3), "\x1E\x14\x0A");
        // Covers only byte 963 for the width of 321 and nothing for 320.
        for (uint32_t pad = 3 * c.width; pad < c.stride; ++pad)
            EXPECT_EQ(frame[pad], 0);
    }
}

TEST(AVIVideoWriterRate, TheFrameRateFollowsTheFramePeriod)
{
    struct Case
    {
        double period;
        uint32_t rate, scale;
    };
    // The period equals scale / rate, so 2 seconds give 1 and 2. Periods that are zero, negative
    // or not finite give 1000 / 30, about 33.3 frames per second. 1e-9 would round to a scale of 0
    // at a rate of one million, and 1 is expected instead.
    const Case cases[] = {
        {1 / 29.97, 1000000, 33367},
        {0.04, 25, 1},
        {0.1, 10, 1},
        {1 / 30.0, 1000000, 33333},
        {2.0, 1, 2},
        {0.0, 1000, 30},
        {-1.0, 1000, 30},
        {std::nan(""), 1000, 30},
        {INFINITY, 1000, 30},
        {1e-9, 1000000, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.period);
        AVIVideoWriter::FrameRate rate = AVIVideoWriter::FrameRateFromPeriod(c.period);
        EXPECT_EQ(rate.rate, c.rate);
        EXPECT_EQ(rate.scale, c.scale);
    }
}

TEST_F(AVIVideoWriterTest, FramesOfAnotherSizeAreRefusedAndLaterFramesStillWritten)
{
    const std::string path = dir.File("mismatch.avi");
    AVIVideoWriter writer;
    ASSERT_TRUE(writer.Open(path, 8, 8, nullptr, true, 0.1));
    std::vector<uint8_t> pixels(8 * 8 * 3, 128);
    // One byte short is refused, and so is a null pointer with the right size. Neither may end the
    // recording or leave anything in the file, so the single good frame is the only one found at
    // the end.
    EXPECT_FALSE(writer.WriteFrame(pixels.data(), pixels.size() - 1));
    EXPECT_FALSE(writer.WriteFrame(nullptr, pixels.size()));
    EXPECT_NE(writer.GetError().find("does not match"), std::string::npos);
    EXPECT_TRUE(writer.WriteFrame(pixels.data(), pixels.size()));
    writer.Close();
    EXPECT_EQ(ParseAvi(ReadFileBytes(path)).frames.size(), 1u);
}

TEST_F(AVIVideoWriterTest, AWriterThatFailedToOpenAcceptsNoFrames)
{
    std::vector<uint8_t> pixels(8 * 8 * 3);
    AVIVideoWriter writer;
    // The same writer goes through three failed Opens, each followed by a WriteFrame, so no state
    // from a failed attempt may let a frame through.
    EXPECT_FALSE(writer.Open("/nonexistent/folder/x.avi", 8, 8, nullptr, true, 0.1));
    EXPECT_FALSE(writer.WriteFrame(pixels.data(), pixels.size()));
    EXPECT_FALSE(writer.Close());
    EXPECT_FALSE(writer.Open(dir.File("empty.avi"), 0, 8, nullptr, true, 0.1));
    EXPECT_FALSE(writer.WriteFrame(pixels.data(), pixels.size()));
    // 65535 x 65535 x 3 bytes overflow every 32-bit size field of the file.
    EXPECT_FALSE(writer.Open(dir.File("huge.avi"), 65535, 65535, nullptr, false, 0.1));
    // The product wraps to 4294574083 in 32 bits, the size a 32-bit computation in the writer
    // would also arrive at. The buffer holds only 192 bytes, so accepting the frame would read far
    // beyond it.
    EXPECT_FALSE(writer.WriteFrame(pixels.data(), uint32_t(65535u * 65535u * 3u)));
}

TEST_F(AVIVideoWriterTest, TheSizeLimitEndsTheFileAsAValidAvi)
{
    const std::string path = dir.File("limit.avi");
    AVIVideoWriter writer;
    // Header 224 bytes; each 8 x 8 uncompressed frame takes 8 + 192 bytes and
    // 16 bytes of index: room for two frames.
    writer.SetMaxFileSize(224 + 2 * 200 + 8 + 2 * 16);
    // The limit set before Open is 224 + 400 + 8 + 32 = 664 bytes. It counts the index too, since
    // that is still to be written when the last frame has been taken.
    ASSERT_TRUE(writer.Open(path, 8, 8, nullptr, false, 0.1));
    std::vector<uint8_t> pixels(8 * 8 * 3, 7);
    EXPECT_TRUE(writer.WriteFrame(pixels.data(), pixels.size()));
    EXPECT_TRUE(writer.WriteFrame(pixels.data(), pixels.size()));
    // A third frame would need 200 bytes and 16 more of index, 880 in all. It is refused as a
    // whole, which leaves the space Close needs for the index.
    EXPECT_FALSE(writer.WriteFrame(pixels.data(), pixels.size()));
    EXPECT_NE(writer.GetError().find("size limit"), std::string::npos);
    writer.Close();
    const std::string bytes = ReadFileBytes(path);
    EXPECT_EQ(bytes.size(), 224u + 2 * 200 + 8 + 2 * 16);
    ParsedAvi avi = ParseAvi(bytes);
    EXPECT_EQ(avi.frames.size(), 2u);
    EXPECT_EQ(avi.totalFrames, 2u);
}

TEST_F(MJPGAviExportTest, ExportWritesEveryFrameAtTheStoresMeanFramePeriod)
{
    const std::string storePath = dir.File("video.vfs");
    KVFS_Store* store = KVFS_Create(storePath.c_str());
    ASSERT_TRUE(store);
    {
        // The recorder lives in its own block and is closed before the same store is opened for
        // reading below.
        MJPGVideoStore recorder;
        ASSERT_TRUE(recorder.OpenForWriting(store, "video"));
        for (int i = 0; i < 12; ++i) {
            // Frame 5 comes from a camera that changed its resolution.
            wxImage frame(i == 5 ? 32 : 16, i == 5 ? 24 : 16);
            frame.SetRGB(wxRect(frame.GetSize()), 200, 10, 10);
            ASSERT_TRUE(recorder.AppendFrame(frame, rzHighTime(1400000000, 0.0)
                                                        + rzHighTime::FromSeconds(0.2 * i)));
        }
        ASSERT_TRUE(recorder.Close());
    }
    MJPGVideoStore video;
    ASSERT_TRUE(video.OpenForReading(store, "video"));
    const std::string path = dir.File("export.avi");
    MJPGAviExportResult result = ExportMJPGVideoToAvi(video, path, true);
    EXPECT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.framesWritten, 12);
    // Frame 5, 32 x 24, is scaled to the 16 x 16 of the others and is not dropped, so the count
    // stays at 12.
    EXPECT_EQ(result.framesRescaled, 1);
    ParsedAvi avi = ParseAvi(ReadFileBytes(path));
    EXPECT_EQ(avi.frames.size(), 12u);
    EXPECT_EQ(avi.length, 12u);
    EXPECT_EQ(avi.rate, 5u); // frames 0.2 s apart: 5 per second
    EXPECT_EQ(avi.scale, 1u);
    EXPECT_EQ(avi.microSecondsPerFrame, 200000u);
    EXPECT_EQ(avi.width, 16u);

    // A cancelled export keeps a valid file of the frames so far, put in
    // place only when it is finished: over an older file and where there was none.
    const std::string cancelledPath = dir.File("cancelled.avi");
    for (const std::string& target : {path, cancelledPath}) {
        SCOPED_TRACE(target);
        // The callback returns false once done reaches 4, which cancels the export with four
        // frames written.
        result = ExportMJPGVideoToAvi(video, target, false, [&](int64_t done, int64_t total) {
            EXPECT_EQ(total, 12);
            if (done == 3) { // the unfinished file is not at the path meanwhile
                // For either target the three names are the store, export.avi and the unfinished
                // file under a name of its own.
                EXPECT_EQ(FolderNames(dir.Path()).size(), 3u);
                if (target == path) {
                    EXPECT_EQ(ParseAvi(ReadFileBytes(path)).frames.size(), 12u);
                }
            }
            return done < 4;
        });
        EXPECT_FALSE(result.ok);
        EXPECT_TRUE(result.cancelled);
        EXPECT_EQ(ParseAvi(ReadFileBytes(target)).frames.size(), 4u);
    }
    EXPECT_EQ(FolderNames(dir.Path()),
              (std::vector<std::string>{"cancelled.avi", "export.avi", "video.vfs"}));
    // The video reads from the store, so it is closed first.
    video.Close();
    KVFS_Close(store);
}

// An independent reader agrees on codec, size, rate and frame count, and
// decodes every frame without complaint.
TEST_F(AVIVideoWriterTest, FfprobeReadsEveryFrameAtTheWrittenRate)
{
    // ffmpeg is installed by scripts/setup, so this check always runs there.
    ASSERT_EQ(std::system("ffprobe -version > /dev/null 2>&1"), 0)
        << "ffprobe (package ffmpeg) is missing";
    struct Case
    {
        bool compress;
        int width;
        const char* codec;
    };
    // The odd width in the uncompressed case makes ffprobe deal with padded rows, 963 bytes in a
    // stride of 964.
    for (const Case& c : {Case{true, 320, "mjpeg"}, Case{false, 321, "rawvideo"}}) {
        SCOPED_TRACE(c.codec);
        const std::string path = dir.File(std::string(c.codec) + ".avi");
        AVIVideoWriter writer;
        ASSERT_TRUE(writer.Open(path, c.width, 240, nullptr, c.compress, 1 / 29.97));
        const auto pixels = RedOverBlue(c.width, 240);
        for (int i = 0; i < 7; ++i)
            ASSERT_TRUE(writer.WriteFrame(pixels.data(), pixels.size()));
        ASSERT_TRUE(writer.Close());
        // The whole report has to match, so a single warning on stderr fails the test too.
        EXPECT_EQ(Probe(path),
                  "codec_name=" + std::string(c.codec) + "\nwidth=" + std::to_string(c.width)
                      + "\nheight=240\nr_frame_rate=1000000/33367\nnb_read_frames=7\n");
    }
}

// A file is put in place only by a Close after which every byte is written:
// until then, and after an abandoned or failed file, the path holds what it
// held, and no unfinished file is left beside it.
TEST_F(AVIVideoWriterTest, OnlyACompleteFileReplacesThePreviousOne)
{
    const std::string path = dir.File("video.avi");
    const std::string previous = "the previous file";
    const auto pixels = RedOverBlue(32, 32);
    // The ways a writer can end after three accepted frames. Only Close is expected to replace the
    // file at the path.
    enum class End
    {
        Close,
        Abandon,
        Destroy,
        DiskFull
    };
    struct Case
    {
        const char* what;
        End end;
        bool replaced;
    };
    const Case cases[] = {
        {"closed", End::Close, true},
        {"abandoned", End::Abandon, false},
        {"destroyed unclosed", End::Destroy, false},
        {"disk full", End::DiskFull, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Written anew for each case, since the first case replaces it with an AVI.
        WriteFileBytes(path, previous);
        {
            // Held by pointer so that the Destroy case can run the destructor while the file is
            // still open.
            auto writer = std::make_unique<AVIVideoWriter>();
            ASSERT_TRUE(writer->Open(path, 32, 32, nullptr, false, 0.1));
            for (int i = 0; i < 3; ++i)
                ASSERT_TRUE(writer->WriteFrame(pixels.data(), pixels.size()));
            EXPECT_EQ(ReadFileBytes(path), previous);
            EXPECT_EQ(FolderNames(dir.Path()).size(), 2u); // the path and the file beside it
            switch (c.end) {
            case End::Close:
                EXPECT_TRUE(writer->Close()) << writer->GetError();
                break;
            case End::Abandon:
                writer->Abandon();
                EXPECT_FALSE(writer->IsOpen());
                break;
            case End::Destroy:
                writer.reset();
                break;
            case End::DiskFull: {
                // Three frames of 3 KB are written out at the latest when
                // the index is; a 2 KB limit stops them.
                FileSizeLimit full(2048);
                // If the limit were not in force, Close would succeed and the case would not test
                // a full disk.
                ASSERT_TRUE(full.IsSet());
                EXPECT_FALSE(writer->Close());
                EXPECT_FALSE(writer->GetError().empty());
                break;
            }
            }
        }
        // Checked after the block has destroyed the writer, so the clean-up done by its destructor
        // counts as well.
        EXPECT_EQ(FolderNames(dir.Path()), std::vector<std::string>{"video.avi"});
        if (c.replaced)
            EXPECT_EQ(ParseAvi(ReadFileBytes(path)).frames.size(), 3u);
        else
            EXPECT_EQ(ReadFileBytes(path), previous);
    }
}
