/*
 * Shows one window of symbol buttons and passes each click to the registered widget. ShowSymbolDlg
 * builds the window when none exists, and SetSymbolDialogInputHwnd picks the receiver. The two can
 * be called in either order, since the target is read at click time.
 */
#include "widgets/glyphet/glyphet.h"

#include "widgets/glyphet/symbol_table.h"
#include "platform/vocabra/vocabra.h"

#include <QDialog>
#include <QGridLayout>
#include <QPointer>
#include <QToolButton>

namespace {

constexpr int kCaptionId = 92100; // "Control characters"
constexpr int kColumns = 8;

// Both become null when their widget is destroyed. With WA_DeleteOnClose, that is how
// ShowSymbolDlg knows to build a new window.
QPointer<QWidget> g_target;
QPointer<QDialog> g_dialog;

void SendToTarget(int index)
{
    // Called by name, so the target can be any widget class with that slot.
    if (g_target)
        QMetaObject::invokeMethod(g_target.data(), "insertSymbol", Qt::DirectConnection, Q_ARG(int, index));
}

QDialog* MakeDialog(QWidget* parent)
{
    auto* dialog = new QDialog(parent, Qt::Tool);
    dialog->setObjectName(QStringLiteral("glyphet_symbol_dialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(Lang_Text(kCaptionId));
    auto* grid = new QGridLayout(dialog);
    grid->setSpacing(2);
    for (int index = 0; index < glyphet::kSymbolTokenCount; ++index) {
        const glyphet::SymbolToken& token = glyphet::SymbolTokenTable[index];
        auto* button = new QToolButton(dialog);
        button->setObjectName(QStringLiteral("symbol_%1").arg(index));
        button->setText(QString::fromUtf16(token.name));
        button->setToolTip(QStringLiteral("0x%1").arg(token.code, 2, 16, QLatin1Char('0')).toUpper());
        button->setFocusPolicy(Qt::NoFocus); // the target edit keeps the focus
        button->setMinimumWidth(44);
        QObject::connect(button, &QToolButton::clicked, dialog, [index] { SendToTarget(index); });
        // Index 10 goes to row 1, column 2.
        grid->addWidget(button, index / kColumns, index % kColumns);
    }
    return dialog;
}

} // namespace

void ShowSymbolDlg(QWidget* parent)
{
    // parent matters only when the window is built; an open one keeps its first parent.
    if (!g_dialog)
        g_dialog = MakeDialog(parent);
    g_dialog->show();
    g_dialog->raise();
}

void SetSymbolDialogInputHwnd(QWidget* target)
{
    g_target = target;
}

namespace glyphet {

QWidget* SymbolDialog()
{
    return g_dialog.data();
}

QWidget* SymbolDialogTarget()
{
    return g_target.data();
}

} // namespace glyphet
