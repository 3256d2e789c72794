#pragma once
// DataStreamControllerPanel: a notebook with one page per stream of a
// DataStreamController, in the controller's order; each page is the stream's
// header grid and its tab is titled with the stream's name.
//
// DataStreamControllerPanelGenerator makes the panel (window name
// "DataStreamPanel") on the first CreatePanel and returns it afterwards, moved
// to a new parent when the parent differs.
//
// Thread safety: GUI thread only. The controller and its streams must outlive
// the panel.

#include "widgets/DataStreamPanelGenerator.h"
#include "widgets/wxAbstractPanelGenerator.h"

#include <memory>
#include <vector>

#include <wx/panel.h>

class DataStreamController;
class wxAuiNotebook;

class DataStreamControllerPanel : public wxPanel
{
public:
    DataStreamControllerPanel(wxWindow* parent, DataStreamController& controller,
                              const wxString& name = "DataStreamPanel");

    wxAuiNotebook* GetNotebook() const { return notebook_; }

private:
    wxAuiNotebook* notebook_ = nullptr;
    std::vector<std::unique_ptr<DataStreamPanelGenerator>> pages_;
};

class DataStreamControllerPanelGenerator : public wxAbstractPanelGenerator
{
public:
    explicit DataStreamControllerPanelGenerator(DataStreamController& controller)
        : controller_(controller)
    {}
    ~DataStreamControllerPanelGenerator() override;
    DataStreamControllerPanelGenerator(const DataStreamControllerPanelGenerator&) = delete;
    DataStreamControllerPanelGenerator&
    operator=(const DataStreamControllerPanelGenerator&) = delete;

    wxWindow* CreatePanel(wxWindow* parent) override;
    DataStreamControllerPanel* GetPanel() const { return panel_; }

private:
    void OnPanelDestroyed(wxWindowDestroyEvent& event);

    DataStreamController& controller_;
    DataStreamControllerPanel* panel_ = nullptr;
};
