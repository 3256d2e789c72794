/*
 * Makes a stream's header grid on demand and keeps a plain pointer to it while the parent window
 * owns it. Whichever goes first cuts the link: the grid through its destroy event, the generator
 * through its destructor. A null parent yields null even when a grid exists.
 */
#include "widgets/DataStreamPanelGenerator.h"

#include "core/DataStream.h"
#include "widgets/CoreParametersGrid.h"
#include "widgets/WindowUtilities.h"

wxWindow* DataStreamPanelGenerator::CreatePanel(wxWindow* parent)
{
    if (parent == nullptr)
        return nullptr;
    if (panel_ == nullptr) {
        panel_ = new CoreParametersGrid(parent, &stream_.GetHeader(), wxID_ANY, wxDefaultPosition,
                                        wxDefaultSize, 0, "CoreVariableGrid");
        panel_->SetLock(&stream_.GetLock());
        panel_->Bind(wxEVT_DESTROY, &DataStreamPanelGenerator::OnPanelDestroyed, this);
    } else if (panel_->GetParent() != parent) {
        MoveIntoParentShown(panel_, parent);
    }
    return panel_;
}

DataStreamPanelGenerator::~DataStreamPanelGenerator()
{
    if (panel_ == nullptr)
        return;
    panel_->Unbind(wxEVT_DESTROY, &DataStreamPanelGenerator::OnPanelDestroyed, this);
    // The panel may outlive the generator in its parent: it must not keep
    // pointers into the stream.
    panel_->SetParameters(nullptr);
}

void DataStreamPanelGenerator::OnPanelDestroyed(wxWindowDestroyEvent& event)
{
    // A child window's destroy event also propagates here and must not clear the pointer.
    if (event.GetEventObject() == panel_)
        panel_ = nullptr;
    event.Skip();
}
