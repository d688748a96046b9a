#pragma once
// What a component's attribute dialog gets: a working copy of the component
// (record and sources, no engine component) and what the dialog needs to know
// of the label around it. The label view copies the working copy back when the
// dialog answers OK and records the change as one undo step.
#include "common/records/db_connection_record.h"
#include "model/component_manager.h"

#include <QStringList>

#include <vector>

class QWidget;

namespace pellanor {

struct AttribEditContext {
    // The copy the dialog edits (owned by the caller).
    CComponentManager* workingCopy = nullptr;
    // 1 when the label is a print template.
    int printTemplate = 0;
    // The label's database connections (copied).
    std::vector<DbConnectionRecord> connections;
    // The components the copy may take its content from (the label's, not owned).
    ComponentManagerList referable;
    // The label's printer resolution in dots per inch.
    int dpi = 203;
    // The view's two texts that the data-source page keeps between dialogs
    // (the caller's; may be null).
    QStringList* viewBuffer = nullptr;
    // The dialog's parent window; may be null.
    QWidget* parent = nullptr;
};

} // namespace pellanor
