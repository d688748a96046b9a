/*
 * Stores label records as numbered XML elements and builds them back: the page with its pictures,
 * the print settings, and the components with their data sources. Tables of Field entries tie an
 * element id to a byte offset, a storage form and a default, and WriteFields and ReadFields walk
 * the same tables in opposite directions. Reading a label finds components and data sources by
 * counting up from 1 until a node is missing, so the writers number them without gaps. A cursor
 * must be put on a node with SelectXmlNode before that node's elements are read or written.
 */
#include "model/xml/label_xml_document.h"

#include "common/text/code_page.h"
#include "common/text/wide_field.h"
#include "model/label_limits.h"
#include "model/xml/xml_access.h"
#include "config/config_store.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <tuple>

namespace pellanor {

namespace {

// How one record field is stored.
enum class Form {
    Int, // int32 as "<%d>"
    Byte, // uint8 as "<%d>"
    U16, // uint16 as "<%d>"
    Float, // float as "<%f>"
    // A value of 2.7 is written as 2 and comes back as 2.0, so the fraction is lost on the first
    // save.
    WholeFloat, // float as "<%d>" of its value truncated toward zero
    // A float holds whole numbers exactly only up to 16777216 in magnitude; larger int32 values
    // may come back slightly changed.
    IntAsFloat, // int32 as "<%f>", read back truncated toward zero
    Wide, // char16_t[width], OEM code page, Base64
    Narrow, // char[width], Base64
};

// One row of a record table. WriteFields and ReadFields do not know the record type, so a row
// whose offset, form or width disagrees with the member reads or overwrites neighbouring bytes.
struct Field {
    std::int32_t id;
    // Counted from the start of the record handed to WriteFields or ReadFields, so a member of a
    // nested block needs the block's own offset added.
    std::size_t offset;
    Form form;
    std::size_t width = 0; // characters of a text field
    // Integer forms use it too, cast to int: 400.0f gives 400. Text forms ignore it.
    float deflt = 0.0f; // numeric value when the element is missing
};

// Copies the bytes instead of casting the pointer, which avoids the alignment and aliasing rules
// that a cast from raw bytes would have to meet. T must match the member's stored type in size and
// format.
template <class T>
T Load(const std::byte* at)
{
    T value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

// T decides how many bytes are written, which is why ReadFields names it explicitly. Storing a
// plain int into a uint8 member would also overwrite the three bytes after it.
template <class T>
void Store(std::byte* at, T value)
{
    std::memcpy(at, &value, sizeof value);
}

} // namespace

// Casting NaN or a float outside the int32 range is undefined behaviour in C++, so those inputs
// are settled before the cast. 2.9 gives 2, -2.9 gives -2, and 3e9 gives 2147483647.
std::int32_t TruncateTowardZero(float value)
{
    // NaN compares false with everything, so it would slip through both range tests below.
    if (std::isnan(value))
        return 0;
    // 2147483647 has no exact float; the literal rounds to 2147483648.0f. The largest float below
    // that is 2147483520, which still fits the cast.
    if (value >= 2147483647.0f)
        return std::numeric_limits<std::int32_t>::max();
    // This bound is exact in float, so equality gives the same result here as the cast would.
    if (value <= -2147483648.0f)
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(value);
}

namespace {

// Writes one element for each row in table order, also when the value equals the row's default.
// The caller must have selected the node and must pass the table that belongs to the record's
// type; the void pointer lets nothing check that.
void WriteFields(XmlCursor& cursor, const void* record, std::span<const Field> fields)
{
    const auto* base = static_cast<const std::byte*>(record);
    for (const Field& field : fields) {
        const std::byte* at = base + field.offset;
        switch (field.form) {
        case Form::Int: WriteXmlInt(cursor, field.id, Load<std::int32_t>(at)); break;
        case Form::Byte: WriteXmlInt(cursor, field.id, Load<std::uint8_t>(at)); break;
        case Form::U16: WriteXmlInt(cursor, field.id, Load<std::uint16_t>(at)); break;
        case Form::Float: WriteXmlFloat(cursor, field.id, Load<float>(at)); break;
        // Goes through the clamping conversion because a stored float may lie outside the int32
        // range.
        case Form::WholeFloat: WriteXmlInt(cursor, field.id, TruncateTowardZero(Load<float>(at))); break;
        case Form::IntAsFloat: WriteXmlFloat(cursor, field.id, static_cast<float>(Load<std::int32_t>(at))); break;
        case Form::Wide:
            // The width bounds the read, so the array's size has to be in the row; a width of 0
            // would describe no characters.
            WriteXmlWideText(cursor, field.id, ReadWideFieldU16(reinterpret_cast<const char16_t*>(at), field.width));
            break;
        case Form::Narrow: WriteXmlText(cursor, field.id, reinterpret_cast<const char*>(at), field.width); break;
        }
    }
}

// The tag paths of a list of fields in a table, prepared once for each list:
// the lists and tables are all static.
const XmlPathSet& FieldPaths(const XmlTagTable& table, std::span<const Field> fields)
{
    using Key = std::tuple<const XmlTagTable*, const Field*, std::size_t>;
    // Held while a missing entry is built as well, so two threads asking for the same list cannot
    // both build it.
    static std::mutex mutex;
    // Entries are added and not removed, and each path set has its own allocation. The reference
    // returned below therefore stays valid after the lock is released and while the map grows.
    static std::map<Key, std::unique_ptr<const XmlPathSet>> prepared;
    const std::lock_guard lock(mutex);
    // The key is the list's address and length, not its content. A temporary list could later
    // share an address with another one and be given the wrong paths, so lists passed here must
    // live, unchanged, as long as the program.
    std::unique_ptr<const XmlPathSet>& paths = prepared[Key { &table, fields.data(), fields.size() }];
    if (!paths) {
        std::vector<std::int32_t> ids;
        // The ids go in table order, which lets ReadFields match the text at index i with
        // fields[i].
        for (const Field& field : fields)
            ids.push_back(field.id);
        paths = std::make_unique<const XmlPathSet>(XmlTagPaths(table, ids));
    }
    return *paths;
}

// Reads the fields of the cursor's node in one walk over its elements; a
// field whose element is missing takes its numeric default, a text field
// stays as it was.
void ReadFields(XmlCursor& cursor, void* record, std::span<const Field> fields)
{
    // Holds views, not copies, of the element texts; they are used up before this function returns
    // and own nothing.
    std::vector<std::optional<std::string_view>> texts;
    if (cursor.table)
        ReadXmlTags(cursor, FieldPaths(*cursor.table, fields), &texts);
    // Without a tag table nothing was read and the list is empty. Growing it fills the places with
    // nullopt, so the loop can index it and treats those fields as missing.
    texts.resize(fields.size());
    auto* base = static_cast<std::byte*>(record);
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const Field& field = fields[i];
        std::byte* at = base + field.offset;
        // Computed for text rows too, where it is not used.
        const int intDefault = static_cast<int>(field.deflt);
        const std::optional<std::string_view>& text = texts[i];
        // The default serves twice: directly when the element is missing, and as the fallback
        // handed to the parser when it is there.
        const auto readInt = [&] { return text ? XmlTextInt(*text, intDefault) : intDefault; };
        const auto readFloat = [&] { return text ? XmlTextFloat(*text, field.deflt) : field.deflt; };
        switch (field.form) {
        case Form::Int: Store<std::int32_t>(at, readInt()); break;
        // The cast keeps the low eight bits: 300 is stored as 44 and -1 as 255. The uint16 case
        // below wraps in the same way at 65536.
        case Form::Byte: Store<std::uint8_t>(at, static_cast<std::uint8_t>(readInt())); break;
        case Form::U16: Store<std::uint16_t>(at, static_cast<std::uint16_t>(readInt())); break;
        case Form::Float: Store<float>(at, readFloat()); break;
        // Parsed as an integer because it was written as one, then widened back to the float the
        // record holds.
        case Form::WholeFloat: Store<float>(at, static_cast<float>(readInt())); break;
        // Parsed as a float first, since the element carries a decimal form; a value beyond int32
        // is clamped rather than wrapped.
        case Form::IntAsFloat: Store<std::int32_t>(at, TruncateTowardZero(readFloat())); break;
        case Form::Wide:
            // A missing element leaves the array untouched, so what a caller put there beforehand
            // is the effective default for text.
            if (text)
                XmlTextWide(*text, reinterpret_cast<char16_t*>(at), field.width);
            break;
        case Form::Narrow:
            if (text)
                XmlTextNarrow(*text, reinterpret_cast<char*>(at), field.width);
            break;
        }
    }
}

// Relies on offsetof, so it suits records whose layout is plain enough for that macro.
#define AT(Record, member) offsetof(Record, member)
// Counts elements, not bytes: a char16_t array of 64 elements takes 128 bytes and gives 64. The
// member must be a real array; a pointer would give a meaningless number.
#define WIDTH(Record, member) (sizeof(Record::member) / sizeof(Record::member[0]))

// ---- page record ----

#define PAGE(id, member, form)                                                                                         \
    Field                                                                                                              \
    {                                                                                                                  \
        id, AT(PageAttribBlock, member), Form::form                                                                    \
    }
// The rows set no default, so a number missing from the document reads as 0. The five picture size
// members are listed here, but WritePage and ReadPageXml replace their values with the real byte
// counts.
const Field kPageFields[] = {
    PAGE(1, PageSizeWidth, Float),
    PAGE(2, PageSizeHeight, Float),
    PAGE(3, PageSizeWidthPI, Float),
    PAGE(4, PageSizeHeightPI, Float),
    PAGE(5, LabelSizeWidth, Float),
    PAGE(6, LabelSizeHeight, Float),
    PAGE(7, DPI, Int),
    PAGE(8, PageType, Int),
    PAGE(9, Speed, Int),
    PAGE(10, Density, Int),
    PAGE(11, GapSize, Int),
    PAGE(12, Offset, WholeFloat),
    PAGE(13, ReferenceX, Float),
    PAGE(14, ReferenceY, Float),
    PAGE(15, RibbonOn, Int),
    PAGE(16, PeelOn, Int),
    PAGE(17, CutterMode, Int),
    PAGE(18, PartialCutterOn, Int),
    PAGE(19, TearOn, Int),
    PAGE(20, DirectionX, Int),
    PAGE(21, DirectionY, Int),
    PAGE(22, Shift, Int),
    PAGE(23, Radius, Float),
    PAGE(24, Shape, Int),
    PAGE(25, PrintFrame, Int),
    PAGE(26, PrintDir, Int),
    PAGE(27, PrintBoth, Int),
    PAGE(28, Rows, Int),
    PAGE(29, Cols, Int),
    PAGE(30, RowsSpace, Float),
    PAGE(31, ColsSpace, Float),
    PAGE(32, LeftDis, Float),
    PAGE(33, TopDis, Float),
    PAGE(34, RightDis, Float),
    PAGE(35, BottomDis, Float),
    PAGE(36, PrintMode1, Int),
    PAGE(37, PrintAsPageMode, Int),
    PAGE(38, HaveBackgroundImage, Int),
    PAGE(39, HaveLeftLace, Int),
    PAGE(40, HaveRightLace, Int),
    PAGE(41, HaveTopLace, Int),
    PAGE(42, HaveBottomLace, Int),
    PAGE(43, BackgroundImageSize, Int),
    PAGE(44, LeftLaceSize, Int),
    PAGE(45, RightLaceSize, Int),
    PAGE(46, TopLaceSize, Int),
    PAGE(47, BottomLaceSize, Int),
    PAGE(48, BkImageLeftMargin, Float),
    PAGE(49, BkImageRightMargin, Float),
    PAGE(50, BkImageTopMargin, Float),
    PAGE(51, BkImageBottomMargin, Float),
    PAGE(52, LeftLaceMargin, Float),
    PAGE(53, LeftLaceWidth, Float),
    PAGE(54, RightLaceMargin, Float),
    PAGE(55, RightLaceWidth, Float),
    PAGE(56, TopLaceMargin, Float),
    PAGE(57, TopLaceHeight, Float),
    PAGE(58, BottomLaceMargin, Float),
    PAGE(59, BottomLaceHeight, Float),
    PAGE(62, PageDir, Int),
    PAGE(63, Rotate180, Int),
    PAGE(65, NotPrintBackgroundImage, Int),
    PAGE(66, PrintWay, Int),
    PAGE(67, NetPrintIp1, Int),
    PAGE(68, NetPrintIp2, Int),
    PAGE(69, NetPrintIp3, Int),
    PAGE(70, NetPrintIp4, Int),
    PAGE(71, NetPrintPort, Int),
    // Carried by this form as well, so that a saved label keeps them.
    PAGE(XML_ID_MULTI_LABEL, MultiLabel, Int),
    PAGE(XML_ID_TWO_PART, TwoPart, Int),
    PAGE(XML_ID_CUTTER_NUM, CutterNum, Int),
};
#undef PAGE

// Pairs the element that carries a picture's bytes with the page member that holds its length. The
// pointer to member lets one loop serve the five pictures.
struct PagePictureSlot {
    std::int32_t id;
    std::int32_t PageAttribBlock::*size;
};
// The position in this array is also the index into PagePictures, so the order here must match the
// order in which callers fill that collection.
constexpr PagePictureSlot kPagePictureSlots[PAGE_PICTURE_COUNT] = {
    { 72, &PageAttribBlock::BackgroundImageSize },
    { 73, &PageAttribBlock::LeftLaceSize },
    { 74, &PageAttribBlock::RightLaceSize },
    { 75, &PageAttribBlock::TopLaceSize },
    { 76, &PageAttribBlock::BottomLaceSize },
};

// ---- print settings ----

#define PRINT(id, member, form)                                                                                        \
    Field                                                                                                              \
    {                                                                                                                  \
        id, AT(PrintSettingsBlock, member), Form::form                                                                 \
    }
// No row has a default, so ReadFields sets a number whose element is missing to 0 even if the
// caller filled the record with other values. Only usbDevicePath, a text, keeps its earlier
// content.
const Field kPrintFields[] = {
    PRINT(360, portKind, Int),
    PRINT(361, labelCount, Int),
    PRINT(362, copies, Int),
    PRINT(363, directionCode, Int),
    PRINT(364, pageDir, Int),
    PRINT(365, compressed, Int),
    PRINT(366, printMode, Int),
    PRINT(367, maxLength, Int),
    PRINT(368, outPaperSensor, Int),
    PRINT(369, printKind, Int),
    PRINT(370, saveLabelCount, Int),
    PRINT(371, saveCopies, Int),
    { 372, AT(PrintSettingsBlock, usbDevicePath), Form::Wide, WIDTH(PrintSettingsBlock, usbDevicePath) },
    PRINT(373, ip, Int),
    PRINT(374, tcpPort, Int),
    PRINT(375, comPort, Int),
    PRINT(376, baudRate, Int),
    PRINT(377, parity, U16),
};
#undef PRINT

// ---- the head and print-variable group shared by several records ----

struct HeadIds {
    // Only the first ten ids are consecutive; the flags need ids of their own because their
    // distance from left differs between records. Text uses 155, 165, 166 and 175, a picture 287,
    // 297, 299 and 300.
    std::int32_t left, nonPrint, isPrintVariant, printAsInstruct;
};

// Ids run Left .. Name consecutively from ids.left (ten fields), then the
// three flags.
std::vector<Field> HeadFields(std::size_t head, HeadIds ids)
{
    // Adds the head's position inside the outer record, since the rows are applied to the outer
    // record and not to the head alone.
    const auto at = [head](std::size_t member) { return head + member; };
    // With ids.left at 155, Left is element 155, Width is 159 and Name is 164. The next id, 165,
    // is then free for a flag.
    return {
        { ids.left + 0, at(AT(CommonHead, Left)), Form::Float },
        { ids.left + 1, at(AT(CommonHead, Top)), Form::Float },
        { ids.left + 2, at(AT(CommonHead, CenterX)), Form::Float },
        { ids.left + 3, at(AT(CommonHead, CenterY)), Form::Float },
        { ids.left + 4, at(AT(CommonHead, Width)), Form::Float },
        { ids.left + 5, at(AT(CommonHead, Height)), Form::Float },
        { ids.left + 6, at(AT(CommonHead, Angle)), Form::Float },
        { ids.left + 7, at(AT(CommonHead, FrontColor)), Form::Int },
        { ids.left + 8, at(AT(CommonHead, BackgroundColor)), Form::Int },
        { ids.left + 9, at(AT(CommonHead, Name)), Form::Wide, WIDTH(CommonHead, Name) },
        { ids.nonPrint, at(AT(CommonHead, NonPrintElement)), Form::Int },
        { ids.isPrintVariant, at(AT(CommonHead, IsPrintVariant)), Form::Int },
        { ids.printAsInstruct, at(AT(CommonHead, PrintAsInstruct)), Form::Int },
    };
}

// The group's ids: IsCutVar, VarStartBit, VarLength, then PrintVariantKind,
// DtVariantShiftDir, the three shifts, Utf8, Order and Association.
struct PrintVariableIds {
    // Each of isCutVar, yearShift and utf8 starts a run of three ids; kind and shiftDir stand
    // alone.
    std::int32_t isCutVar, kind, shiftDir, yearShift, utf8;
};

// Builds the eleven rows of the group for a record that holds it at the given offset. For text,
// isCutVar 177 covers 177 to 179, yearShift 167 covers 167 to 169 and utf8 171 covers 171 to 173,
// with 174 and 170 for the single ids.
std::vector<Field> PrintVariableFields(std::size_t group, PrintVariableIds ids)
{
    // Turns an offset within the group into one within the record that contains it.
    const auto at = [group](std::size_t member) { return group + member; };
    return {
        { ids.isCutVar + 0, at(AT(PrintVariableGroup, IsCutVar)), Form::Int },
        { ids.isCutVar + 1, at(AT(PrintVariableGroup, VarStartBit)), Form::Int },
        { ids.isCutVar + 2, at(AT(PrintVariableGroup, VarLength)), Form::Int },
        { ids.kind, at(AT(PrintVariableGroup, PrintVariantKind)), Form::Int },
        { ids.shiftDir, at(AT(PrintVariableGroup, DtVariantShiftDir)), Form::Int },
        { ids.yearShift + 0, at(AT(PrintVariableGroup, DtVariantYearShift)), Form::Int },
        { ids.yearShift + 1, at(AT(PrintVariableGroup, DtVariantMonthShift)), Form::Int },
        { ids.yearShift + 2, at(AT(PrintVariableGroup, DtVariantDayShift)), Form::Int },
        { ids.utf8 + 0, at(AT(PrintVariableGroup, VariantUseUtf8)), Form::Int },
        { ids.utf8 + 1, at(AT(PrintVariableGroup, VariantOrder)), Form::Int },
        { ids.utf8 + 2, at(AT(PrintVariableGroup, VariantIsAssociation)), Form::Int },
    };
}

// LOGFONTW members in member order from firstId; defaults for the text's font.
std::vector<Field> LogFontFields(std::size_t logFont, std::int32_t firstId, bool textDefaults)
{
    // The font is embedded in the text and barcode records, so its own position is added to each
    // member's offset.
    const auto at = [logFont](std::size_t member) { return logFont + member; };
    // Takes fourteen ids: from 184 the weight is 188 and the face name 197, and from 269 the face
    // name is 282. A row inserted in the middle with a shifted number would change the meaning of
    // saved documents. Only weight, character set and pitch have defaults that depend on
    // textDefaults; the other numbers fall back to 0.
    return {
        { firstId + 0, at(AT(LOGFONTW, lfHeight)), Form::Int },
        { firstId + 1, at(AT(LOGFONTW, lfWidth)), Form::Int },
        { firstId + 2, at(AT(LOGFONTW, lfEscapement)), Form::Int },
        { firstId + 3, at(AT(LOGFONTW, lfOrientation)), Form::Int },
        { firstId + 4, at(AT(LOGFONTW, lfWeight)), Form::Int, 0, textDefaults ? 400.0f : 0.0f },
        { firstId + 5, at(AT(LOGFONTW, lfItalic)), Form::Byte },
        { firstId + 6, at(AT(LOGFONTW, lfUnderline)), Form::Byte },
        { firstId + 7, at(AT(LOGFONTW, lfStrikeOut)), Form::Byte },
        { firstId + 8, at(AT(LOGFONTW, lfCharSet)), Form::Byte, 0, textDefaults ? 1.0f : 0.0f },
        { firstId + 9, at(AT(LOGFONTW, lfOutPrecision)), Form::Byte },
        { firstId + 10, at(AT(LOGFONTW, lfClipPrecision)), Form::Byte },
        { firstId + 11, at(AT(LOGFONTW, lfQuality)), Form::Byte },
        { firstId + 12, at(AT(LOGFONTW, lfPitchAndFamily)), Form::Byte, 0, textDefaults ? 32.0f : 0.0f },
        { firstId + 13, at(AT(LOGFONTW, lfFaceName)), Form::Wide, WIDTH(LOGFONTW, lfFaceName) },
    };
}

// Concatenates the lists in argument order. The functions below keep the result in a static,
// because a new vector for each call would break the address-based lookup in FieldPaths.
std::vector<Field> Join(std::initializer_list<std::vector<Field>> parts)
{
    std::vector<Field> all;
    for (const auto& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// ---- text ----

const std::vector<Field>& TextFields()
{
    using T = TextAttribBlock;
    // Built on the first call and then only read; C++ makes that first construction thread-safe.
    // Ids 155 to 215 are used except 176, which is the content element written separately. Rows
    // with a non-zero default matter when an element is missing: FontHeight then becomes 12, Style
    // 3 and AutoSize 1.
    static const std::vector<Field> fields = Join({
        HeadFields(AT(T, Common), { 155, 165, 166, 175 }),
        PrintVariableFields(AT(T, PrintVariable), { 177, 174, 170, 167, 171 }),
        {
            { 180, AT(T, LfWidth), Form::Float },
            { 181, AT(T, StandardWidth), Form::Float },
            { 182, AT(T, AveCharWidth), Form::Float },
            { 183, AT(T, FontHeight), Form::Int, 0, 12.0f },
        },
        LogFontFields(AT(T, LogFont), 184, true),
        {
            { 198, AT(T, Style) + AT(TextStyleBlock, Style), Form::Int, 0, 3.0f },
            { 199, AT(T, Style) + AT(TextStyleBlock, SizeType), Form::Int },
            { 200, AT(T, Style) + AT(TextStyleBlock, AutoSize), Form::Int, 0, 1.0f },
            { 201, AT(T, Style) + AT(TextStyleBlock, HoriAlign), Form::Int },
            { 202, AT(T, Style) + AT(TextStyleBlock, VertAlign), Form::Int },
            { 203, AT(T, Style) + AT(TextStyleBlock, MinFontSize), Form::Int },
            { 204, AT(T, Style) + AT(TextStyleBlock, MaxFontSize), Form::Int },
            { 205, AT(T, Style) + AT(TextStyleBlock, MinScale), Form::Float },
            { 206, AT(T, Style) + AT(TextStyleBlock, MaxSacle), Form::Float },
            { 207, AT(T, Style) + AT(TextStyleBlock, VerPosition), Form::Int },
            { 208, AT(T, Style) + AT(TextStyleBlock, HorPosition), Form::Int },
            { 209, AT(T, Style) + AT(TextStyleBlock, Mirror), Form::Int },
            { 210, AT(T, Style) + AT(TextStyleBlock, Inverse), Form::Int },
            { 211, AT(T, IsBitmapFont), Form::Int },
            { 212, AT(T, BitmapDots), Form::Int },
            { 213, AT(T, BitmapScale), Form::Int },
            { 214, AT(T, FontSize), Form::Float },
            { 215, AT(T, BitmapFontName), Form::Wide, WIDTH(T, BitmapFontName) },
        },
    });
    return fields;
}

// ---- barcode ----

const std::vector<Field>& CodebarFields()
{
    using B = CodebarAttribBlock;
    // The barcode settings are a nested block, so each of its rows adds this offset to the
    // member's offset inside ZintSettings.
    const std::size_t zint = AT(B, Zint);
    // The row order need not follow the ids: 254 and 255 stand before 252 and 253 without effect,
    // as each row carries its own id. A missing BarWidth or BarHeight reads as 30 and a missing
    // scale as 5, while the other numbers fall back to 0.
    static const std::vector<Field> fields = Join({
        HeadFields(AT(B, Common), { 216, 226, 227, 236 }),
        PrintVariableFields(AT(B, PrintVariable), { 242, 235, 231, 228, 232 }),
        {
            { 245, AT(B, Type), Form::Int },
            { 246, AT(B, FontSize), Form::Int },
            { 247, AT(B, Width), Form::Float },
            { 248, AT(B, Rotation), Form::Float },
            { 249, AT(B, FontName), Form::Wide, WIDTH(B, FontName) },
            { 250, AT(B, StandardWidth), Form::Float },
            { 251, AT(B, AveCharWidth), Form::Float },
            { 254, AT(B, UintWidth), Form::Float },
            { 255, AT(B, UintHeight), Form::Float },
            { 252, AT(B, BarWidth), Form::Float, 0, 30.0f },
            { 253, AT(B, BarHeight), Form::Float, 0, 30.0f },
            { 256, zint + AT(ZintSettings, symbology), Form::Int },
            { 257, zint + AT(ZintSettings, height), Form::Int },
            { 258, zint + AT(ZintSettings, whitespace_width), Form::Int },
            { 259, zint + AT(ZintSettings, border_width), Form::Int },
            { 260, zint + AT(ZintSettings, output_options), Form::Int },
            { 261, zint + AT(ZintSettings, fgcolour), Form::Narrow, WIDTH(ZintSettings, fgcolour) },
            { 262, zint + AT(ZintSettings, bgcolour), Form::Narrow, WIDTH(ZintSettings, bgcolour) },
            { 263, zint + AT(ZintSettings, scale), Form::Float, 0, 5.0f },
            { 264, zint + AT(ZintSettings, option_1), Form::Int },
            { 265, zint + AT(ZintSettings, option_2), Form::Int },
            { 266, zint + AT(ZintSettings, option_3), Form::Int },
            { 267, zint + AT(ZintSettings, show_hrt), Form::Int },
            { 268, zint + AT(ZintSettings, input_mode), Form::Int },
        },
        LogFontFields(AT(B, LogFont), 269, false),
        {
            { 283, AT(B, Placement), Form::Int },
            { 284, AT(B, Align), Form::Int },
            { 285, AT(B, Ver), Form::Float },
            { 286, AT(B, Hor), Form::Float },
        },
    });
    return fields;
}

// ---- picture ----

const std::vector<Field>& PictureFields()
{
    using P = PictureAttribBlock;
    // Many whole-number members are stored in decimal form here, from LockXY to RepeatHeight: a
    // Brightness of 5 is written as a float and truncated back to 5. A plain Int row for one of
    // them would change how the element is written.
    static const std::vector<Field> fields = Join({
        HeadFields(AT(P, Common), { 287, 297, 299, 300 }),
        {
            { 301, AT(P, PictureSize), Form::Int },
            { 302, AT(P, OrginalWidth), Form::Int },
            { 303, AT(P, OrginalHeight), Form::Int },
            { 304, AT(P, BitsPerPixel), Form::Int },
            { 305, AT(P, PictureSource), Form::Int },
            { 306, AT(P, DataSource), Form::Int },
            { 307, AT(P, ShowColor), Form::Int },
            { 308, AT(P, ScaleMode), Form::Int },
            { 309, AT(P, YScale), Form::Float },
            { 310, AT(P, XScale), Form::Float },
            { 311, AT(P, LockXY), Form::IntAsFloat },
            { 312, AT(P, Brightness), Form::IntAsFloat },
            { 313, AT(P, Chrominance), Form::IntAsFloat },
            { 314, AT(P, Saturation), Form::IntAsFloat },
            { 315, AT(P, Contrast), Form::IntAsFloat },
            { 316, AT(P, HoriMirror), Form::IntAsFloat },
            { 317, AT(P, VertMirror), Form::IntAsFloat },
            { 319, AT(P, Repeat), Form::IntAsFloat },
            { 320, AT(P, RepeatWidth), Form::IntAsFloat },
            { 321, AT(P, RepeatHeight), Form::IntAsFloat },
        },
    });
    return fields;
}

// These rows describe a separate record, PictureSourceBlock, but their elements sit in the same
// picture node as the PictureFields rows, so the ids of the two lists must not overlap.
const Field kPictureSourceFields[] = {
    { 322, AT(PictureSourceBlock, PictureFrom), Form::IntAsFloat },
    { 323, AT(PictureSourceBlock, FileName), Form::Wide, WIDTH(PictureSourceBlock, FileName) },
};
// Written for the document's sake; ReadComponentXml does not read it and takes the size from the
// decoded image bytes.
constexpr std::int32_t kPictureSizeId = 324;
constexpr std::int32_t kPictureDataId = 325;

// ---- shapes ----

template <class Record>
const std::vector<Field>& BoxOrEllipseFields()
{
    // Each Record gets its own static list, because the same ids map to different offsets in the
    // two types. That also gives each list its own address as a key in FieldPaths.
    static const std::vector<Field> fields = [] {
        std::vector<Field> all = Join({
            HeadFields(AT(Record, Common), { 326, 336, 338, 339 }),
            {
                { 343, AT(Record, Thickness), Form::Float },
                { 346, AT(Record, Radius), Form::Float },
                { 347, AT(Record, LineColor), Form::Int },
                { 348, AT(Record, FillColor), Form::Int },
            },
        });
        // Resolved at compile time, so the box version does not need a Circle member. The row is
        // added before the list becomes the static, which then stays unchanged.
        if constexpr (std::is_same_v<Record, EllipseAttribBlock>)
            all.push_back({ XML_ID_CIRCLE, AT(Record, Circle), Form::Int });
        return all;
    }();
    return fields;
}

// Shares head and colour ids with boxes and ellipses, since the three kinds live in the same sort
// of node. Right and Bottom hold the end point; ReadRecordAs copies them into the head after
// reading.
const std::vector<Field>& LineFields()
{
    using L = LineAttribBlock;
    static const std::vector<Field> fields = Join({
        HeadFields(AT(L, Common), { 326, 336, 338, 339 }),
        {
            { 343, AT(L, Thickness), Form::Float },
            { 349, AT(L, Right), Form::Float },
            { 350, AT(L, Bottom), Form::Float },
            { 347, AT(L, LineColor), Form::Int },
            { 345, AT(L, VisualLine), Form::Int },
        },
    });
    return fields;
}

// The content elements are written from item.content. ReadComponentXml does not read them back: it
// restores the data sources and leaves item.content as constructed.
constexpr std::int32_t kTextContentId = 176;
constexpr std::int32_t kCodebarContentId = 237;

// ---- data sources ----

#define DS(id, member, form)                                                                                           \
    Field                                                                                                              \
    {                                                                                                                  \
        id, AT(DataSourceRecord, member), Form::form                                                                   \
    }
#define DS_TEXT(id, member)                                                                                            \
    Field                                                                                                              \
    {                                                                                                                  \
        id, AT(DataSourceRecord, member), Form::Wide, WIDTH(DataSourceRecord, member)                                  \
    }
// Written into the same node as the fields of the source's own kind, so these ids must stay apart
// from those in the kind tables below. Ids 100 and 103 are left out because the kind and the
// object content are handled by separate code.
const Field kSourceCommonFields[] = {
    DS(77, TrimLeftSpace, Int),
    DS(78, TrimRightSpace, Int),
    DS(79, CutLeftChar, Int),
    DS(80, CutLeftCharCount, Int),
    DS(81, CutRightChar, Int),
    DS(82, CutRightCharCount, Int),
    DS(83, ReserveLeftChar, Int),
    DS(84, ReserveLeftCharCount, Int),
    DS(85, ReserveRightChar, Int),
    DS(86, ReserveRightCharCount, Int),
    DS(87, Upper, Int),
    DS(88, Lower, Int),
    DS(89, MinCapacityCtl, Int),
    DS(90, AlarmWhenMin, Int),
    DS(91, MinCapacity, Int),
    DS(92, MaxCapacityCtl, Int),
    DS(93, AlarmWhenMax, Int),
    DS(94, MaxCapacity, Int),
    DS(95, ReserveModeWhenMax, Int),
    DS(96, FillModeWhenMin, Int),
    DS_TEXT(97, FillChar),
    DS_TEXT(98, Prefix),
    DS_TEXT(99, Suffix),
    DS(101, FieldId, Int),
    DS_TEXT(102, SharedComponentName),
};
#undef DS
#undef DS_TEXT
// Written with each source, but the reader takes the kind from the node itself and not from this
// element.
constexpr std::int32_t kDsKindId = 100;
constexpr std::int32_t kObjContentId = 103;

#define SUB(Sub, id, member, form)                                                                                     \
    Field                                                                                                              \
    {                                                                                                                  \
        id, AT(Sub, member), Form::form                                                                                \
    }
#define SUB_TEXT(Sub, id, member)                                                                                      \
    Field                                                                                                              \
    {                                                                                                                  \
        id, AT(Sub, member), Form::Wide, WIDTH(Sub, member)                                                            \
    }
// This table and the ones after it describe the sub-record of one kind each; their offsets start
// at the sub-record and not at DataSourceRecord.
const Field kScreenFields[] = { SUB_TEXT(ScreenStruct, 121, String) };
const Field kDatabaseFields[] = {
    SUB_TEXT(DatabaseStruct, 104, DbAlias),
    SUB(DatabaseStruct, 105, DbType, Int),
    SUB_TEXT(DatabaseStruct, 106, Source),
    SUB_TEXT(DatabaseStruct, 107, DbName),
    SUB_TEXT(DatabaseStruct, 108, UsedTables),
    SUB_TEXT(DatabaseStruct, 109, Condition),
    SUB_TEXT(DatabaseStruct, 110, SqlString),
    SUB_TEXT(DatabaseStruct, 111, DbField),
    SUB(DatabaseStruct, 112, Hdr, Int),
    SUB(DatabaseStruct, 113, CurRecord, Int),
    SUB(DatabaseStruct, 114, IncreaseDir, Int),
    SUB(DatabaseStruct, 115, MaxLimit, Int),
    SUB(DatabaseStruct, 116, ResetVal, Int),
    SUB(DatabaseStruct, 117, IncreaseStep, Int),
    SUB(DatabaseStruct, 118, ChangeFreq, Int),
    SUB(DatabaseStruct, 119, ChangeCount, Int),
    SUB(DatabaseStruct, 120, AutoReset, Int),
};
const Field kExcelFields[] = {
    SUB_TEXT(ExcelStruct, 122, ExcelPath),
    SUB(ExcelStruct, 123, ExcelX, Int),
    SUB(ExcelStruct, 124, ExcelY, Int),
    SUB_TEXT(ExcelStruct, 125, ExcelContent),
};
const Field kDateFields[] = {
    SUB_TEXT(DateStruct, 126, DateType),
    SUB(DateStruct, 127, EnShift, Int),
    SUB(DateStruct, 128, Shift, Int),
    SUB(DateStruct, 129, ShiftUnit, Int),
};
const Field kTimeFields[] = {
    SUB_TEXT(TimeStruct, 130, TimeType),
    SUB(TimeStruct, 131, EnShift, Int),
    SUB(TimeStruct, 132, Shift, Int),
    SUB(TimeStruct, 133, ShiftUnit, Int),
};
const Field kAiCodeFields[] = {
    SUB_TEXT(AiCodeStruct, 134, AiCode),
    SUB_TEXT(AiCodeStruct, 135, Description),
    SUB_TEXT(AiCodeStruct, 136, Sample),
};
const Field kObjectFields[] = {
    SUB_TEXT(ObjectStruct, 137, ObjectName),
    SUB(ObjectStruct, 138, IncreaseDir, Int),
    SUB(ObjectStruct, 139, IncreaseStep, Int),
    SUB(ObjectStruct, 140, IsAutoReset, Int),
    SUB(ObjectStruct, 141, ResetTh, Int),
    SUB(ObjectStruct, 142, ResetOrginVal, Int),
    SUB(ObjectStruct, 143, ChangeFreq, Int),
};
const Field kSerialFields[] = {
    SUB_TEXT(SerialStruct, 144, CurValue),
    SUB_TEXT(SerialStruct, 145, ResetThStr),
    SUB_TEXT(SerialStruct, 146, ResetValue),
    SUB(SerialStruct, 147, IncreaseDir, Int),
    SUB(SerialStruct, 148, IncreaseStep, Int),
    SUB(SerialStruct, 149, AutoReset, Int),
    SUB(SerialStruct, 150, ResetTh, Int),
    SUB(SerialStruct, 151, ResetOrginVal, Int),
    SUB(SerialStruct, 152, ChangeFreq, Int),
    SUB(SerialStruct, 153, ChangeCount, Int),
    SUB(SerialStruct, 154, KeepLength, Int),
};
const Field kKeyboardFields[] = {
    SUB_TEXT(KeyboardStruct, XML_ID_KEYBOARD_SAMPLE, Content),
    SUB_TEXT(KeyboardStruct, XML_ID_KEYBOARD_PROMPT, Prompt),
};
#undef SUB
#undef SUB_TEXT

// Links a record's kind number, its node kind and its field table. A kind without an entry in
// kSourceKinds is skipped both when writing and when reading.
struct SourceKindForm {
    std::int32_t dsKind;
    XmlNodeKind node;
    // Views one of the static tables above, so its address stays fixed as FieldPaths requires.
    std::span<const Field> fields; // kind 12: its bytes travel whole
};
// Each kind number and each node kind should occur once, since the lookups below return the first
// match. A new kind needs a row here before either direction handles it.
const SourceKindForm kSourceKinds[] = {
    { DSKIND_SCREEN, XML_NODE_SCREEN, kScreenFields },
    { DSKIND_DATABASE, XML_NODE_DATABASE, kDatabaseFields },
    { DSKIND_DATE, XML_NODE_DATE, kDateFields },
    { DSKIND_TIME, XML_NODE_TIME, kTimeFields },
    { DSKIND_OBJECT, XML_NODE_OBJECT, kObjectFields },
    { DSKIND_KIND12, XML_NODE_KIND12, {} },
    { DSKIND_SERIAL, XML_NODE_SERIAL, kSerialFields },
    { DSKIND_AICODE, XML_NODE_AICODE, kAiCodeFields },
    { DSKIND_KEYBOARD, XML_NODE_KEYBOARD, kKeyboardFields },
    { DSKIND_EXCEL, XML_NODE_EXCEL, kExcelFields },
};

// The lookup for writing, where the kind number is known. Null means the kind has no form, and
// WriteDataSources then leaves the source out.
const SourceKindForm* FormOfDsKind(std::int32_t dsKind)
{
    for (const SourceKindForm& form : kSourceKinds)
        if (form.dsKind == dsKind)
            return &form;
    return nullptr;
}

// The lookup for reading, where only the node's kind is known. The pointer refers to the static
// table, so the caller does not free it.
const SourceKindForm* FormOfNode(XmlNodeKind node)
{
    for (const SourceKindForm& form : kSourceKinds)
        if (form.node == node)
            return &form;
    return nullptr;
}

// Converts the wide array to narrow text and stores its bytes as a blob, with the length taken
// from the string and no terminator included.
void WriteObjContent(XmlCursor& cursor, const DataSourceRecord& record)
{
    // Reads through the array's element count, so a text that fills the array is not read past its
    // end.
    const std::string ansi = WideToAnsiDup(ReadWideFieldU16(record.ObjContent, std::size(record.ObjContent)));
    WriteXmlBlob(cursor, kObjContentId, std::span(reinterpret_cast<const std::uint8_t*>(ansi.data()), ansi.size()));
}

void ReadObjContent(XmlCursor& cursor, DataSourceRecord* record)
{
    std::vector<std::uint8_t> bytes;
    // Without the element the record keeps the content it already had.
    if (!ReadXmlBlob(cursor, kObjContentId, &bytes))
        return;
    // The blob has no terminator, so the view carries its length explicitly.
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    WriteWideField(record->ObjContent, std::size(record->ObjContent), OemToWideDup(text));
}

// Picks the record out of the variant and writes it. std::get throws std::bad_variant_access if
// another type is held, so callers choose Record from the component's Kind().
template <class Record>
void WriteRecordAs(XmlCursor& cursor, const XmlComponentRecord& variant, std::span<const Field> fields)
{
    WriteFields(cursor, &std::get<Record>(variant), fields);
}

} // namespace

// ---------------------------------------------------------------------------

ComponentKind LabelXmlComponent::Kind() const
{
    // Derived from the type held in the variant, so there is no separate kind value that could
    // disagree with the record.
    return std::visit([](const auto& record) { return kKindOfRecord<std::decay_t<decltype(record)>>; }, record);
}

// WriteComponent uses the answer for the barcode node's kind attribute. A symbology outside these
// three values is marked one-dimensional.
bool IsTwoDimensionalSymbology(std::int32_t symbology)
{
    return symbology == 55 || symbology == 58 || symbology == 71;
}

// Takes a snapshot of the configured values, so the later replacement works on one fixed set. The
// shifts are converted because the page holds its reference point as floats.
PageConfigValues PageConfigValuesFromStore()
{
    PageConfigValues values;
    values.speed = Cfg_GetSpeed();
    values.density = Cfg_GetDensity();
    values.printMode1 = Cfg_GetPrintMode1();
    values.pageType = Cfg_GetPageType();
    values.referenceX = static_cast<float>(Cfg_GetPrintShiftX());
    values.referenceY = static_cast<float>(Cfg_GetPrintShiftY());
    return values;
}

// Replaces six page members and leaves the rest as they are. It has to run after ReadPageXml,
// which would otherwise overwrite these values with those of the document.
void ApplyPageConfigValues(const PageConfigValues& values, PageAttribBlock* page)
{
    page->Speed = values.speed;
    page->Density = values.density;
    page->PrintMode1 = values.printMode1;
    page->PageType = values.pageType;
    page->ReferenceX = values.referenceX;
    page->ReferenceY = values.referenceY;
}

namespace {

void WritePage(XmlCursor& cursor, int label, const PageAttribBlock& page, const PagePictures& pictures)
{
    // The size fields follow the bytes that are written.
    PageAttribBlock written = page;
    // Sets the sizes in the copy, so the caller's page stays unchanged. If the page claims 500
    // bytes but the picture holds 320, the document says 320; an empty picture gives 0.
    for (int i = 0; i < PAGE_PICTURE_COUNT; ++i)
        written.*kPagePictureSlots[i].size = static_cast<std::int32_t>(pictures[i].size());
    // Has to come before the writes below, which go to the node the cursor stands on.
    SelectXmlNode(cursor, XML_NODE_PAGE, label, 0, 0);
    WriteFields(cursor, &written, kPageFields);
    for (int i = 0; i < PAGE_PICTURE_COUNT; ++i)
        WriteXmlBlob(cursor, kPagePictureSlots[i].id, pictures[i]);
}

} // namespace

// Opens a cursor on the document for a page alone. WriteLabel calls WritePage directly with its
// own cursor, which may also belong to a text tree.
void WritePageXml(XmlDoc doc, int label, const PageAttribBlock& page, const PagePictures& pictures)
{
    XmlCursor cursor(doc);
    WritePage(cursor, label, page, pictures);
}

// Fills the page and its pictures from the label's page node. There is no report of a missing
// node; ReadLabelXml checks for the label before it calls this.
void ReadPageXml(XmlDoc doc, int label, PageAttribBlock* page, PagePictures* pictures)
{
    XmlCursor cursor(doc);
    SelectXmlNode(cursor, XML_NODE_PAGE, label, 0, 0);
    ReadFields(cursor, page, kPageFields);
    for (int i = 0; i < PAGE_PICTURE_COUNT; ++i) {
        std::vector<std::uint8_t>& bytes = (*pictures)[i];
        // Emptied first so that an absent picture ends with no bytes and size 0 instead of keeping
        // one from an earlier read.
        bytes.clear();
        ReadXmlBlob(cursor, kPagePictureSlots[i].id, &bytes);
        // The bytes that are there are the picture, whatever the size field said.
        page->*kPagePictureSlots[i].size = static_cast<std::int32_t>(bytes.size());
    }
    // These slots have no row in kPageFields, so reading would leave whatever the caller's record
    // held. The picture bytes are delivered through the pictures argument.
    for (std::uint32_t* slot : { &page->BackgroungImageDate, &page->LeftLaceImageDate, &page->RightLaceImageDate,
             &page->TopLaceImageDate, &page->BottomLaceImageDate })
        *slot = 0;
}

namespace {

void WritePrintSettings(XmlCursor& cursor, int label, const PrintSettingsBlock& settings)
{
    SelectXmlNode(cursor, XML_NODE_PRINT, label, 0, 0);
    WriteFields(cursor, &settings, kPrintFields);
}

} // namespace

void WritePrintSettingsXml(XmlDoc doc, int label, const PrintSettingsBlock& settings)
{
    XmlCursor cursor(doc);
    WritePrintSettings(cursor, label, settings);
}

// Returns false and leaves settings untouched when the label has no print node. When the node
// exists, numbers missing from it become 0, not the values the caller passed in.
bool ReadPrintSettingsXml(XmlDoc doc, int label, PrintSettingsBlock* settings)
{
    XmlCursor cursor(doc);
    SelectXmlNode(cursor, XML_NODE_PRINT, label, 0, 0);
    // ReadFields alone could not show the difference between a missing node and a node with
    // missing elements.
    if (!XmlNodeExists(cursor))
        return false;
    ReadFields(cursor, settings, kPrintFields);
    return true;
}

namespace {

// Writes each source as its own node, with the sub-record, the common fields, the kind and the
// object content side by side. The cursor is left on the last source written, so the component's
// own elements must be written before this is called.
void WriteDataSources(XmlCursor& cursor, int label, int component, const DataSourceList& sources)
{
    int number = 0;
    for (const DataSource& source : sources) {
        const SourceKindForm* form = FormOfDsKind(source.Kind());
        // A source without a known form or without sub-record bytes is left out.
        if (!form || source.SubRecordBytes().empty())
            continue;
        // The number rises only for sources that are written. With an unknown source between two
        // known ones, the known ones become 1 and 2; a gap would make ReadDataSourcesXml stop
        // early.
        SelectXmlNode(cursor, form->node, label, component, ++number);
        const auto sub = source.SubRecordBytes();
        // This kind has no field table, so its sub-record is written as one block of bytes.
        if (form->dsKind == DSKIND_KIND12)
            WriteXmlBlob(
                cursor, XML_ID_KIND12_BYTES, std::span(reinterpret_cast<const std::uint8_t*>(sub.data()), sub.size()));
        else
            WriteFields(cursor, sub.data(), form->fields);
        WriteFields(cursor, &source.Record(), kSourceCommonFields);
        WriteXmlInt(cursor, kDsKindId, source.Kind());
        WriteObjContent(cursor, source.Record());
    }
}

} // namespace

// Writes the sources of one component through a cursor of its own; label and component say which
// component they belong to.
void WriteDataSourcesXml(XmlDoc doc, int label, int component, const DataSourceList& sources)
{
    XmlCursor cursor(doc);
    WriteDataSources(cursor, label, component, sources);
}

// Reads sources from number 1 up to the first missing node or until the budget refuses one. A
// shared budget lets several components draw on one limit; with null, this call has its own limit
// of kMaxFileDataSources.
DataSourceList ReadDataSourcesXml(XmlDoc doc, int label, int component, CountBudget* budget)
{
    CountBudget ownBudget(kMaxFileDataSources);
    CountBudget& room = budget ? *budget : ownBudget;
    XmlCursor cursor(doc);
    DataSourceList sources;
    for (int number = 1;; ++number) {
        // The general node kind finds the source at this number whatever its kind is. Once the
        // kind is known, the node is selected again as that kind before its fields are read.
        SelectXmlNode(cursor, XML_NODE_DATASOURCE, label, component, number);
        if (!XmlNodeExists(cursor))
            break;
        // An unknown kind is passed over without using the budget, and the search goes on with the
        // next number.
        const SourceKindForm* form = FormOfNode(ReadXmlNodeKind(cursor));
        if (!form)
            continue; // a kind this program does not know
        if (!room.Take(1))
            break; // more than a file may hold: the rest is not made
        // Read in its place in the list: a record is some ten kilobytes.
        DataSource& source = sources.emplace_back(form->dsKind);
        const auto sub = source.SubRecordBytes();
        // ReadFields leaves a text untouched when its element is missing. Zeroing first makes such
        // a text empty instead of leaving what the constructor put there.
        std::fill(sub.begin(), sub.end(), std::byte { 0 });
        SelectXmlNode(cursor, form->node, label, component, number);
        if (form->dsKind == DSKIND_KIND12) {
            // A missing or short <Bytes> leaves the rest of the sub-record zero.
            std::vector<std::uint8_t> bytes;
            ReadXmlBlob(cursor, XML_ID_KIND12_BYTES, &bytes);
            // Copies no more than both sides hold: of a longer blob only the first sub.size()
            // bytes are used.
            const std::size_t length = std::min(bytes.size(), sub.size());
            std::transform(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length), sub.begin(),
                [](std::uint8_t byte) { return std::byte { byte }; });
        } else {
            ReadFields(cursor, sub.data(), form->fields);
        }
        // The cursor still stands on the source's node, where the common fields lie beside those
        // of its kind.
        ReadFields(cursor, &source.Record(), kSourceCommonFields);
        ReadObjContent(cursor, &source.Record());
    }
    return sources;
}

namespace {

// Writes one component into the node for its kind. In each case the node is selected first, then
// its elements are written, and the data sources come last because writing them moves the cursor
// away.
void WriteComponent(XmlCursor& cursor, int label, int component, const LabelXmlComponent& item)
{
    switch (item.Kind()) {
    case KIND_TEXT:
        SelectXmlNode(cursor, XML_NODE_TEXT, label, component, 0);
        WriteRecordAs<TextAttribBlock>(cursor, item.record, TextFields());
        WriteXmlWideText(cursor, kTextContentId, item.content);
        WriteDataSources(cursor, label, component, item.sources);
        break;
    case KIND_CODEBAR: {
        const auto& record = std::get<CodebarAttribBlock>(item.record);
        SelectXmlNode(cursor, XML_NODE_CODEBAR, label, component, 0);
        // Derived from the symbology at this moment, so the attribute follows the record and is
        // not stored in it.
        WriteKindAttrib(cursor,
            IsTwoDimensionalSymbology(record.Zint.symbology) ? KIND_ATTRIB_TWO_DIMENSIONAL
                                                             : KIND_ATTRIB_ONE_DIMENSIONAL);
        WriteFields(cursor, &record, CodebarFields());
        WriteXmlWideText(cursor, kCodebarContentId, item.content);
        WriteDataSources(cursor, label, component, item.sources);
        break;
    }
    case KIND_PICTURE: {
        SelectXmlNode(cursor, XML_NODE_PICTURE, label, component, 0);
        WriteRecordAs<PictureAttribBlock>(cursor, item.record, PictureFields());
        WriteFields(cursor, &item.pictureSource, kPictureSourceFields);
        // Taken from the image that is written, not from pictureSource.Size, so the two elements
        // agree.
        WriteXmlFloat(cursor, kPictureSizeId, static_cast<float>(item.image.size()));
        WriteXmlBlob(cursor, kPictureDataId, item.image);
        break;
    }
    case KIND_BOX:
        SelectXmlNode(cursor, XML_NODE_SHAPE, label, component, 0);
        // Boxes, ellipses and lines share one node kind; this attribute is what ReadComponentXml
        // uses to tell them apart.
        WriteKindAttrib(cursor, KIND_ATTRIB_RECTANGLE);
        WriteRecordAs<BoxAttribBlock>(cursor, item.record, BoxOrEllipseFields<BoxAttribBlock>());
        break;
    case KIND_ELLIPSE:
        SelectXmlNode(cursor, XML_NODE_SHAPE, label, component, 0);
        WriteKindAttrib(cursor, KIND_ATTRIB_ELLIPSE);
        WriteRecordAs<EllipseAttribBlock>(cursor, item.record, BoxOrEllipseFields<EllipseAttribBlock>());
        break;
    case KIND_LINE:
        SelectXmlNode(cursor, XML_NODE_SHAPE, label, component, 0);
        WriteKindAttrib(cursor, KIND_ATTRIB_LINE);
        WriteRecordAs<LineAttribBlock>(cursor, item.record, LineFields());
        break;
    default: break;
    }
}

} // namespace

void WriteComponentXml(XmlDoc doc, int label, int component, const LabelXmlComponent& item)
{
    XmlCursor cursor(doc);
    WriteComponent(cursor, label, component, item);
}

// Gives a new record at position 0, 0. A kind without a case gets a text record, so a new record
// type needs a case here: NewRecordOf would otherwise ask std::get for the wrong type and throw.
XmlComponentRecord DefaultComponentRecord(ComponentKind kind)
{
    switch (kind) {
    case KIND_CODEBAR: return DefaultCodebarAttrib(0.0f, 0.0f);
    case KIND_PICTURE: return DefaultPictureAttrib(0.0f, 0.0f);
    case KIND_BOX: return DefaultBoxAttrib(0.0f, 0.0f);
    case KIND_ELLIPSE: return DefaultEllipseAttrib(0.0f, 0.0f);
    case KIND_LINE: return DefaultLineAttrib(0.0f, 0.0f);
    default: return DefaultTextAttrib(0.0f, 0.0f);
    }
}

namespace {

// The new record of kind, of the record type the kind stores.
template <class Record>
Record NewRecordOf(const NewComponentRecord& newRecord)
{
    // The kind follows from the record type, so the callback cannot be asked for a kind that
    // differs from the record wanted.
    constexpr ComponentKind kind = kKindOfRecord<Record>;
    // The callback may be empty. If it returns a record of another type, that result is dropped
    // and the built-in default is used.
    if (newRecord) {
        XmlComponentRecord made = newRecord(kind);
        if (Record* record = std::get_if<Record>(&made))
            return *record;
    }
    return std::get<Record>(DefaultComponentRecord(kind));
}

// Starts from a new record and lays the document over it. ReadFields sets each numeric row from
// its element or the row's default, so the new record's own values survive only in members without
// a row and in texts whose element is missing.
template <class Record>
void ReadRecordAs(
    XmlCursor& cursor, std::span<const Field> fields, const NewComponentRecord& newRecord, LabelXmlComponent* item)
{
    Record record = NewRecordOf<Record>(newRecord);
    ReadFields(cursor, &record, fields);
    if constexpr (std::is_same_v<Record, LineAttribBlock>) {
        // The end point is held twice; the document carries one copy.
        record.Common.SecondX = record.Right;
        record.Common.SecondY = record.Bottom;
    }
    item->record = record;
}

} // namespace

// Reads one component with its sources or image. An unknown kind or shape, or a node that gives no
// known kind, returns nullopt, so the caller can go on with the next number.
std::optional<LabelXmlComponent> ReadComponentXml(
    XmlDoc doc, int label, int component, const NewComponentRecord& newRecord, CountBudget* sourceBudget)
{
    XmlCursor cursor(doc);
    SelectXmlNode(cursor, XML_NODE_COMPONENT, label, component, 0);
    // The component is first selected in general to learn its kind, and then again as that kind so
    // that its own elements can be read.
    const XmlNodeKind kind = ReadXmlNodeKind(cursor);
    LabelXmlComponent item;
    switch (kind) {
    case XML_NODE_TEXT:
        SelectXmlNode(cursor, kind, label, component, 0);
        ReadRecordAs<TextAttribBlock>(cursor, TextFields(), newRecord, &item);
        // Uses a cursor of its own, so the position of the one here does not change.
        item.sources = ReadDataSourcesXml(doc, label, component, sourceBudget);
        return item;
    case XML_NODE_CODEBAR:
        SelectXmlNode(cursor, kind, label, component, 0);
        ReadRecordAs<CodebarAttribBlock>(cursor, CodebarFields(), newRecord, &item);
        item.sources = ReadDataSourcesXml(doc, label, component, sourceBudget);
        return item;
    case XML_NODE_PICTURE:
        SelectXmlNode(cursor, kind, label, component, 0);
        ReadRecordAs<PictureAttribBlock>(cursor, PictureFields(), newRecord, &item);
        ReadFields(cursor, &item.pictureSource, kPictureSourceFields);
        ReadXmlBlob(cursor, kPictureDataId, &item.image);
        // The decoded bytes decide the size; a missing image gives 0.
        item.pictureSource.Size = static_cast<std::int32_t>(item.image.size());
        return item;
    case XML_NODE_SHAPE:
        SelectXmlNode(cursor, kind, label, component, 0);
        // The shape's kind is needed before reading, because it selects both the record type and
        // the field table.
        switch (ReadShapeKind(cursor)) {
        case KIND_ATTRIB_RECTANGLE:
            ReadRecordAs<BoxAttribBlock>(cursor, BoxOrEllipseFields<BoxAttribBlock>(), newRecord, &item);
            return item;
        case KIND_ATTRIB_ELLIPSE:
            ReadRecordAs<EllipseAttribBlock>(cursor, BoxOrEllipseFields<EllipseAttribBlock>(), newRecord, &item);
            return item;
        case KIND_ATTRIB_LINE: ReadRecordAs<LineAttribBlock>(cursor, LineFields(), newRecord, &item); return item;
        default: return std::nullopt; // an unknown shape: nothing is made
        }
    default: return std::nullopt;
    }
}

namespace {

// Writes the page, then the print settings if present, then the components numbered from 1. Both
// WriteLabelXml overloads end here.
void WriteLabel(XmlCursor& cursor, int label, const LabelXmlData& data)
{
    WritePage(cursor, label, data.page, data.pagePictures);
    if (data.printSettings)
        WritePrintSettings(cursor, label, *data.printSettings);
    int number = 0;
    // Captures the counter by reference, so the numbers run on whichever source of components is
    // used below.
    const auto write = [&](const LabelXmlComponent& item) { WriteComponent(cursor, label, ++number, item); };
    // If this callback is set, components handed over one at a time are written and
    // data.components is ignored, so a caller need not hold the full list.
    if (data.eachComponent)
        data.eachComponent(write);
    else
        std::for_each(data.components.begin(), data.components.end(), write);
}

} // namespace

void WriteLabelXml(XmlDoc doc, int label, const LabelXmlData& data)
{
    XmlCursor cursor(doc);
    WriteLabel(cursor, label, data);
}

// Differs from the overload above only in what the cursor writes to.
void WriteLabelXml(XmlTextTree& tree, int label, const LabelXmlData& data)
{
    XmlCursor cursor(tree);
    WriteLabel(cursor, label, data);
}

// Returns -1 if the label does not exist, leaving data untouched, and 0 otherwise, also when
// limits stopped the reading early; the caller must look at data->cut for that. A budget passed in
// can be shared between labels of one file, while null gives this label its own.
int ReadLabelXml(XmlDoc doc, int label, LabelXmlData* data, const PageConfigValues* overrides,
    const NewComponentRecord& newRecord, LabelFileBudget* budget, const TakeComponent& take)
{
    XmlCursor cursor(doc);
    SelectXmlNode(cursor, XML_NODE_LABEL, label, 0, 0);
    if (!XmlNodeExists(cursor))
        return -1;
    ReadPageXml(doc, label, &data->page, &data->pagePictures);
    // Has to follow the page read; the values given here win over those in the document.
    if (overrides)
        ApplyPageConfigValues(*overrides, &data->page);
    // Numeric defaults are replaced during reading, so this mainly supplies what the field table
    // leaves alone.
    PrintSettingsBlock settings = MakeDefaultPrintSettings();
    // Without a print node any settings from an earlier read are removed, which keeps "no
    // settings" distinct from default ones.
    if (ReadPrintSettingsXml(doc, label, &settings))
        data->printSettings = settings;
    else
        data->printSettings.reset();
    // Clears results of an earlier read into the same object. When take is given, the list stays
    // empty because components go to the caller instead.
    data->components.clear();
    data->cut = false;
    LabelFileBudget labelBudget;
    LabelFileBudget& room = budget ? *budget : labelBudget;
    for (int number = 1;; ++number) {
        SelectXmlNode(cursor, XML_NODE_COMPONENT, label, number, 0);
        if (!XmlNodeExists(cursor))
            break;
        // Every component node counts, also one of a kind this form skips.
        if (!room.components.Take(1)) {
            data->cut = true;
            break;
        }
        // Draws its data sources from the shared budget, so later components have only the
        // remainder.
        auto item = ReadComponentXml(doc, label, number, newRecord, &room.sources);
        if (!item)
            continue;
        // The component is kept (the caller may have made it already) with
        // the sources that fitted.
        if (take)
            take(*item);
        else
            data->components.push_back(std::move(*item));
        // Checked after the component is handed over, so the one that ran out of room is kept with
        // a shortened source list and no further component is read.
        if (room.sources.Exceeded()) {
            data->cut = true;
            break;
        }
    }
    return 0;
}

} // namespace pellanor
