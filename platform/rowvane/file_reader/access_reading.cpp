// The Access part of the file reader (main.cpp): reads one Access file with
// MDBTools' library (libmdb) and writes what it finds as frames:
//
//   pellanor-file-reader tables FILE            the file's own tables
//   pellanor-file-reader rows FILE TABLE...     every row of those tables
#include "platform/rowvane/file_reader/access_values.h"
#include "platform/rowvane/file_reader/frame_output.h"

#include <mdbtools.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace rowvane;
using namespace rowvane::access;
using namespace rowvane::reader;

// Room for one value: a longer one is refused rather than cut.
constexpr std::size_t kValueRoom = std::size_t { 256 } << 10;
// A long value's first bytes: its length and flags, then where it lies.
constexpr std::size_t kLongValueHeader = 12;

void AppendCell(std::string& payload, const std::u16string& text)
{
    Append32(payload, static_cast<std::uint32_t>(text.size()));
    AppendText(payload, text);
}

std::uint32_t Read32(const unsigned char* bytes)
{
    return bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

struct MdbCloser {
    void operator()(MdbHandle* handle) const { mdb_close(handle); }
};
using OpenedMdb = std::unique_ptr<MdbHandle, MdbCloser>;

struct MdbTableFreer {
    void operator()(MdbTableDef* table) const { mdb_free_tabledef(table); }
};
using MdbTable = std::unique_ptr<MdbTableDef, MdbTableFreer>;

// Whether the file starts as every Access database does.
bool HasAccessSignature(const char* path)
{
    char head[20] = {};
    std::FILE* file = std::fopen(path, "rb");
    if (!file)
        return false;
    const std::size_t read = std::fread(head, 1, sizeof head, file);
    std::fclose(file);
    return read == sizeof head
        && (std::memcmp(head + 4, "Standard Jet DB", 15) == 0 || std::memcmp(head + 4, "Standard ACE DB", 15) == 0);
}

std::size_t FilePages(MdbHandle* mdb, const char* path)
{
    struct stat about { };
    if (stat(path, &about) != 0 || mdb->fmt->pg_size <= 0)
        return 0;
    return static_cast<std::size_t>(about.st_size) / static_cast<std::size_t>(mdb->fmt->pg_size);
}

bool WholePages(MdbHandle* mdb, const char* path)
{
    struct stat about { };
    return stat(path, &about) == 0 && mdb->fmt->pg_size > 0 && about.st_size % mdb->fmt->pg_size == 0;
}

// Reads every row of a table, counting them: false when fewer come than the
// table says it holds (its pages end early or lead nowhere).
template <typename EachRow>
bool ReadAllRows(MdbTableDef* table, EachRow eachRow)
{
    mdb_rewind_table(table);
    unsigned rows = 0;
    while (mdb_fetch_row(table)) {
        ++rows;
        if (!eachRow())
            return true;
    }
    return rows >= table->num_rows;
}

// Whether the catalogue of the file's objects was read whole: a catalogue
// cut short would hide tables as though the file did not hold them.
bool CatalogComplete(MdbHandle* mdb)
{
    MdbCatalogEntry objects {};
    objects.mdb = mdb;
    objects.object_type = MDB_TABLE;
    objects.table_pg = 2; // where every Access file keeps it
    std::strcpy(objects.object_name, "MSysObjects");
    MdbTable table(mdb_read_table(&objects));
    return table && mdb_read_columns(table.get()) && ReadAllRows(table.get(), [] { return true; });
}

std::vector<MdbCatalogEntry*> UserTables(MdbHandle* mdb)
{
    std::vector<MdbCatalogEntry*> tables;
    for (unsigned i = 0; i < mdb->num_catalog; ++i) {
        auto* entry = static_cast<MdbCatalogEntry*>(g_ptr_array_index(mdb->catalog, i));
        if (entry->object_type == MDB_TABLE && !mdb_is_system_table(entry))
            tables.push_back(entry);
    }
    return tables;
}

enum class Outcome { Read, Damaged, TooLong };

// The bytes of a long value (Memo): in the row itself, in one row of another
// page or in a chain of such rows, each starting with where the next is.
Outcome LongValueBytes(MdbHandle* mdb, const unsigned char* field, std::size_t size, std::string* bytes)
{
    if (size < kLongValueHeader)
        return Outcome::Damaged;
    const std::uint32_t head = Read32(field);
    const std::size_t length = head & 0x3FFFFFFF;
    if (length > 4 * kValueRoom)
        return Outcome::TooLong;
    if (head & 0x80000000) {
        if (size - kLongValueHeader < length)
            return Outcome::Damaged;
        bytes->assign(reinterpret_cast<const char*>(field) + kLongValueHeader, length);
        return Outcome::Read;
    }
    const bool chained = !(head & 0x40000000);
    std::uint32_t where = Read32(field + 4);
    // Every row of the chain adds at least a byte: a longer chain loops.
    for (std::size_t hops = 0; bytes->size() < length && hops <= length; ++hops) {
        void* page = nullptr;
        int start = 0;
        std::size_t rowSize = 0;
        if (where == 0 || mdb_find_pg_row(mdb, static_cast<int>(where), &page, &start, &rowSize) != 0 || start < 0
            || static_cast<std::size_t>(start) + rowSize > static_cast<std::size_t>(mdb->fmt->pg_size))
            return Outcome::Damaged;
        const auto* row = static_cast<const unsigned char*>(page) + start;
        if (chained) {
            if (rowSize < 4)
                return Outcome::Damaged;
            where = Read32(row);
            row += 4;
            rowSize -= 4;
        } else {
            where = 0;
        }
        bytes->append(reinterpret_cast<const char*>(row), std::min(rowSize, length - bytes->size()));
    }
    return bytes->size() == length ? Outcome::Read : Outcome::Damaged;
}

struct Column {
    MdbColumn* column;
    std::vector<char> bound; // the library's text of the value
    int boundLength = 0;
};

// A value of the row just fetched as text: numbers, dates and (from Jet 4 on)
// texts decoded from the stored bytes, the rest as the library gives them.
Outcome ValueText(MdbHandle* mdb, const Column& column, std::u16string* text)
{
    const MdbColumn& about = *column.column;
    const int start = about.cur_value_start;
    const int size = about.cur_value_len;
    const bool stored = size > 0 && start >= 0 && start + size <= mdb->fmt->pg_size;
    const unsigned char* bytes = mdb->pg_buf + (stored ? start : 0);
    const bool jet3 = mdb->f->jet_version == MDB_VER_JET3;
    switch (about.col_type) {
    case MDB_OLE:
    case MDB_BINARY: text->clear(); return Outcome::Read; // no text form
    case MDB_FLOAT:
        if (stored && size >= 4)
            *text = SingleText(mdb_get_single(mdb->pg_buf, start));
        else
            text->clear();
        return Outcome::Read;
    case MDB_DOUBLE:
    case MDB_DATETIME:
        if (!stored || size < 8)
            text->clear();
        else if (about.col_type == MDB_DOUBLE)
            *text = DoubleText(mdb_get_double(mdb->pg_buf, start));
        else
            *text = DateText(mdb_get_double(mdb->pg_buf, start));
        return Outcome::Read;
    case MDB_TEXT:
        if (jet3)
            break;
        *text = stored ? StoredText(bytes, static_cast<std::size_t>(size)) : std::u16string();
        return text->size() < kValueRoom ? Outcome::Read : Outcome::TooLong;
    case MDB_MEMO: {
        if (jet3)
            break;
        text->clear();
        if (!stored)
            return Outcome::Read;
        std::string memo;
        const Outcome outcome = LongValueBytes(mdb, bytes, static_cast<std::size_t>(size), &memo);
        if (outcome != Outcome::Read)
            return outcome;
        *text = StoredText(reinterpret_cast<const unsigned char*>(memo.data()), memo.size());
        return text->size() < kValueRoom ? Outcome::Read : Outcome::TooLong;
    }
    default: break;
    }
    const auto length = static_cast<std::size_t>(std::max(column.boundLength, 0));
    if (length + 1 >= kValueRoom)
        return Outcome::TooLong;
    *text = Utf8ToUtf16(std::string_view(column.bound.data(), length));
    return Outcome::Read;
}

std::u16string Name(const char* name)
{
    return Utf8ToUtf16(name);
}

// Writes a table's field names and rows; a fault when it cannot be read whole.
int WriteTable(MdbHandle* mdb, MdbCatalogEntry* entry)
{
    const std::u16string name = Name(entry->object_name);
    MdbTable table(mdb_read_table(entry));
    if (!table || !mdb_read_columns(table.get()))
        return Fail(frames::kDamaged);
    std::vector<Column> columns(table->num_cols);
    std::string payload;
    for (unsigned c = 0; c < table->num_cols; ++c) {
        Column& column = columns[c];
        column.column = static_cast<MdbColumn*>(g_ptr_array_index(table->columns, c));
        column.bound.resize(kValueRoom);
        mdb_bind_column(table.get(), static_cast<int>(c) + 1, column.bound.data(), &column.boundLength);
        AppendCell(payload, Name(column.column->name));
    }
    WriteText(frames::kTableStart, name);
    WriteFrame(frames::kRow, payload);
    Outcome outcome = Outcome::Read;
    std::u16string text;
    const bool whole = ReadAllRows(table.get(), [&] {
        payload.clear();
        for (const Column& column : columns) {
            outcome = ValueText(mdb, column, &text);
            if (outcome != Outcome::Read)
                return false;
            AppendCell(payload, text);
        }
        WriteFrame(frames::kRow, payload);
        return true;
    });
    if (outcome == Outcome::TooLong)
        return Fail(frames::kValueTooLong, name);
    if (outcome == Outcome::Damaged || !whole)
        return Fail(frames::kDamaged);
    return -1; // read: go on
}

} // namespace

int rowvane::reader::ReadAccess(int argc, char** argv)
{
    const std::string_view command = argv[1];
    const char* path = argv[2];
    OpenedMdb mdb(mdb_open(path, MDB_NOFLAGS));
    const frames::Fault unreadable = HasAccessSignature(path) ? frames::kDamaged : frames::kNotAccess;
    if (!mdb || !mdb_read_catalog(mdb.get(), MDB_TABLE))
        return Fail(unreadable);
    if (!WholePages(mdb.get(), path) || !CatalogComplete(mdb.get()))
        return Fail(frames::kDamaged);
    const std::vector<MdbCatalogEntry*> tables = UserTables(mdb.get());
    const std::size_t pages = FilePages(mdb.get(), path);
    for (const MdbCatalogEntry* entry : tables)
        if (entry->table_pg >= pages)
            return Fail(frames::kDamaged);
    mdb_set_boolean_fmt_words(mdb.get());
    mdb_set_bind_size(mdb.get(), kValueRoom);
    if (command == "tables") {
        for (const MdbCatalogEntry* entry : tables)
            WriteText(frames::kTableName, Name(entry->object_name));
    } else {
        for (int i = 3; i < argc; ++i)
            for (MdbCatalogEntry* entry : tables)
                if (std::strcmp(entry->object_name, argv[i]) == 0) {
                    if (const int fault = WriteTable(mdb.get(), entry); fault >= 0)
                        return fault;
                    break;
                }
    }
    return Done();
}
