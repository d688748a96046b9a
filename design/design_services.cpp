/*
 * Holds the program's two access points to application-supplied behaviour: an atomic pointer that
 * falls back to a static do-nothing object when null, and hooks built on first use.
 */
#include "design/design_services.h"
#include "design/dialog_hooks.h"

#include <atomic>

namespace pellanor {

namespace {
DesignServices g_defaultServices;
std::atomic<DesignServices*> g_services { nullptr };
} // namespace

DesignServices& Services()
{
    DesignServices* services = g_services.load();
    return services ? *services : g_defaultServices;
}

LabelDialogHooks& LabelHooks()
{
    static LabelDialogHooks hooks;
    return hooks;
}

void SetDesignServices(DesignServices* services)
{
    g_services.store(services);
}

} // namespace pellanor
