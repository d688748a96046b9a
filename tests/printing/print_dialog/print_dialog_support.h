#pragma once
// Shared by the print dialog tests and screenshots: USB printers as
// discovery reports them, typing into an edit.
#include "printing/job/portlinq_types.h"
#include "tests/printing/page_setup_support.h"

#include <initializer_list>
#include <string_view>

class QLineEdit;

// A discovery record of a connected printer.
UsbPrinterInfo UsbPrinter(
    std::u16string_view model, std::u16string_view usbPart, int modelValue, std::u16string_view devicePath);
// Makes g_UsbPrinters hold exactly these printers, in this order.
void SetUsbPrinters(std::initializer_list<UsbPrinterInfo> printers);
// Replaces an edit's text as typing does (select all, delete, type).
void TypeInto(QLineEdit* edit, const QString& text);
