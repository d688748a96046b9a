/*
 * Converts text between UTF-16 and the GB18030 code page through iconv. Pure ASCII takes a
 * shortcut in both directions; other text goes through a converter that stops at each sequence it
 * cannot convert, where the caller inserts a replacement, skips the bad input and resumes. The
 * results carry an exact flag that is cleared when something was replaced. The Dup functions wrap
 * these conversions, cut the input at the first NUL and drop the flag.
 */
#include "common/text/code_page.h"

#include <algorithm>
#include <cerrno>
#include <iconv.h>

namespace pellanor {

namespace {

constexpr const char* kCodePage = "GB18030";

// Windows' code page 936 holds the euro sign as the single byte 0x80, which
// GB18030 leaves undefined; texts written there read back with it.
constexpr char kWindowsEuroByte = '\x80';
constexpr char16_t kEuroSign = u'\u20AC';

// Owns one iconv handle for its lifetime. Copying is disabled because two owners would close the
// same handle twice. Check Ok() before calling Convert, since opening fails when the platform
// lacks the encoding.
class Converter {
public:
    Converter(const char* to, const char* from) : m_handle(iconv_open(to, from)) { }
    ~Converter()
    {
        if (Ok())
            iconv_close(m_handle);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    bool Ok() const { return m_handle != reinterpret_cast<iconv_t>(-1); }

    enum class Stop { Done, Invalid, Truncated };

    // Converts from in onwards into out, advancing in; stops at the end of
    // the input or at the first sequence that cannot be converted.
    Stop Convert(const char*& in, std::size_t& inLeft, std::string& out)
    {
        char buffer[4096];
        while (inLeft > 0) {
            char* next = buffer;
            std::size_t room = sizeof buffer;
            char* source = const_cast<char*>(in);
            const std::size_t result = iconv(m_handle, &source, &inLeft, &next, &room);
            // Saved at once, because the append below may allocate and change errno.
            const int error = errno;
            in = source;
            // Done before the result is examined: iconv also delivers what it converted ahead of a
            // full buffer or a bad sequence.
            out.append(buffer, static_cast<std::size_t>(next - buffer));
            if (result != static_cast<std::size_t>(-1))
                continue;
            // The buffer was full. The input position has already advanced, so the next round
            // continues with an empty buffer.
            if (error == E2BIG)
                continue;
            // EINVAL means the input ends inside a sequence; other errors are reported as a
            // sequence that cannot be converted.
            return error == EINVAL ? Stop::Truncated : Stop::Invalid;
        }
        return Stop::Done;
    }

private:
    iconv_t m_handle;
};

std::u16string_view UpToNul(std::u16string_view text)
{
    // Without a NUL, find returns npos and substr keeps the whole text.
    return text.substr(0, text.find(u'\0'));
}

std::string_view UpToNul(std::string_view text)
{
    return text.substr(0, text.find('\0'));
}

void AppendWide(std::u16string& text, const std::string& utf16le)
{
    // Joins byte pairs with the low byte first: AC 20 becomes 0x20AC. A lone last byte would be
    // ignored.
    for (std::size_t i = 0; i + 1 < utf16le.size(); i += 2)
        text += static_cast<char16_t>(
            static_cast<unsigned char>(utf16le[i]) | static_cast<unsigned char>(utf16le[i + 1]) << 8);
}

} // namespace

NarrowText WideToCodePage(std::u16string_view text)
{
    NarrowText result;
    // The code page holds ASCII as itself: most texts need no converter.
    if (std::all_of(text.begin(), text.end(), [](char16_t unit) { return unit < 0x80; })) {
        result.bytes.assign(text.begin(), text.end());
        return result;
    }
    std::string utf16le;
    utf16le.reserve(text.size() * 2);
    for (char16_t unit : text) {
        // Splitting each unit by hand fixes the byte order to match the "UTF-16LE" name, whatever
        // the machine's own order.
        utf16le += static_cast<char>(unit & 0xFF);
        utf16le += static_cast<char>(unit >> 8);
    }
    Converter converter(kCodePage, "UTF-16LE");
    if (!converter.Ok()) {
        // Without a converter each unit becomes the replacement byte, ASCII units included, so the
        // length is kept but the text is lost.
        result.bytes.assign(text.size(), kCodePageReplacementByte);
        result.exact = text.empty();
        return result;
    }
    const char* in = utf16le.data();
    std::size_t inLeft = utf16le.size();
    while (converter.Convert(in, inLeft, result.bytes) != Converter::Stop::Done) {
        // An unpaired surrogate, in the middle or cut off at the end.
        result.bytes += kCodePageReplacementByte;
        result.exact = false;
        // Steps over one UTF-16 unit, two bytes, so conversion resumes at the next unit. The
        // minimum keeps inLeft from wrapping below zero.
        const std::size_t skip = std::min<std::size_t>(inLeft, 2);
        in += skip;
        inLeft -= skip;
    }
    return result;
}

WideText CodePageToWide(std::string_view bytes)
{
    WideText result;
    if (std::all_of(bytes.begin(), bytes.end(), [](char byte) { return static_cast<unsigned char>(byte) < 0x80; })) {
        result.text.assign(bytes.begin(), bytes.end());
        return result;
    }
    Converter converter("UTF-16LE", kCodePage);
    if (!converter.Ok()) {
        result.text.assign(bytes.size(), kWideReplacementChar);
        result.exact = bytes.empty();
        return result;
    }
    std::string utf16le;
    const char* in = bytes.data();
    std::size_t inLeft = bytes.size();
    for (;;) {
        const Converter::Stop stop = converter.Convert(in, inLeft, utf16le);
        if (stop == Converter::Stop::Done)
            break;
        // Moves the text converted so far into the result first, so that the euro sign or
        // replacement lands in its place; clearing the buffer prevents appending it twice.
        AppendWide(result.text, utf16le);
        utf16le.clear();
        // The euro byte is a valid reading and leaves exact alone: 'A', 0x80, 'B' becomes "A€B".
        if (stop == Converter::Stop::Invalid && *in == kWindowsEuroByte) {
            result.text += kEuroSign;
        } else {
            result.text += kWideReplacementChar;
            result.exact = false;
        }
        // An unfinished sequence at the end gets a single replacement, however many bytes it has.
        if (stop == Converter::Stop::Truncated)
            break;
        // Skips only one byte, so the byte after a bad one gets its own chance to start a
        // character.
        ++in;
        --inLeft;
    }
    // Adds the text converted since the last stop; after a truncated end the buffer is already
    // empty.
    AppendWide(result.text, utf16le);
    return result;
}

std::string WideToAnsiDup(std::u16string_view text)
{
    return WideToCodePage(UpToNul(text)).bytes;
}

// Uses the same code page as WideToAnsiDup, so both give identical bytes.
std::string WideToOemDup(std::u16string_view text)
{
    return WideToCodePage(UpToNul(text)).bytes;
}

std::u16string OemToWideDup(std::string_view bytes)
{
    return CodePageToWide(UpToNul(bytes)).text;
}

} // namespace pellanor
