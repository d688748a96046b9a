/*
 * Picks the attribute dialog for a component by the kind of its working copy and runs it. Running
 * goes through the same factory that hands out an unshown dialog, so both accept the same kinds.
 */
#include "properties/attrib_dialogs.h"

#include "properties/barcode_dialog.h"
#include "properties/picture_dialog.h"
#include "properties/rfid_dialog.h"
#include "properties/shape_dialogs.h"
#include "properties/text_dialog.h"

using namespace pellanor;

std::unique_ptr<CAttribDialog> MakeAttribDialog(AttribEditContext& context)
{
    if (!context.workingCopy)
        return nullptr;
    switch (context.workingCopy->Kind()) {
    case KIND_TEXT: return std::make_unique<CDlgTextAttrib>(context);
    case KIND_CODEBAR: return std::make_unique<CDlgBarcodeAttrib>(context);
    case KIND_RFID: return std::make_unique<CDlgRfidAttrib>(context);
    case KIND_LINE: return std::make_unique<CDlgLineAttrib>(context);
    case KIND_BOX: return std::make_unique<CDlgBoxAttrib>(context);
    case KIND_ELLIPSE: return std::make_unique<CDlgEllipseAttrib>(context);
    case KIND_PICTURE: return std::make_unique<CDlgImageAttrib>(context);
    default: return nullptr;
    }
}

namespace pellanor {

bool RunAttribDialog(AttribEditContext& context)
{
    const std::unique_ptr<CAttribDialog> dialog = MakeAttribDialog(context);
    // No dialog counts as not accepted. The dialog is destroyed on return, while the context with
    // its working copy stays with the caller.
    return dialog && dialog->exec() == QDialog::Accepted;
}

} // namespace pellanor
