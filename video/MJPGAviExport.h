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
    std::string error;
};

// The file at path is replaced only by a finished AVI: a cancel or the size
// limit keeps a valid file of the frames written so far, a failed write leaves
// the previous file as it was. progress(done, total) is called after each
// frame; returning false cancels. The store's current frame is restored at
// the end.
MJPGAviExportResult
ExportMJPGVideoToAvi(MJPGVideoStore& video, const std::string& path, bool compress,
                     const std::function<bool(int64_t, int64_t)>& progress = {});
