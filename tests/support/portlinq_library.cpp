/*
 * Loads libportlinq.so from the running program's own folder and looks up its exported functions
 * by name, storing them as callable pointers. A failed load leaves handle null and the reason in
 * error; after a successful one, AllBound tells whether all the names were found.
 */
#include "tests/support/portlinq_library.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>

namespace pellanor::testing {
namespace {

std::string ProgramFolder()
{
    char path[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0)
        return ".";
    // readlink adds no terminating zero, so the string is built from the returned length.
    std::string program(path, static_cast<size_t>(length));
    return program.substr(0, program.rfind('/'));
}

template <typename Function>
void Bind(void* library, const char* name, Function& function)
{
    // dlsym gives null for a name the library does not export. Nothing is reported here; AllBound
    // finds it.
    function = reinterpret_cast<Function>(::dlsym(library, name));
}

} // namespace

PortlinqLibrary::PortlinqLibrary()
{
    // RTLD_NOW makes unresolved functions fail here, with a message, rather than at their first
    // call.
    handle = ::dlopen((ProgramFolder() + "/libportlinq.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        error = ::dlerror();
        return;
    }
    Bind(handle, "QVZ_FindActiveUsb", FindActiveUsb);
    Bind(handle, "QVZ_EndFindActiveUsb", EndFindActiveUsb);
    Bind(handle, "QVZ_OpenUsb", OpenUsb);
    Bind(handle, "QVZ_OpenUsbEx", OpenUsbEx);
    Bind(handle, "QVZ_CloseUsb", CloseUsb);
    Bind(handle, "QVZ_CloseDevice", CloseDevice);
    Bind(handle, "QVZ_OpenNet", OpenNet);
    Bind(handle, "QVZ_CloseNet", CloseNet);
    Bind(handle, "QVZ_OpenCom", OpenCom);
    Bind(handle, "QVZ_SendCmd", SendCmd);
    Bind(handle, "QVZ_SendBuffer", SendBuffer);
    Bind(handle, "QVZ_Delete", Delete);
    Bind(handle, "QVZ_DownloadEx", DownloadEx);
    Bind(handle, "QVZ_Download", Download);
    Bind(handle, "QVZ_CheckUsbLink", CheckUsbLink);
    Bind(handle, "QVZ_FindActiveSerialPort", FindActiveSerialPort);
    Bind(handle, "QVZ_GetManufacturer", GetManufacturer);
    Bind(handle, "QVZ_SetReportCallback", SetReportCallback);
}

// The library is never unloaded: connection threads may outlive a test.
PortlinqLibrary::~PortlinqLibrary() = default;

// A function newly bound in the constructor must be added here too, or its absence goes unnoticed
// until it is called.
bool PortlinqLibrary::AllBound() const
{
    return FindActiveUsb && EndFindActiveUsb && OpenUsb && OpenUsbEx && CloseUsb && CloseDevice && OpenNet && CloseNet
        && OpenCom && SendCmd && SendBuffer && Delete && DownloadEx && Download && CheckUsbLink && FindActiveSerialPort
        && GetManufacturer && SetReportCallback;
}

} // namespace pellanor::testing
