// The library's exported functions. Each looks its connections up in the
// registry and works on snapshots, so no export holds the registry's guard
// while it queues, and none waits for a connection's sender.
#include "portlinq/command_table.h"
#include "portlinq/fd_channel.h"
#include "portlinq/portlinq.h"
#include "portlinq/registry.h"
#include "portlinq/usb_discovery.h"
#include "portlinq/usb_host.h"

#include <algorithm>
#include <chrono>
#include <mutex>
#include <string>
#include <vector>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// C linkage keeps the exported names unmangled, and default visibility keeps them exported even in
// a build that hides symbols by default.
#define PORTLINQ_EXPORT extern "C" __attribute__((visibility("default")))

using namespace portlinq;

namespace {

// Upper bound on how long QVZ_OpenNet can hold up its caller while the TCP connection is being
// made.
constexpr auto kConnectTimeOut = std::chrono::seconds(5);

ConnectionRegistry& Registry()
{
    return ConnectionRegistry::Instance();
}

// The queueing pattern: -1 only when no connection at all is registered.
template <typename Operation>
int ForEachWithHandle(ConnectionHandle handle, Operation operation)
{
    // A handle that matches nothing while other connections exist still gives 0, so 0 does not
    // prove that anything was queued.
    if (Registry().Empty())
        return -1;
    for (const auto& connection : Registry().WithHandle(handle))
        operation(*connection);
    return 0;
}

} // namespace

// ---- USB

PORTLINQ_EXPORT int QVZ_FindActiveUsb(void* user, UsbDiscoveryCallback callback)
{
    // The result is 0 whatever the search finds; printers are reported through the callback.
    ProcessUsbDiscovery().Start(user, callback);
    return 0;
}

PORTLINQ_EXPORT int QVZ_EndFindActiveUsb()
{
    // Ending a search that was never set up is no error: a null pointer is skipped and the result
    // is still 0.
    if (UsbDiscovery* discovery = ExistingUsbDiscovery())
        discovery->End();
    return 0;
}

// A printer that is open already keeps its connection and handle; its
// reports go to the newest opener from then on (the print job opens the
// printer that a maintenance page opened before, and needs its reports).
PORTLINQ_EXPORT ConnectionHandle QVZ_OpenUsbEx(void* user, const char16_t* devicePath, ConnectionCallback callback)
{
    if (!devicePath)
        return -1;
    const std::u16string path(devicePath);
    const intptr_t userValue = reinterpret_cast<intptr_t>(user);
    UsbDiscovery& discovery = ProcessUsbDiscovery();
    // Filled only by the opener below, so after the lookup it also tells the two cases apart: set
    // means a new connection that must be started, empty means one that was already open.
    std::unique_ptr<ByteChannel> channel;
    auto connection = Registry().FindOrOpenUsb(path, [&]() -> std::shared_ptr<Interface_Usb> {
        const std::optional<UsbPrinterPort> printer = ParseDevicePath(path);
        // A path that does not parse leaves the channel empty, so it fails in the same way as a
        // printer that cannot be opened.
        if (printer)
            channel = discovery.Host().Open(*printer);
        if (!channel)
            return nullptr;
        // The handle is drawn only once the channel is open, so a failed open uses none up.
        return std::make_shared<Interface_Usb>(Registry().NextHandle(), callback, userValue, path, discovery);
    });
    if (!connection)
        return -1;
    // Start takes ownership of the channel. An existing connection already has its own, so only
    // its callback and user value are replaced.
    if (channel)
        connection->Start(std::move(channel));
    else
        connection->SetReceiver(callback, userValue);
    return connection->Handle();
}

PORTLINQ_EXPORT ConnectionHandle QVZ_OpenUsb(const char16_t* devicePath, ConnectionCallback callback)
{
    // Opens with a null user, so the connection's user value is 0.
    return QVZ_OpenUsbEx(nullptr, devicePath, callback);
}

PORTLINQ_EXPORT int QVZ_CloseUsb(const char16_t* devicePath)
{
    auto connection = devicePath ? Registry().FindUsb(devicePath) : nullptr;
    if (!connection)
        return -1;
    // The local shared pointer keeps the connection alive until this function returns, whatever
    // the registry drops.
    Registry().Close(connection.get());
    return 0;
}

PORTLINQ_EXPORT int QVZ_CloseDevice(ConnectionHandle handle)
{
    for (const auto& connection : Registry().WithHandle(handle)) {
        // Network and serial connections with this handle are passed over; if no USB connection
        // has it, the result is -1.
        if (connection->Kind() == ConnectionKind::Usb) {
            Registry().Close(connection.get());
            return 0;
        }
    }
    return -1;
}

PORTLINQ_EXPORT int QVZ_CheckUsbLink(const char16_t* devicePath)
{
    auto connection = devicePath ? Registry().FindUsb(devicePath, /*last=*/true) : nullptr;
    // A connection that is still registered but no longer running counts as no link, the same as
    // an unknown or null path.
    return connection && connection->IsRunning() ? 1 : 0;
}

namespace {
// Guards the filling of the buffer only; the caller reads the returned text after the lock is
// gone.
std::mutex g_manufacturerMutex;
// Room for 99 characters and the terminating zero.
char16_t g_manufacturer[100];
} // namespace

// The text lives in one buffer shared by every caller, valid until the next
// call.
PORTLINQ_EXPORT const char16_t* QVZ_GetManufacturer(int pid, int vid)
{
    // A copy of the table, which must outlive the row pointer found in it below.
    const std::vector<UsbModelRow> table = ProcessUsbDiscovery().Table();
    std::lock_guard lock(g_manufacturerMutex);
    // Clearing the whole buffer gives an empty string for unknown ids and terminates a name
    // shorter than the previous one.
    std::fill(std::begin(g_manufacturer), std::end(g_manufacturer), u'\0');
    // The lookup takes vendor before product, the reverse of this export's parameters.
    if (const UsbModelRow* row = FindUsbModelByIds(vid, pid, table)) {
        // A name of 120 characters is cut to 99, which leaves the last element zero.
        const size_t length = std::min(row->manufacturer.size(), std::size(g_manufacturer) - 1);
        std::copy_n(row->manufacturer.begin(), length, g_manufacturer);
    }
    return g_manufacturer;
}

PORTLINQ_EXPORT int QVZ_SetUsbModels(const UsbModelEntry* models, int count)
{
    // Null fields become empty strings, and the texts are copied, so the caller may free its
    // entries after the call.
    auto text = [](const char16_t* field) { return field ? std::u16string(field) : std::u16string(); };
    std::vector<UsbModelRow> table;
    // A null array or a count of zero or less skips the loop, and the table is then replaced by an
    // empty one.
    for (int i = 0; models && i < count; ++i) {
        const UsbModelEntry& entry = models[i];
        table.push_back({ text(entry.vendorId), text(entry.productId), text(entry.model), text(entry.manufacturer),
            text(entry.dpi), text(entry.printWidth), text(entry.modelValue) });
    }
    ProcessUsbDiscovery().SetTable(std::move(table));
    return 0;
}

// ---- TCP

namespace {
// "a.b.c.d:port" of an address whose first octet is the most significant byte.
std::string NetPortName(uint32_t ip, int port)
{
    // The longest possible result, four three-digit octets and an eleven-character port number,
    // takes 28 bytes with its terminator.
    char name[32];
    std::snprintf(
        name, sizeof name, "%u.%u.%u.%u:%d", (ip >> 24) & 0xFF, (ip >> 16) & 0xFF, (ip >> 8) & 0xFF, ip & 0xFF, port);
    return name;
}
} // namespace

PORTLINQ_EXPORT ConnectionHandle QVZ_OpenNet(void* user, uint32_t ip, int port, ConnectionCallback callback)
{
    std::string error;
    // Blocks the calling thread until the connection is made, refused or timed out.
    std::unique_ptr<ByteChannel> channel = ConnectTcp(ip, port, kConnectTimeOut, error);
    if (!channel) {
        ReportFailure(user, NetPortName(ip, port), "警告", "网络连接失败");
        return -1;
    }
    auto connection = std::make_shared<Interface_NetWork>(
        Registry().NextHandle(), callback, reinterpret_cast<intptr_t>(user), ip, port);
    Registry().Add(connection); // then started, as serial lines are
    connection->Start(std::move(channel));
    return connection->Handle();
}

PORTLINQ_EXPORT int QVZ_CloseNet(uint32_t ip, int port)
{
    auto connection = Registry().FindNet(ip, port);
    if (!connection)
        return -1;
    Registry().Close(connection.get());
    return 0;
}

// ---- serial

PORTLINQ_EXPORT ConnectionHandle QVZ_OpenCom(
    void* owner, int port, int baud, char16_t parity, ConnectionCallback callback)
{
    std::unique_ptr<ByteChannel> channel;
    std::string failure;
    // A port that is already open keeps its connection, settings and callback; the baud rate,
    // parity and callback passed here are used only by a new one.
    auto connection = Registry().FindOrOpenCom(port, [&]() -> std::shared_ptr<Interface_Com> {
        SerialOpenResult opened = OpenSerial(SerialDeviceOf(port), baud, parity);
        // A device that cannot be opened at all ends in -1 without a report; only a failed
        // configuration step fills the failure text.
        if (!opened.channel)
            return nullptr;
        channel = std::move(opened.channel);
        // The line was opened but not configured as asked. The connection is still made and
        // started, and the text is kept for the report after the lookup.
        if (!opened.failedStep.empty()) {
            char text[512];
            std::snprintf(text, sizeof text, "WARNING:  %s Failed with the following error: \n%s\nPort: %d\n",
                opened.failedStep.c_str(), opened.failure.c_str(), port);
            failure = text;
        }
        return std::make_shared<Interface_Com>(Registry().NextHandle(), callback, port, baud, parity);
    });
    // Registered first, then started: a line that hangs up at once finds
    // its connection in the registry to leave.
    if (connection && channel)
        connection->Start(std::move(channel));
    // Reported with no guard held: the program's handler may call back in.
    if (!failure.empty())
        ReportFailure(owner, "COM" + std::to_string(port), "Application Error", failure);
    return connection ? connection->Handle() : -1;
}

PORTLINQ_EXPORT int QVZ_FindActiveSerialPort(int** ports)
{
    // When nothing is found, ports is null or memory runs out, the result is 0 and the caller's
    // pointer is left untouched.
    const std::vector<int> found = ListSerialPorts();
    if (found.empty() || !ports)
        return 0;
    // Allocated with malloc because ownership passes to the caller, who releases the array with
    // free.
    int* array = static_cast<int*>(std::malloc(found.size() * sizeof(int)));
    if (!array)
        return 0;
    std::copy(found.begin(), found.end(), array);
    *ports = array;
    return static_cast<int>(found.size());
}

// ---- queueing

PORTLINQ_EXPORT int QVZ_SendCmd(ConnectionHandle handle, intptr_t tag, int code, const char* param, int answerMode)
{
    // Whether each connection accepted the job is not passed on; the return value tells only
    // whether any connection was registered.
    return ForEachWithHandle(
        handle, [&](Communication_Interface& connection) { connection.QueueCommand(tag, code, param, answerMode); });
}

PORTLINQ_EXPORT int QVZ_SendBuffer(ConnectionHandle handle, intptr_t, const void* data, int size)
{
    // Raw bytes carry no tag, so the second argument is ignored.
    return ForEachWithHandle(handle, [&](Communication_Interface& connection) { connection.QueueRaw(data, size); });
}

PORTLINQ_EXPORT int QVZ_Delete(
    ConnectionHandle handle, intptr_t tag, const char* type, const char* name, int answerMode)
{
    // The helper's -1 is dropped, so the result is 0 even with no connection registered.
    ForEachWithHandle(
        handle, [&](Communication_Interface& connection) { connection.QueueDelete(tag, type, name, answerMode); });
    return 0;
}

PORTLINQ_EXPORT int QVZ_DownloadEx(
    ConnectionHandle handle, intptr_t tag, char* name, const void* data, int size, int chunkSize, int fontFlag)
{
    // Edits the caller's own buffer, which must therefore be writable, and does so once before the
    // loop, even if no connection has this handle.
    RewriteDownloadName(name);
    ForEachWithHandle(handle, [&](Communication_Interface& connection) {
        connection.QueueDownload(tag, name, data, size, chunkSize, fontFlag);
    });
    return -1;
}

PORTLINQ_EXPORT int QVZ_Download(ConnectionHandle handle, intptr_t tag, char* name, const void* data, int size)
{
    return QVZ_DownloadEx(handle, tag, name, data, size, kDefaultChunkSize, 0);
}

PORTLINQ_EXPORT int QVZ_SetReportCallback(void* user, ReportCallback callback)
{
    SetReportCallback(user, callback);
    return 0;
}
