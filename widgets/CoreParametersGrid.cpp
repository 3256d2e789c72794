#include "widgets/CoreParametersGrid.h"

#include "core/CoreParameters.h"
#include "core/CoreValueText.h"
#include "core/CoreVariable.h"
#include "core/rzMutex.h"

#include <wx/button.h>
#include <wx/grid.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <climits>
#include <string>

wxBEGIN_EVENT_TABLE(CoreParametersGrid, wxScrolledWindow)
    EVT_BUTTON(CoreParametersGrid::ID_COMMIT, CoreParametersGrid::OnCommit)
    EVT_BUTTON(CoreParametersGrid::ID_REVERT, CoreParametersGrid::OnRevert)
wxEND_EVENT_TABLE()

namespace {
// The editor of float and double values. The toolkit's float editor parses
// with the user's locale (so "2.5" fails where the decimal mark is a comma)
// and rewrites the cell in fixed point when it opens (1.5e-09 becomes 0).
// This one keeps the cell's text as it is and accepts only the C-locale reals
// that the variable's text conversion reads.
class RealCellEditor : public wxGridCellTextEditor
{
public:
    bool IsAcceptedKey(wxKeyEvent& event) override
    {
        if (!wxGridCellTextEditor::IsAcceptedKey(event))
            return false;
        const wxChar key = event.GetUnicodeKey();
        if (key == WXK_NONE)
            return true;
        return (key >= '0' && key <= '9') || key == '+' || key == '-' || key == '.' || key == 'e'
            || key == 'E';
    }

    bool EndEdit(int row, int column, const wxGrid* grid, const wxString& oldValue,
                 wxString* newValue) override
    {
        const wxString text = Text()->GetValue();
        if (text != oldValue && !CoreValueText::ParseReal(std::string(text.utf8_str()), nullptr))
            return false; // the cell keeps its text
        return wxGridCellTextEditor::EndEdit(row, column, grid, oldValue, newValue);
    }

    wxGridCellEditor* Clone() const override { return new RealCellEditor(*this); }
};

} // namespace

CoreParametersGrid::CoreParametersGrid(wxWindow* parent, CoreParameters* parameters, wxWindowID,
                                       const wxPoint&, const wxSize&, long, const wxString& name)
    : wxScrolledWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxHSCROLL | wxVSCROLL,
                       name)
{
    // For the whole process, as the check-box editor's texts are global.
    wxGridCellBoolEditor::UseStringValues("1", "0");
    BuildControls();
    parameters_ = parameters;
    grid_->BeginBatch();
    Populate();
    grid_->EndBatch();
}

CoreParametersGrid::~CoreParametersGrid()
{
    // The set and its lock may already be gone (a device deleted before the
    // windows): emptying the rows needs neither.
    grid_->BeginBatch();
    parameters_ = nullptr;
    lock_ = nullptr;
    Populate();
    grid_->EndBatch();
}

void CoreParametersGrid::SetParameters(CoreParameters* parameters, rzMutex* lock)
{
    // Emptying the rows reads nothing of the old set, which may be gone.
    parameters_ = nullptr;
    lock_ = nullptr;
    PopulateLocked();
    lock_ = lock;
    parameters_ = parameters;
    Populate();
}

void CoreParametersGrid::BuildControls()
{
    buttonSizer_ = new wxBoxSizer(wxHORIZONTAL);
    commitButton_ = new wxButton(this, ID_COMMIT, "Commit", wxDefaultPosition, wxDefaultSize,
                                 wxBU_EXACTFIT, wxDefaultValidator, "button");
    revertButton_ = new wxButton(this, ID_REVERT, "Revert", wxDefaultPosition, wxDefaultSize,
                                 wxBU_EXACTFIT, wxDefaultValidator, "button");
    // Exact-fit buttons get their padding back, and some air between them.
    for (wxButton* button : {commitButton_, revertButton_})
        button->SetMinSize(button->GetBestSize() + wxSize(16, 6));
    buttonSizer_->Add(commitButton_, 0, wxALIGN_CENTER | wxALL, 4);
    buttonSizer_->Add(revertButton_, 0, wxALIGN_CENTER | wxALL, 4);

    grid_ = new wxGrid(this, ID_GRID, wxDefaultPosition, wxDefaultSize, wxWANTS_CHARS, "grid");
    grid_->CreateGrid(0, kColumnCount, wxGrid::wxGridSelectCells);
    grid_->SetColLabelValue(kName, "Name");
    grid_->SetColLabelValue(kType, "Type");
    grid_->SetColLabelValue(kDescription, "Description");
    grid_->SetColLabelValue(kCurrentValue, "Current Value");
    grid_->SetColLabelValue(kNewValue, "New Value");
    grid_->AutoSize(); // the labels' widths, until rows arrive

    mainSizer_ = new wxBoxSizer(wxVERTICAL);
    mainSizer_->Add(buttonSizer_, 0, wxALIGN_CENTER | wxALL, 3);
    mainSizer_->Add(grid_, 1, wxEXPAND | wxALL, 3);
    SetSizer(mainSizer_);
}

wxString CoreParametersGrid::NewValueText(const CoreVariable& variable)
{
    if (variable.GetTypeCode() == CORE_TYPE_BOOL && variable.GetData() != nullptr)
        return *static_cast<const uint8_t*>(variable.GetData()) == 1 ? "1" : "0";
    return variable.ToString();
}

wxGridCellEditor* CoreParametersGrid::EditorFor(const CoreVariable& variable)
{
    switch (variable.GetTypeCode()) {
    case CORE_TYPE_BOOL:
        return new wxGridCellBoolEditor();
    case CORE_TYPE_UINT8:
        return new wxGridCellNumberEditor(0, 255);
    case CORE_TYPE_SINT8:
        return new wxGridCellNumberEditor(-128, 127);
    case CORE_TYPE_UINT16:
        return new wxGridCellNumberEditor(0, 65535);
    case CORE_TYPE_SINT16:
        return new wxGridCellNumberEditor(-32768, 32767);
    case CORE_TYPE_UINT32:
        // The integer editor holds an int and the text form of a uint32 is
        // signed ("-1" for 4294967295): a range from 0 would clamp every value
        // above 2147483647 to 0 as soon as the editor is opened.
    case CORE_TYPE_SINT32:
        return new wxGridCellNumberEditor(INT_MIN, INT_MAX);
    case CORE_TYPE_FLOAT:
    case CORE_TYPE_DOUBLE:
        return new RealCellEditor();
    default:
        return nullptr; // the grid's text editor
    }
}

void CoreParametersGrid::SetNewValue(int row, const wxString& text)
{
    grid_->SetCellValue(row, kNewValue, text);
    if (row >= 0 && static_cast<size_t>(row) < shownNewValues_.size())
        shownNewValues_[row] = text;
}

void CoreParametersGrid::Populate()
{
    rzMutexLocker lock(lock_);
    PopulateLocked();
}

void CoreParametersGrid::PopulateLocked()
{
    if (grid_->IsCellEditControlEnabled())
        grid_->DisableCellEditControl();
    wxGridUpdateLocker batch(grid_);
    if (grid_->GetNumberRows() > 0)
        grid_->DeleteRows(0, grid_->GetNumberRows());
    shownNewValues_.clear();
    if (parameters_ == nullptr)
        return;

    const uint32_t count = parameters_->GetCount();
    if (count == 0)
        return;
    grid_->AppendRows(static_cast<int>(count));
    shownNewValues_.resize(count);
    for (uint32_t i = 0; i < count; ++i) {
        const int row = static_cast<int>(i);
        const CoreVariable* variable = parameters_->At(i);
        if (variable == nullptr)
            continue;
        grid_->SetCellValue(row, kName, variable->GetName());
        grid_->SetCellValue(row, kType, variable->GetTypeName());
        grid_->SetCellValue(row, kDescription, variable->GetDescription());
        grid_->SetCellValue(row, kCurrentValue, variable->ToString());
        SetNewValue(row, NewValueText(*variable));
        for (int column = kName; column <= kCurrentValue; ++column)
            grid_->SetReadOnly(row, column);
        if (wxGridCellEditor* editor = EditorFor(*variable))
            grid_->SetCellEditor(row, kNewValue, editor);
        if (variable->GetTypeCode() == CORE_TYPE_BOOL)
            grid_->SetCellRenderer(row, kNewValue, new wxGridCellBoolRenderer());
    }
    RefreshCurrentValuesLocked();
    FitColumnsToContent();
}

void CoreParametersGrid::FitColumnsToContent()
{
    // Each column as wide as its widest cell or label, so names, descriptions and
    // values show whole; room for a typed value in the editable column.
    grid_->AutoSizeColumns(false);
    const int typingRoom = grid_->GetTextExtent(wxT("0000")).x;
    grid_->SetColSize(kNewValue, grid_->GetColSize(kNewValue) + typingRoom);
    InvalidateBestSize();
    Layout();
}

bool CoreParametersGrid::RowsMatchVariables() const
{
    if (parameters_ == nullptr)
        return grid_->GetNumberRows() == 0;
    const uint32_t count = parameters_->GetCount();
    if (static_cast<uint32_t>(grid_->GetNumberRows()) != count)
        return false;
    for (uint32_t i = 0; i < count; ++i) {
        const CoreVariable* variable = parameters_->At(i);
        const int row = static_cast<int>(i);
        if (variable == nullptr || grid_->GetCellValue(row, kName) != variable->GetName()
            || grid_->GetCellValue(row, kType) != variable->GetTypeName())
            return false;
    }
    return true;
}

void CoreParametersGrid::Commit()
{
    if (parameters_ == nullptr)
        return;
    // An edit still open in a cell editor belongs to the commit.
    if (grid_->IsCellEditControlEnabled())
        grid_->DisableCellEditControl();

    rzMutexLocker lock(lock_);
    if (!RowsMatchVariables()) {
        PopulateLocked(); // the set changed under the grid: its edits no longer apply
        return;
    }
    wxGridUpdateLocker batch(grid_);
    for (int row = 0; row < grid_->GetNumberRows(); ++row) {
        const wxString text = grid_->GetCellValue(row, kNewValue);
        if (text == shownNewValues_[row])
            continue;
        parameters_->At(static_cast<uint32_t>(row))->FromString(text);
        shownNewValues_[row] = text;
    }
    RefreshCurrentValuesLocked();
}

void CoreParametersGrid::Revert()
{
    if (parameters_ == nullptr)
        return;
    // Close an open editor first; the edit it holds is overwritten below.
    if (grid_->IsCellEditControlEnabled())
        grid_->DisableCellEditControl();

    rzMutexLocker lock(lock_);
    if (!RowsMatchVariables()) {
        PopulateLocked();
        return;
    }
    wxGridUpdateLocker batch(grid_);
    for (int row = 0; row < grid_->GetNumberRows(); ++row)
        SetNewValue(row, NewValueText(*parameters_->At(static_cast<uint32_t>(row))));
    RefreshCurrentValuesLocked();
}

void CoreParametersGrid::RefreshCurrentValues()
{
    if (parameters_ == nullptr)
        return;
    rzMutexLocker lock(lock_);
    if (!RowsMatchVariables()) {
        PopulateLocked();
        return;
    }
    RefreshCurrentValuesLocked();
}

void CoreParametersGrid::RefreshCurrentValuesLocked()
{
    if (parameters_ == nullptr)
        return;
    wxGridUpdateLocker batch(grid_);
    const int rows =
        std::min<int>(grid_->GetNumberRows(), static_cast<int>(parameters_->GetCount()));
    for (int row = 0; row < rows; ++row) {
        if (const CoreVariable* variable = parameters_->At(static_cast<uint32_t>(row)))
            grid_->SetCellValue(row, kCurrentValue, variable->ToString());
    }
}

void CoreParametersGrid::OnCommit(wxCommandEvent&)
{
    Commit();
}

void CoreParametersGrid::OnRevert(wxCommandEvent&)
{
    Revert();
}
