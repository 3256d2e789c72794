// Replays the saved inputs of tests/corpus through every reader of untrusted
// bytes: the sweep frame assembler, the device packet parser, each data-file
// reader, the block store and the video store. The corpus holds a sound
// sample of each input and the damaged files that once made a reader lose or
// overwrite data; every one must give a clean result, and a write after
// reading must leave what could be read before as it was. New finds of a
// fuzzing campaign go into the folder of their reader (scripts/fuzz runs the
// block store's fuzz target on tests/corpus/block_store).

#include "link/protocol/VornFraming.h"
#include "link/protocol/VornPacket.h"
#include "storage/files/CharSeparatedValueDataFile.h"
#include "storage/files/FSCV_BinaryFile.h"
#include "storage/files/FSCV_TSV_File.h"
#include "storage/files/FSCV_TarheelFile.h"
#include "tests/support/BlockStoreScript.h"
#include "tests/support/TempDir.h"
#include "video/KVFS_Store.h"
#include "video/MJPGVideoStore.h"
#include "voltammetry/SweepFrameAssembler.h"

#include <gtest/gtest.h>
#include <wx/init.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

using fscv::test::ReadFileBytes;
using fscv::test::TempDir;
using fscv::test::WriteFileBytes;

namespace {

// The name serves for failure messages and, in the stream tests, tells by its prefix what the
// input must yield.
struct CorpusFile
{
    std::string name;
    std::string bytes;
};

// Every file of tests/corpus/<reader>, in name order.
std::vector<CorpusFile> Corpus(const std::string& reader)
{
    const std::filesystem::path folder =
        std::filesystem::path(FSCV_TEST_SOURCE_DIR) / "corpus" / reader;
    std::vector<CorpusFile> files;
    // The iterator throws if the folder does not exist, and it gives the entries in no defined
    // order, hence the sort below.
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.is_regular_file())
            files.push_back(
                {entry.path().filename().string(), ReadFileBytes(entry.path().string())});
    std::sort(files.begin(), files.end(),
              [](const CorpusFile& a, const CorpusFile& b) { return a.name < b.name; });
    return files;
}

const uint8_t* BytesOf(const std::string& text)
{
    // A view and not a copy: it holds only while the string lives and is not changed.
    return reinterpret_cast<const uint8_t*>(text.data());
}

// ---------------------------------------------------------------------------
// Streams

TEST(CorpusReplay, SweepFrameAssembler)
{
    const std::vector<CorpusFile> corpus = Corpus("sweep_frames");
    ASSERT_FALSE(corpus.empty());
    for (const CorpusFile& input : corpus) {
        SCOPED_TRACE(input.name);
        // One byte, 7, 1000 and the whole input, so that frame boundaries fall at many places
        // within a piece. For an empty input the last size is 0, but the feeding loop then does
        // not run at all.
        for (size_t chunk : {size_t(1), size_t(7), size_t(1000), input.bytes.size()}) {
            uint64_t published = 0;
            // Runs during Append. An ASSERT that fails here leaves only this callback, and the
            // feeding goes on.
            SweepFrameAssembler assembler([&](const DecodedSweep& sweep) {
                ++published;
                // A frame with no samples is never published; codes past the count are 0.
                EXPECT_GT(sweep.sampleCount, 0);
                ASSERT_LE(sweep.sampleCount, 1000);
                for (int k = sweep.sampleCount; k < 1000; ++k)
                    ASSERT_EQ(sweep.codes[k], 0) << "code " << k << " of " << sweep.sampleCount;
            });
            for (size_t at = 0; at < input.bytes.size(); at += chunk)
                assembler.Append(BytesOf(input.bytes) + at,
                                 std::min(chunk, input.bytes.size() - at));
            // A sweep takes a whole frame of bytes, so the input size divided by the frame size is
            // the most that can be published. More would mean that bytes were used twice.
            EXPECT_LE(published, input.bytes.size() / SweepFrame::kFrameSize);
            EXPECT_EQ(assembler.GetStatistics().frames, published);
            // rfind with position 0 tests for a prefix. Inputs with these names must yield a sweep
            // however they are cut into pieces.
            if (input.name.rfind("one_frame", 0) == 0 || input.name.rfind("stream", 0) == 0) {
                EXPECT_GT(published, 0u) << "chunks of " << chunk;
            }
        }
    }
}

TEST(CorpusReplay, DevicePacketParser)
{
    const std::vector<CorpusFile> corpus = Corpus("vorn_frames");
    ASSERT_FALSE(corpus.empty());
    for (const CorpusFile& input : corpus) {
        SCOPED_TRACE(input.name);
        // Both variants parse every input. For the one that is not its own, the parser must only
        // stay within its bounds; no packets are required.
        for (VornProtocolVariant variant : {VornProtocol_Generic, VornProtocol_Sensor}) {
            int packets = 0;
            const size_t used = ParseVornFrames(BytesOf(input.bytes), input.bytes.size(), variant,
                                                [&](const VornPacket& packet) {
                                                    ++packets;
                                                    EXPECT_LT(packet.length, VornPacket::kDataSize);
                                                });
            EXPECT_LE(used, input.bytes.size());
            // The stream saved for a variant holds good packets of it.
            const bool own =
                (variant == VornProtocol_Generic) == (input.name.rfind("generic", 0) == 0);
            // Keeps the test from passing with a parser that finds nothing.
            if (own) {
                EXPECT_GT(packets, 0);
            }
            // Fed byte by byte, keeping what the parser leaves for later.
            std::string pending;
            // Imitates a slow link: the parser sees all pending bytes again after each new one and
            // reports how many it is done with.
            for (char c : input.bytes) {
                pending += c;
                const size_t consumed = ParseVornFrames(BytesOf(pending), pending.size(), variant,
                                                        [](const VornPacket&) {});
                ASSERT_LE(consumed, pending.size());
                pending.erase(0, consumed);
                // Bounds what the parser may leave waiting. Without such a bound, noise that never
                // completes a frame would make a reader's buffer grow for as long as data comes
                // in.
                ASSERT_LE(pending.size(),
                          size_t(VornFrame::kMaxFrameSpan + VornFrame::kBinaryHeaderSize + 4));
            }
        }
    }
}

// ---------------------------------------------------------------------------
// Data files

class CorpusFileReplay : public ::testing::Test
{
protected:
    // Has to stay above m_path, whose initializer calls it; members are initialized in the order
    // of their declaration.
    TempDir m_dir;
    std::string m_path = m_dir.File("replayed");
};

TEST_F(CorpusFileReplay, RecordingFile)
{
    const std::vector<CorpusFile> corpus = Corpus("fscv");
    ASSERT_FALSE(corpus.empty());
    for (const CorpusFile& input : corpus) {
        SCOPED_TRACE(input.name);
        WriteFileBytes(m_path, input.bytes);
        FSCV_BinaryFile file;
        // A refused file must come with an error text and stay byte for byte as it was.
        if (!file.Open(m_path)) {
            EXPECT_FALSE(file.GetLastError().empty());
            EXPECT_TRUE(ReadFileBytes(m_path) == input.bytes);
            continue;
        }
        const uint64_t recordStart = uint64_t(file.GetRecordOffset());
        // Computed in 64 bits, because a damaged header can give a count and a size whose product
        // does not fit in 32.
        const uint64_t used = recordStart + uint64_t(file.GetRecordCount()) * file.GetRecordSize();
        if (file.GetRecordCount() > 0) {
            ASSERT_LE(used, input.bytes.size());
        }
        ComplexArray sweep;
        // The count the reader reports is a promise: each record below it must be readable.
        for (uint32_t k = 0; k < file.GetRecordCount(); ++k)
            EXPECT_TRUE(file.ReadRecord(k, sweep)) << k;
        // The result is not checked, since a damaged file may have no usable times. The call only
        // has to return.
        file.SeekTime(file.GetStartTime(), sweep);

        // An append adds one record after the kept ones, or nothing at all.
        const float one = 1.0f;
        const bool appended = file.AppendSamples(&one, 1, rzHighTime(1800000000, 0.0));
        if (!appended) {
            EXPECT_FALSE(file.GetLastError().empty());
        }
        file.Close();
        // At most one record more: never a file grown to where a damaged header points.
        ASSERT_LE(std::filesystem::file_size(m_path), input.bytes.size() + file.GetRecordSize());
        const std::string after = ReadFileBytes(m_path);
        // Compares just the bytes from the first record to the end of the last kept one. The
        // header may change with an append, and the new record may cover left-over bytes behind
        // the kept ones. With no records the range is empty and the comparison holds.
        if (appended) {
            EXPECT_TRUE(after.compare(size_t(recordStart), size_t(used - recordStart), input.bytes,
                                      size_t(recordStart), size_t(used - recordStart))
                        == 0)
                << "stored records changed";
        }
        if (!appended) {
            EXPECT_TRUE(after == input.bytes) << "a refused append changed the file";
        }
    }
}

TEST_F(CorpusFileReplay, TextAndTarheelFiles)
{
    for (const CorpusFile& input : Corpus("tsv")) {
        SCOPED_TRACE(input.name);
        WriteFileBytes(m_path, input.bytes);
        FSCV_TSV_File file;
        if (!file.Read(m_path)) {
            EXPECT_FALSE(file.GetLastError().empty());
            continue;
        }
        // Every column must be as long as the row count says, or a caller going through the rows
        // would run past a short one.
        for (const ComplexArray& column : file.GetAllColumns())
            EXPECT_EQ(column.GetCount(), uint32_t(file.GetRowCount()));
    }
    for (const CorpusFile& input : Corpus("tarheel")) {
        SCOPED_TRACE(input.name);
        WriteFileBytes(m_path, input.bytes);
        FSCV_TarheelFile file;
        if (!file.Read(m_path)) {
            EXPECT_FALSE(file.GetLastError().empty());
            continue;
        }
        // The data offset plus 2 * samples bytes for each sweep must fit in the file. The sum is
        // done in 64 bits so that a large count from a damaged header cannot wrap to a small one.
        EXPECT_LE(uint64_t(file.GetDataOffset())
                      + uint64_t(file.GetSweepCount()) * 2 * uint64_t(file.GetSamplesPerSweep()),
                  input.bytes.size());
    }
    for (const CorpusFile& input : Corpus("csv")) {
        SCOPED_TRACE(input.name);
        WriteFileBytes(m_path, input.bytes);
        CharSeparatedValueDataFile file;
        if (!file.Open(m_path)) {
            EXPECT_FALSE(file.GetLastError().empty());
            continue;
        }
        // The same rule for text with fixed row lengths: all counted rows lie within the file.
        EXPECT_LE(file.GetRowsOffset() + uint64_t(file.GetRowCount()) * file.GetRowLength(),
                  input.bytes.size());
        // Called only to see that it copes with whatever rows were accepted; the value is not
        // judged.
        file.GetMeanInterval();
        EXPECT_TRUE(file.Close());
    }
}

// ---------------------------------------------------------------------------
// Block store and video store

struct StoreCloser
{
    // unique_ptr does not call its deleter for a null pointer, so a store that failed to open is
    // not passed to KVFS_Close.
    void operator()(KVFS_Store* store) const { KVFS_Close(store); }
};
using StorePtr = std::unique_ptr<KVFS_Store, StoreCloser>;

// What each named file of a store reads, up to the first error.
std::vector<std::string> ReadableContents(const std::string& path,
                                          const std::vector<std::string>& names)
{
    std::vector<std::string> contents;
    // Opened read-only, because this is the measurement taken before and after a write.
    StorePtr store(KVFS_OpenReadOnly(path.c_str()));
    for (const std::string& name : names) {
        std::string bytes;
        // A store or file that does not open gives an empty string, so the result has one entry
        // per name and both measurements line up by index.
        KVFS_File* file = store ? KVFS_OpenFile(store.get(), name.c_str()) : nullptr;
        if (file) {
            char buffer[4096];
            // Zero at the end of the file and a negative error code both stop the loop, and what
            // was read until then is kept.
            for (int64_t n; (n = KVFS_Read(file, buffer, sizeof buffer)) > 0;)
                bytes.append(buffer, size_t(n));
            // Freed before the store, which closes when the function returns.
            KVFS_FreeFile(file);
        }
        contents.push_back(bytes);
    }
    return contents;
}

void ExpectStillReadable(const std::vector<std::string>& before,
                         const std::vector<std::string>& after)
{
    // The earlier contents only have to be a prefix of the later ones, since the test itself may
    // have appended. A file that was empty or unreadable before therefore sets no condition. Both
    // vectors must come from the same list of names.
    for (size_t i = 0; i < before.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_GE(after[i].size(), before[i].size()) << "bytes that read before are gone";
        EXPECT_TRUE(after[i].compare(0, before[i].size(), before[i]) == 0)
            << "bytes that read before changed";
    }
}

TEST_F(CorpusFileReplay, BlockStore)
{
    const std::vector<std::string> names = {"a", "b"};
    const std::vector<CorpusFile> corpus = Corpus("block_store");
    ASSERT_FALSE(corpus.empty());
    for (const CorpusFile& input : corpus) {
        SCOPED_TRACE(input.name);
        WriteFileBytes(m_path, input.bytes);
        const std::vector<std::string> before = ReadableContents(m_path, names);
        {
            // The block closes the store before the contents are read a second time, so the
            // comparison sees what reached the file.
            StorePtr store(KVFS_Open(m_path.c_str()));
            if (!store)
                continue;
            for (const std::string& name : names) {
                int result = KVFS_OK;
                KVFS_File* file = KVFS_OpenFile(store.get(), name.c_str(), &result);
                if (!file) {
                    // A name the store does not hold is an ordinary answer and needs no text;
                    // other failures must explain themselves.
                    if (result != KVFS_ENOTFOUND) {
                        EXPECT_FALSE(KVFS_GetErrorText(store.get()).empty());
                    }
                    continue;
                }
                // An append goes to the end or nowhere.
                if (KVFS_Seek(file, KVFS_FileSize(file)) == KVFS_OK)
                    KVFS_Write(file, "appended", 8);
                else
                    EXPECT_FALSE(KVFS_GetErrorText(store.get()).empty());
                KVFS_FlushFile(file);
                KVFS_FreeFile(file);
            }
            // A new file needs space of its own. If the store misjudged which blocks of a damaged
            // file are in use, these 3000 bytes would land on data of a or b and the comparison
            // below would show it. Whether c itself was stored is not checked.
            KVFS_File* added = KVFS_CreateFile(store.get(), "c");
            if (added) {
                // The temporary string lives until the end of the whole call, so the pointer stays
                // valid while it is written.
                KVFS_Write(added, std::string(3000, 'c').data(), 3000);
                KVFS_FlushFile(added);
                KVFS_FreeFile(added);
            }
        }
        ExpectStillReadable(before, ReadableContents(m_path, names));
    }
}

// The block store's fuzz target on every saved input: stores as they are (run with its
// standard steps) and scripts of steps, among them the damaged stores that once lost
// acknowledged writes. Nothing the store acknowledged may be lost.
TEST_F(CorpusFileReplay, BlockStoreKeepsEveryAcknowledgedWrite)
{
    const std::vector<CorpusFile> corpus = Corpus("block_store");
    ASSERT_FALSE(corpus.empty());
    // Summed over all inputs and checked at the end, so that a run in which no input led to any
    // step does not pass.
    int steps = 0;
    for (const CorpusFile& input : corpus) {
        const fscv::test::BlockStoreRunResult result =
            fscv::test::RunBlockStoreInput(BytesOf(input.bytes), input.bytes.size(), m_path);
        EXPECT_TRUE(result.ok) << input.name << ": " << result.failure;
        steps += result.steps;
    }
    EXPECT_GT(steps, 0);
}

TEST_F(CorpusFileReplay, VideoStore)
{
    // Static, so the toolkit that the images need is started once and stays up until the process
    // ends.
    static wxInitializer toolkit;
    const std::vector<CorpusFile> corpus = Corpus("video_store");
    ASSERT_FALSE(corpus.empty());
    for (const CorpusFile& input : corpus) {
        SCOPED_TRACE(input.name);
        WriteFileBytes(m_path, input.bytes);
        // The store files compared byte for byte around the write, in addition to the frame count
        // taken through MJPGVideoStore.
        const std::vector<std::string> names = {"video_frames", "video_index"};
        const std::vector<std::string> before = ReadableContents(m_path, names);
        // Both values outlive the block, since the check after reopening depends on them. They
        // stay 0 and false when the video cannot be opened for reading or writing.
        int64_t framesBefore = 0;
        bool acknowledged = false;
        {
            StorePtr store(KVFS_Open(m_path.c_str()));
            if (!store)
                continue;
            MJPGVideoStore video;
            if (video.OpenForReading(store.get(), "video")) {
                framesBefore = video.GetFrameCount();
                wxImage image;
                // The results are ignored, because a frame in a damaged store may not decode.
                // Trying each one only has to end without harm.
                for (int64_t i = 0; i < framesBefore; ++i)
                    video.ShowFrame(i, image);
                video.SeekTime(video.GetFirstFrameTime(), image);
            }
            // The same object is opened again for writing, so the reading is closed first, whether
            // or not it had succeeded.
            video.Close();
            wxImage frame(16, 16);
            // Two outcomes are accepted: the video opens and takes the frame, or it is refused
            // with an error text. Opening and then losing the frame is a failure.
            if (video.OpenForWriting(store.get(), "video")) {
                acknowledged = video.AppendFrame(frame, rzHighTime(1400000100, 0.0));
                EXPECT_TRUE(acknowledged);
            } else
                EXPECT_FALSE(video.GetErrorText().empty());
            video.Close();
        }
        ExpectStillReadable(before, ReadableContents(m_path, names));
        // A new read-only handle with a new MJPGVideoStore, so nothing remembered from the writing
        // can stand in for what is in the file.
        StorePtr store(KVFS_OpenReadOnly(m_path.c_str()));
        ASSERT_TRUE(store);
        MJPGVideoStore video;
        // With no frames before and none acknowledged there is nothing to keep, and the recording
        // may be unreadable.
        if (framesBefore > 0 || acknowledged) {
            ASSERT_TRUE(video.OpenForReading(store.get(), "video"))
                << "an acknowledged recording is unreadable";
            // With 3 frames before and one acknowledged, at least 4 must be found. More is
            // allowed, since opening for writing may bring back frames that reading alone did not
            // count.
            EXPECT_GE(video.GetFrameCount(), framesBefore + (acknowledged ? 1 : 0))
                << "recorded frames were lost";
        }
    }
}

} // namespace
