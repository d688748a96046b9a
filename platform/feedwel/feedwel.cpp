/*
 * Keeps the data-source managers in one process-wide registry and runs the calls on them under its
 * mutex. DS_UpdateContent is the centre: for each source it gets the raw value, post-processes it,
 * stores it in the source and joins the results into the manager's content. The getters hand out
 * that stored content without evaluating anything. Calls that change sources or step serial
 * numbers therefore show in the content only after the next DS_UpdateContent.
 */
#include "platform/feedwel/feedwel.h"

#include "common/text/wide_field.h"
#include "platform/feedwel/evaluation.h"

#include <algorithm>
#include <limits>
#include <mutex>
#include <unordered_map>
#include <utility>

namespace pellanor {

namespace {

// The content is a stored result and may lag behind the sources.
struct Manager {
    DataSourceList sources;
    QString content;
    std::uint64_t updates = 0; // DS_UpdateContent calls
};

// The mutex guards the other members. Helpers that take a Registry or a Manager expect the caller
// to hold it.
struct Registry {
    std::mutex mutex;
    std::unordered_map<uint32_t, Manager> managers;
    uint32_t lastHandle = 0;
    std::shared_ptr<DatabaseValues> database;
    FeedwelClock clock;

    // The pointer may be used only while the mutex is held, since a release on another thread
    // destroys the manager.
    Manager* Find(uint32_t handle)
    {
        const auto it = managers.find(handle);
        return it == managers.end() ? nullptr : &it->second;
    }

    QDateTime Now() const { return clock ? clock() : QDateTime::currentDateTime(); }
};

// Built on the first call; the language makes that initialisation safe between threads.
Registry& TheRegistry()
{
    static Registry registry;
    return registry;
}

const QString& NoRecord()
{
    static const QString text = QString::fromUtf16(kNoRecordValue);
    return text;
}

// The flag travels beside the text, so a field that really contains the marker text is not taken
// for a missing record.
struct SourceValue {
    QString text;
    bool noRecord = false;
};

// The value of one source before post-processing. Runs under the mutex.
SourceValue RawValue(Registry& registry, DataSource& source, const QDateTime& now)
{
    // Get gives null when the source is of another kind, so the first match in this chain decides.
    if (auto* screen = source.Get<ScreenStruct>())
        return { ReadWideField(screen->String) };
    if (auto* database = source.Get<DatabaseStruct>()) {
        std::optional<QString> value;
        if (database->ConnectionHandle != 0 && registry.database)
            value = registry.database->FieldValue(database->ConnectionHandle, ReadWideField(database->DbField));
        // An unknown connection, a missing field and an empty field end in the same marker.
        if (!value || value->isEmpty())
            return { NoRecord(), true };
        return { *value };
    }
    if (auto* date = source.Get<DateStruct>())
        return { feedwel::RenderDate(ReadWideField(date->DateType), feedwel::ShiftedDate(*date, now.date())) };
    if (auto* time = source.Get<TimeStruct>())
        return { feedwel::RenderTime(ReadWideField(time->TimeType), feedwel::ShiftedTime(*time, now)) };
    if (auto* object = source.Get<ObjectStruct>()) {
        // Takes the linked content as stored. A source linked to its own manager sees the content
        // of the previous update, because the new one is assigned after the loop over the sources.
        const Manager* linked = object->ManagerLink ? registry.Find(object->ManagerLink) : nullptr;
        return { linked ? linked->content : QString() };
    }
    if (auto* serial = source.Get<SerialStruct>())
        return { ReadWideField(serial->CurValue) };
    if (auto* ai = source.Get<AiCodeStruct>())
        return { u'(' + ReadWideField(ai->AiCode) + u')' };
    if (auto* keyboard = source.Get<KeyboardStruct>())
        return { ReadWideField(keyboard->Content) };
    if (auto* excel = source.Get<ExcelStruct>()) {
        // The cell goes through the record: a successful read is stored in ExcelContent, and the
        // value returned is read back from there. After a failed read, the same line yields the
        // text of the last success.
        if (registry.database) {
            if (auto cell = registry.database->CellValue(ReadWideField(excel->ExcelPath), excel->ExcelX, excel->ExcelY))
                WriteWideField(excel->ExcelContent, *cell);
        }
        return { ReadWideField(excel->ExcelContent) };
    }
    return {};
}

// Gives null for a missing manager, an index out of range or a source of another kind, so callers
// need one check. The negative test must precede the cast, which would turn -1 into a huge index.
template <class Sub>
Sub* SourceAt(Manager* manager, int index)
{
    if (!manager || index < 0 || static_cast<std::size_t>(index) >= manager->sources.size())
        return nullptr;
    return manager->sources[static_cast<std::size_t>(index)].Get<Sub>();
}

} // namespace

void SetFeedwelDatabaseValues(std::shared_ptr<DatabaseValues> values)
{
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    // If this was the last owner of the previous object, it is destroyed here under the mutex, so
    // its destructor must not call Feedwel either.
    registry.database = std::move(values);
}

void SetFeedwelClock(FeedwelClock clock)
{
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    registry.clock = std::move(clock);
}

// The record is built before the mutex is taken, and only the handle and the move into the
// registry happen under it.
uint32_t DS_CreateDataSourceManager(const QString& text)
{
    Registry& registry = TheRegistry();
    DataSourceList sources;
    DataSource& source = sources.emplace_back(DSKIND_SCREEN); // filled in place: a record is some ten kilobytes
    // Both fields are fresh, all NULs: the text is stored without clearing them again.
    const std::u16string_view view(
        reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size()));
    std::size_t clearFrom = 0;
    WriteWideField(source.Get<ScreenStruct>()->String, std::size(source.Get<ScreenStruct>()->String), view, clearFrom);
    source.StoreObjContent(view);

    std::lock_guard lock(registry.mutex);
    // Stopping at the maximum keeps the counter from wrapping to 0, which means no manager, and
    // from giving out old handles again.
    if (registry.lastHandle == std::numeric_limits<uint32_t>::max())
        return 0;
    const uint32_t handle = ++registry.lastHandle;
    Manager& manager = registry.managers[handle];
    manager.sources = std::move(sources);
    // Makes the text readable before the first DS_UpdateContent.
    manager.content = text;
    return handle;
}

void DS_ReleaseDataSourceManager(uint32_t handle)
{
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    registry.managers.erase(handle);
}

// Compares under the lock, copies without it, then locks again to exchange. The content stays as
// it was until DS_UpdateContent runs.
int DS_SetDataSourceList(uint32_t handle, const DataSourceList& list)
{
    Registry& registry = TheRegistry();
    {
        // A list handed over again unchanged (a component's record is pushed
        // more than once while a label is read) is not copied again.
        std::lock_guard lock(registry.mutex);
        const Manager* manager = registry.Find(handle);
        if (!manager)
            return -1;
        // Lists are equal when they have the same length and the same bytes in the same order.
        if (std::equal(manager->sources.begin(), manager->sources.end(), list.begin(), list.end(),
                [](const DataSource& held, const DataSource& given) { return held.HasSameBytes(given); }))
            return 0;
    }
    DataSourceList copies = list; // copied outside the lock
    std::lock_guard lock(registry.mutex);
    // Looked up again, because the manager may have been released while the mutex was free.
    Manager* manager = registry.Find(handle);
    if (!manager)
        return -1;
    // The old records end up in copies. The lock is declared after copies and so is released
    // first; the old records are then freed outside it.
    manager->sources.swap(copies);
    return 0;
}

void DS_GetTextDataSourceList(uint32_t handle, DataSourceList* list)
{
    if (!list)
        return;
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    if (const Manager* manager = registry.Find(handle))
        list->insert(list->end(), manager->sources.begin(), manager->sources.end());
}

// Takes no mutex: the list belongs to the caller and shares nothing with a manager.
void DS_ClearTextDataSourceList(DataSourceList* list)
{
    if (list)
        list->clear();
}

// Evaluates the sources in list order within one hold of the mutex, so no other call sees a
// half-updated manager. The count rises even when the list is empty.
void DS_UpdateContent(uint32_t handle)
{
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    Manager* manager = registry.Find(handle);
    if (!manager)
        return;
    ++manager->updates;
    // Reading the clock looks the time zone up again; only dates and times
    // need it.
    const bool readsClock = std::any_of(manager->sources.begin(), manager->sources.end(),
        [](DataSource& source) { return source.Get<DateStruct>() || source.Get<TimeStruct>(); });
    // One reading serves the whole pass, so a date and a time source agree even around midnight.
    // Without such sources the invalid value is passed along unused.
    const QDateTime now = readsClock ? registry.Now() : QDateTime();
    QString content;
    bool noRecord = false;
    for (DataSource& source : manager->sources) {
        const SourceValue raw = RawValue(registry, source, now);
        // The marker skips post-processing, since a prefix or a cut would make it unrecognisable.
        const QString value = raw.noRecord ? raw.text : feedwel::PostProcess(std::as_const(source).Record(), raw.text);
        source.StoreObjContent(std::u16string_view(
            reinterpret_cast<const char16_t*>(value.utf16()), static_cast<std::size_t>(value.size())));
        content += value;
        // The loop goes on after a missing record, so the remaining sources still get their new
        // ObjContent.
        noRecord = noRecord || raw.noRecord;
    }
    manager->content = noRecord ? NoRecord() : content;
}

std::uint64_t DS_GetUpdateCount(uint32_t handle)
{
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    const Manager* manager = registry.Find(handle);
    return manager ? manager->updates : 0;
}

// Returns a QString of its own, which stays valid after the mutex is released and the manager
// changes.
QString DS_GetObjectContent(uint32_t handle)
{
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    const Manager* manager = registry.Find(handle);
    return manager ? manager->content : QString();
}

int DS_GetObjectContent(uint32_t handle, char16_t* buffer, int capacity)
{
    if (!buffer || capacity < 1)
        return 0;
    // The other overload locks by itself. The mutex is not recursive, so it must not be held here.
    const QString content = DS_GetObjectContent(handle);
    WriteWideField(buffer, static_cast<std::size_t>(capacity), content);
    // Counted up to the terminator in the buffer, so the result reflects any cut; a capacity of 1
    // gives 0.
    return static_cast<int>(std::char_traits<char16_t>::length(buffer));
}

// Steps the records but leaves the content alone. For a run of labels, call DS_UpdateContent after
// this and before reading the next content.
void DS_ParameterIncrease(uint32_t handle)
{
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    Manager* manager = registry.Find(handle);
    if (!manager)
        return;
    for (DataSource& source : manager->sources) {
        if (auto* serial = source.Get<SerialStruct>())
            feedwel::StepSerial(*serial);
    }
}

int DS_GetDataSourceCount(uint32_t handle)
{
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    const Manager* manager = registry.Find(handle);
    return manager ? static_cast<int>(manager->sources.size()) : 0;
}

// Changes the source only; the new text reaches the content with the next DS_UpdateContent.
int DS_SetContent(uint32_t handle, int index, const QString& text)
{
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    auto* screen = SourceAt<ScreenStruct>(registry.Find(handle), index);
    if (!screen)
        return -1;
    WriteWideField(screen->String, text);
    return 0;
}

int DS_SetKeyboardContent(uint32_t handle, int index, const QString& text)
{
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    auto* keyboard = SourceAt<KeyboardStruct>(registry.Find(handle), index);
    if (!keyboard)
        return -1;
    WriteWideField(keyboard->Content, text);
    return 0;
}

// Holds the mutex while rendering because the clock is part of the registry.
QString DS_GetDate(const QString& entry)
{
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    return feedwel::RenderDate(entry, registry.Now().date());
}

QString DS_GetTime(const QString& entry)
{
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    return feedwel::RenderTime(entry, registry.Now().time());
}

// A null entry counts as an empty pattern and gives an empty text. The buffer must have room for
// the full kDateTimeTextCapacity units, as no size is passed.
void DS_GetDate(const char16_t* entry, char16_t* out)
{
    if (out)
        WriteWideField(out, kDateTimeTextCapacity, DS_GetDate(entry ? QString::fromUtf16(entry) : QString()));
}

void DS_GetTime(const char16_t* entry, char16_t* out)
{
    if (out)
        WriteWideField(out, kDateTimeTextCapacity, DS_GetTime(entry ? QString::fromUtf16(entry) : QString()));
}

// This and the functions below report sizeof, padding included, which is what a raw copy of the
// record occupies.
int DS_GetScreenStructLen()
{
    return sizeof(ScreenStruct);
}
int DS_GetDatabaseStructLen()
{
    return sizeof(DatabaseStruct);
}
int DS_GetDateStructLen()
{
    return sizeof(DateStruct);
}
int DS_GetTimeStructLen()
{
    return sizeof(TimeStruct);
}
int DS_GetObjectStructLen()
{
    return sizeof(ObjectStruct);
}
int DS_GetSerialStructLen()
{
    return sizeof(SerialStruct);
}
int DS_GetAiCodeStructLen()
{
    return sizeof(AiCodeStruct);
}
int DS_GetExcelStructLen()
{
    return sizeof(ExcelStruct);
}

} // namespace pellanor
