/*
 * Keeps selected rows in fixed colours by two means: a delegate recolours each cell just before it
 * is painted, and the widget's palette colours the part of a row outside the cells. Both use the
 * same two constants, so the row looks uniform.
 */
#include "widgets/controls/selection_list.h"

#include <QStyledItemDelegate>

const QColor CListCtrlAlwaysShowSelect::kSelectedText(0, 255, 0);
const QColor CListCtrlAlwaysShowSelect::kSelectedBackground(0, 0, 255);

namespace {

class SelectionColourDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        // The base call comes first because it fills the option from the model, and the colours
        // set below must replace those.
        QStyledItemDelegate::initStyleOption(option, index);
        const bool selected = option->state & QStyle::State_Selected;
        // Painted as an unselected cell with the colours of its state, so the
        // style's focus-dependent highlight never applies.
        option->state &= ~QStyle::State_Selected;
        option->state &= ~QStyle::State_HasFocus;
        option->backgroundBrush = selected ? CListCtrlAlwaysShowSelect::kSelectedBackground : QColor(Qt::white);
        const QColor text = selected ? CListCtrlAlwaysShowSelect::kSelectedText : QColor(Qt::black);
        // The style picks the group by the window's activity and the enabled state, so the text
        // colour goes into all three.
        for (QPalette::ColorGroup group : { QPalette::Active, QPalette::Inactive, QPalette::Disabled })
            option->palette.setColor(group, QPalette::Text, text);
    }
};

} // namespace

CListCtrlAlwaysShowSelect::CListCtrlAlwaysShowSelect(QWidget* parent) : QTreeWidget(parent)
{
    // setItemDelegate takes no ownership; the list as parent deletes the delegate.
    setItemDelegate(new SelectionColourDelegate(this));
    setRootIsDecorated(false);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    // The row band outside the cells follows the same colours.
    QPalette colours = palette();
    for (QPalette::ColorGroup group : { QPalette::Active, QPalette::Inactive }) {
        colours.setColor(group, QPalette::Highlight, kSelectedBackground);
        colours.setColor(group, QPalette::HighlightedText, kSelectedText);
    }
    setPalette(colours);
}
