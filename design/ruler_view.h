#pragma once
// The millimetre rulers along the top and left of a work area, and the tip
// view the work area keeps hidden. A ruler draws ticks and numbers from the
// zero point of the label view that last told it its scale and origin, and a
// marker line at the mouse.
#include <QImage>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

namespace pellanor {

struct RulerTick {
    int position; // pixels along the ruler
    int depth; // where the tick starts across the ruler; it runs to the far edge
    std::optional<int> number; // millimetres, on the full ticks
};

// The label step: millimetres between numbers, a multiple of 10, from the
// width of "99999" in pixels and the pixels per millimetre across. Nothing
// for a scale that is not a positive number.
std::optional<int> RulerStep(int textWidth, float pixelsPerMm);
// The ticks of a ruler length pixels long and across pixels deep, with zero
// at origin. Above (or left of) zero the vertical ruler puts its full ticks
// every 2 steps and its half ticks every step. Nothing for a scale that is
// not a positive number.
std::vector<RulerTick> RulerTicks(bool vertical, int origin, int length, int across, float pixelsPerMm, int step);

// A number of the horizontal ruler and where its text starts.
struct RulerNumber {
    int value; // millimetres
    int left; // pixels along the ruler
    int width; // pixels the text takes
    bool operator==(const RulerNumber&) const = default;
};

// The numbers of a horizontal ruler, from its ticks: each ends at its tick;
// one that would reach past the left edge starts at the edge instead, so that
// its minus sign shows, but only where it then stays gap pixels clear of the
// number after it. widthOf gives the pixels a number's text takes.
std::vector<RulerNumber> HorizontalRulerNumbers(
    const std::vector<RulerTick>& ticks, const std::function<int(int value)>& widthOf, int gap);

class CRulerView : public QWidget {
    Q_OBJECT
public:
    explicit CRulerView(QWidget* parent = nullptr);
    static CRulerView* CreateObject(QWidget* parent = nullptr);

    void SetOrientation(int vertical);
    int IsVertical() const { return m_vertical; }
    void SetScale(float pixelsPerMmX, float pixelsPerMmY);
    void SetOrigin(int x, int y);
    void SetMarker(int x, int y);
    QPoint Origin() const { return { m_originX, m_originY }; }
    QPoint Marker() const { return { m_mouseX, m_mouseY }; }
    QString FaceName() const { return m_faceName; }

    // The ruler without and with its marker, as the widget shows it.
    QImage RulerImage();
    QImage RenderImage();
    // The numbers the horizontal ruler draws, in the ruler's number font.
    std::vector<RulerNumber> Numbers() const;
    // True when the ruler must be drawn again before it is shown.
    bool NeedsRedraw() const { return m_rulerImage.isNull(); }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void Invalidate();
    void DrawTicks(QImage& image) const;
    std::optional<int> Step() const;
    QFont NumberFont() const;
    std::vector<RulerTick> Ticks(QSize size) const;

    int m_vertical = 0;
    float m_scaleX = 1.0f;
    float m_scaleY = 1.0f;
    int m_originX = 0;
    int m_originY = 0;
    QString m_faceName;
    int m_mouseX = 0;
    int m_mouseY = 0;
    QImage m_rulerImage; // the ticks, drawn again after each change
};

// A scroll view meant as a tip panel; the work area creates it hidden.
class CTipsView : public QWidget {
    Q_OBJECT
public:
    explicit CTipsView(QWidget* parent = nullptr);
    static CTipsView* CreateObject(QWidget* parent = nullptr);
    QPoint ViewOrigin() const { return { 20, 50 }; }

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace pellanor
