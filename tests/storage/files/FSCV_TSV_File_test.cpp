/*
 * Checks the tab-separated table class from both sides: Write is compared with the exact bytes it
 * must produce, and Read with values parsed from text that the tests put on disk. A table starts
 * with its column count and row count, then has one line per row with the x value first. A round
 * trip writes through one object and reads through a second, so nothing held in memory can stand
 * in for the file. Failures are told apart by fragments of GetLastError. gtest builds a new
 * fixture for each test, so tables do not pass from one test to the next.
 */
#include "storage/files/FSCV_TSV_File.h"

#include "tests/storage/files/FileTestHelpers.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace fscv::test;

namespace {

class TsvFileTest : public ::testing::Test
{
protected:
    // Must stay above path: members are initialised in declaration order, and path's initialiser
    // calls dir.File.
    TempDir dir;
    std::string path = dir.File("data.tsv");
};

TEST_F(TsvFileTest, WritesTheTextLayoutAndReadsItBack)
{
    const ComplexArray x = ArrayOf({-0.4, 0.0, 1.25});
    // 6e-7 is below the sixth decimal: it is written as 0.000001, so the reader returns 1e-6 at
    // float precision and not 6e-7.
    const std::vector<ComplexArray> columns = {ArrayOf({1, 2, 3}), ArrayOf({-4.5, 5.125, 6e-7})};
    FSCV_TSV_File file;
    ASSERT_TRUE(file.Write(path, x, columns)) << file.GetLastError();
    EXPECT_EQ(ReadFileBytes(path), "2\t3\n"
                                   "-0.400000\t1.000000\t-4.500000\n"
                                   "0.000000\t2.000000\t5.125000\n"
                                   "1.250000\t3.000000\t0.000001\n");

    FSCV_TSV_File reader(path);
    EXPECT_EQ(reader.GetColumnCount(), 2);
    EXPECT_EQ(reader.GetRowCount(), 3);
    // -0.4 has no exact float form, so the expected value takes the same float detour as the
    // reader; 0.0 and 1.25 are exact and need none.
    EXPECT_EQ(RealParts(reader.GetXValues()), (std::vector<double>{double(-0.4f), 0.0, 1.25}));
    EXPECT_EQ(RealParts(reader.GetColumn(1)), (std::vector<double>{-4.5, 5.125, double(1e-6f)}));
    EXPECT_TRUE(AllImaginaryZero(reader.GetColumn(0)));
    // An index outside 0..1 yields an empty array instead of an error, at both ends of the range.
    EXPECT_EQ(reader.GetColumn(2).GetCount(), 0u) << "index = column count";
    EXPECT_EQ(reader.GetColumn(-1).GetCount(), 0u);
    EXPECT_EQ(reader.GetAllColumns().size(), 2u);
}

TEST_F(TsvFileTest, OneColumnLinesEndWithTheValue)
{
    FSCV_TSV_File file;
    ASSERT_TRUE(file.Write(path, ArrayOf({1, 2}), std::vector<ComplexArray>{ArrayOf({3, 4})}));
    // The first line reads one column, two rows. A stray tab after the last value would break this
    // comparison.
    EXPECT_EQ(ReadFileBytes(path), "1\t2\n1.000000\t3.000000\n2.000000\t4.000000\n");
}

TEST_F(TsvFileTest, NothingToWriteCreatesNoFile)
{
    FSCV_TSV_File file;
    // The four refusals lack, in turn, the x values, the columns, the column pointer (despite a
    // count of 3) and the path.
    EXPECT_FALSE(file.Write(path, ComplexArray(), std::vector<ComplexArray>{ArrayOf({1})}));
    EXPECT_FALSE(file.Write(path, ArrayOf({1}), std::vector<ComplexArray>{}));
    EXPECT_FALSE(file.Write(path, ArrayOf({1}), nullptr, 3));
    EXPECT_FALSE(file.Write("", ArrayOf({1}), std::vector<ComplexArray>{ArrayOf({1})}));
    // FileSize returns 0 when stat fails, so a path that was not created satisfies this.
    EXPECT_EQ(FileSize(path), 0u);
    EXPECT_FALSE(file.Write(path, ArrayOf({1, 2, 3}), std::vector<ComplexArray>{ArrayOf({1, 2})}))
        << "a column shorter than x would be read past its end";
    EXPECT_NE(file.GetLastError().find("fewer than"), std::string::npos);
}

TEST_F(TsvFileTest, FailedWriteKeepsThePreviousFile)
{
    WriteFileBytes(path, "1\t1\n7.000000\t8.000000\n");
    FSCV_TSV_File file;
    // The single column has one value for two x values, so Write refuses it and the old bytes must
    // still be there.
    EXPECT_FALSE(file.Write(path, ArrayOf({1, 2}), std::vector<ComplexArray>{ArrayOf({1})}));
    EXPECT_EQ(ReadFileBytes(path), "1\t1\n7.000000\t8.000000\n");
    EXPECT_FALSE(file.Write(dir.File("no-such-folder/data.tsv"), ArrayOf({1}),
                            std::vector<ComplexArray>{ArrayOf({1})}));
}

TEST_F(TsvFileTest, WriteDoesNotReplaceTheColumnsOfTheLastRead)
{
    WriteFileBytes(path, "1\t2\n0\t10\n1\t11\n");
    FSCV_TSV_File file(path);
    // Writes three rows to another path while the object holds two rows from its read; column 0
    // must still be 10, 11 and not 1, 2, 3.
    ASSERT_TRUE(file.Write(dir.File("other.tsv"), ArrayOf({5, 6, 7}),
                           std::vector<ComplexArray>{ArrayOf({1, 2, 3})}));
    EXPECT_EQ(RealParts(file.GetColumn(0)), (std::vector<double>{10, 11}));
}

TEST_F(TsvFileTest, ReadAcceptsAnyWhitespaceAndCarriageReturns)
{
    // Values are separated by whatever whitespace comes, so the rows parse as 0.5, 10, 3 and 1.5,
    // -2, nan.
    WriteFileBytes(path, "2 2\r\n  0.5\t1e1\t+3\r\n1.5 -2 nan\r\n");
    FSCV_TSV_File file(path);
    ASSERT_EQ(file.GetColumnCount(), 2) << file.GetLastError();
    EXPECT_EQ(RealParts(file.GetColumn(0)), (std::vector<double>{10, -2}));
    EXPECT_EQ(file.GetColumn(1).Get(0).re, 3.0);
    // NaN compares unequal to itself, so it cannot go into a vector comparison like the column
    // above.
    EXPECT_TRUE(std::isnan(file.GetColumn(1).Get(1).re));
}

TEST_F(TsvFileTest, ValuesReadAtSinglePrecision)
{
    WriteFileBytes(path, "1\t1\n0.123456789012\t3.14159265358979\n");
    FSCV_TSV_File file(path);
    // The expected numbers are float literals widened to double; the same digits as double
    // literals would not compare equal.
    EXPECT_EQ(file.GetXValues().Get(0).re, double(0.123456789012f));
    EXPECT_EQ(file.GetColumn(0).Get(0).re, double(3.14159265358979f));
}

TEST_F(TsvFileTest, NumbersIgnoreTheUserLocale)
{
    // GTK applies the user's locale at start-up; a decimal comma must not
    // leak into the files, nor stop them from reading back.
    ScopedUserLocale german(LC_NUMERIC, kDecimalCommaLocale);
    ASSERT_TRUE(german.Active()) << kDecimalCommaLocale
                                 << " is not installed (package locales-all)";
    ASSERT_EQ(ScopedUserLocale::PrintedHalf(), "0,5")
        << "the locale must really use a decimal comma";
    FSCV_TSV_File file;
    ASSERT_TRUE(file.Write(path, ArrayOf({0.5}), std::vector<ComplexArray>{ArrayOf({-1.25})}));
    EXPECT_EQ(ReadFileBytes(path), "1\t1\n0.500000\t-1.250000\n");
    FSCV_TSV_File reader(path);
    ASSERT_EQ(reader.GetColumnCount(), 1) << reader.GetLastError();
    EXPECT_EQ(reader.GetXValues().Get(0).re, 0.5);
    EXPECT_EQ(reader.GetColumn(0).Get(0).re, -1.25);
}

TEST_F(TsvFileTest, EmptyPathGivesAnEmptyTableAndMissingFileFails)
{
    FSCV_TSV_File file;
    // An empty path counts as success with no table, which the damaged-table test uses as its
    // starting point; a missing file or a folder is a failure.
    EXPECT_TRUE(file.Read(""));
    EXPECT_EQ(file.GetColumnCount(), 0);
    EXPECT_TRUE(file.GetAllColumns().empty());
    EXPECT_FALSE(file.Read(dir.File("missing.tsv")));
    EXPECT_FALSE(file.Read(dir.Path()));
}

TEST_F(TsvFileTest, DamagedTablesFailCleanlyAndLeaveTheObjectEmpty)
{
    struct Case
    {
        const char* name;
        const char* text;
        const char* errorPart;
    };
    const Case cases[] = {
        {"empty", "", "ends before its column count"},
        {"counts only", "2\t3\n", "too short"},
        {"one count", "2", "ends before its row count"},
        {"text count", "two\t3\n1 2 3\n", "is not a whole number"},
        {"negative rows", "1\t-3\n", "invalid row count"},
        {"huge counts", "2000000000\t2000000000\n1 2\n", "too large"},
        {"short table", "1\t3\n0 1\n1 2\n2\n", "ends after 5 of 6 values"},
        {"word among numbers", "1\t2\n0 1\n1 abc\n", "line 3: \"abc\" is not a number"},
        {"decimal comma", "1\t1\n0,5 1\n", "is not a number"},
        {"trailing garbage in a number", "1\t1\n0.5x 1\n", "is not a number"},
        {"endless token", nullptr, "is not a number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A null text selects the token of 5000 digits, built here; std::string must not be
        // constructed from a null pointer.
        WriteFileBytes(path, c.text != nullptr ? std::string(c.text)
                                               : "1\t1\n" + std::string(5000, '7') + " 1\n");
        FSCV_TSV_File file;
        ASSERT_TRUE(file.Read("")); // starts empty
        EXPECT_FALSE(file.Read(path));
        EXPECT_NE(file.GetLastError().find(c.errorPart), std::string::npos) << file.GetLastError();
        // Values parsed before the error must not show through, such as the five good ones of
        // "short table".
        EXPECT_EQ(file.GetColumnCount(), 0);
        EXPECT_EQ(file.GetRowCount(), 0);
        EXPECT_EQ(file.GetXValues().GetCount(), 0u);
    }
}

// Every declared value is there whatever the last line ends with; only a last
// value that visibly lost digits at the end of the file is taken for a cut.
TEST_F(TsvFileTest, ALastLineWithoutALineBreakOpensUnlessItsValueWasCut)
{
    const std::string written = "2\t2\n"
                                "-0.400000\t1.000000\t-4.500000\n"
                                "1.250000\t3.000000\t0.125000\n";
    struct Case
    {
        const char* name;
        std::string text;
        bool opens;
    };
    const std::string withoutBreak = written.substr(0, written.size() - 1);
    // The last value is 0.125000, so the three cuts leave "0.125", "0." and "0". The hand-typed
    // 2.5 is also short of six decimals yet opens, so the number of decimals alone does not
    // decide.
    const Case cases[] = {
        {"as written", written, true},
        {"no final line break", withoutBreak, true},
        {"carriage return, no line feed", withoutBreak + "\r", true},
        {"spaces after the last value", withoutBreak + "  ", true},
        {"typed by hand, no final line break", "1\t2\n0 1\n1 2.5", true},
        {"cut inside the last value", withoutBreak.substr(0, withoutBreak.size() - 3), false},
        {"cut at the decimal point", withoutBreak.substr(0, withoutBreak.size() - 6), false},
        {"cut before the decimal point", withoutBreak.substr(0, withoutBreak.size() - 7), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFileBytes(path, c.text);
        FSCV_TSV_File file;
        EXPECT_EQ(file.Read(path), c.opens) << file.GetLastError();
        if (c.opens) {
            EXPECT_EQ(file.GetRowCount(), 2);
            // The text starts with a one-digit column count, so '2' - '0' gives the expected 2;
            // the tables that open have two rows.
            EXPECT_EQ(file.GetColumnCount(), int(c.text[0] - '0'));
        } else {
            EXPECT_NE(file.GetLastError().find("the file ends inside its last value"),
                      std::string::npos)
                << file.GetLastError();
        }
    }
    FSCV_TSV_File file;
    WriteFileBytes(path, withoutBreak);
    ASSERT_TRUE(file.Read(path));
    EXPECT_EQ(RealParts(file.GetColumn(1)), (std::vector<double>{-4.5, 0.125}));
}

TEST_F(TsvFileTest, ZeroCountsReadAsAnEmptyTable)
{
    // Zero columns with five declared rows and no data is a valid empty table, not a short one.
    WriteFileBytes(path, "0\t5\n");
    FSCV_TSV_File file(path);
    EXPECT_EQ(file.GetColumnCount(), 0);
    EXPECT_TRUE(file.GetAllColumns().empty());
}

TEST_F(TsvFileTest, RecordAtTimeTakesOneColumnPerEightMilliseconds)
{
    // Builds one row with x = 0 in which column c holds the value c, so the value returned tells
    // which column was picked.
    std::string text = "130\t1\n0";
    for (int c = 0; c < 130; ++c)
        text += "\t" + std::to_string(c);
    WriteFileBytes(path, text + "\n");
    FSCV_TSV_File file(path);
    ASSERT_EQ(file.GetColumnCount(), 130);
    ComplexArray sweep;
    // 0.016 s / 0.008 s = column 2, and 1 s gives column 125. 2 s would be column 250, past the
    // last index 129, and the target array is emptied.
    EXPECT_EQ(file.GetRecordAtTime(rzHighTime(0, 0.016), sweep), 0);
    EXPECT_EQ(sweep.Get(0).re, 2.0);
    EXPECT_EQ(file.GetRecordAtTime(rzHighTime(1, 0.0), sweep), 0);
    EXPECT_EQ(sweep.Get(0).re, 125.0);
    EXPECT_EQ(file.GetRecordAtTime(rzHighTime(2, 0.0), sweep), -1) << "past the last column";
    EXPECT_EQ(sweep.GetCount(), 0u);
    EXPECT_EQ(file.GetRecordAtTime(rzHighTime(-1, 0.0), sweep), -1);
    // 2^60 seconds times 125 columns per second exceeds even 64 bits, so the time has to be
    // rejected before it becomes an index.
    EXPECT_EQ(file.GetRecordAtTime(rzHighTime(1LL << 60, 0.0), sweep), -1);

    EXPECT_EQ(file.GetWaveform(sweep), 0);
    EXPECT_EQ(sweep.GetCount(), 1u);
    // Records cannot be appended to a table. The channel calls give fixed answers: index 3 still
    // has a name although there is one channel.
    EXPECT_EQ(file.AppendRecord(rzHighTime(), sweep), -1);
    EXPECT_EQ(file.GetChannelCount(), 1);
    EXPECT_EQ(file.GetFileType(), 10);
    EXPECT_EQ(file.GetChannelName(3), "FSCV");
    EXPECT_EQ(file.FindChannel("x"), 0);
    EXPECT_FALSE(file.ReservedFlag());
    EXPECT_EQ(file.ReservedRequest(0, 0, 0, 0), -1);
    EXPECT_FALSE(file.ReservedCheck(0));

    FSCV_TSV_File empty;
    EXPECT_EQ(empty.GetWaveform(sweep), -1);
}

} // namespace
