// Feeds arbitrary bytes, cut into arbitrary reads, to the frame assembler:
// no crash, no frame longer than its header allows, a bounded buffer.
#include "portlinq/answer_frames.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    portlinq::FrameAssembler assembler;
    std::vector<portlinq::AnswerFrame> frames;
    // The first byte chooses the read size, as a transport would cut.
    const size_t piece = size > 0 ? data[0] % 64 + 1 : 1;
    for (size_t at = 1; at < size; at += piece) {
        assembler.Feed(data + at, std::min(piece, size - at), frames);
        if (assembler.BufferedBytes() > 1 + 5 + 1 + 0xFFFF)
            std::abort();
    }
    assembler.DiscardPartial(frames);
    for (const portlinq::AnswerFrame& frame : frames) {
        if (frame.payload.size() > 0xFFFF || frame.bytes.size() != frame.headerLength + 2 + frame.payload.size())
            std::abort();
    }
    return 0;
}
