#pragma once
// CThumbnailStatic: the scrolling grid of template thumbnails, four to a row,
// each with its picture, its label size and its file name. A click selects a
// thumbnail (a click beside them all selects none); a double click reports
// it.
#include <QAbstractSlider>
#include <QImage>
#include <QRect>
#include <QWidget>

#include <vector>

class QScrollBar;
struct TemplateEntry;

inline constexpr int kThumbnailColumns = 4;
inline constexpr int kThumbnailGap = 20;
inline constexpr int kThumbnailCaptionHeight = 32;
inline constexpr int kThumbnailScrollBarWidth = 16;

// The grid's geometry for an area (the client less the scroll bar).
struct ThumbnailGrid {
    int itemWidth = 0;
    int itemHeight = 0;
};
ThumbnailGrid ThumbnailGridFor(int areaWidth);
// The top left corner of thumbnail `index` scrolled by `offset` pixels.
QPoint ThumbnailPosition(int index, const ThumbnailGrid& grid, int offset);
// The scroll range's upper end for `count` thumbnails in an area `areaHeight`
// high: one row more than the full rows, less the area; never below 0.
int ThumbnailScrollMaximum(int count, const ThumbnailGrid& grid, int areaHeight);
// The position after a scroll bar action: lines of a third of a thumbnail,
// pages of a whole one; downward steps that reach the maximum stop one short.
// Other actions keep `requested`.
int ThumbnailScrollTarget(
    QAbstractSlider::SliderAction action, int position, int requested, int maximum, int itemHeight);
// Where a picture is drawn in a thumbnail: a landscape one fitted to the
// width less 20, a portrait or square one to the height less 52.
QRect ThumbnailPictureRect(const QRect& item, QSize picture);

class CThumbnailStatic : public QWidget {
    Q_OBJECT
public:
    explicit CThumbnailStatic(QWidget* parent = nullptr);

    struct Item {
        int id = 0;
        QImage image;
        QString name;
        QString sizeText;
        bool selected = false;
        bool hovered = false;
        QRect hit; // as drawn last; empty when not drawn
        QImage scaled; // the picture at its drawn size
    };

    // Replaces the thumbnails (pictures decoded once here), scrolled to the
    // top, with none selected.
    void LoadItems(const std::vector<TemplateEntry>& entries);
    int GetSelectedId() const { return m_selectedId; }
    const std::vector<Item>& Items() const { return m_items; }
    QScrollBar* ScrollBar() const { return m_scroll; }
    ThumbnailGrid Grid() const;
    QRect Area() const;

signals:
    void itemDoubleClicked(int id);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    Item* ItemAt(QPoint point);
    void UpdateLayout();
    void DrawItem(QPainter& painter, Item& item, QPoint at, const ThumbnailGrid& grid);

    QScrollBar* m_scroll;
    std::vector<Item> m_items;
    int m_selectedId = -1;
};
