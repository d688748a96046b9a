#pragma once
// The menu bar as assistive tools see it. The bar is a toolbar (it docks and
// takes the user's buttons), yet it is shown to them as Qt shows its own menu
// bar: a menu bar whose entries are menu items named as the bar shows them,
// each menu's item holding the menu with its items.

namespace pellanor {

// Called by the menu bar when it is made; once is enough.
void InstallMenuBarAccessibility();

} // namespace pellanor
