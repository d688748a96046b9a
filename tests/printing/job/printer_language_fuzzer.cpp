// Arbitrary bytes through the printer-language decoder, the TEXT line reader
// and the GRAPH row decoder: no crash, no read outside the input, no
// allocation the input cannot describe.
#include "tests/support/printer_language/printer_language.h"

#include <cstddef>
#include <cstdint>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    namespace pl = pellanor::printer_language;
    const std::span<const std::uint8_t> bytes(data, size);
    const pl::Stream stream = pl::Decode(bytes);
    (void)pl::SplitJobs(stream.items);
    (void)pl::FindTemplate(stream.items);
    for (const pl::Item& item : stream.items)
        if (item.kind == pl::Item::Kind::Line)
            (void)pl::ParseTextCommand(item.line);
    if (size >= 3) {
        const int bytesPerRow = data[0] | (data[1] & 0x01) << 8;
        (void)pl::DecodeGraphRows(bytesPerRow, data[2], bytes.subspan(3));
    }
    return 0;
}
