/*
 * Checks that ExperimentParameters saves an experiment's settings to its database and loads them
 * back, and that bad or missing rows leave the defaults in place. Each fixture test starts with a
 * newly created database in its own temporary directory. Load fills a struct that already holds
 * its defaults, so every test starts from a fresh ExperimentParameterValues and compares what Load
 * changed with what it left alone. The last test needs no database: it covers the arithmetic that
 * splits a period into two integers, joins them again and turns a code into a multiplier.
 */
#include "app/mainwindow/ExperimentParameters.h"

#include "storage/database/ExperimentDatabase.h"
#include "storage/database/ExperimentExtraParametersTable.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

using fscv::test::TempDir;

namespace {

class ExperimentParametersTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here makes gtest skip the test body, so no test runs against a database
        // that was not created.
        ASSERT_TRUE(m_Database.Create(wxString::FromUTF8(m_Dir.File("run.db3"))));
    }

    ExperimentExtraParametersTable& Table() { return m_Database.GetExtraParametersTable(); }

    // Declared before the database, so it is destroyed after it; the directory must outlive the
    // file that is open inside it.
    TempDir m_Dir;
    ExperimentDatabase m_Database;
};

// The values with a numeric default differ from it here, for example slope 300 against 400 and
// sweep period 100.5 against 199. A key that Save or Load drops therefore shows up as the default
// instead of passing by chance.
ExperimentParameterValues EveryValueSet()
{
    ExperimentParameterValues v;
    v.desiredSlope = 300.0;
    v.voltageLow = -0.6;
    v.voltageHigh = 1.3;
    v.sweepPeriodMs = 100.5;
    v.gain = 200.0;
    v.cycles = 7;
    v.stimWidth = 0.004;
    v.stimIntervalMs = 20.05;
    v.stimDelayMs = 12.3;
    v.sweepStimSweepDelay = 2.5;
    v.stimMultiplier = 3.6;
    v.stimUsed = true;
    v.stimStart = 5.5;
    v.stimEnd = 9.25;
    v.sweep1Cycles = 40u;
    v.stimCycles = 20u;
    v.sweep2Cycles = 5u;
    v.injectionUsed = false;
    v.injectionStart = 10;
    v.injectionEnd = 20;
    v.pumpUsed = true;
    v.pumpVolume = 1.5;
    v.pumpRate = 0.25;
    v.stimAP = -5.2;
    v.stimML = 1.1;
    v.stimDV = -8.0;
    v.electrodeAP = 1.7;
    v.electrodeML = 2.2;
    v.electrodeDV = -4.5;
    v.experimentName = "Striatum 3";
    v.subjectId = "R-17";
    v.userName = "tech";
    v.comments = "two lines\nof notes";
    return v;
}

} // namespace

TEST_F(ExperimentParametersTest, EveryValueComesBackFromTheDatabaseFile)
{
    const ExperimentParameterValues written = EveryValueSet();
    ASSERT_TRUE(ExperimentParameters::Save(m_Database, written));
    // Closing first and reading through a second object proves that the values reached the file,
    // not just the state of the first connection.
    ASSERT_TRUE(m_Database.Close());
    ExperimentDatabase reopened;
    ASSERT_TRUE(reopened.Open(wxString::FromUTF8(m_Dir.File("run.db3"))));

    ExperimentParameterValues read;
    ExperimentParameters::Load(reopened, read);
    EXPECT_DOUBLE_EQ(read.desiredSlope, 300.0);
    EXPECT_DOUBLE_EQ(read.voltageLow, -0.6);
    EXPECT_DOUBLE_EQ(read.voltageHigh, 1.3);
    EXPECT_DOUBLE_EQ(read.sweepPeriodMs, 100.5);
    EXPECT_EQ(read.gain, written.gain);
    EXPECT_EQ(read.cycles, written.cycles);
    EXPECT_DOUBLE_EQ(read.stimWidth, 0.004);
    EXPECT_DOUBLE_EQ(read.stimIntervalMs, 20.05);
    EXPECT_DOUBLE_EQ(read.stimDelayMs, 12.3);
    // Compared as an optional, so an empty field fails here just as a changed number does.
    EXPECT_EQ(read.sweepStimSweepDelay, written.sweepStimSweepDelay);
    EXPECT_DOUBLE_EQ(read.stimMultiplier, 3.6);
    // EveryValueSet does not set this flag; Load raises it when the multiplier's row exists, which
    // tells a stored 8.5 from the default 8.5.
    EXPECT_TRUE(read.stimMultiplierFound);
    EXPECT_EQ(read.stimUsed, written.stimUsed);
    EXPECT_EQ(read.stimStart, written.stimStart);
    EXPECT_EQ(read.stimEnd, written.stimEnd);
    EXPECT_EQ(read.sweep1Cycles, written.sweep1Cycles);
    EXPECT_EQ(read.stimCycles, written.stimCycles);
    EXPECT_EQ(read.sweep2Cycles, written.sweep2Cycles);
    EXPECT_EQ(read.injectionUsed, written.injectionUsed);
    EXPECT_EQ(read.injectionStart, written.injectionStart);
    EXPECT_EQ(read.injectionEnd, written.injectionEnd);
    EXPECT_EQ(read.pumpUsed, written.pumpUsed);
    EXPECT_EQ(read.pumpVolume, written.pumpVolume);
    EXPECT_EQ(read.pumpRate, written.pumpRate);
    EXPECT_EQ(read.stimAP, written.stimAP);
    EXPECT_EQ(read.stimML, written.stimML);
    EXPECT_EQ(read.stimDV, written.stimDV);
    EXPECT_EQ(read.electrodeAP, written.electrodeAP);
    EXPECT_EQ(read.electrodeML, written.electrodeML);
    EXPECT_EQ(read.electrodeDV, written.electrodeDV);
    EXPECT_EQ(read.experimentName, "Striatum 3");
    EXPECT_EQ(read.subjectId, "R-17");
    EXPECT_EQ(read.userName, "tech");
    EXPECT_EQ(read.comments, "two lines\nof notes");
}

TEST_F(ExperimentParametersTest, AnEmptyDatabaseKeepsEveryDefault)
{
    ExperimentParameterValues read;
    ExperimentParameters::Load(m_Database, read);
    EXPECT_DOUBLE_EQ(read.desiredSlope, 400.0);
    EXPECT_DOUBLE_EQ(read.voltageLow, -0.4);
    EXPECT_DOUBLE_EQ(read.voltageHigh, 1.1);
    EXPECT_DOUBLE_EQ(read.sweepPeriodMs, 199.0);
    EXPECT_DOUBLE_EQ(read.stimMultiplier, 8.5);
    EXPECT_FALSE(read.stimMultiplierFound);
    EXPECT_DOUBLE_EQ(read.stimDelayMs, 16.7);
    EXPECT_DOUBLE_EQ(read.stimWidth, 0.002);
    EXPECT_DOUBLE_EQ(read.stimIntervalMs, 16.7);
    EXPECT_FALSE(read.gain);
    EXPECT_FALSE(read.cycles);
    EXPECT_FALSE(read.injectionStart);
    // pumpUsed is an optional, so this asks whether it is empty; a stored false would fail the
    // check.
    EXPECT_FALSE(read.pumpUsed);
    EXPECT_FALSE(read.electrodeDV);
}

// Rows as another version might have left them: wrong types, texts, unusable values.
TEST_F(ExperimentParametersTest, UnusableRowsKeepTheirDefaultsKeyByKey)
{
    ASSERT_TRUE(Table().SetString("6230::DesiredSlope", "fast"));
    // No high voltage row is written, so 1.5 is measured against the default high of 1.1 and the
    // pair stays at -0.4 and 1.1.
    ASSERT_TRUE(Table().SetDouble("6230::Voltage_Low", 1.5)); // above the high voltage
    ASSERT_TRUE(Table().SetDouble("6230::SweepPeriod", 300.0));
    ASSERT_TRUE(Table().SetDouble("6230::Gain", 0.0));
    ASSERT_TRUE(Table().SetString("6230::Cycles", "-3"));
    ASSERT_TRUE(Table().SetDouble("6230::StimWidth", -1.0));
    // The field takes whole seconds; 12.5 is dropped and neither rounded nor cut to 12.
    ASSERT_TRUE(Table().SetString("FSCV::Injection::Start", "12.5"));
    ASSERT_TRUE(
        Table().SetDouble("FSCV::Injection::End", 25.0));      // a double row read as whole seconds
    ASSERT_TRUE(Table().SetString("FSCV::Pump::Rate", "2.5")); // a text holding a number
    // A row of a narrower integer type is still good for a double field and loads as 3.0.
    ASSERT_TRUE(Table().SetUint8("FSCV::Electrode::AP", 3));

    ExperimentParameterValues read;
    ExperimentParameters::Load(m_Database, read);
    EXPECT_DOUBLE_EQ(read.desiredSlope, 400.0);
    EXPECT_DOUBLE_EQ(read.voltageLow, -0.4);
    EXPECT_DOUBLE_EQ(read.voltageHigh, 1.1);
    EXPECT_DOUBLE_EQ(read.sweepPeriodMs, 199.0);
    EXPECT_FALSE(read.gain);
    EXPECT_FALSE(read.cycles);
    EXPECT_DOUBLE_EQ(read.stimWidth, 0.002);
    EXPECT_FALSE(read.injectionStart);
    EXPECT_EQ(read.pumpRate, 2.5);
    EXPECT_EQ(read.electrodeAP, 3.0);
}

// Split rounds to the nearest tenth of a millisecond and gives the rest in hundredths, so the
// second number is a multiple of ten in these cases.
TEST(ExperimentParametersPeriod, SplitsIntoWholeMillisecondsAndTenMicrosecondSteps)
{
    struct Case
    {
        double ms;
        int whole;
        int part;
    };
    // 16.96 rounds to 17.0, so the carry must reach the whole part and give 17 and 0, not 16 and
    // 100. 16.94 goes down to 16.9, which is 16 and 90, and 0.04 vanishes entirely. 16.7 has no
    // exact binary form and lies slightly below its decimal value, so plain truncation would give
    // 69 instead of 70.
    for (const Case& c : {Case{199.0, 199, 0}, Case{16.7, 16, 70}, Case{16.96, 17, 0},
                          Case{16.94, 16, 90}, Case{0.04, 0, 0}}) {
        const ExperimentParameters::SplitPeriod split = ExperimentParameters::Split(c.ms);
        EXPECT_EQ(split.wholeMs, c.whole) << c.ms;
        EXPECT_EQ(split.tenMicroseconds, c.part) << c.ms;
    }
    // The inverse of Split: 16 + 70 / 100 = 16.7.
    EXPECT_DOUBLE_EQ(ExperimentParameters::Join(16, 70), 16.7);
    EXPECT_DOUBLE_EQ(ExperimentParameters::MultiplierFromCode(4096), 8.5);
    EXPECT_DOUBLE_EQ(ExperimentParameters::MultiplierFromCode(3), 1.2);
}
