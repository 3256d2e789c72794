/*
 * Tests KVFS_wxStream, a single object that acts as both wxInputStream and wxOutputStream over a
 * named file inside a KVFS store. The fixture gives each test a new store in its own temporary
 * directory, and most tests fill it through the write side before reading back through the read
 * side. A stream borrows the store pointer, so the store has to outlive the stream's use of it.
 * The cases cover seeking, name limits, end of data, streams with no file, locking and use by
 * wxWidgets' own readers and writers.
 */
#include "video/KVFS_wxStream.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <wx/datstrm.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/log.h>

#include <memory>
#include <string>

using fscv::test::ReadFileBytes;
using fscv::test::TempDir;

namespace {

struct StoreCloser
{
    void operator()(KVFS_Store* store) const { KVFS_Close(store); }
};
using StorePtr = std::unique_ptr<KVFS_Store, StoreCloser>;

class KVFS_wxStreamTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // Being a function-local static, the toolkit is initialised once and stays up until the
        // process exits, even if the suite is set up again.
        static wxInitializer toolkit;
        // wxImage takes ownership of the handler; the lookup avoids registering a second one.
        if (!wxImage::FindHandler(wxBITMAP_TYPE_JPEG))
            wxImage::AddHandler(new wxJPEGHandler);
    }
    void SetUp() override
    {
        m_path = m_dir.File("stream.kvfs");
        m_store.reset(KVFS_Create(m_path.c_str()));
        ASSERT_TRUE(m_store);
    }
    // A file of `size` bytes 0, 1, 2, ... written and closed through a stream.
    void MakeFile(const wxString& name, int size)
    {
        KVFS_wxStream stream;
        // A failed ASSERT here leaves only this helper, not the calling test, so callers assert
        // their own OpenRead afterwards.
        ASSERT_TRUE(stream.OpenWrite(m_store.get(), name));
        for (int i = 0; i < size; ++i)
            stream.PutC(char(i));
        ASSERT_TRUE(stream.Close());
    }

    // Members are destroyed in reverse order, so the store is closed before its directory object
    // goes away.
    TempDir m_dir;
    std::string m_path;
    StorePtr m_store;
};

} // namespace

TEST_F(KVFS_wxStreamTest, SeeksFollowTheToolkitFromEveryOrigin)
{
    MakeFile("f", 100);
    KVFS_wxStream stream;
    ASSERT_TRUE(stream.OpenRead(m_store.get(), "f"));
    wxInputStream& in = stream;
    wxOutputStream& out = stream;
    struct Case
    {
        wxFileOffset offset;
        wxSeekMode mode;
        wxFileOffset expected; // new position, or wxInvalidOffset
    };
    // Rows depend on their order, because wxFromCurrent starts from the last successful seek: 10 +
    // 5 gives 15, then 15 - 16 would be -1 and is refused. Offset 100, just past the last byte, is
    // valid, but 101 is not.
    const Case cases[] = {
        {0, wxFromEnd, 100},
        {-10, wxFromEnd, 90},
        {1, wxFromEnd, wxInvalidOffset},
        {10, wxFromStart, 10},
        {5, wxFromCurrent, 15},
        {-16, wxFromCurrent, wxInvalidOffset},
        {-1, wxFromStart, wxInvalidOffset},
        {101, wxFromStart, wxInvalidOffset},
        {100, wxFromStart, 100},
    };
    wxFileOffset position = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.offset << " mode " << int(c.mode));
        EXPECT_EQ(in.SeekI(c.offset, c.mode), c.expected);
        if (c.expected != wxInvalidOffset)
            position = c.expected;
        EXPECT_EQ(in.TellI(), position);  // a failed seek leaves the position
        EXPECT_EQ(out.TellO(), position); // one position for both sides
    }
    EXPECT_EQ(out.SeekO(42), 42);
    // Each byte equals its own offset, so reading 42 proves that SeekO also moved the read side.
    EXPECT_EQ(in.GetC(), 42);
}

TEST_F(KVFS_wxStreamTest, NamesOfMoreThan255CharactersAreRefusedWithoutTouchingTheStore)
{
    const std::string before = ReadFileBytes(m_path);
    KVFS_wxStream stream;
    EXPECT_FALSE(stream.OpenWrite(m_store.get(), wxString(std::string(256, 'n'))));
    EXPECT_FALSE(stream.IsOk());
    EXPECT_EQ(ReadFileBytes(m_path), before);
    EXPECT_FALSE(stream.OpenRead(nullptr, "f"));
    // 255 characters is the longest accepted name, and the refused attempts above leave the same
    // stream object usable.
    EXPECT_TRUE(stream.OpenWrite(m_store.get(), wxString(std::string(255, 'n'))));
    EXPECT_TRUE(stream.Close());
    EXPECT_TRUE(stream.OpenRead(m_store.get(), wxString(std::string(255, 'n'))));
}

TEST_F(KVFS_wxStreamTest, AShortReadCountsWhatCameAndSignalsTheEnd)
{
    MakeFile("f", 100);
    KVFS_wxStream stream;
    ASSERT_TRUE(stream.OpenRead(m_store.get(), "f"));
    wxInputStream& in = stream;
    ASSERT_EQ(in.SeekI(95), 95);
    char buffer[8];
    // Only offsets 95 to 99 remain, so a request for 8 bytes yields 5.
    in.Read(buffer, sizeof buffer);
    EXPECT_EQ(in.LastRead(), 5u);
    EXPECT_TRUE(in.Eof());
    EXPECT_EQ(in.TellI(), 100);
    EXPECT_EQ(in.SeekI(0), 0); // a seek clears the end state
    EXPECT_FALSE(in.Eof());
    // A consumer looping on Eof() ends.
    int bytes = 0;
    // Thirty-three reads of 3 bytes give 99, and the next gets 1 and sets the end state. The 1000
    // cap stops a stream that keeps delivering bytes without ever signalling the end.
    while (!in.Eof() && bytes < 1000) {
        in.Read(buffer, 3);
        bytes += int(in.LastRead());
    }
    EXPECT_EQ(bytes, 100);
}

TEST_F(KVFS_wxStreamTest, WithoutAFileEverythingIsRefusedQuietly)
{
    KVFS_wxStream stream;
    EXPECT_TRUE(stream.Close()); // never opened
    wxInputStream& in = stream;
    wxOutputStream& out = stream;
    EXPECT_EQ(stream.GetLength(), wxInvalidOffset);
    EXPECT_EQ(stream.GetSize(), 0u);
    EXPECT_EQ(in.TellI(), wxInvalidOffset);
    EXPECT_EQ(out.SeekO(0), wxInvalidOffset);
    char buffer[4] = {};
    in.Read(buffer, 4);
    EXPECT_EQ(in.LastRead(), 0u);
    out.Write(buffer, 4);
    EXPECT_EQ(out.LastWrite(), 0u);
    stream.Lock(); // no file: nothing to lock
    stream.Unlock();
}

TEST_F(KVFS_wxStreamTest, UnlockReleasesWhatLockTookEvenAfterClose)
{
    MakeFile("f", 10);
    KVFS_wxStream stream;
    ASSERT_TRUE(stream.OpenRead(m_store.get(), "f"));
    // The mutex belongs to the store, so its depth can still be checked once the stream is closed.
    rzMutex* mutex = KVFS_StoreMutex(m_store.get());
    stream.Lock();
    EXPECT_EQ(mutex->GetDepth(), 1);
    stream.Close();
    stream.Unlock();
    EXPECT_EQ(mutex->GetDepth(), 0);
    stream.Unlock(); // unmatched: ignored
    EXPECT_EQ(mutex->GetDepth(), 0);
}

TEST_F(KVFS_wxStreamTest, ToolkitDataStreamsAndJpegImagesRoundTrip)
{
    {
        KVFS_wxStream stream;
        ASSERT_TRUE(stream.OpenWrite(m_store.get(), "data"));
        wxDataOutputStream data(stream);
        data.Write32(0xDEADBEEF);
        data.WriteDouble(2.5);
        data.WriteString("frames");
        ASSERT_TRUE(stream.Close());
    }
    wxImage picture(64, 48);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
            picture.SetRGB(x, y, 200, (unsigned char)(y * 4), 30);
    {
        KVFS_wxStream stream;
        ASSERT_TRUE(stream.OpenWrite(m_store.get(), "jpeg"));
        ASSERT_TRUE(picture.SaveFile(static_cast<wxOutputStream&>(stream), wxBITMAP_TYPE_JPEG));
        ASSERT_TRUE(stream.Close());
    }
    // Reading through a second handle opened from the path shows that the closed streams' data
    // reached the store file.
    StorePtr reopened(KVFS_Open(m_path.c_str()));
    KVFS_wxStream stream;
    ASSERT_TRUE(stream.OpenRead(reopened.get(), "data"));
    wxDataInputStream data(stream);
    EXPECT_EQ(data.Read32(), 0xDEADBEEFu);
    EXPECT_EQ(data.ReadDouble(), 2.5);
    EXPECT_EQ(data.ReadString(), "frames");

    // Opens the next file on the same stream without closing "data" first.
    ASSERT_TRUE(stream.OpenRead(reopened.get(), "jpeg"));
    wxImage decoded;
    ASSERT_TRUE(decoded.LoadFile(static_cast<wxInputStream&>(stream), wxBITMAP_TYPE_JPEG));
    ASSERT_EQ(decoded.GetSize(), picture.GetSize());
    // JPEG is lossy, so colours are compared within 12; green at row 40 was written as 40 * 4 =
    // 160.
    EXPECT_NEAR(decoded.GetRed(10, 40), 200, 12);
    EXPECT_NEAR(decoded.GetGreen(10, 40), 160, 12);
}
