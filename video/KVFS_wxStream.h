#pragma once
// KVFS_wxStream: one file of a KVFS block store as a toolkit stream, input and
// output at once over one shared position (used for JPEG frames through
// wxImage and for the video index). Reads and writes go straight to the KVFS
// handle; the toolkit's own stream buffering is not used.
//
// Seeks follow the toolkit: the new position, or wxInvalidOffset; from the end
// the target is size + offset. A short read sets the input side's EOF state.
//
// Thread safety: the stream does not lock by itself. A store shared between
// threads is guarded by bracketing each group of stream calls with Lock and
// Unlock, which take the store's one (recursive) mutex.

#include "video/KVFS_Store.h"

#include <wx/stream.h>

#include <vector>

class KVFS_wxStream : public wxInputStream, public wxOutputStream
{
public:
    KVFS_wxStream() = default;
    ~KVFS_wxStream() override;
    KVFS_wxStream(const KVFS_wxStream&) = delete;
    KVFS_wxStream& operator=(const KVFS_wxStream&) = delete;

    // Opens an existing file (OpenRead) or creates a new one (OpenWrite),
    // closing any open file first. False for a missing store, a name longer
    // than 255 characters or when the store gives no handle; after a failed
    // OpenRead, GetLastKvfsError is KVFS_ENOTFOUND only when no file has the name,
    // after a failed OpenWrite KVFS_EEXIST when one has.
    bool OpenRead(KVFS_Store* store, const wxString& name);
    bool OpenWrite(KVFS_Store* store, const wxString& name);
    // Without a file: true. A file the stream does not own is only forgotten
    // (false). Otherwise flushes and frees the handle; false when the flush
    // failed.
    bool Close() override;

    bool IsOpen() const { return m_file != nullptr; }
    KVFS_File* GetFile() const { return m_file; }
    // Result of the last flush or write error of the handle (0 when none).
    int GetLastKvfsError() const { return m_lastKvfsError; }
    // Writes the handle's pending changes back to the store.
    bool Flush();
    // Frees the handle without writing anything back: the store keeps the
    // file as its last flush left it.
    void Abandon();

    // Takes the mutex of the open file's store; Unlock releases the mutex the
    // matching Lock took, even when the file has been closed in between.
    void Lock();
    void Unlock();

    bool IsOk() const override { return m_file != nullptr; }
    size_t GetSize() const override;
    wxFileOffset GetLength() const override;
    bool IsSeekable() const override { return true; }
    bool CanRead() const override { return m_file != nullptr; }
    void Sync() override {}

protected:
    wxFileOffset OnSysSeek(wxFileOffset offset, wxSeekMode mode) override;
    wxFileOffset OnSysTell() const override;
    size_t OnSysRead(void* buffer, size_t size) override;
    size_t OnSysWrite(const void* buffer, size_t size) override;

private:
    bool Attach(KVFS_File* file);
    void ResetStates();

    KVFS_File* m_file = nullptr;
    bool m_owns = false;
    int m_lastKvfsError = 0;
    std::vector<rzMutex*> m_heldLocks;
};
