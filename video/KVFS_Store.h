#pragma once
// KVFS block store: several named files inside one operating-system file.
//
// Layout (little-endian): a 1024-byte header ("KVFS", version 0.0.1, uint32
// block size B, uint64 root directory offset), then blocks of 29 + B bytes
// back to back, then one end marker byte 0xFF. Blocks are only ever appended;
// files grow and are rewritten in place but never shrink or vanish.
// Block header: uint8 type (1 data, 2 index, 3 directory), int64 previous,
// int64 own offset, int64 next, int32 used count; then B payload bytes.
//
// Writing stores only what changed: a new block's header, one index or
// directory entry and its count, the data bytes not yet stored (each byte of
// an appended file is written once). The rest of a new block stays a hole of
// the file and reads as zeros, exactly what storing the whole block gave.
//
// The interface is a set of free functions over two plain records. Numeric
// results: 0 success, negative KVFS_E* codes on failure. The caller owns the
// store and every handle; free handles (flushed) before closing the store.
//
// Store files are untrusted input: every offset, count and size read from
// the file is checked before use, chains and index descents are bounded, and
// a damaged structure gives KVFS_EDAMAGED with a message (KVFS_GetErrorText)
// instead of a crash, a hang or a huge allocation. Opening checks the whole
// structure once (every block a file or the directory reaches lies in the
// store and belongs to one place; names are unique; each index agrees with
// its data chain; each size lies within the bytes stored) and a store found
// damaged opens marked damaged, its first fault in the error text: what is
// whole reads, nothing is written. Reads never go past a block's used count.
// Blocks nothing reaches (a kill while a block was added) are ignored. Nothing
// is written while a damaged structure is detected, so what the file holds is
// left as it was; each operation checks what it uses once more: a seek checks the index entry it uses against the data chain (block k of a
// file starts at k times the payload, the entry before names the previous
// block, the block names its index block as owner), following `next` checks
// the next block's `previous` link and owner. Once a store has met damage
// anywhere it writes nothing more at all: a file created or extended in a
// store whose structure cannot be trusted could be lost or hidden by the
// damage after the write was acknowledged. File names are unique: creating a
// name that exists is refused (a second file would stay hidden behind it).
//
// A flush that cannot store the current block's new bytes (a full disk)
// still brings the directory entry up to what is stored, so the bytes of the
// blocks stored before stay part of the file.
//
// Thread safety: all block traffic of a store passes through its one block
// buffer, so operations on a store must not overlap. KVFS_OpenFile takes the
// store mutex itself; a caller sharing a store between threads holds
// KVFS_StoreMutex (recursive) around every other call.

#include "core/rzMutex.h"
#include "storage/files/PendingSync.h"

#include <cstdint>
#include <string>
#include <vector>

constexpr int KVFS_OK = 0;
constexpr int KVFS_EINVAL = -1;    // invalid offset or position
constexpr int KVFS_EMISSING = -2;  // missing argument, block or buffer
constexpr int KVFS_EOF = -3;       // end of file
constexpr int KVFS_EIO = -4;       // the operating system's read or write failed or was short
constexpr int KVFS_EDAMAGED = -5;  // the store file's structure is inconsistent
constexpr int KVFS_EREADONLY = -6; // the store was opened read-only
constexpr int KVFS_ENOTFOUND = -7; // the store holds no file of that name
constexpr int KVFS_EEXIST = -8;    // the store holds a file of that name already

enum : uint8_t
{
    KVFS_BLOCK_DATA = 1,
    KVFS_BLOCK_INDEX = 2,
    KVFS_BLOCK_DIRECTORY = 3,
};

constexpr int64_t KVFS_HEADER_SIZE = 1024;
constexpr int64_t KVFS_BLOCK_HEADER_SIZE = 29;
constexpr uint32_t KVFS_DEFAULT_BLOCK_SIZE = 1048576;
// Block sizes accepted from a file; outside this range the store is refused
// (a tiny B leaves no room for entries, a huge one would allocate gigabytes).
constexpr uint32_t KVFS_MIN_BLOCK_SIZE = 1024;
constexpr uint32_t KVFS_MAX_BLOCK_SIZE = 64u * 1024u * 1024u;
constexpr int KVFS_NAME_SIZE = 256; // name field incl. its NUL: 255 characters at most
constexpr int64_t KVFS_DIRECTORY_ENTRY_SIZE = 272;
constexpr int64_t KVFS_INDEX_ENTRY_SIZE = 16;
constexpr int32_t KVFS_CLEAN_BLOCK = INT32_MAX; // KVFS_File::dirtyFrom with nothing to store

struct KVFS_BlockHeader
{
    uint8_t type = 0;
    int64_t previous = -1;
    int64_t offset = -1;
    int64_t next = -1;
    int32_t used = 0;
};

// One block as it lies on disk: the 29-byte header, then B payload bytes.
struct KVFS_Block
{
    std::vector<uint8_t> bytes;
};

struct KVFS_DirectoryEntry
{
    int64_t rootIndexOffset = -1;
    int64_t size = 0;
    char name[KVFS_NAME_SIZE] = {};
};

struct KVFS_IndexEntry
{
    int64_t position = 0;     // file position of the first byte covered
    int64_t blockOffset = -1; // data block (leaf) or index block (inner node)
};

struct KVFS_DirectoryBlock
{
    KVFS_BlockHeader header;
    std::vector<KVFS_DirectoryEntry> entries; // header.used of them
};

struct KVFS_IndexBlock
{
    KVFS_BlockHeader header;
    int64_t parent = -1;
    std::vector<KVFS_IndexEntry> entries; // header.used of them
};

struct KVFS_DataBlock
{
    KVFS_BlockHeader header;
    int64_t owner = -1;        // index block holding this block's entry
    std::vector<uint8_t> data; // B - 8 bytes
};

struct KVFS_Store
{
    int fd = -1;
    bool readOnly = false;
    uint8_t versionMajor = 0;
    uint8_t versionMinor = 0;
    uint16_t versionPatch = 1;
    uint32_t blockSize = 995;
    int32_t directoryCapacity = 3; // entries per directory block: B / 272
    int32_t indexCapacity = 61;    // entries per index block: (B - 16) / 16
    int64_t rootDirectoryOffset = KVFS_HEADER_SIZE;
    int64_t allocationEnd = KVFS_HEADER_SIZE; // offset of the end marker
    bool cutShort = false;  // opened read-only without its last blocks (no end marker)
    bool damaged = false;   // damage was found: nothing more is written to the store
    std::string damageText; // the first damage found
    KVFS_Block raw;         // every block read and write passes through it
    KVFS_DirectoryBlock directory;
    std::string errorText;    // why the last operation failed
    std::string unsyncedPath; // a created store whose folder entry awaits its first sync
    rzMutex mutex;
};

struct KVFS_File
{
    KVFS_Store* store = nullptr;
    KVFS_DirectoryEntry entry; // copy of the file's directory entry
    KVFS_DataBlock data;       // current data block
    int32_t offsetInBlock = 0;
    KVFS_IndexBlock index; // index block last reached
    int64_t position = -1;
    uint8_t clean = 1;                    // 1 when nothing needs writing back
    bool dataDirty = false;               // the current data block differs from the disk
    int32_t dirtyFrom = KVFS_CLEAN_BLOCK; // first data byte of the block not yet stored
    int32_t storedUsed = 0;               // the current block's used count on the disk
    int64_t directoryOffset = -1;
    int32_t directorySlot = -1;
    int32_t lastError = 0;
    bool damaged = false;   // damage was found through this handle: it writes no more
    int64_t storedSize = 0; // the size the store's directory holds for the file
};

// Creates or truncates a store file (B = 1048576). Null on failure.
KVFS_Store* KVFS_Create(const char* path, std::string* errorText = nullptr);
// Same with another block size in [KVFS_MIN_BLOCK_SIZE, KVFS_MAX_BLOCK_SIZE].
KVFS_Store* KVFS_CreateWithBlockSize(const char* path, uint32_t blockSize,
                                     std::string* errorText = nullptr);
// Opens an existing store for reading and writing; null (with the reason in
// errorText) when the file cannot be opened or is no store at all (header,
// size or root directory block unusable). A store whose structure is damaged
// further in opens marked damaged (KVFS_IsDamaged, the fault in
// KVFS_GetErrorText).
KVFS_Store* KVFS_Open(const char* path, std::string* errorText = nullptr);
// Opens an existing store for reading only (videos on read-only media). A store
// cut short is read as far as its whole blocks go.
KVFS_Store* KVFS_OpenReadOnly(const char* path, std::string* errorText = nullptr);
void KVFS_Close(KVFS_Store* store);

// Adds an empty file. Null on failure (the reason in KVFS_GetErrorText): a
// name that a file has already, a damaged or read-only store, a failed write.
KVFS_File* KVFS_CreateFile(KVFS_Store* store, const char* name, int* result = nullptr);
// The first file whose name equals `name` byte for byte, positioned at 0.
// On failure *result (when given) tells a missing name (KVFS_ENOTFOUND) from
// a damaged store or file (KVFS_EDAMAGED and others).
KVFS_File* KVFS_OpenFile(KVFS_Store* store, const char* name, int* result = nullptr);

int KVFS_Seek(KVFS_File* file, int64_t position);
// The byte at the position; 0 with error KVFS_EOF at the end.
int KVFS_ReadByte(KVFS_File* file);
// Up to n bytes; the count read, or a negative code when nothing could be read
// because of an error (end of file alone gives a short count, possibly 0).
int64_t KVFS_Read(KVFS_File* file, void* buffer, int64_t n);
// n bytes; the count written (n) or a negative code.
int64_t KVFS_Write(KVFS_File* file, const void* data, int64_t n);
// Stores the handle's changes and its directory entry. When the current
// block's bytes cannot be stored the entry still records the size up to the
// stored bytes, and the error is returned.
int KVFS_FlushFile(KVFS_File* file);
void KVFS_FreeFile(KVFS_File* file);
// A sync of all that was written to the store, to run outside the store mutex
// (a writer's lock another thread may wait for). The first sync of a newly
// created store also syncs the folder entry that names it.
fscv::files::PendingSync KVFS_PrepareSync(KVFS_Store* store);

int64_t KVFS_FileSize(const KVFS_File* file);
// The size the store's directory records for the file: that of the last
// flush, or after a failed one the bytes stored whole.
int64_t KVFS_StoredSize(const KVFS_File* file);
int64_t KVFS_Tell(const KVFS_File* file);
rzMutex* KVFS_StoreMutex(KVFS_Store* store);
// Why the last failed operation of the store failed (empty when none).
const std::string& KVFS_GetErrorText(const KVFS_Store* store);
// True once damage was found in the store (it then writes nothing more).
bool KVFS_IsDamaged(const KVFS_Store* store);

// Helpers (exposed for tests).
void KVFS_SetBlockSize(KVFS_Store* store, uint32_t blockSize);
bool KVFS_IsBlockOffset(const KVFS_Store* store, int64_t offset);
int KVFS_WriteBlock(KVFS_Store* store, int64_t offset);
int KVFS_ReadDirectoryBlock(KVFS_Store* store, int64_t offset, KVFS_DirectoryBlock* block);
int KVFS_ReadIndexBlock(KVFS_Store* store, int64_t offset, KVFS_IndexBlock* block);
int KVFS_ReadDataBlock(KVFS_Store* store, int64_t offset, KVFS_DataBlock* block);
int KVFS_WriteIndexBlock(KVFS_Store* store, const KVFS_IndexBlock* block);
// Reserves a new block at the allocation end; its offset, or a negative code.
int64_t KVFS_AppendBlock(KVFS_Store* store);
