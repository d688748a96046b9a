// A stand-in for libportlinq.so with the same sixteen exports, for the binding
// tests. Built twice: complete, and without QVZ_Delete (STUB_WITHOUT_DELETE).
// Its callbacks come from threads of its own, as the real library's do, with
// data that lives only during the call.
#include "printing/job/portlinq_types.h"

#include <cstring>
#include <thread>
#include <type_traits>

#define STUB_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

std::thread g_discovery;

UsbPrinterInfo MakePrinter(int dpi, const char16_t* model, const char16_t* path)
{
    UsbPrinterInfo printer {};
    printer.dpi = dpi;
    printer.printWidth = 104;
    std::char_traits<char16_t>::copy(printer.model, model, std::char_traits<char16_t>::length(model));
    std::char_traits<char16_t>::copy(printer.devicePath, path, std::char_traits<char16_t>::length(path));
    return printer;
}

} // namespace

// Reports two printers once from a thread of its own; the records are
// scribbled over as soon as the callback returns.
STUB_EXPORT int QVZ_FindActiveUsb(void* user, UsbDiscoveryCallback callback)
{
    g_discovery = std::thread([user, callback] {
        UsbPrinterInfo printers[2] = { MakePrinter(203, u"Model A", u"USB#VID_1234&PID_0001#1-1"),
            MakePrinter(300, u"Model B", u"USB#VID_1234&PID_0002#1-2") };
        int count = 2;
        callback(user, &count, printers);
        std::memset(printers, 0xAB, sizeof printers);
        count = 0;
        callback(user, &count, nullptr);
    });
    return 0;
}

STUB_EXPORT int QVZ_EndFindActiveUsb()
{
    if (g_discovery.joinable())
        g_discovery.join();
    return 0;
}

// Answers with one status frame from another thread before it returns.
STUB_EXPORT ConnectionHandle QVZ_OpenNet(void* user, uint32_t, int port, ConnectionCallback callback)
{
    const ConnectionHandle handle = port;
    std::thread([=] {
        uint8_t payload[] = { 0x00, 0x00, 0x00, 0x04, 0x55 };
        callback(handle, reinterpret_cast<intptr_t>(user), (uint32_t { CB_PRINTER_STATE } << 16) | 4, 0, payload);
        std::memset(payload, 0, sizeof payload);
    }).join();
    return handle;
}

STUB_EXPORT int QVZ_SendCmd(ConnectionHandle handle, intptr_t tag, int code, const char* param, int)
{
    return handle + static_cast<int>(tag) + code + static_cast<int>(std::strlen(param));
}

STUB_EXPORT int QVZ_FindActiveSerialPort(int**)
{
    return 0;
}
STUB_EXPORT ConnectionHandle QVZ_OpenUsb(const char16_t*, ConnectionCallback)
{
    return 7;
}
STUB_EXPORT ConnectionHandle QVZ_OpenUsbEx(void*, const char16_t*, ConnectionCallback)
{
    return 8;
}
STUB_EXPORT int QVZ_CloseUsb(const char16_t*)
{
    return 0;
}
STUB_EXPORT int QVZ_CloseDevice(ConnectionHandle)
{
    return 0;
}
STUB_EXPORT int QVZ_CloseNet(uint32_t, int)
{
    return 0;
}
STUB_EXPORT ConnectionHandle QVZ_OpenCom(void*, int, int, char16_t, ConnectionCallback)
{
    return 9;
}
STUB_EXPORT int QVZ_SendBuffer(ConnectionHandle, intptr_t, const void*, int)
{
    return 0;
}
#if !defined(STUB_WITHOUT_DELETE)
STUB_EXPORT int QVZ_Delete(ConnectionHandle, intptr_t, const char*, const char*, int)
{
    return 0;
}
#endif
STUB_EXPORT int QVZ_CheckUsbLink(const char16_t*)
{
    return 1;
}
STUB_EXPORT int QVZ_Download(ConnectionHandle, intptr_t, char*, const void*, int)
{
    return -1;
}
STUB_EXPORT int QVZ_DownloadEx(ConnectionHandle, intptr_t, char*, const void*, int, int, int)
{
    return -1;
}

// The stub's exports have exactly the types the program binds them as.
#define STUB_SAME_TYPE(name) static_assert(std::is_same_v<decltype(&name), name##_t>);
#if !defined(STUB_WITHOUT_DELETE)
PORTLINQ_ENTRY_POINTS(STUB_SAME_TYPE)
#endif
