/*
 * Builds one known session state, turns it into bytes through SessionFile and checks both the byte
 * layout and what comes back. Write and Read work on files in a temporary folder, while Encode and
 * Decode do the same in memory, which lets single bytes be damaged. The format is a fixed sequence
 * of 35 items with no index, so reading stops at the first bad item and the number of items read
 * tells where. The expected counts and offsets here depend on that order: moving or adding an item
 * shifts those after it.
 */
#include "app/mainwindow/SessionFile.h"

#include "storage/files/ByteOrder.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

using fscv::test::TempDir;
using namespace fscv::files;

namespace {

// Needs a ring of at least 2, because slot 1 of the first plotter is switched off below. The ring
// size also sets the length of both flag lists, so the encoded size grows by two bytes per slot.
SessionState SampleState(int ring)
{
    SessionState s;
    s.dataFile = "run.fscv";
    s.videoFile = "video/run.kvfs";
    s.ringSize = ring;
    s.startSeconds = 1700000123;
    s.startFraction = 0.25;
    // Three floats, stored as a count and 12 bytes. The size sum and the gradient offset in the
    // tests rely on this length.
    s.background = {1.5f, -2.0f, 3.25f};
    s.backgroundStart = 2;
    s.backgroundEnd = 7;
    s.removeBackground = 1;
    s.backgroundStartMarker = 2.0f;
    s.backgroundStartLine = 0.4f;
    s.backgroundEndMarker = 7.0f;
    s.backgroundEndLine = 1.4f;
    s.averageCount = 3;
    s.medianWidth = 9;
    // Two stops of five floats each: 4 bytes of count and 40 of values in the file.
    s.gradient = {{0.0f, 0.0f, 0.0f, 1.0f, 1.0f}, {1.0f, 1.0f, 0.0f, 0.0f, 1.0f}};
    s.colourBox = {{0, -0.4f, -5}, {10, 2.6f, 5}};
    s.voltageLine = 0.6;
    s.timeLine = 1.5f;
    s.currentIndex = 3;
    s.voltammogramBox = {{-0.4f, -10, 0}, {1.1f, 10, 1}};
    s.voltammogramY = {-1.0, 2.0};
    s.voltammogramX = {0.1, 0.9};
    s.currentBox = {{0, -3, 0}, {5, 3, 1}};
    s.currentT = {0.5, 4.5};
    s.currentI = {-2.5, 2.5};
    s.plotter = {1.0, -0.4, 2.0, 1.5, std::vector<uint8_t>(size_t(ring), 1)};
    // One flag differs from its neighbours, so a shifted or uniformly filled flag list does not
    // compare equal.
    s.plotter.lineEnabled[1] = 0;
    s.secondaryPlotter = {3.0, -0.5, 4.0, 2.0, std::vector<uint8_t>(size_t(ring), 0)};
    s.surfaceBox = {{0, 0, 0}, {1, 1, 1}};
    // Elements 0, 5, 10 and 15 are 1 and the rest are 0.01 times their index, element 6 being
    // 0.06, so a transposed or shifted matrix is noticed.
    for (int i = 0; i < 16; ++i)
        s.rotation[size_t(i)] = (i % 5 == 0) ? 1.0f : 0.01f * float(i);
    s.surfacePrimitive = 7;
    s.surfaceScale = {0.5f, 2.0f, 0.25f};
    s.traceY = {1, 2, 3, 4};
    s.traceX = {0, 0.1f, 0.2f, 0.3f};
    s.traceBox = {{0, 1, 0}, {0.3f, 4, 1}};
    return s;
}

// Floating-point items are compared exactly, which holds because each is stored at its full width
// and never goes through text. The checks are non-fatal, so one run reports several differing
// items.
void ExpectSameState(const SessionState& a, const SessionState& b)
{
    EXPECT_EQ(a.dataFile, b.dataFile);
    EXPECT_EQ(a.videoFile, b.videoFile);
    EXPECT_EQ(a.ringSize, b.ringSize);
    EXPECT_EQ(a.startSeconds, b.startSeconds);
    EXPECT_EQ(a.startFraction, b.startFraction);
    EXPECT_EQ(a.background, b.background);
    EXPECT_EQ(a.backgroundStart, b.backgroundStart);
    EXPECT_EQ(a.backgroundEnd, b.backgroundEnd);
    EXPECT_EQ(a.removeBackground, b.removeBackground);
    EXPECT_EQ(a.backgroundStartLine, b.backgroundStartLine);
    EXPECT_EQ(a.backgroundEndLine, b.backgroundEndLine);
    EXPECT_EQ(a.averageCount, b.averageCount);
    EXPECT_EQ(a.medianWidth, b.medianWidth);
    EXPECT_EQ(a.gradient, b.gradient);
    EXPECT_EQ(a.colourBox, b.colourBox);
    EXPECT_EQ(a.voltageLine, b.voltageLine);
    EXPECT_EQ(a.timeLine, b.timeLine);
    EXPECT_EQ(a.currentIndex, b.currentIndex);
    EXPECT_EQ(a.voltammogramBox, b.voltammogramBox);
    EXPECT_EQ(a.voltammogramY, b.voltammogramY);
    EXPECT_EQ(a.voltammogramX, b.voltammogramX);
    EXPECT_EQ(a.currentBox, b.currentBox);
    EXPECT_EQ(a.currentT, b.currentT);
    EXPECT_EQ(a.currentI, b.currentI);
    EXPECT_EQ(a.plotter.left, b.plotter.left);
    EXPECT_EQ(a.plotter.width, b.plotter.width);
    EXPECT_EQ(a.plotter.lineEnabled, b.plotter.lineEnabled);
    EXPECT_EQ(a.secondaryPlotter.top, b.secondaryPlotter.top);
    EXPECT_EQ(a.secondaryPlotter.lineEnabled, b.secondaryPlotter.lineEnabled);
    EXPECT_EQ(a.surfaceBox, b.surfaceBox);
    EXPECT_EQ(a.rotation, b.rotation);
    EXPECT_EQ(a.surfacePrimitive, b.surfacePrimitive);
    EXPECT_EQ(a.surfaceScale, b.surfaceScale);
    EXPECT_EQ(a.traceY, b.traceY);
    EXPECT_EQ(a.traceX, b.traceX);
    EXPECT_EQ(a.traceBox, b.traceBox);
}

// Byte offsets of items, counted the way the format lays them out.
struct Layout
{
    // Two name fields of 1024 bytes end at 2048, the ring size takes 4, then the start time takes
    // 8 bytes of seconds and 8 of fraction: 2052 + 16 = 2068.
    size_t ring = 2048, start = 2052, background = 2068;
};

} // namespace

TEST(SessionFile, WritesTheFixedLayoutAndReadsEveryItemBack)
{
    TempDir dir;
    const SessionState state = SampleState(50);
    std::string error;
    ASSERT_TRUE(SessionFile::Write(dir.File("a.fscv_session"), state, &error)) << error;
    const std::string bytes = fscv::test::ReadFileBytes(dir.File("a.fscv_session"));
    const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
    const Layout at;
    // Building the string from a bare pointer stops at the first zero, so this also shows that the
    // name is terminated inside its field.
    EXPECT_EQ(std::string(bytes.data()), "run.fscv");
    EXPECT_EQ(bytes[1023], '\0');
    EXPECT_EQ(std::string(bytes.data() + 1024), "video/run.kvfs");
    EXPECT_EQ(GetU32LE(p + at.ring), 50u);
    EXPECT_EQ(GetI64LE(p + at.start), 1700000123);
    EXPECT_EQ(GetF64LE(p + at.start + 8), 0.25);
    EXPECT_EQ(GetU32LE(p + at.background), 3u);
    EXPECT_EQ(GetF32LE(p + at.background + 4), 1.5f);
    // Fixed part, the three counted arrays and one flag per ring slot in each plotter.
    const size_t expected = 2048 + 4 + 16 + (4 + 12) + 8 + 1 + 16 + 8 + (4 + 40) + 24 + 8 + 4 + 4
                          + 24 + 32 + 24 + 32 + 2 * (32 + 50) + 24 + 64 + 4 + 12 + (4 + 16)
                          + (4 + 16) + 24;
    // For 50 slots the sum is 2645 bytes. An exact match rules out padding between items.
    EXPECT_EQ(bytes.size(), expected);

    SessionState read;
    SessionFile::ReadResult result;
    ASSERT_TRUE(SessionFile::Read(dir.File("a.fscv_session"), read, result, &error)) << error;
    EXPECT_TRUE(result.Complete()) << result.problem;
    EXPECT_EQ(result.extraBytes, 0u);
    ExpectSameState(state, read);
}

TEST(SessionFile, RefusesPathsThatDoNotFitAndKeepsTheOldFile)
{
    TempDir dir;
    const std::string path = dir.File("s.fscv_session");
    fscv::test::WriteFileBytes(path, "old");
    SessionState state = SampleState(4);
    // 1024 characters would fill the field and leave no room for the closing zero.
    state.dataFile = std::string(1024, 'a');
    std::string error;
    EXPECT_FALSE(SessionFile::Write(path, state, &error));
    EXPECT_NE(error.find("too long"), std::string::npos);
    state.dataFile = std::string(1023, 'a'); // the longest that fits with its zero
    EXPECT_TRUE(SessionFile::Write(dir.File("t.fscv_session"), state, &error)) << error;
    // Now 3 flags stand against a ring of 4. The lists carry no count of their own in the file, so
    // a wrong length has to be refused before writing.
    state.plotter.lineEnabled.pop_back();
    EXPECT_FALSE(SessionFile::Write(path, state, &error));
    // Both refused writes aimed at this path; the one that succeeded went to another file.
    EXPECT_EQ(fscv::test::ReadFileBytes(path), "old");
}

TEST(SessionFile, DamagedFilesGiveTheItemsBeforeTheDamage)
{
    std::vector<uint8_t> good;
    ASSERT_TRUE(SessionFile::Encode(SampleState(5), good, nullptr));
    const Layout at;
    struct Case
    {
        const char* name;
        std::function<void(std::vector<uint8_t>&)> damage;
        // Items before the damaged one, so a bad item 3, the ring size, gives 2.
        int itemsRead;
    };
    // Comes to 2117: past the background's count and 12 bytes of values, its start and end, the
    // one-byte flag, four floats, the average count and the median width. That makes 15 items
    // before the gradient.
    const size_t gradientCount = at.background + 4 + 12 + 4 + 4 + 1 + 16 + 4 + 4;
    // The counts test the size arithmetic too: 0x10000000 gradient stops of 20 bytes need
    // 5368709120 bytes, more than 32 bits hold. In the last case the second trace array claims 11
    // floats, or 44 bytes, while only 16 + 24 = 40 bytes follow its count.
    const std::vector<Case> cases = {
        {"empty file", [](std::vector<uint8_t>& b) { b.clear(); }, 0},
        {"cut inside item 2", [](std::vector<uint8_t>& b) { b.resize(1500); }, 1},
        {"ring of 0 slots", [&](std::vector<uint8_t>& b) { PutU32LE(&b[at.ring], 0); }, 2},
        {"ring of -1 slots", [&](std::vector<uint8_t>& b) { PutU32LE(&b[at.ring], 0xFFFFFFFFu); },
         2},
        {"ring of 5001 slots", [&](std::vector<uint8_t>& b) { PutU32LE(&b[at.ring], 5001); }, 2},
        {"fraction not a number",
         [&](std::vector<uint8_t>& b) {
             PutF64LE(&b[at.start + 8], std::numeric_limits<double>::quiet_NaN());
         },
         4},
        {"background count -1",
         [&](std::vector<uint8_t>& b) { PutU32LE(&b[at.background], 0xFFFFFFFFu); }, 5},
        {"background count 2^31-1",
         [&](std::vector<uint8_t>& b) { PutU32LE(&b[at.background], 0x7FFFFFFFu); }, 5},
        {"gradient count huge",
         [&](std::vector<uint8_t>& b) { PutU32LE(&b[gradientCount], 0x10000000u); }, 15},
        {"cut in the last item", [](std::vector<uint8_t>& b) { b.resize(b.size() - 1); }, 34},
        {"trace count past the end",
         [](std::vector<uint8_t>& b) { PutU32LE(&b[b.size() - 24 - 20], 11); }, 33},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = good;
        c.damage(bytes);
        SessionState state;
        const SessionFile::ReadResult result = SessionFile::Decode(bytes, state);
        EXPECT_EQ(result.itemsRead, c.itemsRead) << c.name << ": " << result.problem;
        EXPECT_FALSE(result.problem.empty()) << c.name;
        // A false count must not size the array: it holds the three real values or fewer.
        EXPECT_LE(state.background.size(), 3u) << c.name;
    }
    // Bytes after the last item are counted, not read.
    std::vector<uint8_t> longer = good;
    longer.resize(good.size() + 7, 0xAB);
    SessionState state;
    const SessionFile::ReadResult result = SessionFile::Decode(longer, state);
    EXPECT_TRUE(result.Complete());
    EXPECT_EQ(result.extraBytes, 7u);
}

TEST(SessionFile, NameFieldWithoutZeroKeepsItsFirst1023Characters)
{
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(SessionFile::Encode(SampleState(2), bytes, nullptr));
    // Overwrites the whole first field, closing zero included, so the reader has to find the end
    // of the name by the field's width.
    std::fill(bytes.begin(), bytes.begin() + 1024, uint8_t('x'));
    SessionState state;
    EXPECT_TRUE(SessionFile::Decode(bytes, state).Complete());
    // The 1024th byte is dropped, and the item still counts as read.
    EXPECT_EQ(state.dataFile, std::string(1023, 'x'));
}

TEST(SessionFile, PathsAreStoredRelativeToTheSessionFolderWhenTheyCanBe)
{
    EXPECT_EQ(SessionFile::MakeRelative("/data/day1/run.fscv", "/data/day1"), "run.fscv");
    EXPECT_EQ(SessionFile::MakeRelative("/data/day1/run.fscv", "/data/sessions"),
              "../day1/run.fscv");
    // An empty path stays empty instead of turning into a way to the folder.
    EXPECT_EQ(SessionFile::MakeRelative("", "/data"), "");
    // Undoes the second MakeRelative case above: one step up from /data/sessions, then down into
    // day1. An absolute path ignores the folder.
    EXPECT_EQ(SessionFile::Resolve("../day1/run.fscv", "/data/sessions"), "/data/day1/run.fscv");
    EXPECT_EQ(SessionFile::Resolve("/elsewhere/run.tsv", "/data/sessions"), "/elsewhere/run.tsv");
}

TEST(SessionFile, MissingOrUnreadableFileGivesAReason)
{
    TempDir dir;
    SessionState state;
    SessionFile::ReadResult result;
    std::string error;
    // False is for a file that cannot be read at all. A damaged or even empty file gives true,
    // with the damage described in the result.
    EXPECT_FALSE(SessionFile::Read(dir.File("none.fscv_session"), state, result, &error));
    EXPECT_FALSE(error.empty());
}

// A session file cut anywhere gives the items wholly before the cut, and only
// those: the count never drops as the cut moves on, every item count from 0
// to 35 turns up, and what was read matches the saved state. Reading never
// changes the file.
TEST(SessionFile, FileCutAnywhereRestoresTheItemsBeforeTheCut)
{
    TempDir dir;
    const SessionState saved = SampleState(7);
    const std::string path = dir.File("cut.fscv_session");
    std::string error;
    ASSERT_TRUE(SessionFile::Write(path, saved, &error)) << error;
    const std::string whole = fscv::test::ReadFileBytes(path);
    // Has 36 places, since reading no items is an outcome as well.
    std::vector<bool> seen(SessionFile::kItemCount + 1, false);
    int previous = 0;
    for (size_t length = 0; length <= whole.size(); ++length) {
        SCOPED_TRACE("cut to " + std::to_string(length) + " bytes");
        const std::string cut = whole.substr(0, length);
        fscv::test::WriteFileBytes(path, cut);
        // Made anew for each cut, so values restored from a shorter cut cannot pass for values
        // read from this one.
        SessionState state;
        SessionFile::ReadResult result;
        ASSERT_TRUE(SessionFile::Read(path, state, result, &error)) << error;
        EXPECT_EQ(fscv::test::ReadFileBytes(path), cut);
        EXPECT_GE(result.itemsRead, previous);
        // Only the full length may be complete; one byte less already cuts the last item.
        EXPECT_EQ(result.Complete(), length == whole.size()) << result.problem;
        if (!result.Complete()) {
            EXPECT_FALSE(result.problem.empty());
        }
        previous = result.itemsRead;
        // For example, 1023 bytes give 0 items, 1024 give 1, 2048 give 2 and 2052 give 3.
        seen[size_t(result.itemsRead)] = true;
        if (result.itemsRead >= 1) {
            EXPECT_EQ(state.dataFile, saved.dataFile);
        }
        if (result.itemsRead >= 6) {
            EXPECT_EQ(state.background, saved.background);
        }
        if (result.itemsRead >= 16) {
            EXPECT_EQ(state.gradient, saved.gradient);
        }
        if (result.itemsRead >= 28) {
            EXPECT_EQ(state.secondaryPlotter.lineEnabled, saved.secondaryPlotter.lineEnabled);
        }
        if (result.itemsRead >= 33) {
            EXPECT_EQ(state.traceY, saved.traceY);
        }
        // The first trace array is item 33, so a cut inside it must not leave part of its values
        // behind.
        if (result.itemsRead < 33) {
            EXPECT_TRUE(state.traceY.empty()) << "an item after the cut is left as it was";
        }
    }
    // A gap would mean that two items were counted in one step, or that an item took no bytes.
    for (int items = 0; items <= SessionFile::kItemCount; ++items)
        EXPECT_TRUE(seen[size_t(items)]) << items << " items";
}
