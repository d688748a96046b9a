// libportlinq.so loaded at run time, as the program loads it, with every
// export bound by name.
#ifndef PELLANOR_TESTS_SUPPORT_PORTLINQ_LIBRARY_H
#define PELLANOR_TESTS_SUPPORT_PORTLINQ_LIBRARY_H

#include "portlinq/portlinq.h"

#include <string>

namespace pellanor::testing {

struct PortlinqLibrary {
    // Loads the library from the folder of the running program; every
    // pointer is null when it cannot be loaded (see `error`).
    PortlinqLibrary();
    ~PortlinqLibrary();
    PortlinqLibrary(const PortlinqLibrary&) = delete;
    PortlinqLibrary& operator=(const PortlinqLibrary&) = delete;

    bool AllBound() const;

    void* handle = nullptr;
    std::string error;
    decltype(&QVZ_FindActiveUsb) FindActiveUsb = nullptr;
    decltype(&QVZ_EndFindActiveUsb) EndFindActiveUsb = nullptr;
    decltype(&QVZ_OpenUsb) OpenUsb = nullptr;
    decltype(&QVZ_OpenUsbEx) OpenUsbEx = nullptr;
    decltype(&QVZ_CloseUsb) CloseUsb = nullptr;
    decltype(&QVZ_CloseDevice) CloseDevice = nullptr;
    decltype(&QVZ_OpenNet) OpenNet = nullptr;
    decltype(&QVZ_CloseNet) CloseNet = nullptr;
    decltype(&QVZ_OpenCom) OpenCom = nullptr;
    decltype(&QVZ_SendCmd) SendCmd = nullptr;
    decltype(&QVZ_SendBuffer) SendBuffer = nullptr;
    decltype(&QVZ_Delete) Delete = nullptr;
    decltype(&QVZ_DownloadEx) DownloadEx = nullptr;
    decltype(&QVZ_Download) Download = nullptr;
    decltype(&QVZ_CheckUsbLink) CheckUsbLink = nullptr;
    decltype(&QVZ_FindActiveSerialPort) FindActiveSerialPort = nullptr;
    decltype(&QVZ_GetManufacturer) GetManufacturer = nullptr;
    decltype(&QVZ_SetReportCallback) SetReportCallback = nullptr;
};

} // namespace pellanor::testing

#endif
