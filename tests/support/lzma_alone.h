#pragma once
// Data packed the way other tools write the .lzma form: liblzma's own
// "alone" encoder at a preset, size unknown, ending with an end marker.
#include <gtest/gtest.h>
#include <lzma.h>

#include <cstdint>
#include <vector>

namespace pellanor::test {

inline std::vector<std::uint8_t> PackedAsLzmaTools(const void* data, std::size_t size, std::uint32_t preset)
{
    lzma_options_lzma options;
    lzma_lzma_preset(&options, preset);
    lzma_stream stream = LZMA_STREAM_INIT;
    EXPECT_EQ(lzma_alone_encoder(&stream, &options), LZMA_OK);
    std::vector<std::uint8_t> packed(size + size / 2 + 1024);
    stream.next_in = static_cast<const std::uint8_t*>(data);
    stream.avail_in = size;
    stream.next_out = packed.data();
    stream.avail_out = packed.size();
    EXPECT_EQ(lzma_code(&stream, LZMA_FINISH), LZMA_STREAM_END);
    packed.resize(stream.total_out);
    lzma_end(&stream);
    return packed;
}

} // namespace pellanor::test
