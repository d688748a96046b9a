/*
 * Shows a picture with a caption and turns a left press into a callback. Mouse presses and the
 * press action of assistive tools both end in Press(), and hover, leave and press all go through
 * SetState(), which stores a colour and a pointer to one of the control's own pictures for the
 * next paint. Painting works out the layout from the present size and stores the icon's rectangle,
 * so IconRect() is empty until the first paint.
 */
#include "app/icon_label.h"

#include "app/program_icons.h"

#include <QAccessibleWidget>
#include <QEnterEvent>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <qdrawutil.h>

#include <algorithm>

namespace pellanor {

namespace {

// The control as assistive tools see it: a button named by its caption whose
// press action presses it.
class IconLabelAccessible : public QAccessibleWidget {
public:
    explicit IconLabelAccessible(CCtlIconLabel* control) : QAccessibleWidget(control, QAccessible::Button) { }

    QString text(QAccessible::Text kind) const override
    {
        // A name set with setAccessibleName() wins; the caption only fills in when there is none.
        if (kind == QAccessible::Name && widget()->accessibleName().isEmpty())
            return static_cast<CCtlIconLabel*>(widget())->Caption();
        return QAccessibleWidget::text(kind);
    }
    QStringList actionNames() const override { return { pressAction() }; }
    void doAction(const QString& action) override
    {
        // This call does not arrive as a mouse event, so Qt's blocking of input to disabled
        // widgets does not cover it and the state is checked here.
        if (action == pressAction() && widget()->isEnabled())
            static_cast<CCtlIconLabel*>(widget())->Press();
    }
};

QAccessibleInterface* IconLabelInterface(const QString& className, QObject* object)
{
    // Null for other classes lets Qt go on to its other factories.
    if (className != QLatin1String(CCtlIconLabel::staticMetaObject.className()))
        return nullptr;
    auto* control = qobject_cast<CCtlIconLabel*>(object);
    return control ? new IconLabelAccessible(control) : nullptr;
}

} // namespace

CCtlIconLabel::CCtlIconLabel(QWidget* parent) : QWidget(parent)
{
    // The static initialiser runs once per process, so later controls do not install the factory
    // again.
    static const bool accessible = (QAccessible::installFactory(&IconLabelInterface), true);
    (void)accessible;
    m_font = QFont(QStringLiteral("Arial"));
    m_font.setPixelSize(20);
    setAttribute(Qt::WA_Hover);
}

void CCtlIconLabel::SetBitmaps(int iconWidth, int iconHeight, int normalId, int hoverId, int pressedId)
{
    m_iconWidth = iconWidth;
    m_iconHeight = iconHeight;
    m_normal = WelcomeIcon(normalId);
    m_hover = WelcomeIcon(hoverId);
    m_pressed = WelcomeIcon(pressedId);
}

void CCtlIconLabel::SetLayout(int layout)
{
    m_layout = layout;
}

void CCtlIconLabel::Attach(int id, QWidget* parent, const QString& text, Callback callback)
{
    m_id = id;
    m_parent = parent;
    m_caption = text;
    m_callback = std::move(callback);
    // The control must have its final size before this call, as later layouts cannot change it.
    m_attachedSize = size();
    setObjectName(QStringLiteral("idc_%1").arg(id));
    setFixedSize(m_attachedSize);
}

void CCtlIconLabel::SetState(const QColor& color, const QImage* bitmap)
{
    m_currentColor = color;
    // Null keeps the picture already chosen, so a press changes the colour alone.
    if (bitmap)
        m_currentBitmap = bitmap;
    update();
}

void CCtlIconLabel::enterEvent(QEnterEvent* event)
{
    SetState(kHoverColor, &m_hover);
    QWidget::enterEvent(event);
}

void CCtlIconLabel::leaveEvent(QEvent* event)
{
    SetState(m_normalColor, &m_normal);
    QWidget::leaveEvent(event);
}

void CCtlIconLabel::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    Press();
}

void CCtlIconLabel::Press()
{
    // The pressed picture is kept but not shown: only the caption turns red.
    SetState(kPressedColor, nullptr);
    // update() only queues a paint; painting at once shows the red caption before a callback that
    // may take long.
    repaint();
    if (m_callback)
        m_callback(m_parent, m_id);
}

QSize CCtlIconLabel::CaptionExtent() const
{
    // Measured character by character, as the caption is laid out.
    const QFontMetrics metrics(m_font);
    int width = 0;
    int height = 0;
    for (const QChar c : m_caption) {
        width += metrics.horizontalAdvance(c);
        height = std::max(height, metrics.height());
    }
    return { width, height };
}

void CCtlIconLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const int w = width();
    const int h = height();
    painter.fillRect(rect(), palette().color(QPalette::Button));
    const QSize caption = CaptionExtent();

    // The icon is a square here: with h = 100 and a 48 by 48 icon, top is 26, right() is 47 and
    // the caption starts at x = 48. Without an icon size the square takes the full height.
    if (m_layout == 1) {
        const int side = m_iconWidth != 0 && m_iconHeight != 0 ? m_iconHeight : h;
        const int top = m_iconWidth != 0 && m_iconHeight != 0 ? (h - m_iconHeight) / 2 : 0;
        m_iconRect = QRect(0, top, side, side);
    } else if (m_iconWidth != 0 && m_iconHeight != 0) {
        const int iconW = std::min(m_iconWidth, w);
        const int iconH = std::min(m_iconHeight, h);
        m_iconRect = QRect((w - iconW) / 2, (h - caption.height() - m_iconHeight) / 2, iconW, iconH);
    } else {
        m_iconRect = QRect();
    }
    if (!m_iconRect.isEmpty() && m_currentBitmap && !m_currentBitmap->isNull()) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(m_iconRect, *m_currentBitmap);
    }

    QRect textRect;
    if (m_layout == 1) {
        const int top = (h - caption.height()) / 2;
        textRect = QRect(m_iconRect.right() + 1, top, w, caption.height());
    } else {
        // A null icon rectangle has bottom() -1, so a caption without an icon starts at row 0.
        textRect = QRect(0, m_iconRect.bottom() + 1, w, caption.height());
    }
    // Narrowed from the control's width so that the white ground lies behind the caption only.
    textRect.setWidth(caption.width());
    painter.setFont(m_font);
    painter.fillRect(textRect, Qt::white);
    painter.setPen(m_currentColor);
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignTop, m_caption);

    if (IsFramed())
        qDrawShadePanel(&painter, rect(), palette(), false, 2);
}

} // namespace pellanor
