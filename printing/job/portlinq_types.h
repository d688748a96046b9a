// What the program sees of the printer communication library libportlinq.so:
// its own header (records, callbacks, exports) and the type of each export we
// bind by name. The library is loaded at run time (portlinq_binding.h), so
// nothing here links against it.
#pragma once

// The records, callbacks and exports as the library itself declares them.
#include "portlinq/portlinq.h"

// The type of each export we bind.
#define PORTLINQ_DECLARE_POINTER_TYPE(name) using name##_t = decltype(&name);
PORTLINQ_DECLARE_POINTER_TYPE(QVZ_FindActiveSerialPort)
PORTLINQ_DECLARE_POINTER_TYPE(QVZ_FindActiveUsb)
PORTLINQ_DECLARE_POINTER_TYPE(QVZ_EndFindActiveUsb)
PORTLINQ_DECLARE_POINTER_TYPE(QVZ_OpenUsb)
PORTLINQ_DECLARE_POINTER_TYPE(QVZ_OpenUsbEx)
PORTLINQ_DECLARE_POINTER_TYPE(QVZ_CloseUsb)
PORTLINQ_DECLARE_POINTER_TYPE(QVZ_CloseDevice)
PORTLINQ_DECLARE_POINTER_TYPE(QVZ_OpenNet)
PORTLINQ_DECLARE_POINTER_TYPE(QVZ_CloseNet)
PORTLINQ_DECLARE_POINTER_TYPE(QVZ_OpenCom)
PORTLINQ_DECLARE_POINTER_TYPE(QVZ_SendCmd)
PORTLINQ_DECLARE_POINTER_TYPE(QVZ_SendBuffer)
PORTLINQ_DECLARE_POINTER_TYPE(QVZ_Delete)
PORTLINQ_DECLARE_POINTER_TYPE(QVZ_CheckUsbLink)
PORTLINQ_DECLARE_POINTER_TYPE(QVZ_Download)
PORTLINQ_DECLARE_POINTER_TYPE(QVZ_DownloadEx)
#undef PORTLINQ_DECLARE_POINTER_TYPE

// The sixteen exports the program binds, in binding order.
// clang-format off
#define PORTLINQ_ENTRY_POINTS(X)                                                         \
    X(QVZ_FindActiveSerialPort) X(QVZ_FindActiveUsb) X(QVZ_EndFindActiveUsb)             \
    X(QVZ_OpenUsb) X(QVZ_OpenUsbEx) X(QVZ_CloseUsb) X(QVZ_CloseDevice) X(QVZ_OpenNet)     \
    X(QVZ_CloseNet) X(QVZ_OpenCom) X(QVZ_SendCmd) X(QVZ_SendBuffer) X(QVZ_Delete)         \
    X(QVZ_CheckUsbLink) X(QVZ_Download) X(QVZ_DownloadEx)
// clang-format on
