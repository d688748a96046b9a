#pragma once
// The main window's bars: the five fixed toolbars, the menu bar and the
// toolbars the user makes. The menu bar and the user's toolbars take commands
// dragged from the customisation dialog; while it is open their buttons are
// dragged within or between them, or off them to remove them, and Alt+drag
// does the same at any time. Buttons there may carry an image of the user's.
#include <QByteArray>
#include <QImage>
#include <QList>
#include <QPoint>
#include <QToolBar>

class QMenu;
class QMimeData;

namespace pellanor {

// One button of a changeable bar: a command id, 0 for a separator, or for the
// menu bar -1 - n for its n-th menu; image is PNG data (empty: the command's
// own picture).
struct ToolBarButton {
    int id = 0;
    QByteArray image;
    bool operator==(const ToolBarButton&) const = default;
};

// What a bar asks of its window.
class ToolBarHost {
public:
    virtual ~ToolBarHost() = default;
    virtual QAction* CommandAction(int id) const = 0;
    // The n-th menu of the menu bar in the current language; null past the end.
    virtual QMenu* MenuBarMenu(int index) const = 0;
    virtual bool IsCustomizing() const = 0;
    // The bar of an object name among the window's bars, or null.
    virtual class CMyMfcToolBar* FindToolBar(const QString& name) const = 0;
    // The button's appearance changed or buttons moved.
    virtual void ToolBarsChanged() = 0;
    // The user images a button may take besides a picture file.
    virtual const QList<QImage>& UserImages() const = 0;
};

// Drag data: a command of the customisation dialog, or a bar's button.
inline constexpr char kCommandMime[] = "application/x-pellanor-command";
inline constexpr char kBarButtonMime[] = "application/x-pellanor-toolbar-button";
QMimeData* CommandMimeData(int id);
QMimeData* BarButtonMimeData(const QString& barName, int index);

// A command's name on a button or in a list: its menu text without the key
// hint, the "(&X)" and the "...".
QString CommandLabel(const QString& menuText);

class CMyMfcToolBar : public QToolBar {
    Q_OBJECT
public:
    enum class Kind { Fixed, MenuBar, UserMade };
    CMyMfcToolBar(Kind kind, ToolBarHost& host, QWidget* parent);

    Kind BarKind() const { return m_kind; }
    // The fixed toolbars keep their buttons.
    bool IsLocked() const { return m_kind == Kind::Fixed; }

    // The buttons of a changeable bar, in order (not its "custom..." button).
    QList<ToolBarButton> Buttons() const;
    void SetButtons(const QList<ToolBarButton>& buttons);
    int ButtonCount() const;
    // A bar holds as many buttons as the saved workspace takes back.
    bool IsFull() const;
    // Inserts at index (clamped to the buttons); false for a button the bar
    // cannot show (an unknown command or menu) and on a full bar.
    bool InsertButton(int index, const ToolBarButton& button);
    void RemoveButton(int index);
    // Moves a button of this bar to index of target (this bar or another
    // changeable one that is not full); index counts the target's buttons
    // before the move.
    void MoveButton(int index, CMyMfcToolBar& target, int targetIndex);
    // Gives the button an image (null: back to the command's own picture);
    // it is kept as PNG, scaled down to fit the button.
    void SetButtonImage(int index, const QImage& image);
    // The insertion index for a drop at pos (in the bar's coordinates).
    int DropIndex(QPoint pos) const;

    // Text under the pictures of the buttons (the menu bar always shows text).
    void SetTextLabels(bool on);
    bool TextLabels() const { return m_textLabels; }
    // A user-made bar ends with a button that opens the customisation dialog.
    void AddCustomizeButton(QAction* customize);

    // What a drop of data at pos (in the bar's coordinates) does: a command
    // is put there (copy), a bar's button is taken for the move its drag
    // makes when it ends (move; a full bar leaves it on its own bar), or
    // nothing is taken (ignore).
    Qt::DropAction DropData(const QMimeData* data, QPoint pos);
    // The end of a button drag of this bar: the button moves to the bar
    // and index a bar's drop recorded, or goes when nothing took it.
    void FinishButtonDrag(int index);

protected:
    void actionEvent(QActionEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    QAction* MakeButton(const ToolBarButton& button);
    int IndexOfWidget(const QWidget* widget) const;
    QList<QAction*> ButtonActions() const;
    bool Accepts(const QMimeData* data) const;
    void RunButtonDrag(int index);
    void ShowButtonMenu(int index, QPoint globalPos);
    void ChooseButtonImage(int index);

    Kind m_kind;
    ToolBarHost& m_host;
    bool m_textLabels = false;
    QAction* m_customizeButton = nullptr;
    int m_pressIndex = -1;
    QPoint m_pressPos;
};

} // namespace pellanor
