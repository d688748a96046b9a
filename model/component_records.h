#pragma once
// The component records of the binary label stream: per kind its tag, its
// attribute record byte for byte, and for texts and barcodes its data
// sources, for pictures its source block and embedded image. RFID components
// have no record.
//
// Data-source entry: u32 10300, the DataSourceRecord, u32 sub-record length,
// the sub-record. Every kind writes its sub-record with its length; kinds 12
// and 15 were once written without them, so the reader also takes a record of
// those kinds followed directly by the next entry or tag. Run-time words (the
// reference slots, the object link, the database connection handle, the
// picture's pointer words) are written as 0 and never followed when read.
//
// Readers are bounded: every length and count is checked against the bytes
// that remain. A length that differs from the expected one stops the record
// where it is (without rewinding); what was read so far stays.
#include "common/io/byte_reader.h"
#include "common/io/byte_writer.h"
#include "model/label_limits.h"
#include "model/managers.h"

namespace pellanor {

void SaveTextRecord(CTextManager& manager, ByteWriter& out);
void SaveCodebarRecord(CCodebarManager& manager, ByteWriter& out);
void SaveLineRecord(CLineManager& manager, ByteWriter& out);
void SaveBoxRecord(CBoxManager& manager, ByteWriter& out);
void SaveEllipseRecord(CEllipseManager& manager, ByteWriter& out);
void SavePictureRecord(CPictureManager& manager, ByteWriter& out);
// The record of any kind; RFID and unknown kinds write nothing.
void SaveComponentRecord(CComponentManager& manager, ByteWriter& out);

// Each reads the rest of a record (after its kind tag) into a live
// component; false when the record stopped early, or holds more data
// sources than the budget, when one is given, has room for.
bool LoadTextRecord(CTextManager& target, ByteReader& in, CountBudget* budget = nullptr);
bool LoadCodebarRecord(CCodebarManager& target, ByteReader& in, CountBudget* budget = nullptr);
bool LoadLineRecord(CLineManager& target, ByteReader& in);
bool LoadBoxRecord(CBoxManager& target, ByteReader& in);
bool LoadEllipseRecord(CEllipseManager& target, ByteReader& in);
// A picture is admitted to the budget, when one is given, before the
// engine decodes it.
bool LoadPictureRecord(CPictureManager& target, ByteReader& in, PictureBudget* budget = nullptr);
// The reader of the target's kind, within the file's budget when one is given.
bool LoadComponentRecord(CComponentManager& target, ByteReader& in, LabelFileBudget* budget = nullptr);

// Data-source lists as they are stored (count, then the entries). The
// reader takes room for the count from the budget, when one is given, before
// it makes any source.
void WriteDataSources(const DataSourceList& sources, ByteWriter& out);
bool ReadDataSources(DataSourceList& sources, ByteReader& in, CountBudget* budget = nullptr);

} // namespace pellanor
