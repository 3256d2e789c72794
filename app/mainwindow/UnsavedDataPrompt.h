#pragma once
// UnsavedDataPrompt: whether the sweeps shown are saved, and the question
// "Data is unsaved, save?" before a run and when the window closes ("Check Save"
// turns it off). Yes saves the ring as tab-separated text.
//
// GUI thread only.

class ReviewSide;
class ReviewSideHost;
class wxTopLevelWindow;

class UnsavedDataPrompt
{
public:
    UnsavedDataPrompt(wxTopLevelWindow* frame, ReviewSide& review, ReviewSideHost& host);

    // Before a run: asks about unsaved data.
    void PromptBeforeRun();
    // The close handler's part: false when the user cancelled (only when the
    // close can be vetoed). Stops the run and closes the experiment otherwise.
    bool HandleClose(bool canVeto);

    bool IsDataSaved() const { return m_DataSaved; }
    void SetDataSaved(bool saved) { m_DataSaved = saved; }
    bool GetCheckSave() const { return m_CheckSave; }
    void SetCheckSave(bool on) { m_CheckSave = on; }

private:
    bool Asks() const { return m_CheckSave && !m_DataSaved; }

    wxTopLevelWindow* m_Frame;
    ReviewSide& m_Review;
    ReviewSideHost& m_Host;
    bool m_DataSaved = true;
    bool m_CheckSave = true;
};
