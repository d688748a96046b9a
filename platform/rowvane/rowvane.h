#pragma once
// Rowvane: database access for labels. Connections are named by 32-bit
// handles; the Ado_ calls below are the interface the program uses. Values
// are read from rows held in memory, so any thread may step and read.
//
// Kinds: text files (107), Excel .xlsx and .xls (101), ODBC sources (106,
// also 102 and 103) through unixODBC, Access files (100) with MDBTools'
// library. OLE DB and UDL sources (104, 105) cannot be reached here.
#include "common/records/db_connection_record.h"
#include "platform/rowvane/connection.h"

#include <QString>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// One table of a connection: its name in the ANSI code page (GB18030),
// the type text and a flag the caller may use.
struct AdoTableEntry {
    char TableName[200];
    char TableType[100];
    std::int32_t Flag;
};
static_assert(sizeof(AdoTableEntry) == 304);

// One field of a connection's record set.
struct AdoFieldEntry {
    char16_t FieldName[128];
    std::int32_t Index; // position in the record, from 0
    std::uint8_t Reserved[148];
};
static_assert(sizeof(AdoFieldEntry) == 408);

int Ado_CreateInstance();
// Forgets a connection; its handle is no longer valid.
void Ado_Release(int handle);

void Ado_SetDbType(int handle, int type);
int Ado_GetDbType(int handle);
void Ado_SetDbSource(int handle, const char16_t* path);
int Ado_Close(int handle);
// 0 when connected; else see Rowvane_LastError.
int Ado_Connect(int handle);
int Ado_Open(int handle, int options);
// Fills the list (replacing what it held) with the connection's tables; a
// name that does not fit its field is left out.
void Ado_GetDbTablesList(int handle, std::vector<AdoTableEntry>& list);
// Appends the fields of the connection's record set; none while it holds no
// rows (it reads nothing: see Connection::FieldNames).
void Ado_GetDbFieldList(int handle, std::vector<AdoFieldEntry>& list);
void Ado_SetDbStruct(int handle, const pellanor::AdoDbStruct* description);
void Ado_IncreaseParameter(int handle);
void Ado_UpdateRecord(int handle);
// The current record's value of a field, cut to fit capacity characters
// (terminator included); "<空>" when there is no such record or field.
void Ado_GetFieldValue(int handle, const char16_t* field, char16_t* value, std::size_t capacity);

namespace rowvane {

// The connection behind a handle, for callers that want values as strings
// (field value by name or position, Step, LastError); null for an unknown
// handle.
std::shared_ptr<Connection> FindConnection(int handle);

// How reading one connection's rows went.
struct RecordsRead {
    QString error; // empty when its rows are there, else why not (passwords masked)
    bool cancelled = false; // not read as the load was cancelled (error says so)
};

// Ado_UpdateRecord for every handle, each reading its rows first when it has
// none yet (one attempt each): the connections are reached all at the same
// time on worker threads, so servers that do not answer cost one connect
// time-out together, not one each. Once *cancel is set (when given), the
// readings stop between rows and the connections not read yet are left
// unread; a later Ado_UpdateRecord reads them. One entry per handle.
std::vector<RecordsRead> UpdateRecordsTogether(
    const std::vector<int>& handles, const std::atomic<bool>* cancel = nullptr);

} // namespace rowvane
