/*
 * Puts two pages in one stacked widget and switches between them from a self-drawn bar of icons
 * with captions. A left press on the bar emits the item's id, which OnItemClicked maps to a page.
 * An openRequested from either page ends in OnLoadLabelOpen, which stores path and flag and then
 * accepts; RunOpenLabelDialog copies both out before the dialog is destroyed. In the bar, SetItems
 * and the mouse handlers write each item's picture and colour, RecalcLayout writes its rectangle,
 * and paintEvent only reads them.
 */
#include "app/open_label/dlg_load_label.h"

#include "app/open_label/caption_font.h"
#include "app/open_label/dlg_sel_label_file.h"
#include "app/open_label/template_library.h"

#include "platform/vocabra/vocabra.h"

#include <QFontMetrics>
#include <QFrame>
#include <QMouseEvent>
#include <QPainter>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int kLibraryItem = 1;
constexpr int kBrowserItem = 2;
constexpr int kLibraryCaption = 33003;
constexpr int kBrowserCaption = 33004;
constexpr int kIconSize = 36;
constexpr int kCaptionFontHeight = 16;
// Holds a 36 pixel icon above a caption line of at most 16: 52 in all, which leaves 4 pixels above
// and below.
constexpr int kBarHeight = 60;
const QColor kNormalColour(0, 0, 0);
const QColor kHoverColour(0, 0, 255);
const QColor kSelectedColour(255, 0, 0);

// The two pictures of the bar, drawn rather than loaded: a grid of label
// cards for the library and an open folder for the browser.
QImage LibraryPicture()
{
    QImage image(kIconSize, kIconSize, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels, so it must be cleared before anything is drawn on it.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor colours[] = { QColor(70, 130, 180), QColor(60, 160, 110), QColor(220, 150, 50), QColor(190, 80, 80) };
    for (int i = 0; i < 4; ++i) {
        // i % 2 is the column and i / 2 the row, in steps of 16: card 3 starts at (19, 19) and
        // ends at 33, inside the 36 pixel image.
        const QRectF card(3 + (i % 2) * 16, 3 + (i / 2) * 16, 14, 14);
        p.setPen(QPen(colours[i].darker(140), 1));
        p.setBrush(colours[i]);
        p.drawRoundedRect(card, 2, 2);
        p.setPen(QPen(Qt::white, 1.5));
        p.drawLine(card.topLeft() + QPointF(3, 5), card.topRight() + QPointF(-3, 5));
        p.drawLine(card.topLeft() + QPointF(3, 9), card.topRight() + QPointF(-6, 9));
    }
    return image;
}

QImage BrowserPicture()
{
    QImage image(kIconSize, kIconSize, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(160, 110, 20), 1.2));
    p.setBrush(QColor(240, 190, 70));
    p.drawRoundedRect(QRectF(3, 8, 30, 24), 2, 2);
    p.setBrush(QColor(250, 215, 110));
    // The lighter front covers the body from y 14 down, leaving a darker band from 8 to 14 as the
    // folder's back. The tab is drawn last, over the body's top edge.
    QPolygonF flap;
    flap << QPointF(3, 14) << QPointF(33, 14) << QPointF(33, 32) << QPointF(3, 32);
    p.drawPolygon(flap);
    p.setBrush(QColor(240, 190, 70));
    p.drawRoundedRect(QRectF(3, 5, 12, 5), 1.5, 1.5);
    return image;
}

} // namespace

// For 36 x 52 items in a bar of 60, y is 4 and x runs 10, 146, 282. With a first caption 96 wide
// the overhang is 60, so x starts at 40 and the centred caption at 10. Later captions do not
// influence the positions.
std::vector<QRect> ItemBarLayout(int count, QSize item, int barHeight, int captionWidth)
{
    std::vector<QRect> rects;
    const int y = (barHeight - item.height()) / 2;
    // A caption wider than its icon would reach past the bar's left edge.
    int x = 10 + std::max(0, (captionWidth - item.width()) / 2);
    for (int i = 0; i < count; ++i) {
        rects.emplace_back(QPoint(x, y), item);
        x += item.width() + 100;
    }
    return rects;
}

CCtlItemList::CCtlItemList(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("idc_1259"));
    // Without tracking, move events arrive only while a button is held, and hovering would go
    // unnoticed.
    setMouseTracking(true);
}

void CCtlItemList::SetItems(const std::vector<CtlListItemInfo>& items, int iconWidth, int iconHeight, int fontHeight)
{
    m_items.clear();
    // The leading :: is needed because the member function CaptionFont hides the free one of the
    // same name.
    m_font = ::CaptionFont(fontHeight);
    const QFontMetrics metrics(m_font);
    for (const CtlListItemInfo& info : items) {
        Item item;
        item.id = info.id;
        item.normal = info.normal;
        item.hover = info.hover;
        item.selected = info.selected;
        item.caption = info.caption;
        item.icon = QSize(iconWidth, iconHeight);
        item.captionSize = QSize(metrics.horizontalAdvance(info.caption), metrics.height());
        item.colour = kNormalColour;
        m_items.push_back(std::move(item));
    }
    // Done only after the last push_back: current points into the item itself, and a growing
    // vector moves its items, which would leave earlier pointers dangling. For the same reason,
    // whoever adds items to m_items later must set these pointers again.
    for (Item& item : m_items)
        item.current = &item.normal;
    RecalcLayout();
    update();
}

// Called when the items change and when the bar is resized, since the rectangles depend on both.
// The early return also protects front(), which must not be called on an empty vector.
void CCtlItemList::RecalcLayout()
{
    if (m_items.empty())
        return;
    // Every item is as large as the first: icon width by icon and caption height.
    const Item& first = m_items.front();
    const QSize size(first.icon.width(), first.icon.height() + first.captionSize.height());
    const std::vector<QRect> rects
        = ItemBarLayout(int(m_items.size()), size, height(), m_items.front().captionSize.width());
    for (std::size_t i = 0; i < m_items.size(); ++i)
        m_items[i].rect = rects[i];
}

void CCtlItemList::resizeEvent(QResizeEvent*)
{
    RecalcLayout();
}

// Null in the gaps between items. Both mouse handlers then match no item in their loops and so put
// every item back to its normal look.
CCtlItemList::Item* CCtlItemList::ItemAt(QPoint point)
{
    for (Item& item : m_items)
        if (item.rect.contains(point))
            return &item;
    return nullptr;
}

void CCtlItemList::mouseMoveEvent(QMouseEvent* event)
{
    const Item* hit = ItemAt(event->position().toPoint());
    for (Item& item : m_items) {
        item.hovered = &item == hit;
        item.current = item.hovered ? &item.hover : &item.normal;
        item.colour = item.hovered ? kHoverColour : kNormalColour;
    }
    update();
}

void CCtlItemList::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const Item* hit = ItemAt(event->position().toPoint());
    for (Item& item : m_items) {
        const bool clicked = &item == hit;
        item.current = clicked ? &item.selected : &item.normal;
        item.colour = clicked ? kSelectedColour : kNormalColour;
    }
    update();
    // Emitted last, when the bar's own state is final; receivers may then switch pages or replace
    // the items without disturbing this handler.
    if (hit)
        emit itemClicked(hit->id);
}

void CCtlItemList::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setFont(m_font);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    for (const Item& item : m_items) {
        const QRect& r = item.rect;
        // Rectangles from RecalcLayout are exactly icon plus caption high, so nothing is left to
        // share out and the icon starts at the top edge.
        const int iconTop = r.y() + (r.height() - item.icon.height() - item.captionSize.height()) / 2;
        const QRect icon(r.x() + (r.width() - item.icon.width()) / 2, iconTop, item.icon.width(), item.icon.height());
        if (item.current && !item.current->isNull())
            painter.drawImage(icon, *item.current);
        // QRect::bottom() is the last row inside the icon, so + 1 is the first row below it. A
        // caption wider than the item gets a negative offset and hangs over equally on both sides.
        const QRect caption(r.x() + (r.width() - item.captionSize.width()) / 2, icon.bottom() + 1,
            item.captionSize.width(), item.captionSize.height());
        painter.fillRect(caption, Qt::white);
        painter.setPen(item.colour);
        painter.drawText(caption, Qt::AlignLeft | Qt::AlignTop, item.caption);
        // Light lines at the top and left and dark ones at the bottom and right make the hovered
        // item look raised.
        if (item.hovered) {
            painter.setPen(QColor(255, 255, 255));
            painter.drawLine(r.topLeft(), r.topRight());
            painter.drawLine(r.topLeft(), r.bottomLeft());
            painter.setPen(QColor(64, 64, 64));
            painter.drawLine(r.bottomLeft(), r.bottomRight());
            painter.drawLine(r.topRight(), r.bottomRight());
        }
    }
}

// The stacked widget must exist before the two pages that take it as parent. Members are
// initialised in the order the class declares them, so m_panes has to stay declared ahead of
// m_browser and m_library.
CDlgLoadLabel::CDlgLoadLabel(
    QWidget* parent, const QString& dataFolder, const QString& templateRoot, const QStringList& roots)
    : QDialog(parent),
      m_itemBar(new CCtlItemList(this)),
      m_panes(new QStackedWidget(this)),
      m_browser(new CDlgSelLabelFile(m_panes, dataFolder, roots)),
      m_library(new CChildDlgLoadSysLabel(m_panes, templateRoot.isEmpty() ? DefaultTemplateRoot() : templateRoot))
{
    setObjectName(QStringLiteral("idd_488"));
    setWindowTitle(Lang_Text(33001));
    m_panes->setObjectName(QStringLiteral("idc_1251"));
    m_panes->addWidget(m_browser);
    m_panes->addWidget(m_library);
    m_panes->setCurrentWidget(m_browser);

    auto* barFrame = new QFrame(this);
    barFrame->setFrameShape(QFrame::Box);
    auto* barLayout = new QVBoxLayout(barFrame);
    barLayout->setContentsMargins(40, 0, 0, 0);
    m_itemBar->setFixedHeight(kBarHeight);
    barLayout->addWidget(m_itemBar);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(barFrame);
    layout->addWidget(m_panes, 1);

    const QImage library = LibraryPicture();
    const QImage browser = BrowserPicture();
    // Each item gets one picture for all three states, so only the caption colour and the frame
    // show hovering and clicking.
    m_itemBar->SetItems({ { kLibraryItem, library, library, library, Lang_Text(kLibraryCaption) },
                            { kBrowserItem, browser, browser, browser, Lang_Text(kBrowserCaption) } },
        kIconSize, kIconSize, kCaptionFontHeight);
    connect(m_itemBar, &CCtlItemList::itemClicked, this, &CDlgLoadLabel::OnItemClicked);

    connect(m_browser, &CDlgSelLabelFile::openRequested, this, &CDlgLoadLabel::OnLoadLabelOpen);
    connect(m_library, &CChildDlgLoadSysLabel::openRequested, this, &CDlgLoadLabel::OnLoadLabelOpen);
    connect(m_browser, &CDlgSelLabelFile::closeRequested, this, &QDialog::reject);
    connect(m_library, &CChildDlgLoadSysLabel::closeRequested, this, &QDialog::reject);
    resize(1000, 700);
}

QWidget* CDlgLoadLabel::CurrentPane() const
{
    return m_panes->currentWidget();
}

// Only the visible page changes: both live as long as the dialog, so a folder or name chosen in
// one is still there on return. Other ids are ignored.
void CDlgLoadLabel::OnItemClicked(int id)
{
    if (id == kLibraryItem)
        m_panes->setCurrentWidget(m_library);
    else if (id == kBrowserItem)
        m_panes->setCurrentWidget(m_browser);
}

// Path and flag are set before accept(), which ends exec() and lets RunOpenLabelDialog read them.
void CDlgLoadLabel::OnLoadLabelOpen(const QString& path, bool fromTemplate)
{
    m_chosenPath = path;
    m_templateFlag = fromTemplate ? 1 : 0;
    accept();
}

OpenLabelChoice RunOpenLabelDialog(QWidget* parent)
{
    CDlgLoadLabel dialog(parent);
    OpenLabelChoice choice;
    choice.accepted = dialog.exec() == QDialog::Accepted;
    if (choice.accepted) {
        choice.path = dialog.ChosenPath();
        choice.templateFlag = dialog.TemplateFlag();
    }
    return choice;
}

// After a cancel, path and fromTemplateLibrary keep the values the caller passed in.
bool ChooseLabelFile(QWidget* parent, QString& path, int& fromTemplateLibrary)
{
    const OpenLabelChoice choice = RunOpenLabelDialog(parent);
    if (!choice.accepted)
        return false;
    path = choice.path;
    fromTemplateLibrary = choice.templateFlag;
    return true;
}
