#pragma once
// The attribute records of the label components: fixed-size, byte-exact
// structs that the component engine keeps per component, the component
// managers copy, and binary label files store whole. Offsets and sizes are
// fixed (checked below); bytes that no field names belong to the engine and
// are carried along unchanged (the EngineNNNN arrays, named by their offset).
//
// Units: positions and sizes in millimetres from the label's top-left corner,
// angles in radians (counter-clockwise on the label as seen), colours as
// 0x00BBGGRR. Wide texts are UTF-16 (char16_t), zero-terminated inside their
// field; use common/text/wide_field.h to read and write them.
#include <bit>
#include <cstddef>
#include <cstdint>

namespace pellanor {

static_assert(std::endian::native == std::endian::little, "records are stored little-endian as held in memory");
static_assert(sizeof(float) == 4);

// The kind of a component as the engine reports it; also the tag of a
// component record in the binary label stream.
enum ComponentKind : std::int32_t {
    KIND_NONE = 0,
    KIND_TEXT = 0x20002,
    KIND_CODEBAR = 0x20003,
    KIND_LINE = 0x20004,
    KIND_BOX = 0x20005,
    KIND_ELLIPSE = 0x20006,
    KIND_PICTURE = 0x20007,
    KIND_RFID = 0x20009,
};

// A colour value meaning "nothing drawn" (no fill, transparent background).
inline constexpr std::int32_t kNoColor = -1;

// The Windows LOGFONTW layout (92 bytes): font of a text and of a barcode's
// human-readable line. lfHeight holds the font size in points (positive);
// lfWeight 400 is regular, 700 bold.
struct LOGFONTW {
    std::int32_t lfHeight;
    std::int32_t lfWidth;
    std::int32_t lfEscapement;
    std::int32_t lfOrientation;
    std::int32_t lfWeight;
    std::uint8_t lfItalic;
    std::uint8_t lfUnderline;
    std::uint8_t lfStrikeOut;
    std::uint8_t lfCharSet;
    std::uint8_t lfOutPrecision;
    std::uint8_t lfClipPrecision;
    std::uint8_t lfQuality;
    std::uint8_t lfPitchAndFamily;
    char16_t lfFaceName[32];
};
static_assert(sizeof(LOGFONTW) == 92);
static_assert(offsetof(LOGFONTW, lfWeight) == 16);
static_assert(offsetof(LOGFONTW, lfItalic) == 20);
static_assert(offsetof(LOGFONTW, lfPitchAndFamily) == 27);
static_assert(offsetof(LOGFONTW, lfFaceName) == 28);

// The geometry head shared by every record (at offset 0, in the text record
// at 204). Left/Top is the top-left corner of the unrotated frame, the
// component turns by Angle about its centre. For a line, Left/Top is its
// start point and SecondX/SecondY its end point.
struct CommonHead {
    float Left;
    float Top;
    float CenterX;
    float CenterY;
    float Width;
    float Height;
    float Angle;
    std::int32_t FrontColor;
    std::int32_t BackgroundColor;
    char16_t Name[80]; // TextName, CodebarName, ObjName or ShapeName
    std::int32_t NonPrintElement;
    std::int32_t IsPrintVariant;
    std::int32_t PrintAsInstruct;
    float SecondX; // right edge (text) or end point x (line)
    float SecondY; // bottom edge (text) or end point y (line)
};
static_assert(sizeof(CommonHead) == 216);
static_assert(offsetof(CommonHead, Left) == 0);
static_assert(offsetof(CommonHead, Top) == 4);
static_assert(offsetof(CommonHead, CenterX) == 8);
static_assert(offsetof(CommonHead, CenterY) == 12);
static_assert(offsetof(CommonHead, Width) == 16);
static_assert(offsetof(CommonHead, Height) == 20);
static_assert(offsetof(CommonHead, Angle) == 24);
static_assert(offsetof(CommonHead, FrontColor) == 28);
static_assert(offsetof(CommonHead, BackgroundColor) == 32);
static_assert(offsetof(CommonHead, Name) == 36);
static_assert(offsetof(CommonHead, NonPrintElement) == 196);
static_assert(offsetof(CommonHead, IsPrintVariant) == 200);
static_assert(offsetof(CommonHead, PrintAsInstruct) == 204);
static_assert(offsetof(CommonHead, SecondX) == 208);
static_assert(offsetof(CommonHead, SecondY) == 212);

// Settings of a text or barcode printed as a variable of a print template.
struct PrintVariableGroup {
    std::int32_t IsCutVar;
    std::int32_t VarStartBit;
    std::int32_t VarLength;
    std::int32_t PrintVariantKind;
    std::int32_t DtVariantShiftDir;
    std::int32_t DtVariantYearShift;
    std::int32_t DtVariantMonthShift;
    std::int32_t DtVariantDayShift;
    std::int32_t VariantUseUtf8;
    std::int32_t VariantOrder;
    std::int32_t VariantIsAssociation;
};
static_assert(sizeof(PrintVariableGroup) == 44);
static_assert(offsetof(PrintVariableGroup, PrintVariantKind) == 12);
static_assert(offsetof(PrintVariableGroup, VariantIsAssociation) == 40);

// Horizontal alignment of the lines of a text (TextStyleBlock::HoriAlign).
enum TextHoriAlign : std::int32_t { TEXT_ALIGN_LEFT = 0, TEXT_ALIGN_CENTER = 1, TEXT_ALIGN_RIGHT = 2 };

// The style group of a text, edited in place by the text style pages.
struct TextStyleBlock {
    std::int32_t Style;
    std::int32_t SizeType;
    std::int32_t AutoSize;
    std::int32_t HoriAlign;
    std::int32_t VertAlign;
    std::int32_t MinFontSize;
    std::int32_t MaxFontSize;
    float MinScale;
    float MaxSacle;
    std::int32_t VerPosition;
    std::int32_t HorPosition;
    std::int32_t Mirror;
    std::int32_t Inverse;
};
static_assert(sizeof(TextStyleBlock) == 52);
static_assert(offsetof(TextStyleBlock, HoriAlign) == 12);
static_assert(offsetof(TextStyleBlock, MaxSacle) == 32);
static_assert(offsetof(TextStyleBlock, Inverse) == 48);

struct TextAttribBlock {
    float LfWidth;
    float StandardWidth;
    float AveCharWidth;
    std::int32_t FontHeight;
    std::uint8_t Engine0016[44];
    LOGFONTW LogFont;
    TextStyleBlock Style;
    CommonHead Common;
    std::uint8_t Engine0420[4];
    PrintVariableGroup PrintVariable;
    std::uint8_t Engine0468[1504];
    std::int32_t IsBitmapFont;
    std::int32_t BitmapDots;
    std::int32_t BitmapScale;
    float FontSize; // points; the layout size (LogFont.lfHeight is its rounded value)
    std::uint8_t Engine1988[28];
    char16_t BitmapFontName[64];
    std::uint8_t Engine2144[1408];
};
static_assert(sizeof(TextAttribBlock) == 3552);
static_assert(offsetof(TextAttribBlock, LfWidth) == 0);
static_assert(offsetof(TextAttribBlock, StandardWidth) == 4);
static_assert(offsetof(TextAttribBlock, AveCharWidth) == 8);
static_assert(offsetof(TextAttribBlock, FontHeight) == 12);
static_assert(offsetof(TextAttribBlock, LogFont) == 60);
static_assert(offsetof(TextAttribBlock, Style) == 152);
static_assert(offsetof(TextAttribBlock, Common) == 204);
static_assert(offsetof(TextAttribBlock, Common) + offsetof(CommonHead, Angle) == 228);
static_assert(offsetof(TextAttribBlock, Common) + offsetof(CommonHead, Name) == 240);
static_assert(offsetof(TextAttribBlock, Common) + offsetof(CommonHead, IsPrintVariant) == 404);
static_assert(offsetof(TextAttribBlock, Common) + offsetof(CommonHead, PrintAsInstruct) == 408);
static_assert(offsetof(TextAttribBlock, Common) + offsetof(CommonHead, SecondY) == 416);
static_assert(offsetof(TextAttribBlock, PrintVariable) == 424);
static_assert(offsetof(TextAttribBlock, IsBitmapFont) == 1972);
static_assert(offsetof(TextAttribBlock, BitmapDots) == 1976);
static_assert(offsetof(TextAttribBlock, BitmapScale) == 1980);
static_assert(offsetof(TextAttribBlock, FontSize) == 1984);
static_assert(offsetof(TextAttribBlock, BitmapFontName) == 2016);

// The barcode's settings in the numbering of the Zint barcode library.
struct ZintSettings {
    std::int32_t symbology;
    std::int32_t height;
    std::int32_t whitespace_width;
    std::int32_t border_width;
    std::int32_t output_options;
    char fgcolour[10];
    char bgcolour[10];
    float scale;
    std::int32_t option_1;
    std::int32_t option_2;
    std::int32_t option_3;
    std::int32_t show_hrt;
    std::int32_t input_mode;
};
static_assert(sizeof(ZintSettings) == 64);
static_assert(offsetof(ZintSettings, fgcolour) == 20);
static_assert(offsetof(ZintSettings, bgcolour) == 30);
static_assert(offsetof(ZintSettings, scale) == 40);
static_assert(offsetof(ZintSettings, input_mode) == 60);

struct CodebarAttribBlock {
    CommonHead Common;
    std::uint8_t Engine0216[4];
    PrintVariableGroup PrintVariable;
    std::uint8_t Engine0264[1504];
    std::int32_t Type;
    std::int32_t FontSize;
    float Width;
    float Rotation;
    char16_t FontName[64];
    float StandardWidth;
    float AveCharWidth;
    float UintWidth;
    float UintHeight;
    float BarWidth;
    float BarHeight;
    std::uint8_t Engine1936[32];
    ZintSettings Zint;
    LOGFONTW LogFont;
    std::int32_t Placement;
    std::int32_t Align;
    float Ver;
    float Hor;
    std::uint8_t Engine2140[1560];
};
static_assert(sizeof(CodebarAttribBlock) == 3700);
static_assert(offsetof(CodebarAttribBlock, Common) == 0);
static_assert(offsetof(CodebarAttribBlock, PrintVariable) == 220);
static_assert(offsetof(CodebarAttribBlock, PrintVariable) + offsetof(PrintVariableGroup, VariantOrder) == 256);
static_assert(offsetof(CodebarAttribBlock, Type) == 1768);
static_assert(offsetof(CodebarAttribBlock, FontSize) == 1772);
static_assert(offsetof(CodebarAttribBlock, Width) == 1776);
static_assert(offsetof(CodebarAttribBlock, Rotation) == 1780);
static_assert(offsetof(CodebarAttribBlock, FontName) == 1784);
static_assert(offsetof(CodebarAttribBlock, StandardWidth) == 1912);
static_assert(offsetof(CodebarAttribBlock, AveCharWidth) == 1916);
static_assert(offsetof(CodebarAttribBlock, UintWidth) == 1920);
static_assert(offsetof(CodebarAttribBlock, UintHeight) == 1924);
static_assert(offsetof(CodebarAttribBlock, BarWidth) == 1928);
static_assert(offsetof(CodebarAttribBlock, BarHeight) == 1932);
static_assert(offsetof(CodebarAttribBlock, Zint) == 1968);
static_assert(offsetof(CodebarAttribBlock, Zint) + offsetof(ZintSettings, fgcolour) == 1988);
static_assert(offsetof(CodebarAttribBlock, Zint) + offsetof(ZintSettings, bgcolour) == 1998);
static_assert(offsetof(CodebarAttribBlock, Zint) + offsetof(ZintSettings, scale) == 2008);
static_assert(offsetof(CodebarAttribBlock, Zint) + offsetof(ZintSettings, show_hrt) == 2024);
static_assert(offsetof(CodebarAttribBlock, Zint) + offsetof(ZintSettings, input_mode) == 2028);
static_assert(offsetof(CodebarAttribBlock, LogFont) == 2032);
static_assert(offsetof(CodebarAttribBlock, Placement) == 2124);
static_assert(offsetof(CodebarAttribBlock, Align) == 2128);
static_assert(offsetof(CodebarAttribBlock, Ver) == 2132);
static_assert(offsetof(CodebarAttribBlock, Hor) == 2136);

struct PictureAttribBlock {
    CommonHead Common;
    std::uint8_t Engine0216[1552];
    std::int32_t PictureSize;
    std::int32_t OrginalWidth;
    std::int32_t OrginalHeight;
    std::int32_t BitsPerPixel;
    std::int32_t PictureSource;
    std::int32_t DataSource;
    std::int32_t ShowColor;
    std::int32_t ScaleMode;
    float YScale;
    float XScale;
    std::int32_t LockXY;
    std::uint8_t Engine1812[36];
    char16_t FileName[256];
    std::int32_t Brightness;
    std::int32_t Chrominance;
    std::int32_t Saturation;
    std::int32_t Contrast;
    std::int32_t HoriMirror;
    std::int32_t VertMirror;
    std::uint8_t Engine2384[40];
    std::int32_t Repeat;
    std::int32_t RepeatWidth;
    std::int32_t RepeatHeight;
    std::uint8_t Engine2436[1564];
};
static_assert(sizeof(PictureAttribBlock) == 4000);
static_assert(offsetof(PictureAttribBlock, PictureSize) == 1768);
static_assert(offsetof(PictureAttribBlock, OrginalWidth) == 1772);
static_assert(offsetof(PictureAttribBlock, OrginalHeight) == 1776);
static_assert(offsetof(PictureAttribBlock, BitsPerPixel) == 1780);
static_assert(offsetof(PictureAttribBlock, PictureSource) == 1784);
static_assert(offsetof(PictureAttribBlock, DataSource) == 1788);
static_assert(offsetof(PictureAttribBlock, ShowColor) == 1792);
static_assert(offsetof(PictureAttribBlock, ScaleMode) == 1796);
static_assert(offsetof(PictureAttribBlock, YScale) == 1800);
static_assert(offsetof(PictureAttribBlock, XScale) == 1804);
static_assert(offsetof(PictureAttribBlock, LockXY) == 1808);
static_assert(offsetof(PictureAttribBlock, FileName) == 1848);
static_assert(offsetof(PictureAttribBlock, Brightness) == 2360);
static_assert(offsetof(PictureAttribBlock, Chrominance) == 2364);
static_assert(offsetof(PictureAttribBlock, Saturation) == 2368);
static_assert(offsetof(PictureAttribBlock, Contrast) == 2372);
static_assert(offsetof(PictureAttribBlock, HoriMirror) == 2376);
static_assert(offsetof(PictureAttribBlock, VertMirror) == 2380);
static_assert(offsetof(PictureAttribBlock, Repeat) == 2424);
static_assert(offsetof(PictureAttribBlock, RepeatWidth) == 2428);
static_assert(offsetof(PictureAttribBlock, RepeatHeight) == 2432);

// Dash setting of a line (LineAttribBlock::VisualLine).
enum LineDash : std::int32_t { LINE_SOLID = 0, LINE_DASH = 1, LINE_DOT = 2, LINE_DASH_DOT = 3 };

// A line: Common.Left/Top is its start point, its end point is held twice,
// in Common.SecondX/SecondY and in Right/Bottom; Common.Width is its length,
// Common.Height its thickness and Common.Angle its direction.
struct LineAttribBlock {
    CommonHead Common;
    std::uint8_t Engine0216[1552];
    float Thickness;
    float Right;
    float Bottom;
    std::int32_t LineColor;
    std::uint8_t Engine1784[40];
    std::int32_t VisualLine;
    std::uint8_t Engine1828[3148];
};
static_assert(sizeof(LineAttribBlock) == 4976);
static_assert(offsetof(LineAttribBlock, Thickness) == 1768);
static_assert(offsetof(LineAttribBlock, Right) == 1772);
static_assert(offsetof(LineAttribBlock, Bottom) == 1776);
static_assert(offsetof(LineAttribBlock, LineColor) == 1780);
static_assert(offsetof(LineAttribBlock, VisualLine) == 1824);

struct BoxAttribBlock {
    CommonHead Common;
    std::uint8_t Engine0216[1552];
    float Thickness;
    float Radius;
    std::int32_t LineColor;
    std::int32_t FillColor; // kNoColor: not filled
    std::uint8_t Engine1784[3196];
};
static_assert(sizeof(BoxAttribBlock) == 4980);
static_assert(offsetof(BoxAttribBlock, Thickness) == 1768);
static_assert(offsetof(BoxAttribBlock, Radius) == 1772);
static_assert(offsetof(BoxAttribBlock, LineColor) == 1776);
static_assert(offsetof(BoxAttribBlock, FillColor) == 1780);

// The box layout with the circle flag at 216.
struct EllipseAttribBlock {
    CommonHead Common;
    std::int32_t Circle; // 1: drawn as a circle
    std::uint8_t Engine0220[1548];
    float Thickness;
    float Radius;
    std::int32_t LineColor;
    std::int32_t FillColor;
    std::uint8_t Engine1784[3196];
};
static_assert(sizeof(EllipseAttribBlock) == 4980);
static_assert(offsetof(EllipseAttribBlock, Circle) == 216);
static_assert(offsetof(EllipseAttribBlock, Thickness) == 1768);
static_assert(offsetof(EllipseAttribBlock, Radius) == 1772);
static_assert(offsetof(EllipseAttribBlock, LineColor) == 1776);
static_assert(offsetof(EllipseAttribBlock, FillColor) == 1780);

// RFID data for the printer's writer. Only ShowContent is read by the
// program; the geometry head at 0 is the engine's own choice.
struct RfidAttribBlock {
    CommonHead Common;
    std::uint8_t Engine0216[1644];
    std::int32_t ShowContent;
    std::uint8_t Engine1864[1576];
};
static_assert(sizeof(RfidAttribBlock) == 3440);
static_assert(offsetof(RfidAttribBlock, ShowContent) == 1860);

// The picture component's own record of where its image comes from (not the
// engine's). The two pointer words are 32-bit slots that mean nothing in a
// stored record; the manager keeps the live image bytes and database record
// beside it.
struct PictureSourceBlock {
    std::int32_t PictureFrom; // 0: the image bytes are embedded in the label file
    char16_t FileName[256];
    std::int32_t Size; // number of image bytes, 0 when none
    std::uint32_t Data; // slot of the image-bytes pointer
    std::uint32_t DatabaseSlot; // slot of the database source pointer
};
static_assert(sizeof(PictureSourceBlock) == 528);
static_assert(offsetof(PictureSourceBlock, FileName) == 4);
static_assert(offsetof(PictureSourceBlock, Size) == 516);
static_assert(offsetof(PictureSourceBlock, Data) == 520);
static_assert(offsetof(PictureSourceBlock, DatabaseSlot) == 524);

// The record of each kind and its kind code, for code that handles records
// generically (engine, label stream).
template <typename Record>
inline constexpr ComponentKind kKindOfRecord = KIND_NONE;
template <>
inline constexpr ComponentKind kKindOfRecord<TextAttribBlock> = KIND_TEXT;
template <>
inline constexpr ComponentKind kKindOfRecord<CodebarAttribBlock> = KIND_CODEBAR;
template <>
inline constexpr ComponentKind kKindOfRecord<LineAttribBlock> = KIND_LINE;
template <>
inline constexpr ComponentKind kKindOfRecord<BoxAttribBlock> = KIND_BOX;
template <>
inline constexpr ComponentKind kKindOfRecord<EllipseAttribBlock> = KIND_ELLIPSE;
template <>
inline constexpr ComponentKind kKindOfRecord<PictureAttribBlock> = KIND_PICTURE;
template <>
inline constexpr ComponentKind kKindOfRecord<RfidAttribBlock> = KIND_RFID;
// The kind codes are the tags of the records in label files.
static_assert(kKindOfRecord<TextAttribBlock> == 0x20002);
static_assert(kKindOfRecord<CodebarAttribBlock> == 0x20003);
static_assert(kKindOfRecord<LineAttribBlock> == 0x20004);
static_assert(kKindOfRecord<BoxAttribBlock> == 0x20005);
static_assert(kKindOfRecord<EllipseAttribBlock> == 0x20006);
static_assert(kKindOfRecord<PictureAttribBlock> == 0x20007);
static_assert(kKindOfRecord<RfidAttribBlock> == 0x20009);

// Size in bytes of the record of a kind; 0 for an unknown kind.
std::size_t AttribRecordSize(std::int32_t kind);

// The engine's default records of a new component, placed at (x, y) mm.
// Everything not named here is zero.
TextAttribBlock DefaultTextAttrib(float x, float y);
CodebarAttribBlock DefaultCodebarAttrib(float x, float y);
LineAttribBlock DefaultLineAttrib(float x, float y);
BoxAttribBlock DefaultBoxAttrib(float x, float y);
EllipseAttribBlock DefaultEllipseAttrib(float x, float y);
PictureAttribBlock DefaultPictureAttrib(float x, float y);
RfidAttribBlock DefaultRfidAttrib(float x, float y);

// Default face of texts and human-readable lines.
inline constexpr char16_t kDefaultFontFace[] = u"DejaVu Sans";

} // namespace pellanor
