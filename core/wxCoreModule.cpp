/*
 * Ties the core type registry's lifetime to wxWidgets' module hooks.
 */
#include "core/wxCoreModule.h"

#include "core/CoreTypeRegistry.h"

wxIMPLEMENT_DYNAMIC_CLASS(wxCoreModule, wxModule);

// Returning false here would make wxWidgets startup fail.
bool wxCoreModule::OnInit()
{
    EnsureCoreTypeRegistry();
    return true;
}

void wxCoreModule::OnExit()
{
    FreeCoreTypeRegistry();
}
