#include "storage/files/CharSeparatedValueDataFile.h"

#include "storage/files/NumberText.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <locale.h>
#include <sys/stat.h>

using namespace fscv::files;

namespace {

constexpr const char* kTitles[4] = {"Date", "Time", "Time Stamp", "Time from Start"};
constexpr const char* kHeaderKeys[4] = {"Channels:", "Count:", "Start:", "End:"};
// The title line holds four titles and at most 25 characters per name.
constexpr size_t kMaxTitleLine = 64 + CharSeparatedValueDataFile::kMaxChannels * 27;
// OLE day numbers of the years 1 and 9999: anything outside is not a time.
constexpr double kMinOleDate = -693593.0;
constexpr double kMaxOleDate = 2958465.0;

size_t RowLength(int channelCount)
{
    return CharSeparatedValueDataFile::kSlotWidth * size_t(channelCount) + 164;
}

locale_t CLocale()
{
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", locale_t(0));
    return locale;
}

// The local calendar texts of a time and the zone's offset at that moment.
struct LocalTexts
{
    std::string date = "Error";
    std::string time = "Error";
    long offsetSeconds = 0;
};

LocalTexts LocalTextsFor(int64_t seconds)
{
    LocalTexts texts;
    const time_t value = time_t(seconds);
    if (int64_t(value) != seconds)
        return texts;
    struct tm local;
    if (localtime_r(&value, &local) == nullptr)
        return texts;
    char buffer[64];
    const locale_t c = CLocale();
    if (c != locale_t(0) && strftime_l(buffer, sizeof buffer, "%x", &local, c) > 0)
        texts.date = buffer;
    if (c != locale_t(0) && strftime_l(buffer, sizeof buffer, "%X", &local, c) > 0)
        texts.time = buffer;
    texts.offsetSeconds = local.tm_gmtoff;
    return texts;
}

// The UTC time of a local day number written by WriteRow.
rzHighTime UtcFromLocalOleDate(double stamp)
{
    rzHighTime local;
    local.FromOleDate(stamp);
    const long firstGuess = LocalTextsFor(local.seconds).offsetSeconds;
    const long offset = LocalTextsFor(local.seconds - firstGuess).offsetSeconds;
    return rzHighTime(local.seconds - offset, local.fraction);
}

// Text between the first separator of a line and the next one.
std::string SecondField(const std::string& line, char separator)
{
    const size_t first = line.find(separator);
    if (first == std::string::npos)
        return std::string();
    const size_t second = line.find(separator, first + 1);
    return line.substr(first + 1,
                       second == std::string::npos ? std::string::npos : second - first - 1);
}

std::vector<std::string> Split(const std::string& text, char separator)
{
    std::vector<std::string> fields;
    size_t begin = 0;
    while (true) {
        const size_t end = text.find(separator, begin);
        fields.push_back(
            text.substr(begin, end == std::string::npos ? std::string::npos : end - begin));
        if (end == std::string::npos)
            return fields;
        begin = end + 1;
    }
}

// Separators and line breaks inside a name or comment would break the layout.
std::string WithoutLayoutCharacters(std::string text, char separator)
{
    const char replacement = separator == ' ' ? '_' : ' ';
    for (char& c : text) {
        if (c == separator || c == '\n' || c == '\r' || c == '\0')
            c = replacement;
    }
    return text;
}

bool IsUsableSeparator(char separator)
{
    return separator != '\n' && separator != '\r' && separator != '\0';
}

} // namespace

CharSeparatedValueDataFile::CharSeparatedValueDataFile(const std::string& path, char separator,
                                                       int channelCount)
    : m_separator(separator)
{
    tzset();
    m_zoneHours = int(-timezone / 3600);
    m_daylight = daylight;
    if (path.empty())
        return;
    if (Open(path))
        return;
    struct stat info;
    if (::stat(path.c_str(), &info) != 0 && errno == ENOENT)
        Create(path, channelCount, separator);
}

CharSeparatedValueDataFile::~CharSeparatedValueDataFile()
{
    Close();
}

bool CharSeparatedValueDataFile::Fail(const std::string& message)
{
    m_lastError = message;
    return false;
}

void CharSeparatedValueDataFile::AllocateForChannels(int channelCount)
{
    m_channelCount = channelCount;
    m_rowLength = RowLength(channelCount);
    m_row.assign(2 * m_rowLength, ' ');
    m_values.assign(size_t(channelCount), 0.0);
    m_names.assign(size_t(channelCount), std::string());
}

bool CharSeparatedValueDataFile::WriteBytes(uint64_t at, const void* bytes, size_t n,
                                            const std::string& what)
{
    if (m_newFile.IsActive()) {
        // Rows follow one another: appended through the writer's buffer.
        const bool written = at == m_newFile.AppendOffset() ? m_newFile.Append(bytes, n)
                                                            : m_newFile.WriteAt(at, bytes, n);
        return written || Fail(what + ": " + m_newFile.GetError());
    }
    return m_file.WriteAt(at, bytes, n) || Fail(what + ": " + m_file.LastErrorText());
}

bool CharSeparatedValueDataFile::Close()
{
    if (m_newFile.IsActive()) {
        m_headerStale = false;
        if (!WriteHeader()) {
            m_newFile.Abandon();
            return false;
        }
        return m_newFile.Commit() || Fail(m_newFile.GetError());
    }
    if (!m_file.IsOpen())
        return true;
    // A log opened and closed without a new row stays as it was, byte for byte.
    const bool headerWritten = !m_headerStale || WriteHeader();
    m_headerStale = false;
    const bool closed = m_file.Close();
    if (!closed)
        Fail("cannot close the file: " + m_file.LastErrorText());
    return headerWritten && closed;
}

void CharSeparatedValueDataFile::Abandon()
{
    m_newFile.Abandon();
    m_file.Close();
    m_headerStale = false;
}

bool CharSeparatedValueDataFile::Open(const std::string& path)
{
    Close();
    m_openReport = OpenReport();
    if (path.empty())
        return Fail("no file name given");
    if (!m_file.OpenReadWrite(path, false))
        return Fail("cannot open \"" + path + "\": " + m_file.LastErrorText());
    if (!ReadHeader()) {
        // Nothing was changed: close without rewriting the header.
        m_file.Close();
        m_channelCount = 0;
        m_rowCount = 0;
        return false;
    }
    return true;
}

bool CharSeparatedValueDataFile::Create(const std::string& path, int channelCount, char separator,
                                        const std::vector<std::string>& names)
{
    Close();
    m_openReport = OpenReport();
    if (path.empty())
        return Fail("no file name given");
    if (channelCount < 0 || channelCount > kMaxChannels)
        return Fail("invalid channel count " + std::to_string(channelCount));
    if (!IsUsableSeparator(separator))
        return Fail("a line break cannot separate the fields");
    if (!m_newFile.Begin(path))
        return Fail(m_newFile.GetError());

    m_separator = separator;
    m_rowCount = 0;
    m_startTime = rzHighTime();
    m_endTime = rzHighTime();
    AllocateForChannels(channelCount);
    for (int i = 0; i < channelCount; ++i) {
        if (size_t(i) < names.size()) {
            m_names[size_t(i)] =
                WithoutLayoutCharacters(names[size_t(i)].substr(0, kNameLength), separator);
        } else {
            char name[32];
            std::snprintf(name, sizeof name, "Channel_%02d", i);
            m_names[size_t(i)] = name;
        }
    }
    if (!WriteHeader() || !WriteColumnLine()) {
        m_newFile.Abandon();
        return false;
    }
    m_headerStale = true;
    return true;
}

bool CharSeparatedValueDataFile::WriteHeader()
{
    if (!IsOpen())
        return Fail("no file is open");
    const char s = m_separator;
    const LocalTexts start = LocalTextsFor(m_startTime.seconds);
    const LocalTexts end = LocalTextsFor(m_endTime.seconds);
    std::string text;
    text += "Channels:";
    text += s;
    text += std::to_string(m_channelCount);
    text += "\nCount:";
    text += s;
    text += std::to_string(m_rowCount);
    text += "\nStart:";
    text += s;
    text += FormatFixed6(m_startTime.ToOleDate());
    text += s;
    text += start.date + " " + start.time;
    text += "\nEnd:";
    text += s;
    text += FormatFixed6(m_endTime.ToOleDate());
    text += s;
    text += end.date + " " + end.time;
    text += s;
    // The text's terminating zero became a space; the rest is spaces up to the
    // newline at byte 511.
    std::string header(kHeaderSize, ' ');
    header.replace(0, std::min(text.size(), kHeaderSize - 2), text, 0, kHeaderSize - 2);
    header[kHeaderSize - 1] = '\n';
    if (!WriteBytes(0, header.data(), header.size(), "cannot write the header"))
        return false;
    return true;
}

bool CharSeparatedValueDataFile::WriteColumnLine()
{
    if (!IsOpen())
        return Fail("no file is open");
    std::string line = "\n";
    for (int i = 0; i < 4; ++i) {
        if (i > 0)
            line += m_separator;
        line += kTitles[i];
    }
    for (const std::string& name : m_names) {
        line += m_separator;
        line += name;
    }
    line += '\n';
    if (!WriteBytes(kHeaderSize, line.data(), line.size(), "cannot write the column titles"))
        return false;
    m_rowsOffset = kHeaderSize + line.size();
    return true;
}

bool CharSeparatedValueDataFile::ReadHeader()
{
    if (!m_file.IsOpen())
        return Fail("no file is open");
    char bytes[kHeaderSize];
    if (!m_file.ReadAt(0, bytes, kHeaderSize))
        return Fail("the file is too short for a header");
    if (std::memcmp(bytes, kHeaderKeys[0], 9) != 0)
        return Fail("not a character-separated data file (no \"Channels:\" header)");
    const char separator = bytes[9];
    if (!IsUsableSeparator(separator))
        return Fail("the header has no field separator");

    const std::vector<std::string> lines = Split(std::string(bytes, kHeaderSize), '\n');
    if (lines.size() < 5)
        return Fail("the header has fewer than four lines");
    std::string fields[4];
    for (int i = 0; i < 4; ++i) {
        if (lines[size_t(i)].compare(0, std::strlen(kHeaderKeys[i]), kHeaderKeys[i]) != 0)
            return Fail("header line " + std::to_string(i + 1) + " does not begin with \""
                        + kHeaderKeys[i] + "\"");
        fields[i] = SecondField(lines[size_t(i)], separator);
    }
    long long channels = 0, rows = 0;
    double startDay = 0, endDay = 0;
    const auto parseInt = [](const std::string& f, long long* v) {
        return ParseIntToken(f.data(), f.data() + f.size(), v);
    };
    const auto parseDay = [](const std::string& f, double* v) {
        return ParseDoubleToken(f.data(), f.data() + f.size(), v) && *v >= kMinOleDate
            && *v <= kMaxOleDate;
    };
    if (!parseInt(fields[0], &channels) || channels < 0 || channels > kMaxChannels)
        return Fail("invalid channel count \"" + fields[0] + "\" in the header");
    if (!parseInt(fields[1], &rows) || rows < 0)
        return Fail("invalid row count \"" + fields[1] + "\" in the header");
    if (!parseDay(fields[2], &startDay) || !parseDay(fields[3], &endDay))
        return Fail("invalid start or end time in the header");

    std::vector<char> titleBytes(kMaxTitleLine + 2);
    const long long got = m_file.ReadSomeAt(kHeaderSize, titleBytes.data(), titleBytes.size());
    if (got <= 0 || titleBytes[0] != '\n')
        return Fail("the column-title line is missing");
    const std::string titleText(titleBytes.data() + 1, size_t(got) - 1);
    const size_t lineEnd = titleText.find('\n');
    if (lineEnd == std::string::npos)
        return Fail("the column-title line is incomplete");
    const std::vector<std::string> titles = Split(titleText.substr(0, lineEnd), separator);
    if (titles.size() < 4 + size_t(channels))
        return Fail("the column-title line names fewer than " + std::to_string(channels)
                    + " channels");
    for (int i = 0; i < 4; ++i) {
        if (titles[size_t(i)] != kTitles[i])
            return Fail("unexpected column title \"" + titles[size_t(i)] + "\"");
    }

    m_separator = separator;
    AllocateForChannels(int(channels));
    for (size_t i = 0; i < size_t(channels); ++i)
        m_names[i] = titles[4 + i];
    m_rowCount = rows;
    m_startTime.FromOleDate(startDay);
    m_endTime.FromOleDate(endDay);
    m_rowsOffset = kHeaderSize + 1 + lineEnd + 1;

    uint64_t fileSize = 0;
    if (!m_file.Size(&fileSize))
        return Fail("cannot read the file size: " + m_file.LastErrorText());
    return RecoverRows(fileSize);
}

bool CharSeparatedValueDataFile::RecoverRows(uint64_t fileSize)
{
    const uint64_t rowBytes = fileSize > m_rowsOffset ? fileSize - m_rowsOffset : 0;
    const long long onDisk = (long long)(rowBytes / m_rowLength);
    m_openReport.headerRowCount = m_rowCount;
    m_openReport.rowCount = onDisk;
    m_openReport.trailingBytes = rowBytes % m_rowLength;
    if (onDisk == m_rowCount)
        return true;
    // The header was not rewritten before the file was cut off: the rows on
    // disk are the truth, their time stamps give the span.
    const long long headerRows = m_rowCount;
    m_rowCount = onDisk;
    if (onDisk == 0) {
        m_endTime = m_startTime;
        return true;
    }
    rzHighTime time;
    if (headerRows == 0 && TimeFromRowStamp(0, &time))
        m_startTime = time;
    if (TimeFromRowStamp(onDisk - 1, &time))
        m_endTime = time;
    return true;
}

bool CharSeparatedValueDataFile::TimeFromRowStamp(long long row, rzHighTime* time)
{
    char slot[kSlotWidth];
    const uint64_t at = m_rowsOffset + uint64_t(row) * m_rowLength + 2 * kSlotWidth;
    if (!m_file.ReadAt(at, slot, sizeof slot))
        return false;
    const char* end = static_cast<const char*>(std::memchr(slot, m_separator, sizeof slot));
    double stamp = 0;
    if (end == nullptr || !ParseDoubleToken(slot, end, &stamp) || stamp < kMinOleDate
        || stamp > kMaxOleDate)
        return false;
    *time = UtcFromLocalOleDate(stamp);
    return true;
}

void CharSeparatedValueDataFile::PutField(size_t at, size_t width, const std::string& text)
{
    const size_t length = std::min(text.size(), width - 1);
    m_row.replace(at, length, text, 0, length);
    m_row[at + length] = m_separator;
}

int CharSeparatedValueDataFile::WriteRow(const rzHighTime& time, const std::vector<double>& values,
                                         const std::string& comment)
{
    if (values.size() < size_t(m_channelCount))
        return -1;
    return WriteRow(time, values.data(), comment);
}

int CharSeparatedValueDataFile::WriteRow(const rzHighTime& time, const double* values,
                                         const std::string& comment)
{
    if (!IsOpen() || values == nullptr || m_rowLength == 0)
        return -1;
    const size_t length = m_rowLength;
    m_row.assign(length, ' ');

    const LocalTexts local = LocalTextsFor(time.seconds);
    m_dateText = local.date.substr(0, kSlotWidth);
    m_timeText = local.time.substr(0, kSlotWidth);
    m_timeStamp = time.ToOleDate() + double(local.offsetSeconds) / 86400.0;
    const rzHighTime start = m_rowCount == 0 ? time : m_startTime;
    m_timeFromStart = time - start;

    PutField(0, kSlotWidth, m_dateText);
    PutField(kSlotWidth, kSlotWidth, m_timeText);
    PutField(2 * kSlotWidth, kSlotWidth, FormatFixed6(m_timeStamp));
    PutField(3 * kSlotWidth, kSlotWidth, FormatFixed6(m_timeFromStart.ToSeconds()));
    for (int i = 0; i < m_channelCount; ++i) {
        const double value = values[i];
        PutField(4 * kSlotWidth + kSlotWidth * size_t(i), kSlotWidth,
                 std::isnan(value) ? std::string(" ") : FormatScientific6(value));
    }
    const size_t commentAt = 4 * kSlotWidth + kSlotWidth * size_t(m_channelCount);
    if (!comment.empty()) {
        const std::string text = WithoutLayoutCharacters(comment.substr(0, kCommentWidth), '\n');
        m_row.replace(commentAt, text.size(), text);
    }
    m_row[length - 1] = '\n';

    const uint64_t position = m_rowsOffset + uint64_t(m_rowCount) * length;
    if (!WriteBytes(position, m_row.data(), length,
                    "cannot write row " + std::to_string(m_rowCount))) {
        // A reopened log loses the partial row; a new file is not put in place.
        if (m_file.IsOpen())
            m_file.Truncate(position);
        return -1;
    }
    if (m_rowCount == 0)
        m_startTime = time;
    m_endTime = time;
    ++m_rowCount;
    m_headerStale = true;
    return int(commentAt);
}

int CharSeparatedValueDataFile::WriteValue(const rzHighTime& time, double value, int channel)
{
    if (!IsOpen() || channel < 0 || channel >= m_channelCount)
        return -1;
    m_values[size_t(channel)] = value;
    return WriteRow(time, m_values.data()) >= 0 ? 0 : -1;
}

float CharSeparatedValueDataFile::GetMeanInterval(int)
{
    if (m_rowCount <= 0)
        return 0.0f;
    return float((m_endTime - m_startTime).ToSeconds() / double(m_rowCount));
}

std::string CharSeparatedValueDataFile::GetChannelName(int channel)
{
    if (!IsOpen() || channel < 0 || size_t(channel) >= m_names.size())
        return std::string();
    return m_names[size_t(channel)];
}

int CharSeparatedValueDataFile::FindChannel(std::string pattern)
{
    if (!IsOpen())
        return -1;
    for (size_t i = 0; i < m_names.size(); ++i) {
        if (MatchesWildcard(m_names[i], pattern))
            return int(i);
    }
    return -1;
}
