#pragma once
// Export of a recorded motion-JPEG video to an AVI file: every frame of the
// store is decoded and written in order, at the frame rate of the store's
// mean frame spacing. The playback view runs it behind its progress dialog.

#include "video/AVIVideoWriter.h"

#include <cstdint>
#include <functional>
#include <string>

class MJPGVideoStore;

struct MJPGAviExportResult
{
    bool ok = false;
    int64_t framesWritten = 0;
    int64_t framesRepeated = 0; // undecodable frames, replaced by the previous picture
    int64_t framesRescaled = 0; // frames of another size, scaled to the first frame's
    bool cancelled = false;
    bool sizeLimitReached = false; // the file holds only the frames that fit
    bool fileKept = false;         // a valid file of framesWritten frames is at the path
    std::string error;
};

struct MJPGAviExportOptions
{
    bool compress = true;   // motion JPEG, else uncompressed rows
    int64_t maxFrames = -1; // the first frames only (-1: all)
    uint64_t maxFileSize = AVIVideoWriter::kDefaultMaxFileSize;
};

// The file at path is replaced only by a valid AVI: a cancel or the size
// limit keeps a valid file of the frames written so far (fileKept), a failed
// write leaves the previous file as it was. progress(done, total) is called
// after each frame; returning false cancels. The store's current frame is
// restored at the end.
MJPGAviExportResult
ExportMJPGVideoToAvi(MJPGVideoStore& video, const std::string& path, bool compress,
                     const std::function<bool(int64_t, int64_t)>& progress = {});
MJPGAviExportResult ExportMJPGVideoToAvi(MJPGVideoStore& video, const std::string& path,
                                         const MJPGAviExportOptions& options,
                                         const std::function<bool(int64_t, int64_t)>& progress);

// How large the AVI file of the whole video would be, told before an export:
// exact for uncompressed frames, from a few frames encoded as the export does
// (plus a margin) for motion JPEG; and how many of its first frames fit in
// maxFileSize (all of them when the file fits). The store's current frame is
// restored.
struct MJPGAviSizeEstimate
{
    uint64_t fileBytes = 0;
    int64_t frames = 0;
    int64_t framesThatFit = 0;
    bool Fits() const { return framesThatFit >= frames; }
};
MJPGAviSizeEstimate EstimateMJPGAviSize(MJPGVideoStore& video, bool compress,
                                        uint64_t maxFileSize = AVIVideoWriter::kDefaultMaxFileSize);
