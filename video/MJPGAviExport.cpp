/*
 * Turns the frames of a motion-JPEG store into an AVI file, and estimates that file's size
 * beforehand. Both jobs decode through ShowFrame into one reused wxImage, and the first frame that
 * decodes fixes the picture size for the rest. The export passes the pixels to AVIVideoWriter one
 * frame at a time; the estimate has the writer measure a few sample chunks and computes the file
 * size from their mean.
 */
#include "video/MJPGAviExport.h"

#include "video/MJPGVideoStore.h"

#include <wx/image.h>

#include <algorithm>

namespace {

// Frames encoded to judge the size of motion-JPEG chunks, and the margin on their mean.
constexpr int64_t kSampledFrames = 5;
constexpr double kCompressedMargin = 1.1;

} // namespace

MJPGAviExportResult ExportMJPGVideoToAvi(MJPGVideoStore& video, const std::string& path,
                                         bool compress,
                                         const std::function<bool(int64_t, int64_t)>& progress)
{
    MJPGAviExportOptions options;
    options.compress = compress;
    return ExportMJPGVideoToAvi(video, path, options, progress);
}

MJPGAviExportResult ExportMJPGVideoToAvi(MJPGVideoStore& video, const std::string& path,
                                         const MJPGAviExportOptions& options,
                                         const std::function<bool(int64_t, int64_t)>& progress)
{
    MJPGAviExportResult result;
    int64_t count = video.GetFrameCount();
    if (options.maxFrames >= 0)
        count = std::min(count, options.maxFrames);
    // A maxFrames of 0 makes count 0 and ends here too.
    if (!video.IsOpen() || count < 1) {
        result.error = "no video is open";
        return result;
    }
    const int64_t remembered = video.GetCurrentIndex();
    wxImage frame;
    int64_t first = 0;
    while (first < count && !video.ShowFrame(first, frame))
        ++first;
    if (first == count) {
        result.error = "no frame of the video can be decoded";
        return result;
    }

    const int width = frame.GetWidth();
    const int height = frame.GetHeight();
    AVIVideoWriter writer;
    writer.SetMaxFileSize(options.maxFileSize);
    // Opened only once a frame has decoded, because the writer needs the picture size up front.
    if (!writer.Open(path, width, height, nullptr, options.compress,
                     video.GetMeanFrameInterval())) {
        result.error = writer.GetError();
        return result;
    }
    result.framesRepeated = first; // leading undecodable frames show the first picture
    for (int64_t i = 0; i < count; ++i) {
        // Frames up to first use the picture already decoded: with first = 2, frames 0, 1 and 2
        // all show picture 2 and two count as repeated. Later failures rely on ShowFrame leaving
        // the previous picture in frame.
        if (i > first && !video.ShowFrame(i, frame))
            ++result.framesRepeated;
        // The scaled picture stays in frame, so a repeat of it is neither scaled nor counted
        // again.
        if (frame.GetWidth() != width || frame.GetHeight() != height) {
            frame.Rescale(width, height, wxIMAGE_QUALITY_BILINEAR);
            ++result.framesRescaled;
        }
        const size_t length = size_t(width) * size_t(height) * 3;
        if (!writer.WriteFrame(frame.GetData(), length)) {
            // Reaching the size limit also sets the error text, so ok stays false even if Close
            // keeps the file. The loop is left by break because Close must still run.
            result.sizeLimitReached = writer.HasReachedSizeLimit();
            result.error = writer.GetError();
            break;
        }
        ++result.framesWritten;
        // Asked after the frame is written and counted, so a cancel keeps that frame; cancelling
        // at the last one still marks the export cancelled.
        if (progress && !progress(i + 1, count)) {
            result.cancelled = true;
            break;
        }
    }
    // Close finishes a valid file of the frames written (a cancel or the size
    // limit keeps them) and only then puts it in place; after a failed write
    // it drops the file and the one at the path stays as it was.
    const bool closed = writer.Close();
    result.fileKept = closed;
    // An error from WriteFrame is the earlier cause and is not overwritten.
    if (!closed && result.error.empty())
        result.error = writer.GetError();
    result.ok = closed && result.error.empty() && !result.cancelled;
    if (remembered >= 0)
        video.ShowFrame(remembered, frame);
    return result;
}

MJPGAviSizeEstimate EstimateMJPGAviSize(MJPGVideoStore& video, bool compress, uint64_t maxFileSize)
{
    MJPGAviSizeEstimate estimate;
    estimate.frames = video.GetFrameCount();
    if (!video.IsOpen() || estimate.frames < 1)
        return estimate;
    const int64_t remembered = video.GetCurrentIndex();
    // Frames spread over the video; the first one sets the size, as in the export.
    uint64_t sampledBytes = 0;
    int64_t sampled = 0;
    int width = 0, height = 0;
    wxImage frame;
    // Uncompressed chunks of one picture size are equally long, so a single decoded frame is
    // enough there.
    for (int64_t k = 0; k < kSampledFrames && (compress || sampled == 0); ++k) {
        // 100 frames give samples 0, 20, 40, 60 and 80; 3 frames give 0, 0, 1, 1 and 2, where
        // repeats simply weigh twice in the mean.
        const int64_t i = estimate.frames * k / kSampledFrames;
        if (!video.ShowFrame(i, frame))
            continue;
        if (sampled == 0) {
            width = frame.GetWidth();
            height = frame.GetHeight();
        } else if (frame.GetWidth() != width || frame.GetHeight() != height) {
            frame.Rescale(width, height, wxIMAGE_QUALITY_BILINEAR);
        }
        sampledBytes += AVIVideoWriter::ChunkBytesOf(frame.GetData(), width, height, compress);
        ++sampled;
    }
    if (remembered >= 0)
        video.ShowFrame(remembered, frame);
    if (sampled == 0)
        return estimate;
    uint64_t chunk = sampledBytes / uint64_t(sampled);
    // A mean of 50000 bytes counts as 55000, leaving room for unsampled frames that encode larger.
    if (compress)
        chunk = uint64_t(double(chunk) * kCompressedMargin);
    estimate.fileBytes = AVIVideoWriter::FileSizeFor(estimate.frames, chunk);
    if (estimate.fileBytes <= maxFileSize) {
        estimate.framesThatFit = estimate.frames;
        return estimate;
    }
    // Splits the size into a fixed part and an equal cost per frame. With 5000 bytes fixed, 20000
    // per frame and a limit of 1005000, 50 frames fit. The test against empty keeps the unsigned
    // subtraction from wrapping.
    const uint64_t empty = AVIVideoWriter::FileSizeFor(0, chunk);
    const uint64_t perFrame = AVIVideoWriter::FileSizeFor(1, chunk) - empty;
    estimate.framesThatFit =
        maxFileSize > empty
            ? std::min<int64_t>(int64_t((maxFileSize - empty) / perFrame), estimate.frames)
            : 0;
    return estimate;
}
