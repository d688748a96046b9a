// Feeds arbitrary contents and options to the barcode encoder (libzint 2.11
// behind it) and to the printer commands built from its symbols.
#include "platform/elemiq/barcode_commands.h"
#include "platform/elemiq/barcode_encoder.h"
#include "platform/elemiq/barcode_symbology.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

using namespace pellanor;
using namespace pellanor::elemiq;

// Splits the input into a symbology byte, three raw 32-bit options and UTF-8 content, encodes
// them, and builds the job and template commands only if a symbol results.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // 1 + 3 * 4 = 13 bytes, so the copies from offsets 1, 5 and 9 end where the content starts.
    constexpr std::size_t kHead = 1 + 3 * sizeof(std::int32_t);
    if (size < kHead)
        return 0;
    CodebarAttribBlock record {};
    const auto offered = OfferedSymbologies();
    // Bytes past the end of the offered list are used as symbology numbers themselves, which also
    // reaches ones not offered.
    record.Zint.symbology = data[0] < offered.size() ? offered[data[0]].number : data[0];
    std::memcpy(&record.Zint.option_1, data + 1, sizeof(std::int32_t));
    std::memcpy(&record.Zint.option_2, data + 5, sizeof(std::int32_t));
    std::memcpy(&record.Zint.option_3, data + 9, sizeof(std::int32_t));
    record.BarWidth = 0.25f;
    record.Common.Height = 10;
    const QString content
        = QString::fromUtf8(reinterpret_cast<const char*>(data + kHead), static_cast<qsizetype>(size - kHead));
    const EncodeResult result = EncodeBarcode(record, content);
    // The command calls below dereference the symbol.
    if (!result.symbol)
        return 0;
    std::string command;
    CommandPlacement placement;
    // Quarter turns only: byte 7 gives 7 % 4 = 3, so 270 degrees.
    placement.rotationDegrees = 90 * (data[0] % 4);
    BarcodePrinterCommand(record, *result.symbol, PRINT_JOB, content, placement, command);
    BarcodePrinterCommand(record, *result.symbol, PRINT_TEMPLATE, content, placement, command);
    return 0;
}
