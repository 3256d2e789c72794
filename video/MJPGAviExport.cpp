#include "video/MJPGAviExport.h"

#include "video/MJPGVideoStore.h"

#include <wx/image.h>

MJPGAviExportResult ExportMJPGVideoToAvi(MJPGVideoStore& video, const std::string& path,
                                         bool compress,
                                         const std::function<bool(int64_t, int64_t)>& progress)
{
    MJPGAviExportResult result;
    const int64_t count = video.GetFrameCount();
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
    if (!writer.Open(path, width, height, nullptr, compress, video.GetMeanFrameInterval())) {
        result.error = writer.GetError();
        return result;
    }
    result.framesRepeated = first; // leading undecodable frames show the first picture
    for (int64_t i = 0; i < count; ++i) {
        if (i > first && !video.ShowFrame(i, frame))
            ++result.framesRepeated;
        if (frame.GetWidth() != width || frame.GetHeight() != height) {
            frame.Rescale(width, height, wxIMAGE_QUALITY_BILINEAR);
            ++result.framesRescaled;
        }
        const size_t length = size_t(width) * size_t(height) * 3;
        if (!writer.WriteFrame(frame.GetData(), length)) {
            result.error = writer.GetError();
            break;
        }
        ++result.framesWritten;
        if (progress && !progress(i + 1, count)) {
            result.cancelled = true;
            break;
        }
    }
    // Close finishes a valid file of the frames written (a cancel or the size
    // limit keeps them) and only then puts it in place; after a failed write
    // it drops the file and the one at the path stays as it was.
    const bool closed = writer.Close();
    if (result.error.empty() && !closed)
        result.error = writer.GetError();
    result.ok = result.error.empty() && !result.cancelled;
    if (remembered >= 0)
        video.ShowFrame(remembered, frame);
    return result;
}
