#pragma once
// The pictures of the toolbar buttons: from the icon theme where it has
// them, else drawn from a short symbol text.
#include <QIcon>
#include <QString>

namespace pellanor {

// The theme the buttons take their pictures from. A desktop's own theme is
// kept; without a desktop session (no theme, or the bare "hicolor") the
// program uses Adwaita, which it installs with it. Adwaita also fills in
// names another theme lacks. Safe to call more than once.
inline constexpr char kPackagedIconTheme[] = "Adwaita";
void UseIconTheme();

// themeNames: names separated by spaces, the first the theme has wins, with
// badge drawn small in its lower right corner; without any, the symbol drawn.
QIcon CommandIcon(const QString& themeNames, const QString& badge, const QString& symbol);

} // namespace pellanor
