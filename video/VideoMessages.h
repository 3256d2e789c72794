#pragma once
// Message boxes of the video panels, behind one replaceable function so that
// tests can answer them without a modal loop. GUI thread only.

#include <wx/string.h>

#include <functional>

class wxWindow;

// (text, caption, style) -> the answer (wxOK, wxYES, wxNO, ...), as wxMessageBox.
using VideoMessageHandler = std::function<int(const wxString&, const wxString&, long)>;

// Shows the message through the handler, or wxMessageBox when none is set.
int ShowVideoMessage(const wxString& text, const wxString& caption, long style,
                     wxWindow* parent = nullptr);
// Replaces the handler; an empty one restores wxMessageBox.
void SetVideoMessageHandler(VideoMessageHandler handler);
