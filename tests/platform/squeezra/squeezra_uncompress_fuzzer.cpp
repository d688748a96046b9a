// Any bytes given to the reader: it either restores data or fails with
// nothing; never more than the limit.
#include "platform/squeezra/squeezra.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size)
{
    constexpr std::size_t kLimit = std::size_t { 4 } << 20;
    std::vector<std::uint8_t> output;
    const LzmaResult result = LzmaUncompress({ data, size }, &output, kLimit);
    if (output.size() > kLimit || (result != LZMA_RESULT_OK && !output.empty()))
        std::abort();
    if (result == LZMA_RESULT_OK) {
        // What was restored packs and unpacks to itself.
        std::vector<std::uint8_t> packed;
        std::vector<std::uint8_t> again;
        if (LzmaCompress(output, &packed) != LZMA_RESULT_OK || LzmaUncompress(packed, &again) != LZMA_RESULT_OK
            || again != output)
            std::abort();
    }
    return 0;
}
