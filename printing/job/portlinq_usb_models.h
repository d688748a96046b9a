#pragma once
// The USB printer models of the settings file, handed to the printer
// communication library, whose discovery then knows those printers by their
// ids (every other printer-class device it lists under its own names).
#include "config/config_store.h"
#include "printing/job/portlinq_types.h"

#include <vector>

namespace pellanor {

// Hands the models to the library through setUsbModels, or, when it is null,
// through the loaded library's QVZ_SetUsbModels. Call it before discovery
// starts. False when there is nothing to call.
bool HandUsbModelsToPortlinq(
    const std::vector<UsbModelSetting>& models, decltype(&QVZ_SetUsbModels) setUsbModels = nullptr);

} // namespace pellanor
