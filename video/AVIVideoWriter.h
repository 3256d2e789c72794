#pragma once
// AVIVideoWriter: writes equally sized 24-bit frames into a RIFF AVI 1.0 file
// of our own making (one video stream, an idx1 index, every frame a key
// frame). Compressed frames are motion-JPEG ("MJPG", encoded with libjpeg);
// uncompressed frames are bottom-up BGR rows padded to a 4-byte stride
// (BI_RGB). The frame rate comes from the caller's frame period.
//
// The file is written beside its name and put in place by Close only when
// every byte was written: a failed or abandoned file leaves the previous file
// of that name as it was.
//
// An AVI 1.0 file holds 32-bit sizes: a frame that would take the file past
// the size limit (2 GiB - 1 by default) is refused, the file written so far
// stays a valid AVI, and GetError says why. FileSizeFor and ChunkBytesOf let
// a caller see beforehand whether a video fits.
//
// Thread safety: none; one thread uses a writer.

#include "storage/files/ReplacingFileWriter.h"

#include <cstdint>
#include <string>
#include <vector>

class wxWindow;

class AVIVideoWriter
{
public:
    struct FrameRate
    {
        uint32_t rate = 1000; // frames per second = rate / scale
        uint32_t scale = 30;
    };

    AVIVideoWriter() = default;
    // An open file that was not closed is abandoned.
    ~AVIVideoWriter();
    AVIVideoWriter(const AVIVideoWriter&) = delete;
    AVIVideoWriter& operator=(const AVIVideoWriter&) = delete;

    // Starts the file (beside path) and writes the headers. compress selects motion-JPEG;
    // without it the frames are stored uncompressed. framePeriodSeconds sets
    // the rate; a period that is not a positive finite number below an hour
    // falls back to 1000 / 30 frames per second. parent is unused (there is no
    // compressor dialog on this platform).
    bool Open(const std::string& path, int width, int height, wxWindow* parent, bool compress,
              double framePeriodSeconds);
    // pixels: top-down RGB rows of exactly width x height x 3 bytes.
    bool WriteFrame(const uint8_t* pixels, size_t length);
    // Writes the index and the final sizes and puts the file in place at the
    // path; false when anything failed (nothing is then put in place).
    bool Close();
    // Drops the unfinished file; whatever the path held stays.
    void Abandon();

    bool IsOpen() const { return m_out.IsActive(); }
    int GetFramesWritten() const { return m_frameIndex; }
    const std::string& GetError() const { return m_error; }
    // The last refused frame was refused because the file reached its size limit
    // (the file of the frames before it is still valid).
    bool HasReachedSizeLimit() const { return m_reachedSizeLimit; }
    void SetJpegQuality(int quality) { m_jpegQuality = quality; }
    void SetMaxFileSize(uint64_t bytes) { m_maxFileSize = bytes; }

    // 2 GiB - 1: the 32-bit sizes of an AVI 1.0 file.
    static constexpr uint64_t kDefaultMaxFileSize = 0x7FFFFFFFu;
    static constexpr int kDefaultJpegQuality = 90;
    // The file's size for `frames` frames of chunkBytes each (headers, chunks, index).
    static uint64_t FileSizeFor(int64_t frames, uint64_t chunkBytes);
    // The bytes one frame's chunk takes: the JPEG at the quality, or the padded rows.
    static uint64_t ChunkBytesOf(const uint8_t* pixels, int width, int height, bool compress,
                                 int quality = kDefaultJpegQuality);

    static FrameRate FrameRateFromPeriod(double framePeriodSeconds);
    // Row length of an uncompressed frame: 3 x width rounded up to 4 bytes.
    static uint32_t StrideOf(int width) { return (3u * uint32_t(width) + 3u) & ~3u; }

private:
    struct IndexEntry
    {
        uint32_t offset; // from the "movi" FOURCC
        uint32_t length;
    };
    bool Fail(const std::string& why);
    bool EncodeJpeg(const uint8_t* pixels);
    void PackUncompressed(const uint8_t* pixels);
    bool WriteHeaders();
    bool Finish();

    fscv::files::ReplacingFileWriter m_out;
    bool m_compress = true;
    bool m_failed = false;
    int m_frameIndex = 0;
    uint16_t m_width = 0;
    uint16_t m_height = 0;
    uint32_t m_frameSize = 0;
    std::vector<uint8_t> m_frameBuffer;
    FrameRate m_rate;
    uint32_t m_microSecondsPerFrame = 33333;
    int m_jpegQuality = kDefaultJpegQuality;
    uint64_t m_maxFileSize = kDefaultMaxFileSize;
    bool m_reachedSizeLimit = false;
    uint64_t m_fileSize = 0;  // bytes written so far
    uint64_t m_moviStart = 0; // offset of the "movi" FOURCC
    uint32_t m_largestChunk = 0;
    std::vector<IndexEntry> m_index;
    std::string m_error;
};
