#pragma once
// Glyphet: a small modeless window offering the 32 control characters of the
// symbol table. A click sends the chosen table index to the registered target
// widget by calling its slot `insertSymbol(int)`; the target is held weakly,
// so nothing reaches a widget that is gone.
#include <QWidget>

// Opens the picker beside parent (or raises it when it is already open).
void ShowSymbolDlg(QWidget* parent);

// Makes target the widget the picker inserts into; nullptr clears it.
void SetSymbolDialogInputHwnd(QWidget* target);

namespace glyphet {
// The open picker window, or nullptr (for tests and screenshots).
QWidget* SymbolDialog();
// The widget the picker inserts into now, or nullptr.
QWidget* SymbolDialogTarget();
} // namespace glyphet
