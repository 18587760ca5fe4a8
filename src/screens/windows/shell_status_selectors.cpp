/*
 * Fills the sidebar's status snapshot with the connected flag and duration text.
 */
#include "screens/windows/shell_status_selectors.h"

SidebarStatusSnapshot SidebarStatusSnapshot::from(const AppState &state)
{
    return {state.connected(), state.proxyDurationDisplay()};
}
