#include "video/KVFS_Store.h"

#include "storage/files/ByteOrder.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

static_assert(sizeof(off_t) == 8, "store files need 64-bit file offsets");

namespace {

// Index trees and parent chains deeper than this cannot come from a store we
// wrote (63^32 blocks); deeper means a cycle in a damaged file.
constexpr int kMaxIndexDepth = 32;

using fscv::files::GetI64LE;
using fscv::files::GetU16LE;
using fscv::files::GetU32LE;
using fscv::files::PutI64LE;
using fscv::files::PutU16LE;
using fscv::files::PutU32LE;
using fscv::files::PutU64LE;
void PutI32LE(uint8_t* p, int32_t v)
{
    PutU32LE(p, uint32_t(v));
}
int32_t GetI32LE(const uint8_t* p)
{
    return int32_t(GetU32LE(p));
}

int64_t Stride(const KVFS_Store* store)
{
    return KVFS_BLOCK_HEADER_SIZE + store->blockSize;
}
int32_t DataCapacity(const KVFS_Store* store)
{
    return int32_t(store->blockSize - 8);
}
uint8_t* Payload(KVFS_Store* store)
{
    return store->raw.bytes.data() + KVFS_BLOCK_HEADER_SIZE;
}

int64_t BlockCount(const KVFS_Store* store)
{
    return (store->allocationEnd - KVFS_HEADER_SIZE) / Stride(store);
}

std::string FormatText(const char* format, va_list args)
{
    char text[512];
    std::vsnprintf(text, sizeof text, format, args);
    return text;
}

int Fail(KVFS_Store* store, int code, const char* format, ...)
{
    if (store) {
        va_list args;
        va_start(args, format);
        store->errorText = FormatText(format, args);
        va_end(args);
        if (code == KVFS_EDAMAGED && !store->damaged) {
            store->damaged = true;
            store->damageText = store->errorText;
        }
    }
    return code;
}

// Why nothing may be written to the store now (KVFS_OK when it may).
int RefuseWrites(KVFS_Store* store)
{
    if (store->fd < 0)
        return Fail(store, KVFS_EMISSING, "the store is closed");
    if (store->readOnly)
        return Fail(store, KVFS_EREADONLY, "the store is open read-only");
    if (store->damaged)
        return Fail(store, KVFS_EDAMAGED,
                    "the store is damaged (%s): nothing more is written to it",
                    store->damageText.c_str());
    return KVFS_OK;
}

bool WriteAll(int fd, const void* data, size_t n, int64_t offset)
{
    auto bytes = static_cast<const uint8_t*>(data);
    while (n > 0) {
        ssize_t done = ::pwrite(fd, bytes, n, off_t(offset));
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0)
            return false;
        bytes += done;
        n -= size_t(done);
        offset += done;
    }
    return true;
}

bool ReadAll(int fd, void* data, size_t n, int64_t offset)
{
    auto bytes = static_cast<uint8_t*>(data);
    while (n > 0) {
        ssize_t done = ::pread(fd, bytes, n, off_t(offset));
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0)
            return false;
        bytes += done;
        n -= size_t(done);
        offset += done;
    }
    return true;
}

bool IsLinkOrNone(const KVFS_Store* store, int64_t offset)
{
    return offset == -1 || KVFS_IsBlockOffset(store, offset);
}

void EncodeHeader(KVFS_Store* store, const KVFS_BlockHeader& header, int32_t used)
{
    uint8_t* p = store->raw.bytes.data();
    std::memset(p, 0, store->raw.bytes.size());
    p[0] = header.type;
    PutI64LE(p + 1, header.previous);
    PutI64LE(p + 9, header.offset);
    PutI64LE(p + 17, header.next);
    PutI32LE(p + 25, used);
}

// A link into the part a cut store lost: a whole block's place past the end.
bool IsLinkIntoLostPart(const KVFS_Store* store, int64_t offset)
{
    return store->cutShort && offset >= store->allocationEnd
        && (offset - KVFS_HEADER_SIZE) % Stride(store) == 0;
}

int CheckChainLinks(KVFS_Store* store, const KVFS_BlockHeader& header, const char* kind)
{
    // In a store cut short a chain may run on into the lost part; it ends
    // there when it is followed.
    if (!IsLinkOrNone(store, header.previous)
        || !(IsLinkOrNone(store, header.next) || IsLinkIntoLostPart(store, header.next)))
        return Fail(store, KVFS_EDAMAGED, "%s block at %lld links to a block outside the store",
                    kind, (long long)header.offset);
    return KVFS_OK;
}

void CopyName(char* target, const char* source)
{
    std::memset(target, 0, KVFS_NAME_SIZE);
    std::strncpy(target, source, KVFS_NAME_SIZE - 1);
}

KVFS_Store* OpenExisting(const char* path, bool readOnly, std::string* errorText);
void CheckWholeStore(KVFS_Store* store);

} // namespace

// ---------------------------------------------------------------------------
// Raw blocks

void KVFS_SetBlockSize(KVFS_Store* store, uint32_t blockSize)
{
    store->blockSize = blockSize;
    store->directoryCapacity = int32_t(blockSize / KVFS_DIRECTORY_ENTRY_SIZE);
    store->indexCapacity = int32_t((int64_t(blockSize) - 16) / KVFS_INDEX_ENTRY_SIZE);
    store->raw.bytes.assign(size_t(KVFS_BLOCK_HEADER_SIZE) + blockSize, 0);
}

bool KVFS_IsBlockOffset(const KVFS_Store* store, int64_t offset)
{
    if (!store || offset < KVFS_HEADER_SIZE)
        return false;
    int64_t stride = Stride(store);
    return (offset - KVFS_HEADER_SIZE) % stride == 0 && offset <= store->allocationEnd - stride;
}

int KVFS_WriteBlock(KVFS_Store* store, int64_t offset)
{
    if (!store)
        return KVFS_EMISSING;
    if (const int refused = RefuseWrites(store))
        return refused;
    if (!KVFS_IsBlockOffset(store, offset))
        return Fail(store, KVFS_EINVAL, "%lld is not the offset of a block", (long long)offset);
    if (!WriteAll(store->fd, store->raw.bytes.data(), store->raw.bytes.size(), offset))
        return Fail(store, KVFS_EIO, "cannot write the block at %lld: %s", (long long)offset,
                    std::strerror(errno ? errno : EIO));
    return KVFS_OK;
}

int64_t KVFS_AppendBlock(KVFS_Store* store)
{
    if (!store)
        return KVFS_EMISSING;
    if (const int refused = RefuseWrites(store))
        return refused;
    int64_t offset = store->allocationEnd;
    int64_t newEnd = offset + Stride(store);
    const uint8_t marker = 0xFF;
    if (!WriteAll(store->fd, &marker, 1, newEnd))
        return Fail(store, KVFS_EIO, "cannot extend the store: %s",
                    std::strerror(errno ? errno : EIO));
    store->allocationEnd = newEnd;
    return offset;
}

// ---------------------------------------------------------------------------
// Parts of blocks
//
// Appending touches only what changes: a block's header, one index or
// directory entry, the data bytes written since the block was last stored.
// The rest of a block appended at the end is a hole of the file and reads as
// zeros, byte for byte what writing the whole block would have stored.

namespace {

// Writes n bytes at `at` inside the block at blockOffset.
int WriteBlockPart(KVFS_Store* store, int64_t blockOffset, int64_t at, const void* data, size_t n)
{
    if (const int refused = RefuseWrites(store))
        return refused;
    if (!KVFS_IsBlockOffset(store, blockOffset) || at < 0 || at + int64_t(n) > Stride(store))
        return Fail(store, KVFS_EINVAL, "%lld is not the offset of a block",
                    (long long)blockOffset);
    if (!WriteAll(store->fd, data, n, blockOffset + at))
        return Fail(store, KVFS_EIO, "cannot write the block at %lld: %s", (long long)blockOffset,
                    std::strerror(errno ? errno : EIO));
    return KVFS_OK;
}

// Reads a block's header and the first 8 payload bytes (parent or owner).
int ReadBlockHead(KVFS_Store* store, int64_t offset, KVFS_BlockHeader* header, int64_t* firstWord)
{
    if (store->fd < 0)
        return Fail(store, KVFS_EMISSING, "the store is closed");
    if (!KVFS_IsBlockOffset(store, offset))
        return Fail(store, KVFS_EINVAL, "%lld is not the offset of a block", (long long)offset);
    uint8_t p[KVFS_BLOCK_HEADER_SIZE + 8];
    if (!ReadAll(store->fd, p, sizeof p, offset))
        return Fail(store, KVFS_EIO, "cannot read the block at %lld: %s", (long long)offset,
                    std::strerror(errno ? errno : EIO));
    header->type = p[0];
    header->previous = GetI64LE(p + 1);
    header->offset = GetI64LE(p + 9);
    header->next = GetI64LE(p + 17);
    header->used = GetI32LE(p + 25);
    *firstWord = GetI64LE(p + KVFS_BLOCK_HEADER_SIZE);
    // A block reserved at the end but never stored (a kill while it was added)
    // is a hole of zeros.
    if (header->offset == 0 && header->type == 0)
        return Fail(store, KVFS_EDAMAGED, "the block at %lld was never written", (long long)offset);
    if (header->offset != offset)
        return Fail(store, KVFS_EDAMAGED, "the block at %lld records the offset %lld",
                    (long long)offset, (long long)header->offset);
    return KVFS_OK;
}

void EncodeBlockHeader(uint8_t* p, const KVFS_BlockHeader& header, int32_t used)
{
    p[0] = header.type;
    PutI64LE(p + 1, header.previous);
    PutI64LE(p + 9, header.offset);
    PutI64LE(p + 17, header.next);
    PutI32LE(p + 25, used);
}

// A block's 29-byte header alone.
int WriteBlockHeader(KVFS_Store* store, const KVFS_BlockHeader& header, int32_t used)
{
    uint8_t p[KVFS_BLOCK_HEADER_SIZE];
    EncodeBlockHeader(p, header, used);
    return WriteBlockPart(store, header.offset, 0, p, sizeof p);
}

// A data or index block's header and the 8 bytes after it (owner or parent).
int WriteBlockHead(KVFS_Store* store, const KVFS_BlockHeader& header, int32_t used,
                   int64_t firstWord)
{
    uint8_t p[KVFS_BLOCK_HEADER_SIZE + 8];
    EncodeBlockHeader(p, header, used);
    PutI64LE(p + KVFS_BLOCK_HEADER_SIZE, firstWord);
    return WriteBlockPart(store, header.offset, 0, p, sizeof p);
}

// Stores a data block's header and owner and its bytes from `from` to its
// used count (nothing of them when from is at or past it).
int WriteDataBlockFrom(KVFS_Store* store, const KVFS_DataBlock& block, int32_t from)
{
    // The bytes first, then the header whose count covers them.
    const int32_t end = std::min<int32_t>(block.header.used, int32_t(block.data.size()));
    if (from < 0)
        from = 0;
    if (from < end) {
        const int result =
            WriteBlockPart(store, block.header.offset, KVFS_BLOCK_HEADER_SIZE + 8 + from,
                           block.data.data() + from, size_t(end - from));
        if (result != KVFS_OK)
            return result;
    }
    return WriteBlockHead(store, block.header, block.header.used, block.owner);
}

void EncodeDirectoryEntry(uint8_t (&p)[KVFS_DIRECTORY_ENTRY_SIZE], const KVFS_DirectoryEntry& entry)
{
    std::memset(p, 0, sizeof p);
    PutI64LE(p, entry.rootIndexOffset);
    PutI64LE(p + 8, entry.size);
    std::memcpy(p + 16, entry.name, KVFS_NAME_SIZE);
    p[16 + KVFS_NAME_SIZE - 1] = 0;
}

} // namespace

// ---------------------------------------------------------------------------
// Typed blocks

// Reads a block's header and checks its type and its count against the kind's
// capacity, then reads only the payload that count covers (fixedBytes, then
// unitBytes per counted unit) into the block buffer: a directory, index or
// last data block of a small file uses a few bytes of a block that may be a
// megabyte long. article is "a" or "an" before kind in the message.
static int ReadTypedBlock(KVFS_Store* store, int64_t offset, int type, const char* article,
                          const char* kind, const char* unit, int capacity, int64_t fixedBytes,
                          int64_t unitBytes, KVFS_BlockHeader* header)
{
    int64_t firstWord = 0;
    int result = ReadBlockHead(store, offset, header, &firstWord);
    if (result != KVFS_OK)
        return result;
    if (header->type != type)
        return Fail(store, KVFS_EDAMAGED, "the block at %lld has type %d, not %s %s block",
                    (long long)offset, header->type, article, kind);
    if (header->used < 0 || header->used > capacity)
        return Fail(store, KVFS_EDAMAGED, "the %s block at %lld counts %d %s (at most %d)", kind,
                    (long long)offset, header->used, unit, capacity);
    // The count is within the capacity, so the payload lies inside the block.
    const int64_t payload = fixedBytes + unitBytes * header->used;
    if (payload > 0
        && !ReadAll(store->fd, Payload(store), size_t(payload), offset + KVFS_BLOCK_HEADER_SIZE))
        return Fail(store, KVFS_EIO, "cannot read the block at %lld: %s", (long long)offset,
                    std::strerror(errno ? errno : EIO));
    return KVFS_OK;
}

int KVFS_ReadDirectoryBlock(KVFS_Store* store, int64_t offset, KVFS_DirectoryBlock* block)
{
    if (!store || !block || offset == -1)
        return KVFS_EINVAL;
    KVFS_BlockHeader header;
    int result = ReadTypedBlock(store, offset, KVFS_BLOCK_DIRECTORY, "a", "directory", "entries",
                                store->directoryCapacity, 0, KVFS_DIRECTORY_ENTRY_SIZE, &header);
    if (result != KVFS_OK)
        return result;
    if ((result = CheckChainLinks(store, header, "the directory")) != KVFS_OK)
        return result;
    block->header = header;
    block->entries.resize(size_t(header.used));
    const uint8_t* p = Payload(store);
    for (auto& entry : block->entries) {
        entry.rootIndexOffset = GetI64LE(p);
        entry.size = GetI64LE(p + 8);
        std::memcpy(entry.name, p + 16, KVFS_NAME_SIZE);
        entry.name[KVFS_NAME_SIZE - 1] = '\0';
        p += KVFS_DIRECTORY_ENTRY_SIZE;
    }
    return KVFS_OK;
}

int KVFS_ReadIndexBlock(KVFS_Store* store, int64_t offset, KVFS_IndexBlock* block)
{
    if (!store || !block || offset == -1)
        return KVFS_EINVAL;
    KVFS_BlockHeader header;
    int result = ReadTypedBlock(store, offset, KVFS_BLOCK_INDEX, "an", "index", "entries",
                                store->indexCapacity, 8, KVFS_INDEX_ENTRY_SIZE, &header);
    if (result != KVFS_OK)
        return result;
    const uint8_t* p = Payload(store);
    int64_t parent = GetI64LE(p);
    if (!IsLinkOrNone(store, parent))
        return Fail(store, KVFS_EDAMAGED, "the index block at %lld has a parent outside the store",
                    (long long)offset);
    block->header = header;
    block->parent = parent;
    block->entries.resize(size_t(header.used));
    p += 8;
    for (auto& entry : block->entries) {
        entry.position = GetI64LE(p);
        entry.blockOffset = GetI64LE(p + 8);
        p += KVFS_INDEX_ENTRY_SIZE;
    }
    return KVFS_OK;
}

int KVFS_ReadDataBlock(KVFS_Store* store, int64_t offset, KVFS_DataBlock* block)
{
    if (!store || !block || offset == -1)
        return KVFS_EINVAL;
    KVFS_BlockHeader header;
    int result = ReadTypedBlock(store, offset, KVFS_BLOCK_DATA, "a", "data", "bytes",
                                DataCapacity(store), 8, 1, &header);
    if (result != KVFS_OK)
        return result;
    if ((result = CheckChainLinks(store, header, "the data")) != KVFS_OK)
        return result;
    const uint8_t* p = Payload(store);
    int64_t owner = GetI64LE(p);
    if (!IsLinkOrNone(store, owner))
        return Fail(store, KVFS_EDAMAGED, "the data block at %lld has an owner outside the store",
                    (long long)offset);
    block->header = header;
    block->owner = owner;
    // Bytes past the count are not the file's: a new block holds zeros there.
    block->data.assign(size_t(DataCapacity(store)), 0);
    std::copy(p + 8, p + 8 + header.used, block->data.begin());
    return KVFS_OK;
}

int KVFS_WriteIndexBlock(KVFS_Store* store, const KVFS_IndexBlock* block)
{
    if (!store || !block || block->header.offset == -1)
        return KVFS_EINVAL;
    int32_t used = int32_t(std::min<size_t>(block->entries.size(), size_t(store->indexCapacity)));
    EncodeHeader(store, block->header, used);
    uint8_t* p = Payload(store);
    PutI64LE(p, block->parent);
    p += 8;
    for (int32_t i = 0; i < used; ++i) {
        PutI64LE(p, block->entries[size_t(i)].position);
        PutI64LE(p + 8, block->entries[size_t(i)].blockOffset);
        p += KVFS_INDEX_ENTRY_SIZE;
    }
    return KVFS_WriteBlock(store, block->header.offset);
}

// ---------------------------------------------------------------------------
// Store

namespace {

KVFS_Store* NewStore(uint32_t blockSize)
{
    auto* store = new (std::nothrow) KVFS_Store;
    if (!store)
        return nullptr;
    try {
        KVFS_SetBlockSize(store, blockSize);
    } catch (const std::bad_alloc&) {
        delete store;
        return nullptr;
    }
    return store;
}

void DiscardStore(KVFS_Store* store, std::string* errorText, const std::string& why)
{
    if (errorText)
        *errorText = why;
    if (store->fd >= 0)
        ::close(store->fd);
    delete store;
}

std::string Printf(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string text = FormatText(format, args);
    va_end(args);
    return text;
}

KVFS_Store* OpenExisting(const char* path, bool readOnly, std::string* errorText)
{
    if (!path) {
        if (errorText)
            *errorText = "no path";
        return nullptr;
    }
    int fd = ::open(path, (readOnly ? O_RDONLY : O_RDWR) | O_CLOEXEC);
    if (fd < 0) {
        if (errorText)
            *errorText = Printf("cannot open %s: %s", path, std::strerror(errno));
        return nullptr;
    }
    auto* store = new (std::nothrow) KVFS_Store;
    if (!store) {
        ::close(fd);
        if (errorText)
            *errorText = "out of memory";
        return nullptr;
    }
    store->fd = fd;
    store->readOnly = readOnly;

    struct stat info
    {};
    if (::fstat(fd, &info) != 0) {
        DiscardStore(store, errorText, Printf("cannot stat %s: %s", path, std::strerror(errno)));
        return nullptr;
    }
    const int64_t fileSize = info.st_size;
    uint8_t header[20];
    if (fileSize < int64_t(sizeof header) || !ReadAll(fd, header, sizeof header, 0)) {
        DiscardStore(store, errorText, Printf("%s is too short for a block store header", path));
        return nullptr;
    }
    if (std::memcmp(header, "KVFS", 4) != 0) {
        DiscardStore(store, errorText, Printf("%s is not a block store (no \"KVFS\" mark)", path));
        return nullptr;
    }
    store->versionMajor = header[4];
    store->versionMinor = header[5];
    store->versionPatch = GetU16LE(header + 6);
    if (store->versionMajor != 0 || store->versionMinor != 0 || store->versionPatch != 1) {
        DiscardStore(store, errorText,
                     Printf("%s has the unsupported store version %u.%u.%u", path,
                            store->versionMajor, store->versionMinor, store->versionPatch));
        return nullptr;
    }
    const uint32_t blockSize = GetU32LE(header + 8);
    const int64_t rootOffset = GetI64LE(header + 12);
    if (blockSize < KVFS_MIN_BLOCK_SIZE || blockSize > KVFS_MAX_BLOCK_SIZE) {
        DiscardStore(store, errorText,
                     Printf("%s has the unusable block size %u", path, blockSize));
        return nullptr;
    }
    const int64_t stride = KVFS_BLOCK_HEADER_SIZE + blockSize;
    // A sound store ends with its marker right after a whole block; a cut one
    // may end there by chance, with a block's first byte in its place.
    uint8_t last = 0;
    const bool whole = fileSize >= KVFS_HEADER_SIZE + stride + 1
                    && (fileSize - 1 - KVFS_HEADER_SIZE) % stride == 0
                    && ReadAll(fd, &last, 1, fileSize - 1) && last == 0xFF;
    // A store cut short (a copy that stopped, a lost end marker) is read as far
    // as its whole blocks go, but never written: new blocks would not line up.
    const bool readableCut = readOnly && !whole && fileSize >= KVFS_HEADER_SIZE + stride;
    if (!whole && !readableCut) {
        DiscardStore(
            store, errorText,
            Printf("%s is truncated or damaged: its size %lld is not a whole number of blocks "
                   "with the end marker",
                   path, (long long)fileSize));
        return nullptr;
    }
    try {
        KVFS_SetBlockSize(store, blockSize);
    } catch (const std::bad_alloc&) {
        DiscardStore(store, errorText, "out of memory");
        return nullptr;
    }
    store->allocationEnd =
        whole ? fileSize - 1 : KVFS_HEADER_SIZE + (fileSize - KVFS_HEADER_SIZE) / stride * stride;
    store->cutShort = !whole;
    store->rootDirectoryOffset = rootOffset;
    if (!KVFS_IsBlockOffset(store, rootOffset)) {
        DiscardStore(
            store, errorText,
            Printf("%s has an invalid root directory offset %lld", path, (long long)rootOffset));
        return nullptr;
    }
    if (KVFS_ReadDirectoryBlock(store, rootOffset, &store->directory) != KVFS_OK) {
        DiscardStore(store, errorText, path + std::string(": ") + store->errorText);
        return nullptr;
    }
    // A damaged store still opens, for what is whole to be read, but writes nothing.
    CheckWholeStore(store);
    return store;
}

} // namespace

KVFS_Store* KVFS_CreateWithBlockSize(const char* path, uint32_t blockSize, std::string* errorText)
{
    if (!path) {
        if (errorText)
            *errorText = "no path";
        return nullptr;
    }
    if (blockSize < KVFS_MIN_BLOCK_SIZE || blockSize > KVFS_MAX_BLOCK_SIZE) {
        if (errorText)
            *errorText = Printf("unusable block size %u", blockSize);
        return nullptr;
    }
    KVFS_Store* store = NewStore(blockSize);
    if (!store) {
        if (errorText)
            *errorText = "out of memory";
        return nullptr;
    }
    store->fd = ::open(path, O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (store->fd < 0) {
        DiscardStore(store, errorText, Printf("cannot create %s: %s", path, std::strerror(errno)));
        return nullptr;
    }
    uint8_t header[KVFS_HEADER_SIZE] = {};
    std::memcpy(header, "KVFS", 4);
    header[4] = store->versionMajor;
    header[5] = store->versionMinor;
    PutU16LE(header + 6, store->versionPatch);
    PutU32LE(header + 8, store->blockSize);
    PutU64LE(header + 12, uint64_t(store->rootDirectoryOffset));
    store->allocationEnd = KVFS_HEADER_SIZE;
    bool ok = WriteAll(store->fd, header, sizeof header, 0);
    int64_t root = ok ? KVFS_AppendBlock(store) : KVFS_EIO;
    if (root == store->rootDirectoryOffset) {
        store->directory = KVFS_DirectoryBlock{};
        store->directory.header = {KVFS_BLOCK_DIRECTORY, -1, root, -1, 0};
        ok = WriteBlockHeader(store, store->directory.header, 0) == KVFS_OK;
    } else {
        ok = false;
    }
    if (!ok) {
        DiscardStore(store, errorText,
                     Printf("cannot write %s: %s", path, std::strerror(errno ? errno : EIO)));
        return nullptr;
    }
    store->unsyncedPath = path;
    return store;
}

KVFS_Store* KVFS_Create(const char* path, std::string* errorText)
{
    return KVFS_CreateWithBlockSize(path, KVFS_DEFAULT_BLOCK_SIZE, errorText);
}

KVFS_Store* KVFS_Open(const char* path, std::string* errorText)
{
    return OpenExisting(path, false, errorText);
}

KVFS_Store* KVFS_OpenReadOnly(const char* path, std::string* errorText)
{
    return OpenExisting(path, true, errorText);
}

void KVFS_Close(KVFS_Store* store)
{
    if (!store)
        return;
    if (store->fd >= 0)
        ::close(store->fd);
    delete store;
}

rzMutex* KVFS_StoreMutex(KVFS_Store* store)
{
    return store ? &store->mutex : nullptr;
}

const std::string& KVFS_GetErrorText(const KVFS_Store* store)
{
    static const std::string none;
    return store ? store->errorText : none;
}

bool KVFS_IsDamaged(const KVFS_Store* store)
{
    return store && store->damaged;
}

// ---------------------------------------------------------------------------
// Files

namespace {

// Steps along the directory chain from the root, calling visit on each block;
// visit returns true to stop. The number of steps is bounded by the number of
// blocks, so a cycle in a damaged chain ends with KVFS_EDAMAGED.
template <typename Visit>
int WalkDirectory(KVFS_Store* store, Visit visit)
{
    int64_t offset = store->rootDirectoryOffset;
    for (int64_t steps = 0; steps <= BlockCount(store); ++steps) {
        int result = KVFS_ReadDirectoryBlock(store, offset, &store->directory);
        if (result != KVFS_OK)
            return result;
        if (visit(store->directory) || store->directory.header.next == -1)
            return KVFS_OK;
        offset = store->directory.header.next;
    }
    return Fail(store, KVFS_EDAMAGED, "the directory chain loops");
}

// Rewrites the file's own entry in its directory block, nothing else.
int WriteDirectoryEntry(KVFS_File* file, const KVFS_DirectoryEntry& entry)
{
    KVFS_Store* store = file->store;
    KVFS_BlockHeader header;
    int64_t ignored = 0;
    int result = ReadBlockHead(store, file->directoryOffset, &header, &ignored);
    if (result != KVFS_OK)
        return result;
    if (header.type != KVFS_BLOCK_DIRECTORY || header.used > store->directoryCapacity)
        return Fail(store, KVFS_EDAMAGED, "the directory block at %lld is damaged",
                    (long long)file->directoryOffset);
    if (file->directorySlot < 0 || file->directorySlot >= header.used)
        return Fail(store, KVFS_EDAMAGED, "the directory entry of \"%s\" is gone",
                    file->entry.name);
    uint8_t bytes[KVFS_DIRECTORY_ENTRY_SIZE];
    EncodeDirectoryEntry(bytes, entry);
    result =
        WriteBlockPart(store, file->directoryOffset,
                       KVFS_BLOCK_HEADER_SIZE + KVFS_DIRECTORY_ENTRY_SIZE * file->directorySlot,
                       bytes, sizeof bytes);
    if (result == KVFS_OK)
        file->storedSize = entry.size;
    return result;
}

bool IsSoundEntry(const KVFS_Store* store, const KVFS_DirectoryEntry& entry)
{
    return KVFS_IsBlockOffset(store, entry.rootIndexOffset) && entry.size >= 0
        && entry.size <= BlockCount(store) * DataCapacity(store);
}

KVFS_File* KVFS_NewFile(KVFS_Store* store, const KVFS_DirectoryEntry& entry,
                        int64_t directoryOffset, int32_t slot, int* result = nullptr)
{
    auto* file = new (std::nothrow) KVFS_File;
    if (!file) {
        if (result)
            *result = Fail(store, KVFS_EMISSING, "out of memory");
        return nullptr;
    }
    file->store = store;
    file->entry = entry;
    file->storedSize = entry.size;
    file->directoryOffset = directoryOffset;
    file->directorySlot = slot;
    const int seek = KVFS_Seek(file, 0);
    if (result)
        *result = seek;
    if (seek != KVFS_OK) {
        delete file;
        return nullptr;
    }
    return file;
}

// Puts an entry into the index block at blockOffset, splitting full blocks
// upwards. Returns the offset of the index block that received the entry.
int64_t KVFS_IndexInsert(KVFS_File* file, int64_t blockOffset, const KVFS_IndexEntry& entry,
                         int depth)
{
    KVFS_Store* store = file->store;
    if (depth > kMaxIndexDepth)
        return Fail(store, KVFS_EDAMAGED, "the index parent chain loops");
    KVFS_IndexBlock block;
    int result = KVFS_ReadIndexBlock(store, blockOffset, &block);
    if (result != KVFS_OK)
        return result;
    if (block.header.used < store->indexCapacity) {
        block.entries.push_back(entry);
        block.header.used = int32_t(block.entries.size());
        result = KVFS_WriteIndexBlock(store, &block);
        return result == KVFS_OK ? blockOffset : result;
    }
    if (block.entries.empty())
        return Fail(store, KVFS_EDAMAGED, "an index block has no room");

    int64_t siblingOffset = KVFS_AppendBlock(store);
    if (siblingOffset < 0)
        return siblingOffset;
    KVFS_IndexBlock sibling;
    sibling.header = {KVFS_BLOCK_INDEX, -1, siblingOffset, -1, 1};
    sibling.parent = block.parent;
    sibling.entries.push_back(entry);
    if (block.parent != -1) {
        if ((result = KVFS_WriteIndexBlock(store, &sibling)) != KVFS_OK)
            return result;
        int64_t receiver =
            KVFS_IndexInsert(file, block.parent, {entry.position, siblingOffset}, depth + 1);
        if (receiver < 0)
            return receiver;
        sibling.parent = receiver;
        result = KVFS_WriteIndexBlock(store, &sibling);
        return result == KVFS_OK ? siblingOffset : result;
    }

    // The full block was the root: a new root takes both.
    int64_t rootOffset = KVFS_AppendBlock(store);
    if (rootOffset < 0)
        return rootOffset;
    KVFS_IndexBlock root;
    root.header = {KVFS_BLOCK_INDEX, -1, rootOffset, -1, 2};
    root.entries.push_back({block.entries.front().position, blockOffset});
    root.entries.push_back({entry.position, siblingOffset});
    block.parent = rootOffset;
    sibling.parent = rootOffset;
    if ((result = KVFS_WriteIndexBlock(store, &root)) != KVFS_OK)
        return result;
    if ((result = KVFS_WriteIndexBlock(store, &sibling)) != KVFS_OK)
        return result;
    if ((result = KVFS_WriteIndexBlock(store, &block)) != KVFS_OK)
        return result;
    file->entry.rootIndexOffset = rootOffset;
    if ((result = WriteDirectoryEntry(file, file->entry)) != KVFS_OK)
        return result;
    return siblingOffset;
}

// Indexes a new data block: the entry goes into the index block that owns the
// previous data block (or its split sibling, whose offset is returned).
int64_t KVFS_IndexAppend(KVFS_File* file, int64_t indexOffset, const KVFS_IndexEntry& entry)
{
    // With room in the block only the entry and the count are written (the
    // entry first, so the count never covers an unwritten one); a full block
    // splits through the whole-block path.
    KVFS_Store* store = file->store;
    KVFS_BlockHeader header;
    int64_t parent = -1;
    int result = ReadBlockHead(store, indexOffset, &header, &parent);
    if (result != KVFS_OK)
        return result;
    if (header.type != KVFS_BLOCK_INDEX || header.used < 0 || header.used > store->indexCapacity)
        return Fail(store, KVFS_EDAMAGED, "the index block at %lld is damaged",
                    (long long)indexOffset);
    if (header.used == store->indexCapacity)
        return KVFS_IndexInsert(file, indexOffset, entry, 0);
    uint8_t bytes[KVFS_INDEX_ENTRY_SIZE];
    PutI64LE(bytes, entry.position);
    PutI64LE(bytes + 8, entry.blockOffset);
    const int64_t at = KVFS_BLOCK_HEADER_SIZE + 8 + KVFS_INDEX_ENTRY_SIZE * int64_t(header.used);
    if ((result = WriteBlockPart(store, indexOffset, at, bytes, sizeof bytes)) != KVFS_OK)
        return result;
    uint8_t used[4];
    PutI32LE(used, header.used + 1);
    if ((result = WriteBlockPart(store, indexOffset, 25, used, sizeof used)) != KVFS_OK)
        return result;
    return indexOffset;
}

// Stores what changed in the handle's data block since it was last stored.
int StoreDataBlock(KVFS_File* file)
{
    const int result = WriteDataBlockFrom(file->store, file->data, file->dirtyFrom);
    if (result != KVFS_OK)
        return result;
    file->dataDirty = false;
    file->dirtyFrom = KVFS_CLEAN_BLOCK;
    file->storedUsed = file->data.header.used;
    return KVFS_OK;
}

int FollowNext(KVFS_File* file);

// Moves a writing handle from a full data block to the next one of its chain,
// appending and indexing a new block when the chain ends here.
int AdvanceForWrite(KVFS_File* file)
{
    KVFS_Store* store = file->store;
    KVFS_DataBlock& current = file->data;
    int result;
    if (current.header.next != -1)
        return FollowNext(file);
    int64_t newOffset = KVFS_AppendBlock(store);
    if (newOffset < 0)
        return int(newOffset);
    int64_t owner = KVFS_IndexAppend(file, current.owner, {file->position, newOffset});
    if (owner < 0)
        return int(owner);
    // The new block is stored as its header alone (its bytes come later), the
    // full one with its link and the bytes not yet stored.
    KVFS_DataBlock next;
    next.header = {KVFS_BLOCK_DATA, current.header.offset, newOffset, -1, 0};
    next.owner = owner;
    if ((result = WriteBlockHead(store, next.header, 0, owner)) != KVFS_OK)
        return result;
    current.header.next = newOffset;
    if ((result = StoreDataBlock(file)) != KVFS_OK)
        return result;
    // The full block's buffer is reused (cleared) for the new one.
    next.data = std::move(current.data);
    std::fill(next.data.begin(), next.data.end(), uint8_t(0));
    file->data = std::move(next);
    file->dataDirty = false;
    file->dirtyFrom = KVFS_CLEAN_BLOCK;
    file->storedUsed = 0;
    file->offsetInBlock = 0;
    file->clean = 0;
    return KVFS_OK;
}

// A block reached through `next` must link back to the block it came from and
// belong to the same file: its owner is the current block's index block, or
// an index block that lists it at the position where it starts (the leaf
// after a split). The handle stands at that position.
int CheckSuccessor(KVFS_File* file, const KVFS_DataBlock& current, const KVFS_DataBlock& next)
{
    KVFS_Store* store = file->store;
    if (next.header.previous != current.header.offset || current.header.used != DataCapacity(store))
        return Fail(store, KVFS_EDAMAGED, "the data chain of \"%s\" is broken at the block %lld",
                    file->entry.name, (long long)next.header.offset);
    if (next.owner == current.owner)
        return KVFS_OK;
    KVFS_IndexBlock owner;
    int result = KVFS_ReadIndexBlock(store, next.owner, &owner);
    if (result != KVFS_OK)
        return result;
    for (const KVFS_IndexEntry& entry : owner.entries)
        if (entry.blockOffset == next.header.offset && entry.position == file->position)
            return KVFS_OK;
    return Fail(store, KVFS_EDAMAGED,
                "the data block %lld in the chain of \"%s\" belongs to another file",
                (long long)next.header.offset, file->entry.name);
}

// Steps a handle from its full data block to the next one of its chain.
int FollowNext(KVFS_File* file)
{
    KVFS_Store* store = file->store;
    int result;
    if (file->dataDirty && (result = StoreDataBlock(file)) != KVFS_OK)
        return result;
    KVFS_DataBlock next;
    if ((result = KVFS_ReadDataBlock(store, file->data.header.next, &next)) != KVFS_OK)
        return result;
    if ((result = CheckSuccessor(file, file->data, next)) != KVFS_OK)
        return result;
    file->data = std::move(next);
    file->dataDirty = false;
    file->dirtyFrom = KVFS_CLEAN_BLOCK;
    file->storedUsed = file->data.header.used;
    file->offsetInBlock = 0;
    return KVFS_OK;
}

int CheckHandle(const KVFS_File* file)
{
    if (!file || !file->store)
        return KVFS_EMISSING;
    if (file->store->fd < 0)
        return KVFS_EMISSING;
    if (file->position < 0 || file->data.data.size() != size_t(DataCapacity(file->store)))
        return KVFS_EMISSING;
    return KVFS_OK;
}

// A leaf entry must agree with the chain it indexes, or a write at the
// position it gives would land on other bytes: every block but the last is
// full, so block k starts at k times the payload; the entry before names the
// previous block; the block names this index block as its owner; the position
// lies within what the block holds.
bool IndexEntryMatchesChain(const KVFS_Store* store, const KVFS_IndexBlock& index, size_t chosen,
                            const KVFS_DataBlock& data, int64_t inBlock)
{
    const int64_t capacity = DataCapacity(store);
    const int64_t entryPosition = index.entries[chosen].position;
    if (data.owner != index.header.offset || entryPosition % capacity != 0)
        return false;
    if (inBlock > data.header.used)
        return false;
    if (data.header.next != -1 && data.header.used != capacity)
        return false;
    if (chosen > 0) {
        const KVFS_IndexEntry& before = index.entries[chosen - 1];
        return before.blockOffset == data.header.previous
            && before.position + capacity == entryPosition;
    }
    return (entryPosition == 0) == (data.header.previous == -1);
}

} // namespace

KVFS_File* KVFS_CreateFile(KVFS_Store* store, const char* name, int* resultOut)
{
    int ignored = KVFS_OK;
    int& outcome = resultOut ? *resultOut : ignored;
    outcome = KVFS_EINVAL;
    if (!store || store->fd < 0 || !name)
        return nullptr;
    const size_t length = std::strlen(name);
    if (length == 0 || length >= size_t(KVFS_NAME_SIZE)) {
        Fail(store, KVFS_EINVAL, "a file name has 1 to 255 characters");
        return nullptr;
    }
    if ((outcome = RefuseWrites(store)) != KVFS_OK)
        return nullptr;
    // The whole directory is walked (to its last block) and every name looked
    // at: a second file of a name would stay hidden behind the first.
    bool exists = false;
    outcome = WalkDirectory(store, [&](const KVFS_DirectoryBlock& block) {
        for (const KVFS_DirectoryEntry& entry : block.entries)
            exists = exists || std::strcmp(entry.name, name) == 0;
        return false;
    });
    if (outcome != KVFS_OK)
        return nullptr;
    if (exists) {
        outcome = Fail(store, KVFS_EEXIST, "a file named \"%s\" exists already", name);
        return nullptr;
    }
    outcome = KVFS_EIO;
    KVFS_DirectoryBlock& last = store->directory;
    if (last.header.used >= store->directoryCapacity) {
        int64_t newOffset = KVFS_AppendBlock(store);
        if (newOffset < 0)
            return nullptr;
        KVFS_DirectoryBlock added;
        added.header = {KVFS_BLOCK_DIRECTORY, last.header.offset, newOffset, -1, 0};
        if (WriteBlockHeader(store, added.header, 0) != KVFS_OK)
            return nullptr;
        last.header.next = newOffset;
        if (WriteBlockHeader(store, last.header, last.header.used) != KVFS_OK)
            return nullptr;
        last = std::move(added);
    }
    // The index block lies first, then the data block; each new block is
    // stored as far as it holds anything (the rest is a hole of zeros).
    int64_t indexOffset = KVFS_AppendBlock(store);
    int64_t dataOffset = indexOffset < 0 ? indexOffset : KVFS_AppendBlock(store);
    if (dataOffset < 0)
        return nullptr;
    const KVFS_BlockHeader dataHeader = {KVFS_BLOCK_DATA, -1, dataOffset, -1, 0};
    if (WriteBlockHead(store, dataHeader, 0, indexOffset) != KVFS_OK)
        return nullptr;
    const KVFS_BlockHeader indexHeader = {KVFS_BLOCK_INDEX, -1, indexOffset, -1, 1};
    uint8_t firstEntry[KVFS_INDEX_ENTRY_SIZE];
    PutI64LE(firstEntry, 0);
    PutI64LE(firstEntry + 8, dataOffset);
    if (WriteBlockHead(store, indexHeader, 1, -1) != KVFS_OK
        || WriteBlockPart(store, indexOffset, KVFS_BLOCK_HEADER_SIZE + 8, firstEntry,
                          sizeof firstEntry)
               != KVFS_OK)
        return nullptr;

    KVFS_DirectoryEntry entry;
    entry.rootIndexOffset = indexOffset;
    entry.size = 0;
    CopyName(entry.name, name);
    // Walking may have replaced the cached block; the last one is still cached.
    KVFS_DirectoryBlock& directory = store->directory;
    const int32_t slot = directory.header.used;
    directory.entries.push_back(entry);
    directory.header.used = int32_t(directory.entries.size());
    uint8_t entryBytes[KVFS_DIRECTORY_ENTRY_SIZE];
    EncodeDirectoryEntry(entryBytes, entry);
    // The entry first, then the count that makes it part of the directory.
    if (WriteBlockPart(store, directory.header.offset,
                       KVFS_BLOCK_HEADER_SIZE + KVFS_DIRECTORY_ENTRY_SIZE * slot, entryBytes,
                       sizeof entryBytes)
            != KVFS_OK
        || WriteBlockHeader(store, directory.header, directory.header.used) != KVFS_OK)
        return nullptr;
    return KVFS_NewFile(store, entry, directory.header.offset, slot, &outcome);
}

KVFS_File* KVFS_OpenFile(KVFS_Store* store, const char* name, int* resultOut)
{
    int ignored = KVFS_OK;
    int& outcome = resultOut ? *resultOut : ignored;
    outcome = KVFS_EINVAL;
    if (!store || store->fd < 0 || !name)
        return nullptr;
    rzMutexLocker lock(store->mutex);
    KVFS_DirectoryEntry found;
    int64_t foundOffset = -1;
    int32_t foundSlot = -1;
    std::vector<int64_t> earlierRoots;
    int result = WalkDirectory(store, [&](const KVFS_DirectoryBlock& block) {
        for (size_t slot = 0; slot < block.entries.size(); ++slot) {
            if (std::strcmp(block.entries[slot].name, name) == 0) {
                found = block.entries[slot];
                foundOffset = block.header.offset;
                foundSlot = int32_t(slot);
                return true;
            }
            earlierRoots.push_back(block.entries[slot].rootIndexOffset);
        }
        return false;
    });
    if (result != KVFS_OK) {
        outcome = result;
        return nullptr;
    }
    if (foundOffset == -1) {
        outcome = KVFS_ENOTFOUND;
        return nullptr;
    }
    if (!IsSoundEntry(store, found)) {
        outcome = Fail(store, KVFS_EDAMAGED, "the directory entry of \"%s\" is damaged", name);
        return nullptr;
    }
    // The index of an earlier file is that file's: read through this entry its
    // bytes would pass for this one's.
    if (std::find(earlierRoots.begin(), earlierRoots.end(), found.rootIndexOffset)
        != earlierRoots.end()) {
        outcome = Fail(store, KVFS_EDAMAGED, "\"%s\" shares its index with an earlier file", name);
        return nullptr;
    }
    return KVFS_NewFile(store, found, foundOffset, foundSlot, &outcome);
}

namespace {

int SeekHandle(KVFS_File* file, int64_t position);

} // namespace

int KVFS_Seek(KVFS_File* file, int64_t position)
{
    const int result = SeekHandle(file, position);
    if (result == KVFS_EDAMAGED)
        file->damaged = true;
    return result;
}

namespace {

int SeekHandle(KVFS_File* file, int64_t position)
{
    if (!file || !file->store)
        return KVFS_EMISSING;
    KVFS_Store* store = file->store;
    if (store->fd < 0)
        return KVFS_EMISSING;
    if (position < 0 || position > file->entry.size)
        return KVFS_EINVAL;
    if (position == file->position)
        return KVFS_OK;

    // Within the current data block no block needs to move.
    if (file->position >= 0 && !file->data.data.empty()) {
        int64_t blockStart = file->position - file->offsetInBlock;
        int64_t inBlock = position - blockStart;
        if (inBlock >= 0 && inBlock < DataCapacity(store)) {
            file->offsetInBlock = int32_t(inBlock);
            file->position = position;
            return KVFS_OK;
        }
    }

    int result = KVFS_FlushFile(file);
    if (result != KVFS_OK)
        return result;
    int64_t offset = file->entry.rootIndexOffset;
    int64_t entryPosition = 0;
    KVFS_IndexBlock index;
    bool haveIndex = false;
    size_t chosen = 0;
    for (int depth = 0; depth <= kMaxIndexDepth; ++depth) {
        if (!KVFS_IsBlockOffset(store, offset))
            return Fail(store, KVFS_EDAMAGED, "the index of \"%s\" leads outside the store",
                        file->entry.name);
        KVFS_BlockHeader header;
        int64_t firstWord = 0;
        if ((result = ReadBlockHead(store, offset, &header, &firstWord)) != KVFS_OK)
            return result;
        if (header.type == KVFS_BLOCK_DATA) {
            KVFS_DataBlock data;
            if ((result = KVFS_ReadDataBlock(store, offset, &data)) != KVFS_OK)
                return result;
            int64_t inBlock = position - entryPosition;
            if (!haveIndex || inBlock > DataCapacity(store))
                return Fail(store, KVFS_EDAMAGED,
                            "the index of \"%s\" does not cover position %lld", file->entry.name,
                            (long long)position);
            if (!IndexEntryMatchesChain(store, index, chosen, data, inBlock))
                return Fail(store, KVFS_EDAMAGED,
                            "the index of \"%s\" does not match its data chain at position %lld",
                            file->entry.name, (long long)position);
            file->data = std::move(data);
            file->index = std::move(index);
            file->dataDirty = false;
            file->dirtyFrom = KVFS_CLEAN_BLOCK;
            file->storedUsed = file->data.header.used;
            file->offsetInBlock = int32_t(inBlock);
            file->position = position;
            return KVFS_OK;
        }
        if (header.type != KVFS_BLOCK_INDEX)
            return Fail(store, KVFS_EDAMAGED, "the index of \"%s\" leads to a block of type %d",
                        file->entry.name, header.type);
        if ((result = KVFS_ReadIndexBlock(store, offset, &index)) != KVFS_OK)
            return result;
        haveIndex = true;
        if (index.entries.empty() || index.entries[0].position < 0
            || index.entries[0].position > position)
            return Fail(store, KVFS_EDAMAGED,
                        "the index block at %lld does not cover position %lld", (long long)offset,
                        (long long)position);
        chosen = 0;
        while (chosen + 1 < index.entries.size() && index.entries[chosen + 1].position <= position)
            ++chosen;
        entryPosition = index.entries[chosen].position;
        if (entryPosition < 0)
            return Fail(store, KVFS_EDAMAGED,
                        "the index block at %lld does not cover position %lld", (long long)offset,
                        (long long)position);
        offset = index.entries[chosen].blockOffset;
    }
    return Fail(store, KVFS_EDAMAGED, "the index of \"%s\" is too deep", file->entry.name);
}

} // namespace

int64_t KVFS_Read(KVFS_File* file, void* buffer, int64_t n)
{
    if (!file || !buffer)
        return KVFS_EMISSING;
    if (n < 1)
        return 0;
    int result = CheckHandle(file);
    if (result != KVFS_OK)
        return result;
    KVFS_Store* store = file->store;
    auto* out = static_cast<uint8_t*>(buffer);
    int64_t count = 0;
    while (count < n && file->position < file->entry.size) {
        if (file->offsetInBlock >= DataCapacity(store)) {
            if (file->data.header.next == -1) {
                result = Fail(store, KVFS_EDAMAGED, "the data chain of \"%s\" ends before its size",
                              file->entry.name);
                break;
            }
            if ((result = FollowNext(file)) != KVFS_OK)
                break;
        }
        // Past the block's used count nothing was stored: it is not the file's.
        const int64_t stored = file->data.header.used - file->offsetInBlock;
        if (stored <= 0) {
            result = Fail(store, KVFS_EDAMAGED, "the data of \"%s\" ends at %lld, before its size",
                          file->entry.name, (long long)file->position);
            break;
        }
        int64_t chunk = std::min({n - count, file->entry.size - file->position, stored});
        std::memcpy(out + count, file->data.data.data() + file->offsetInBlock, size_t(chunk));
        file->offsetInBlock += int32_t(chunk);
        file->position += chunk;
        count += chunk;
    }
    if (result != KVFS_OK) {
        file->lastError = result;
        if (result == KVFS_EDAMAGED)
            file->damaged = true;
        return count > 0 ? count : result;
    }
    file->lastError = 0;
    return count;
}

int KVFS_ReadByte(KVFS_File* file)
{
    uint8_t byte = 0;
    int64_t count = KVFS_Read(file, &byte, 1);
    if (count == 1)
        return byte;
    if (file)
        file->lastError = count < 0 ? int32_t(count) : KVFS_EOF;
    return 0;
}

int64_t KVFS_Write(KVFS_File* file, const void* data, int64_t n)
{
    if (!file || !data)
        return KVFS_EMISSING;
    if (n < 1)
        return 0;
    int result = CheckHandle(file);
    if (result != KVFS_OK)
        return result;
    KVFS_Store* store = file->store;
    if (const int refused = RefuseWrites(store))
        return refused;
    if (file->damaged)
        return Fail(store, KVFS_EDAMAGED, "\"%s\" is damaged: nothing is written to it",
                    file->entry.name);
    auto* in = static_cast<const uint8_t*>(data);
    int64_t count = 0;
    while (count < n) {
        if (file->offsetInBlock >= DataCapacity(store)
            && (result = AdvanceForWrite(file)) != KVFS_OK)
            break;
        int64_t chunk = std::min(n - count, int64_t(DataCapacity(store) - file->offsetInBlock));
        std::memcpy(file->data.data.data() + file->offsetInBlock, in + count, size_t(chunk));
        file->dirtyFrom = std::min(file->dirtyFrom, file->offsetInBlock);
        file->offsetInBlock += int32_t(chunk);
        file->position += chunk;
        count += chunk;
        file->entry.size = std::max(file->entry.size, file->position);
        file->data.header.used = std::max(file->data.header.used, file->offsetInBlock);
        file->dataDirty = true;
        file->clean = 0;
        // A block is chained as soon as it fills, so a seek to a size that is
        // a multiple of the block payload finds an index entry there.
        if (file->offsetInBlock == DataCapacity(store)
            && (result = AdvanceForWrite(file)) != KVFS_OK)
            break;
    }
    if (result != KVFS_OK) {
        file->lastError = result;
        if (result == KVFS_EDAMAGED)
            file->damaged = true;
        return result;
    }
    return count;
}

int KVFS_FlushFile(KVFS_File* file)
{
    if (!file || !file->store)
        return KVFS_EMISSING;
    if (file->clean)
        return KVFS_OK;
    int result;
    if (file->dataDirty && (result = StoreDataBlock(file)) != KVFS_OK) {
        // The blocks stored before (at each block boundary) are whole: the
        // entry records the size up to the stored bytes, so they stay the
        // file's after a full disk instead of the size of the last flush.
        if (file->data.header.next == -1 && file->position >= 0) {
            KVFS_DirectoryEntry stored = file->entry;
            const int64_t blockStart = file->position - file->offsetInBlock;
            stored.size = std::min(stored.size, blockStart + file->storedUsed);
            const std::string why = file->store->errorText; // the reason is the data's
            WriteDirectoryEntry(file, stored);
            file->store->errorText = why;
        }
        return result;
    }
    if ((result = WriteDirectoryEntry(file, file->entry)) != KVFS_OK)
        return result;
    file->clean = 1;
    return KVFS_OK;
}

void KVFS_FreeFile(KVFS_File* file)
{
    delete file;
}

fscv::files::PendingSync KVFS_PrepareSync(KVFS_Store* store)
{
    if (!store || store->fd < 0 || store->readOnly)
        return {};
    return fscv::files::PendingSync(store->fd, std::exchange(store->unsyncedPath, std::string()));
}

int64_t KVFS_StoredSize(const KVFS_File* file)
{
    return file ? file->storedSize : KVFS_EMISSING;
}

int64_t KVFS_FileSize(const KVFS_File* file)
{
    return file ? file->entry.size : KVFS_EMISSING;
}

int64_t KVFS_Tell(const KVFS_File* file)
{
    return file ? file->position : KVFS_EMISSING;
}

// ---------------------------------------------------------------------------
// The whole-store check on open
//
// Every block the directory reaches is read once (its header; the entries of
// directory and index blocks) and every fact the operations rely on later is
// checked, so that damage is found before anything is created or written:
// each block reached belongs to one place only; names are unique; each index
// tree leads, in position order, through entries that start where their part
// starts, to the file's data chain (block k at k times the payload, linked
// both ways, owned by the index block listing it, full but the last); each
// size lies within the bytes the chain holds. Blocks nothing reaches (left by
// a kill while a block was being added) are none of the files'. In a store cut
// short a link into the lost part ends what is checked of that file.

namespace {

constexpr int kDirectoryOwner = -1;

class WholeStoreCheck
{
public:
    explicit WholeStoreCheck(KVFS_Store* store) : m_store(store) {}

    void Run()
    {
        std::vector<KVFS_DirectoryEntry> entries;
        if (!CheckDirectory(&entries) || !CheckNames(entries))
            return;
        for (const KVFS_DirectoryEntry& entry : entries)
            if (!CheckFile(entry) && m_store->damaged)
                return;
    }

private:
    // The data chain of the file being checked, as far as it was reached.
    struct Chain
    {
        int64_t blocks = 0;
        KVFS_BlockHeader last;
    };

    // Marks the store damaged (the first fault is kept); false, to end the check.
    bool Damage(const std::string& text)
    {
        Fail(m_store, KVFS_EDAMAGED, "%s", text.c_str());
        return false;
    }

    std::string OwnerName(int owner) const
    {
        return owner == kDirectoryOwner ? std::string("the directory")
                                        : "\"" + m_names[size_t(owner)] + "\"";
    }

    // False (damage) when the block belongs to another place already.
    bool Claim(int64_t offset, int owner)
    {
        const auto [at, added] = m_owners.emplace(offset, owner);
        if (added)
            return true;
        if (owner == kDirectoryOwner && at->second == kDirectoryOwner)
            return Damage("the directory chain loops");
        return Damage(Printf("the block at %lld belongs to both %s and %s", (long long)offset,
                             OwnerName(at->second).c_str(), OwnerName(owner).c_str()));
    }

    // Reads a block's head; any failure is damage of the store.
    bool ReadHead(int64_t offset, KVFS_BlockHeader* header, int64_t* firstWord)
    {
        if (ReadBlockHead(m_store, offset, header, firstWord) == KVFS_OK)
            return true;
        return m_store->damaged ? false : Damage(m_store->errorText);
    }

    bool CheckDirectory(std::vector<KVFS_DirectoryEntry>* entries)
    {
        KVFS_DirectoryBlock block;
        int64_t previous = -1;
        for (int64_t offset = m_store->rootDirectoryOffset; offset != -1;
             offset = block.header.next) {
            if (IsLinkIntoLostPart(m_store, offset))
                return true;
            if (!Claim(offset, kDirectoryOwner))
                return false;
            if (KVFS_ReadDirectoryBlock(m_store, offset, &block) != KVFS_OK)
                return m_store->damaged ? false : Damage(m_store->errorText);
            if (block.header.previous != previous)
                return Damage(Printf("the directory block at %lld does not link back to %lld",
                                     (long long)offset, (long long)previous));
            entries->insert(entries->end(), block.entries.begin(), block.entries.end());
            previous = offset;
        }
        return true;
    }

    bool CheckNames(const std::vector<KVFS_DirectoryEntry>& entries)
    {
        std::unordered_set<std::string> seen;
        for (const KVFS_DirectoryEntry& entry : entries) {
            if (entry.name[0] == '\0')
                return Damage("a directory entry has no name");
            if (!seen.insert(entry.name).second)
                return Damage(Printf("two files are named \"%s\"", entry.name));
        }
        return true;
    }

    // False when the file is damaged or reaches the lost part of a cut store.
    bool CheckFile(const KVFS_DirectoryEntry& entry)
    {
        const int owner = int(m_names.size());
        m_names.emplace_back(entry.name);
        if (entry.size < 0)
            return Damage(Printf("\"%s\" has the size %lld", entry.name, (long long)entry.size));
        if (IsLinkIntoLostPart(m_store, entry.rootIndexOffset))
            return false;
        if (!KVFS_IsBlockOffset(m_store, entry.rootIndexOffset))
            return Damage(
                Printf("the directory entry of \"%s\" leads outside the store", entry.name));
        Chain chain;
        int64_t firstPosition = 0;
        if (!CheckIndex(owner, entry.rootIndexOffset, -1, 0, &chain, &firstPosition))
            return false;
        if (chain.last.next != -1)
            return IsLinkIntoLostPart(m_store, chain.last.next)
                     ? false
                     : Damage(
                         Printf("the data chain of \"%s\" runs on past its index", entry.name));
        const int64_t held = (chain.blocks - 1) * DataCapacity(m_store) + chain.last.used;
        if (entry.size > held)
            return Damage(Printf("\"%s\" has the size %lld, but its blocks hold %lld bytes",
                                 entry.name, (long long)entry.size, (long long)held));
        return true;
    }

    // One index block and what it leads to; *firstPosition is its first entry's.
    bool CheckIndex(int owner, int64_t offset, int64_t parent, int depth, Chain* chain,
                    int64_t* firstPosition)
    {
        const char* name = m_names[size_t(owner)].c_str();
        if (depth > kMaxIndexDepth)
            return Damage(Printf("the index of \"%s\" is too deep", name));
        if (!Claim(offset, owner))
            return false;
        KVFS_BlockHeader header;
        int64_t ignored = 0;
        if (!ReadHead(offset, &header, &ignored))
            return false;
        if (header.type != KVFS_BLOCK_INDEX)
            return Damage(
                Printf("the index of \"%s\" leads to a block of type %d", name, header.type));
        KVFS_IndexBlock index;
        if (KVFS_ReadIndexBlock(m_store, offset, &index) != KVFS_OK)
            return m_store->damaged ? false : Damage(m_store->errorText);
        if (index.parent != parent)
            return Damage(Printf("the index block at %lld of \"%s\" does not name %lld as its "
                                 "parent",
                                 (long long)offset, name, (long long)parent));
        if (index.entries.empty())
            return Damage(
                Printf("the index block at %lld of \"%s\" is empty", (long long)offset, name));
        *firstPosition = index.entries.front().position;
        for (size_t i = 0; i < index.entries.size(); ++i) {
            const KVFS_IndexEntry& entry = index.entries[i];
            if (i > 0 && entry.position <= index.entries[i - 1].position)
                return Damage(Printf("the index block at %lld of \"%s\" is out of order",
                                     (long long)offset, name));
            if (!CheckIndexEntry(owner, offset, entry, depth, chain))
                return false;
        }
        return true;
    }

    bool CheckIndexEntry(int owner, int64_t indexOffset, const KVFS_IndexEntry& entry, int depth,
                         Chain* chain)
    {
        const char* name = m_names[size_t(owner)].c_str();
        if (IsLinkIntoLostPart(m_store, entry.blockOffset))
            return false;
        if (!KVFS_IsBlockOffset(m_store, entry.blockOffset))
            return Damage(Printf("the index block at %lld of \"%s\" leads outside the store",
                                 (long long)indexOffset, name));
        KVFS_BlockHeader header;
        int64_t firstWord = 0;
        if (!ReadHead(entry.blockOffset, &header, &firstWord))
            return false;
        if (header.type == KVFS_BLOCK_DATA)
            return Claim(entry.blockOffset, owner)
                && CheckDataBlock(name, indexOffset, entry.position, header, firstWord, chain);
        int64_t childStart = 0;
        if (!CheckIndex(owner, entry.blockOffset, indexOffset, depth + 1, chain, &childStart))
            return false;
        if (childStart != entry.position)
            return Damage(Printf("the index of \"%s\" places the part at %lld at %lld", name,
                                 (long long)childStart, (long long)entry.position));
        return true;
    }

    // The next block of the chain, in index order.
    bool CheckDataBlock(const char* name, int64_t indexOffset, int64_t position,
                        const KVFS_BlockHeader& header, int64_t owner, Chain* chain)
    {
        const int32_t capacity = DataCapacity(m_store);
        const int64_t offset = header.offset;
        if (header.used < 0 || header.used > capacity)
            return Damage(Printf("the data block at %lld counts %d bytes (at most %d)",
                                 (long long)offset, header.used, capacity));
        if (owner != indexOffset)
            return Damage(Printf("the data block at %lld of \"%s\" names another index block",
                                 (long long)offset, name));
        if (position != chain->blocks * capacity)
            return Damage(Printf("the index of \"%s\" places its block %lld at %lld", name,
                                 (long long)chain->blocks, (long long)position));
        const bool first = chain->blocks == 0;
        const int64_t before = first ? -1 : chain->last.offset;
        if (header.previous != before
            || (!first && (chain->last.next != offset || chain->last.used != capacity)))
            return Damage(Printf("the data chain of \"%s\" is broken at the block %lld", name,
                                 (long long)offset));
        chain->last = header;
        ++chain->blocks;
        return true;
    }

    KVFS_Store* m_store;
    std::unordered_map<int64_t, int> m_owners; // block offset: file number or the directory
    std::vector<std::string> m_names;          // of the files checked so far
};

void CheckWholeStore(KVFS_Store* store)
{
    WholeStoreCheck(store).Run();
}

} // namespace
