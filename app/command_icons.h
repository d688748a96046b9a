#pragma once
// The pictures of the toolbar buttons, drawn from a short symbol text.
#include <QIcon>
#include <QString>

namespace pellanor {

QIcon CommandIcon(const QString& symbol);

} // namespace pellanor
