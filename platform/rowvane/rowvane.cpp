/*
 * Maps integer handles to shared connections and forwards the Ado_ calls to them. A call looks its
 * connection up under the registry lock, then works on it with the lock released, so a slow read
 * does not hold up calls on other handles. Calls on an unknown handle do nothing or return a
 * fallback value. UpdateRecordsTogether does the same lookup for many handles, then shares the
 * reading out among worker threads and collects one result per handle.
 */
#include "platform/rowvane/rowvane.h"

#include "common/text/wide_field.h"
#include "platform/rowvane/file_records.h"
#include "platform/rowvane/reading_cancel.h"
#include "platform/rowvane/source_table.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>

namespace rowvane {

namespace {

std::mutex g_registryMutex;
std::map<int, std::shared_ptr<Connection>> g_connections;
int g_nextHandle = 1;

// The field must keep room for the terminator: one of 200 bytes takes at most 199 bytes of GB18030
// text. When the text does not fit, the field is left untouched.
template <std::size_t N>
bool CopyAnsi(char (&field)[N], const QString& text)
{
    const QByteArray bytes = ToGb18030(text);
    if (static_cast<std::size_t>(bytes.size()) >= N)
        return false;
    std::memset(field, 0, N);
    std::memcpy(field, bytes.constData(), static_cast<std::size_t>(bytes.size()));
    return true;
}

} // namespace

// The shared pointer keeps the connection alive for the caller even if Ado_Release removes the
// handle meanwhile.
std::shared_ptr<Connection> FindConnection(int handle)
{
    std::lock_guard lock(g_registryMutex);
    const auto found = g_connections.find(handle);
    return found == g_connections.end() ? nullptr : found->second;
}

} // namespace rowvane

using rowvane::FindConnection;

int Ado_CreateInstance()
{
    std::lock_guard lock(rowvane::g_registryMutex);
    // Handles start at 1 and count up; numbers freed by Ado_Release are not refilled.
    const int handle = rowvane::g_nextHandle++;
    rowvane::g_connections.emplace(handle, std::make_shared<rowvane::Connection>());
    return handle;
}

void Ado_Release(int handle)
{
    std::lock_guard lock(rowvane::g_registryMutex);
    rowvane::g_connections.erase(handle);
}

void Ado_SetDbType(int handle, int type)
{
    if (auto connection = FindConnection(handle))
        connection->SetKind(type);
}

int Ado_GetDbType(int handle)
{
    const auto connection = FindConnection(handle);
    return connection ? connection->Kind() : 0;
}

void Ado_SetDbSource(int handle, const char16_t* path)
{
    // A null path sets an empty source.
    if (auto connection = FindConnection(handle))
        connection->SetSource(path ? QString::fromUtf16(path) : QString());
}

int Ado_Close(int handle)
{
    if (auto connection = FindConnection(handle))
        connection->Close();
    return 0;
}

int Ado_Connect(int handle)
{
    const auto connection = FindConnection(handle);
    // An unknown handle gives 1, just as a failed connect does.
    return connection && connection->Connect() ? 0 : 1;
}

int Ado_Open(int handle, int)
{
    const auto connection = FindConnection(handle);
    return connection && connection->Open() ? 0 : 1;
}

void Ado_GetDbTablesList(int handle, std::vector<AdoTableEntry>& list)
{
    // Cleared before the lookup, so an unknown handle leaves an empty list and not the previous
    // tables.
    list.clear();
    const auto connection = FindConnection(handle);
    if (!connection)
        return;
    for (const rowvane::TableInfo& table : connection->Tables()) {
        AdoTableEntry entry {};
        // A name cut to fit would name another table: leave it out.
        if (rowvane::CopyAnsi(entry.TableName, table.name) && rowvane::CopyAnsi(entry.TableType, table.type))
            list.push_back(entry);
    }
}

void Ado_GetDbFieldList(int handle, std::vector<AdoFieldEntry>& list)
{
    const auto connection = FindConnection(handle);
    if (!connection)
        return;
    const auto names = connection->FieldNames();
    for (std::size_t index = 0; index < names.size(); ++index) {
        AdoFieldEntry entry {};
        pellanor::WriteWideField(entry.FieldName, std::size(entry.FieldName), names[index]);
        // The position counts from 0 within this connection, even when the list already held
        // entries.
        entry.Index = static_cast<std::int32_t>(index);
        list.push_back(entry);
    }
}

void Ado_SetDbStruct(int handle, const pellanor::AdoDbStruct* description)
{
    if (auto connection = FindConnection(handle); connection && description)
        connection->SetDescription(*description);
}

void Ado_IncreaseParameter(int handle)
{
    if (auto connection = FindConnection(handle))
        connection->Increase();
}

void Ado_UpdateRecord(int handle)
{
    if (auto connection = FindConnection(handle))
        connection->UpdateRecord();
}

void Ado_GetFieldValue(int handle, const char16_t* field, char16_t* value, std::size_t capacity)
{
    if (!value || capacity == 0)
        return;
    const auto connection = FindConnection(handle);
    // An unknown handle or a null field reads as kNoValue, like a missing record.
    const std::u16string text
        = connection && field ? connection->FieldValue(std::u16string_view(field)) : std::u16string(rowvane::kNoValue);
    pellanor::WriteWideField(value, capacity, text);
}

namespace rowvane {

std::vector<RecordsRead> UpdateRecordsTogether(const std::vector<int>& handles, const std::atomic<bool>* cancel)
{
    // Text files and workbooks are read one after another, so that
    // connections to one file share its reading; every other connection
    // (servers, Access files) is reached at the same time as the rest.
    std::vector<std::shared_ptr<Connection>> connections;
    // The first group is the one read in sequence and may stay empty. Kinds 107, 106, 101 and 100
    // give the groups {0, 2}, {1} and {3}. Unknown handles join the first group too, as they only
    // yield an error.
    std::vector<std::vector<std::size_t>> groups(1);
    for (std::size_t i = 0; i < handles.size(); ++i) {
        connections.push_back(FindConnection(handles[i]));
        if (!connections[i] || IsFileKind(connections[i]->Kind()))
            groups.front().push_back(i);
        else
            groups.push_back({ i });
    }
    // Sized before the workers start: each writes only the entries of its own groups, so the
    // results need no lock as long as the vector does not grow.
    std::vector<RecordsRead> results(handles.size());
    const auto update = [&](std::size_t i) {
        RecordsRead& result = results[i];
        if (!connections[i]) {
            result.error = QStringLiteral("The connection does not exist.");
            return;
        }
        const bool attempted = !ReadingCancelled();
        if (attempted)
            connections[i]->UpdateRecord();
        // Only missing rows count as an error, so a connection that already held rows reports none
        // even when the load was cancelled.
        if (!connections[i]->HasRecords()) {
            result.error = attempted ? connections[i]->LastError() : ReadingCancelledMessage();
            // Comparing the text covers both a connection that was never tried and one whose
            // reading left this message as its last error. It must come before the fallback text
            // below is filled in.
            result.cancelled = result.error == ReadingCancelledMessage();
            if (result.error.isEmpty())
                result.error = QStringLiteral("The connection has no records.");
        }
    };
    // Enough workers that a few silent servers do not hold up the rest; a
    // file naming thousands of connections gets no more.
    constexpr std::size_t kMaxWorkers = 16;
    std::atomic<std::size_t> next { 0 };
    const auto work = [&] {
        // The cancel flag is thread-local, so each worker has to set it for itself.
        const CancelScope scope(cancel);
        // Each fetch of next hands a group to exactly one worker, which keeps the first group in
        // sequence. A cancel does not leave the loop: the remaining groups are still taken so that
        // their entries get filled in.
        for (std::size_t g = next++; g < groups.size(); g = next++)
            for (const std::size_t i : groups[g])
                update(i);
    };
    std::vector<std::thread> workers;
    // With 20 servers there are 21 groups for 16 workers; the last five wait until a worker is
    // free.
    for (std::size_t w = 0; w < std::min(groups.size(), kMaxWorkers); ++w)
        workers.emplace_back(work);
    // The workers use this function's locals by reference, so all must end before it returns.
    for (std::thread& worker : workers)
        worker.join();
    return results;
}

} // namespace rowvane
