#pragma once
// The program's own pictures, drawn rather than stored: the program icon the
// desktop shows for it and its files, and the welcome dialog's icons.
#include <QImage>

namespace pellanor {

// The program icon, size × size pixels.
QImage ProgramIcon(int size);

// The welcome dialog's icons by their bitmap id: 497 open a label, 498 new
// label, 499 quit, 501 new print template; 128 × 128 (501: 256 × 256).
// Another id gives a null image.
QImage WelcomeIcon(int bitmapId);

} // namespace pellanor
