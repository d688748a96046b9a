/*
 * Builds filled-in label records for tests that write the XML form and read it back, where the
 * results are compared byte by byte. Each component sample starts from the default record of its
 * kind, overwrites fields with recognisable values through shared fill helpers, and is wrapped in
 * a LabelXmlComponent. SampleLabel joins one of each with a page, page pictures, print settings
 * and connections. Samples are returned by value, so a test may alter its copy without touching
 * another's. Tests name some of these numbers and positions literally, so a change here may need
 * one there.
 */
#include "tests/model/xml/label_fixtures.h"

#include "common/text/wide_field.h"

#include <cstring>

namespace labelxml_test {

using namespace pellanor;

namespace {

// N is deduced from the array itself, so the capacity passed on is the field's own, counted in
// char16_t and not in bytes.
template <std::size_t N>
void Put(char16_t (&field)[N], std::u16string_view text)
{
    WriteWideField(field, N, text);
}

// Only the four position values move with base, which keeps the components apart: with 5 the
// barcode's Left is 6.5, with 40 the line's is 41.5. SecondX and SecondY are not touched here;
// SampleLine sets them itself.
void FillHead(CommonHead& head, float base)
{
    head.Left = base + 1.5f;
    head.Top = base + 2.25f;
    head.CenterX = base + 10.5f;
    head.CenterY = base + 11.75f;
    head.Width = 20.5f;
    head.Height = 8.125f;
    // Kept to six decimals, because the tests expect a number such as LabelSizeWidth in the form
    // 72.500000. The positions and sizes above are multiples of one eighth and survive such text
    // bit for bit.
    head.Angle = 1.570796f;
    head.FrontColor = 0x00112233;
    head.BackgroundColor = kNoColor;
    Put(head.Name, u"组件 name");
    head.NonPrintElement = 1;
    head.IsPrintVariant = 1;
    head.PrintAsInstruct = 1;
}

// The values run from 1 to 11 without a repeat, so two fields swapped between writing and reading
// show up as a difference.
void FillPrintVariable(PrintVariableGroup& group)
{
    group.IsCutVar = 1;
    group.VarStartBit = 2;
    group.VarLength = 3;
    group.PrintVariantKind = 4;
    group.DtVariantShiftDir = 5;
    group.DtVariantYearShift = 6;
    group.DtVariantMonthShift = 7;
    group.DtVariantDayShift = 8;
    group.VariantUseUtf8 = 9;
    group.VariantOrder = 10;
    group.VariantIsAssociation = 11;
}

// Used by both the text and the barcode sample. The lfHeight of 14 differs from the text sample's
// FontHeight of 18, so neither can pass for the other.
void FillLogFont(LOGFONTW& font)
{
    font.lfHeight = 14;
    font.lfWidth = 6;
    font.lfEscapement = 900;
    font.lfOrientation = 450;
    font.lfWeight = 700;
    font.lfItalic = 1;
    font.lfUnderline = 1;
    font.lfStrikeOut = 1;
    font.lfCharSet = 134;
    font.lfOutPrecision = 3;
    font.lfClipPrecision = 2;
    font.lfQuality = 5;
    font.lfPitchAndFamily = 49;
    Put(font.lfFaceName, u"WenQuanYi Micro Hei");
}

// Sub must be the sub-record type that belongs to the source's kind, since the pointer from Get is
// dereferenced at once. The cases in EverySourceKind pair the two.
template <class Sub>
Sub& SubOf(DataSource& source)
{
    return *source.Get<Sub>();
}

// EverySourceKind passes kind * 100 as the seed, so the number ranges of two kinds never meet:
// kind 9 gets 900 to 919, kind 10 gets 1000 to 1019. A value that turns up in the wrong source can
// be traced to where it came from.
void FillCommon(DataSourceRecord& record, int seed)
{
    int32_t* first = &record.TrimLeftSpace;
    for (int i = 0; i < 20; ++i)
        first[i] = seed + i;
    // For kind 9 this is 2700. With seeds from 700 to 1600 the result is at least 2100, above the
    // highest counter of 1619.
    record.FieldId = seed * 3;
    Put(record.SharedComponentName, u"共享");
    Put(record.ObjContent, u"示例 content ¥");
    Put(record.FillChar, u"0");
    Put(record.Prefix, u"前");
    Put(record.Suffix, u"kg");
}

} // namespace

// The list is in ascending order of kind, and the document numbers sources from 1. Kind 9 is
// therefore the third entry, which a test looks up as Datasource3.
DataSourceList EverySourceKind()
{
    DataSourceList list;
    for (int32_t kind = kFirstDsKind; kind <= kLastDsKind; ++kind) {
        DataSource source(kind);
        FillCommon(source.Record(), kind * 100);
        switch (kind) {
        case DSKIND_SCREEN: Put(SubOf<ScreenStruct>(source).String, u"固定文字\nline two"); break;
        case DSKIND_DATABASE: {
            auto& db = SubOf<DatabaseStruct>(source);
            Put(db.DbAlias, u"Stock");
            db.DbType = DbKindText;
            Put(db.Source, u"/data/库存.csv");
            Put(db.DbName, u"db");
            Put(db.UsedTables, u"items;");
            Put(db.Condition, u"qty > 3");
            Put(db.SqlString, u"Select * from items");
            Put(db.DbField, u"code");
            // Nine consecutive integers starting at Hdr become 40 to 48.
            int32_t* counters = &db.Hdr;
            for (int i = 0; i < 9; ++i)
                counters[i] = 40 + i;
            break;
        }
        case DSKIND_DATE: {
            auto& date = SubOf<DateStruct>(source);
            Put(date.DateType, u"yyyy-MM-dd");
            date.EnShift = 1;
            date.Shift = -3;
            date.ShiftUnit = 2;
            break;
        }
        case DSKIND_TIME: {
            auto& time = SubOf<TimeStruct>(source);
            Put(time.TimeType, u"hh:mm");
            time.EnShift = 1;
            time.Shift = 15;
            time.ShiftUnit = 1;
            break;
        }
        case DSKIND_OBJECT: {
            auto& object = SubOf<ObjectStruct>(source);
            Put(object.ObjectName, u"Text1");
            object.IncreaseDir = 1;
            object.IncreaseStep = 2;
            object.IsAutoReset = 1;
            object.ResetTh = 99;
            object.ResetOrginVal = 5;
            object.ChangeFreq = 3;
            break;
        }
        case DSKIND_KIND12: {
            // This kind is filled as raw bytes. Every 97th byte receives the low eight bits of its
            // own index (0, 0x61, 0xC2, 0x23 and so on), so a shifted or shortened copy no longer
            // matches.
            const auto bytes = source.SubRecordBytes();
            for (std::size_t i = 0; i < bytes.size(); i += 97)
                bytes[i] = std::byte(i & 0xFF);
            break;
        }
        case DSKIND_SERIAL: {
            auto& serial = SubOf<SerialStruct>(source);
            Put(serial.CurValue, u"A0099");
            Put(serial.ResetThStr, u"A9999");
            Put(serial.ResetValue, u"A0001");
            // Eight consecutive integers starting at IncreaseDir become 20 to 27.
            int32_t* counters = &serial.IncreaseDir;
            for (int i = 0; i < 8; ++i)
                counters[i] = 20 + i;
            break;
        }
        case DSKIND_AICODE: {
            auto& ai = SubOf<AiCodeStruct>(source);
            Put(ai.AiCode, u"(01)");
            Put(ai.Description, u"GTIN 全球贸易项目代码");
            Put(ai.Sample, u"09501101530003");
            break;
        }
        case DSKIND_KEYBOARD: {
            auto& keyboard = SubOf<KeyboardStruct>(source);
            Put(keyboard.Content, u"示例内容：12");
            Put(keyboard.Prompt, u"打印输入提示：批号");
            break;
        }
        case DSKIND_EXCEL: {
            auto& excel = SubOf<ExcelStruct>(source);
            Put(excel.ExcelPath, u"/data/book.xlsx");
            excel.ExcelX = 3;
            excel.ExcelY = 17;
            Put(excel.ExcelContent, u"单元格");
            break;
        }
        default: break;
        }
        // The source is moved into the list, so all filling has to happen before this line.
        list.push_back(std::move(source));
    }
    return list;
}

// Fields not set here stay as the default record has them. The round trip compares whole records,
// so a value put into a field the document does not carry would be lost and fail the comparison.
LabelXmlComponent SampleText()
{
    TextAttribBlock record = DefaultTextAttrib(0.0f, 0.0f);
    record.LfWidth = 1.25f;
    record.StandardWidth = 2.5f;
    record.AveCharWidth = 0.75f;
    record.FontHeight = 18;
    FillLogFont(record.LogFont);
    record.Style = { 7, 1, 0, 2, 1, 6, 48, 0.5f, 2.5f, 1, 2, 1, 1 };
    FillHead(record.Common, 0.0f);
    FillPrintVariable(record.PrintVariable);
    record.IsBitmapFont = 1;
    record.BitmapDots = 24;
    record.BitmapScale = 2;
    record.FontSize = 10.5f;
    Put(record.BitmapFontName, u"TSS24.BF2");
    LabelXmlComponent item;
    item.record = record;
    // Written to the document but not read back from there; the round-trip test expects the
    // content to come back empty.
    item.content = u"内容 content";
    item.sources = EverySourceKind();
    return item;
}

// The symbology is left to the caller, so a test can vary it while Type and the remaining fields
// stay the same.
LabelXmlComponent SampleCodebar(std::int32_t symbology)
{
    CodebarAttribBlock record = DefaultCodebarAttrib(0.0f, 0.0f);
    FillHead(record.Common, 5.0f);
    FillPrintVariable(record.PrintVariable);
    record.Type = 3;
    record.FontSize = 9;
    record.Width = 40.5f;
    record.Rotation = 3.141593f;
    Put(record.FontName, u"DejaVu Sans Mono");
    record.StandardWidth = 1.5f;
    record.AveCharWidth = 0.5f;
    record.UintWidth = 0.25f;
    record.UintHeight = 0.125f;
    record.BarWidth = 0.375f;
    record.BarHeight = 12.5f;
    record.Zint.symbology = symbology;
    record.Zint.height = 40;
    record.Zint.whitespace_width = 2;
    record.Zint.border_width = 1;
    record.Zint.output_options = 8;
    // Ten bytes: six digits, three explicit zeros and the literal's own terminator. Copying all
    // ten leaves none of the default colour's characters behind, which a byte comparison would
    // notice.
    std::memcpy(record.Zint.fgcolour, "102030\0\0\0", 10);
    std::memcpy(record.Zint.bgcolour, "FFFFFFFFF", 10); // nine characters and the terminator
    record.Zint.scale = 2.5f;
    record.Zint.option_1 = 4;
    record.Zint.option_2 = 5;
    record.Zint.option_3 = 6;
    record.Zint.show_hrt = 0;
    record.Zint.input_mode = 1;
    FillLogFont(record.LogFont);
    record.Placement = 1;
    record.Align = 2;
    record.Ver = 0.5f;
    record.Hor = -0.5f;
    LabelXmlComponent item;
    item.record = record;
    item.content = u"6901234567892";
    // A single screen source with the same digits as the content, in contrast to the text sample,
    // which carries all ten kinds.
    DataSource screen(DSKIND_SCREEN);
    Put(screen.Get<ScreenStruct>()->String, u"6901234567892");
    item.sources.push_back(std::move(screen));
    return item;
}

LabelXmlComponent SamplePicture()
{
    PictureAttribBlock record = DefaultPictureAttrib(0.0f, 0.0f);
    FillHead(record.Common, 9.0f);
    // Deliberately not the image's 300 bytes: this field travels as it stands, while
    // pictureSource.Size follows the bytes.
    record.PictureSize = 1234;
    record.OrginalWidth = 64;
    record.OrginalHeight = 32;
    record.BitsPerPixel = 24;
    record.PictureSource = 0;
    record.DataSource = 2;
    record.ShowColor = 1;
    record.ScaleMode = 3;
    record.YScale = 0.5f;
    record.XScale = 1.5f;
    record.LockXY = 1;
    record.Brightness = -20;
    record.Chrominance = 10;
    record.Saturation = 30;
    record.Contrast = 40;
    record.HoriMirror = 1;
    record.VertMirror = 1;
    record.Repeat = 1;
    record.RepeatWidth = 12;
    record.RepeatHeight = 7;
    LabelXmlComponent item;
    item.record = record;
    item.pictureSource.PictureFrom = 0;
    Put(item.pictureSource.FileName, u"/pictures/标志.png");
    // The cast keeps the low eight bits, so i = 36 gives 252 and i = 37 gives 3. As 7 is odd, the
    // first 256 steps produce each byte value once, zero included.
    for (int i = 0; i < 300; ++i)
        item.image.push_back(static_cast<std::uint8_t>(i * 7));
    // Must match the image, because the reader sets Size from the bytes it finds; another number
    // would fail the comparison.
    item.pictureSource.Size = static_cast<std::int32_t>(item.image.size());
    return item;
}

LabelXmlComponent SampleBox()
{
    BoxAttribBlock record = DefaultBoxAttrib(0.0f, 0.0f);
    FillHead(record.Common, 20.0f);
    record.Thickness = 0.5f;
    record.Radius = 2.0f;
    record.LineColor = 0x0000FF;
    // The box has no fill colour while the ellipse has a real one, so both forms of the field make
    // the round trip.
    record.FillColor = kNoColor;
    LabelXmlComponent item;
    item.record = record;
    return item;
}

LabelXmlComponent SampleEllipse()
{
    EllipseAttribBlock record = DefaultEllipseAttrib(0.0f, 0.0f);
    FillHead(record.Common, 30.0f);
    record.Circle = 1;
    record.Thickness = 0.75f;
    record.Radius = 1.0f;
    record.LineColor = 0x00FF00;
    record.FillColor = 0x808080;
    LabelXmlComponent item;
    item.record = record;
    return item;
}

LabelXmlComponent SampleLine()
{
    LineAttribBlock record = DefaultLineAttrib(0.0f, 0.0f);
    FillHead(record.Common, 40.0f);
    record.Thickness = 0.25f;
    // Independent of the head: Left plus Width would be 41.5 + 20.5 = 62, not 60.5.
    record.Right = 60.5f;
    record.Bottom = 43.25f;
    // The reader sets SecondX from Right, as a test with only Right in the document shows. The two
    // ends must agree here or the record would come back changed.
    record.Common.SecondX = record.Right;
    record.Common.SecondY = record.Bottom;
    record.LineColor = 0x123456;
    record.VisualLine = LINE_DASH_DOT;
    LabelXmlComponent item;
    item.record = record;
    return item;
}

// Only alias differs between two such records; they are part of the label but do not come back
// from its XML document.
DbConnectionRecord SampleConnection(const char16_t* alias)
{
    DbConnectionRecord record = NewDbConnectionRecord();
    record.DbType = DbKindText;
    Put(record.DbAlias, std::u16string_view(alias));
    Put(record.Source, u"/data/stock.csv");
    Put(record.SqlString, u"Select * from stock");
    record.Reserved1[10] = 0x5A; // stored unchanged
    record.CurRecord = 4;
    return record;
}

LabelXmlData SampleLabel()
{
    LabelXmlData label;
    label.page = CPage().Attrib();
    // A reference into label, so the assignments below change the label itself.
    PageAttribBlock& page = label.page;
    page.LabelSizeWidth = 72.5f;
    page.LabelSizeHeight = 40.25f;
    page.DPI = 300;
    page.GapSize = 3;
    // A whole number on purpose: the document drops the fraction, so 2.5 would come back as 2.
    page.Offset = 2.0f;
    page.Radius = 1.5f;
    page.Rows = 2;
    page.Cols = 3;
    page.RowsSpace = 2.5f;
    page.LeftDis = 1.25f;
    page.HaveBackgroundImage = 1;
    page.HaveLeftLace = 1;
    page.BkImageLeftMargin = 1.0f;
    page.LeftLaceWidth = 4.5f;
    page.MultiLabel = 1;
    page.TwoPart = 1;
    page.CutterMode = 1;
    page.CutterNum = 5;
    page.PageSizeWidthPI = 100.0f;
    page.NotPrintBackgroundImage = 1;
    page.Rotate180 = 1;
    page.PrintWay = 1;
    page.NetPrintIp1 = 192;
    page.NetPrintIp4 = 77;
    page.NetPrintPort = 9100;
    label.pagePictures[PAGE_PICTURE_BACKGROUND] = { 1, 2, 3, 4, 5 };
    label.pagePictures[PAGE_PICTURE_LEFT] = std::vector<std::uint8_t>(100, 0xAB);
    // Both sizes have to equal the lengths of the vectors above, since the reader replaces them
    // with the real lengths.
    page.BackgroundImageSize = 5;
    page.LeftLaceSize = 100;

    PrintSettingsBlock settings = MakeDefaultPrintSettings();
    settings.portKind = PORT_NET;
    settings.copies = 3;
    settings.printKind = PRINT_TO_FILE;
    settings.ip = 0xC0A80105u;
    settings.parity = u'E';
    Put(settings.usbDevicePath, u"/dev/bus/usb/001/004");
    // The settings are optional in a label; without them no PrintAttribute node is written.
    label.printSettings = settings;

    // The order is fixed: tests look components up by number, with the text as Component1 and the
    // line as Component6.
    label.components.push_back(SampleText());
    label.components.push_back(SampleCodebar(58));
    label.components.push_back(SamplePicture());
    label.components.push_back(SampleBox());
    label.components.push_back(SampleEllipse());
    label.components.push_back(SampleLine());
    label.connections = { SampleConnection(u"Stock"), SampleConnection(u"Prices") };
    return label;
}

} // namespace labelxml_test
