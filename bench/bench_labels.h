#pragma once
// A label of many components for the benchmarks: texts and barcodes with
// their default source, lines, boxes, ellipses and pictures in turn.
#include "model/label_model.h"

namespace pellanor_bench {

void FillLabel(pellanor::CLabelModel& label, int componentCount);

} // namespace pellanor_bench
