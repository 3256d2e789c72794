#pragma once
// The fixed choice lists of the connection settings panels, and how an editable combo
// box's entry is read back.
//
// Thread safety: GUI thread only (reads a window).

#include <wx/combobox.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace ConnectionChoices {

extern const char* const kBaudRates[14]; // "300" ... "921600"

// The entry of the combo box that the user means: the one whose text equals the
// box's text (ignoring case), else the selected one; -1 when neither.
int ChosenIndex(wxComboBox* comboBox);

// The box's text as a whole positive decimal number; false for anything else.
bool ParsePositiveNumber(const wxString& text, int32_t& value);

// Fills a combo box with entries.
void Fill(wxComboBox* comboBox, const char* const* entries, size_t count);

} // namespace ConnectionChoices
