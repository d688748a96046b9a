/*
 * Builds captions and numeric fields whose object names come from their control ids, so that a
 * page can lay out a row with one call. AddField creates and places the field but leaves its
 * signals to the caller.
 */
#include "print_dialogs/page_widgets.h"

#include "platform/vocabra/vocabra.h"
#include "widgets/controls/spin_edit_ex.h"

#include <QGridLayout>
#include <QLabel>

namespace pellanor {

QLabel* IdLabel(QWidget* parent, int controlId, int textId)
{
    return IdLabel(parent, controlId, Lang_Text(textId));
}

QLabel* IdLabel(QWidget* parent, int controlId, const QString& text)
{
    return WithId(new QLabel(text, parent), controlId);
}

CSpinEditEx* AddField(
    QWidget* parent, QGridLayout* grid, int row, int column, QLabel* caption, int fieldId, int unitId, int inputMode)
{
    auto* field = new CSpinEditEx(parent, fieldId);
    field->setObjectName(QStringLiteral("idc_%1").arg(fieldId));
    if (unitId)
        field->SetUnit(Lang_Text(unitId));
    field->SetInputMode(inputMode);
    field->setMinimumWidth(90);
    field->setFixedHeight(24);
    grid->addWidget(caption, row, column);
    // Each caption and field pair takes two grid columns, so a neighbour in the same row starts at
    // column + 2.
    grid->addWidget(field, row, column + 1);
    return field;
}

QString WholeText(int value)
{
    return QString::number(value);
}

} // namespace pellanor
