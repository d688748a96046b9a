#pragma once
// CListCtrlAlwaysShowSelect: a list that marks its selected rows green on blue
// in every column whether or not it has the focus; other rows are black on
// white whatever the list's own colours are.
#include <QTreeWidget>

class CListCtrlAlwaysShowSelect : public QTreeWidget {
    Q_OBJECT
public:
    static const QColor kSelectedText;
    static const QColor kSelectedBackground;

    explicit CListCtrlAlwaysShowSelect(QWidget* parent = nullptr);
};
