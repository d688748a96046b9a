#pragma once
// CDlgLoadLabel: the open-label dialog. A bar of two large items switches
// between the label file browser (shown first) and the template library in
// the same place; a file opened in either ends the dialog with its path and
// whether it came from the template library.
#include <QDialog>
#include <QFont>
#include <QImage>
#include <QRect>
#include <QString>

#include <functional>
#include <vector>

class CChildDlgLoadSysLabel;
class CDlgSelLabelFile;
class QStackedWidget;

// One item of the switch bar as CCtlItemList::SetItems takes it.
struct CtlListItemInfo {
    int id = 0;
    QImage normal;
    QImage hover;
    QImage selected;
    QString caption;
};

// Where the bar puts its items: all as large as the first (icon width by
// icon height plus caption height), centred down the bar, from x 10 on, w +
// 100 apart; moved right by half the first caption's overhang when it is
// wider than its icon.
std::vector<QRect> ItemBarLayout(int count, QSize item, int barHeight, int captionWidth = 0);

// CCtlItemList: the switch bar. Hovering an item turns its caption blue and
// frames it; a click turns it red until the pointer moves again.
class CCtlItemList : public QWidget {
    Q_OBJECT
public:
    explicit CCtlItemList(QWidget* parent = nullptr);

    struct Item {
        int id = 0;
        QRect rect;
        QSize icon;
        QSize captionSize;
        QImage normal, hover, selected;
        const QImage* current = nullptr;
        QColor colour;
        bool hovered = false;
        QString caption;
    };

    void SetItems(const std::vector<CtlListItemInfo>& items, int iconWidth, int iconHeight, int fontHeight);
    const std::vector<Item>& Items() const { return m_items; }
    QFont CaptionFont() const { return m_font; }

signals:
    void itemClicked(int id);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void RecalcLayout();
    Item* ItemAt(QPoint point);

    std::vector<Item> m_items;
    QFont m_font;
};

class CDlgLoadLabel : public QDialog {
    Q_OBJECT
public:
    // dataFolder and templateRoot: where "Path.ini" and the templates are
    // (the program's when empty); roots: the volumes the browser offers.
    explicit CDlgLoadLabel(QWidget* parent = nullptr, const QString& dataFolder = QString(),
        const QString& templateRoot = QString(), const QStringList& roots = QStringList());

    QString ChosenPath() const { return m_chosenPath; }
    // 1 when the chosen path came from the template library, else 0.
    int TemplateFlag() const { return m_templateFlag; }

    CDlgSelLabelFile* Browser() const { return m_browser; }
    CChildDlgLoadSysLabel* Library() const { return m_library; }
    CCtlItemList* ItemBar() const { return m_itemBar; }
    QWidget* CurrentPane() const;

    void OnItemClicked(int id);

private:
    void OnLoadLabelOpen(const QString& path, bool fromTemplate);

    QString m_chosenPath;
    int m_templateFlag = 0;
    CCtlItemList* m_itemBar;
    QStackedWidget* m_panes;
    CDlgSelLabelFile* m_browser;
    CChildDlgLoadSysLabel* m_library;
};

// What the open command gets from the dialog.
struct OpenLabelChoice {
    bool accepted = false;
    QString path;
    int templateFlag = 0; // 1: open the file as a template
};
// Shows the open-label dialog modally over parent and returns the choice.
OpenLabelChoice RunOpenLabelDialog(QWidget* parent);
// The same in the form of the shell's open-label hook: true with the path and
// fromTemplateLibrary 1 for a template, 0 for a file from the browser.
bool ChooseLabelFile(QWidget* parent, QString& path, int& fromTemplateLibrary);
