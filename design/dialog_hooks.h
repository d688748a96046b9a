#pragma once
// Dialogs of other parts of the program that the shell runs: installed by the
// application at start-up, scripted in tests. An empty hook answers Cancel.
#include "common/records/db_connection_record.h"
#include "common/records/page_attrib_block.h"
#include "model/attrib_edit.h"
#include "printing/job/print_session.h"

#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QWidget;

namespace pellanor {

struct ShellDialogHooks {
    // Page setup over page; true for OK (page then holds the choice).
    std::function<bool(PageAttribBlock& page)> pageSetup;
    // The open-label dialog: true with the chosen path and 1 in
    // fromTemplateLibrary when the file was picked in the template library.
    std::function<bool(QString& path, int& fromTemplateLibrary)> openLabel;
};

class CLabelModel;

// Page setup of one label: copies of its page record, page pictures and
// database connections going in; on OK they hold the user's choice, with
// applyToAll set when the other labels of the work area take the page too.
struct LabelPageSetup {
    PageAttribBlock page {};
    std::array<std::vector<std::uint8_t>, 5> pictures;
    std::vector<DbConnectionRecord> connections;
    int applyToAll = 0;
};

// Dialogs the label views and work areas open, owned by the property and
// printing windows. The application installs them at start-up; tests script
// them. An empty hook answers Cancel and does nothing.
struct LabelDialogHooks {
    // A component's attribute dialog over context.workingCopy: true for OK.
    std::function<bool(AttribEditContext& context)> editAttrib;
    // The database settings of one label (connections and record counters):
    // true for OK. The dialog sets the label's connections itself.
    std::function<bool(CLabelModel& label, QWidget* parent)> databaseSettings;
    // The print command of a work area over its labels (pane order): the
    // started job, or null when nothing was started (Cancel, an error the
    // hook has shown).
    std::function<std::unique_ptr<PrintSession>(QWidget* workArea, const std::vector<CLabelModel*>& labels)> print;
    // The printer maintenance dialogs: print-template download, firmware upgrade.
    std::function<void(QWidget* parent)> downloadTemplate;
    std::function<void(QWidget* parent)> printerUpgrade;
    // Page setup of a work area's current label: true for OK.
    std::function<bool(LabelPageSetup& setup, QWidget* parent)> pageSetup;
};

// The hooks in use; the application fills them at start-up.
LabelDialogHooks& LabelHooks();

} // namespace pellanor
