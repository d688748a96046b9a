/*
 * Gives assistive tools a menu bar built from the actions of a toolbar. Once the factory is
 * installed, Qt calls it for a widget and gets a bar interface when that widget is the menu bar.
 * The bar interface makes one entry interface per action on demand and registers it with Qt, so
 * later queries return the same one. Entries read their name, place and state from the live action
 * and bar on each call, so nothing has to be updated when these change. Requests to open a menu or
 * run a command are queued to the event loop.
 */
#include "app/menu_bar_accessible.h"

#include "app/frame_toolbar.h"

#include <QAccessibleWidget>
#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QPointer>
#include <QToolButton>
#include <QWindow>

namespace pellanor {

namespace {

// One entry of the menu bar: a menu's title, which holds the menu, a command
// the user put on the bar, or a separator. Named by what the bar shows.
class MenuBarEntryAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    MenuBarEntryAccessible(CMyMfcToolBar* bar, QAction* action) : m_bar(bar), m_action(action) { }

    // A tool may keep an entry after its bar or action is gone; the guarded pointers then read
    // null, which the other methods test before using them.
    bool isValid() const override { return m_bar && m_action; }
    QObject* object() const override { return m_action; }
    QWindow* window() const override { return m_bar ? m_bar->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(m_bar); }
    int childCount() const override { return Menu() ? 1 : 0; }
    QAccessibleInterface* child(int index) const override
    {
        return index == 0 && Menu() ? QAccessible::queryAccessibleInterface(Menu()) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        return child && Menu() && child->object() == Menu() ? 0 : -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        QAccessibleInterface* menu = child(0);
        return menu && menu->rect().contains(x, y) ? menu : nullptr;
    }

    QString text(QAccessible::Text kind) const override
    {
        if (!isValid())
            return {};
        switch (kind) {
        // Without an icon text of its own, an action gives its text stripped of the mnemonic mark,
        // so "&File" is named "File". The accelerator below needs the mark and so reads text(),
        // which gives Alt+F.
        case QAccessible::Name: return m_action->iconText();
        case QAccessible::Description: return m_action->statusTip();
        case QAccessible::Accelerator:
            return QKeySequence::mnemonic(m_action->text()).toString(QKeySequence::NativeText);
        default: return {};
        }
    }
    void setText(QAccessible::Text, const QString&) override { }

    QRect rect() const override
    {
        if (!isValid() || !m_bar->isVisible())
            return {};
        const QRect place = m_bar->actionGeometry(m_action);
        return QRect(m_bar->mapToGlobal(place.topLeft()), place.size());
    }
    QAccessible::Role role() const override
    {
        return m_action && m_action->isSeparator() ? QAccessible::Separator : QAccessible::MenuItem;
    }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        if (!isValid())
            return state;
        state.invisible = !m_bar->isVisible() || !m_action->isVisible();
        state.disabled = m_action->isSeparator() || !m_action->isEnabled();
        state.checkable = m_action->isCheckable();
        state.checked = m_action->isChecked();
        if (QMenu* menu = Menu()) {
            state.hasPopup = true;
            state.expandable = true;
            state.expanded = menu->isVisible();
        }
        // The keyboard focus lies on the button that shows the action, not on the action. There is
        // no button while the action is not on the bar.
        const QWidget* button = m_bar->widgetForAction(m_action);
        state.focused = button && button->hasFocus();
        return state;
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        // The cast moves the pointer to the second base, which lies at another address than the
        // start of the object; a void pointer cannot be corrected later.
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }
    QStringList actionNames() const override
    {
        if (!isValid() || m_action->isSeparator())
            return {};
        return { Menu() ? showMenuAction() : pressAction() };
    }
    // Asking for the menu works as a toggle: a menu that is already open is hidden. A disabled
    // entry ignores the request.
    void doAction(const QString& name) override
    {
        if (!isValid() || !m_action->isEnabled())
            return;
        // Run from the event loop: the menu or a dialog that opens runs a loop
        // of its own, which must not hold up the tool that asked.
        if (QMenu* menu = Menu(); menu && name == showMenuAction()) {
            if (menu->isVisible())
                menu->hide();
            else if (auto* button = qobject_cast<QToolButton*>(m_bar->widgetForAction(m_action)))
                QMetaObject::invokeMethod(button, &QToolButton::showMenu, Qt::QueuedConnection);
        } else if (!menu && name == pressAction()) {
            // Qt drops a queued call if the action is destroyed before the event loop gets to it.
            QMetaObject::invokeMethod(m_action.data(), &QAction::trigger, Qt::QueuedConnection);
        }
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    QMenu* Menu() const { return m_action ? m_action->menu() : nullptr; }

    QPointer<CMyMfcToolBar> m_bar;
    QPointer<QAction> m_action;
};

// The children are the bar's actions, not its child widgets; child, childCount and indexOfChild
// must all count by the positions in actions().
class MenuBarAccessible : public QAccessibleWidget {
public:
    explicit MenuBarAccessible(CMyMfcToolBar* bar) : QAccessibleWidget(bar, QAccessible::MenuBar) { }

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Name && widget()->accessibleName().isEmpty())
            return widget()->windowTitle();
        return QAccessibleWidget::text(kind);
    }
    int childCount() const override { return static_cast<int>(Bar()->actions().size()); }
    QAccessibleInterface* child(int index) const override
    {
        const QList<QAction*> entries = Bar()->actions();
        return index >= 0 && index < entries.size() ? Entry(entries[index]) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        if (!child)
            return -1;
        // An entry, or the button that shows it.
        QObject* object = child->object();
        const QList<QAction*> entries = Bar()->actions();
        for (int i = 0; i < entries.size(); ++i) {
            if (entries[i] == object || Bar()->widgetForAction(entries[i]) == object)
                return i;
        }
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        QAction* action = Bar()->actionAt(Bar()->mapFromGlobal(QPoint(x, y)));
        return action ? Entry(action) : nullptr;
    }
    // Tools are given the entry rather than the focused button, so that the result is one of the
    // children this bar reports.
    QAccessibleInterface* focusChild() const override
    {
        for (QAction* action : Bar()->actions()) {
            if (const QWidget* button = Bar()->widgetForAction(action); button && button->hasFocus())
                return Entry(action);
        }
        return nullptr;
    }

private:
    // The cast holds because MenuBarInterface makes this object for a CMyMfcToolBar alone.
    CMyMfcToolBar* Bar() const { return static_cast<CMyMfcToolBar*>(widget()); }

    // One interface per entry, kept in Qt's registry while its action lives.
    QAccessibleInterface* Entry(QAction* action) const
    {
        // Looking first keeps a single entry per action; a new interface on each call would seem a
        // new object to the tool. Registering hands the entry to Qt, which deletes it.
        if (QAccessibleInterface* known = QAccessible::queryAccessibleInterface(action))
            return known;
        auto* entry = new MenuBarEntryAccessible(Bar(), action);
        QAccessible::registerAccessibleInterface(entry);
        return entry;
    }
};

// Qt asks with the object's class name and then with those of its base classes. Null for other
// objects lets Qt go on to its own interfaces, so the other toolbars keep their usual one.
QAccessibleInterface* MenuBarInterface(const QString& className, QObject* object)
{
    if (className != QLatin1String(CMyMfcToolBar::staticMetaObject.className()))
        return nullptr;
    auto* bar = qobject_cast<CMyMfcToolBar*>(object);
    return bar && bar->BarKind() == CMyMfcToolBar::Kind::MenuBar ? new MenuBarAccessible(bar) : nullptr;
}

} // namespace

void InstallMenuBarAccessibility()
{
    QAccessible::installFactory(&MenuBarInterface);
}

} // namespace pellanor
