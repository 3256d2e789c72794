#pragma once
// Writes a whole file beside its final name and puts it in place only when
// every byte was written: an export that fails half-way (disk full, I/O error,
// crash) leaves the previous file of that name as it was.
//
// Errors are sticky: after the first failure every call gives false and
// Commit removes the partial file.
//
// Thread safety: NOT thread safe; one owner uses it at a time.

#include "storage/files/PosixFile.h"

#include <cstdint>
#include <string>
#include <vector>

namespace fscv::files {

class ReplacingFileWriter
{
public:
    ReplacingFileWriter() = default;
    ~ReplacingFileWriter();
    ReplacingFileWriter(const ReplacingFileWriter&) = delete;
    ReplacingFileWriter& operator=(const ReplacingFileWriter&) = delete;

    // Starts a new file that will replace path. Any unfinished file is abandoned.
    bool Begin(const std::string& path);
    bool IsActive() const { return m_file.IsOpen(); }
    bool Failed() const { return m_failed; }
    const std::string& GetError() const { return m_error; }
    const std::string& GetPath() const { return m_path; }

    // Buffered append at the end of what was appended so far.
    bool Append(const void* data, size_t n);
    bool Append(const std::string& text) { return Append(text.data(), text.size()); }
    // Unbuffered write anywhere (the buffer is written out first).
    bool WriteAt(uint64_t offset, const void* data, size_t n);
    uint64_t AppendOffset() const { return m_appendOffset + m_buffer.size(); }

    // Writes out the rest, flushes it to the disk and renames it onto the path.
    bool Commit();
    // Removes the unfinished file; the file at the path is untouched.
    void Abandon();

private:
    bool Flush();
    bool FailWith(const std::string& action);

    PosixFile m_file;
    std::string m_path;
    std::string m_temporaryPath;
    std::vector<uint8_t> m_buffer;
    uint64_t m_appendOffset = 0;
    bool m_failed = false;
    std::string m_error;
};

// Writes the bytes as the whole file at path, put in place only once all of them
// were written; on failure the file there is left as it was and error (when
// given) says why.
bool ReplaceFileWith(const std::string& path, const void* data, size_t n,
                     std::string* error = nullptr);

} // namespace fscv::files
