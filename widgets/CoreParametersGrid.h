#pragma once
// CoreParametersGrid: a table of a CoreParameters set, one row per typed
// variable, with the current value beside an editable new value. "Commit"
// writes the edited new values into the variables, "Revert" throws the edits
// away. The new-value editor matches the variable's type, so integers stay in
// the range of their type (a "uint32" takes the signed range of its text
// form); floats and doubles are edited as C-locale text, as they are shown.
//
// Commit writes only the rows whose new value was edited: rewriting an
// unedited row from its text form would round float and double values to the
// seven digits of that text.
//
// Thread safety: GUI thread only. When the set can change on another thread
// (a data stream's header), give the owner's lock with SetLock: the grid then
// holds it while it reads or writes the variables. If the set's variables no
// longer match the rows (a different count, or a row's name or type changed),
// the grid rebuilds its rows instead of writing into the wrong variable.

#include <wx/scrolwin.h>

#include <vector>

class CoreParameters;
class CoreVariable;
class rzMutex;
class wxBoxSizer;
class wxButton;
class wxGrid;
class wxGridCellEditor;

class CoreParametersGrid : public wxScrolledWindow
{
public:
    enum Column
    {
        kName = 0,
        kType,
        kDescription,
        kCurrentValue,
        kNewValue,
        kColumnCount
    };
    enum
    {
        ID_COMMIT = 1,
        ID_REVERT = 2,
        ID_GRID = 0
    };

    // The id, position, size and style are not used: the window is made with
    // the defaults and both scroll bars. The set is not owned; null shows an
    // empty grid.
    CoreParametersGrid(wxWindow* parent, CoreParameters* parameters, wxWindowID id = wxID_ANY,
                       const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                       long style = 0, const wxString& name = "CoreParametersGrid");
    ~CoreParametersGrid() override;

    // Rebuilds every row from the set.
    void Populate();
    // Writes every edited new value through the variable's text conversion,
    // then refreshes the current values. Text that does not convert leaves the
    // variable as it was; the current-value column shows what it holds.
    void Commit();
    // Puts every variable's current value text back into the new-value column.
    void Revert();
    // Refreshes the current-value column; pending edits stay.
    void RefreshCurrentValues();

    // The lock that guards the set against other threads, or null.
    void SetLock(rzMutex* lock) { lock_ = lock; }
    // Shows another set (null: none) guarded by its lock (or null); the old
    // set is not touched again (it may already be gone).
    void SetParameters(CoreParameters* parameters, rzMutex* lock = nullptr);
    CoreParameters* GetParameters() const { return parameters_; }
    wxGrid* GetGrid() const { return grid_; }

private:
    void BuildControls();
    // The new-value text of a variable: its text form, "1"/"0" for a bool
    // (the check box's own texts).
    static wxString NewValueText(const CoreVariable& variable);
    static wxGridCellEditor* EditorFor(const CoreVariable& variable);
    // True when the rows still describe the set's variables.
    bool RowsMatchVariables() const;
    void FitColumnsToContent();
    void PopulateLocked();
    void RefreshCurrentValuesLocked();
    void SetNewValue(int row, const wxString& text);

    void OnCommit(wxCommandEvent& event);
    void OnRevert(wxCommandEvent& event);

    CoreParameters* parameters_ = nullptr;
    wxGrid* grid_ = nullptr;
    wxBoxSizer* mainSizer_ = nullptr;
    wxBoxSizer* buttonSizer_ = nullptr;
    wxButton* commitButton_ = nullptr;
    wxButton* revertButton_ = nullptr;
    rzMutex* lock_ = nullptr;
    // The new-value text each row was last given by the grid itself; a cell
    // that differs from it was edited.
    std::vector<wxString> shownNewValues_;

    wxDECLARE_EVENT_TABLE();
};
