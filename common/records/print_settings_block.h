#pragma once
// The print and connection settings of one label: counts, print kind and
// mode, compression, the out-of-paper sensor and the connection (USB device
// path, network address, serial line). Stored whole in binary label files, so
// its layout is a file format.
#include <bit>
#include <cstddef>
#include <cstdint>

namespace pellanor {

static_assert(std::endian::native == std::endian::little, "records are stored as they lie in memory");

enum PortKind : std::int32_t {
    PORT_USB = 0,
    PORT_NET = 1,
    PORT_SERIAL = 2,
};

enum PrintKind : std::int32_t {
    PRINT_WITH_FEEDBACK = 100,
    PRINT_NO_FEEDBACK = 200,
    PRINT_SCAN_CHECK = 300,
    PRINT_TO_FILE = 400,
};

struct PrintSettingsBlock {
    std::int32_t portKind; // PortKind
    std::int32_t labelCount; // different labels (records) to print
    std::int32_t copies; // identical labels of each record; below 1 prints as 1
    std::int32_t directionCode;
    std::int32_t pageDir; // the page record's PageDir when the print dialog opened
    std::int32_t reserved;
    std::int32_t compressed; // 1: GRAPH row coding, 0: plain BITMAP
    std::int32_t printMode; // 0 label mode, 1 page mode
    std::int32_t maxLength; // the USB printer's longest label in mm; -1 none chosen
    std::int32_t outPaperSensor; // 1 or 2
    std::int32_t printKind; // PrintKind, 0 until the print dialog stores one
    std::int32_t saveLabelCount;
    std::int32_t saveCopies;
    std::uint8_t reserved52[1256];
    char16_t usbDevicePath[1024];
    std::uint32_t ip; // IPv4 address, first octet in the high byte
    std::int32_t tcpPort;
    std::int32_t comPort; // COM1 = 1
    std::int32_t baudRate;
    char16_t parity; // 'N', 'O', 'E', 'M' or 'S'
    std::uint16_t parityPad;
};

static_assert(sizeof(PrintSettingsBlock) == 3376);
static_assert(offsetof(PrintSettingsBlock, portKind) == 0);
static_assert(offsetof(PrintSettingsBlock, labelCount) == 4);
static_assert(offsetof(PrintSettingsBlock, copies) == 8);
static_assert(offsetof(PrintSettingsBlock, directionCode) == 12);
static_assert(offsetof(PrintSettingsBlock, pageDir) == 16);
static_assert(offsetof(PrintSettingsBlock, reserved) == 20);
static_assert(offsetof(PrintSettingsBlock, compressed) == 24);
static_assert(offsetof(PrintSettingsBlock, printMode) == 28);
static_assert(offsetof(PrintSettingsBlock, maxLength) == 32);
static_assert(offsetof(PrintSettingsBlock, outPaperSensor) == 36);
static_assert(offsetof(PrintSettingsBlock, printKind) == 40);
static_assert(offsetof(PrintSettingsBlock, saveLabelCount) == 44);
static_assert(offsetof(PrintSettingsBlock, saveCopies) == 48);
static_assert(offsetof(PrintSettingsBlock, reserved52) == 52);
static_assert(offsetof(PrintSettingsBlock, usbDevicePath) == 1308);
static_assert(offsetof(PrintSettingsBlock, ip) == 3356);
static_assert(offsetof(PrintSettingsBlock, tcpPort) == 3360);
static_assert(offsetof(PrintSettingsBlock, comPort) == 3364);
static_assert(offsetof(PrintSettingsBlock, baudRate) == 3368);
static_assert(offsetof(PrintSettingsBlock, parity) == 3372);
static_assert(offsetof(PrintSettingsBlock, parityPad) == 3374);

// The configuration values a new label's settings start from; each setting
// is 1 when the configuration lacks it.
struct PrintSettingsConfig {
    std::int32_t serialNumber = 1; // -> labelCount
    std::int32_t sameNumber = 1; // -> copies
    std::int32_t compress = 1; // -> compressed
    std::int32_t outPaperSensor = 1;
    std::int32_t saveSerialNumber = 1; // -> saveLabelCount
    std::int32_t saveSameNumber = 1; // -> saveCopies
};

// The settings of a new label: a zeroed block with the counts, compression,
// sensor mode and remember flags from the configuration, label mode, and the
// fixed connection defaults (TCP port 9001, COM1 at 19200 baud, no parity).
PrintSettingsBlock MakeDefaultPrintSettings(const PrintSettingsConfig& config = {});

} // namespace pellanor
