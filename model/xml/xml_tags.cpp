/*
 * Holds the fixed tables that tie the ids of a label's fields, its node kinds and its kind
 * attributes to their text in the XML document, with the lookups over them. The arrays hold the
 * data; the public tables are spans over them and own nothing. FindXmlTagIn goes through an index
 * built once from AllXmlTagTables and keyed by a table's address, while node kinds and kind
 * attributes are found by plain loops over short tables. A lookup that finds nothing gives null,
 * so callers have to check the result.
 */
#include "model/xml/xml_tags.h"

#include <array>
#include <cstring>
#include <map>
#include <vector>

namespace pellanor {

namespace {

// Ids run from 1 to 76 with gaps at 60, 61 and 64. The extras below fill 60 and 61, so a new entry
// here must not take them; 64 has no entry in any table. A tag is the name an element carries in
// the files, so its spelling, as in id 72, has to stay as it is or existing files would lose the
// field.
constexpr XmlTagEntry kPageTags[] = {
    { 1, "<PageSizeWidth>" },
    { 2, "<PageSizeHeight>" },
    { 3, "<PageSizeWidthPI>" },
    { 4, "<PageSizeHeightPI>" },
    { 5, "<LabelSizeWidth>" },
    { 6, "<LabelSizeHeight>" },
    { 7, "<DPI>" },
    { 8, "<PageType>" },
    { 9, "<Speed>" },
    { 10, "<Density>" },
    { 11, "<GapSize>" },
    { 12, "<Offset>" },
    { 13, "<ReferenceX>" },
    { 14, "<ReferenceY>" },
    { 15, "<RibbonOn>" },
    { 16, "<PeelOn>" },
    { 17, "<CutterMode>" },
    { 18, "<PartialCutterOn>" },
    { 19, "<TearOn>" },
    { 20, "<DirectionX>" },
    { 21, "<DirectionY>" },
    { 22, "<Shift>" },
    { 23, "<Radius>" },
    { 24, "<Shape>" },
    { 25, "<PrintFrame>" },
    { 26, "<PrintDir>" },
    { 27, "<PrintBoth>" },
    { 28, "<Rows>" },
    { 29, "<Cols>" },
    { 30, "<RowsSpace>" },
    { 31, "<ColsSpace>" },
    { 32, "<LeftDis>" },
    { 33, "<TopDis>" },
    { 34, "<RightDis>" },
    { 35, "<BottomDis>" },
    { 36, "<PrintMode1>" },
    { 37, "<PrintAsPageMode>" },
    { 38, "<HaveBackgroundImage>" },
    { 39, "<HaveLeftLace>" },
    { 40, "<HaveRightLace>" },
    { 41, "<HaveTopLace>" },
    { 42, "<HaveBottomLace>" },
    { 43, "<BackgroundImageSize>" },
    { 44, "<LeftLaceSize>" },
    { 45, "<RightLaceSize>" },
    { 46, "<TopLaceSize>" },
    { 47, "<BottomLaceSize>" },
    { 48, "<BkImageLeftMargin>" },
    { 49, "<BkImageRightMargin>" },
    { 50, "<BkImageTopMargin>" },
    { 51, "<BkImageBottomMargin>" },
    { 52, "<LeftLaceMargin>" },
    { 53, "<LeftLaceWidth>" },
    { 54, "<RightLaceMargin>" },
    { 55, "<RightLaceWidth>" },
    { 56, "<TopLaceMargin>" },
    { 57, "<TopLaceHeight>" },
    { 58, "<BottomLaceMargin>" },
    { 59, "<BottomLaceHeight>" },
    { 62, "<PageDir>" },
    { 63, "<Rotate180>" },
    { 65, "<NotPrintBackgroundImage>" },
    { 66, "<PrintWay>" },
    { 67, "<NetPrintIp1>" },
    { 68, "<NetPrintIp2>" },
    { 69, "<NetPrintIp3>" },
    { 70, "<NetPrintIp4>" },
    { 71, "<NetPrintPort>" },
    { 72, "<BackgroungImageDate>" },
    { 73, "<LeftLaceImageDate>" },
    { 74, "<RightLaceImageDate>" },
    { 75, "<TopLaceImageDate>" },
    { 76, "<BottomLaceImageDate>" },
};

// Indexed together with the entries above and found by the same call. 60 and 61 sit in gaps of the
// page ids, while 352 lies far past them and stretches the page table's index to 353 slots, most
// of them null.
constexpr XmlTagEntry kPageExtraTags[] = {
    { XML_ID_MULTI_LABEL, "<MultiLabel>" },
    { XML_ID_TWO_PART, "<TwoPart>" },
    { XML_ID_CUTTER_NUM, "<CutterNum>" },
};

// Ids 77 to 99 lie two steps down, under Ctl; from 100 on a tag is a single step. Some tags occur
// more than once, such as EnShift for 127 and 131 or IncreaseDir for 114, 138 and 147. The id
// tells them apart: a search of this table by tag text would stop at the first.
constexpr XmlTagEntry kDataSourceTags[] = {
    { 77, "<Ctl><TrimLeftSpace>" },
    { 78, "<Ctl><TrimRightSpace>" },
    { 79, "<Ctl><CutLeftChar>" },
    { 80, "<Ctl><CutLeftCharCount>" },
    { 81, "<Ctl><CutRightChar>" },
    { 82, "<Ctl><CutRightCharCount>" },
    { 83, "<Ctl><ReserveLeftChar>" },
    { 84, "<Ctl><ReserveLeftCharCount>" },
    { 85, "<Ctl><ReserveRightChar>" },
    { 86, "<Ctl><ReserveRightCharCount>" },
    { 87, "<Ctl><Upper>" },
    { 88, "<Ctl><Lower>" },
    { 89, "<Ctl><MinCapacityCtl>" },
    { 90, "<Ctl><AlarmWhenMin>" },
    { 91, "<Ctl><MinCapacity>" },
    { 92, "<Ctl><MaxCapacityCtl>" },
    { 93, "<Ctl><AlarmWhenMax>" },
    { 94, "<Ctl><MaxCapacity>" },
    { 95, "<Ctl><ReserveModeWhenMax>" },
    { 96, "<Ctl><FillModeWhenMin>" },
    { 97, "<Ctl><FillChar>" },
    { 98, "<Ctl><Prefix>" },
    { 99, "<Ctl><Suffix>" },
    { 100, "<DsKind>" },
    { 101, "<FieldId>" },
    { 102, "<SharedComponentName>" },
    { 103, "<ObjContent>" },
    { 104, "<DbAlias>" },
    { 105, "<DbType>" },
    { 106, "<Source>" },
    { 107, "<DbName>" },
    { 108, "<UsedTables>" },
    { 109, "<Condition>" },
    { 110, "<SqlString>" },
    { 111, "<DbField>" },
    { 112, "<Hdr>" },
    { 113, "<CurRecord>" },
    { 114, "<IncreaseDir>" },
    { 115, "<MaxLimit>" },
    { 116, "<ResetVal>" },
    { 117, "<IncreaseStep>" },
    { 118, "<ChangeFreq>" },
    { 119, "<ChangeCount>" },
    { 120, "<AutoReset>" },
    { 121, "<String>" },
    { 122, "<ExcelPath>" },
    { 123, "<ExcelX>" },
    { 124, "<ExcelY>" },
    { 125, "<ExcelContent>" },
    { 126, "<DateType>" },
    { 127, "<EnShift>" },
    { 128, "<Shift>" },
    { 129, "<ShiftUnit>" },
    { 130, "<TimeType>" },
    { 131, "<EnShift>" },
    { 132, "<Shift>" },
    { 133, "<ShiftUnit>" },
    { 134, "<AiCode>" },
    { 135, "<Description>" },
    { 136, "<Sample>" },
    { 137, "<ObjectName>" },
    { 138, "<IncreaseDir>" },
    { 139, "<IncreaseStep>" },
    { 140, "<IsAutoReset>" },
    { 141, "<ResetTh>" },
    { 142, "<ResetOrginVal>" },
    { 143, "<ChangeFreq>" },
    { 144, "<CurValue>" },
    { 145, "<ResetThStr>" },
    { 146, "<ResetValue>" },
    { 147, "<IncreaseDir>" },
    { 148, "<IncreaseStep>" },
    { 149, "<AutoReset>" },
    { 150, "<ResetTh>" },
    { 151, "<ResetOrginVal>" },
    { 152, "<ChangeFreq>" },
    { 153, "<ChangeCount>" },
    { 154, "<KeepLength>" },
};

// 353 to 355 come after 351 and 352, the extras of the shape and page tables, and before the print
// settings at 360, so they meet no other id.
constexpr XmlTagEntry kDataSourceExtraTags[] = {
    { XML_ID_KEYBOARD_SAMPLE, "<SampleText>" },
    { XML_ID_KEYBOARD_PROMPT, "<PromptText>" },
    { XML_ID_KIND12_BYTES, "<Bytes>" },
};

// The component kinds repeat many of these tags under ids of their own: Left under Common is 155
// here, 216 for a barcode, 287 for a picture and 326 for a shape. An id is therefore of use only
// with its own table: 216 asked of this one lies just past its last id, 215, and gives null.
constexpr XmlTagEntry kTextTags[] = {
    { 155, "<Common><Left>" },
    { 156, "<Common><Top>" },
    { 157, "<Common><CenterX>" },
    { 158, "<Common><CenterY>" },
    { 159, "<Common><Width>" },
    { 160, "<Common><Height>" },
    { 161, "<Common><Angle>" },
    { 162, "<Common><FrontColor>" },
    { 163, "<Common><BackgroundColor>" },
    { 164, "<Common><TextName>" },
    { 165, "<Common><NonPrintElement>" },
    { 166, "<Common><IsPrintVariant>" },
    { 167, "<Common><DtVariantYearShift>" },
    { 168, "<Common><DtVariantMonthShift>" },
    { 169, "<Common><DtVariantDayShift>" },
    { 170, "<Common><DtVariantShiftDir>" },
    { 171, "<Common><VariantUseUtf8>" },
    { 172, "<Common><VariantOrder>" },
    { 173, "<Common><VariantIsOssication>" },
    { 174, "<Common><PrintVariantKind>" },
    { 175, "<Common><PrintAsInstruct>" },
    { 176, "<Common><Content>" },
    { 177, "<Common><IsCutVar>" },
    { 178, "<Common><VarStartBit>" },
    { 179, "<Common><VarLength>" },
    { 180, "<Standard><LfWidth>" },
    { 181, "<Standard><StandardWidth>" },
    { 182, "<Standard><AveCharWidth>" },
    { 183, "<Standard><FontHeight>" },
    { 184, "<LogFont><Height>" },
    { 185, "<LogFont><Width>" },
    { 186, "<LogFont><Escapement>" },
    { 187, "<LogFont><Orientation>" },
    { 188, "<LogFont><Weight>" },
    { 189, "<LogFont><Italic>" },
    { 190, "<LogFont><fUnderline>" },
    { 191, "<LogFont><StrikeOut>" },
    { 192, "<LogFont><CharSet>" },
    { 193, "<LogFont><OutPrecision>" },
    { 194, "<LogFont><ClipPrecision>" },
    { 195, "<LogFont><Quality>" },
    { 196, "<LogFont><PitchAndFamily>" },
    { 197, "<LogFont><FaceName>" },
    { 198, "<Style><Style>" },
    { 199, "<Style><SizeType>" },
    { 200, "<Style><AutoSize>" },
    { 201, "<Style><HoriAlign>" },
    { 202, "<Style><VertAlign>" },
    { 203, "<Style><MinFontSize>" },
    { 204, "<Style><MaxFontSize>" },
    { 205, "<Style><MinScale>" },
    { 206, "<Style><MaxSacle>" },
    { 207, "<Style><VerPosition>" },
    { 208, "<Style><HorPosition>" },
    { 209, "<Style><Mirror>" },
    { 210, "<Style><Inverse>" },
    { 211, "<IsBitmapFont>" },
    { 212, "<BitmapDots>" },
    { 213, "<BitmapScale>" },
    { 214, "<FontSize>" },
    { 215, "<BitmapFontName>" },
};

// Ids 238 to 241 have no entry, so looking one up gives null. Like fields are not always spelt as
// in the text table (compare 234 here with 173 there), so tags cannot be copied from one table to
// the other unchecked.
constexpr XmlTagEntry kCodebarTags[] = {
    { 216, "<Common><Left>" },
    { 217, "<Common><Top>" },
    { 218, "<Common><CenterX>" },
    { 219, "<Common><CenterY>" },
    { 220, "<Common><Width>" },
    { 221, "<Common><Height>" },
    { 222, "<Common><Angle>" },
    { 223, "<Common><FrontColor>" },
    { 224, "<Common><BackgroundColor>" },
    { 225, "<Common><CodebarName>" },
    { 226, "<Common><NonPrintElement>" },
    { 227, "<Common><IsPrintVariant>" },
    { 228, "<Common><DtVariantYearShift>" },
    { 229, "<Common><DtVariantMonthShift>" },
    { 230, "<Common><DtVariantDayShift>" },
    { 231, "<Common><DtVariantShiftDir>" },
    { 232, "<Common><VariantUseUtf8>" },
    { 233, "<Common><VariantOrder>" },
    { 234, "<Common><VariantIsAssociation>" },
    { 235, "<Common><PrintVariantKind>" },
    { 236, "<Common><PrintAsInstruct>" },
    { 237, "<Common><Content>" },
    { 242, "<Common><IsCutVar>" },
    { 243, "<Common><VarStartBit>" },
    { 244, "<Common><VarLength>" },
    { 245, "<Standard><Type>" },
    { 246, "<Standard><FontSize>" },
    { 247, "<Standard><Width>" },
    { 248, "<Standard><Rotation>" },
    { 249, "<Standard><FontName>" },
    { 250, "<Standard><StandardWidth>" },
    { 251, "<Standard><AveCharWidth>" },
    { 252, "<Standard><BarWidth>" },
    { 253, "<Standard><BarHeight>" },
    { 254, "<Standard><UintWidth>" },
    { 255, "<Standard><UintHeight>" },
    { 256, "<Zint><symbology>" },
    { 257, "<Zint><height>" },
    { 258, "<Zint><whitespace_width>" },
    { 259, "<Zint><border_width>" },
    { 260, "<Zint><output_options>" },
    { 261, "<Zint><fgcolour>" },
    { 262, "<Zint><bgcolour>" },
    { 263, "<Zint><scale>" },
    { 264, "<Zint><option_1>" },
    { 265, "<Zint><option_2>" },
    { 266, "<Zint><option_3>" },
    { 267, "<Zint><show_hrt>" },
    { 268, "<Zint><input_mode>" },
    { 269, "<LogFont><Height>" },
    { 270, "<LogFont><Width>" },
    { 271, "<LogFont><Escapement>" },
    { 272, "<LogFont><Orientation>" },
    { 273, "<LogFont><Weight>" },
    { 274, "<LogFont><Italic>" },
    { 275, "<LogFont><fUnderline>" },
    { 276, "<LogFont><StrikeOut>" },
    { 277, "<LogFont><CharSet>" },
    { 278, "<LogFont><OutPrecision>" },
    { 279, "<LogFont><ClipPrecision>" },
    { 280, "<LogFont><Quality>" },
    { 281, "<LogFont><PitchAndFamily>" },
    { 282, "<LogFont><FaceName>" },
    { 283, "<Placement>" },
    { 284, "<Align>" },
    { 285, "<Ver>" },
    { 286, "<Hor>" },
};

// 298 has no entry. Some names differ from the text and barcode tables for the like field, such as
// BackColor for BackgroundColor and IsNonPrintElement for NonPrintElement, so the tag has to come
// from the table of the component's own kind.
constexpr XmlTagEntry kPictureTags[] = {
    { 287, "<Common><Left>" },
    { 288, "<Common><Top>" },
    { 289, "<Common><CenterX>" },
    { 290, "<Common><CenterY>" },
    { 291, "<Common><Width>" },
    { 292, "<Common><Height>" },
    { 293, "<Common><Angle>" },
    { 294, "<Common><FrontColor>" },
    { 295, "<Common><BackColor>" },
    { 296, "<Common><ObjName>" },
    { 297, "<Common><IsNonPrintElement>" },
    { 299, "<Common><IsPrintVariable>" },
    { 300, "<Common><PrintAsInstruct>" },
    { 301, "<Standard><PictureSize>" },
    { 302, "<Standard><OrginalWidth>" },
    { 303, "<Standard><OrginalHeight>" },
    { 304, "<Standard><BitsPerPixel>" },
    { 305, "<Standard><PictureSource>" },
    { 306, "<Standard><DataSource>" },
    { 307, "<Standard><ShowColor>" },
    { 308, "<Standard><ScaleMode>" },
    { 309, "<Standard><YScale>" },
    { 310, "<Standard><XScale>" },
    { 311, "<Standard><LockXY>" },
    { 312, "<Process><Brightness>" },
    { 313, "<Process><Chrominance>" },
    { 314, "<Process><Saturation>" },
    { 315, "<Process><Contrast>" },
    { 316, "<Process><HoriMirror>" },
    { 317, "<Process><VertMirror>" },
    { 318, "<GrayThreshold>" },
    { 319, "<Repeat>" },
    { 320, "<RepeatWidth>" },
    { 321, "<RepeatHeight>" },
    { 322, "<PictureFrom>" },
    { 323, "<FileName>" },
    { 324, "<PictureBuffer><Size>" },
    { 325, "<PictureBuffer><Data>" },
};

// 337 and 340 to 342 have no entry. Left, Top, Width and Height sit under Common, but Right and
// Bottom under Standard, with the last ids, 349 and 350.
constexpr XmlTagEntry kShapeTags[] = {
    { 326, "<Common><Left>" },
    { 327, "<Common><Top>" },
    { 328, "<Common><CenterX>" },
    { 329, "<Common><CenterY>" },
    { 330, "<Common><Width>" },
    { 331, "<Common><Height>" },
    { 332, "<Common><Angle>" },
    { 333, "<Common><FrontColor>" },
    { 334, "<Common><BackgroundColor>" },
    { 335, "<Common><ShapeName>" },
    { 336, "<Common><NonPrintElement>" },
    { 338, "<Common><IsPrintVariant>" },
    { 339, "<Common><PrintAsInstruct>" },
    { 343, "<Standard><Thickness>" },
    { 344, "<Standard><Kind>" },
    { 345, "<Standard><VisualLine>" },
    { 346, "<Standard><Radius>" },
    { 347, "<Standard><LineColor>" },
    { 348, "<Standard><FillColor>" },
    { 349, "<Standard><Right>" },
    { 350, "<Standard><Bottom>" },
};

// 351 follows 350 directly, so the table above cannot grow by simply counting on.
constexpr XmlTagEntry kShapeExtraTags[] = {
    { XML_ID_CIRCLE, "<Standard><Circle>" },
};

// Serves as the extra part of PrintTagTable, whose first part is empty. The ids run without a gap
// to 377, so the table's index has 378 slots, of which the first 360 stay null.
constexpr XmlTagEntry kPrintTags[] = {
    { 360, "<PortKind>" },
    { 361, "<LabelCount>" },
    { 362, "<Copies>" },
    { 363, "<DirectionCode>" },
    { 364, "<PageDir>" },
    { 365, "<Compressed>" },
    { 366, "<PrintMode>" },
    { 367, "<MaxLength>" },
    { 368, "<OutPaperSensor>" },
    { 369, "<PrintKind>" },
    { 370, "<SaveLabelCount>" },
    { 371, "<SaveCopies>" },
    { 372, "<UsbDevicePath>" },
    { 373, "<Ip>" },
    { 374, "<TcpPort>" },
    { 375, "<ComPort>" },
    { 376, "<BaudRate>" },
    { 377, "<Parity>" },
};

// The order is that of the search, not of the enum values: the preview, kind 21, comes second.
// Where a number belongs it goes into the second step, so label 2 is Label, then Label2. XML names
// depend on case, so DataSource and Datasource in one entry are two different names.
constexpr XmlNodeEntry kNodes[] = {
    { XML_NODE_ROOT, "<Tovik><Pellanor>" },
    { XML_NODE_PREVIEW, "<Preview>" },
    { XML_NODE_LABEL, "<Label><Label?>" },
    { XML_NODE_PAGE, "<PageAttribute>" },
    { XML_NODE_PRINT, "<PrintAttribute>" },
    { XML_NODE_COMPONENT, "<Component><Component?>" },
    { XML_NODE_DATASOURCE, "<DataSource><Datasource?>" },
    { XML_NODE_TEXT, "<Text>" },
    { XML_NODE_CODEBAR, "<Codebar>" },
    { XML_NODE_PICTURE, "<Picture>" },
    { XML_NODE_SHAPE, "<Shape>" },
    { XML_NODE_LINE, "<Line>" },
    { XML_NODE_OBJECT, "<Object>" },
    { XML_NODE_SCREEN, "<Screen>" },
    { XML_NODE_SERIAL, "<Serial>" },
    { XML_NODE_DATE, "<Date>" },
    { XML_NODE_TIME, "<Time>" },
    { XML_NODE_DATABASE, "<Database>" },
    { XML_NODE_AICODE, "<Ai>" },
    { XML_NODE_EXCEL, "<Excel>" },
};

// Searched after the table above, so a kind standing in both would get its text from there. With
// these two, every kind of the enum but XML_NODE_NONE has a text.
constexpr XmlNodeEntry kExtraNodes[] = {
    { XML_NODE_KEYBOARD, "<Keyboard>" },
    { XML_NODE_KIND12, "<Kind12>" },
};

// A name alone does not settle the kind, as Type has two values here and Shape three. Shape with
// Ellipse, for example, is id 4.
constexpr KindAttribEntry kKindAttribs[] = {
    { KIND_ATTRIB_ONE_DIMENSIONAL, "Type", "One-Dimensional" },
    { KIND_ATTRIB_TWO_DIMENSIONAL, "Type", "Two-Dimensional" },
    { KIND_ATTRIB_RECTANGLE, "Shape", "Rectangle" },
    { KIND_ATTRIB_ELLIPSE, "Shape", "Ellipse" },
    { KIND_ATTRIB_LINE, "Shape", "Line" },
};

} // namespace

// The extern declarations in the header let other units use these constants; a const at namespace
// scope would otherwise stay private to this one. Pass these objects themselves, not copies: the
// index knows a table by its address, and a copy is searched entry by entry.
const XmlTagTable PageTagTable { "PageTagTable", kPageTags, kPageExtraTags };
const XmlTagTable DataSourceTagTable { "DataSourceTagTable", kDataSourceTags, kDataSourceExtraTags };
const XmlTagTable TextTagTable { "TextTagTable", kTextTags, {} };
const XmlTagTable CodebarTagTable { "CodebarTagTable", kCodebarTags, {} };
const XmlTagTable PictureTagTable { "PictureTagTable", kPictureTags, {} };
const XmlTagTable ShapeTagTable { "ShapeTagTable", kShapeTags, kShapeExtraTags };
// Here the first part is the empty one, so code that walks a table has to visit both parts to see
// the print settings.
const XmlTagTable PrintTagTable { "PrintTagTable", {}, kPrintTags };

std::span<const XmlTagTable* const> AllXmlTagTables()
{
    // A new table has to be added here, and the count raised, to be indexed. One left out is still
    // searched by FindXmlTagIn, through its loop.
    static const std::array<const XmlTagTable*, 7> tables { &PageTagTable, &DataSourceTagTable, &TextTagTable,
        &CodebarTagTable, &PictureTagTable, &ShapeTagTable, &PrintTagTable };
    // The span refers to the array, which is static so that it outlives the call.
    return tables;
}

namespace {

// Every table's entries by id, for the lookup of each field.
class TagIndex {
public:
    // Builds one vector per table in which the id is the position, so a lookup is one access
    // instead of a walk. The price is a slot for every id up to the table's highest: the data
    // source table takes 356 slots for its 81 entries.
    TagIndex()
    {
        for (const XmlTagTable* table : AllXmlTagTables()) {
            // Makes the table's vector even if no entry follows, so that Of can tell a known table
            // without the id from an unknown table.
            std::vector<const XmlTagEntry*>& byId = byTable_[table];
            // The established entries go in first, which gives them precedence over an extra one
            // with the same id.
            for (const auto part : { table->entries, table->extraEntries })
                for (const XmlTagEntry& entry : part) {
                    // A negative id would become a huge position in the cast below.
                    if (entry.id < 0)
                        continue;
                    const auto at = static_cast<std::size_t>(entry.id);
                    // Grows just far enough for this id, and new slots are null. Id 77 as the
                    // first entry makes 78 slots, of which 0 to 76 stay null.
                    if (byId.size() <= at)
                        byId.resize(at + 1);
                    if (!byId[at])
                        byId[at] = &entry; // the first of an id, as a search finds it
                }
        }
    }
    // Null when the table is not one of them.
    const std::vector<const XmlTagEntry*>* Of(const XmlTagTable& table) const
    {
        const auto found = byTable_.find(&table);
        return found == byTable_.end() ? nullptr : &found->second;
    }

private:
    // The entry pointers lead into the constant arrays above, so what a lookup hands out stays
    // valid to the program's end.
    std::map<const XmlTagTable*, std::vector<const XmlTagEntry*>> byTable_;
};

} // namespace

// The page table's highest id is 352. There 60 gives the MultiLabel entry, 64 falls on a null
// slot, and 353 lies past the last slot, so the latter two give null.
const XmlTagEntry* FindXmlTagIn(const XmlTagTable& table, std::int32_t id)
{
    // Built at the first call, once even if several threads arrive together. Later calls just read
    // it, so they need no lock.
    static const TagIndex index;
    // A known table without the id ends here with null and does not go on to the loop.
    if (const std::vector<const XmlTagEntry*>* byId = index.Of(table))
        return id >= 0 && static_cast<std::size_t>(id) < byId->size() ? (*byId)[static_cast<std::size_t>(id)] : nullptr;
    // Reached for a table that AllXmlTagTables does not list. The parts are walked in the index's
    // order, so an id standing twice gives the same entry either way.
    for (const auto part : { table.entries, table.extraEntries })
        for (const XmlTagEntry& entry : part)
            if (entry.id == id)
                return &entry;
    return nullptr;
}

const std::span<const XmlNodeEntry> XmlNodeTable { kNodes };
const std::span<const XmlNodeEntry> XmlExtraNodeTable { kExtraNodes };

// The text comes back with its question mark still in it; putting in the number is up to the
// caller.
const char* XmlNodeText(XmlNodeKind kind)
{
    for (const auto part : { XmlNodeTable, XmlExtraNodeTable })
        for (const XmlNodeEntry& entry : part)
            if (entry.kind == kind)
                return entry.text;
    // Reached for XML_NODE_NONE and for a value the enum skips, such as 11.
    return nullptr;
}

const std::span<const KindAttribEntry> KindAttribTable { kKindAttribs };

const KindAttribEntry* FindKindAttrib(std::int32_t id)
{
    for (const KindAttribEntry& entry : KindAttribTable)
        if (entry.id == id)
            return &entry;
    return nullptr;
}

// The way back from a document's text to an id. Both strings must be non-null and zero-terminated
// for strcmp, and case counts: "rectangle" finds nothing.
const KindAttribEntry* FindKindAttribByValue(const char* name, const char* value)
{
    // Both parts have to fit, so Ellipse under the name Type does not pass for a shape.
    for (const KindAttribEntry& entry : KindAttribTable)
        if (std::strcmp(entry.name, name) == 0 && std::strcmp(entry.value, value) == 0)
            return &entry;
    return nullptr;
}

} // namespace pellanor
