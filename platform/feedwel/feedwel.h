#pragma once
// Feedwel: the data-source managers that compute the content of text, barcode
// and RFID components from their lists of data sources.
//
// A manager is named by a 32-bit handle (0 = none). Handles are never reused,
// so a stale handle (a released manager) behaves like an unknown one. A
// manager holds its own copies of the component's data sources; the caller's
// lists and Feedwel's copies never share memory. Every call takes one
// internal mutex, so the user-interface thread and the print thread may
// evaluate at the same time.
//
// Content of a manager: the values of its sources, in list order, each
// post-processed, joined without separators. DS_UpdateContent computes it
// (and stores each source's processed value in that source's ObjContent);
// DS_GetObjectContent returns the last computed content. A new manager's
// content is the text it was created with.
//
// Value of each kind before post-processing:
//  7  fixed text: ScreenStruct::String.
//  8  database field: the field DbField of the current record of the
//     connection ConnectionHandle, read through the DatabaseValues set with
//     SetFeedwelDatabaseValues. No connection, no current record (past the
//     last one), an unknown field or an empty value give "<空>". Such a
//     source is not post-processed, and the content of the whole manager is
//     then "<空>", so that the print road can tell a missing record.
//  9  date: the format entry of DateType rendered at the clock's date, moved
//     by Shift years, months or days (ShiftUnit 0, 1, 2) when EnShift is set.
//     Month and year steps stop at the month's last day (31 Jan + 1 month =
//     28 or 29 Feb). An offset that leaves the years 1 to 9999 is not applied.
//  10 time: the entry of TimeType rendered at the clock's time moved by Shift
//     hours, minutes or seconds (ShiftUnit 0, 1, 2), wrapping over midnight.
//  11 object: the last computed content of the manager whose handle is in
//     ObjectStruct::ManagerLink (no re-evaluation, so a cycle of links cannot
//     recurse). Link 0, or the handle of a released or unknown manager,
//     gives no content (""). The counter fields of ObjectStruct are not used.
//  12 no content.
//  13 serial number: SerialStruct::CurValue as it stands; only
//     DS_ParameterIncrease steps it (rules at StepSerial, evaluation.h).
//  14 GS1 AI code: "(" AiCode ")", so that the sources after it form the
//     element string, as printed under a GS1 barcode.
//  15 keyboard: KeyboardStruct::Content (the sample, or the value typed when
//     printing).
//  16 spreadsheet: the cell (ExcelX, ExcelY, from 1) of ExcelPath read
//     through DatabaseValues, kept in ExcelContent; when it cannot be read,
//     the ExcelContent last kept.
//  Any other kind has no content.
//
// Format entries (DS_GetDate, DS_GetTime, kinds 9 and 10): the text after the
// first "|" is the pattern (without "|" the whole entry). Date tokens,
// longest first: yyyy (4-digit year), yy (2-digit year), mm / m (month with
// and without a leading zero), dd / d (day). Time tokens: hh / h (hour),
// mm / m (minute), ss / s (second), PM ("AM" before noon, "PM" from noon),
// and the clock marker "12" or "24" (with the space before it), which is
// removed and chooses the 12-hour clock (0 shows as 12, 13 as 1) or the
// 24-hour clock. Every other character is copied.
//
// Post-processing (flags count when not 0; counts below 0 count as 0;
// characters are Unicode code points, a surrogate pair is never split):
//  1. TrimLeftSpace / TrimRightSpace: remove leading / trailing spaces
//     (U+0020 and the ideographic space U+3000).
//  2. CutLeftChar / CutRightChar: remove that many characters at the left /
//     right (at most all).
//  3. ReserveLeftChar, then ReserveRightChar: keep only that many characters
//     at the left / right (a count of 0 keeps nothing).
//  4. Lower case when Lower is set, else upper case when Upper is set.
//  5. MaxCapacityCtl: a value longer than MaxCapacity keeps its left part
//     (ReserveModeWhenMax 0) or its right part (1).
//  6. MinCapacityCtl: a value shorter than MinCapacity (at most 4095) is
//     filled with FillChar repeated and cut to the missing length, on the
//     left (FillModeWhenMin 0) or on the right (1); an empty FillChar fills
//     nothing.
//  7. Prefix + value + Suffix (outside the length rules).
//  AlarmWhenMin and AlarmWhenMax have no effect.
//
// FieldId, SharedComponentName and every reserved byte of a record and its
// sub-record are carried unchanged; the counter fields of DatabaseStruct are
// the database library's (it steps the records).
//
// Lock order: Feedwel calls DatabaseValues and the clock while it holds its
// mutex; neither may call back into Feedwel.
#include "common/records/data_source_record.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace pellanor {

// The value "<空>" of a database source without a record.
inline constexpr char16_t kNoRecordValue[] = u"<空>";

// Capacity of DS_GetObjectContent's buffer and of DS_GetDate / DS_GetTime's
// buffer, in UTF-16 units with the terminator.
constexpr int kObjectContentCapacity = 2048;
constexpr int kDateTimeTextCapacity = 200;

// Where database and spreadsheet values come from (the database library
// fills it; tests give a double).
class DatabaseValues {
public:
    virtual ~DatabaseValues() = default;
    // The value of a field in the current record of a connection; nothing
    // when the connection is unknown, has no current record or no such field.
    virtual std::optional<QString> FieldValue(uint32_t connection, const QString& field) = 0;
    // The text of a cell of a spreadsheet file (column and row from 1, first
    // sheet); nothing when it cannot be read.
    virtual std::optional<QString> CellValue(const QString& path, int column, int row) = 0;
};

// Sets the database values for every manager (null: none, every database
// source then reads "<空>").
void SetFeedwelDatabaseValues(std::shared_ptr<DatabaseValues> values);

// The clock of date and time sources: local date and time. An empty function
// restores the system clock.
using FeedwelClock = std::function<QDateTime()>;
void SetFeedwelClock(FeedwelClock clock);

// A new manager with one fixed-text source whose text is text; returns its
// handle (0 only when handles are exhausted).
uint32_t DS_CreateDataSourceManager(const QString& text);
// Destroys a manager; 0 or an unknown handle does nothing.
void DS_ReleaseDataSourceManager(uint32_t handle);
// Replaces the manager's sources with copies of list. Returns 0, or -1 for
// handle 0 or an unknown handle (nothing changes).
int DS_SetDataSourceList(uint32_t handle, const DataSourceList& list);
// Appends copies of the manager's sources to list (nothing for 0 or an
// unknown handle). The copies are the caller's.
void DS_GetTextDataSourceList(uint32_t handle, DataSourceList* list);
// Frees the records of list with their sub-records and empties it.
void DS_ClearTextDataSourceList(DataSourceList* list);
// Re-evaluates every source and the content. Steps no counter.
void DS_UpdateContent(uint32_t handle);
// How many times DS_UpdateContent evaluated the manager (0 for an unknown
// handle; tests and measurements).
std::uint64_t DS_GetUpdateCount(uint32_t handle);
// Writes the current content, zero-terminated and cut to capacity - 1 units,
// into buffer. Returns the number of units written without the terminator;
// an unknown handle writes "". capacity below 1 writes nothing.
int DS_GetObjectContent(uint32_t handle, char16_t* buffer, int capacity = kObjectContentCapacity);
QString DS_GetObjectContent(uint32_t handle);
// Steps the serial numbers of the sources to the next label.
void DS_ParameterIncrease(uint32_t handle);
// The number of sources (0 for an unknown handle).
int DS_GetDataSourceCount(uint32_t handle);
// Sets the text of the fixed-text source at index. Returns 0, or -1 when
// there is no such manager or source, or it is not a fixed text.
int DS_SetContent(uint32_t handle, int index, const QString& text);
// Sets the typed value (KeyboardStruct::Content) of the keyboard source at
// index, leaving every other source (and its counters) as it is. Returns 0,
// or -1 when there is no such manager or source, or it is not a keyboard
// source.
int DS_SetKeyboardContent(uint32_t handle, int index, const QString& text);

// The current date or time rendered in a format entry.
QString DS_GetDate(const QString& entry);
QString DS_GetTime(const QString& entry);
// The same into a buffer of kDateTimeTextCapacity units, zero-terminated.
void DS_GetDate(const char16_t* entry, char16_t* out);
void DS_GetTime(const char16_t* entry, char16_t* out);

// The GS1 application identifiers: *count entries, Feedwel's own; the caller
// copies what it keeps.
const AiCodeStruct* DS_GetAiCodeList(int* count);

// The byte sizes of the sub-records.
int DS_GetScreenStructLen();
int DS_GetDatabaseStructLen();
int DS_GetDateStructLen();
int DS_GetTimeStructLen();
int DS_GetObjectStructLen();
int DS_GetSerialStructLen();
int DS_GetAiCodeStructLen();
int DS_GetExcelStructLen();

} // namespace pellanor
