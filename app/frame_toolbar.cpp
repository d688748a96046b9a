/*
 * Implements the bars whose buttons the user can add, drag, remove and give images. A bar keeps no
 * separate list of its contents: each button's id and image are stored as properties on its
 * action, and changes are made by reading them back and rebuilding the action. Mouse events on the
 * buttons arrive through an event filter, which queues a drag; the drop only records a target in a
 * shared variable, and the dragging bar acts on it when the drag returns. The host supplies
 * commands, menus and other bars, and is told when a user's change has been made.
 */
#include "app/frame_toolbar.h"

#include "model/ui_prompts.h"
#include "platform/vocabra/vocabra.h"
#include "app/app_texts.h"
#include "app/menu_bar_accessible.h"
#include "app/toolbar_workspace.h"

#include <QActionEvent>
#include <QApplication>
#include <QBuffer>
#include <QContextMenuEvent>
#include <QDataStream>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QImage>
#include <QImageReader>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPixmap>
#include <QPointer>
#include <QRegularExpression>
#include <QToolButton>

#include <functional>

namespace pellanor {

namespace {

constexpr int kButtonImageSize = 40;
const char* kButtonIdProperty = "pellanorButtonId";
const char* kButtonImageProperty = "pellanorButtonImage";

// Where a bar's drop put the button being dragged; the dragging bar moves it
// once the drag is over.
struct PendingDrop {
    // A QPointer, so a bar destroyed before the drag ends reads as null instead of dangling.
    QPointer<CMyMfcToolBar> bar;
    int index = -1;
};
PendingDrop g_pendingDrop;

} // namespace

QString CommandLabel(const QString& text)
{
    // Menu texts lose their key hint, their "(&X)" and their "...".
    QString label = text.section(QLatin1Char('\t'), 0, 0);
    // This must run before the bare "&" is removed, or "Open(&O)..." would end as "Open(O)"
    // instead of "Open".
    label.remove(QRegularExpression(QStringLiteral("\\(&.\\)")));
    label.remove(QStringLiteral("..."));
    label.remove(QLatin1Char('&'));
    return label.trimmed();
}

namespace {

// A button on a changeable bar stands for its command: it shows the command's
// state and runs the command.
QAction* MakeCommandButton(QAction* command, const QByteArray& image, QObject* parent)
{
    auto* button = new QAction(parent);
    QIcon own;
    if (!image.isEmpty())
        own = QIcon(QPixmap::fromImage(QImage::fromData(image, "PNG")));
    // The lambda holds copies of both pointers and the icon, as it outlives this call in the
    // connections below. An image that is empty or cannot be decoded leaves own null, and the
    // command's icon is used.
    const auto follow = [button, command, own] {
        button->setText(command->text());
        button->setIconText(CommandLabel(command->text()));
        button->setToolTip(command->toolTip());
        button->setStatusTip(command->statusTip());
        button->setIcon(own.isNull() ? command->icon() : own);
        button->setCheckable(command->isCheckable());
        button->setChecked(command->isChecked());
        button->setEnabled(command->isEnabled());
    };
    follow();
    // The button is the context object, so deleting it ends the connection and the command never
    // updates a dead button.
    QObject::connect(command, &QAction::changed, button, follow);
    QObject::connect(button, &QAction::triggered, command, [command, follow] {
        command->trigger();
        // A click has already toggled a checkable button by itself. Copying the state again
        // corrects it when the command did not change and so sent no changed signal.
        follow();
    });
    return button;
}

} // namespace

QMimeData* CommandMimeData(int id)
{
    auto* data = new QMimeData;
    data->setData(QLatin1String(kCommandMime), QByteArray::number(id));
    return data;
}

QMimeData* BarButtonMimeData(const QString& barName, int index)
{
    QByteArray payload;
    QDataStream out(&payload, QIODevice::WriteOnly);
    // DropData reads these back in the same order and with the same types; change both together.
    out << barName << index;
    auto* data = new QMimeData;
    data->setData(QLatin1String(kBarButtonMime), payload);
    return data;
}

CMyMfcToolBar::CMyMfcToolBar(Kind kind, ToolBarHost& host, QWidget* parent)
    : QToolBar(parent), m_kind(kind), m_host(host)
{
    setAcceptDrops(!IsLocked());
    if (m_kind == Kind::MenuBar) {
        InstallMenuBarAccessibility();
        setToolButtonStyle(Qt::ToolButtonTextOnly);
        // Menu titles, as a menu bar shows them: no drop-down arrows.
        setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0px; }"));
    }
}

// Leaves out the customize button, so the indexes used throughout this class count only the
// changeable buttons.
QList<QAction*> CMyMfcToolBar::ButtonActions() const
{
    QList<QAction*> buttons = actions();
    buttons.removeAll(m_customizeButton);
    return buttons;
}

int CMyMfcToolBar::ButtonCount() const
{
    return static_cast<int>(ButtonActions().size());
}

QList<ToolBarButton> CMyMfcToolBar::Buttons() const
{
    QList<ToolBarButton> buttons;
    for (QAction* action : ButtonActions())
        buttons.append(ToolBarButton {
            action->property(kButtonIdProperty).toInt(), action->property(kButtonImageProperty).toByteArray() });
    return buttons;
}

// Replaces the whole content without telling the host. Entries that MakeButton cannot resolve, and
// those beyond the bar's limit, are dropped.
void CMyMfcToolBar::SetButtons(const QList<ToolBarButton>& buttons)
{
    for (QAction* action : ButtonActions()) {
        removeAction(action);
        // Separators and command buttons are children of the bar and go with it; a menu's action
        // belongs to its menu and must survive being taken off.
        if (action->parent() == this)
            action->deleteLater();
    }
    for (const ToolBarButton& button : buttons)
        InsertButton(ButtonCount(), button);
}

// The id selects the kind of button: 0 is a separator, a positive id a command, and a negative one
// a menu of the menu bar, where -1 is menu 0 and -3 is menu 2. Returns null for an unknown command
// or menu, or for a menu on another kind of bar.
QAction* CMyMfcToolBar::MakeButton(const ToolBarButton& button)
{
    QAction* action = nullptr;
    if (button.id == 0) {
        action = new QAction(this);
        action->setSeparator(true);
    } else if (button.id < 0) {
        QMenu* menu = m_kind == Kind::MenuBar ? m_host.MenuBarMenu(-1 - button.id) : nullptr;
        if (!menu)
            return nullptr;
        action = menu->menuAction();
    } else {
        QAction* command = m_host.CommandAction(button.id);
        if (!command)
            return nullptr;
        action = MakeCommandButton(command, button.image, this);
    }
    // Buttons() reads these two properties to describe the bar, so every action made here must
    // carry them.
    action->setProperty(kButtonIdProperty, button.id);
    action->setProperty(kButtonImageProperty, button.image);
    return action;
}

bool CMyMfcToolBar::IsFull() const
{
    return ButtonCount() >= kMaxBarButtons;
}

// Adds one button at the index, clamped to the bar's ends, and returns false when the bar is full
// or the button cannot be made. It does not notify the host; that is left to the caller.
bool CMyMfcToolBar::InsertButton(int index, const ToolBarButton& button)
{
    if (IsFull())
        return false;
    QAction* action = MakeButton(button);
    if (!action)
        return false;
    const QList<QAction*> buttons = ButtonActions();
    index = std::clamp(index, 0, static_cast<int>(buttons.size()));
    // Past the last button the new one goes in front of the customize button, which thus stays at
    // the end.
    QAction* before = index < buttons.size() ? buttons[index] : m_customizeButton;
    insertAction(before, action);
    if (button.id < 0) {
        // A menu opens at once, as a menu bar's does.
        if (auto* menuButton = qobject_cast<QToolButton*>(widgetForAction(action)))
            menuButton->setPopupMode(QToolButton::InstantPopup);
    }
    return true;
}

void CMyMfcToolBar::RemoveButton(int index)
{
    const QList<QAction*> buttons = ButtonActions();
    if (index < 0 || index >= buttons.size())
        return;
    QAction* action = buttons[index];
    removeAction(action);
    if (action->parent() == this)
        action->deleteLater();
    m_host.ToolBarsChanged();
}

void CMyMfcToolBar::MoveButton(int index, CMyMfcToolBar& target, int targetIndex)
{
    const QList<ToolBarButton> buttons = Buttons();
    // All refusals come before RemoveButton, so a move that is not allowed leaves the button in
    // place. A full bar can still reorder its own buttons, since the removal frees a place.
    if (index < 0 || index >= buttons.size() || target.IsLocked() || (&target != this && target.IsFull()))
        return;
    const ToolBarButton moved = buttons[index];
    // A menu belongs on the menu bar only.
    if (moved.id < 0 && target.BarKind() != Kind::MenuBar)
        return;
    // targetIndex was counted with the button still on the bar. Moving B in A B C D E from 1 to 4,
    // before E, must insert at 3 once B is gone, which gives A C D B E.
    if (&target == this && targetIndex > index)
        --targetIndex;
    RemoveButton(index);
    target.InsertButton(targetIndex, moved);
    m_host.ToolBarsChanged();
}

// Stores the image as PNG bytes on the button; a null image clears them and brings the command's
// icon back. Separators and menus take no image.
void CMyMfcToolBar::SetButtonImage(int index, const QImage& image)
{
    QList<ToolBarButton> buttons = Buttons();
    if (index < 0 || index >= buttons.size() || buttons[index].id <= 0)
        return;
    QByteArray png;
    if (!image.isNull()) {
        // Larger pictures are only shrunk, keeping their shape: 80 by 20 becomes 40 by 10. Smaller
        // ones are stored as they are.
        const QImage fitted = image.width() > kButtonImageSize || image.height() > kButtonImageSize
            ? image.scaled(kButtonImageSize, kButtonImageSize, Qt::KeepAspectRatio, Qt::SmoothTransformation)
            : image;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        fitted.save(&buffer, "PNG");
    }
    buttons[index].image = png;
    // The icon is fixed when the button is made, so a new image needs a new button at the same
    // index. The list is a copy taken beforehand and outlasts the removal.
    RemoveButton(index);
    InsertButton(index, buttons[index]);
    m_host.ToolBarsChanged();
}

// The button goes before the first one whose middle lies beyond the pointer. With middles at 10,
// 30 and 50, a drop at 35 gives 2, and one at 60 gives 3, the end.
int CMyMfcToolBar::DropIndex(QPoint pos) const
{
    const QList<QAction*> buttons = ButtonActions();
    for (int i = 0; i < buttons.size(); ++i) {
        const QRect place = actionGeometry(buttons[i]);
        const bool before
            = orientation() == Qt::Horizontal ? pos.x() < place.center().x() : pos.y() < place.center().y();
        if (before)
            return i;
    }
    return static_cast<int>(buttons.size());
}

void CMyMfcToolBar::SetTextLabels(bool on)
{
    m_textLabels = on;
    // The menu bar remembers the setting but keeps its text-only style.
    if (m_kind != Kind::MenuBar)
        setToolButtonStyle(on ? Qt::ToolButtonTextUnderIcon : Qt::ToolButtonIconOnly);
}

void CMyMfcToolBar::AddCustomizeButton(QAction* customize)
{
    m_customizeButton = customize;
    addAction(customize);
}

int CMyMfcToolBar::IndexOfWidget(const QWidget* widget) const
{
    const QList<QAction*> buttons = ButtonActions();
    for (int i = 0; i < buttons.size(); ++i) {
        if (widgetForAction(buttons[i]) == widget)
            return i;
    }
    return -1;
}

void CMyMfcToolBar::actionEvent(QActionEvent* event)
{
    // The base class creates the button's widget here, so it must run before widgetForAction can
    // find one to filter.
    QToolBar::actionEvent(event);
    if (event->type() == QEvent::ActionAdded && !IsLocked()) {
        if (QWidget* widget = widgetForAction(event->action()))
            widget->installEventFilter(this);
    }
}

// Turns presses on the bar's buttons into drags while customizing, or at other times with Alt
// held. Returning true keeps the event from the button, so a press that may become a drag does not
// run the command.
bool CMyMfcToolBar::eventFilter(QObject* watched, QEvent* event)
{
    if (IsLocked() || !watched->isWidgetType())
        return QToolBar::eventFilter(watched, event);
    auto* widget = static_cast<QWidget*>(watched);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        const bool dragging = m_host.IsCustomizing() || (mouse->modifiers() & Qt::AltModifier);
        if (mouse->button() != Qt::LeftButton || !dragging)
            break;
        m_pressIndex = IndexOfWidget(widget);
        m_pressPos = mouse->globalPosition().toPoint();
        // The customize button has no index, so IndexOfWidget gives -1 and the press goes through
        // to it as usual.
        return m_pressIndex >= 0;
    }
    case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (m_pressIndex < 0)
            break;
        if ((mouse->globalPosition().toPoint() - m_pressPos).manhattanLength() >= QApplication::startDragDistance()) {
            // The drag runs from the event loop, away from the button it may remove.
            const int index = m_pressIndex;
            // Reset at once, so that further moves do not queue a second drag.
            m_pressIndex = -1;
            QMetaObject::invokeMethod(
                this, [this, index] { RunButtonDrag(index); }, Qt::QueuedConnection);
        }
        return true;
    }
    case QEvent::MouseButtonRelease:
        if (m_pressIndex < 0)
            break;
        m_pressIndex = -1;
        return true;
    // Qt sends a double click in place of the second press, so it too must be kept from the button
    // while customizing.
    case QEvent::MouseButtonDblClick: return m_host.IsCustomizing();
    case QEvent::ContextMenu:
        if (!m_host.IsCustomizing())
            break;
        ShowButtonMenu(IndexOfWidget(widget), static_cast<QContextMenuEvent*>(event)->globalPos());
        return true;
    default: break;
    }
    return QToolBar::eventFilter(watched, event);
}

void CMyMfcToolBar::RunButtonDrag(int index)
{
    // The call was queued, so the bar may have changed since the press; the index is checked
    // again.
    const QList<QAction*> buttons = ButtonActions();
    if (index < 0 || index >= buttons.size())
        return;
    QDrag drag(this);
    drag.setMimeData(BarButtonMimeData(objectName(), index));
    if (QWidget* widget = widgetForAction(buttons[index]))
        drag.setPixmap(widget->grab());
    // Cleared first, so that a target left from an earlier drag cannot be taken for this one's.
    // exec() returns only when the drag is over, and DropData fills the variable meanwhile.
    g_pendingDrop = {};
    drag.exec(Qt::MoveAction);
    FinishButtonDrag(index);
}

void CMyMfcToolBar::FinishButtonDrag(int index)
{
    // Takes the recorded drop and empties the shared variable before acting. Without a target bar
    // the button is removed.
    const PendingDrop drop = g_pendingDrop;
    g_pendingDrop = {};
    if (drop.bar)
        MoveButton(index, *drop.bar, drop.index);
    else
        RemoveButton(index);
}

bool CMyMfcToolBar::Accepts(const QMimeData* data) const
{
    if (IsLocked() || !data)
        return false;
    // A button being moved is let in even on a full bar, as it may come from this same bar;
    // DropData sorts out the rest. A new command needs the dialog open and a free place.
    if (data->hasFormat(QLatin1String(kBarButtonMime)))
        return true;
    return data->hasFormat(QLatin1String(kCommandMime)) && m_host.IsCustomizing() && !IsFull();
}

void CMyMfcToolBar::dragEnterEvent(QDragEnterEvent* event)
{
    if (Accepts(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void CMyMfcToolBar::dragMoveEvent(QDragMoveEvent* event)
{
    if (Accepts(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void CMyMfcToolBar::dropEvent(QDropEvent* event)
{
    const Qt::DropAction action = DropData(event->mimeData(), event->position().toPoint());
    if (action == Qt::IgnoreAction) {
        event->ignore();
        return;
    }
    // The action is set explicitly because DropData decides between move and copy, whatever the
    // drag proposed.
    event->setDropAction(action);
    event->accept();
}

// Handles both kinds of drop. A bar button is only recorded for FinishButtonDrag and reported as a
// move; a command is inserted at once and reported as a copy.
Qt::DropAction CMyMfcToolBar::DropData(const QMimeData* data, QPoint pos)
{
    if (!Accepts(data))
        return Qt::IgnoreAction;
    const int index = DropIndex(pos);
    if (data->hasFormat(QLatin1String(kBarButtonMime))) {
        QString source;
        int sourceIndex = -1;
        QDataStream in(data->data(QLatin1String(kBarButtonMime)));
        in >> source >> sourceIndex;
        CMyMfcToolBar* from = m_host.FindToolBar(source);
        // An unknown source bar gives an empty list, so the range check below refuses it without a
        // separate test.
        const QList<ToolBarButton> fromButtons = from ? from->Buttons() : QList<ToolBarButton>();
        // A menu stays on the menu bar.
        if (sourceIndex < 0 || sourceIndex >= fromButtons.size()
            || (fromButtons[sourceIndex].id < 0 && m_kind != Kind::MenuBar))
            return Qt::IgnoreAction;
        // A full bar takes no more: the button stays where it was.
        g_pendingDrop = from != this && IsFull() ? PendingDrop { from, sourceIndex } : PendingDrop { this, index };
        return Qt::MoveAction;
    }
    bool ok = false;
    const int id = data->data(QLatin1String(kCommandMime)).toInt(&ok);
    // Only positive ids are commands, so separators and menus cannot be added this way.
    if (!ok || id <= 0 || !InsertButton(index, ToolBarButton { id, {} }))
        return Qt::IgnoreAction;
    m_host.ToolBarsChanged();
    return Qt::CopyAction;
}

void CMyMfcToolBar::ShowButtonMenu(int index, QPoint globalPos)
{
    const QList<ToolBarButton> buttons = Buttons();
    if (index < 0 || index >= buttons.size())
        return;
    // What is chosen runs from the event loop, away from the button it changes.
    const auto later = [this](std::function<void()> work) {
        return [this, work] { QMetaObject::invokeMethod(this, work, Qt::QueuedConnection); };
    };
    QMenu menu(this);
    if (buttons[index].id > 0 && m_kind == Kind::UserMade) {
        menu.addAction(Lang_Text(kTextChooseButtonImage), this, later([this, index] { ChooseButtonImage(index); }));
        QMenu* userImages = menu.addMenu(Lang_Text(kTextUserImages));
        const QList<QImage>& images = m_host.UserImages();
        for (int i = 0; i < images.size(); ++i) {
            // Copied, so the queued call does not depend on the host's list staying unchanged.
            const QImage image = images[i];
            userImages->addAction(QIcon(QPixmap::fromImage(image)), QString::number(i + 1), this,
                later([this, index, image] { SetButtonImage(index, image); }));
        }
        userImages->setEnabled(!images.isEmpty());
        menu.addAction(
                Lang_Text(kTextDefaultButtonImage), this, later([this, index] { SetButtonImage(index, QImage()); }))
            ->setEnabled(!buttons[index].image.isEmpty());
    }
    menu.addAction(Lang_Text(kTextDeleteButton), this, later([this, index] { RemoveButton(index); }));
    menu.exec(globalPos);
}

// Does nothing when the prompt is cancelled, and shows a message when the file cannot be read as
// an image; the button keeps its image in both cases.
void CMyMfcToolBar::ChooseButtonImage(int index)
{
    const QString path = Prompts().ChooseOpenFile(Lang_Text(kTextChooseButtonImage), QString(),
        Lang_Text(kTextImageFiles) + QStringLiteral(" (*.png *.bmp *.jpg *.jpeg *.gif *.svg)"));
    if (path.isEmpty())
        return;
    QImageReader reader(path);
    // A picture far larger than a button is not worth reading whole.
    if (reader.size().isValid() && reader.size().width() * qint64(reader.size().height()) > 4096LL * 4096)
        reader.setScaledSize(reader.size().scaled(kButtonImageSize, kButtonImageSize, Qt::KeepAspectRatio));
    const QImage image = reader.read();
    if (image.isNull()) {
        Prompts().ShowMessage(Lang_Text(kTextImageUnreadable).arg(path));
        return;
    }
    SetButtonImage(index, image);
}

} // namespace pellanor
