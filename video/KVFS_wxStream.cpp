/*
 * Adapts one KVFS file handle to the wxWidgets input and output stream classes. Either open call
 * closes the previous file and hands the new handle to Attach, which takes ownership and clears
 * old state; Close then flushes and frees it, while Abandon frees it unflushed. A failed KVFS read
 * or write leaves its code in m_lastKvfsError and sets the toolkit's error state on that side of
 * the stream.
 */
#include "video/KVFS_wxStream.h"

#include <limits>

namespace {

// Counted in UTF-8 bytes, not characters: 200 letters of two bytes each make 400 and are refused.
constexpr size_t kMaxNameLength = KVFS_NAME_SIZE - 1;

} // namespace

KVFS_wxStream::~KVFS_wxStream()
{
    Close();
}

void KVFS_wxStream::ResetStates()
{
    // Each base class has its own error state and last count, so both sides are cleared by name.
    wxInputStream::Reset();
    wxOutputStream::Reset();
    wxInputStream::m_lastcount = 0;
    wxOutputStream::m_lastcount = 0;
    m_lastKvfsError = 0;
}

bool KVFS_wxStream::Attach(KVFS_File* file)
{
    m_file = file;
    m_owns = file != nullptr;
    ResetStates();
    return file != nullptr;
}

bool KVFS_wxStream::OpenRead(KVFS_Store* store, const wxString& name)
{
    Close();
    const wxScopedCharBuffer utf8 = name.utf8_str();
    if (!store || utf8.length() > kMaxNameLength)
        return false;
    int result = KVFS_OK;
    const bool opened = Attach(KVFS_OpenFile(store, utf8.data(), &result));
    // Stored after Attach, whose ResetStates sets the code to 0.
    m_lastKvfsError = result;
    return opened;
}

bool KVFS_wxStream::OpenWrite(KVFS_Store* store, const wxString& name)
{
    Close();
    const wxScopedCharBuffer utf8 = name.utf8_str();
    if (!store || utf8.length() > kMaxNameLength)
        return false;
    int result = KVFS_OK;
    const bool created = Attach(KVFS_CreateFile(store, utf8.data(), &result));
    m_lastKvfsError = result;
    return created;
}

bool KVFS_wxStream::Close()
{
    if (!m_file)
        return true;
    bool result = false;
    if (m_owns) {
        m_lastKvfsError = KVFS_FlushFile(m_file);
        result = m_lastKvfsError == KVFS_OK;
        // The handle is freed even when the flush failed, so a caller that wants to retry must
        // call Flush before Close.
        KVFS_FreeFile(m_file);
    }
    m_file = nullptr;
    m_owns = false;
    wxInputStream::m_lastcount = 0;
    wxOutputStream::m_lastcount = 0;
    return result;
}

void KVFS_wxStream::Abandon()
{
    if (m_file && m_owns)
        KVFS_FreeFile(m_file);
    m_file = nullptr;
    m_owns = false;
    wxInputStream::m_lastcount = 0;
    wxOutputStream::m_lastcount = 0;
}

bool KVFS_wxStream::Flush()
{
    if (!m_file)
        return false;
    m_lastKvfsError = KVFS_FlushFile(m_file);
    if (m_lastKvfsError != KVFS_OK)
        wxOutputStream::m_lasterror = wxSTREAM_WRITE_ERROR;
    return m_lastKvfsError == KVFS_OK;
}

void KVFS_wxStream::Lock()
{
    if (!m_file)
        return;
    rzMutex* mutex = KVFS_StoreMutex(m_file->store);
    mutex->Lock();
    m_heldLocks.push_back(mutex);
}

void KVFS_wxStream::Unlock()
{
    if (m_heldLocks.empty())
        return;
    rzMutex* mutex = m_heldLocks.back();
    // Nested locks are released last taken first. The entry is removed while the mutex is still
    // held.
    m_heldLocks.pop_back();
    mutex->Unlock();
}

size_t KVFS_wxStream::GetSize() const
{
    return m_file ? size_t(KVFS_FileSize(m_file)) : 0;
}

wxFileOffset KVFS_wxStream::GetLength() const
{
    return m_file ? wxFileOffset(KVFS_FileSize(m_file)) : wxInvalidOffset;
}

wxFileOffset KVFS_wxStream::OnSysSeek(wxFileOffset offset, wxSeekMode mode)
{
    if (!m_file)
        return wxInvalidOffset;
    const int64_t size = KVFS_FileSize(m_file);
    int64_t base;
    switch (mode) {
    case wxFromStart:
        base = 0;
        break;
    case wxFromCurrent:
        base = KVFS_Tell(m_file);
        break;
    case wxFromEnd:
        base = size;
        break;
    default:
        return wxInvalidOffset;
    }
    // Overflow-safe range check of base + offset against [0, size].
    if (offset < -base || offset > size - base)
        return wxInvalidOffset;
    // With size 100, wxFromEnd and offset -10, base is 100 and the target 90; an offset of 1 was
    // refused above, as size - base is 0.
    const int64_t target = base + offset;
    if (KVFS_Seek(m_file, target) != KVFS_OK)
        return wxInvalidOffset;
    return target;
}

wxFileOffset KVFS_wxStream::OnSysTell() const
{
    return m_file ? wxFileOffset(KVFS_Tell(m_file)) : wxInvalidOffset;
}

size_t KVFS_wxStream::OnSysRead(void* buffer, size_t size)
{
    if (!m_file) {
        wxInputStream::m_lasterror = wxSTREAM_READ_ERROR;
        return 0;
    }
    // A request above the int32 maximum is cut down to it. The end of file test below compares
    // with this value, so the cut alone does not signal EOF.
    const int64_t wanted =
        int64_t(std::min<size_t>(size, size_t(std::numeric_limits<int32_t>::max())));
    const int64_t count = KVFS_Read(m_file, buffer, wanted);
    if (count < 0) {
        m_lastKvfsError = int(count);
        wxInputStream::m_lasterror = wxSTREAM_READ_ERROR;
        return 0;
    }
    // KVFS_Read returns a negative code only when it got nothing; an error after some bytes shows
    // up here, and those bytes are still returned.
    if (m_file->lastError != KVFS_OK) {
        m_lastKvfsError = m_file->lastError;
        wxInputStream::m_lasterror = wxSTREAM_READ_ERROR;
    } else if (count < wanted) {
        wxInputStream::m_lasterror = wxSTREAM_EOF;
    }
    return size_t(count);
}

size_t KVFS_wxStream::OnSysWrite(const void* buffer, size_t size)
{
    if (!m_file) {
        wxOutputStream::m_lasterror = wxSTREAM_WRITE_ERROR;
        return 0;
    }
    // KVFS_Write gives the full count or a negative code, so the toolkit sees either size or 0.
    const int64_t count = KVFS_Write(m_file, buffer, int64_t(size));
    if (count < 0) {
        m_lastKvfsError = int(count);
        wxOutputStream::m_lasterror = wxSTREAM_WRITE_ERROR;
        return 0;
    }
    return size_t(count);
}
