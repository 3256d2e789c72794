#pragma once
// Routes the main window's fixed command ids to their actions.
//
// Every menu item, tool, pane control and plot menu entry of the main window
// carries a fixed numeric id (CommandIds.h). The frame binds every command
// event to Dispatch(); each collaborator routes the ids it acts on in its
// RegisterCommands(CommandDispatcher&). An id without a route is shown
// disabled in menus and toolbars (the frame's update-UI handler asks
// IsEnabled), so a command is never a silent no-op.
//
// GUI thread only.

#include <functional>
#include <map>
#include <vector>

class wxCommandEvent;

class CommandDispatcher
{
public:
    using Action = std::function<void(wxCommandEvent&)>;
    using EnabledCheck = std::function<bool()>;

    // One route per id: routing an id that has one already is a wiring fault and ends
    // the program at once (a replaced route would drop a command without a sign).
    // `enabled`, when given, decides whether the command is available now.
    void Route(int id, Action action, EnabledCheck enabled = {});
    void RouteRange(int firstId, int lastId, Action action, EnabledCheck enabled = {});
    void Unroute(int id);

    bool IsRouted(int id) const;
    // Routed and, where a check was given, available now.
    bool IsEnabled(int id) const;
    // Routed with an availability check.
    bool HasEnabledCheck(int id) const;

    // Runs the id's action; false when the id has no route.
    bool Dispatch(wxCommandEvent& event) const;
    bool Dispatch(int id) const;

    std::vector<int> RoutedIds() const;

private:
    struct Entry
    {
        Action action;
        EnabledCheck enabled;
    };
    std::map<int, Entry> m_Routes;
};
