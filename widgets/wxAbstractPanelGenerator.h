#pragma once
// The interface of objects that can make a settings panel of themselves.

class wxWindow;

class wxAbstractPanelGenerator
{
public:
    virtual ~wxAbstractPanelGenerator() = default;
    // The panel as a child of the parent; null for a missing parent.
    virtual wxWindow* CreatePanel(wxWindow* parent) = 0;
};
