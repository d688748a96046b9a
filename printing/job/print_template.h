#pragma once
// Print templates: a ".FRM" file of printer commands that stores a label on
// the printer, its fixed part as one image and every variable component as a
// variable the printer fills in when it prints.
#include "common/records/page_attrib_block.h"
#include "common/records/print_settings_block.h"
#include "printing/job/print_label.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

namespace pellanor {

// The variable text handed to the engine for one template variable: "VD",
// "VD+y/m/d" or "VD-y/m/d" for dates, "VT" for times, "V<order>" or
// "V<order>:<start>_<length>" when only a part is printed.
QString TemplateVariableText(const TemplateVariable& variable);

// The template body of one label: the fixed part as a GRAPH command (BITMAP
// when its rows are too wide for the row coding) followed by CR LF, then per
// variable component an optional "CODEPAGE UTF-8" line and the engine's
// command for it, placed and turned with the label. Stores the orientation
// type into page.PrintDir. Empty when the page size is not usable.
std::optional<std::vector<QByteArray>> BuildTemplateBody(PrintJobLabel& label, PageAttribBlock& page, int dotsPerMm);

// The whole template file: the DOWNLOAD line with the file's own name, the job
// header, the body, "PRINT 1,<copies>" and "EOP", in the code page.
std::optional<QByteArray> BuildPrintTemplateFile(const QString& fileName, PrintJobLabel& label, PageAttribBlock& page,
    const PrintSettingsBlock& settings, int dotsPerMm, const QString& cutterFieldText = {});

// The template path of a saved label: everything after the last "." of the
// path replaced by "FRM" (a path without "." gets "FRM" appended).
QString PrintTemplatePath(const QString& labelPath);

enum class TemplateWriteResult {
    Written, // the label then steps to its next records
    NoFolder, // the path names no folder: nothing is written
    Failed, // the file could not be written (or the page size is not usable)
};

// Writes the template file at path (atomically) and, once it is written,
// advances the label's records as after a printed set.
TemplateWriteResult WritePrintTemplateFile(const QString& path, PrintJobLabel& label, PageAttribBlock& page,
    const PrintSettingsBlock& settings, int dotsPerMm, const QString& cutterFieldText = {});

} // namespace pellanor
