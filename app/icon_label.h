#pragma once
// A large clickable choice: an icon with its caption to the right (or above
// it), black when idle, blue with a raised frame under the pointer, red once
// pressed. A press calls back at once, before the button is released.
// Assistive tools see a button named by the caption, with a press action.
#include <QColor>
#include <QImage>
#include <QString>
#include <QWidget>

#include <functional>

namespace pellanor {

class CCtlIconLabel : public QWidget {
    Q_OBJECT
public:
    using Callback = std::function<void(QWidget* parent, int id)>;

    explicit CCtlIconLabel(QWidget* parent = nullptr);

    // The icon size and the three pictures, by the program's icon ids.
    void SetBitmaps(int iconWidth, int iconHeight, int normalId, int hoverId, int pressedId);
    // 1: icon at the left, caption to its right; 0: icon centred above.
    void SetLayout(int layout);
    // Takes the id (objectName "idc_<id>"), the caption and the callback; the
    // present size is the size the control keeps.
    void Attach(int id, QWidget* parent, const QString& text, Callback callback);

    // What a press does: the pressed colour, then the callback. Assistive
    // tools reach it through the control's press action.
    void Press();

    int Id() const { return m_id; }
    QString Caption() const { return m_caption; }
    QColor CurrentColor() const { return m_currentColor; }
    // Whether the raised frame is drawn (any state but the idle one).
    bool IsFramed() const { return m_currentColor != m_normalColor; }
    QRect IconRect() const { return m_iconRect; }

    static constexpr QColor kNormalColor { 0, 0, 0 };
    static constexpr QColor kHoverColor { 0, 0, 255 };
    static constexpr QColor kPressedColor { 255, 0, 0 };

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void SetState(const QColor& color, const QImage* bitmap);
    QSize CaptionExtent() const;

    int m_id = 0;
    QWidget* m_parent = nullptr;
    Callback m_callback;
    QSize m_attachedSize;
    QColor m_normalColor = kNormalColor;
    QColor m_currentColor = kNormalColor;
    int m_iconWidth = 0;
    int m_iconHeight = 0;
    QImage m_normal, m_hover, m_pressed;
    const QImage* m_currentBitmap = &m_normal;
    int m_layout = 1;
    QRect m_iconRect;
    QString m_caption = QStringLiteral("ABCDEFG");
    QFont m_font;
};

} // namespace pellanor
