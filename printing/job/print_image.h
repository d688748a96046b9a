#pragma once
// A rendered label reduced to one bit per dot and packed into the image
// commands of the printer language: the automatic grey threshold, the four
// orientations, the packing into rows and the row coding of GRAPH.
#include "common/records/page_attrib_block.h"
#include "common/records/print_settings_block.h"

#include <QByteArray>
#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <cstdint>
#include <vector>

namespace pellanor {

// How the rendered image is turned before its rows are sent. The template
// writer turns positions and angles with it too.
enum OrientationType : int {
    ORIENT_AS_DRAWN = 0, // rows top to bottom, dots left to right
    ORIENT_QUARTER_CLOCKWISE = 1, // one row per column from the left, each read bottom to top
    ORIENT_HALF_TURN = 2, // rows bottom to top, dots right to left
    ORIENT_QUARTER_ANTICLOCKWISE = 3, // one row per column from the right, each read top to bottom
};

// From the page's PageDir and Rotate180.
OrientationType PrintOrientationType(const PageAttribBlock& page);

// How far the rows turn the label, clockwise as seen: 0, 90, 180 or 270.
int OrientationAngle(OrientationType type);

// A point of the label (millimetres from its top left corner, the label
// widthMm by heightMm) in the frame of the turned rows.
QPointF TurnPoint(OrientationType type, QPointF point, double widthMm, double heightMm);

// Where the component engine is to place a component the printer draws in
// the turned rows: the top left corner of its unturned frame (widthMm by
// heightMm at leftMm, topMm on the label) moved with its centre, and its own
// angle (radians, counter-clockwise as seen) plus the label's turn, in
// degrees counter-clockwise as the engine takes them.
struct PrinterPlacement {
    float xMm = 0;
    float yMm = 0;
    int degrees = 0;
};
PrinterPlacement PlaceForPrinter(OrientationType type, QRectF frameMm, float angleRadians, QSizeF labelMm);

// Otsu's threshold of the image's grey values (0.114 B + 0.587 G + 0.299 R):
// the first candidate with the largest between-class variance; 0 when no
// candidate splits the pixels (an image of one single grey).
int OtsuThreshold(const QImage& image);

// The oriented image as packed rows: eight dots a byte, the first dot in
// bit 7, bytesPerRow = oriented width / 8 (the dots left over at the end of a
// row are not sent).
struct MonoRows {
    int widthDots = 0; // oriented width
    int rowCount = 0; // oriented height
    int bytesPerRow = 0;
    std::vector<std::uint8_t> bytes; // bytesPerRow * rowCount
};

// A pixel is black when its grey (as OtsuThreshold counts it) is at most the
// threshold, or below 114 when the threshold is 0. Normal sense: a set bit
// is a black dot; inverted: a set bit is white.
MonoRows ImageToMonoRows(const QImage& image, OrientationType type, bool inverted);

// The row coding of GRAPH: each row combined by exclusive or with the row
// before it, then written as a three-level bit tree over blocks of 64 bytes,
// groups of 8 bytes and bytes. An unchanged row costs one byte.
// rows holds bytesPerRow * rowCount bytes; bytesPerRow must not exceed
// kGraphMaxBytesPerRow.
inline constexpr int kGraphMaxBytesPerRow = 512;
std::vector<std::uint8_t> EncodeGraph(int bytesPerRow, int rowCount, const std::uint8_t* rows);

// One image command with its data, ready to send: GRAPH (or GRAPHEX in page
// mode) with the row coding when compressed, else BITMAP (BITMAPEX) with the
// inverted rows and CR LF. Rows wider than the row coding can hold are sent
// as BITMAP even when compressed. lineEndAfterGraph adds the CR LF that
// print templates put after the coded data.
struct ImageCommandOptions {
    bool compressed = false;
    bool pageMode = false; // the EX words
    bool lineEndAfterGraph = false;
};
QByteArray EncodeImageCommand(const QImage& image, OrientationType type, const ImageCommandOptions& options);

// The image piece of a job: stores the orientation type into page.PrintDir
// and encodes the image as the settings ask (compressed, printMode 1 = EX).
QByteArray EncodePrintImage(const QImage& image, const PrintSettingsBlock& settings, PageAttribBlock& page);

} // namespace pellanor
