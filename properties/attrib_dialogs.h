#pragma once
// The attribute dialogs of the seven component kinds behind one entry: the
// label view hands a working copy and its label's context, the dialog of the
// copy's kind edits the copy, and the view copies it back on OK.
#include "model/attrib_edit.h"

#include <memory>

namespace pellanor {

// Runs the dialog of context.workingCopy's kind modally; true for OK. A copy
// of an unknown kind (or none) opens nothing and answers false.
bool RunAttribDialog(AttribEditContext& context);

} // namespace pellanor

class CAttribDialog;

// The dialog of the working copy's kind, not yet shown (null for an unknown
// kind); for tests and screenshots that drive it themselves.
std::unique_ptr<CAttribDialog> MakeAttribDialog(pellanor::AttribEditContext& context);
