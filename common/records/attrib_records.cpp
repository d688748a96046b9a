/*
 * Builds the starting record for each component kind and gives each kind's record size. Every
 * default begins with all bytes zero, then PlaceFrame sets geometry and colours, then the kind's
 * own fields follow. Only values that differ from zero need setting, though some zeros are written
 * out for clarity. Values held in two places, such as font sizes and line ends, are set together
 * and must stay equal.
 */
#include "common/records/attrib_records.h"

#include "common/text/wide_field.h"

#include <cstring>
#include <iterator>

namespace pellanor {

namespace {

template <typename Record>
Record Zeroed()
{
    Record record;
    // Clears the EngineNNNN arrays too, so no leftover memory reaches a file that stores the
    // record whole.
    std::memset(&record, 0, sizeof record);
    return record;
}

void PlaceFrame(CommonHead& head, float x, float y, float width, float height)
{
    head.Left = x;
    head.Top = y;
    head.Width = width;
    head.Height = height;
    // A barcode placed at x = 10 with width 30 gets its centre at 25.
    head.CenterX = x + width / 2;
    head.CenterY = y + height / 2;
    head.FrontColor = 0;
    // Has to be set explicitly, because the zero left by Zeroed would mean black.
    head.BackgroundColor = kNoColor;
}

// Expects a zeroed font: italic, underline and the other fields are left as they are.
void SetDefaultFont(LOGFONTW& font, int points)
{
    font.lfHeight = points;
    font.lfWeight = 400;
    WriteWideField(font.lfFaceName, std::size(font.lfFaceName), std::u16string_view(kDefaultFontFace));
}

} // namespace

std::size_t AttribRecordSize(std::int32_t kind)
{
    switch (kind) {
    case KIND_TEXT: return sizeof(TextAttribBlock);
    case KIND_CODEBAR: return sizeof(CodebarAttribBlock);
    case KIND_LINE: return sizeof(LineAttribBlock);
    case KIND_BOX: return sizeof(BoxAttribBlock);
    case KIND_ELLIPSE: return sizeof(EllipseAttribBlock);
    case KIND_PICTURE: return sizeof(PictureAttribBlock);
    case KIND_RFID: return sizeof(RfidAttribBlock);
    // KIND_NONE and the unused code 0x20008 also end here, so a caller must treat 0 as "no such
    // record" before using it as a length.
    default: return 0;
    }
}

TextAttribBlock DefaultTextAttrib(float x, float y)
{
    auto record = Zeroed<TextAttribBlock>();
    // The frame's size follows the content; the engine lays it out.
    PlaceFrame(record.Common, x, y, 0, 0);
    // The right and bottom edges coincide with the corner while the frame is still empty.
    record.Common.SecondX = x;
    record.Common.SecondY = y;
    SetDefaultFont(record.LogFont, 12);
    // The size is held three times, here, in FontSize and in LogFont.lfHeight, and all three start
    // at 12.
    record.FontHeight = 12;
    record.FontSize = 12.0f;
    record.Style.HoriAlign = TEXT_ALIGN_LEFT;
    record.Style.MinScale = 1.0f;
    record.Style.MaxSacle = 1.0f;
    record.BitmapScale = 1;
    return record;
}

CodebarAttribBlock DefaultCodebarAttrib(float x, float y)
{
    auto record = Zeroed<CodebarAttribBlock>();
    PlaceFrame(record.Common, x, y, 30.0f, 10.0f);
    record.FontSize = 8;
    WriteWideField(record.FontName, std::size(record.FontName), std::u16string_view(kDefaultFontFace));
    record.BarWidth = 0.25f;
    // Matches the frame height given to PlaceFrame above.
    record.BarHeight = 10.0f;
    record.Zint.symbology = 20; // Code 128
    record.Zint.height = 50;
    // Seven bytes copy the six digits and their terminating zero into the ten-byte field.
    std::memcpy(record.Zint.fgcolour, "000000", 7);
    std::memcpy(record.Zint.bgcolour, "FFFFFF", 7);
    record.Zint.scale = 1.0f;
    record.Zint.show_hrt = 1;
    SetDefaultFont(record.LogFont, 8);
    return record;
}

LineAttribBlock DefaultLineAttrib(float x, float y)
{
    auto record = Zeroed<LineAttribBlock>();
    const float length = 20.0f;
    const float thickness = 0.3f;
    PlaceFrame(record.Common, x, y, length, thickness);
    // PlaceFrame put the centre half a thickness lower, at y + 0.15; a line runs along y itself,
    // so its centre goes back there. A line at (5, 5) ends at (25, 5) with its centre at (15, 5).
    record.Common.CenterY = y;
    record.Common.SecondX = x + length;
    record.Common.SecondY = y;
    record.Thickness = thickness;
    record.Right = x + length;
    record.Bottom = y;
    record.LineColor = 0;
    record.VisualLine = LINE_SOLID;
    return record;
}

namespace {

// Boxes and ellipses start alike: 20 x 10 mm, a thin black outline, no fill.
template <typename Record>
Record DefaultOutlinedShape(float x, float y)
{
    auto record = Zeroed<Record>();
    PlaceFrame(record.Common, x, y, 20.0f, 10.0f);
    record.Thickness = 0.3f;
    record.LineColor = 0;
    record.FillColor = kNoColor;
    return record;
}

} // namespace

BoxAttribBlock DefaultBoxAttrib(float x, float y)
{
    return DefaultOutlinedShape<BoxAttribBlock>(x, y);
}

EllipseAttribBlock DefaultEllipseAttrib(float x, float y)
{
    return DefaultOutlinedShape<EllipseAttribBlock>(x, y);
}

PictureAttribBlock DefaultPictureAttrib(float x, float y)
{
    auto record = Zeroed<PictureAttribBlock>();
    PlaceFrame(record.Common, x, y, 20.0f, 20.0f);
    // Zeroed leaves both scales at 0, so full size has to be set here.
    record.XScale = 1.0f;
    record.YScale = 1.0f;
    record.ShowColor = 1;
    return record;
}

RfidAttribBlock DefaultRfidAttrib(float x, float y)
{
    auto record = Zeroed<RfidAttribBlock>();
    PlaceFrame(record.Common, x, y, 20.0f, 5.0f);
    return record;
}

} // namespace pellanor
