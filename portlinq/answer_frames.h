// The printer's answer frames, reassembled from the byte stream a connection
// reads:
//
//   '{'  header  '|'  payload
//
// The header is either four bytes, code and payload length as big-endian
// 16-bit numbers, or one to five decimal digits giving the payload length,
// in which case the code is CMD_DOWNLOAD. A digit right after '{' means the
// decimal form (no command or status code has a digit as its high byte), so
// a binary length that contains the byte '|' is still read right. A binary
// header must carry a command code (below 0x1000) or a status code.
//
// Frames may be split across reads and several may come in one read. Bytes
// outside frames are skipped up to the next '{'. Memory is bounded: a frame
// holds at most 65535 payload bytes, and a partial frame is dropped when the
// reader says the line went quiet.
#ifndef PORTLINQ_ANSWER_FRAMES_H
#define PORTLINQ_ANSWER_FRAMES_H

#include <cstddef>
#include <cstdint>
#include <vector>

namespace portlinq {

struct AnswerFrame {
    uint16_t code = 0;
    std::vector<uint8_t> payload;
    size_t headerLength = 0; // bytes between '{' and '|'
    std::vector<uint8_t> bytes; // the whole frame as received
};

class FrameAssembler {
public:
    // Appends bytes and moves every frame they complete to `frames`.
    void Feed(const uint8_t* data, size_t size, std::vector<AnswerFrame>& frames);
    // Drops a partial frame (the line stayed quiet in the middle of it) and
    // moves the frames found in the bytes after its '{' to `frames`.
    void DiscardPartial(std::vector<AnswerFrame>& frames);
    bool HasPartial() const { return !m_buffer.empty(); }
    size_t BufferedBytes() const { return m_buffer.size(); }

    static constexpr size_t kMaxDecimalDigits = 5;

private:
    enum class Parse { Frame, NeedMore, Invalid };
    Parse TryParse(AnswerFrame& frame, size_t& frameSize) const;

    std::vector<uint8_t> m_buffer; // starts with '{' whenever it is not empty
};

} // namespace portlinq

#endif
