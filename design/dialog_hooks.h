#pragma once
// Dialogs of other parts of the program that the shell runs: installed by the
// application at start-up, scripted in tests. An empty hook answers Cancel.
#include "common/records/page_attrib_block.h"

#include <QString>

#include <functional>

namespace pellanor {

struct ShellDialogHooks {
    // Page setup over page; true for OK (page then holds the choice).
    std::function<bool(PageAttribBlock& page)> pageSetup;
    // The open-label dialog: true with the chosen path and 1 in
    // fromTemplateLibrary when the file was picked in the template library.
    std::function<bool(QString& path, int& fromTemplateLibrary)> openLabel;
};

} // namespace pellanor
