/*
 * Exercises DataSource, which owns a fixed-layout DataSourceRecord together with a sub-record
 * whose size follows from its kind. The kind table drives the size, copy and list tests, and byte
 * patterns tell a true deep copy from shared or lost storage. Later tests cover typed access, a
 * change of kind, building from raw bytes and the ObjContent text field. The slots inside the
 * record are expected to read 0 where they are checked, so the sub-record has to be reached
 * through the DataSource and not through the record's bytes.
 */
#include "common/records/data_source_record.h"

#include "common/text/wide_field.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>
#include <string>
#include <iterator>

namespace {

using namespace pellanor;

struct KindCase {
    int32_t kind;
    std::size_t size;
    std::size_t slot;
};

// Sizes and offsets are literals, not sizeof expressions, so a changed struct layout fails here.
// Sorted, the slots run from 8732 to 8768 in steps of 4, one 32-bit slot per kind. DSKIND_SCREEN
// has to stay the first row, because the list test moves element 0 and expects that kind.
const KindCase kKinds[] = {
    { DSKIND_SCREEN, 5672, 8752 },
    { DSKIND_DATABASE, 5460, 8736 },
    { DSKIND_DATE, 1716, 8740 },
    { DSKIND_TIME, 1716, 8744 },
    { DSKIND_OBJECT, 1860, 8748 },
    { DSKIND_KIND12, 1860, 8756 },
    { DSKIND_SERIAL, 2372, 8732 },
    { DSKIND_AICODE, 320, 8760 },
    { DSKIND_KEYBOARD, 2304, 8764 },
    { DSKIND_EXCEL, 5672, 8768 },
};

// Each byte of the sub-record gets a value from its position and a seed.
void FillPattern(std::span<std::byte> bytes, int seed)
{
    // With seed 3 the bytes run 3, 10, 17 and so on. Seven is odd, so the sequence repeats only
    // after 256 bytes and a smaller shift shows. Seeds that differ by 1 give a different value at
    // every position.
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::byte>((i * 7 + static_cast<std::size_t>(seed)) & 0xFF);
}

// Has to use the same formula as FillPattern. An empty span matches any seed, so this says nothing
// about the size, which the first test checks.
bool HasPattern(std::span<const std::byte> bytes, int seed)
{
    for (std::size_t i = 0; i < bytes.size(); ++i)
        if (bytes[i] != static_cast<std::byte>((i * 7 + static_cast<std::size_t>(seed)) & 0xFF))
            return false;
    return true;
}

uint32_t SlotAt(const DataSourceRecord& record, std::size_t offset)
{
    uint32_t value;
    // memcpy reads the four bytes at any offset without alignment or aliasing trouble; offset + 4
    // must stay within the record.
    std::memcpy(&value, reinterpret_cast<const char*>(&record) + offset, sizeof value);
    return value;
}

TEST(DataSourceRecord, EveryKindOwnsOneSubRecordOfItsSize)
{
    for (const auto& c : kKinds) {
        SCOPED_TRACE(c.kind);
        EXPECT_EQ(SubRecordSize(c.kind), c.size);
        EXPECT_EQ(SubRecordSlotOffset(c.kind), c.slot);
        DataSource source(c.kind);
        EXPECT_EQ(source.Kind(), c.kind);
        EXPECT_EQ(source.SubRecordBytes().size(), c.size);
        // The loop covers the source's own slot too: it reads 0 even though the sub-record exists.
        for (const auto& other : kKinds)
            EXPECT_EQ(SlotAt(source.Record(), other.slot), 0u);
    }
    // A kind without a sub-record has size 0; it is not an error to ask.
    EXPECT_EQ(SubRecordSize(6), 0u);
    EXPECT_EQ(SubRecordSize(17), 0u);
}

TEST(DataSourceRecord, DeepCopyOfEveryKindIsIndependentAndOutlivesTheOriginal)
{
    for (const auto& c : kKinds) {
        SCOPED_TRACE(c.kind);
        // Held by pointer so that the original can be destroyed before the copies are read.
        auto original = std::make_unique<DataSource>(c.kind);
        FillPattern(original->SubRecordBytes(), c.kind);
        WriteWideField(original->Record().Prefix, QStringLiteral("P-"));
        original->Record().MaxCapacity = 42;

        DataSource copy(*original);
        // The target starts as another kind for the rows after the first, so assignment has to
        // replace an existing sub-record and not just fill it.
        DataSource assigned(DSKIND_SCREEN);
        assigned = *original;
        // Stops the test on shared storage, since the refill below would then change the copies as
        // well.
        ASSERT_NE(copy.SubRecordBytes().data(), original->SubRecordBytes().data());

        // Changing and then freeing the original leaves both copies whole.
        FillPattern(original->SubRecordBytes(), c.kind + 1);
        original->Record().MaxCapacity = 7;
        original.reset();
        for (const DataSource* kept : { &copy, &assigned }) {
            EXPECT_EQ(kept->Kind(), c.kind);
            EXPECT_TRUE(HasPattern(kept->SubRecordBytes(), c.kind));
            EXPECT_EQ(kept->Record().MaxCapacity, 42);
            EXPECT_EQ(ReadWideField(kept->Record().Prefix), QStringLiteral("P-"));
        }
    }
}

TEST(DataSourceRecord, ListsCopyDeeplyAndMovesLeaveAnEmptyRecord)
{
    DataSourceList list;
    for (const auto& c : kKinds) {
        list.emplace_back(c.kind);
        FillPattern(list.back().SubRecordBytes(), c.kind);
    }
    DataSourceList copy = list;
    // Emptying the first list before reading the second exposes a copy that merely refers to the
    // first list's bytes.
    list.clear();
    ASSERT_EQ(copy.size(), std::size(kKinds));
    for (std::size_t i = 0; i < copy.size(); ++i)
        EXPECT_TRUE(HasPattern(copy[i].SubRecordBytes(), kKinds[i].kind));

    DataSource moved(std::move(copy[0]));
    EXPECT_EQ(moved.Kind(), DSKIND_SCREEN);
    // A moved-from source stays usable as one without a sub-record: kind 0, an empty span and null
    // from Get.
    EXPECT_EQ(copy[0].Kind(), 0);
    EXPECT_TRUE(copy[0].SubRecordBytes().empty());
    EXPECT_EQ(copy[0].Get<ScreenStruct>(), nullptr);
}

TEST(DataSourceRecord, TypedAccessOnlyForTheOwnKind)
{
    DataSource date(DSKIND_DATE);
    EXPECT_NE(date.Get<DateStruct>(), nullptr);
    EXPECT_EQ(date.Get<TimeStruct>(), nullptr);
    EXPECT_EQ(date.Get<SerialStruct>(), nullptr);

    // A kind written straight into the record does not make the old bytes
    // readable as the new kind's struct.
    date.Record().DsKind = DSKIND_SCREEN;
    // DsKind says screen now, yet Get returns null and the size is still that of DateStruct. Typed
    // access therefore cannot rest on DsKind alone.
    EXPECT_EQ(date.Get<ScreenStruct>(), nullptr);
    EXPECT_EQ(date.SubRecordBytes().size(), sizeof(DateStruct));

    // Kind 3 has no sub-record, so copying must cope with there being nothing to duplicate.
    DataSource none(3);
    EXPECT_TRUE(none.SubRecordBytes().empty());
    DataSource copyOfNone(none);
    EXPECT_TRUE(copyOfNone.SubRecordBytes().empty());
}

TEST(DataSourceRecord, ChangeKindReplacesTheSubRecordWithCreationValues)
{
    DataSource source(DSKIND_SCREEN);
    WriteWideField(source.Get<ScreenStruct>()->String, QStringLiteral("text"));
    source.ChangeKind(DSKIND_SERIAL);
    ASSERT_EQ(source.Get<ScreenStruct>(), nullptr);
    // Fetched after ChangeKind, because a pointer obtained earlier would refer to the sub-record
    // that was replaced.
    const SerialStruct* serial = source.Get<SerialStruct>();
    ASSERT_NE(serial, nullptr);
    // Several creation values are not 0, so a zeroed block alone would not do for this kind.
    EXPECT_EQ(ReadWideField(serial->CurValue), QStringLiteral("0001"));
    EXPECT_EQ(ReadWideField(serial->ResetThStr), QString());
    EXPECT_EQ(serial->IncreaseDir, 1);
    EXPECT_EQ(serial->IncreaseStep, 1);
    EXPECT_EQ(serial->AutoReset, 0);
    EXPECT_EQ(serial->ResetTh, 1000);
    EXPECT_EQ(serial->ResetOrginVal, 0);
    EXPECT_EQ(serial->ChangeFreq, 1);
    EXPECT_EQ(serial->ChangeCount, 1);
    EXPECT_EQ(serial->KeepLength, 0);

    source.ChangeKind(DSKIND_EXCEL);
    ASSERT_NE(source.Get<ExcelStruct>(), nullptr);
    EXPECT_EQ(source.Get<ExcelStruct>()->ExcelX, 1);
    EXPECT_EQ(source.Get<ExcelStruct>()->ExcelY, 1);

    // For this kind the creation state is all zero bytes; the 1s of the Excel sub-record before it
    // must not show through.
    source.ChangeKind(DSKIND_AICODE);
    const auto bytes = source.SubRecordBytes();
    EXPECT_TRUE(std::all_of(bytes.begin(), bytes.end(), [](std::byte b) { return b == std::byte { 0 }; }));
}

TEST(DataSourceRecord, RecordReadFromBytesClearsSlotsAndBoundsTheSubRecord)
{
    DataSourceRecord stored;
    std::memset(&stored, 0xAB, sizeof stored); // slots full of stale addresses
    // Set after the fill, which overwrote the kind as well. The kind decides how many of the given
    // bytes are used.
    stored.DsKind = DSKIND_AICODE;

    std::vector<std::byte> longer(1000, std::byte { 0x11 });
    // Of the 1000 bytes given, the 320 that the kind holds are taken; index 319 is the last of
    // them.
    DataSource fromLonger(stored, longer);
    EXPECT_EQ(fromLonger.SubRecordBytes().size(), 320u);
    EXPECT_EQ(fromLonger.SubRecordBytes()[319], std::byte { 0x11 });
    for (const auto& c : kKinds)
        EXPECT_EQ(SlotAt(fromLonger.Record(), c.slot), 0u);
    EXPECT_EQ(fromLonger.Record().Reserved2[0], 0xAB); // reserved bytes are carried

    std::vector<std::byte> shorter(10, std::byte { 0x22 });
    DataSource fromShorter(stored, shorter);
    EXPECT_EQ(fromShorter.SubRecordBytes()[9], std::byte { 0x22 });
    // Ten bytes fill indices 0 to 9, and the rest of the sub-record is zero from index 10 on.
    EXPECT_EQ(fromShorter.SubRecordBytes()[10], std::byte { 0 });
}

// ObjContent stored again and again (a record step stores every source's
// content) ends byte for byte as WriteWideField leaves it, whatever lay in
// the field: an earlier longer content, units written through Record(), a
// record read from a file with stray units after its NUL, or a copy.
TEST(DataSourceRecord, StoredObjContentLeavesNothingOfWhatWasThere)
{
    // Builds the reference in a zeroed record and returns the whole field, so a comparison also
    // covers the units after the terminator.
    const auto expected = [](std::u16string_view text) {
        DataSourceRecord record {};
        WriteWideField(record.ObjContent, std::size(record.ObjContent), text);
        return std::vector<char16_t>(std::begin(record.ObjContent), std::end(record.ObjContent));
    };
    const auto content = [](const DataSource& source) {
        return std::vector<char16_t>(std::begin(source.Record().ObjContent), std::end(source.Record().ObjContent));
    };

    DataSource source(DSKIND_SCREEN);
    EXPECT_TRUE(source.StoreObjContent(u"a long content of the first record"));
    EXPECT_TRUE(source.StoreObjContent(u"short"));
    EXPECT_EQ(content(source), expected(u"short"));

    // Index 3000 lies far beyond both texts stored so far, so clearing just the length of the
    // previous text would leave this unit behind.
    source.Record().ObjContent[3000] = u'#'; // an edit the source knows nothing of
    source.StoreObjContent(u"short");
    EXPECT_EQ(content(source), expected(u"short"));

    DataSource copy = source;
    copy.StoreObjContent(u"a longer one again");
    copy.StoreObjContent(u"x");
    EXPECT_EQ(content(copy), expected(u"x"));
    EXPECT_EQ(content(source), expected(u"short"));

    DataSourceRecord read {};
    std::fill(std::begin(read.ObjContent), std::end(read.ObjContent), u'#');
    // The field now reads as four '#' units, but those after the terminator are still set and must
    // go as well.
    read.ObjContent[4] = 0;
    DataSource fromFile(read, {});
    fromFile.StoreObjContent(u"ab");
    EXPECT_EQ(content(fromFile), expected(u"ab"));

    const std::u16string tooLong(5000, u'z');
    // A text that does not fit is reported as false, yet the field still receives the cut text
    // that WriteWideField would leave.
    EXPECT_FALSE(fromFile.StoreObjContent(tooLong));
    EXPECT_EQ(content(fromFile), expected(tooLong));
    fromFile.StoreObjContent(u"");
    EXPECT_EQ(content(fromFile), expected(u""));
}

} // namespace
