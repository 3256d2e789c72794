/*
 * Reads back which entry of an editable combo box is meant, by its text first and its selection
 * second, and turns such text into a positive 32-bit number.
 */
#include "link/connections/ConnectionChoiceLists.h"

#include "core/CoreValueText.h"

#include <climits>

namespace ConnectionChoices {

const char* const kBaudRates[14] = {"300",    "600",    "1200",   "2400",  "9600",
                                    "14400",  "19200",  "28800",  "38400", "57600",
                                    "115200", "230400", "460800", "921600"};

int ChosenIndex(wxComboBox* comboBox)
{
    const wxString text = comboBox->GetValue();
    for (unsigned int i = 0; i < comboBox->GetCount(); ++i)
        if (comboBox->GetString(i).IsSameAs(text, false))
            return static_cast<int>(i);
    // Reached when the text equals no entry, so typed text wins over a selection.
    const int selected = comboBox->GetSelection();
    return selected >= 0 && selected < static_cast<int>(comboBox->GetCount()) ? selected : -1;
}

bool ParsePositiveNumber(const wxString& text, int32_t& value)
{
    // Parsed in 64 bits, so 2147483648 is rejected as too large instead of wrapping; value stays
    // untouched on failure.
    int64_t number = 0;
    if (!CoreValueText::ParseInteger(std::string(text.ToUTF8().data()), &number) || number <= 0
        || number > INT32_MAX)
        return false;
    value = static_cast<int32_t>(number);
    return true;
}

void Fill(wxComboBox* comboBox, const char* const* entries, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        comboBox->Append(entries[i]);
}

} // namespace ConnectionChoices
