/*
 * Checks data-source managers through their handle-based calls: lists go in and come out as
 * copies, an update evaluates the sources in list order, and the joined text is read back
 * afterwards. The fixture installs a fake database and a fixed clock in settings that take no
 * handle, so its tests get repeatable values and must undo both at the end. A test builds sources
 * with the small helpers, passes them to Manager and calls Evaluate, which updates before it
 * reads. Linked managers see each other's last evaluated content, so the order of the Evaluate
 * calls is part of the expected result.
 */
#include "platform/feedwel/feedwel.h"

#include "common/text/wide_field.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

namespace {

using namespace pellanor;

// Built from the library's own constant, so the expectations follow if the marker text is changed
// there.
const QString kEmpty = QString::fromUtf16(kNoRecordValue);

// Database values of the tests: per connection a table of rows and a current
// row that the test moves; spreadsheet cells by "path:column:row".
class FakeDatabase : public DatabaseValues {
public:
    // A test may move current beyond the rows on purpose; FieldValue checks the range, so that
    // stands for a position past the last record.
    struct Table {
        std::vector<std::map<QString, QString>> rows;
        int current = 0;
    };
    // Keyed by the connection handle that a database source carries in ConnectionHandle.
    std::map<uint32_t, Table> tables;
    std::map<QString, QString> cells;

    // Gives no value for an unknown connection, a current row out of range or a missing field. A
    // field that exists but is empty comes back as an empty string, so treating it as no value is
    // left to the evaluation under test.
    std::optional<QString> FieldValue(uint32_t connection, const QString& field) override
    {
        const auto table = tables.find(connection);
        if (table == tables.end() || table->second.current < 0
            || table->second.current >= static_cast<int>(table->second.rows.size()))
            return std::nullopt;
        const auto& row = table->second.rows[static_cast<std::size_t>(table->second.current)];
        const auto value = row.find(field);
        return value == row.end() ? std::nullopt : std::optional<QString>(value->second);
    }
    // The key puts the column before the row: column 3, row 2 of /data/book.xlsx is looked up as
    // "/data/book.xlsx:3:2".
    std::optional<QString> CellValue(const QString& path, int column, int row) override
    {
        const auto cell = cells.find(QStringLiteral("%1:%2:%3").arg(path).arg(column).arg(row));
        return cell == cells.end() ? std::nullopt : std::optional<QString>(cell->second);
    }
};

class FeedwelManager : public ::testing::Test {
protected:
    // The time is chosen to show formatting: month, day, minute and second have one digit, so
    // missing zero padding is noticed, and hour 15 differs between the 12 and 24 hour forms.
    void SetUp() override
    {
        database = std::make_shared<FakeDatabase>();
        SetFeedwelDatabaseValues(database);
        SetFeedwelClock([] { return QDateTime(QDate(2024, 3, 5), QTime(15, 5, 9)); });
    }
    // Some tests release a manager themselves and its handle is still in the list; releasing it
    // again is harmless because a stale handle does nothing. The database and the clock are reset
    // so that later tests do not inherit them.
    void TearDown() override
    {
        for (uint32_t handle : handles)
            DS_ReleaseDataSourceManager(handle);
        SetFeedwelDatabaseValues(nullptr);
        SetFeedwelClock({});
    }

    // The manager is created with empty text and then given its list, so until the first update
    // its content reads as "". The handle is recorded here for TearDown, so tests need not release
    // it.
    uint32_t Manager(const DataSourceList& sources)
    {
        const uint32_t handle = DS_CreateDataSourceManager(QString());
        EXPECT_NE(handle, 0u);
        EXPECT_EQ(DS_SetDataSourceList(handle, sources), 0);
        handles.push_back(handle);
        return handle;
    }

    // The update must come first: DS_GetObjectContent returns the text of the last evaluation and
    // does not evaluate by itself.
    QString Evaluate(uint32_t handle)
    {
        DS_UpdateContent(handle);
        return DS_GetObjectContent(handle);
    }

    // Shared with the library, so a test can change rows and cells between two evaluations of the
    // same manager.
    std::shared_ptr<FakeDatabase> database;
    std::vector<uint32_t> handles;
};

DataSource Screen(const QString& text)
{
    DataSource source(DSKIND_SCREEN);
    WriteWideField(source.Get<ScreenStruct>()->String, text);
    return source;
}

// The link is the handle of another manager; 0 means that no manager is linked.
DataSource Object(uint32_t link)
{
    DataSource source(DSKIND_OBJECT);
    source.Get<ObjectStruct>()->ManagerLink = link;
    return source;
}

DataSource DatabaseField(uint32_t connection, const QString& field)
{
    DataSource source(DSKIND_DATABASE);
    source.Get<DatabaseStruct>()->ConnectionHandle = connection;
    WriteWideField(source.Get<DatabaseStruct>()->DbField, field);
    return source;
}

// A list is taken over whenever any byte of it differs from the held one,
// in the record or only in the sub-record, and a shorter or longer list
// replaces the held one whole; handing over the same list again keeps it.
TEST_F(FeedwelManager, ListHandedOverAgainIsTakenWheneverAByteDiffers)
{
    DataSourceList list { Screen("a"), Screen("b") };
    const uint32_t handle = Manager(list);
    // Starts from a fresh list on each call, because DS_GetTextDataSourceList appends to what it
    // is given.
    const auto held = [&] {
        DataSourceList sources;
        DS_GetTextDataSourceList(handle, &sources);
        return sources;
    };
    // The sizes are compared first since std::equal reads as many elements from expected as
    // sources has, and would run past the end of a shorter list.
    const auto heldIs = [&](const DataSourceList& expected) {
        const DataSourceList sources = held();
        return sources.size() == expected.size()
            && std::equal(sources.begin(), sources.end(), expected.begin(),
                [](const DataSource& a, const DataSource& b) { return a.HasSameBytes(b); });
    };
    // Nothing has changed since Manager set this list, and the call still reports success.
    EXPECT_EQ(DS_SetDataSourceList(handle, list), 0);
    EXPECT_TRUE(heldIs(list));
    EXPECT_EQ(Evaluate(handle), QStringLiteral("ab"));

    // Touches only the record of the second source, leaving its sub-record as it was; the content
    // check below then sees ">b" for it.
    list[1].Record().Prefix[0] = u'>';
    EXPECT_EQ(DS_SetDataSourceList(handle, list), 0);
    EXPECT_TRUE(heldIs(list)) << "a record byte changed";
    // Now the reverse: only the sub-record of the first source changes, so comparing records alone
    // would miss it.
    WriteWideField(list[0].Get<ScreenStruct>()->String, QStringLiteral("c"));
    EXPECT_EQ(DS_SetDataSourceList(handle, list), 0);
    EXPECT_TRUE(heldIs(list)) << "a sub-record byte changed";
    EXPECT_EQ(Evaluate(handle), QStringLiteral("c>b"));

    list.pop_back();
    EXPECT_EQ(DS_SetDataSourceList(handle, list), 0);
    EXPECT_TRUE(heldIs(list)) << "a shorter list";
    list.push_back(Screen("d"));
    list.push_back(Screen("e"));
    EXPECT_EQ(DS_SetDataSourceList(handle, list), 0);
    EXPECT_TRUE(heldIs(list)) << "a longer list";

    // A reference slot set by a caller is cleared in the held copy, as by
    // every copy; handed over again, the list is still taken as a copy.
    list[2].Record().ScreenRef = 7;
    // The caller's list keeps 7 while the held copy has 0, so the second pass hands over a list
    // that differs from the held one in this slot alone.
    for (int pass = 0; pass < 2; ++pass) {
        EXPECT_EQ(DS_SetDataSourceList(handle, list), 0);
        const DataSourceList sources = held();
        ASSERT_EQ(sources.size(), 3u);
        EXPECT_EQ(sources[2].Record().ScreenRef, 0u);
    }
}

// The sizes are written as plain numbers, so a changed field, array length or padding in a
// sub-record fails here instead of silently altering the byte layout.
TEST(FeedwelCalls, StructLengthsAreTheSubRecordSizes)
{
    EXPECT_EQ(DS_GetScreenStructLen(), 5672);
    EXPECT_EQ(DS_GetDatabaseStructLen(), 5460);
    EXPECT_EQ(DS_GetDateStructLen(), 1716);
    EXPECT_EQ(DS_GetTimeStructLen(), 1716);
    EXPECT_EQ(DS_GetObjectStructLen(), 1860);
    EXPECT_EQ(DS_GetSerialStructLen(), 2372);
    EXPECT_EQ(DS_GetAiCodeStructLen(), 320);
    EXPECT_EQ(DS_GetExcelStructLen(), 5672);
}

TEST(FeedwelCalls, HandlesAreNeverReusedAndStaleHandlesDoNothing)
{
    const uint32_t first = DS_CreateDataSourceManager(QStringLiteral("one"));
    DS_ReleaseDataSourceManager(first);
    const uint32_t second = DS_CreateDataSourceManager(QStringLiteral("two"));
    EXPECT_NE(first, 0u);
    // Handles grow, which is how a released one can never come to mean a later manager.
    EXPECT_GT(second, first);

    // Three sorts of stale handle: zero, one that was released, and one that was never given out.
    for (uint32_t stale : { 0u, first, 0xFFFFFFF0u }) {
        SCOPED_TRACE(stale);
        EXPECT_EQ(DS_SetDataSourceList(stale, { Screen("x") }), -1);
        DataSourceList list;
        DS_GetTextDataSourceList(stale, &list);
        EXPECT_TRUE(list.empty());
        DS_UpdateContent(stale);
        DS_ParameterIncrease(stale);
        EXPECT_EQ(DS_GetObjectContent(stale), QString());
        EXPECT_EQ(DS_GetDataSourceCount(stale), 0);
        EXPECT_EQ(DS_SetContent(stale, 0, "x"), -1);
        DS_ReleaseDataSourceManager(stale);
    }
    // The living manager still has its creation text, so none of the stale calls reached it.
    EXPECT_EQ(DS_GetObjectContent(second), QStringLiteral("two"));
    DS_ReleaseDataSourceManager(second);
}

TEST(FeedwelCalls, ANewManagerHoldsOneFixedTextSource)
{
    // The content can be read at once, without an update, because the creation text is already the
    // content.
    const uint32_t handle = DS_CreateDataSourceManager(QStringLiteral("123456789"));
    EXPECT_EQ(DS_GetObjectContent(handle), QStringLiteral("123456789"));
    EXPECT_EQ(DS_GetDataSourceCount(handle), 1);
    DataSourceList list;
    DS_GetTextDataSourceList(handle, &list);
    ASSERT_EQ(list.size(), 1u);
    ASSERT_NE(list[0].Get<ScreenStruct>(), nullptr);
    EXPECT_EQ(ReadWideField(list[0].Get<ScreenStruct>()->String), QStringLiteral("123456789"));

    // Only index 0 exists, so index 1 is refused with -1. The accepted text shows up in the
    // content after the update below.
    EXPECT_EQ(DS_SetContent(handle, 0, QStringLiteral("typed")), 0);
    EXPECT_EQ(DS_SetContent(handle, 1, QStringLiteral("x")), -1);
    DS_UpdateContent(handle);
    EXPECT_EQ(DS_GetObjectContent(handle), QStringLiteral("typed"));
    DS_ClearTextDataSourceList(&list);
    EXPECT_TRUE(list.empty());
    DS_ReleaseDataSourceManager(handle);
}

TEST_F(FeedwelManager, ListSetReadAndFreedIsIndependentOfTheCallersCopy)
{
    DataSourceList mine;
    // One source of each kind, ten in all. Each is marked in its record and in the very last byte
    // of its sub-record, so a copy that is cut short or mixes up kinds is noticed.
    for (int32_t kind = kFirstDsKind; kind <= kLastDsKind; ++kind) {
        mine.emplace_back(kind);
        WriteWideField(mine.back().Record().SharedComponentName, QStringLiteral("kind %1").arg(kind));
        auto bytes = mine.back().SubRecordBytes();
        bytes[bytes.size() - 1] = std::byte(kind);
    }
    const uint32_t handle = Manager(mine);

    // Change and free the caller's list: the manager keeps its copies.
    for (DataSource& source : mine)
        source.SubRecordBytes()[source.SubRecordBytes().size() - 1] = std::byte { 0 };
    DS_ClearTextDataSourceList(&mine);

    DataSourceList pulled;
    DS_GetTextDataSourceList(handle, &pulled);
    ASSERT_EQ(pulled.size(), 10u);
    for (const DataSource& source : pulled) {
        SCOPED_TRACE(source.Kind());
        EXPECT_EQ(ReadWideField(source.Record().SharedComponentName), QStringLiteral("kind %1").arg(source.Kind()));
        EXPECT_EQ(source.SubRecordBytes().size(), SubRecordSize(source.Kind()));
        EXPECT_EQ(source.SubRecordBytes().back(), std::byte(source.Kind()));
    }

    // Changing and freeing a pulled list leaves the manager as it was; a
    // second pull appends.
    pulled[0].ChangeKind(DSKIND_DATE);
    // The list now holds 10 changed entries followed by 10 new ones, so index 10 is the first
    // source of the second pull. It is still a fixed text although pulled[0] was turned into a
    // date.
    DS_GetTextDataSourceList(handle, &pulled);
    ASSERT_EQ(pulled.size(), 20u);
    EXPECT_EQ(pulled[10].Kind(), DSKIND_SCREEN);
    DS_ClearTextDataSourceList(&pulled);
    EXPECT_EQ(DS_GetDataSourceCount(handle), 10);
}

TEST_F(FeedwelManager, EachKindYieldsItsValue)
{
    DataSource serial(DSKIND_SERIAL);
    WriteWideField(serial.Get<SerialStruct>()->CurValue, QStringLiteral("0042"));
    DataSource date(DSKIND_DATE);
    // The entry has a caption before the bar and the pattern after it; only the pattern shapes the
    // result, 2024-03-05.
    WriteWideField(date.Get<DateStruct>()->DateType, QStringLiteral("(year-month-day)|yyyy-mm-dd"));
    DataSource time(DSKIND_TIME);
    // The 12 at the end selects the 12 hour form and is not printed: 15:05:09 becomes 03:05:09.
    WriteWideField(time.Get<TimeStruct>()->TimeType, QStringLiteral("(12 hour format)|hh:mm:ss 12"));
    DataSource ai(DSKIND_AICODE);
    int count = 0;
    *ai.Get<AiCodeStruct>() = DS_GetAiCodeList(&count)[1];
    DataSource keyboard(DSKIND_KEYBOARD);
    WriteWideField(keyboard.Get<KeyboardStruct>()->Content, QStringLiteral("typed at print"));
    // The prompt is set as well to show that it does not get into the content.
    WriteWideField(keyboard.Get<KeyboardStruct>()->Prompt, QStringLiteral("Batch?"));
    DataSource excel(DSKIND_EXCEL);
    WriteWideField(excel.Get<ExcelStruct>()->ExcelPath, QStringLiteral("/data/book.xlsx"));
    // ExcelX is the column and ExcelY the row, which matches the key "3:2" of the fake cell set
    // below.
    excel.Get<ExcelStruct>()->ExcelX = 3;
    excel.Get<ExcelStruct>()->ExcelY = 2;
    // Differs from the cell's value, so the result tells which of the two was used.
    WriteWideField(excel.Get<ExcelStruct>()->ExcelContent, QStringLiteral("stored"));
    // Kind 3 lies outside the known range. Its record arrives with old content, which evaluation
    // must replace with empty text.
    DataSource outside(3);
    WriteWideField(outside.Record().ObjContent, QStringLiteral("ignored"));
    database->cells[QStringLiteral("/data/book.xlsx:3:2")] = QStringLiteral("C2");
    database->tables[5].rows = { { { QStringLiteral("Name"), QStringLiteral("Ann") } } };

    struct Case {
        const char* name;
        DataSource source;
        QString expected;
    };
    const Case cases[] = {
        { "fixed text", Screen("fixed"), "fixed" },
        { "database field", DatabaseField(5, "Name"), "Ann" },
        { "date", date, "2024-03-05" },
        { "time", time, "03:05:09" },
        { "object without link", Object(0), "" },
        { "kind 12", DataSource(DSKIND_KIND12), "" },
        { "serial", serial, "0042" },
        { "AI code", ai, "(01)" },
        { "keyboard", keyboard, "typed at print" },
        { "spreadsheet cell", excel, "C2" },
        { "unknown kind", outside, "" },
    };
    // Each case gets its own manager, so the expected text is the value of that one source.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Evaluate(Manager({ c.source })), c.expected);
    }

    // A cell that cannot be read shows what the source kept last.
    database->cells.clear();
    EXPECT_EQ(Evaluate(Manager({ excel })), QStringLiteral("stored"));
}

TEST_F(FeedwelManager, SourcesJoinInListOrder)
{
    DataSource serial(DSKIND_SERIAL);
    // The serial source is left as constructed and starts at 0001, giving "A" + "0001" + "Z".
    const uint32_t handle = Manager({ Screen("A"), serial, Screen("Z") });
    EXPECT_EQ(Evaluate(handle), QStringLiteral("A0001Z"));
    // An empty list yields empty text, not the marker for a missing database value.
    EXPECT_EQ(Evaluate(Manager({})), QString());
}

TEST_F(FeedwelManager, ObjectLinksFollowAChainAndAReleasedLinkReadsEmpty)
{
    // Created from the end of the chain backwards, since a link needs the handle of a manager that
    // already exists.
    const uint32_t c = Manager({ Screen("c") });
    const uint32_t b = Manager({ Screen("b"), Object(c) });
    const uint32_t a = Manager({ Object(b), Screen("a") });

    // Refreshed in dependency order, as the label refreshes its dependents.
    EXPECT_EQ(Evaluate(c), QStringLiteral("c"));
    EXPECT_EQ(Evaluate(b), QStringLiteral("bc"));
    EXPECT_EQ(Evaluate(a), QStringLiteral("bca"));

    // The change travels one link per evaluation: c becomes "C2", then b "bC2", then a "bC2a".
    // Without the two calls in between, a would still read b's earlier text.
    DS_SetContent(c, 0, QStringLiteral("C2"));
    Evaluate(c);
    Evaluate(b);
    EXPECT_EQ(Evaluate(a), QStringLiteral("bC2a"));

    // The link in a now holds a stale handle and adds nothing, leaving only a's own text.
    DS_ReleaseDataSourceManager(b);
    EXPECT_EQ(Evaluate(a), QStringLiteral("a"));
    EXPECT_EQ(Evaluate(Manager({ Object(0xFFFFFF00u) })), QString());
}

TEST_F(FeedwelManager, CyclicLinksDoNotRecurse)
{
    const uint32_t a = Manager({ Screen("a") });
    const uint32_t b = Manager({ Object(a), Screen("b") });
    // The cycle can be closed only now, because b's handle did not exist when a was created.
    DS_SetDataSourceList(a, { Object(b), Screen("a") });
    EXPECT_EQ(Evaluate(b), QStringLiteral("b")); // a's content is still its creation text ""
    // Each evaluation takes the other's stored text: a reads "b" and becomes "ba", then b reads
    // "ba" and becomes "bab". The text grows by one round per update instead of recursing.
    EXPECT_EQ(Evaluate(a), QStringLiteral("ba"));
    EXPECT_EQ(Evaluate(b), QStringLiteral("bab"));
    const uint32_t self = Manager({ Screen("s") });
    DS_SetDataSourceList(self, { Screen("s"), Object(self) });
    EXPECT_EQ(Evaluate(self), QStringLiteral("s"));
    // The manager reads its own previous content: first "s" + "", then "s" + "s".
    EXPECT_EQ(Evaluate(self), QStringLiteral("ss"));
}

TEST_F(FeedwelManager, DatabaseFieldReadsTheCurrentRecordAndEmptyPastTheLast)
{
    auto& table = database->tables[7];
    table.rows = {
        { { "Name", "Ann" }, { "Code", "  a1  " } },
        { { "Name", "Bob" }, { "Code", "" } },
    };
    DataSource name = DatabaseField(7, "Name");
    // The prefix shows whether post-processing ran: it stands before a real value and must be
    // absent when the marker is shown.
    WriteWideField(name.Record().Prefix, QStringLiteral("Name: "));
    DataSource code = DatabaseField(7, "Code");
    // The stored "  a1  " is trimmed on both sides and put in upper case, giving "A1".
    code.Record().TrimLeftSpace = code.Record().TrimRightSpace = code.Record().Upper = 1;
    const uint32_t nameOnly = Manager({ name });
    const uint32_t label = Manager({ Screen("#"), code });

    EXPECT_EQ(Evaluate(nameOnly), QStringLiteral("Name: Ann"));
    EXPECT_EQ(Evaluate(label), QStringLiteral("#A1"));

    // An empty field counts as no value.
    table.current = 1;
    // Bob's row has a name but an empty Code, so only the manager using Code shows the marker, and
    // its "#" is dropped too.
    EXPECT_EQ(Evaluate(nameOnly), QStringLiteral("Name: Bob"));
    EXPECT_EQ(Evaluate(label), kEmpty);

    // Past the last record the whole content is "<空>", untouched by the
    // post-processing and by the other sources.
    table.current = 2;
    EXPECT_EQ(Evaluate(nameOnly), kEmpty);
    EXPECT_EQ(Evaluate(label), kEmpty);
    DataSourceList pulled;
    // The marker is also kept in the source's own record, not just in the joined content.
    DS_GetTextDataSourceList(nameOnly, &pulled);
    EXPECT_EQ(ReadWideField(pulled[0].Record().ObjContent), kEmpty);

    table.current = 0;
    // Going back to a valid row brings the value back, so the marker does not stick.
    EXPECT_EQ(Evaluate(nameOnly), QStringLiteral("Name: Ann"));

    // Four more ways to have no value: a field the row lacks, connection 0, an unknown connection
    // and, last, no database values at all.
    EXPECT_EQ(Evaluate(Manager({ DatabaseField(7, "Missing") })), kEmpty);
    EXPECT_EQ(Evaluate(Manager({ DatabaseField(0, "Name") })), kEmpty);
    EXPECT_EQ(Evaluate(Manager({ DatabaseField(99, "Name") })), kEmpty);
    SetFeedwelDatabaseValues(nullptr);
    EXPECT_EQ(Evaluate(nameOnly), kEmpty);
}

TEST_F(FeedwelManager, KeyboardValueIsSetWithoutDisturbingCounters)
{
    DataSource keyboard(DSKIND_KEYBOARD);
    WriteWideField(keyboard.Get<KeyboardStruct>()->Content, QStringLiteral("sample"));
    const uint32_t handle = Manager({ keyboard, DataSource(DSKIND_SERIAL) });
    EXPECT_EQ(Evaluate(handle), QStringLiteral("sample0001"));
    // The counter moves to 0002 while the keyboard text stays, as it has nothing to count.
    DS_ParameterIncrease(handle);
    // Setting the one value matters here: handing over the caller's whole list again would bring
    // the counter back to 0001.
    EXPECT_EQ(DS_SetKeyboardContent(handle, 0, QStringLiteral("L7-")), 0);
    // Source 1 exists but is a serial number, so the call refuses it.
    EXPECT_EQ(DS_SetKeyboardContent(handle, 1, QStringLiteral("x")), -1);
    EXPECT_EQ(Evaluate(handle), QStringLiteral("L7-0002"));
}

TEST_F(FeedwelManager, ContentIntoABufferIsCutAndTerminated)
{
    const QString longText(3000, u'x');
    const uint32_t handle = Manager({ Screen(longText) });
    Evaluate(handle);
    // The fixed text's sub-record has 5672 bytes, or 2836 units of two bytes, so at most 2835
    // characters fit beside the terminator.
    EXPECT_EQ(DS_GetObjectContent(handle).size(), 2835); // the fixed text's own field

    // Filled with '#' so that the zero checked at index 2047 must have been written by the call.
    std::vector<char16_t> buffer(kObjectContentCapacity, u'#');
    EXPECT_EQ(DS_GetObjectContent(handle, buffer.data()), 2047);
    EXPECT_EQ(buffer[2047], 0);
    char16_t small[4];
    // The capacity counts the terminator and the return value does not: 4 units take 3 characters
    // and a zero.
    EXPECT_EQ(DS_GetObjectContent(handle, small, 4), 3);
    EXPECT_EQ(QString::fromUtf16(small), QStringLiteral("xxx"));
    // With no room or no buffer the call returns 0.
    EXPECT_EQ(DS_GetObjectContent(handle, small, 0), 0);
    EXPECT_EQ(DS_GetObjectContent(handle, nullptr, 4), 0);
}

// GS1 check digit of a run of digits whose last digit is the check digit.
bool CheckDigitValid(const QString& digits)
{
    int sum = 0;
    // Starts just left of the check digit with weight 3; 4 - weight then alternates between 1 and
    // 3. For "17" the sum is 1 * 3 = 3, and 10 - 3 gives the check digit 7.
    for (qsizetype i = digits.size() - 2, weight = 3; i >= 0; --i, weight = 4 - weight)
        sum += (digits[i].unicode() - u'0') * weight;
    // The outer remainder turns 10 into 0 when the sum is a multiple of ten. The string must not
    // be empty, since its last digit is read.
    return (10 - sum % 10) % 10 == digits.back().unicode() - u'0';
}

TEST(FeedwelAiCodes, ListIsOrderedStartsWithBatchAtEntryThreeAndSamplesAreValid)
{
    int count = 0;
    const AiCodeStruct* list = DS_GetAiCodeList(&count);
    ASSERT_NE(list, nullptr);
    // Stops the test before entry 3 is read if the list is too short.
    ASSERT_GE(count, 4);
    EXPECT_EQ(ReadWideField(list[3].AiCode), QStringLiteral("10"));
    EXPECT_EQ(ReadWideField(list[3].Description), QStringLiteral("BATCH/LOT"));

    // Codes whose sample is (or starts with) a number with a check digit,
    // and that number's length.
    const std::map<QString, int> checked = {
        { "00", 18 },
        { "01", 14 },
        { "02", 14 },
        { "253", 13 },
        { "402", 17 },
        { "410", 13 },
        { "411", 13 },
        { "412", 13 },
        { "413", 13 },
        { "414", 13 },
        { "415", 13 },
        { "416", 13 },
        { "8017", 18 },
        { "8018", 18 },
    };
    // Counts the codes of the table above that were met, so one missing from the list fails at the
    // end instead of passing unchecked.
    int checkedSeen = 0;
    for (int i = 0; i < count; ++i) {
        const QString code = ReadWideField(list[i].AiCode);
        const QString sample = ReadWideField(list[i].Sample);
        SCOPED_TRACE(code.toStdString());
        EXPECT_EQ(list[i].AiCode[std::size(list[i].AiCode) - 1], 0);
        EXPECT_FALSE(sample.isEmpty());
        EXPECT_FALSE(ReadWideField(list[i].Description).isEmpty());
        if (i > 0) {
            // Codes are compared as text and strictly, so a duplicate fails as well as a wrong
            // order.
            EXPECT_LT(ReadWideField(list[i - 1].AiCode), code);
        }
        if (const auto it = checked.find(code); it != checked.end()) {
            ++checkedSeen;
            // Only the leading part is checked, because a sample may go on after its check digit.
            EXPECT_TRUE(CheckDigitValid(sample.left(it->second))) << sample.toStdString();
        }
    }
    EXPECT_EQ(checkedSeen, static_cast<int>(checked.size()));

    // The list stays Feedwel's and is the same on every call.
    int again = 0;
    EXPECT_EQ(DS_GetAiCodeList(&again), list);
    EXPECT_EQ(again, count);
}

} // namespace
