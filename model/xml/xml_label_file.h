#pragma once
// The XML label file (".PVX"; ".PWX" is read the same way) over a work
// area's labels as a list of CLabelModels, and the label XML document of one
// label model. The window side (panes, titles, the save dialog) lives with
// the work area; messages go through Prompts().
#include "common/io/byte_reader.h"
#include "model/label_file.h"
#include "model/label_model.h"
#include "model/label_stream.h"
#include "model/xml/pvx_file.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace pellanor {

// The XML form of a label: every component's record pulled from the engine,
// its current content, sources and image; RFID components are not carried.
LabelXmlData LabelXmlDataFromModel(CLabelModel& label);

// Writes the label as label number `number` of the document, then evaluates
// its contents again.
void WriteLabelXml(XmlDoc doc, int number, CLabelModel& label);

// Reads label number `number` into an empty label model: page record (with
// the options' printer values) and pictures, print settings, components made
// in the label as they are read, then the label's trailer found from the
// reader's position ("ABCD"): its connections, reconnected (when the options
// say so) when the first one's database exists; every component relinked,
// bound, pushed and evaluated; the label not modified. -1 (nothing changed)
// when the document has no such label, 1 when the label held more than a
// label, or the file's budget (none: the label counts alone), has room for
// (what lay past the bounds is not read; see label_limits.h), else 0. A
// picture too large, or past the file's room for pictures, is shown as
// missing. *report (when given) learns of a missing database file, the
// connections that would not connect, hidden pictures and broken loops.
int ReadLabelXml(XmlDoc doc, int number, CLabelModel& label, ByteReader& file, const LabelReadOptions& options = {},
    LabelReadResult* report = nullptr, LabelFileBudget* fileBudget = nullptr);

// The whole file; empty without labels or when the document cannot be
// written.
std::vector<std::uint8_t> BuildXmlLabelFile(const std::vector<CLabelModel*>& labels);
// Writes the file atomically. Shows "还没有创建任何标签，不能保存!" without
// labels and "保存失败!" when it cannot be written (the old file stays
// whole); true when written.
bool WriteXmlContainer(const std::vector<CLabelModel*>& labels, const QString& path);

// The labels of a file's bytes: none when the file is damaged (short, a
// length past its end, no "XDAR" chunk, bad LZMA, a document that does not
// parse) or holds no label. Shows nothing.
OpenedLabelFile ReadXmlLabelFile(const std::vector<std::uint8_t>& bytes, const LabelReadOptions& options = {});
// Reads an XML label file (Unreadable when it cannot be read); shows and
// records nothing.
OpenedLabelFile ParseXmlLabelFile(const QString& path, const LabelReadOptions& options = {});
// Opens an XML label file: ParseXmlLabelFile with the configured options,
// then ReportOpenedLabelFile and RecordOpenedLabelFile ("打开文件 <path> 失败!" when it cannot be read; a
// damaged file gives no label and says so; so does a file without labels).
OpenedLabelFile OpenXmlLabelFile(const QString& path);

// A work area's file by its extension, without regard to case. Reading:
// "PVX" and "PWX" as XML label files, "PVB" and "PWB" as binary ones; any
// other name, or none, reads nothing (NoExtension, reported as an unknown
// file, the last opened file left as it was). ReadWorkAreaFile: the same
// with the configured options (the databases read), after the copies a
// stopped save left beside the file are removed; it shows and records
// nothing. Opening: ReadWorkAreaFile, then ReportOpenedLabelFile and
// RecordOpenedLabelFile. Saving: ".PVX" as an XML label file, ".PVB" and
// ".PWB" as binary ones; another extension writes nothing (false).
OpenedLabelFile ParseWorkAreaFile(const QString& path, const LabelReadOptions& options = {});
OpenedLabelFile ReadWorkAreaFile(const QString& path);
OpenedLabelFile OpenWorkAreaFile(const QString& path);
bool SaveWorkAreaFile(const std::vector<CLabelModel*>& labels, const QString& path);

} // namespace pellanor
