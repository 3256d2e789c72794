/*
 * Holds the style lists and converts both ways between a list position and a toolkit code.
 * Position to code is a bounds-checked array index; code to position goes through a map that the
 * caller builds from a table and passes in. Both directions answer -1 for what the table lacks.
 */
#include "widgets/PenBrushTables.h"

#include <wx/brush.h>
#include <wx/pen.h>

namespace {

// Row order is the list position, so moving or inserting a row changes what a position means.
const NamedStyleCode kPenStyles[] = {
    {"Solid", wxPENSTYLE_SOLID},
    {"Dot", wxPENSTYLE_DOT},
    {"Long Dash", wxPENSTYLE_LONG_DASH},
    {"Short Dash", wxPENSTYLE_SHORT_DASH},
    {"Dot Dash", wxPENSTYLE_DOT_DASH},
    {"Backward Diagonal Hatch", wxPENSTYLE_BDIAGONAL_HATCH},
    {"Cross Diagonal Hatch", wxPENSTYLE_CROSSDIAG_HATCH},
    {"Forward Diagonal Hatch", wxPENSTYLE_FDIAGONAL_HATCH},
    {"Cross Hatch", wxPENSTYLE_CROSS_HATCH},
    {"Horizontal Hatch", wxPENSTYLE_HORIZONTAL_HATCH},
    {"Vertical Hatch", wxPENSTYLE_VERTICAL_HATCH},
};

const NamedStyleCode kPenCaps[] = {
    {"Round", wxCAP_ROUND},
    {"Projecting", wxCAP_PROJECTING},
    {"Butt", wxCAP_BUTT},
};

const NamedStyleCode kPenJoins[] = {
    {"Bevel", wxJOIN_BEVEL},
    {"Round", wxJOIN_ROUND},
    {"Miter", wxJOIN_MITER},
};

// "Backword" is how the brush list has always spelt it.
const NamedStyleCode kBrushStyles[] = {
    {"Solid", wxBRUSHSTYLE_SOLID},
    {"Backword Diagonal Hatch", wxBRUSHSTYLE_BDIAGONAL_HATCH},
    {"Cross Diagonal Hatch", wxBRUSHSTYLE_CROSSDIAG_HATCH},
    {"Forward Diagonal Hatch", wxBRUSHSTYLE_FDIAGONAL_HATCH},
    {"Cross Hatch", wxBRUSHSTYLE_CROSS_HATCH},
    {"Horizontal Hatch", wxBRUSHSTYLE_HORIZONTAL_HATCH},
    {"Vertical Hatch", wxBRUSHSTYLE_VERTICAL_HATCH},
};

// Takes the array by reference so that N comes from its type and the count follows when rows are
// added.
template <size_t N>
constexpr StyleCodeTable TableOf(const NamedStyleCode (&entries)[N])
{
    return {entries, N};
}

} // namespace

const StyleCodeTable kPenStyleTable = TableOf(kPenStyles);
const StyleCodeTable kPenCapTable = TableOf(kPenCaps);
const StyleCodeTable kPenJoinTable = TableOf(kPenJoins);
const StyleCodeTable kBrushStyleTable = TableOf(kBrushStyles);

StyleCodePositions BuildStyleCodePositions(const StyleCodeTable& table)
{
    StyleCodePositions positions(100);
    // For the pen joins this maps wxJOIN_BEVEL to 0, wxJOIN_ROUND to 1 and wxJOIN_MITER to 2; if
    // two rows shared a code, emplace would keep the first.
    for (size_t i = 0; i < table.count; ++i)
        positions.emplace(table.entries[i].code, int(i));
    return positions;
}

int PositionOfStyleCode(const StyleCodePositions& positions, int code)
{
    const auto found = positions.find(code);
    return found == positions.end() ? -1 : found->second;
}

int StyleCodeAt(const StyleCodeTable& table, int position)
{
    // In the three-row cap table position 2 gives wxCAP_BUTT and position 3 gives -1.
    if (position < 0 || size_t(position) >= table.count)
        return -1;
    return table.entries[position].code;
}
