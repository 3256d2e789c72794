/*
 * Writes video frames as an AVI file in one forward pass and then goes back to fill in the sizes
 * that are known only at the end. Open writes a header of fixed length with placeholders, each
 * WriteFrame appends one chunk and remembers its place in m_index, and Close has Finish append the
 * index and patch the header before the file is committed. m_fileSize follows the length of the
 * file and supplies both the index offsets and the limit check. A refused frame sets only m_error
 * and leaves the file usable, while Fail also sets m_failed, which stops further frames and makes
 * Close drop the file.
 */
#include "video/AVIVideoWriter.h"

#include <jpeglib.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numeric>

namespace {

constexpr uint32_t kAvifHasIndex = 0x10;
constexpr uint32_t kAviifKeyFrame = 0x10;
constexpr uint64_t kMoviStart = 220; // offset of the "movi" FOURCC in our layout

// Writes the low byte first, as RIFF requires, whatever the byte order of the machine: 0x1234
// becomes 34 12.
void PutU16(std::vector<uint8_t>& out, uint16_t v)
{
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

void PutU32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(v >> (8 * i)));
}

// Copies exactly four characters and no terminator, so code must have at least four.
void PutFourCC(std::vector<uint8_t>& out, const char* code)
{
    out.insert(out.end(), code, code + 4);
}

// Puts the first character in the lowest byte, so PutU32 of the result writes the same bytes as
// PutFourCC. It serves where a code and a plain 0 are alternatives.
uint32_t FourCC(const char* code)
{
    return uint32_t(uint8_t(code[0])) | uint32_t(uint8_t(code[1])) << 8
         | uint32_t(uint8_t(code[2])) << 16 | uint32_t(uint8_t(code[3])) << 24;
}

} // namespace

AVIVideoWriter::~AVIVideoWriter()
{
    Abandon();
}

// Keeps the first reason, since later errors are often only its consequences. It returns false so
// that callers can fail and return in one statement.
bool AVIVideoWriter::Fail(const std::string& why)
{
    if (m_error.empty())
        m_error = why;
    m_failed = true;
    return false;
}

AVIVideoWriter::FrameRate AVIVideoWriter::FrameRateFromPeriod(double framePeriodSeconds)
{
    FrameRate rate; // 1000 / 30 when the period is unusable
    // The upper bound also keeps the microseconds within 32 bits: 3600 s would be 3,600,000,000.
    if (!std::isfinite(framePeriodSeconds) || framePeriodSeconds <= 0 || framePeriodSeconds >= 3600)
        return rate;
    // Microsecond resolution, reduced: 1/29.97 s gives 1000000 / 33367.
    uint32_t scale = uint32_t(std::llround(framePeriodSeconds * 1e6));
    // A period under half a microsecond rounds to 0, and a zero scale would later be a divisor.
    if (scale == 0)
        scale = 1;
    // For 0.04 s the scale is 40000 and the divisor 40000, which gives 25 / 1.
    uint32_t divisor = std::gcd(scale, 1000000u);
    rate.rate = 1000000u / divisor;
    rate.scale = scale / divisor;
    return rate;
}

bool AVIVideoWriter::Open(const std::string& path, int width, int height, wxWindow* parent,
                          bool compress, double framePeriodSeconds)
{
    (void)parent;
    // Comes before the checks, so an unfinished earlier file is dropped even when the new
    // parameters are refused.
    Abandon();
    m_error.clear();
    m_failed = false;
    m_reachedSizeLimit = false;
    m_frameIndex = 0;
    m_index.clear();
    m_largestChunk = 0;
    // The stream header stores the frame rectangle in 16-bit fields, and the casts to uint16_t
    // below rely on this bound.
    if (width < 1 || height < 1 || width > 65535 || height > 65535)
        return Fail("the frame size " + std::to_string(width) + " x " + std::to_string(height)
                    + " cannot be written");
    if (compress && (width > JPEG_MAX_DIMENSION || height > JPEG_MAX_DIMENSION))
        return Fail("the frame is too large for JPEG");
    // Frame sizes are 32-bit fields, and one frame must fit in the file.
    if (uint64_t(width) * uint64_t(height) * 3u > m_maxFileSize / 2)
        return Fail("the frame size " + std::to_string(width) + " x " + std::to_string(height)
                    + " is too large for an AVI file");
    m_compress = compress;
    m_width = uint16_t(width);
    m_height = uint16_t(height);
    m_frameSize = uint32_t(width) * uint32_t(height) * 3u;
    m_rate = FrameRateFromPeriod(framePeriodSeconds);
    // Derived from the reduced rate, not from the period, so both headers agree: 1000 / 30 gives
    // 33333.
    m_microSecondsPerFrame =
        uint32_t(std::llround(1e6 * double(m_rate.scale) / double(m_rate.rate)));
    // Nothing is created on disk until all parameters have passed.
    if (!m_out.Begin(path))
        return Fail(m_out.GetError());
    if (!WriteHeaders()) {
        m_out.Abandon();
        return false;
    }
    return true;
}

// Builds the whole header in memory and appends it at once. Finish patches fields by absolute
// offset, so inserting, removing or moving a field here means changing those offsets too.
bool AVIVideoWriter::WriteHeaders()
{
    const uint32_t stride = StrideOf(m_width);
    const uint32_t imageSize = stride * m_height;
    std::vector<uint8_t> h;
    PutFourCC(h, "RIFF");
    PutU32(h, 0); // patched at close
    PutFourCC(h, "AVI ");
    PutFourCC(h, "LIST");
    // 4 for "hdrl", 8 + 56 for "avih" and 8 + 116 for the stream list make 192.
    PutU32(h, 192);
    PutFourCC(h, "hdrl");

    PutFourCC(h, "avih");
    PutU32(h, 56);
    PutU32(h, m_microSecondsPerFrame);
    PutU32(h, 0); // max bytes per second, patched
    PutU32(h, 0);
    PutU32(h, kAvifHasIndex);
    PutU32(h, 0); // total frames, patched
    PutU32(h, 0);
    PutU32(h, 1); // streams
    PutU32(h, imageSize);
    PutU32(h, m_width);
    PutU32(h, m_height);
    for (int i = 0; i < 4; ++i)
        PutU32(h, 0);

    PutFourCC(h, "LIST");
    // 4 for "strl", 8 + 56 for "strh" and 8 + 40 for "strf" make 116.
    PutU32(h, 116);
    PutFourCC(h, "strl");
    PutFourCC(h, "strh");
    PutU32(h, 56);
    PutFourCC(h, "vids");
    if (m_compress)
        PutFourCC(h, "MJPG");
    else
        PutU32(h, 0);
    PutU32(h, 0); // flags
    PutU16(h, 0); // priority
    PutU16(h, 0); // language
    PutU32(h, 0); // initial frames
    // Scale comes before rate in this header; swapped, the video would play at the inverse rate.
    PutU32(h, m_rate.scale);
    PutU32(h, m_rate.rate);
    PutU32(h, 0); // start
    PutU32(h, 0); // length, patched
    PutU32(h, imageSize);
    PutU32(h, 0); // quality
    PutU32(h, 0); // sample size
    PutU16(h, 0);
    PutU16(h, 0);
    PutU16(h, m_width);
    PutU16(h, m_height);

    PutFourCC(h, "strf");
    // The first 40 is the chunk size, the second the size field that opens the bitmap header
    // itself.
    PutU32(h, 40);
    PutU32(h, 40);
    PutU32(h, m_width);
    PutU32(h, m_height); // positive: uncompressed rows are bottom-up
    PutU16(h, 1);
    PutU16(h, 24);
    PutU32(h, m_compress ? FourCC("MJPG") : 0);
    PutU32(h, m_compress ? m_frameSize : imageSize);
    PutU32(h, 10000);
    PutU32(h, 10000);
    PutU32(h, 0);
    PutU32(h, 0);

    PutFourCC(h, "LIST");
    PutU32(h, 4); // patched
    PutFourCC(h, "movi");
    // 12 bytes of RIFF header, 200 of header list and 8 of list header put "movi" at 220, and its
    // code ends at 224. This catches a changed length, but not two fields of equal size that were
    // swapped.
    if (h.size() != kMoviStart + 4)
        return Fail("internal header layout error");
    m_moviStart = kMoviStart;
    if (!m_out.Append(h.data(), h.size()))
        return Fail("cannot write the AVI header: " + m_out.GetError());
    m_fileSize = h.size();
    return true;
}

namespace {

// Top-down RGB rows as one JPEG image. The input is checked beforehand, so libjpeg has
// no reason to fail here; its default handler would exit, but only on internal errors.
void EncodeJpegFrame(const uint8_t* pixels, int width, int height, int quality,
                     std::vector<uint8_t>& out)
{
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    // Starting from null and 0 makes libjpeg allocate the buffer and enlarge it as needed.
    unsigned char* output = nullptr;
    unsigned long outputSize = 0;
    jpeg_mem_dest(&info, &output, &outputSize);
    info.image_width = JDIMENSION(width);
    info.image_height = JDIMENSION(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // The defaults depend on the colour space set above and include a quality, so the quality has
    // to be set after them.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    // TRUE writes the full tables into each image, so every frame can be decoded on its own.
    jpeg_start_compress(&info, TRUE);
    const size_t rowBytes = size_t(width) * 3;
    // libjpeg advances next_scanline itself with each row written.
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(pixels + rowBytes * info.next_scanline);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    // The pointer and size are final only after jpeg_finish_compress.
    out.assign(output, output + outputSize);
    jpeg_destroy_compress(&info);
    // jpeg_destroy_compress does not release the memory destination's buffer; that is left to the
    // caller.
    std::free(output);
}

} // namespace

// Mirrors the sum that WriteFrame checks against the limit. Ten chunks of 101 bytes take 224 + 10
// x (8 + 102) + 8 + 160 = 1492 bytes. A negative count is taken as 0.
uint64_t AVIVideoWriter::FileSizeFor(int64_t frames, uint64_t chunkBytes)
{
    const uint64_t n = uint64_t(std::max<int64_t>(frames, 0));
    return kMoviStart + 4 + n * (8 + chunkBytes + (chunkBytes & 1u)) + 8 + 16 * n;
}

// Without compression the pixels are not read. With it the frame is really encoded, so the result
// holds for that image only. The chunk header and the pad byte are not included; FileSizeFor adds
// them.
uint64_t AVIVideoWriter::ChunkBytesOf(const uint8_t* pixels, int width, int height, bool compress,
                                      int quality)
{
    if (width < 1 || height < 1)
        return 0;
    if (!compress)
        return uint64_t(StrideOf(width)) * uint64_t(height);
    std::vector<uint8_t> jpeg;
    EncodeJpegFrame(pixels, width, height, quality, jpeg);
    return jpeg.size();
}

bool AVIVideoWriter::EncodeJpeg(const uint8_t* pixels)
{
    EncodeJpegFrame(pixels, m_width, m_height, m_jpegQuality, m_frameBuffer);
    return !m_frameBuffer.empty();
}

void AVIVideoWriter::PackUncompressed(const uint8_t* pixels)
{
    const uint32_t stride = StrideOf(m_width);
    // The zero fill also sets the padding: a width of 5 has 15 bytes of pixels in a row of 16.
    m_frameBuffer.assign(size_t(stride) * m_height, 0);
    const size_t rowBytes = size_t(m_width) * 3;
    for (uint32_t r = 0; r < m_height; ++r) {
        // Row 0 of the file is the last row of the picture.
        const uint8_t* source = pixels + rowBytes * (m_height - 1 - r);
        uint8_t* target = m_frameBuffer.data() + size_t(stride) * r;
        for (uint32_t x = 0; x < m_width; ++x) {
            // Swaps red and blue, as the file stores BGR.
            target[3 * x] = source[3 * x + 2];
            target[3 * x + 1] = source[3 * x + 1];
            target[3 * x + 2] = source[3 * x];
        }
    }
}

// The frame is encoded before the limit is checked, because its JPEG size is not known earlier.
// The index and the counters change only after both appends succeed.
bool AVIVideoWriter::WriteFrame(const uint8_t* pixels, size_t length)
{
    if (!m_out.IsActive() || m_failed)
        return false;
    if (!pixels || length != m_frameSize) {
        m_error = "a frame of " + std::to_string(length) + " bytes does not match "
                + std::to_string(m_width) + " x " + std::to_string(m_height);
        return false;
    }
    if (m_compress) {
        if (!EncodeJpeg(pixels))
            return Fail("the frame could not be JPEG-encoded");
    } else {
        PackUncompressed(pixels);
    }
    const uint32_t chunkSize = uint32_t(m_frameBuffer.size());
    // RIFF chunks start at even offsets. The pad byte counts towards the file but not in the
    // chunk's size field.
    const uint64_t padded = chunkSize + (chunkSize & 1u);
    // Reserves room for the whole index including this frame, so that Finish can still append it
    // at the limit.
    const uint64_t indexBytes = 8 + 16ull * (m_index.size() + 1);
    if (m_fileSize + 8 + padded + indexBytes > m_maxFileSize) {
        m_error = "the AVI file has reached its size limit after " + std::to_string(m_frameIndex)
                + " frames";
        m_reachedSizeLimit = true;
        return false;
    }
    std::vector<uint8_t> chunkHeader;
    PutFourCC(chunkHeader, m_compress ? "00dc" : "00db");
    PutU32(chunkHeader, chunkSize);
    if (chunkSize & 1u)
        m_frameBuffer.push_back(0);
    if (!m_out.Append(chunkHeader.data(), chunkHeader.size())
        || !m_out.Append(m_frameBuffer.data(), m_frameBuffer.size()))
        return Fail("cannot write a frame: " + m_out.GetError());
    // Must precede the growth of m_fileSize, as it points at the chunk's header. The first frame
    // gets 224 - 220 = 4.
    m_index.push_back({uint32_t(m_fileSize - m_moviStart), chunkSize});
    m_fileSize += 8 + padded;
    m_largestChunk = std::max(m_largestChunk, chunkSize);
    ++m_frameIndex;
    return true;
}

bool AVIVideoWriter::Finish()
{
    std::vector<uint8_t> index;
    PutFourCC(index, "idx1");
    PutU32(index, uint32_t(16 * m_index.size()));
    for (const IndexEntry& entry : m_index) {
        PutFourCC(index, m_compress ? "00dc" : "00db");
        PutU32(index, kAviifKeyFrame);
        PutU32(index, entry.offset);
        PutU32(index, entry.length);
    }
    if (!m_out.Append(index.data(), index.size()))
        return Fail("cannot write the AVI index: " + m_out.GetError());
    // Taken before the index is added, because the index lies outside the "movi" list.
    const uint64_t moviEnd = m_fileSize;
    m_fileSize += index.size();

    // With no frames there is no largest chunk, and the size of an uncompressed frame stands in.
    const uint32_t bufferSize = m_largestChunk ? m_largestChunk : StrideOf(m_width) * m_height;
    const double framesPerSecond = double(m_rate.rate) / double(m_rate.scale);
    const uint32_t maxBytesPerSecond =
        uint32_t(std::min(4294967295.0, std::ceil(bufferSize * framesPerSecond)));
    struct Patch
    {
        uint64_t offset;
        uint32_t value;
    };
    // For a single frame of 100 bytes "movi" ends at 332 and the file at 356, so the list size is
    // 112 and the RIFF size 348. Both leave out the 8 bytes of their own code and size field.
    const Patch patches[] = {
        {4, uint32_t(m_fileSize - 8)},
        {36, maxBytesPerSecond},
        {48, uint32_t(m_frameIndex)},
        {60, bufferSize},
        {140, uint32_t(m_frameIndex)},
        {144, bufferSize},
        {m_moviStart - 4, uint32_t(moviEnd - m_moviStart)},
    };
    for (const Patch& patch : patches) {
        std::vector<uint8_t> bytes;
        PutU32(bytes, patch.value);
        if (!m_out.WriteAt(patch.offset, bytes.data(), 4))
            return Fail("cannot complete the AVI header: " + m_out.GetError());
    }
    return true;
}

bool AVIVideoWriter::Close()
{
    // Closing again after a success still returns true; after an error or a refused frame it
    // returns false.
    if (!m_out.IsActive())
        return !m_failed && m_error.empty();
    // A refused frame (another size, the size limit) still leaves a valid file
    // of the frames before it; a failed write leaves nothing.
    bool ok = !m_failed && Finish();
    if (ok && !m_out.Commit())
        ok = Fail("cannot save the AVI file: " + m_out.GetError());
    Abandon();
    return ok;
}

// Leaves the error, the frame count and the limit flag alone, so a caller can still read them
// after Close.
void AVIVideoWriter::Abandon()
{
    m_out.Abandon();
    m_frameBuffer.clear();
    // clear alone would keep the memory of a whole frame for as long as the writer lives.
    m_frameBuffer.shrink_to_fit();
}
