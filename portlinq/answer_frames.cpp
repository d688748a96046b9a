/*
 * Cuts a stream of bytes into frames, keeping an unfinished one in m_buffer between calls. Feed
 * appends what was read and lets TryParse judge the front of the buffer until it needs more bytes
 * or the buffer is empty. A front that can't be a frame costs only its '{', and the search goes on
 * behind it. DiscardPartial gives up a stalled front the same way, through Feed.
 */
#include "portlinq/answer_frames.h"

#include "portlinq/portlinq.h"

#include <algorithm>

namespace portlinq {
namespace {

constexpr uint8_t kFrameStart = '{';
constexpr uint8_t kHeaderEnd = '|';
constexpr size_t kBinaryHeader = 4;

bool IsDigit(uint8_t byte)
{
    return byte >= '0' && byte <= '9';
}

// A printer echoes command codes (all below 0x1000) or sends status codes;
// anything else in a binary header is noise that happened to hold a '|'.
bool IsPrinterCode(uint16_t code)
{
    return code < 0x1000 || code >= CB_TRANSFER_RESULT;
}

} // namespace

// Judges only the front of the buffer and removes nothing; frame and frameSize are set only when
// the result is Frame. For "{12|" the header length is 2, the payload starts at 4 and the frame
// takes 16 bytes.
FrameAssembler::Parse FrameAssembler::TryParse(AnswerFrame& frame, size_t& frameSize) const
{
    const size_t have = m_buffer.size();
    if (have < 2)
        return Parse::NeedMore;
    size_t headerLength = 0;
    size_t payloadLength = 0;
    uint16_t code = 0;
    if (IsDigit(m_buffer[1])) {
        size_t pos = 1;
        while (pos < have && IsDigit(m_buffer[pos])) {
            // A sixth digit ends the attempt, so a long run of digits neither overflows the length
            // nor keeps the buffer waiting.
            if (pos - 1 >= kMaxDecimalDigits)
                return Parse::Invalid;
            payloadLength = payloadLength * 10 + (m_buffer[pos] - '0');
            ++pos;
        }
        if (pos == have)
            return Parse::NeedMore;
        // Five digits can still say up to 99999, more than a payload may have.
        if (m_buffer[pos] != kHeaderEnd || payloadLength > 0xFFFF)
            return Parse::Invalid;
        headerLength = pos - 1;
        code = CMD_DOWNLOAD;
    } else {
        if (have < 2 + kBinaryHeader)
            return Parse::NeedMore;
        if (m_buffer[1 + kBinaryHeader] != kHeaderEnd)
            return Parse::Invalid;
        code = static_cast<uint16_t>(m_buffer[1] << 8 | m_buffer[2]);
        if (!IsPrinterCode(code))
            return Parse::Invalid;
        payloadLength = static_cast<size_t>(m_buffer[3] << 8 | m_buffer[4]);
        headerLength = kBinaryHeader;
    }
    const size_t payloadStart = headerLength + 2;
    // The header is checked before this wait, so a bad one is refused without its payload having
    // to arrive.
    if (have < payloadStart + payloadLength)
        return Parse::NeedMore;
    frame.code = code;
    frame.headerLength = headerLength;
    frame.payload.assign(m_buffer.begin() + static_cast<std::ptrdiff_t>(payloadStart),
        m_buffer.begin() + static_cast<std::ptrdiff_t>(payloadStart + payloadLength));
    frameSize = payloadStart + payloadLength;
    frame.bytes.assign(m_buffer.begin(), m_buffer.begin() + static_cast<std::ptrdiff_t>(frameSize));
    return Parse::Frame;
}

void FrameAssembler::Feed(const uint8_t* data, size_t size, std::vector<AnswerFrame>& frames)
{
    for (size_t i = 0; i < size;) {
        if (m_buffer.empty()) {
            // Outside a frame: skip to the next '{'.
            const uint8_t* start = std::find(data + i, data + size, kFrameStart);
            if (start == data + size)
                return;
            i = static_cast<size_t>(start - data);
        }
        // Take what we have; a frame never needs more than header + 65535.
        m_buffer.insert(m_buffer.end(), data + i, data + size);
        i = size;
        for (;;) {
            AnswerFrame frame;
            size_t frameSize = 0;
            const Parse result = TryParse(frame, frameSize);
            if (result == Parse::NeedMore)
                break;
            size_t consumed = frameSize;
            if (result == Parse::Frame) {
                frames.push_back(std::move(frame));
            } else {
                // At least this byte must go, or the search below would find the same '{' again
                // and never end.
                consumed = 1; // not a frame after all: resynchronise after this '{'
            }
            // The search starts behind the frame, so a '{' inside its payload starts nothing.
            // Erasing up to the next one keeps '{' at the front.
            auto next
                = std::find(m_buffer.begin() + static_cast<std::ptrdiff_t>(consumed), m_buffer.end(), kFrameStart);
            m_buffer.erase(m_buffer.begin(), next);
            if (m_buffer.empty())
                break;
        }
    }
}

void FrameAssembler::DiscardPartial(std::vector<AnswerFrame>& frames)
{
    if (m_buffer.empty())
        return;
    // The stalled '{' was no frame; what followed it may hold real ones.
    std::vector<uint8_t> rest(m_buffer.begin() + 1, m_buffer.end());
    m_buffer.clear();
    Feed(rest.data(), rest.size(), frames);
}

} // namespace portlinq
