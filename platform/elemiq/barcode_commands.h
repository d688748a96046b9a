#pragma once
// Printer commands that make the printer draw a barcode itself, in its text
// command language (BARCODE, QRCODE, DMATRIX, PDF417). Numbers are written
// in the C locale; every command is one line ended by CR LF.
//
// Command forms (x, y, sizes in dots; rotation clockwise 0/90/180/270):
//   BARCODE x,y,"type",height,readable,rotation,narrow,wide,"content"
//     readable 0 none, 1 left, 2 centred, 3 right (below the bars)
//   QRCODE x,y,ecc,cell,A,rotation,"content"        ecc L/M/Q/H, cell 1..10
//   DMATRIX x,y,width,height,x<module>,r<rotation>,"content"
//   PDF417 x,y,width,height,rotation,[E<ecc>,]W<module>,H<row height>,"content"
//     module 2..9, row height 4..99
// (x, y) is the symbol's own top-left corner, which turns with it. In a
// print job the content is quoted; a double quote inside it is written as
// \["] (a content holding "\[" has no written form and goes into the image). In a print template the content is the
// template variable (V1, V2:0_4, VD, VD+1/0/0, VT), written without quotes for the printer to fill.
#include "common/records/attrib_records.h"
#include "platform/elemiq/barcode_encoder.h"
#include "platform/elemiq/printer_commands.h"

#include <QString>

#include <string>

namespace pellanor::elemiq {

// The command for a barcode whose symbol (encoded from the printed content in
// a print job, the component's current symbol in a template) is given.
// Fills command and answers INSTRUCT_OK, or says why there is none.
PrintInstructResult BarcodePrinterCommand(const CodebarAttribBlock& record, const EncodedSymbol& symbol,
    PrintInstructMode mode, const QString& content, const CommandPlacement& placement, std::string& command);

} // namespace pellanor::elemiq
