#pragma once
// CPreviewStatic: the miniature of a label sheet in page setup: the sheet to
// scale, its grid of label cells and the printable area inside the margins,
// drawn from the page record the dialog edits. Invalidate it after a change.
#include "common/records/page_attrib_block.h"

#include <QImage>
#include <QRect>
#include <QWidget>

#include <vector>

// What the preview draws for a page in a control of a given size. One
// truncation to int per coordinate.
struct PreviewGeometry {
    bool hasSheet = false; // false: only the background (sizes 0, negative, not finite)
    QRect sheet; // left, top, right, bottom as the drawing uses them
    float scale = 0; // pixels per millimetre
    // Label cells that reach the sheet. When the cell pitch is under 2 pixels
    // the grid is one block (cellsAsBlock) instead of cells.
    std::vector<QRect> cells;
    bool cellsAsBlock = false;
    QRect printable;
};

// Rectangles here are given by their edges (QRect::left/top/right/bottom as
// the drawing's x1, y1, x2, y2), not by Qt's inclusive width.
PreviewGeometry computePreviewGeometry(const pellanor::PageAttribBlock& page, QSize size);

class CPreviewStatic : public QWidget {
    Q_OBJECT
public:
    explicit CPreviewStatic(QWidget* parent = nullptr);

    // The record drawn; not owned, never written.
    void SetPage(const pellanor::PageAttribBlock* page) { m_page = page; }
    // Makes the drawing buffer of the control's present size.
    void CreateBuffer();
    // Draws the page into the buffer (also used by tests and screenshots).
    const QImage& DrawPreview();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const pellanor::PageAttribBlock* m_page = nullptr;
    QImage m_buffer;
};
