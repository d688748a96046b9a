#pragma once
// The component engine: keeps every label component's attribute record and
// drawable state behind a 32-bit handle, draws components with QPainter (for
// the screen with selection handles, and for printing at printer resolution),
// hit-tests, moves, stretches and rotates them.
//
// Conventions
// - Handles are 32-bit, 0 means none. A call with handle 0 or a released
//   handle does nothing and returns 0 / false / an empty value.
// - Lengths and positions are float millimetres from the label's top-left
//   corner. Points and rectangles of the hit tests are logical pixels with
//   the label's top-left at (0, 0), under the scale of the last QVZ_SetScale.
// - Angles: records hold radians, counter-clockwise on the label as seen
//   (y grows downwards); QVZ_GetComponentAngle returns degrees,
//   QVZ_SetComponentAngle takes radians. A component turns about the centre
//   of its frame; Left/Top in the record is the top-left corner of the
//   unrotated frame (a line's Left/Top is its start point).
// - Threads: any thread may call any function. One mutex guards the handle
//   table and every record; records and contents are handed out as copies,
//   and drawing works on a copy taken under the mutex, so the paint, print
//   and user-interface threads never see a half-written record. Texts and
//   image bytes passed in or out are deep copies, so no Qt implicitly
//   shared data is shared between the caller's thread and the engine.
//
// Decisions on points the interface leaves open
// - Bounding rectangle (crisis rectangle): QVZ_GetCrisisRect answers logical
//   pixels at the last scale (the in-place editor places itself with it);
//   QVZ_GetCrisisRectMm answers millimetres {left, top, right, bottom}
//   (alignment, centring, print clipping). Both are the axis-aligned box
//   around the rotated frame as shown (a pending move included).
// - Handle numbers (QVZ_PointInFocus, QVZ_Stretch): box-like kinds (text,
//   barcode, picture, box, ellipse, RFID) have 1 top-middle, 2 top-right =
//   the rotation handle, 3 right-middle, 4 bottom-right, 5 bottom-middle,
//   6 bottom-left, 7 left-middle, on the rotated frame. A line has 1 at its
//   start and 3 at its end. Handle 0 (and a line's side handles) is never
//   offered, since callers read 0 as "no handle"; "none" is answered as -1.
//   Handles exist only while the component is selected. A handle is hit
//   within kHandleHalfSize pixels of its centre in x and y, at any zoom.
// - QVZ_SelfInRect: non-zero when the axis-aligned bounding box of the
//   component lies fully inside the rectangle (edges included); the corners
//   may come in any order.
// - Hit test (QVZ_PointInSelf): a box-like component is hit anywhere inside
//   its rotated frame, widened by 2 pixels; a line within half its thickness
//   or 3 pixels of its axis, whichever is more.
// - Stretch: absolute from where the gesture started (like QVZ_Moving); the
//   opposite side or corner stays in place in the rotated frame. Corners
//   keep proportions when asked (and always for circles, locked pictures and
//   texts). A size never goes below 0.5 mm: dragging past the opposite edge
//   stops there and never mirrors the component. A text's frame follows its
//   content, so stretching a text scales its font size (side handles by the
//   width, the others by the height) and the frame follows. The rotation
//   handle turns by the angle the pointer swept about the centre; with
//   proportions kept the angle snaps to 15 degrees. A line's end handles
//   move that end; with proportions kept the line snaps to 45 degrees.
//   The result is shown at once and committed by QVZ_MoveFinish.
// - QVZ_SetRepeat(handle, repeat, across, heightMm): repeat 1 tiles the
//   picture down the frame, each tile as wide as the frame and as high as
//   the image's aspect gives, from the frame's top to heightMm on the label
//   (the frame's height becomes heightMm - Top); the last tile is cut there.
//   `across` is stored (RepeatWidth) and not used. repeat 0 ends tiling.
// - Text metrics: texts are measured at a fixed reference size (a font of
//   kTextReferencePixels pixels per em, outline metrics without hinting),
//   never at the screen's or printer's resolution; drawing scales that
//   layout to the target, so the screen at any zoom and the printer at any
//   resolution show the same layout. Font sizes are points (1 pt =
//   25.4 / 72 mm em height): LOGFONTW.lfHeight holds the size shown in the
//   size box as a positive whole number, FontSize the exact size (a stretch
//   can make it fractional). A record pushed with an lfHeight that differs
//   from the rounded FontSize takes lfHeight as its new size.
// - Device contexts handed to the creation calls are not used: no metric
//   depends on a device.
// - QVZ_Draw and QVZ_Print draw the same pixels at the same scale; QVZ_Draw
//   adds the selection decoration (the rotated frame and its handles; the
//   handles of selection number 1 in red, others in blue) and, for a picture
//   whose image cannot be decoded, a crossed frame. Shapes are drawn without
//   antialiasing with their edges on whole pixels, so a 10 x 5 mm box with a
//   0.5 mm pen prints as 80 x 40 dots with a 4-dot outline at 8 dots/mm.
//   RFID components are shown on the screen only; they are never printed
//   into the label image.
// - Barcodes: the record's symbology is one of the thirteen the barcode
//   dialog offers (barcode_symbology.h); QVZ_Encode encodes the content with
//   libzint, passing only the options that symbology takes. The module width
//   is BarWidth (mm); printed, a module is a whole number of dots (at least
//   one), and on the screen a whole number of pixels once it is one pixel or
//   more. The frame follows the symbol: as wide as its modules, a linear
//   symbol as high as the record's Height (bars and readable line), a 2D
//   symbol as high as its modules and line. Stretching a barcode sets its
//   module width. The readable line (show_hrt 1 or 2) uses the LogFont group:
//   Placement 0 below, 1 above; Align 0 centred, 1 left, 2 right; Ver is the
//   gap between symbol and line, Hor shifts the line sideways (mm). A
//   content the symbology refuses (or an unknown symbology) leaves the
//   component without a symbol: it is drawn crossed out (red on the screen,
//   black when printed) and QVZ_GetEncodeError says why.
// - QVZ_GeneratePrintInstruct writes the printer command of a barcode the
//   printer can draw itself (see barcode_commands.h for the forms), or, in a
//   print template, of a text that is a template variable (text_commands.h:
//   the printer's font and size chosen for it); x and y
//   are the frame's top-left corner in mm before turning, rotationDegrees
//   the turn counter-clockwise as seen (the record's convention), in quarter
//   turns. Positions and sizes are in dots at the last QVZ_SetDpi. Returns
//   0 with the command, 1 when the printer cannot draw it (symbology, angle,
//   characters: the caller draws it into the image), 2 when the content is
//   refused.
#include "common/records/attrib_records.h"

#include <QImage>
#include <QPainter>
#include <QRect>
#include <QRectF>
#include <QString>

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace pellanor::elemiq {

using ComponentHandle = std::uint32_t;

// Image bytes handed to QVZ_SetPicture; the engine copies them.
struct PictureBuffer {
    std::int32_t Size;
    const unsigned char* Data;
};

inline constexpr int kHandleHalfSize = 4; // pixels
inline constexpr int kNoHandle = -1;
inline constexpr int kRotationHandle = 2;
inline constexpr int kTextReferencePixels = 256; // em size of text layout
inline constexpr float kMinimumSizeMm = 0.5f;

// Pictures are kept decoded at 4 bytes a pixel. One picture may take 128 MB
// so (32 million pixels: a 100 x 150 mm label at 600 dots per inch takes a
// quarter of that).
inline constexpr std::int64_t kMaxPictureDecodedBytes = std::int64_t(128) << 20;
// The bytes image bytes take decoded, measured on the image the decoder
// gives: a header can announce less than its frames hold (an icon's
// directory entry, a GIF's screen). The decoder itself may allocate no more
// than a picture may take, and a header that already announces more is
// answered without decoding. -1 when the bytes do not decode. With decoded,
// the image is decoded into *decoded when it takes no more than a picture may
// (left null otherwise), to be handed to QVZ_PreparePicture.
std::int64_t MeasurePicture(std::span<const std::uint8_t> bytes, QImage* decoded = nullptr);
// What the header of image bytes announces they take decoded, without
// decoding (quick, but see above); -1 when it cannot be read.
std::int64_t AnnouncedPictureBytes(std::span<const std::uint8_t> bytes);
// The image of the bytes, decoded within those bounds; a null image when
// they do not decode or take more than kMaxPictureDecodedBytes.
QImage DecodeBoundedPicture(std::span<const std::uint8_t> bytes);

// Creation and release.
ComponentHandle QVZ_AddText(QPainter* dc, float x, float y);
// A text with its content from the start: as QVZ_AddText then QVZ_SetContent,
// laid out once.
ComponentHandle QVZ_AddTextWithContent(QPainter* dc, float x, float y, const QString& content);
ComponentHandle QVZ_AddCodebar(QPainter* dc, float x, float y);
ComponentHandle QVZ_AddLine(QPainter* dc, float x, float y);
ComponentHandle QVZ_AddBox(QPainter* dc, float x, float y);
ComponentHandle QVZ_AddEllipse(QPainter* dc, float x, float y);
ComponentHandle QVZ_AddPicture(QPainter* dc, float x, float y);
ComponentHandle QVZ_AddRfid(QPainter* dc, float x, float y);
void QVZ_ReleaseComponent(ComponentHandle handle);

// Records: Get copies the engine's record out (false for a wrong handle or
// kind); Set takes a whole record, applies it and keeps the derived fields
// (centre, text size, line end points) current.
bool QVZ_GetTextAttrib(ComponentHandle handle, TextAttribBlock* out);
bool QVZ_GetCodebarAttrib(ComponentHandle handle, CodebarAttribBlock* out);
bool QVZ_GetLineAttrib(ComponentHandle handle, LineAttribBlock* out);
bool QVZ_GetBoxAttrib(ComponentHandle handle, BoxAttribBlock* out);
bool QVZ_GetEllipseAttrib(ComponentHandle handle, EllipseAttribBlock* out);
bool QVZ_GetPictureAttrib(ComponentHandle handle, PictureAttribBlock* out);
bool QVZ_GetRfidAttrib(ComponentHandle handle, RfidAttribBlock* out);
bool QVZ_SetTextAttrib(ComponentHandle handle, const TextAttribBlock& record);
bool QVZ_SetCodebarAttrib(ComponentHandle handle, const CodebarAttribBlock& record);
bool QVZ_SetLineAttrib(ComponentHandle handle, const LineAttribBlock& record);
bool QVZ_SetBoxAttrib(ComponentHandle handle, const BoxAttribBlock& record);
bool QVZ_SetEllipseAttrib(ComponentHandle handle, const EllipseAttribBlock& record);
bool QVZ_SetPictureAttrib(ComponentHandle handle, const PictureAttribBlock& record);
bool QVZ_SetRfidAttrib(ComponentHandle handle, const RfidAttribBlock& record);

// Content (texts, barcodes, RFID). GetContent answers nothing for kinds
// without content.
void QVZ_SetContent(ComponentHandle handle, const QString& content);
void QVZ_Encode(ComponentHandle handle);
std::optional<QString> QVZ_GetContent(ComponentHandle handle);

// Scale, resolution and mode.
void QVZ_SetScale(ComponentHandle handle, float pixelsPerMmX, float pixelsPerMmY);
void QVZ_SetDpi(ComponentHandle handle, int dotsPerMm);
void QVZ_SetRunMode(ComponentHandle handle, int mode);

// Selection: 0 clears, 1.. is the selection number.
void QVZ_SetSelected(ComponentHandle handle, int number);
int QVZ_IsSelected(ComponentHandle handle);

// Drawing. QVZ_Draw uses the last scale unless both scales given are
// positive; QVZ_Print draws at the given dots per mm. The painter's origin is
// the label's top-left corner.
void QVZ_Draw(ComponentHandle handle, QPainter* dc, float pixelsPerMmX = -1.0f, float pixelsPerMmY = -1.0f);
void QVZ_Print(ComponentHandle handle, QPainter* dc, float dotsPerMmX, float dotsPerMmY);

// For views that draw again only where something changed. A component's
// change count grows with every change made to it and is never seen twice
// (0: no such component). A drawing extent is a change count together with a
// rectangle holding every pixel QVZ_Draw sets for that state at a scale (in
// logical pixels, the label's top-left at 0, 0). QVZ_DrawTracked draws as
// QVZ_Draw does and answers the extent of the state it drew.
struct DrawExtent {
    std::uint64_t revision = 0;
    QRect pixels;
};
std::uint64_t QVZ_GetRevision(ComponentHandle handle);
DrawExtent QVZ_GetDrawExtent(ComponentHandle handle, float pixelsPerMmX = -1.0f, float pixelsPerMmY = -1.0f);
DrawExtent QVZ_DrawTracked(
    ComponentHandle handle, QPainter* dc, float pixelsPerMmX = -1.0f, float pixelsPerMmY = -1.0f);

// Hit tests, in logical pixels at the last scale.
int QVZ_PointInSelf(ComponentHandle handle, int x, int y);
int QVZ_PointInFocus(ComponentHandle handle, int x, int y);
int QVZ_SelfInRect(ComponentHandle handle, const QRect& rect);
QRect QVZ_GetCrisisRect(ComponentHandle handle);
QRectF QVZ_GetCrisisRectMm(ComponentHandle handle);
// Centre of a handle in logical pixels (what QVZ_PointInFocus tests), or
// nothing when the component does not offer that handle.
std::optional<QPointF> QVZ_GetHandlePosition(ComponentHandle handle, int handleNumber);

// Moving and shaping, in millimetres.
void QVZ_MoveTo(ComponentHandle handle, float x, float y);
void QVZ_Moving(ComponentHandle handle, float dx, float dy);
void QVZ_MoveFinish(ComponentHandle handle);
void QVZ_Stretch(
    ComponentHandle handle, int handleNumber, float pressX, float pressY, float x, float y, int keepProportions);
void QVZ_SetNextPoint(ComponentHandle handle, float x, float y, int keepProportions);
void QVZ_ShiftVert(ComponentHandle handle, float mm); // along x (left and right keys)
void QVZ_ShiftHori(ComponentHandle handle, float mm); // along y (up and down keys)
float QVZ_GetComponentAngle(ComponentHandle handle); // degrees
void QVZ_SetComponentAngle(ComponentHandle handle, float radians);
float QVZ_GetComponentLeft(ComponentHandle handle);
float QVZ_GetComponentTop(ComponentHandle handle);
void QVZ_SetLeft(ComponentHandle handle, float mm);
void QVZ_SetTop(ComponentHandle handle, float mm);
void QVZ_SetWidth(ComponentHandle handle, float mm);
void QVZ_SetHeight(ComponentHandle handle, float mm);

// Pictures.
void QVZ_SetPicture(ComponentHandle handle, const PictureBuffer* buffer);
// Decodes the picture's bytes (once for the same bytes) with
// DecodeBoundedPicture: bytes that do not decode, or decode larger than a
// picture may be, leave it drawn as missing. A decoded image the bytes
// decode to (by MeasurePicture or DecodeBoundedPicture) is taken instead of
// decoding them again; a null one decodes them.
void QVZ_PreparePicture(ComponentHandle handle, QImage decoded = QImage());
void QVZ_SetRepeat(ComponentHandle handle, int repeat, int across, int heightMm);

// Identity.
ComponentKind QVZ_GetComponentKind(ComponentHandle handle);
QString QVZ_GetComponentName(ComponentHandle handle);
void QVZ_SetComponentName(ComponentHandle handle, const QString& name);
void QVZ_SetComponentVarOrder(ComponentHandle handle, int order);

// Fonts of texts and of a barcode's human-readable line; other kinds ignore
// them. GetLogFont answers a zeroed font for other kinds.
LOGFONTW QVZ_GetLogFont(ComponentHandle handle);
void QVZ_SetFontName(
    ComponentHandle handle, const QString& face, const QString& printerFontFile, int bitmapFont, int heightDots);
void QVZ_SetFontSize(ComponentHandle handle, int size);
void QVZ_SetFontBold(ComponentHandle handle, int bold);
void QVZ_SetFontItalic(ComponentHandle handle, int italic);
void QVZ_SetFontUnderLine(ComponentHandle handle, int underline);

// Printer commands of a barcode printed by the printer itself: mode 0 print
// job (content = what to print), 1 print template (content = the template
// variable). The command text, of any length, goes to *command. Returns 0 on
// success, 1 when the printer cannot draw it, 2 for a refused content.
int QVZ_GeneratePrintInstruct(ComponentHandle handle, std::string* command, int mode, const QString& content, float x,
    float y, int rotationDegrees);

// Why a barcode has no symbol (refused content, unknown symbology, never
// encoded); empty when it has one or is not a barcode.
QString QVZ_GetEncodeError(ComponentHandle handle);

// How many times the barcode's content has been encoded into a symbol (0 for
// other kinds): QVZ_Encode and a pushed record encode again only when the
// content or a symbology setting changed (tests and measurements). A symbol
// the engine had just encoded from the same content and settings, for this
// or another barcode, is taken instead of encoding it anew, and counts.
std::uint64_t QVZ_GetEncodeCount(ComponentHandle handle);

// How many components are alive (tests and leak checks).
int QVZ_ComponentCount();

} // namespace pellanor::elemiq
