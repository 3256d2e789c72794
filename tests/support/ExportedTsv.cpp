/*
 * Reads a tab-separated export back for tests. ExportedFields skips the fixed header and the title
 * line, cuts the rows at tabs and keeps the channel columns as text; ExportedValues calls it and
 * turns that text into numbers, so an empty field comes out as 0.
 */
#include "tests/support/ExportedTsv.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace fscv::test {

std::vector<std::vector<std::string>> ExportedFields(const std::string& path, int channels)
{
    std::ifstream in(path);
    in.seekg(512);
    std::string line;
    std::getline(in, line); // the title line starts with the header's last newline
    std::getline(in, line);
    std::vector<std::vector<std::string>> rows;
    while (std::getline(in, line)) {
        std::vector<std::string> fields;
        std::stringstream split(line);
        std::string field;
        while (std::getline(split, field, '\t'))
            fields.push_back(field);
        // Four columns precede the channels, so 2 channels need at least 6 fields; the first
        // shorter line ends the table, even if longer ones follow.
        if (int(fields.size()) < 4 + channels)
            break;
        std::vector<std::string> row;
        for (int c = 0; c < channels; ++c) {
            const std::string& text = fields[size_t(4 + c)];
            const size_t from = text.find_first_not_of(' ');
            row.push_back(from == std::string::npos ? std::string() : text.substr(from));
        }
        rows.push_back(row);
    }
    return rows;
}

std::vector<std::vector<double>> ExportedValues(const std::string& path, int channels)
{
    std::vector<std::vector<double>> rows;
    for (const std::vector<std::string>& fields : ExportedFields(path, channels)) {
        std::vector<double> values;
        for (const std::string& field : fields)
            values.push_back(std::strtod(field.c_str(), nullptr));
        rows.push_back(values);
    }
    return rows;
}

} // namespace fscv::test
