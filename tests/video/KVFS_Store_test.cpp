#include "video/KVFS_Store.h"

#include "tests/support/SmallDisk.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

using fscv::test::ReadFileBytes;
using fscv::test::TempDir;
using fscv::test::WriteFileBytes;

namespace {

constexpr int64_t kStride = KVFS_BLOCK_HEADER_SIZE + KVFS_DEFAULT_BLOCK_SIZE;
constexpr int64_t kPayload = KVFS_DEFAULT_BLOCK_SIZE - 8; // data bytes per block

struct StoreCloser
{
    void operator()(KVFS_Store* store) const { KVFS_Close(store); }
};
struct FileCloser
{
    void operator()(KVFS_File* file) const
    {
        KVFS_FlushFile(file);
        KVFS_FreeFile(file);
    }
};
using StorePtr = std::unique_ptr<KVFS_Store, StoreCloser>;
using FilePtr = std::unique_ptr<KVFS_File, FileCloser>;

std::string Pattern(size_t n, uint32_t seed)
{
    std::string bytes(n, '\0');
    std::mt19937 random(seed);
    for (char& c : bytes)
        c = char(random());
    return bytes;
}

bool WriteString(KVFS_File* file, const std::string& bytes)
{
    return KVFS_Write(file, bytes.data(), int64_t(bytes.size())) == int64_t(bytes.size());
}

std::string ReadString(KVFS_File* file, int64_t n)
{
    std::string bytes(size_t(n), '\0');
    int64_t count = KVFS_Read(file, bytes.data(), n);
    bytes.resize(count > 0 ? size_t(count) : 0);
    return bytes;
}

int64_t FileLength(const std::string& path)
{
    return int64_t(ReadFileBytes(path).size());
}

int64_t GetI64At(const std::string& bytes, int64_t offset)
{
    int64_t value;
    std::memcpy(&value, bytes.data() + offset, 8);
    return value;
}

void PutAt(std::string& bytes, int64_t offset, const void* value, size_t n)
{
    std::memcpy(bytes.data() + offset, value, n);
}
void PutI64At(std::string& bytes, int64_t offset, int64_t value)
{
    PutAt(bytes, offset, &value, 8);
}
void PutI32At(std::string& bytes, int64_t offset, int32_t value)
{
    PutAt(bytes, offset, &value, 4);
}
void PutU32At(std::string& bytes, int64_t offset, uint32_t value)
{
    PutAt(bytes, offset, &value, 4);
}

} // namespace

TEST(KVFS_Store, NewStoreHoldsOneRootDirectoryBlockAndTheEndMarker)
{
    TempDir dir;
    const std::string path = dir.File("new.kvfs");
    StorePtr store(KVFS_Create(path.c_str()));
    ASSERT_TRUE(store);
    const std::string bytes = ReadFileBytes(path);
    ASSERT_EQ(int64_t(bytes.size()), 1024 + kStride + 1);
    EXPECT_EQ(bytes.substr(0, 4), "KVFS");
    EXPECT_EQ(uint8_t(bytes.back()), 0xFF);
    EXPECT_EQ(bytes[1024], char(KVFS_BLOCK_DIRECTORY));
    EXPECT_EQ(GetI64At(bytes, 12), 1024);
    EXPECT_EQ(store->directoryCapacity, 3855);
    EXPECT_EQ(store->indexCapacity, 65535);
}

TEST(KVFS_Store, TwoNewFilesGiveFiveBlocksWithEachIndexBeforeItsData)
{
    TempDir dir;
    const std::string path = dir.File("video.kvfs");
    StorePtr store(KVFS_Create(path.c_str()));
    FilePtr frames(KVFS_CreateFile(store.get(), "video_frames"));
    FilePtr index(KVFS_CreateFile(store.get(), "video_index"));
    ASSERT_TRUE(frames && index);
    EXPECT_EQ(FileLength(path), 1024 + 5 * kStride + 1);
    EXPECT_EQ(frames->entry.rootIndexOffset, 1024 + kStride);
    EXPECT_EQ(frames->data.header.offset, frames->entry.rootIndexOffset + kStride);
    EXPECT_EQ(index->data.header.offset, index->entry.rootIndexOffset + kStride);
}

TEST(KVFS_Store, WriteSeekReadRoundTripAndSeekBounds)
{
    TempDir dir;
    const std::string path = dir.File("rt.kvfs");
    const std::string data = Pattern(3 * kPayload + 1234, 1);
    {
        StorePtr store(KVFS_Create(path.c_str()));
        FilePtr file(KVFS_CreateFile(store.get(), "f"));
        ASSERT_TRUE(WriteString(file.get(), data));
        EXPECT_EQ(KVFS_Tell(file.get()), int64_t(data.size()));
    }
    StorePtr store(KVFS_Open(path.c_str()));
    ASSERT_TRUE(store);
    FilePtr file(KVFS_OpenFile(store.get(), "f"));
    ASSERT_TRUE(file);
    EXPECT_EQ(KVFS_FileSize(file.get()), int64_t(data.size()));
    EXPECT_EQ(ReadString(file.get(), int64_t(data.size()) + 10), data);
    EXPECT_EQ(KVFS_ReadByte(file.get()), 0);
    EXPECT_EQ(file->lastError, KVFS_EOF);

    for (int64_t position :
         {int64_t(0), kPayload - 1, kPayload, 2 * kPayload + 7, int64_t(data.size()) - 1}) {
        ASSERT_EQ(KVFS_Seek(file.get(), position), KVFS_OK) << position;
        EXPECT_EQ(KVFS_ReadByte(file.get()), uint8_t(data[size_t(position)])) << position;
    }
    EXPECT_EQ(KVFS_Seek(file.get(), int64_t(data.size())), KVFS_OK);
    EXPECT_EQ(KVFS_Seek(file.get(), int64_t(data.size()) + 1), KVFS_EINVAL);
    EXPECT_EQ(KVFS_Tell(file.get()), int64_t(data.size())); // unchanged by the failed seek
}

TEST(KVFS_Store, RewritingInPlaceKeepsTheSizeAndTheRest)
{
    TempDir dir;
    const std::string path = dir.File("rw.kvfs");
    std::string data = Pattern(2 * kPayload + 100, 2);
    StorePtr store(KVFS_Create(path.c_str()));
    FilePtr file(KVFS_CreateFile(store.get(), "f"));
    ASSERT_TRUE(WriteString(file.get(), data));
    // Across a block boundary, so the rewrite follows the chain.
    const std::string patch = Pattern(5000, 3);
    ASSERT_EQ(KVFS_Seek(file.get(), kPayload - 2500), KVFS_OK);
    ASSERT_TRUE(WriteString(file.get(), patch));
    data.replace(size_t(kPayload - 2500), patch.size(), patch);
    EXPECT_EQ(KVFS_FileSize(file.get()), int64_t(data.size()));
    ASSERT_EQ(KVFS_Seek(file.get(), 0), KVFS_OK);
    EXPECT_EQ(ReadString(file.get(), int64_t(data.size())), data);
}

TEST(KVFS_Store, FillingOneBlockChainsASecondOneIndexedAtItsPosition)
{
    TempDir dir;
    const std::string path = dir.File("fill.kvfs");
    StorePtr store(KVFS_Create(path.c_str()));
    FilePtr file(KVFS_CreateFile(store.get(), "f"));
    ASSERT_TRUE(WriteString(file.get(), Pattern(size_t(kPayload), 4)));
    ASSERT_EQ(KVFS_FlushFile(file.get()), KVFS_OK);
    KVFS_IndexBlock index;
    ASSERT_EQ(KVFS_ReadIndexBlock(store.get(), file->entry.rootIndexOffset, &index), KVFS_OK);
    ASSERT_EQ(index.entries.size(), 2u);
    EXPECT_EQ(index.entries[1].position, kPayload);
    KVFS_DataBlock first;
    ASSERT_EQ(KVFS_ReadDataBlock(store.get(), index.entries[0].blockOffset, &first), KVFS_OK);
    EXPECT_EQ(first.header.next, index.entries[1].blockOffset);
    EXPECT_EQ(first.header.used, kPayload);
    EXPECT_EQ(KVFS_Seek(file.get(), kPayload), KVFS_OK);
    EXPECT_EQ(KVFS_Seek(file.get(), 0), KVFS_OK);
    EXPECT_EQ(KVFS_Seek(file.get(), kPayload), KVFS_OK);
}

TEST(KVFS_Store, TheDirectoryHoldsTheSizeOfTheLastFlush)
{
    TempDir dir;
    const std::string path = dir.File("flush.kvfs");
    StorePtr store(KVFS_Create(path.c_str()));
    FilePtr file(KVFS_CreateFile(store.get(), "f"));
    ASSERT_TRUE(WriteString(file.get(), Pattern(100, 5)));
    ASSERT_EQ(KVFS_FlushFile(file.get()), KVFS_OK);
    ASSERT_TRUE(WriteString(file.get(), Pattern(50, 6)));
    {
        StorePtr other(KVFS_Open(path.c_str()));
        FilePtr seen(KVFS_OpenFile(other.get(), "f"));
        ASSERT_TRUE(seen);
        EXPECT_EQ(KVFS_FileSize(seen.get()), 100);
    }
    ASSERT_EQ(KVFS_FlushFile(file.get()), KVFS_OK);
    StorePtr other(KVFS_Open(path.c_str()));
    FilePtr seen(KVFS_OpenFile(other.get(), "f"));
    EXPECT_EQ(KVFS_FileSize(seen.get()), 150);
}

// Names are unique: a second file of a name would stay hidden behind the first, and
// what was written to it would be lost to every reader. Twins that an older writer made
// open as the first of them.
// A flush on a full disk cannot store the current block's new bytes; the blocks stored
// before it (each when it filled) are whole, and the directory entry still records
// them, so they stay the file's instead of the size of an earlier flush (here: none).
TEST(KVFS_Store, AFlushOnAFullDiskKeepsTheBlocksStoredBeforeIt)
{
    fscv::test::SmallDisk disk(8 * 1024 * 1024);
    if (!disk.IsMounted())
        GTEST_SKIP() << "a small disk needs the right to mount";
    const std::string path = disk.File("full.kvfs");
    const std::string bytes = Pattern(size_t(kPayload + kPayload / 2), 9);
    {
        StorePtr store(KVFS_Create(path.c_str()));
        ASSERT_TRUE(store);
        FilePtr file(KVFS_CreateFile(store.get(), "f"));
        ASSERT_TRUE(WriteString(file.get(), bytes)); // the first block is stored whole
        disk.Fill();
        EXPECT_EQ(KVFS_FlushFile(file.get()), KVFS_EIO);
        EXPECT_NE(KVFS_GetErrorText(store.get()).find("No space left"), std::string::npos)
            << KVFS_GetErrorText(store.get());
        KVFS_FreeFile(file.release());
    }
    disk.Free();
    StorePtr reopened(KVFS_Open(path.c_str()));
    ASSERT_TRUE(reopened);
    FilePtr file(KVFS_OpenFile(reopened.get(), "f"));
    ASSERT_TRUE(file);
    ASSERT_EQ(KVFS_FileSize(file.get()), kPayload);
    EXPECT_TRUE(ReadString(file.get(), kPayload) == bytes.substr(0, size_t(kPayload)));
    ASSERT_EQ(KVFS_Seek(file.get(), kPayload), KVFS_OK); // appending goes on at its end
    EXPECT_TRUE(WriteString(file.get(), "more"));
    EXPECT_EQ(KVFS_FlushFile(file.get()), KVFS_OK);
}

TEST(KVFS_Store, TwinNamesMarkTheStoreDamagedAndOpenFileFindsTheFirstAndNothingForUnknownNames)
{
    TempDir dir;
    const std::string path = dir.File("names.kvfs");
    StorePtr store(KVFS_Create(path.c_str()));
    FilePtr first(KVFS_CreateFile(store.get(), "twin"));
    ASSERT_TRUE(WriteString(first.get(), "first"));
    FilePtr other(KVFS_CreateFile(store.get(), "other"));
    ASSERT_TRUE(WriteString(other.get(), "second!"));
    int result = KVFS_OK;
    EXPECT_FALSE(KVFS_CreateFile(store.get(), "twin", &result));
    EXPECT_EQ(result, KVFS_EEXIST);
    EXPECT_NE(KVFS_GetErrorText(store.get()).find("\"twin\" exists"), std::string::npos)
        << KVFS_GetErrorText(store.get());
    EXPECT_FALSE(KVFS_CreateFile(store.get(), ""));
    EXPECT_FALSE(KVFS_CreateFile(store.get(), std::string(256, 'n').c_str()));
    EXPECT_TRUE(FilePtr(KVFS_CreateFile(store.get(), std::string(255, 'n').c_str())));
    first.reset();
    other.reset();
    store.reset();
    // The second entry renamed "twin" by hand, as a writer that allowed twins left it.
    std::string bytes = ReadFileBytes(path);
    const size_t secondName =
        size_t(1024 + KVFS_BLOCK_HEADER_SIZE + KVFS_DIRECTORY_ENTRY_SIZE + 16);
    ASSERT_EQ(bytes.compare(secondName, 6, std::string("other\0", 6)), 0);
    bytes.replace(secondName, 6, std::string("twin\0\0", 6));
    WriteFileBytes(path, bytes);
    // The store is damaged (one file is hidden), the first of the twins still reads.
    store.reset(KVFS_Open(path.c_str()));
    ASSERT_TRUE(store);
    EXPECT_TRUE(KVFS_IsDamaged(store.get()));
    EXPECT_NE(KVFS_GetErrorText(store.get()).find("two files are named \"twin\""),
              std::string::npos)
        << KVFS_GetErrorText(store.get());
    FilePtr found(KVFS_OpenFile(store.get(), "twin"));
    ASSERT_TRUE(found);
    EXPECT_EQ(ReadString(found.get(), 100), "first");
    EXPECT_FALSE(KVFS_OpenFile(store.get(), "Twin"));
    EXPECT_FALSE(KVFS_OpenFile(store.get(), "missing"));
    EXPECT_FALSE(KVFS_OpenFile(store.get(), ""));
}

TEST(KVFS_Store, MissingArgumentsGiveCodesNotCrashes)
{
    char buffer[4];
    EXPECT_EQ(KVFS_Read(nullptr, buffer, 4), KVFS_EMISSING);
    EXPECT_EQ(KVFS_Write(nullptr, buffer, 4), KVFS_EMISSING);
    EXPECT_EQ(KVFS_Seek(nullptr, 0), KVFS_EMISSING);
    EXPECT_EQ(KVFS_FlushFile(nullptr), KVFS_EMISSING);
    EXPECT_FALSE(KVFS_CreateFile(nullptr, "x"));
    EXPECT_FALSE(KVFS_OpenFile(nullptr, "x"));
    EXPECT_FALSE(KVFS_Open("/nonexistent/folder/store.kvfs"));
    EXPECT_FALSE(KVFS_Create("/nonexistent/folder/store.kvfs"));
    KVFS_Close(nullptr);
    KVFS_FreeFile(nullptr);
}

// Small blocks: three directory entries and 63 index entries per block, so
// directory chains and index splits up to three levels stay small.
TEST(KVFS_Store, ManyFilesAndDeepIndexTreesSurviveReopening)
{
    TempDir dir;
    const std::string path = dir.File("small.kvfs");
    const uint32_t blockSize = 1024;
    const int64_t payload = blockSize - 8;
    const int files = 10;
    const size_t bigSize = size_t(payload) * 63 * 63 + 12345; // a root split twice over
    const std::string big = Pattern(bigSize, 7);
    {
        StorePtr store(KVFS_CreateWithBlockSize(path.c_str(), blockSize));
        ASSERT_TRUE(store);
        ASSERT_EQ(store->directoryCapacity, 3);
        ASSERT_EQ(store->indexCapacity, 63);
        for (int i = 0; i < files; ++i) {
            FilePtr file(KVFS_CreateFile(store.get(), ("file" + std::to_string(i)).c_str()));
            ASSERT_TRUE(file) << i;
            ASSERT_TRUE(WriteString(file.get(), Pattern(size_t(500 * i), uint32_t(i))));
        }
        FilePtr file(KVFS_CreateFile(store.get(), "big"));
        for (size_t done = 0; done < bigSize; done += 777)
            ASSERT_TRUE(WriteString(file.get(), big.substr(done, 777)));
    }
    StorePtr store(KVFS_Open(path.c_str()));
    ASSERT_TRUE(store);
    EXPECT_FALSE(KVFS_IsDamaged(store.get())) << KVFS_GetErrorText(store.get());
    for (int i = 0; i < files; ++i) {
        FilePtr file(KVFS_OpenFile(store.get(), ("file" + std::to_string(i)).c_str()));
        ASSERT_TRUE(file) << i;
        EXPECT_EQ(ReadString(file.get(), 100000), Pattern(size_t(500 * i), uint32_t(i))) << i;
    }
    FilePtr file(KVFS_OpenFile(store.get(), "big"));
    ASSERT_TRUE(file);
    KVFS_IndexBlock root;
    ASSERT_EQ(KVFS_ReadIndexBlock(store.get(), file->entry.rootIndexOffset, &root), KVFS_OK);
    EXPECT_EQ(root.parent, -1);
    EXPECT_EQ(root.entries.size(), 2u); // the third level's root
    std::mt19937 random(11);
    for (int probe = 0; probe < 200; ++probe) {
        int64_t position = int64_t(random() % bigSize);
        ASSERT_EQ(KVFS_Seek(file.get(), position), KVFS_OK) << position;
        ASSERT_EQ(ReadString(file.get(), 40), big.substr(size_t(position), 40)) << position;
    }
    ASSERT_EQ(KVFS_Seek(file.get(), 0), KVFS_OK);
    EXPECT_TRUE(ReadString(file.get(), int64_t(bigSize)) == big);
}

TEST(KVFS_Store, ReadOnlyStoresReadButRefuseEveryWrite)
{
    TempDir dir;
    const std::string path = dir.File("ro.kvfs");
    {
        StorePtr store(KVFS_Create(path.c_str()));
        FilePtr file(KVFS_CreateFile(store.get(), "f"));
        ASSERT_TRUE(WriteString(file.get(), "kept"));
    }
    const std::string before = ReadFileBytes(path);
    StorePtr store(KVFS_OpenReadOnly(path.c_str()));
    ASSERT_TRUE(store);
    EXPECT_FALSE(KVFS_CreateFile(store.get(), "g"));
    FilePtr file(KVFS_OpenFile(store.get(), "f"));
    ASSERT_TRUE(file);
    EXPECT_EQ(ReadString(file.get(), 10), "kept");
    EXPECT_EQ(KVFS_Write(file.get(), "x", 1), KVFS_EREADONLY);
    file.reset();
    EXPECT_EQ(ReadFileBytes(path), before);
}

// ---------------------------------------------------------------------------
// Damaged and foreign store files

namespace {

constexpr uint32_t kSmallBlock = 1024;
constexpr int64_t kSmallStride = KVFS_BLOCK_HEADER_SIZE + kSmallBlock;
constexpr int64_t kRoot = 1024;
constexpr int64_t kIndexA = kRoot + kSmallStride;           // file "a": index block
constexpr int64_t kDataA = kIndexA + kSmallStride;          // file "a": first data block
constexpr int64_t kEntry0 = kRoot + KVFS_BLOCK_HEADER_SIZE; // directory entry 0

// A store with "a" (3000 bytes, three data blocks) and "b" (500 bytes).
std::string MakeSmallStore(const std::string& path)
{
    StorePtr store(KVFS_CreateWithBlockSize(path.c_str(), kSmallBlock));
    FilePtr a(KVFS_CreateFile(store.get(), "a"));
    WriteString(a.get(), Pattern(3000, 21));
    FilePtr b(KVFS_CreateFile(store.get(), "b"));
    WriteString(b.get(), Pattern(500, 22));
    a.reset();
    b.reset();
    store.reset();
    return ReadFileBytes(path);
}

enum class FailsAt
{
    Open,
    OpenFile,
    Read
};

struct DamageCase
{
    const char* name;
    void (*damage)(std::string& bytes);
    FailsAt stage;
    const char* fileName;  // file opened after the store
    const char* errorText; // part of the error message
};

const DamageCase kDamageCases[] = {
    {"truncated header", [](std::string& b) { b.resize(10); }, FailsAt::Open, "a", "too short"},
    {"foreign magic", [](std::string& b) { b[3] = 'X'; }, FailsAt::Open, "a", "no \"KVFS\" mark"},
    {"unknown version", [](std::string& b) { b[5] = 1; }, FailsAt::Open, "a",
     "unsupported store version"},
    {"block size 0", [](std::string& b) { PutU32At(b, 8, 0); }, FailsAt::Open, "a", "block size"},
    {"block size 15", [](std::string& b) { PutU32At(b, 8, 15); }, FailsAt::Open, "a", "block size"},
    {"block size 2^32-1", [](std::string& b) { PutU32At(b, 8, 0xFFFFFFFFu); }, FailsAt::Open, "a",
     "block size"},
    {"block size of another store", [](std::string& b) { PutU32At(b, 8, 2048); }, FailsAt::Open,
     "a", "truncated"},
    {"truncated in the root block", [](std::string& b) { b.resize(1024 + 500); }, FailsAt::Open,
     "a", "truncated"},
    {"truncated in a data block", [](std::string& b) { b.resize(size_t(kDataA + 100)); },
     FailsAt::Open, "a", "truncated"},
    {"end marker cut off", [](std::string& b) { b.pop_back(); }, FailsAt::Open, "a", "truncated"},
    {"root offset 0", [](std::string& b) { PutI64At(b, 12, 0); }, FailsAt::Open, "a",
     "root directory offset"},
    {"root offset unaligned", [](std::string& b) { PutI64At(b, 12, 1025); }, FailsAt::Open, "a",
     "root directory offset"},
    {"root of wrong type", [](std::string& b) { b[kRoot] = KVFS_BLOCK_DATA; }, FailsAt::Open, "a",
     "not a directory block"},
    {"root records another offset", [](std::string& b) { PutI64At(b, kRoot + 9, kIndexA); },
     FailsAt::Open, "a", "records the offset"},
    {"directory used beyond capacity", [](std::string& b) { PutI32At(b, kRoot + 25, 4); },
     FailsAt::Open, "a", "counts 4 entries"},
    {"directory used negative", [](std::string& b) { PutI32At(b, kRoot + 25, -1); }, FailsAt::Open,
     "a", "counts -1 entries"},
    {"directory next outside", [](std::string& b) { PutI64At(b, kRoot + 17, 1LL << 40); },
     FailsAt::Open, "a", "outside the store"},
    {"directory chain cycle", [](std::string& b) { PutI64At(b, kRoot + 17, kRoot); },
     FailsAt::OpenFile, "zzz", "loops"},
    {"entry size beyond the store", [](std::string& b) { PutI64At(b, kEntry0 + 8, 1LL << 40); },
     FailsAt::OpenFile, "a", "damaged"},
    {"entry size negative", [](std::string& b) { PutI64At(b, kEntry0 + 8, -5); }, FailsAt::OpenFile,
     "a", "damaged"},
    {"entry index offset invalid", [](std::string& b) { PutI64At(b, kEntry0, 5); },
     FailsAt::OpenFile, "a", "damaged"},
    {"index used beyond capacity", [](std::string& b) { PutI32At(b, kIndexA + 25, 64); },
     FailsAt::OpenFile, "a", "counts 64 entries"},
    {"index empty", [](std::string& b) { PutI32At(b, kIndexA + 25, 0); }, FailsAt::OpenFile, "a",
     "does not cover"},
    {"index entry leads to the directory",
     [](std::string& b) { PutI64At(b, kIndexA + 29 + 16, kRoot); }, FailsAt::OpenFile, "a",
     "type 3"},
    {"index entry points at itself",
     [](std::string& b) { PutI64At(b, kIndexA + 29 + 16, kIndexA); }, FailsAt::OpenFile, "a",
     "too deep"},
    {"index starts after 0", [](std::string& b) { PutI64At(b, kIndexA + 29 + 8, 5); },
     FailsAt::OpenFile, "a", "does not cover"},
    {"index entry at a negative position",
     [](std::string& b) { PutI64At(b, kIndexA + 29 + 8 + 16, INT64_MIN); }, FailsAt::OpenFile, "a",
     "does not cover"},
    {"index parent outside", [](std::string& b) { PutI64At(b, kIndexA + 29, 77); },
     FailsAt::OpenFile, "a", "parent outside"},
    {"data used beyond payload", [](std::string& b) { PutI32At(b, kDataA + 25, 2000); },
     FailsAt::OpenFile, "a", "counts 2000 bytes"},
    {"data chain cut", [](std::string& b) { PutI64At(b, kDataA + 17, -1); }, FailsAt::Read, "a",
     "ends before its size"},
    {"data chain into the directory", [](std::string& b) { PutI64At(b, kDataA + 17, kRoot); },
     FailsAt::Read, "a", "not a data block"},
    {"data block of wrong type", [](std::string& b) { b[kDataA] = 9; }, FailsAt::OpenFile, "a",
     "type 9"},
};

} // namespace

TEST(KVFS_Store, DamagedStoresGiveClearErrorsAndStayUntouched)
{
    TempDir dir;
    const std::string path = dir.File("damaged.kvfs");
    const std::string sound = MakeSmallStore(dir.File("sound.kvfs"));
    for (const DamageCase& c : kDamageCases) {
        SCOPED_TRACE(c.name);
        std::string bytes = sound;
        c.damage(bytes);
        WriteFileBytes(path, bytes);

        std::string openError;
        StorePtr store(KVFS_Open(path.c_str(), &openError));
        if (c.stage == FailsAt::Open) {
            EXPECT_FALSE(store);
            EXPECT_NE(openError.find(c.errorText), std::string::npos) << openError;
        } else {
            ASSERT_TRUE(store) << openError;
            FilePtr file(KVFS_OpenFile(store.get(), c.fileName));
            if (c.stage == FailsAt::OpenFile) {
                EXPECT_FALSE(file);
                // Creating a file in a store whose directory is damaged must
                // not write either.
                if (std::string(c.errorText) == "loops") {
                    EXPECT_FALSE(KVFS_CreateFile(store.get(), "new"));
                }
            } else {
                ASSERT_TRUE(file);
                char buffer[4000];
                int64_t first = KVFS_Read(file.get(), buffer, sizeof buffer);
                EXPECT_EQ(first, kSmallBlock - 8); // the sound part before the damage
                EXPECT_EQ(KVFS_Read(file.get(), buffer, sizeof buffer), KVFS_EDAMAGED);
            }
            EXPECT_NE(KVFS_GetErrorText(store.get()).find(c.errorText), std::string::npos)
                << KVFS_GetErrorText(store.get());
        }
        store.reset();
        EXPECT_EQ(ReadFileBytes(path), bytes) << "the damaged file was changed";
    }
}

// Once the store has met damage anywhere it writes nothing: no new file (whose entry
// and blocks would depend on a directory and an end that cannot be trusted), no byte
// to a file that opened before the damage was found; the file stays as it was. The
// damage comes after the open here (the file changed under the open store), so the
// open's own check did not see it.
TEST(KVFS_Store, AStoreThatFoundDamageCreatesAndWritesNothing)
{
    TempDir dir;
    const std::string path = dir.File("damaged.kvfs");
    std::string bytes = MakeSmallStore(path);
    PutI64At(bytes, kDataA + 17, -1); // the chain of "a" ends after its first block
    {
        StorePtr store(KVFS_Open(path.c_str()));
        ASSERT_TRUE(store);
        EXPECT_FALSE(KVFS_IsDamaged(store.get()));
        WriteFileBytes(path, bytes);
        FilePtr b(KVFS_OpenFile(store.get(), "b"));
        ASSERT_TRUE(b);
        ASSERT_EQ(KVFS_Seek(b.get(), KVFS_FileSize(b.get())), KVFS_OK);
        FilePtr a(KVFS_OpenFile(store.get(), "a"));
        ASSERT_TRUE(a);
        EXPECT_FALSE(KVFS_IsDamaged(store.get()));
        std::string read = ReadString(a.get(), 3000);
        EXPECT_EQ(int64_t(read.size()), kSmallBlock - 8);
        EXPECT_TRUE(KVFS_IsDamaged(store.get()));

        int result = KVFS_OK;
        EXPECT_FALSE(KVFS_CreateFile(store.get(), "new", &result));
        EXPECT_EQ(result, KVFS_EDAMAGED);
        EXPECT_NE(KVFS_GetErrorText(store.get()).find("ends before its size"), std::string::npos)
            << "the message names the damage: " << KVFS_GetErrorText(store.get());
        EXPECT_EQ(KVFS_Write(b.get(), "more", 4), KVFS_EDAMAGED);
        EXPECT_EQ(KVFS_FlushFile(b.get()), KVFS_OK); // nothing to store
    }
    EXPECT_TRUE(ReadFileBytes(path) == bytes) << "the damaged store was written";
}

namespace {

constexpr int64_t kPayloadSmall = kSmallBlock - 8;
constexpr int64_t kIndexAEntry2 = kIndexA + 29 + 8 + 2 * 16; // "a": position of the third entry

// Offsets of the second and third data blocks of "a" and of the one of "b".
int64_t DataA1(const std::string& b)
{
    return GetI64At(b, kDataA + 17);
}
int64_t DataA2(const std::string& b)
{
    return GetI64At(b, DataA1(b) + 17);
}
int64_t DataB(const std::string& b)
{
    const int64_t indexB = GetI64At(b, kEntry0 + KVFS_DIRECTORY_ENTRY_SIZE);
    return GetI64At(b, indexB + 29 + 8 + 8);
}

} // namespace

// An index entry one byte too large would put the end of "a" inside its last
// bytes: the seek to the end is refused, and the handle writes nothing.
TEST(KVFS_Store, AnIndexPositionOffByOneRefusesTheAppendAndLeavesTheFileAsItWas)
{
    TempDir dir;
    const std::string path = dir.File("damaged.kvfs");
    std::string bytes = MakeSmallStore(dir.File("sound.kvfs"));
    ASSERT_EQ(GetI64At(bytes, kIndexAEntry2), 2 * kPayloadSmall);
    PutI64At(bytes, kIndexAEntry2, 2 * kPayloadSmall + 1);
    WriteFileBytes(path, bytes);
    {
        StorePtr store(KVFS_Open(path.c_str()));
        ASSERT_TRUE(store);
        FilePtr file(KVFS_OpenFile(store.get(), "a"));
        ASSERT_TRUE(file);
        EXPECT_EQ(KVFS_Seek(file.get(), KVFS_FileSize(file.get())), KVFS_EDAMAGED);
        EXPECT_NE(KVFS_GetErrorText(store.get()).find("does not match its data chain"),
                  std::string::npos)
            << KVFS_GetErrorText(store.get());
        EXPECT_EQ(KVFS_Write(file.get(), "more", 4), KVFS_EDAMAGED);
        EXPECT_EQ(KVFS_FlushFile(file.get()), KVFS_OK);
    }
    EXPECT_TRUE(ReadFileBytes(path) == bytes) << "the damaged store was written";
}

// Damaged next links of "a": into the first block of "b", skipping a block,
// and into "b" with a forged back link (caught by the owner).
TEST(KVFS_Store, ADamagedNextLinkIsDamageNotAnotherFilesBytes)
{
    struct LinkCase
    {
        const char* name;
        void (*damage)(std::string& bytes);
        int64_t soundBytes; // what "a" reads before the damaged link
        const char* errorText;
    };
    const LinkCase cases[] = {
        {"into another file", [](std::string& b) { PutI64At(b, DataA1(b) + 17, DataB(b)); },
         2 * kPayloadSmall, "is broken"},
        {"skipping a block", [](std::string& b) { PutI64At(b, kDataA + 17, DataA2(b)); },
         kPayloadSmall, "is broken"},
        {"into another file with a forged back link",
         [](std::string& b) {
             const int64_t a1 = DataA1(b), dataB = DataB(b);
             PutI64At(b, a1 + 17, dataB);
             PutI64At(b, dataB + 1, a1);
         },
         2 * kPayloadSmall, "belongs to another file"},
    };
    TempDir dir;
    const std::string path = dir.File("damaged.kvfs");
    const std::string sound = MakeSmallStore(dir.File("sound.kvfs"));
    for (const LinkCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string bytes = sound;
        c.damage(bytes);
        WriteFileBytes(path, bytes);
        {
            StorePtr store(KVFS_Open(path.c_str()));
            ASSERT_TRUE(store);
            FilePtr file(KVFS_OpenFile(store.get(), "a"));
            ASSERT_TRUE(file);
            std::string read = ReadString(file.get(), 3000);
            EXPECT_EQ(int64_t(read.size()), c.soundBytes);
            EXPECT_TRUE(read == Pattern(3000, 21).substr(0, read.size()));
            EXPECT_EQ(KVFS_Read(file.get(), bytes.data(), 10), KVFS_EDAMAGED);
            EXPECT_NE(KVFS_GetErrorText(store.get()).find(c.errorText), std::string::npos)
                << KVFS_GetErrorText(store.get());
            EXPECT_EQ(KVFS_Write(file.get(), "more", 4), KVFS_EDAMAGED);
        }
        EXPECT_TRUE(ReadFileBytes(path) == bytes) << "the damaged store was written";
    }
}

namespace {

constexpr int64_t kEntry1 = kEntry0 + KVFS_DIRECTORY_ENTRY_SIZE; // directory entry of "b"

int64_t IndexB(const std::string& b)
{
    return GetI64At(b, kEntry1);
}

// Layouts a crash, another writer or a damaged copy leaves in the store of
// MakeSmallStore. Each opens, marked damaged with its fault, reads only bytes
// that were stored, and takes no write at all.
struct DamagedLayout
{
    const char* name;
    void (*damage)(std::string& bytes);
    const char* errorText; // part of the error text right after the open
    int64_t readableA;     // bytes "a" and "b" read from the start, -1: the file does not open
    int64_t readableB;
};

const DamagedLayout kDamagedLayouts[] = {
    {"two entries share one index block", [](std::string& b) { PutI64At(b, kEntry1, kIndexA); },
     "belongs to both \"a\" and \"b\"", 3000, -1},
    {"an entry names the block just past the end",
     [](std::string& b) { PutI64At(b, kEntry1, int64_t(b.size()) - 1); },
     "entry of \"b\" leads outside the store", 3000, -1},
    {"a size larger than the bytes stored", [](std::string& b) { PutI64At(b, kEntry1 + 8, 600); },
     "\"b\" has the size 600, but its blocks hold 500 bytes", 3000, 500},
    {"a used count smaller than the size", [](std::string& b) { PutI32At(b, DataB(b) + 25, 10); },
     "\"b\" has the size 500, but its blocks hold 10 bytes", 3000, 10},
    {"an index entry outside the store",
     [](std::string& b) { PutI64At(b, IndexB(b) + 29 + 8 + 8, 1LL << 40); },
     "index block at 6289 of \"b\" leads outside the store", 3000, -1},
    {"two entries with one name", [](std::string& b) { b[size_t(kEntry1 + 16)] = 'a'; },
     "two files are named \"a\"", 3000, -1},
    // Once full, the root would split into the index of "b" as if it were its parent.
    {"a root index naming a parent",
     [](std::string& b) { PutI64At(b, kIndexA + KVFS_BLOCK_HEADER_SIZE, IndexB(b)); },
     "the index block at 2077 of \"a\" does not name -1 as its parent", 3000, 500},
    // A kill after the third block of "a" was indexed, before its header was stored: the
    // block is a hole, the second one not linked to it, the size that of the last flush.
    {"a kill between a new block's index entry and its header",
     [](std::string& b) {
         const int64_t a1 = DataA1(b), a2 = DataA2(b);
         std::fill_n(b.begin() + a2, KVFS_BLOCK_HEADER_SIZE + 8, '\0');
         PutI64At(b, a1 + 17, -1);
         PutI32At(b, a1 + 25, 484);
         PutI64At(b, kEntry0 + 8, 1500);
     },
     "the block at 5236 was never written", 1500, 500},
    // Found by a write before any read: the write went to the end through the index.
    {"a chain broken before the last block",
     [](std::string& b) { PutI64At(b, DataA1(b) + 17, -1); },
     "the data chain of \"a\" is broken at the block 5236", 2 * kPayloadSmall, 500},
};

// What a file reads from the start through a fresh handle; -1 when it does not open.
int64_t ReadableBytes(KVFS_Store* store, const char* name, const std::string& expected)
{
    FilePtr file(KVFS_OpenFile(store, name));
    if (!file)
        return -1;
    const std::string read = ReadString(file.get(), 10000);
    EXPECT_TRUE(read == expected.substr(0, read.size())) << "bytes never stored were read";
    return int64_t(read.size());
}

} // namespace

TEST(KVFS_Store, DamagedLayoutsOpenMarkedDamagedReadWhatIsStoredAndTakeNoWrite)
{
    TempDir dir;
    const std::string path = dir.File("damaged.kvfs");
    const std::string sound = MakeSmallStore(dir.File("sound.kvfs"));
    for (const DamagedLayout& c : kDamagedLayouts) {
        SCOPED_TRACE(c.name);
        std::string bytes = sound;
        c.damage(bytes);
        WriteFileBytes(path, bytes);
        {
            StorePtr store(KVFS_Open(path.c_str()));
            ASSERT_TRUE(store);
            EXPECT_TRUE(KVFS_IsDamaged(store.get()));
            EXPECT_NE(KVFS_GetErrorText(store.get()).find(c.errorText), std::string::npos)
                << KVFS_GetErrorText(store.get());
            EXPECT_EQ(ReadableBytes(store.get(), "a", Pattern(3000, 21)), c.readableA);
            EXPECT_EQ(ReadableBytes(store.get(), "b", Pattern(500, 22)), c.readableB);
            for (const char* name : {"a", "b"}) {
                FilePtr file(KVFS_OpenFile(store.get(), name));
                if (file && KVFS_Seek(file.get(), KVFS_FileSize(file.get())) == KVFS_OK) {
                    EXPECT_EQ(KVFS_Write(file.get(), "more", 4), KVFS_EDAMAGED) << name;
                }
            }
            int result = KVFS_OK;
            EXPECT_FALSE(KVFS_CreateFile(store.get(), "new", &result));
            EXPECT_EQ(result, KVFS_EDAMAGED);
        }
        EXPECT_TRUE(ReadFileBytes(path) == bytes) << "the damaged store was written";
    }
}

TEST(KVFS_Store, AFullLengthNameWithoutItsNulIsCutAt255Characters)
{
    TempDir dir;
    const std::string path = dir.File("nonul.kvfs");
    std::string bytes = MakeSmallStore(dir.File("sound.kvfs"));
    std::memset(bytes.data() + kEntry0 + 16, 'x', KVFS_NAME_SIZE);
    WriteFileBytes(path, bytes);
    StorePtr store(KVFS_Open(path.c_str()));
    ASSERT_TRUE(store);
    FilePtr file(KVFS_OpenFile(store.get(), std::string(255, 'x').c_str()));
    ASSERT_TRUE(file);
    EXPECT_EQ(KVFS_FileSize(file.get()), 3000);
}

// Fixed-seed mutations of a small store: whatever the bytes, the reader ends
// with a result (no crash, hang, huge allocation or read past a buffer; the
// sanitizer build checks the last two).
TEST(KVFS_Store, MutatedStoresNeverCrashTheReader)
{
    TempDir dir;
    const std::string path = dir.File("fuzz.kvfs");
    const std::string sound = MakeSmallStore(dir.File("sound.kvfs"));
    std::mt19937_64 random(20240917);
    const int64_t interesting[] = {-1,     0,    1,         1024,      kIndexA,
                                   kDataA, 1016, 1LL << 31, INT64_MAX, INT64_MIN};
    // A fixed number of cases, not a time budget: a loaded machine must see the same cases.
    int iterations = 0;
    for (; iterations < 1000; ++iterations) {
        std::string bytes = sound;
        const int mutations = 1 + int(random() % 4);
        for (int m = 0; m < mutations; ++m) {
            const size_t at = size_t(random() % bytes.size());
            switch (random() % 4) {
            case 0:
                bytes[at] = char(random());
                break;
            case 1:
                if (at + 8 <= bytes.size())
                    PutI64At(bytes, int64_t(at), interesting[random() % 10]);
                break;
            case 2:
                bytes.resize(at);
                break;
            default: {
                // A header field of one of the first blocks.
                const int64_t block = kRoot + kSmallStride * int64_t(random() % 6);
                const int64_t field = block + int64_t(random() % 37);
                if (field + 8 <= int64_t(bytes.size()))
                    PutI64At(bytes, field, interesting[random() % 10]);
            }
            }
            if (bytes.empty())
                break;
        }
        WriteFileBytes(path, bytes);
        StorePtr store(KVFS_Open(path.c_str()));
        if (!store)
            continue;
        std::vector<char> buffer(8192);
        for (const char* name : {"a", "b"}) {
            FilePtr file(KVFS_OpenFile(store.get(), name));
            if (!file)
                continue;
            int64_t total = 0;
            for (int reads = 0; reads < 8; ++reads) {
                int64_t count = KVFS_Read(file.get(), buffer.data(), int64_t(buffer.size()));
                ASSERT_LE(count, int64_t(buffer.size()));
                if (count <= 0)
                    break;
                total += count;
            }
            ASSERT_LE(total, KVFS_FileSize(file.get()));
            const int64_t size = KVFS_FileSize(file.get());
            if (size > 0) {
                KVFS_Seek(file.get(), int64_t(random() % uint64_t(size)));
                KVFS_Read(file.get(), buffer.data(), 100);
            }
            KVFS_Write(file.get(), "more", 4);
        }
        FilePtr added(KVFS_CreateFile(store.get(), "c"));
        if (added)
            KVFS_Write(added.get(), buffer.data(), 2000);
    }
    EXPECT_GT(iterations, 100);
}

// ---------------------------------------------------------------------------
// The file format across versions

namespace {

// Many blocks, an index split, a second directory block, a rewrite in place:
// the steps that wrote tests/corpus/block_store/written_before_many_blocks.kvfs
// with the writer that stored whole blocks.
std::string OpsPattern(size_t n, uint32_t seed)
{
    std::string bytes(n, '\0');
    std::mt19937 random(seed);
    for (char& c : bytes)
        c = char(random());
    return bytes;
}
bool WriteManyBlockStore(const char* path)
{
    KVFS_Store* store = KVFS_CreateWithBlockSize(path, 1024);
    if (!store)
        return false;
    KVFS_File* files[4];
    const char* names[4] = {"a", "b", "c", "d"};
    for (int i = 0; i < 4; ++i)
        files[i] = KVFS_CreateFile(store, names[i]);
    const std::string a = OpsPattern(66 * 1016 + 300, 31);
    const std::string b = OpsPattern(5000, 32);
    size_t atA = 0, atB = 0;
    while (atA < a.size()) {
        const size_t n = std::min<size_t>(700, a.size() - atA);
        KVFS_Write(files[0], a.data() + atA, int64_t(n));
        atA += n;
        if (atB < b.size()) {
            const size_t m = std::min<size_t>(100, b.size() - atB);
            KVFS_Write(files[1], b.data() + atB, int64_t(m));
            atB += m;
        }
        if (atA % 7000 == 0)
            KVFS_FlushFile(files[0]);
    }
    KVFS_Write(files[2], "third", 5);
    KVFS_Seek(files[0], 500);
    const std::string rewrite = OpsPattern(1500, 33);
    KVFS_Write(files[0], rewrite.data(), int64_t(rewrite.size()));
    for (KVFS_File* file : files) {
        KVFS_FlushFile(file);
        KVFS_FreeFile(file);
    }
    KVFS_Close(store);
    return true;
}

std::string CorpusFile(const char* name)
{
    return ReadFileBytes(std::string(FSCV_TEST_SOURCE_DIR) + "/corpus/block_store/" + name);
}

} // namespace

// The writer stores only what changes (headers, entries, new bytes) instead
// of whole blocks; the rest of a new block is a hole that reads as zeros. The
// files it writes are byte for byte those the whole-block writer wrote, so
// either version opens the other's stores.
TEST(KVFS_Store, StoresWrittenNowHoldTheSameBytesAsStoresWrittenBefore)
{
    TempDir dir;
    EXPECT_TRUE(MakeSmallStore(dir.File("small.kvfs")) == CorpusFile("sound.kvfs"));
    const std::string path = dir.File("many.kvfs");
    ASSERT_TRUE(WriteManyBlockStore(path.c_str()));
    const std::string now = ReadFileBytes(path);
    const std::string before = CorpusFile("written_before_many_blocks.kvfs");
    ASSERT_EQ(now.size(), before.size());
    EXPECT_TRUE(now == before) << "first difference at byte "
                               << std::mismatch(now.begin(), now.end(), before.begin()).first
                                      - now.begin();

    // A store written before reads and grows with the writer of now.
    WriteFileBytes(path, before);
    StorePtr store(KVFS_Open(path.c_str()));
    ASSERT_TRUE(store);
    FilePtr a(KVFS_OpenFile(store.get(), "a"));
    ASSERT_TRUE(a);
    std::string expected = OpsPattern(66 * 1016 + 300, 31);
    expected.replace(500, 1500, OpsPattern(1500, 33));
    ASSERT_EQ(KVFS_FileSize(a.get()), int64_t(expected.size()));
    EXPECT_TRUE(ReadString(a.get(), int64_t(expected.size())) == expected);
    ASSERT_TRUE(WriteString(a.get(), "grown"));
    a.reset();
    FilePtr d(KVFS_OpenFile(store.get(), "d"));
    ASSERT_TRUE(d);
    EXPECT_EQ(KVFS_FileSize(d.get()), 0);
    d.reset();
    store.reset();
    StorePtr reopened(KVFS_OpenReadOnly(path.c_str()));
    FilePtr again(KVFS_OpenFile(reopened.get(), "a"));
    ASSERT_TRUE(again);
    EXPECT_TRUE(ReadString(again.get(), int64_t(expected.size()) + 5) == expected + "grown");
}
