/*
 * Keeps a map from command id to action and optional availability check, which Route fills and
 * Dispatch and IsEnabled look up.
 */
#include "app/mainwindow/CommandDispatcher.h"

#include <wx/event.h>

#include <cstdio>
#include <cstdlib>

void CommandDispatcher::Route(int id, Action action, EnabledCheck enabled)
{
    // emplace leaves an existing entry alone and reports false, which exposes the duplicate.
    if (!m_Routes.emplace(id, Entry{std::move(action), std::move(enabled)}).second) {
        std::fprintf(stderr, "command %d is routed twice\n", id);
        std::abort();
    }
}

void CommandDispatcher::RouteRange(int firstId, int lastId, Action action, EnabledCheck enabled)
{
    // Both ends are included: 10 to 12 makes three routes, each with its own copy of the action.
    for (int id = firstId; id <= lastId; ++id)
        Route(id, action, enabled);
}

void CommandDispatcher::Unroute(int id)
{
    m_Routes.erase(id);
}

bool CommandDispatcher::IsRouted(int id) const
{
    return m_Routes.count(id) != 0;
}

bool CommandDispatcher::IsEnabled(int id) const
{
    auto found = m_Routes.find(id);
    if (found == m_Routes.end())
        return false;
    // A route without a check counts as available.
    return !found->second.enabled || found->second.enabled();
}

bool CommandDispatcher::HasEnabledCheck(int id) const
{
    auto found = m_Routes.find(id);
    return found != m_Routes.end() && static_cast<bool>(found->second.enabled);
}

bool CommandDispatcher::Dispatch(wxCommandEvent& event) const
{
    auto found = m_Routes.find(event.GetId());
    // An empty action is treated like a missing route, since calling an empty std::function
    // throws. The availability check is not asked here.
    if (found == m_Routes.end() || !found->second.action)
        return false;
    found->second.action(event);
    return true;
}

bool CommandDispatcher::Dispatch(int id) const
{
    wxCommandEvent event(wxEVT_MENU, id);
    return Dispatch(event);
}

std::vector<int> CommandDispatcher::RoutedIds() const
{
    std::vector<int> ids;
    ids.reserve(m_Routes.size());
    // The map is ordered, so the ids come out ascending.
    for (const auto& route : m_Routes)
        ids.push_back(route.first);
    return ids;
}
