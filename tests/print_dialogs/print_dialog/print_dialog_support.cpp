/*
 * Builds the inputs the print dialog tests share: made-up USB printers, typed text, a small label
 * and a print request. Printers made by UsbPrinter reach the pages through SetUsbPrinters, which
 * hands them to the global printer list. That list outlives a test, so whoever fills it has to
 * empty it again.
 */
#include "tests/print_dialogs/print_dialog/print_dialog_support.h"

#include "common/text/wide_field.h"
#include "model/label_model.h"
#include "model/managers.h"
#include "printing/job/usb_printers.h"

#include <QLineEdit>
#include <QTest>

#include <algorithm>
#include <vector>

namespace {

template <size_t N>
void Put(char16_t (&field)[N], std::u16string_view text)
{
    // Keeps one unit for the terminator: a field of 8 takes at most 7 characters and the rest is
    // cut.
    const size_t count = std::min(text.size(), N - 1);
    std::copy_n(text.data(), count, field);
    field[count] = 0;
}

} // namespace

UsbPrinterInfo UsbPrinter(
    std::u16string_view model, std::u16string_view usbPart, int modelValue, std::u16string_view devicePath)
{
    UsbPrinterInfo info {};
    info.dpi = 203;
    info.printWidth = 104;
    info.modelValue = modelValue;
    Put(info.model, model);
    Put(info.usbPart, usbPart);
    Put(info.devicePath, devicePath);
    return info;
}

void SetUsbPrinters(std::initializer_list<UsbPrinterInfo> printers)
{
    const std::vector<UsbPrinterInfo> list(printers);
    g_UsbPrinters.Update(list);
}

void TypeInto(QLineEdit* edit, const QString& text)
{
    edit->setFocus();
    edit->selectAll();
    // Clears the selected text, so an empty text leaves an empty field.
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, text);
}

std::unique_ptr<pellanor::CLabelModel> TextLabel(bool variableData)
{
    using namespace pellanor;
    auto label = std::make_unique<CLabelModel>();
    auto text = std::make_unique<CTextManager>();
    DataSource fixed(DSKIND_SCREEN);
    WriteWideField(fixed.Get<ScreenStruct>()->String, QStringLiteral("Lot"));
    text->GetDataSourceList().push_back(fixed);
    if (variableData)
        text->GetDataSourceList().push_back(DataSource(DSKIND_DATE));
    label->AppendComponent(std::move(text));
    return label;
}

pellanor::PrintDialogRequest MakeRequest(const pellanor::CLabelModel* label)
{
    pellanor::PrintDialogRequest request;
    // Only the pointer is stored, so the label must outlive the request.
    request.label = label;
    request.settings = pellanor::MakeDefaultPrintSettings();
    request.page = PlainPage(100, 60);
    return request;
}
