// A full account of the open label, one line per record, for comparing a
// label before it is saved with the same label opened again.
#pragma once

#include <QStringList>

namespace pellanor {
class CLabelModel;
}

namespace driven {

// "dump page ...", "dump connection <n> ...", "dump component <n> <kind> ..."
// and "dump source <n>.<m> <kind> ..." lines: the page record, every
// database connection and every component with its position, size, content,
// data sources, barcode symbology and picture source.
QStringList DumpLabel(const pellanor::CLabelModel& label);
// The lines of the active window's first label on standard output.
void PrintLabelDump();

} // namespace driven
