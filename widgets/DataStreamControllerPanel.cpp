/*
 * Builds a tabbed panel from a controller's streams and hands it out through a generator that
 * keeps one panel at a time. The streams are read once, in the constructor, so a stream added
 * later gets no page. The parent window owns the panel, and the generator holds a plain pointer
 * that the destroy event clears.
 */
#include "widgets/DataStreamControllerPanel.h"

#include "core/DataStream.h"
#include "core/DataStreamController.h"
#include "widgets/WindowUtilities.h"

#include <wx/aui/auibook.h>
#include <wx/sizer.h>

DataStreamControllerPanel::DataStreamControllerPanel(wxWindow* parent,
                                                     DataStreamController& controller,
                                                     const wxString& name)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, name)
{
    notebook_ = new wxAuiNotebook(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                  wxAUI_NB_TOP | wxAUI_NB_TAB_SPLIT | wxAUI_NB_TAB_MOVE
                                      | wxAUI_NB_SCROLL_BUTTONS);
    for (uint32_t i = 0; i < controller.GetStreamCount(); ++i) {
        DataStream* stream = controller.GetStream(i);
        // pages_ goes before the base window deletes its children, so each generator can still
        // detach from its living grid.
        pages_.push_back(std::make_unique<DataStreamPanelGenerator>(*stream));
        notebook_->AddPage(pages_.back()->CreatePanel(notebook_), stream->GetName());
    }
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(notebook_, 1, wxEXPAND);
    SetSizer(sizer);
}

wxWindow* DataStreamControllerPanelGenerator::CreatePanel(wxWindow* parent)
{
    if (parent == nullptr)
        return nullptr;
    if (panel_ == nullptr) {
        panel_ = new DataStreamControllerPanel(parent, controller_, "DataStreamPanel");
        panel_->Bind(wxEVT_DESTROY, &DataStreamControllerPanelGenerator::OnPanelDestroyed, this);
    } else if (panel_->GetParent() != parent) {
        MoveIntoParentShown(panel_, parent);
    }
    return panel_;
}

DataStreamControllerPanelGenerator::~DataStreamControllerPanelGenerator()
{
    // The panel may live on in its parent, where a handler bound to this object would dangle.
    if (panel_ != nullptr)
        panel_->Unbind(wxEVT_DESTROY, &DataStreamControllerPanelGenerator::OnPanelDestroyed, this);
}

void DataStreamControllerPanelGenerator::OnPanelDestroyed(wxWindowDestroyEvent& event)
{
    // Destroy events of child windows propagate up to this handler too; they must not clear the
    // pointer.
    if (event.GetEventObject() == panel_)
        panel_ = nullptr;
    event.Skip();
}
