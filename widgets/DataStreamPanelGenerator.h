#pragma once
// DataStreamPanelGenerator: the settings panel of one data stream, a
// CoreParametersGrid over the stream's header (window name "CoreVariableGrid").
// The first CreatePanel makes it; later calls return the same panel, moved to
// the given parent when that differs. When its parent destroys the panel the
// generator forgets it and makes a new one on the next call.
//
// The grid takes the stream's lock around its access to the header, since the
// producer may configure the header on its own thread.
//
// A panel that outlives its generator (it belongs to its parent window) is
// emptied when the generator goes and refers to the stream no more.
//
// Thread safety: GUI thread only. The stream must outlive the generator.

#include "widgets/wxAbstractPanelGenerator.h"

class CoreParametersGrid;
class DataStream;
class wxWindowDestroyEvent;

class DataStreamPanelGenerator : public wxAbstractPanelGenerator
{
public:
    explicit DataStreamPanelGenerator(DataStream& stream) : stream_(stream) {}
    ~DataStreamPanelGenerator() override;
    DataStreamPanelGenerator(const DataStreamPanelGenerator&) = delete;
    DataStreamPanelGenerator& operator=(const DataStreamPanelGenerator&) = delete;

    wxWindow* CreatePanel(wxWindow* parent) override;
    CoreParametersGrid* GetPanel() const { return panel_; }
    DataStream& GetStream() const { return stream_; }

private:
    void OnPanelDestroyed(wxWindowDestroyEvent& event);

    DataStream& stream_;
    CoreParametersGrid* panel_ = nullptr;
};
