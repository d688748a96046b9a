/*
 * Turns the settings' model texts into records of UTF-16 pointers and hands them to the library in
 * one call, looking up the export itself when the caller gives none.
 */
#include "printing/job/portlinq_usb_models.h"

#include "printing/job/portlinq_binding.h"

#include <QLibrary>

#include <string>

namespace pellanor {

bool HandUsbModelsToPortlinq(const std::vector<UsbModelSetting>& models, decltype(&QVZ_SetUsbModels) setUsbModels)
{
    if (setUsbModels == nullptr && g_hPortlinq != nullptr)
        setUsbModels = reinterpret_cast<decltype(&QVZ_SetUsbModels)>(g_hPortlinq->resolve("QVZ_SetUsbModels"));
    if (setUsbModels == nullptr)
        return false;
    // The texts live here while the library copies them.
    std::vector<std::u16string> texts;
    // Seven texts a model, so 3 models reserve 21. Without this the vector could move its strings
    // while growing, and pointers already taken into short strings would dangle.
    texts.reserve(models.size() * 7);
    auto text = [&](const QString& value) {
        texts.push_back(value.toStdU16String());
        return texts.back().c_str();
    };
    std::vector<UsbModelEntry> entries;
    for (const UsbModelSetting& model : models) {
        entries.push_back({ text(model.vendorId), text(model.productId), text(model.name), text(model.manufacturer),
            text(model.dpi), text(model.printWidth), text(model.modelValue) });
    }
    setUsbModels(entries.data(), static_cast<int>(entries.size()));
    return true;
}

} // namespace pellanor
