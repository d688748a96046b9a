// What the program sees of the printer communication library libportlinq.so:
// the records and callbacks it shares with us and the type of each export we
// bind by name. The library is loaded at run time (portlinq_binding.h), so
// nothing here links against it.
//
// Linux form of the library's interface: UTF-16 text is char16_t (wchar_t is
// 4 bytes here and would break the record layout); tags and user values are
// pointer-sized, since the program passes object pointers through them.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" {

// Names one open connection; -1 means failure.
using ConnectionHandle = int32_t;

// High 16 bits of a connection callback's code-and-length that are not command codes.
enum CallbackCode : uint16_t {
    CB_DOWNLOAD_DONE = 0x0210,
    CB_UNMATCHED_FRAME = 0xEEEE,
    CB_TRANSFER_RESULT = 0xFFFD,
    CB_LABEL_PRINTED = 0xFFFE,
    CB_PRINTER_STATE = 0xFFFF,
};
constexpr uint32_t LINK_LOST_REPORT = 0xFFFF000Cu;

// One USB printer as USB discovery reports it: 1180 bytes, passed in arrays.
struct UsbPrinterInfo {
    int32_t reserved;
    int32_t dpi;          // printer resolution in dots per inch
    int32_t printWidth;   // printable width in millimetres
    int32_t modelValue;
    char16_t model[256];
    char16_t devicePath[256];  // what QVZ_OpenUsb takes; the printer's key
    char16_t pciRootPart[16];
    char16_t pciPart[16];
    char16_t usbRootPart[16];
    char16_t usbPart[16];
    uint8_t unused[12];
};
static_assert(sizeof(UsbPrinterInfo) == 1180);
static_assert(offsetof(UsbPrinterInfo, dpi) == 4);
static_assert(offsetof(UsbPrinterInfo, printWidth) == 8);
static_assert(offsetof(UsbPrinterInfo, modelValue) == 12);
static_assert(offsetof(UsbPrinterInfo, model) == 16);
static_assert(offsetof(UsbPrinterInfo, devicePath) == 528);
static_assert(offsetof(UsbPrinterInfo, pciRootPart) == 1040);
static_assert(offsetof(UsbPrinterInfo, pciPart) == 1072);
static_assert(offsetof(UsbPrinterInfo, usbRootPart) == 1104);
static_assert(offsetof(UsbPrinterInfo, usbPart) == 1136);

// Called on one of the library's threads. data belongs to the library and is
// valid only during the call.
using ConnectionCallback = void (*)(ConnectionHandle handle, intptr_t tagOrUser,
                                    uint32_t codeAndLength, int32_t timeoutMs,
                                    const uint8_t* data);
// Called on the discovery thread about every 100 ms; devices belongs to the
// library and is valid only during the call (with *count 0 it is not read).
using UsbDiscoveryCallback = void (*)(void* user, int* count, UsbPrinterInfo* devices);

// The exports the program binds.
using QVZ_FindActiveSerialPort_t = int (*)(int** ports);
using QVZ_FindActiveUsb_t = int (*)(void* user, UsbDiscoveryCallback callback);
using QVZ_EndFindActiveUsb_t = int (*)();
using QVZ_OpenUsb_t = ConnectionHandle (*)(const char16_t* devicePath, ConnectionCallback callback);
using QVZ_OpenUsbEx_t = ConnectionHandle (*)(void* user, const char16_t* devicePath,
                                             ConnectionCallback callback);
using QVZ_CloseUsb_t = int (*)(const char16_t* devicePath);
using QVZ_CloseDevice_t = int (*)(ConnectionHandle handle);
using QVZ_OpenNet_t = ConnectionHandle (*)(void* user, uint32_t ip, int port,
                                           ConnectionCallback callback);
using QVZ_CloseNet_t = int (*)(uint32_t ip, int port);
using QVZ_OpenCom_t = ConnectionHandle (*)(void* user, int port, int baud, char16_t parity,
                                           ConnectionCallback callback);
using QVZ_SendCmd_t = int (*)(ConnectionHandle handle, intptr_t tag, int code, const char* param,
                              int answerMode);
using QVZ_SendBuffer_t = int (*)(ConnectionHandle handle, intptr_t ignored, const void* data,
                                 int size);
using QVZ_Delete_t = int (*)(ConnectionHandle handle, intptr_t tag, const char* type,
                             const char* name, int answerMode);
using QVZ_CheckUsbLink_t = int (*)(const char16_t* devicePath);
using QVZ_Download_t = int (*)(ConnectionHandle handle, intptr_t tag, char* name, const void* data,
                               int size);
using QVZ_DownloadEx_t = int (*)(ConnectionHandle handle, intptr_t tag, char* name,
                                 const void* data, int size, int chunkSize, int fontFlag);

}  // extern "C"

// The sixteen exports the program binds, in binding order.
#define PORTLINQ_ENTRY_POINTS(X)                                                         \
    X(QVZ_FindActiveSerialPort) X(QVZ_FindActiveUsb) X(QVZ_EndFindActiveUsb)             \
    X(QVZ_OpenUsb) X(QVZ_OpenUsbEx) X(QVZ_CloseUsb) X(QVZ_CloseDevice) X(QVZ_OpenNet)     \
    X(QVZ_CloseNet) X(QVZ_OpenCom) X(QVZ_SendCmd) X(QVZ_SendBuffer) X(QVZ_Delete)         \
    X(QVZ_CheckUsbLink) X(QVZ_Download) X(QVZ_DownloadEx)
