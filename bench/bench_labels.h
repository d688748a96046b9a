#pragma once
// Labels for the benchmarks: one of many components (texts and barcodes
// with their default source, lines, boxes, ellipses and pictures in turn),
// and the reference labels of the print speed goals.
#include "common/records/db_connection_record.h"
#include "model/label_model.h"

namespace pellanor_bench {

void FillLabel(pellanor::CLabelModel& label, int componentCount);

// A serial number counting up by one on every label, from `first`.
pellanor::DataSource CountingSerial(const QString& first);

// Makes `source` the one data source of `component` and refreshes its content.
void SetOnlySource(pellanor::CLabelModel& label, pellanor::CComponentManager* component, pellanor::DataSource source);

// The reference print label of 11 or 20 components on a 72 x 76 mm page: a
// Code 128 counting a serial number, a Code 128 and a text read from the
// fields "Code" and "Name" of the label's connection `connection` (opened
// by the caller), and fixed components around them (frame, lines,
// ellipses, texts; with 20 also a box and a fixed EAN-13). They stand in the
// order a label is designed in: the frame first, fixed components also above
// the changing ones.
void FillReferenceLabel(
    pellanor::CLabelModel& label, int componentCount, const pellanor::DbConnectionRecord& connection);

} // namespace pellanor_bench
