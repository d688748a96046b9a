// Feeds arbitrary bytes to the Base64 decoder and the code-page decoder, and
// checks that what they make encodes and decodes back.
#include "common/text/base64.h"
#include "common/text/code_page.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);

    const std::string bytes = pellanor::Base64Decode(input);
    if (bytes.size() > size)
        std::abort();
    bool wellFormed = false;
    if (pellanor::Base64Decode(pellanor::Base64Encode(bytes), &wellFormed) != bytes || !wellFormed)
        std::abort();

    const pellanor::WideText wide = pellanor::CodePageToWide(input);
    const pellanor::NarrowText narrow = pellanor::WideToCodePage(wide.text);
    // Decoding never yields unpaired surrogates, so every character it gives
    // encodes again.
    if (!narrow.exact)
        std::abort();
    if (wide.exact && pellanor::CodePageToWide(narrow.bytes).text != wide.text)
        std::abort();
    return 0;
}
