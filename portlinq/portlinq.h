// Public interface of Portlinq, the printer communication library
// (libportlinq.so). The program loads the library at run time and binds the
// QVZ_ functions by name; everything a printer sends back arrives through
// the callbacks declared here, on Portlinq's own threads.
//
// Plain C++ with C linkage for the exported functions: no Qt, nothing of the
// program. Text that crosses the boundary is char16_t (UTF-16) for device
// paths and printer records, 8-bit bytes for everything sent to a printer.
#ifndef PORTLINQ_PORTLINQ_H
#define PORTLINQ_PORTLINQ_H

#include <cstddef>
#include <cstdint>

// Names an open connection. Handles are handed out by Portlinq and never
// reused within a process; -1 means failure.
using ConnectionHandle = int32_t;

// The code of a command line of the printer's diagnostic language. The
// printer echoes the code in its answer frame, which is how an answer finds
// its job. Besides the command lines, three codes name the other job kinds.
enum CommandCode : int32_t {
    CMD_RAW_DATA = -1,
    CMD_DOWNLOAD = 132,
    CMD_DELETE_FILE = 133,
    CMD_REPORT_DPI = 2,
    CMD_REPORT_VERSION = 3,
    CMD_REPORT_MILAGE = 4,
    CMD_REPORT_CHECKSUM = 5,
    CMD_OUT_SERIAL = 6,
    CMD_REPORT_SPEED = 7,
    CMD_REPORT_DENSITY = 8,
    CMD_REPORT_DENSITYBASE = 9,
    CMD_REPORT_PAPERWIDTH = 10,
    CMD_REPORT_PAPERHEIGHT = 11,
    CMD_REPORT_SENSORMODE = 12,
    CMD_REPORT_GAPSIZE = 13,
    CMD_REPORT_GAPOFFSET = 14,
    CMD_REPORT_PRINTOUT = 15,
    CMD_REPORT_CUTTERPIECE = 16,
    CMD_REPORT_REFERENCEX = 17,
    CMD_REPORT_REFERENCEY = 18,
    CMD_REPORT_DIRECTION = 19,
    CMD_REPORT_MIRROR = 20,
    CMD_REPORT_OFFSET = 21,
    CMD_REPORT_OFFSETBASE = 22,
    CMD_REPORT_SHIFT = 23,
    CMD_REPORT_SHIFTBASE = 24,
    CMD_REPORT_RIBBON = 25,
    CMD_REPORT_CODEPAGE = 26,
    CMD_REPORT_COUNTRY = 27,
    CMD_REPORT_HEAD = 28,
    CMD_REPORT_GAPINTEN = 29,
    CMD_REPORT_BLINEINTEN = 30,
    CMD_REPORT_CONINTEN = 31,
    CMD_REPORT_BAUDRATE = 32,
    CMD_REPORT_DATABIT = 33,
    CMD_REPORT_PARITY = 34,
    CMD_REPORT_STOPBIT = 35,
    CMD_REPORT_REPRINT = 36,
    CMD_REPORT_SHIFTX = 37,
    CMD_REPORT_SHIFTXBASE = 38,
    CMD_REPORT_EDITION = 39,
    CMD_REPORT_ZDARKNESS = 40,
    CMD_REPORT_ZSPEED = 41,
    CMD_REPORT_ZPOSITION = 42,
    CMD_REPORT_ZPRINTMODE = 43,
    CMD_REPORT_ZLABELWIDTH = 44,
    CMD_REPORT_ZCONTROL = 45,
    CMD_REPORT_ZFORMAT = 46,
    CMD_REPORT_ZDELIMITER = 47,
    CMD_REPORT_ZFEEDPOWERUP = 48,
    CMD_REPORT_ZFEEDHEADCLOSE = 49,
    CMD_REPORT_ZLABELTOP = 50,
    CMD_REPORT_ZLABELSHIFT = 51,
    CMD_REPORT_DHEAT = 52,
    CMD_REPORT_DSPEED = 53,
    CMD_REPORT_DLABELWIDTH = 54,
    CMD_REPORT_DPRESENTSENSOR = 55,
    CMD_REPORT_DCUTTEREQUIPPED = 56,
    CMD_REPORT_DCONTROLCODES = 57,
    CMD_REPORT_DCOLUMNOFFSET = 58,
    CMD_REPORT_DROWOFFSET = 59,
    CMD_REPORT_CUTCOUNTER = 60,
    CMD_REPORT_MAXLENGTH = 61,
    CMD_REPORT_RESETMILAGE = 62,
    CMD_REPORT_RESETCUTCOUNTER = 63,
    CMD_REPORT_RIBBONSENSOR = 64,
    CMD_REPORT_RIBBONENCODER = 65,
    CMD_REPORT_AUTOTHRESHOLD = 66,
    CMD_REPORT_ISBT = 67,
    CMD_REPORT_BTPINCODE = 68,
    CMD_REPORT_BTNAME = 69,
    CMD_REPORT_ISWIFI = 70,
    CMD_REPORT_DPHYSPACE = 78,
    CMD_REPORT_DFREESPACE = 79,
    CMD_REPORT_DFILELIST = 80,
    CMD_REPORT_FPHYSPACE = 81,
    CMD_REPORT_FFREESPACE = 82,
    CMD_REPORT_FFILELIST = 83,
    CMD_REPORT_CPHYSPACE = 84,
    CMD_REPORT_CFREESPACE = 85,
    CMD_REPORT_CFILELIST = 86,
    CMD_REPORT_IP = 89,
    CMD_REPORT_NETMASK = 90,
    CMD_REPORT_GATEWAY = 91,
    CMD_REPORT_PORT = 92,
    CMD_REPORT_WIFISSID = 93,
    CMD_REPORT_WIFIKEY = 94,
    CMD_REPORT_BTNAME2 = 96,
    CMD_REPORT_BTKEY = 97,
    CMD_REPORT_REFLEX = 119,
    CMD_REPORT_THROUGH = 120,
    CMD_REPORT_RIBBONEND = 121,
    CMD_REPORT_FIRMWARE = 128,
    CMD_REPORT_STARTUP = 129,
    CMD_REPORT_SERNUM = 130,
    CMD_REPORT_ERRSTATUS = 131,
    CMD_SET_SPEED = 141,
    CMD_SET_DENSITY = 142,
    CMD_SET_SIZE = 144,
    CMD_SET_GAP = 146,
    CMD_SET_BLINE = 148,
    CMD_SET_PEAR = 150,
    CMD_SET_TEEL = 151,
    CMD_SET_CUTTER = 152,
    CMD_SET_AXISSET = 154,
    CMD_SET_DIRECTION = 155,
    CMD_SET_OFFSET = 157,
    CMD_SET_SHIFT = 159,
    CMD_SET_SHIFT_NOVALUE = 203,
    CMD_SET_IP = 224,
    CMD_SET_NETMASK = 225,
    CMD_SET_GATEWAY = 226,
    CMD_SET_PORT = 227,
    CMD_SET_WIFISSID = 228,
    CMD_SET_WIFIKEY = 229,
    CMD_SET_BTNAME = 231,
    CMD_BTCMD_BTATDATA = 233,
    CMD_SET_BTKEY = 234,
    CMD_SET_REFLEX = 258,
    CMD_SET_THROUGH = 259,
    CMD_SET_RIBBONEND = 260,
    CMD_SET_RESTORETH = 261,
    CMD_SET_STARTUP = 264,
    CMD_INTERFACE_USB = 265,
    CMD_INTERFACE_NET = 266,
    CMD_SET_SHAKE = 269,
    CMD_SET_SERNUM = 270,
    CMD_REPORT_SWERRSTATUS = 271,
    CMD_SET_SWERRSTATUS = 272,
    CMD_PRINT_ONE = 273,
    CMD_SET_INSIDETEMP = 280,
    CMD_REPORT_INSIDETEMP = 281,
    CMD_SET_OUTSIDETEMP = 282,
    CMD_REPORT_OUTSIDETEMP = 283,
    CMD_REPORT_PULLER = 284,
    CMD_REPORT_CARTONOPEN = 285,
    CMD_REPORT_INSTRUCTION = 286,
    CMD_SET_INSTRUCTION = 287,
    CMD_REPORT_WIRELESS = 288,
    CMD_SET_WIRELESS = 289,
    CMD_REPORT_USBPARA = 290,
    CMD_SET_USBPARA = 291,
    CMD_REPORT_RIBBONTYPE = 292,
    CMD_SET_RIBBONTYPE = 293,
    CMD_SET_PRTSELF = 294,
    CMD_SET_RESTORE = 295,
    CMD_REPORT_FREETYPE = 296,
    CMD_SET_FREETYPE = 297,
    CMD_SET_COMMODE = 298,
    CMD_REPORT_COMMODE = 299,
    CMD_SET_REMOTEIP = 300,
    CMD_REPORT_REMOTEIP = 301,
    CMD_SET_REMOTEPORT = 302,
    CMD_REPORT_REMOTEPORT = 303,
    CMD_REPORT_RUNSTATUS = 312,
    CMD_SET_UPDATER = 313,
    CMD_SET_OUTPAPER = 403,
    CMD_SET_CODECONTENT = 404,
};

// Values in the high 16 bits of a callback's third argument that are not
// command codes.
enum CallbackCode : uint32_t {
    CB_DOWNLOAD_DONE = 0x0210, // the printer accepted the end of a download
    CB_UNMATCHED_FRAME = 0xEEEE, // a frame arrived while no job was active
    CB_TRANSFER_RESULT = 0xFFFD, // status: the printer's verdict on data sent ("OK")
    CB_LABEL_PRINTED = 0xFFFE, // status: one label printed
    CB_PRINTER_STATE = 0xFFFF, // status: first four payload bytes, big-endian state mask
};

// Third argument of the link-lost report: CB_PRINTER_STATE with length 12.
inline constexpr uint32_t LINK_LOST_REPORT = 0xFFFF000Cu;

// Called on a Portlinq thread with, in order: the connection, the job's tag
// (answers, time-outs, download end) or the connection's user value (status
// frames), (code << 16) | length, a time-out in milliseconds (time-out
// reports only, else 0) and the data. The data belongs to Portlinq and is
// valid only during the call; a receiver that keeps it copies it. Answer
// and status data are followed by a NUL byte that the length does not count.
//
//   answer completes a job   tag     (job code << 16) | answer length   0   answer text
//   job timed out            tag     job code << 16                    ms  null
//   download ended with OK   tag     CB_DOWNLOAD_DONE << 16            0   "OK"
//   status frame             user    (status code << 16) | length      0   payload
//   frame with no active job 0xEEEE  0xEEEE0000 | (frame size + 1)     0   the frame's bytes
//   link lost                0       LINK_LOST_REPORT                  0   FF x 8, 00 x 4
//
// A callback may call back into Portlinq (queue, close) on any connection.
//
// Order of reports. Answers and status frames come from the connection's
// reader thread; time-outs and download-done from its sender thread, so the
// two may interleave. In particular the printer's "OK" that ends a download
// (reported as the job's answer, by the reader) and the download-done report
// (by the sender) come in either order.
// A job whose line or download header would be longer than the printer
// takes is never sent; a caller that waits for it (answer mode not 0, every
// download) gets its time-out report without the wait, in queue order.
// When the link is lost, the link-lost report comes first; right after it
// every job still queued or waiting on that connection, whose caller waits
// for it, ends with its time-out report, in queue order. (A download the
// printer had already ended with "OK" ends with download-done instead.)
// Nothing else follows for that handle. A connection closed by the program
// reports nothing of the kind.
using ConnectionCallback = void (*)(
    ConnectionHandle handle, intptr_t tagOrUser, uint32_t codeAndLength, int32_t timeOutMs, const uint8_t* data);

// One connected USB printer as discovery reports it: 1180 bytes, passed in
// arrays record after record.
struct UsbPrinterInfo {
    int32_t reserved; // always 0
    int32_t dpi; // printer resolution in dots per inch
    int32_t printWidth; // printable width in millimetres
    int32_t modelValue; // the model's value column
    char16_t model[256]; // NUL-terminated
    char16_t devicePath[256]; // the key QVZ_OpenUsb takes
    char16_t pciRootPart[16];
    char16_t pciPart[16];
    char16_t usbRootPart[16];
    char16_t usbPart[16]; // the only location piece filled
    uint8_t padding[12];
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

// Called once per discovery cycle (about every 100 ms) on the discovery
// thread: the caller's user pointer, the number of printers and their
// records. With no printer the count is 0 and the array is that of the last
// cycle that had printers (or null). The array stays Portlinq's.
using UsbDiscoveryCallback = void (*)(void* user, int* count, UsbPrinterInfo* printers);

// What Portlinq would otherwise show in a message box of its own: a failed
// network connection, a serial port that could not be configured. Called on
// the thread that made the failing call with the user given to
// QVZ_SetReportCallback, the user the opener gave the failing open (its
// owner; null for none), the port ("192.168.1.20:9100", "COM3"), and the
// message's title and text. The texts are UTF-8 and valid only during the
// call.
using ReportCallback = void (*)(void* user, void* owner, const char* port, const char* title, const char* text);

// One model of the USB model table as the program hands it over: seven
// NUL-terminated UTF-16 texts (null counts as empty): the vendor and product
// ids (four hexadecimal digits each), the model's name and its maker, and in
// decimal its resolution (dots per inch), printable width (millimetres) and
// model value.
struct UsbModelEntry {
    const char16_t* vendorId;
    const char16_t* productId;
    const char16_t* model;
    const char16_t* manufacturer;
    const char16_t* dpi;
    const char16_t* printWidth;
    const char16_t* modelValue;
};

// The library's exports. Every one may be called from any thread; every one
// that acts on a connection looks it up by its handle (or path, port or
// address) and acts on each connection that matches.
//
// USB printers are named by the devicePath of their discovery records. A
// USB connection stays open while discovery lists its printer, so start
// discovery first. Opening a printer that is open already returns its
// handle and hands its reports to the newest opener's callback and user.
//
// Discovery lists every device with a printer-class interface. One whose
// vendor and product ids are those of a row of the model table (compared as
// numbers; a row whose ids are not four hexadecimal digits each names no
// device) is reported as that row's model; any other under the names its own
// descriptors give (maker and product), as a 203-dpi printer. The table is empty until the program hands
// its models over with QVZ_SetUsbModels (a copy is kept; each call replaces
// the table; printers already found keep their records).
extern "C" {
int QVZ_FindActiveUsb(void* user, UsbDiscoveryCallback callback);
int QVZ_EndFindActiveUsb();
ConnectionHandle QVZ_OpenUsb(const char16_t* devicePath, ConnectionCallback callback);
ConnectionHandle QVZ_OpenUsbEx(void* user, const char16_t* devicePath, ConnectionCallback callback);
int QVZ_CloseUsb(const char16_t* devicePath);
int QVZ_CloseDevice(ConnectionHandle handle);
ConnectionHandle QVZ_OpenNet(void* user, uint32_t ip, int port, ConnectionCallback callback);
int QVZ_CloseNet(uint32_t ip, int port);
ConnectionHandle QVZ_OpenCom(void* user, int port, int baud, char16_t parity, ConnectionCallback callback);
int QVZ_SendCmd(ConnectionHandle handle, intptr_t tag, int code, const char* param, int answerMode);
int QVZ_SendBuffer(ConnectionHandle handle, intptr_t ignored, const void* data, int size);
int QVZ_Delete(ConnectionHandle handle, intptr_t tag, const char* type, const char* name, int answerMode);
int QVZ_DownloadEx(
    ConnectionHandle handle, intptr_t tag, char* name, const void* data, int size, int chunkSize, int fontFlag);
int QVZ_Download(ConnectionHandle handle, intptr_t tag, char* name, const void* data, int size);
int QVZ_CheckUsbLink(const char16_t* devicePath);
int QVZ_FindActiveSerialPort(int** ports);
const char16_t* QVZ_GetManufacturer(int pid, int vid);
int QVZ_SetReportCallback(void* user, ReportCallback callback);
int QVZ_SetUsbModels(const UsbModelEntry* models, int count);
}

#endif
