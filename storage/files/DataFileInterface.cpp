#include "storage/files/DataFileInterface.h"

bool MatchesWildcard(const std::string& text, const std::string& pattern)
{
    // Greedy matcher with one back-tracking point per star: linear in practice,
    // never exponential whatever the pattern.
    size_t t = 0, p = 0;
    size_t starPattern = std::string::npos, starText = 0;
    while (t < text.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == text[t])) {
            ++t;
            ++p;
        } else if (p < pattern.size() && pattern[p] == '*') {
            starPattern = p++;
            starText = t;
        } else if (starPattern != std::string::npos) {
            p = starPattern + 1;
            t = ++starText;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}
