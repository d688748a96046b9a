#pragma once
// What the print job needs of one label: the drawing of its components at
// printer resolution, its barcodes and template variables, the printer
// commands the component engine makes for printer-drawn barcodes and template
// variables, and the step to the next record. The label model implements it
// over its component managers; tests implement it with plain drawings.
#include <QByteArray>
#include <QImage>
#include <QPainter>
#include <QSize>
#include <QSizeF>
#include <QString>

#include <optional>
#include <vector>

namespace pellanor {

// What one drawing for print asks of the label. The painter's origin is the
// label's top left corner; one millimetre is dotsPerMm dots.
struct PrintDrawRequest {
    int dotsPerMm = 8;
    QSizeF rectangleMm {}; // the label (or the whole sheet) being drawn
    bool drawBackground = true; // the background layers, first
    bool onlyMeetingRectangle = true; // leave out components whose bounds miss the rectangle (edges meet)
    bool leaveOutPrinterDrawn = false; // barcodes the printer draws from a command
    // Printer-drawn barcodes the engine made no command for: drawn into the
    // image even when the others are left out.
    std::vector<int> drawnIntoImage {};
    bool leaveOutVariables = false; // print-template variables
};

// One barcode component, in list order.
struct PrintBarcode {
    int component = 0; // the label's index of the component, for GeneratePrintInstruct
    QString content {};
    bool printAsInstruct = false; // the printer draws it from a command
    float leftMm = 0; // the unturned frame
    float topMm = 0;
    float widthMm = 0;
    float heightMm = 0;
    float angleRadians = 0; // counter-clockwise as seen, about the frame's centre
};

// One component that a print template leaves for the printer to fill in.
struct TemplateVariable {
    int component = 0;
    int variantKind = 0; // 1 date, 2 time, other ordinary
    int shiftDir = 0; // dates: 1 forward, -1 backward, other no shift
    int yearShift = 0;
    int monthShift = 0;
    int dayShift = 0;
    int order = 0; // the variable's number
    bool isCutVar = false; // only a part of the content is printed
    int startBit = 0;
    int length = 0;
    bool useUtf8 = false;
    float leftMm = 0; // the component's unturned frame
    float topMm = 0;
    float widthMm = 0;
    float heightMm = 0;
    float angleRadians = 0; // counter-clockwise as seen, about the frame's centre
};

class PrintJobLabel {
public:
    virtual ~PrintJobLabel() = default;

    // Draws onto a surface already filled white.
    virtual void DrawForPrint(QPainter& painter, const PrintDrawRequest& request) = 0;
    // The drawing on a white image of size dots (null when no such image can
    // be made). By default DrawForPrint draws it whole; a label may start it
    // from what it kept of earlier records, with the same pixels.
    virtual QImage RenderForPrint(QSize size, const PrintDrawRequest& request);

    virtual std::vector<PrintBarcode> Barcodes() = 0;
    // Why the current record cannot be printed (a barcode without a symbol);
    // empty when it can.
    virtual QString PrintRefusal() { return {}; }
    virtual std::vector<TemplateVariable> TemplateVariables() = 0;

    // The printer commands that print a component: mode 0 for a print job,
    // 1 for a print template (text is then the variable text); position in
    // millimetres (the top left corner of the unturned frame), rotation in
    // degrees counter-clockwise. Empty when the engine gives none.
    virtual std::optional<QByteArray> GeneratePrintInstruct(
        int component, int mode, const QString& text, float xMm, float yMm, int rotationDegrees)
        = 0;

    // Every database connection to its next record, every data source one
    // step, every content evaluated again.
    virtual void AdvanceRecords() = 0;
};

} // namespace pellanor
