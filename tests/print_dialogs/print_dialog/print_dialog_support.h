#pragma once
// Shared by the print dialog tests and screenshots: USB printers as
// discovery reports them, typing into an edit.
#include "printing/job/portlinq_types.h"
#include "tests/print_dialogs/page_setup_support.h"

#include "print_dialogs/print_dialog_hook.h"

#include <QApplication>
#include <QTimer>

#include <functional>
#include <initializer_list>
#include <memory>
#include <string_view>

class QLineEdit;

namespace pellanor {
class CLabelModel;
}

// A discovery record of a connected printer.
UsbPrinterInfo UsbPrinter(
    std::u16string_view model, std::u16string_view usbPart, int modelValue, std::u16string_view devicePath);
// Makes g_UsbPrinters hold exactly these printers, in this order.
void SetUsbPrinters(std::initializer_list<UsbPrinterInfo> printers);
// Replaces an edit's text as typing does (select all, delete, type).
void TypeInto(QLineEdit* edit, const QString& text);

// A label of one text component: fixed text only, or with a date too.
std::unique_ptr<pellanor::CLabelModel> TextLabel(bool variableData);
// A request over label (may be null) with a new label's settings and a plain
// 100 x 60 mm page.
pellanor::PrintDialogRequest MakeRequest(const pellanor::CLabelModel* label = nullptr);

// Once a modal dialog of type T is open (looked for every 20 ms, at most
// 5 s), runs act on it.
template <class T>
void WhenModal(std::function<void(T*)> act, int triesLeft = 250)
{
    QTimer::singleShot(20, [act = std::move(act), triesLeft]() mutable {
        if (T* dialog = qobject_cast<T*>(QApplication::activeModalWidget())) {
            act(dialog);
            return;
        }
        if (triesLeft > 0)
            WhenModal<T>(std::move(act), triesLeft - 1);
    });
}
