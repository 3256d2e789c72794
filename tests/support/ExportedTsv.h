#pragma once
// The rows of a tab-separated time-series export, as written: after the
// 512-byte header and the title line, each row holds date, time, time stamp,
// seconds from start, one field per channel and a comment.

#include <string>
#include <vector>

namespace fscv::test {

// Per row, the text of each of the first `channels` channel fields, without
// the spaces that pad it; the rows end at the first one without them.
std::vector<std::vector<std::string>> ExportedFields(const std::string& path, int channels);
// The same, each field read as a number.
std::vector<std::vector<double>> ExportedValues(const std::string& path, int channels);

} // namespace fscv::test
