// Reads any bytes as an XML label file: no crash, no hang, no huge allocation.
#include "model/xml/pvx_file.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto labels = pellanor::ReadPvxFile(std::span(data, size));
    (void)pellanor::ReadPvxPreview(std::span(data, size));
    return labels.size() > 100000 ? 1 : 0;
}
