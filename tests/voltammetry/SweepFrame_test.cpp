/*
 * Tests the two stages that turn instrument bytes into sweeps: decoding one frame's sample words
 * into signed codes, and finding whole frames in a stream cut at arbitrary places. Frames come
 * from InstrumentSimulator, whose SampleCode formula supplies the expected codes, or from
 * FrameOfWords, which replaces the sample words. The decoder is also held against a plain loop,
 * and the vector paths against the baseline. In the assembler tests Append leads to the OnSweep
 * callback, which collects results in the fixture; they outlive assembler.Reset(), so a test that
 * runs several streams clears the lists it compares.
 */
#include "voltammetry/SweepFrame.h"
#include "voltammetry/SweepFrameAssembler.h"

#include "tests/support/InstrumentSimulator.h"
#include "tests/support/VectorPaths.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

using fscv::test::InstrumentSimulator;

namespace {

// Fewer than the 998 samples a frame can hold, so ordinary frames also exercise the padding and
// the zeroed codes behind the samples.
constexpr int kSamples = 818;

std::vector<uint8_t> Frame(uint8_t cycleId, int samples = kSamples)
{
    return InstrumentSimulator::BuildFrame(cycleId, samples);
}

// A frame whose sample words are given; the rest is padding.
std::vector<uint8_t> FrameOfWords(const std::vector<uint16_t>& words, uint8_t topBits)
{
    // The checksum text stays as BuildFrame wrote it for the old samples, so it need not match the
    // new ones. The cycle id stays 0 unless the caller changes it.
    std::vector<uint8_t> frame = Frame(0);
    uint8_t* samples = frame.data() + SweepFrame::kSamplesOffset;
    // A padding word is two '0' characters, 0x3030.
    std::memset(samples, '0', SweepFrame::kSampleBytes);
    for (size_t k = 0; k < words.size(); ++k) {
        // Words are stored high byte first.
        samples[2 * k] = static_cast<uint8_t>(words[k] >> 8);
        samples[2 * k + 1] = static_cast<uint8_t>(words[k] & 0xFF);
    }
    // The low two bits of the last sample byte carry the top bits of the reference word. '0' is
    // 0x30 with those bits clear, so the byte becomes 0x30 to 0x33. Up to 999 words end at byte
    // 1997 and leave it alone.
    samples[1999] = static_cast<uint8_t>('0' | topBits);
    return frame;
}

// A failed ASSERT leaves this helper, not the test that called it.
void ExpectCodesOfTheFormula(const int32_t* codes, uint8_t cycleId, int count)
{
    for (int k = 0; k < count; ++k)
        ASSERT_EQ(codes[k], InstrumentSimulator::SampleCode(cycleId, k))
            << "cycle " << int(cycleId) << " sample " << k;
}

TEST(SweepFrame, DecodesTheSimulatorsSamplesOverTheWhole18BitRange)
{
    int32_t codes[1000];
    for (int cycle : {0, 1, 36, 100, 200, 255}) {
        std::vector<uint8_t> frame = Frame(static_cast<uint8_t>(cycle));
        const int m = DecodeSweepSamples(frame.data() + SweepFrame::kSamplesOffset, codes);
        ASSERT_EQ(m, kSamples);
        ExpectCodesOfTheFormula(codes, static_cast<uint8_t>(cycle), kSamples);
        // The reference word at index m is no sample, so its entry must be 0 like those of the
        // padding.
        for (int k = m; k < 1000; ++k)
            ASSERT_EQ(codes[k], 0);
        uint8_t checksum = 0;
        ASSERT_TRUE(SweepFrame::ReadChecksum(frame.data(), checksum));
        EXPECT_EQ(checksum, SweepFrame::ComputeChecksum(frame.data()));
    }
}

TEST(SweepFrame, ReferenceWordAtTheLastSamplePosition)
{
    int32_t codes[1000];
    // The longest sweep: samples in words 0 to 997 and the reference in word 998. Word 999 is not
    // available because its last byte holds the top bits.
    std::vector<uint8_t> frame = Frame(9, 998); // 999 words: no padding
    EXPECT_EQ(DecodeSweepSamples(frame.data() + SweepFrame::kSamplesOffset, codes), 998);
    ExpectCodesOfTheFormula(codes, 9, 998);
    EXPECT_EQ(codes[998], 0);
    EXPECT_EQ(codes[999], 0);
}

TEST(SweepFrame, TopBitsSeedAndQuarterCrossings)
{
    int32_t codes[1000];
    // Decoding runs backwards from the reference word, so the first expected code is worked out
    // last. In the fourth case 0xFF00 follows the reference 0xFFF0 without a crossing and keeps
    // offset 0; 0x0100 then comes after a high word, the offset rises to 65536 and the code is
    // 0x10100.
    struct Case
    {
        std::vector<uint16_t> words; // the last is the reference word
        uint8_t topBits;
        std::vector<int32_t> expected;
    } cases[] = {
        {{0x1000, 0x2000, 0x3000}, 1, {0x11000, 0x12000}}, // no crossing: word + 65536
        {{0x1000, 0x2000, 0x3000}, 2, {0x1000 - 131072, 0x2000 - 131072}},
        {{0x1000, 0x2000, 0x3000}, 3, {0x1000 - 65536, 0x2000 - 65536}},
        {{0x0100, 0xFF00, 0xFFF0}, 0, {0x0100 + 65536, 0xFF00}}, // later high, earlier low: +65536
        {{0xFF00, 0x0100, 0x0200}, 1, {0xFF00, 0x10100}},        // later low, earlier high: -65536
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> frame = FrameOfWords(c.words, c.topBits);
        const int m = DecodeSweepSamples(frame.data() + SweepFrame::kSamplesOffset, codes);
        ASSERT_EQ(m, static_cast<int>(c.words.size()) - 1);
        for (size_t k = 0; k < c.expected.size(); ++k)
            EXPECT_EQ(codes[k], c.expected[k]) << k;
    }
}

// The decoder, word by word as the instrument's rule reads: the fast decoder must agree
// with it for every reference position and for words that cross often.
int ReferenceDecode(const uint8_t* samples, int32_t* codes)
{
    // The two bits read as a signed number, 0, 1, -2 or -1, times 65536: the upper part of a
    // signed 18-bit code whose lower 16 bits are the word.
    static const int32_t seed[4] = {0, 65536, -131072, -65536};
    int32_t s = seed[samples[1999] & 3];
    int m = 998;
    // Padding is skipped from the end only, so 0x3030 between other words remains a sample, while
    // a reference word of that value would be taken for padding.
    while (m >= 0 && samples[2 * m] == 0x30 && samples[2 * m + 1] == 0x30)
        --m;
    if (m < 0)
        return -1;
    int32_t prev = samples[2 * m] * 256 + samples[2 * m + 1];
    // The top bits are known for the reference word alone, so the offset has to be carried from
    // there towards the first sample.
    for (int j = m - 1; j >= 0; --j) {
        const int32_t w = samples[2 * j] * 256 + samples[2 * j + 1];
        // A jump between the highest and the lowest quarter of the 16-bit range is taken as a
        // wrap, not as a real step. The offset changes before the code is formed, so the word that
        // crossed already gets the new one.
        if (prev >= 0xC000 && w < 0x4000)
            s += 65536;
        if (w >= 0xC000 && prev < 0x4000)
            s -= 65536;
        codes[j] = w + s;
        prev = w;
    }
    return m;
}

TEST(SweepFrame, FastDecoderAgreesWithTheWordByWordRuleOnEveryVectorPath)
{
    ForEachVectorPath([](VectorPath) {
        // Seeded inside the lambda so that every path decodes the same frames.
        std::mt19937 random(7);
        int32_t fast[1000], reference[1000];
        for (int words = 1; words <= 999; ++words) {
            std::vector<uint16_t> values(words);
            uint16_t w = static_cast<uint16_t>(random());
            for (uint16_t& value : values) {
                // Steps stay within 6000 either way. A wrap therefore starts and ends inside the
                // outer quarters, which are 16384 wide, and the crossing rule can recognise it.
                w = static_cast<uint16_t>(w + static_cast<int>(random() % 12001) - 6000);
                // As the last word, 0x3030 would read as padding and shorten the sweep.
                value = w == 0x3030 ? 0x3031 : w;
            }
            std::vector<uint8_t> frame = FrameOfWords(values, static_cast<uint8_t>(random() & 3));
            const uint8_t* samples = frame.data() + SweepFrame::kSamplesOffset;
            const int m = ReferenceDecode(samples, reference);
            ASSERT_EQ(DecodeSweepSamples(samples, fast), m) << words;
            for (int k = 0; k < m; ++k)
                ASSERT_EQ(fast[k], reference[k]) << "words " << words << " sample " << k;
        }
    });
}

TEST(SweepFrame, ChecksumAndCurrentsHaveTheBaselinesBitsOnEveryVectorPath)
{
    std::mt19937 random(11);
    std::vector<uint8_t> frame(SweepFrame::kFrameSize);
    for (uint8_t& byte : frame)
        byte = static_cast<uint8_t>(random());
    std::vector<int32_t> randomCodes(SweepFrame::kWordCount);
    // Covers the signed 18-bit range, -131072 to 131071.
    for (int32_t& code : randomCodes)
        code = static_cast<int32_t>(random() % 262144) - 131072;
    struct Conversion
    {
        std::vector<int32_t> codes;
        double stepPerGain, zeroPerGain;
    };
    // The second one rounds to another float when the multiply and the add are fused.
    const Conversion conversions[] = {
        {randomCodes, 0.0123456789, -0.7},
        {std::vector<int32_t>(SweepFrame::kWordCount, 92110), 0x1.aa9320d9945b6p-16,
         -0x1.578c69bf1e8e4p+0},
    };
    const auto currentsOf = [](const Conversion& conversion) {
        std::vector<float> currents(SweepFrame::kWordCount, -1.0f);
        // 997 is prime, so any vector width above one leaves a remainder to convert. The
        // comparison below takes in all the entries, including those after the 997th.
        ConvertSweepCodes(conversion.codes.data(), 997, conversion.stepPerGain,
                          conversion.zeroPerGain, currents.data());
        return currents;
    };
    // The path in use is shared state that outlasts this test, so it is put back at the end. The
    // checks in between are EXPECTs, which do not return early and skip that.
    const VectorPath before = VectorPathInUse();
    UseVectorPath(VectorPath::Baseline);
    const uint8_t checksum = SweepFrame::ComputeChecksum(frame.data());
    std::vector<std::vector<float>> baseline;
    for (const Conversion& conversion : conversions)
        baseline.push_back(currentsOf(conversion));
    // Makes sure the baseline itself rounds the multiply and the add separately; otherwise the
    // paths could agree on the fused result.
    EXPECT_EQ(baseline[1][0], 1.0f);
    ForEachVectorPath([&](VectorPath) {
        EXPECT_EQ(checksum, SweepFrame::ComputeChecksum(frame.data()));
        for (size_t c = 0; c < baseline.size(); ++c) {
            const std::vector<float> onPath = currentsOf(conversions[c]);
            // Comparing bytes is stricter than comparing floats: 0.0 and -0.0 would count as
            // different.
            EXPECT_EQ(0,
                      std::memcmp(baseline[c].data(), onPath.data(), onPath.size() * sizeof(float)))
                << "conversion " << c;
        }
    });
    UseVectorPath(before);
}

TEST(SweepFrame, AllPaddingDecodesNothing)
{
    int32_t codes[1000];
    // Filled with 7 so that the zeros found below must come from the decoder, which clears the
    // codes even when it returns -1.
    std::fill(codes, codes + 1000, 7);
    std::vector<uint8_t> frame = FrameOfWords({}, 0);
    EXPECT_EQ(DecodeSweepSamples(frame.data() + SweepFrame::kSamplesOffset, codes), -1);
    EXPECT_EQ(codes[0], 0);
    EXPECT_EQ(codes[999], 0);
}

// --- Assembly -------------------------------------------------------------------

class AssemblerTest : public ::testing::Test
{
protected:
    AssemblerTest() : assembler([this](const DecodedSweep& sweep) { OnSweep(sweep); })
    {
        DataConverter adc;
        adc.Configure(18, 4.42e-5, 3.3, 0.0);
        assembler.SetConverter(adc);
    }

    // Runs inside Append, once per published sweep. allMatch is never set back to true, so one bad
    // sweep fails a later check even after the lists were cleared; the two currents are those of
    // the latest sweep.
    void OnSweep(const DecodedSweep& sweep)
    {
        ids.push_back(sweep.cycleId);
        lost.push_back(sweep.lostBefore);
        sampleCounts.push_back(sweep.sampleCount);
        bool matches = sweep.sampleCount == kSamples;
        for (int k = 0; matches && k < sweep.sampleCount; ++k)
            matches = sweep.codes[k] == InstrumentSimulator::SampleCode(sweep.cycleId, k);
        allMatch = allMatch && matches;
        firstCurrent = sweep.currents[0];
        // Index 999 lies behind the 818 samples. The member starts at -1, so a 0 there was
        // delivered by a sweep.
        lastCurrent = sweep.currents[999];
    }

    void Feed(const std::vector<uint8_t>& bytes) { assembler.Append(bytes.data(), bytes.size()); }

    SweepFrameAssembler assembler;
    std::vector<int> ids, lost, sampleCounts;
    bool allMatch = true;
    float firstCurrent = 0, lastCurrent = -1;
};

std::vector<uint8_t> Concat(std::initializer_list<std::vector<uint8_t>> parts)
{
    std::vector<uint8_t> all;
    for (const auto& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

TEST_F(AssemblerTest, BackToBackFramesAreAllPublishedWithCurrents)
{
    Feed(Concat({Frame(1), Frame(2), Frame(3)}));
    EXPECT_EQ(ids, (std::vector<int>{1, 2, 3}));
    EXPECT_TRUE(allMatch);
    DataConverter adc = assembler.GetConverter();
    EXPECT_FLOAT_EQ(firstCurrent,
                    static_cast<float>(adc.ToValue(InstrumentSimulator::SampleCode(3, 0))));
    EXPECT_EQ(lastCurrent, 0.0f); // undecoded entries carry no stale sample
    EXPECT_EQ(assembler.GetStatistics().frames, 3u);
}

// The stream split at every offset of a frame, and then fed byte by byte.
TEST_F(AssemblerTest, SplitAtEveryOffset)
{
    const std::vector<uint8_t> stream = Concat({Frame(10), Frame(11)});
    // The cut falls at each place inside the first frame; the second piece brings its remainder
    // together with the whole next frame.
    for (size_t split = 1; split < SweepFrame::kFrameSize; ++split) {
        assembler.Reset();
        ids.clear();
        assembler.Append(stream.data(), split);
        assembler.Append(stream.data() + split, stream.size() - split);
        ASSERT_EQ(ids, (std::vector<int>{10, 11})) << "split at " << split;
    }
    assembler.Reset();
    ids.clear();
    for (uint8_t byte : stream)
        assembler.Append(&byte, 1);
    EXPECT_EQ(ids, (std::vector<int>{10, 11}));
    EXPECT_TRUE(allMatch);
}

TEST_F(AssemblerTest, StartInTheMiddleOfAFrameAndGarbageBetweenFrames)
{
    const std::vector<uint8_t> first = Frame(1);
    std::vector<uint8_t> partial(first.begin() + 700, first.end());
    // The noise contains 0x02 and 0x03, STX and ETX in ASCII, so control bytes alone must not pass
    // for a frame.
    std::vector<uint8_t> garbage = {0x02, '0', '0', '0', 'B', 0x55, 0x02, 0x03, 0xFF, 0x00};
    Feed(Concat({partial, Frame(2), garbage, Frame(3)}));
    EXPECT_EQ(ids, (std::vector<int>{2, 3}));
    EXPECT_TRUE(allMatch);
    // Each byte outside the two published frames is counted once, the tail of the first frame as
    // well as the noise.
    EXPECT_EQ(assembler.GetStatistics().bytesDiscarded, partial.size() + garbage.size());
}

// A frame cut short is never published, not even when the bytes of the next
// frame put an ETX where its trailer would be; and the next frame survives.
TEST_F(AssemblerTest, ShortFrameIsDroppedAndTheNextOneKept)
{
    // After a cut at 2005, the byte at trailer position 2015 is byte 10 of Frame(5). A cut at 2015
    // removes nothing but the trailer.
    for (size_t cut :
         {size_t(12), size_t(500), size_t(1900), size_t(2004), size_t(2005), size_t(2015)}) {
        assembler.Reset();
        ids.clear();
        std::vector<uint8_t> shortFrame = Frame(4);
        shortFrame.resize(cut);
        Feed(Concat({Frame(3), shortFrame, Frame(5), Frame(6)}));
        ASSERT_EQ(ids, (std::vector<int>{3, 5, 6})) << "cut at " << cut;
    }
    EXPECT_TRUE(allMatch);
}

TEST_F(AssemblerTest, DamagedFramesAreNotPublished)
{
    std::vector<uint8_t> wrongTrailer = Frame(2);
    wrongTrailer[2015] = 0x04;
    std::vector<uint8_t> badHeader = Frame(3);
    badHeader[7] = 'E';
    Feed(Concat({Frame(1), wrongTrailer, badHeader, Frame(4)}));
    EXPECT_EQ(ids, (std::vector<int>{1, 4}));
    // From cycle 1 to cycle 4, ids 2 and 3 are missing: 4 - 1 - 1 = 2.
    EXPECT_EQ(lost.back(), 2);
    const SweepFrameStatistics stats = assembler.GetStatistics();
    EXPECT_EQ(stats.framesRejected, 1u); // the bad header never became a candidate
    EXPECT_EQ(stats.lostCycles, 2u);
}

TEST_F(AssemblerTest, ChecksumMismatchIsCountedAndOptionallyRefused)
{
    std::vector<uint8_t> corrupt = Frame(2);
    // Flips one bit in the low byte of word 50; header and trailer stay intact, so by default the
    // frame is still published.
    corrupt[SweepFrame::kSamplesOffset + 101] ^= 1;
    Feed(Concat({Frame(1), corrupt}));
    EXPECT_EQ(ids, (std::vector<int>{1, 2}));
    EXPECT_EQ(assembler.GetStatistics().checksumMismatches, 1u);

    // Checksum text that is not hex is a mismatch too, not a damaged frame.
    std::vector<uint8_t> notHex = Frame(3);
    notHex[SweepFrame::kChecksumOffset] = 'x';
    Feed(notHex);
    EXPECT_EQ(ids, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(assembler.GetStatistics().checksumMismatches, 2u);

    assembler.SetRejectBadChecksum(true);
    ids.clear();
    Feed(Concat({corrupt, notHex, Frame(4)}));
    EXPECT_EQ(ids, (std::vector<int>{4}));
    // Refused frames are counted as well: two from before plus these two.
    EXPECT_EQ(assembler.GetStatistics().checksumMismatches, 4u);
}

TEST_F(AssemblerTest, CycleIdGapsAreReported)
{
    Feed(Concat({Frame(5), Frame(6), Frame(8), Frame(255), Frame(0), Frame(0)}));
    EXPECT_EQ(ids, (std::vector<int>{5, 6, 8, 255, 0, 0}));
    // The loss is the id difference minus one, modulo 256: 255 - 8 - 1 = 246, and 255 to 0 loses
    // none. A repeated id gives -1, hence 255, a full turn rather than a duplicate. The first
    // frame has no predecessor and reports 0.
    EXPECT_EQ(lost, (std::vector<int>{0, 0, 1, 246, 0, 255}));
    const SweepFrameStatistics stats = assembler.GetStatistics();
    EXPECT_EQ(stats.cycleGaps, 3u);
    EXPECT_EQ(stats.lostCycles, 1u + 246u + 255u);
}

TEST_F(AssemblerTest, FrameWithoutSamplesIsNotPublished)
{
    Feed(Concat({FrameOfWords({}, 0), Frame(1)}));
    EXPECT_EQ(ids.size(), 1u);
    EXPECT_EQ(assembler.GetStatistics().emptyFrames, 1u);
}

// A frame whose only word is the reference (at index 0) decodes no sample: like
// an all-padding frame it is no sweep, and the sweep after it reports it lost.
TEST_F(AssemblerTest, FramesWithoutSampleWordsAreNotPublishedButCountedLost)
{
    // The decoder returns -1 for padding and 0 for a lone reference word, and both must count as
    // empty. With top bits 3 the word 0xFFF0 stands for 65520 - 65536 = -16.
    struct Case
    {
        const char* name;
        std::vector<uint16_t> words;
        uint8_t topBits;
    };
    const Case cases[] = {
        {"only padding", {}, 0},
        {"only the reference word", {0x1234}, 0},
        {"only the reference word, negative", {0xFFF0}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Reset must forget the last cycle id: going from 22 to the next case's 20 would otherwise
        // report 253 lost sweeps.
        assembler.Reset();
        ids.clear();
        lost.clear();
        // Counters are compared as differences, so the result does not depend on what earlier
        // cases added.
        const SweepFrameStatistics before = assembler.GetStatistics();
        std::vector<uint8_t> empty = FrameOfWords(c.words, c.topBits);
        empty[SweepFrame::kCycleIdOffset] = 21;
        Feed(Concat({Frame(20), empty, Frame(22)}));
        EXPECT_EQ(ids, (std::vector<int>{20, 22}));
        EXPECT_EQ(lost, (std::vector<int>{0, 1}));
        const SweepFrameStatistics after = assembler.GetStatistics();
        EXPECT_EQ(after.emptyFrames - before.emptyFrames, 1u);
        EXPECT_EQ(after.lostCycles - before.lostCycles, 1u);
        EXPECT_EQ(after.frames - before.frames, 2u);
    }
}

// Random chunks of a long stream with noise and damaged frames in between:
// exactly the good frames come out, each intact.
TEST_F(AssemblerTest, RandomChunksOfANoisyStream)
{
    std::mt19937 random(42);
    std::vector<uint8_t> stream;
    std::vector<int> expected;
    // 200 ids fit in a byte without repeating, so each expected id names one frame.
    for (int i = 0; i < 200; ++i) {
        const uint8_t id = static_cast<uint8_t>(i);
        std::vector<uint8_t> frame = Frame(id);
        switch (random() % 6) {
        case 0: // noise before the frame
            for (int n = random() % 50; n > 0; --n)
                stream.push_back(static_cast<uint8_t>(random()));
            expected.push_back(id);
            break;
        case 1: // cut short
            // 1 to 2015 bytes remain, so at least the trailer is missing.
            frame.resize(1 + random() % 2015);
            break;
        case 2: // wrong trailer
            // Gives 0x04 to 0xCB, which never hits the valid trailer 0x03.
            frame[2015] = static_cast<uint8_t>(0x04 + random() % 200);
            break;
        default:
            expected.push_back(id);
        }
        stream.insert(stream.end(), frame.begin(), frame.end());
    }
    size_t pos = 0;
    while (pos < stream.size()) {
        // Chunks of up to 3000 bytes can end inside a frame or span the end of one and the start
        // of the next; the minimum keeps the last one within the stream.
        const size_t chunk = std::min<size_t>(1 + random() % 3000, stream.size() - pos);
        assembler.Append(stream.data() + pos, chunk);
        pos += chunk;
    }
    EXPECT_EQ(ids, expected);
    EXPECT_TRUE(allMatch);
}

TEST_F(AssemblerTest, RawSamplesOfTheLastFrameCanBeCleared)
{
    const std::vector<uint8_t> frame = Frame(1);
    Feed(frame);
    uint8_t raw[2000];
    assembler.CopyRawSamples(raw);
    // The copy holds the sample bytes as received, padding and top bits included.
    EXPECT_EQ(std::memcmp(raw, frame.data() + SweepFrame::kSamplesOffset, 2000), 0);
    assembler.ClearRawSamples();
    assembler.CopyRawSamples(raw);
    // Cleared means zero bytes, not the '0' characters of padding.
    EXPECT_EQ(std::count(raw, raw + 2000, 0), 2000);
}

} // namespace
