#pragma once
// The names the pen and brush settings show and the toolkit codes they stand for:
// position i of a list shows table[i].name and means table[i].code.

#include <cstddef>
#include <unordered_map>

struct NamedStyleCode
{
    const char* name;
    int code;
};

struct StyleCodeTable
{
    const NamedStyleCode* entries;
    size_t count;
};

extern const StyleCodeTable kPenStyleTable;   // 11 entries, codes wxPENSTYLE_*
extern const StyleCodeTable kPenCapTable;     // 3 entries, codes wxCAP_*
extern const StyleCodeTable kPenJoinTable;    // 3 entries, codes wxJOIN_* (not ascending)
extern const StyleCodeTable kBrushStyleTable; // 7 entries, codes wxBRUSHSTYLE_*

// Code to list position.
using StyleCodePositions = std::unordered_map<int, int>;
StyleCodePositions BuildStyleCodePositions(const StyleCodeTable& table);

// The position the map gives for code, or -1 when the list has no entry for it.
int PositionOfStyleCode(const StyleCodePositions& positions, int code);
// The code at a list position, or -1 outside the table.
int StyleCodeAt(const StyleCodeTable& table, int position);
