#pragma once
// Reading back a recorded video store once the clock lets it count every frame.

#include "tests/support/WaitUntil.h"
#include "video/KVFS_Store.h"
#include "video/MJPGVideoStore.h"

#include <cstdint>
#include <string>

namespace fscv::test {

// The frames the store's video holds as valid now; -1 when it does not open.
inline int64_t ValidVideoFrames(const std::string& path, const wxString& name)
{
    KVFS_Store* store = KVFS_OpenReadOnly(path.c_str());
    if (store == nullptr)
        return -1;
    int64_t frames = -1;
    {
        MJPGVideoStore reader;
        if (reader.OpenForReading(store, name))
            frames = reader.GetFrameCount();
        reader.Close();
    }
    KVFS_Close(store);
    return frames;
}

// Until the store holds `frames` valid frames. A frame delayed on a loaded machine leaves
// the next one stamped slightly ahead, and a stamp counts only once the clock has passed it.
inline bool WaitUntilVideoHolds(const std::string& path, const wxString& name, int64_t frames)
{
    return WaitFor([&] { return ValidVideoFrames(path, name) >= frames; }, kGenerousWait);
}

} // namespace fscv::test
