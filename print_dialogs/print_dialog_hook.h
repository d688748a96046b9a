#pragma once
// The print dialog as the print command sees it. The command fills a request
// from the label it prints, the dialog edits the request, and on Print the
// command takes the settings, page and connections over into the label.
#include "common/records/db_connection_record.h"
#include "common/records/page_attrib_block.h"
#include "common/records/print_settings_block.h"

#include <functional>
#include <vector>

class QWidget;

namespace pellanor {

class CLabelModel;

struct PrintDialogRequest {
    // The label printed (read only: contents, sources, the variable-data rule).
    const CLabelModel* label = nullptr;
    // Copies the dialog edits.
    PrintSettingsBlock settings {};
    PageAttribBlock page {};
    std::vector<DbConnectionRecord> connections;
    QWidget* parent = nullptr;
    // Whether the label's work area shows more than one label.
    bool multiLabel = false;

    // Answers of the dialog, set on Print: whether the settings or the page
    // differ from what the request held (the label is then modified), and
    // whether the advanced settings were confirmed (the sensor mode in
    // settings.outPaperSensor is then to be stored and sent to the printer).
    bool changed = false;
    bool advancedChanged = false;
};

enum class PrintDialogAnswer { Cancel, Print, SelfTest };

using PrintDialogHook = std::function<PrintDialogAnswer(PrintDialogRequest& request)>;

} // namespace pellanor
