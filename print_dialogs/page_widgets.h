#pragma once
// Small builders shared by the page setup pages: captions by text id, named
// controls, numeric fields with their caption in a grid.
#include "widgets/controls/property_host.h"

#include <QString>

class CSpinEditEx;
class QGridLayout;
class QLabel;

namespace pellanor {

// A caption named after its control id, its text from the text list.
QLabel* IdLabel(QWidget* parent, int controlId, int textId);
// A caption with a text of its own.
QLabel* IdLabel(QWidget* parent, int controlId, const QString& text);
// A numeric field with unit text unitId (0: none) and input mode, and its
// caption, placed in row of grid at column (caption) and column + 1 (field).
CSpinEditEx* AddField(
    QWidget* parent, QGridLayout* grid, int row, int column, QLabel* caption, int fieldId, int unitId, int inputMode);
// The text of a field's whole-number form as the arrows show it ("%d").
QString WholeText(int value);

} // namespace pellanor
