/*
 * Reads and writes a table of sweeps as tab-separated text. Read pulls tokens from a
 * block-buffered TokenReader, checks the two leading counts against limits and the file size,
 * parses the values row by row into one flat array and then regroups them by column into m_table.
 * The member counts are set last, so a failed Read leaves them at zero. Write checks its
 * arguments, then sends one line per sample to a ReplacingFileWriter, whose Commit decides the
 * result. Failures pass through Fail, which keeps the message for GetLastError.
 */
#include "storage/files/FSCV_TSV_File.h"

#include "storage/files/NumberText.h"
#include "storage/files/PosixFile.h"
#include "storage/files/ReplacingFileWriter.h"
#include "storage/files/SweepArrays.h"

#include <climits>

using namespace fscv::files;

namespace {

// Splits a text file into whitespace-separated tokens (spaces, tabs, CR and
// LF alike, as the C library's number scanning does), reading it in blocks.
class TokenReader
{
public:
    enum Result
    {
        kToken,
        kEnd,
        kTooLong,
        kReadError
    };
    static constexpr size_t kMaxTokenLength = 400;

    explicit TokenReader(PosixFile& file) : m_file(file), m_block(64 * 1024) {}

    // Skips leading separators, collects characters up to the next separator and consumes that one
    // too. On kTooLong the token holds its first 400 characters and the rest stays unread, so a
    // caller has to stop there.
    Result Next(std::string& token)
    {
        token.clear();
        int c;
        do {
            c = Get();
            if (c == '\n')
                ++m_line;
        } while (c >= 0 && IsSpace(c));
        if (c == kEndOfFile)
            return kEnd;
        if (c == kError)
            return kReadError;
        m_tokenLine = m_line;
        while (c >= 0 && !IsSpace(c)) {
            if (token.size() == kMaxTokenLength)
                return kTooLong;
            token.push_back(char(c));
            c = Get();
        }
        if (c == '\n')
            ++m_line;
        m_tokenEndsFile = c == kEndOfFile;
        return c == kError ? kReadError : kToken;
    }
    // The line of the token read last.
    long long Line() const { return m_tokenLine; }
    // The token read last ran into the end of the file: nothing shows that it
    // is whole.
    bool TokenEndsFile() const { return m_tokenEndsFile; }

private:
    static constexpr int kEndOfFile = -1;
    static constexpr int kError = -2;
    static bool IsSpace(int c)
    {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
    }

    // Hands out one byte, refilling the block when it is used up. The end of the file is
    // remembered in m_atEnd, so later calls answer without another read.
    int Get()
    {
        if (m_position == m_length) {
            if (m_atEnd)
                return kEndOfFile;
            const long long got = m_file.ReadSomeAt(m_offset, m_block.data(), m_block.size());
            if (got < 0)
                return kError;
            if (got == 0) {
                m_atEnd = true;
                return kEndOfFile;
            }
            m_offset += uint64_t(got);
            m_length = size_t(got);
            m_position = 0;
        }
        // The cast keeps bytes from 0x80 up in the range 128 to 255; as signed chars, 0xFF and
        // 0xFE would come out as -1 and -2, the codes for end of file and error.
        return static_cast<unsigned char>(m_block[m_position++]);
    }

    PosixFile& m_file;
    std::vector<char> m_block;
    size_t m_position = 0;
    size_t m_length = 0;
    uint64_t m_offset = 0;
    bool m_atEnd = false;
    long long m_line = 1;
    long long m_tokenLine = 1;
    bool m_tokenEndsFile = false;
};

std::string Quoted(const std::string& token)
{
    return "\"" + token + "\"";
}

// The digits after a value's decimal point (-1 without one): a table's writer
// gives every value the same count ("%f" six), so a last value with fewer lost
// them when the file was cut off.
int FractionDigits(const std::string& token)
{
    // "0.123456" gives 6, "12." gives 0 and "12" gives -1, so losing the point along with the
    // digits still counts as fewer.
    const size_t point = token.find('.');
    if (point == std::string::npos)
        return -1;
    int digits = 0;
    for (size_t i = point + 1; i < token.size() && token[i] >= '0' && token[i] <= '9'; ++i)
        ++digits;
    return digits;
}

} // namespace

FSCV_TSV_File::FSCV_TSV_File(const std::string& path)
{
    if (!path.empty())
        Read(path);
}

bool FSCV_TSV_File::Fail(const std::string& message)
{
    m_lastError = message;
    return false;
}

ComplexArray FSCV_TSV_File::GetColumn(int index) const
{
    if (index >= m_columnCount)
        return ComplexArray();
    return m_table.GetColumn(index);
}

std::vector<ComplexArray> FSCV_TSV_File::GetAllColumns() const
{
    if (m_rowCount == 0 || m_columnCount == 0)
        return {};
    return m_table.GetAllColumns();
}

bool FSCV_TSV_File::Read(const std::string& path)
{
    m_columnCount = 0;
    m_rowCount = 0;
    m_table.Clear();
    m_fileName = path;
    m_lastError.clear();
    if (path.empty())
        return true;

    PosixFile file;
    if (!file.OpenReadOnly(path))
        return Fail("cannot open \"" + path + "\": " + file.LastErrorText());
    uint64_t fileSize = 0;
    if (!file.Size(&fileSize))
        return Fail("cannot read the size of \"" + path + "\": " + file.LastErrorText());

    TokenReader reader(file);
    std::string token;
    long long counts[2] = {0, 0};
    const char* countNames[2] = {"column count", "row count"};
    for (int i = 0; i < 2; ++i) {
        const TokenReader::Result result = reader.Next(token);
        if (result == TokenReader::kReadError)
            return Fail("cannot read \"" + path + "\": " + file.LastErrorText());
        if (result == TokenReader::kEnd)
            return Fail("the file ends before its " + std::string(countNames[i]));
        if (result == TokenReader::kTooLong
            || !ParseIntToken(token.data(), token.data() + token.size(), &counts[i]))
            return Fail("line 1: the " + std::string(countNames[i]) + " " + Quoted(token)
                        + " is not a whole number");
        // Parsed as long long, a count such as 3000000000 arrives intact and is refused here
        // instead of wrapping in the int members.
        if (counts[i] < 0 || counts[i] > INT_MAX)
            return Fail("line 1: invalid " + std::string(countNames[i]) + " " + token);
    }
    const unsigned long long columns = (unsigned long long)counts[0];
    const unsigned long long rows = (unsigned long long)counts[1];
    if (columns == 0 || rows == 0)
        return true; // a table without values

    // The x value takes a place in the row too. With 1000 rows, 67108864 / 1000 allows 67108
    // values per row, which is 67107 sweep columns.
    const unsigned long long perRow = columns + 1;
    if (perRow > kMaxValues / rows)
        return Fail("a table of " + std::to_string(columns) + " columns and " + std::to_string(rows)
                    + " rows is too large to load");
    // The last value may lack its separator, hence the + 1 below: 2 columns and 3 rows make 9
    // values, which need at least 17 bytes. Testing this before the vector is allocated stops a
    // small file with large counts from claiming memory.
    const unsigned long long valueCount = perRow * rows;
    // Every value takes at least one digit and one separator.
    if (valueCount * 2 > fileSize + 1)
        return Fail("the file is too short for a table of " + std::to_string(columns)
                    + " columns and " + std::to_string(rows) + " rows");

    std::vector<float> values(valueCount);
    // Whether every value before the last has the same number of decimals.
    int fractionDigits = 0;
    bool uniformDecimals = true;
    for (unsigned long long i = 0; i < valueCount; ++i) {
        const TokenReader::Result result = reader.Next(token);
        if (result == TokenReader::kReadError)
            return Fail("cannot read \"" + path + "\": " + file.LastErrorText());
        if (result == TokenReader::kEnd)
            return Fail("the table ends after " + std::to_string(i) + " of "
                        + std::to_string(valueCount) + " values");
        if (result == TokenReader::kTooLong
            || !ParseFloatToken(token.data(), token.data() + token.size(), &values[i]))
            return Fail("line " + std::to_string(reader.Line()) + ": " + Quoted(token.substr(0, 40))
                        + " is not a number");
        // A row has at least two values, so the first one sets the digit count here before the
        // last one is compared with it after the loop. The last value is left out because it is
        // the one being tested.
        if (i + 1 < valueCount) {
            const int digits = FractionDigits(token);
            if (i == 0)
                fractionDigits = digits;
            uniformDecimals = uniformDecimals && digits == fractionDigits;
        }
    }
    // Every declared value is there, whether or not the last line ends with a
    // line break. Only a last value that runs into the end of the file with
    // fewer decimals than all the others shows that digits were cut off.
    if (reader.TokenEndsFile() && uniformDecimals && FractionDigits(token) < fractionDigits)
        return Fail("line " + std::to_string(reader.Line())
                    + ": the file ends inside its last value (it was cut off)");

    // The file runs row by row while the table is kept by column, so one scratch column is
    // refilled for x and for each sweep. With 2 columns a row spans 3 values, and row 1 of column
    // 1 is values[1 * 3 + 1 + 1], or values[5].
    std::vector<float> column(rows);
    for (unsigned long long r = 0; r < rows; ++r)
        column[r] = values[r * perRow];
    std::vector<ComplexArray> sweepColumns(columns);
    bool stored = AssignRealParts(m_table.XValues(), column.data(), rows);
    for (unsigned long long c = 0; stored && c < columns; ++c) {
        for (unsigned long long r = 0; r < rows; ++r)
            column[r] = values[r * perRow + c + 1];
        stored = AssignRealParts(sweepColumns[c], column.data(), rows);
    }
    // The x values may already be stored when a sweep column fails, so the table is cleared; the
    // counts are still zero at this point.
    if (!stored) {
        m_table.Clear();
        return Fail("out of memory for the table of \"" + path + "\"");
    }
    m_table.Columns() = std::move(sweepColumns);
    m_columnCount = int(columns);
    m_rowCount = int(rows);
    return true;
}

bool FSCV_TSV_File::Write(const std::string& path, const ComplexArray& xValues,
                          const std::vector<ComplexArray>& columns)
{
    return Write(path, xValues, columns.empty() ? nullptr : columns.data(), int(columns.size()));
}

bool FSCV_TSV_File::Write(const std::string& path, const ComplexArray& xValues,
                          const ComplexArray* columns, int count)
{
    m_lastError.clear();
    if (path.empty())
        return Fail("no file name given");
    m_table.XValues() = xValues;
    m_rowCount = int(xValues.GetCount());
    m_columnCount = count;
    if (columns == nullptr || m_rowCount == 0 || count <= 0)
        return Fail("nothing to write: the table has no rows or no columns");
    const uint32_t rows = xValues.GetCount();
    // Checked before the writer begins, because the row loop reads one entry per x value from each
    // column without a bounds check. Longer columns pass, and their surplus values are not
    // written.
    for (int c = 0; c < count; ++c) {
        if (columns[c].GetCount() < rows)
            return Fail("column " + std::to_string(c) + " holds "
                        + std::to_string(columns[c].GetCount()) + " values, fewer than the "
                        + std::to_string(rows) + " x values");
    }

    ReplacingFileWriter writer;
    if (!writer.Begin(path))
        return Fail(writer.GetError());
    // The first number leaves out the x column: 2 sweeps of 1000 samples give 2 and 1000, followed
    // by 1000 lines of 3 values.
    writer.Append(std::to_string(count) + "\t" + std::to_string(rows) + "\n");
    const Complex* x = xValues.Data();
    std::vector<const Complex*> columnData(static_cast<size_t>(count));
    for (int c = 0; c < count; ++c)
        columnData[size_t(c)] = columns[c].Data();
    std::string line;
    // The results of Append are not looked at here: the loop ends early once the writer has
    // failed, and Commit below gives the verdict.
    for (uint32_t r = 0; r < rows && !writer.Failed(); ++r) {
        line = FormatFixed6(x[r].re);
        for (int c = 0; c < count; ++c) {
            line += '\t';
            line += FormatFixed6(columnData[size_t(c)][r].re);
        }
        line += '\n';
        writer.Append(line);
    }
    if (!writer.Commit())
        return Fail(writer.GetError());
    return true;
}
