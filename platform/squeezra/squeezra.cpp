#include "platform/squeezra/squeezra.h"

#include <lzma.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace {

constexpr std::size_t kHeaderSize = 13; // properties, dictionary size, unpacked size
constexpr std::size_t kRawHeaderSize = 5; // properties, dictionary size
constexpr std::uint64_t kUnknownSize = UINT64_MAX;
constexpr std::uint32_t kMinDictionary = 4096;
constexpr std::uint32_t kMaxDictionary = 64u << 20; // the largest any preset uses
// The fast mode: label documents repeat the same elements component after
// component, so short searches find long matches. Against the normal mode it
// packs several times faster, a document of 5000 components to some 75 KB
// instead of 45 KB. Readers need not know: the properties and dictionary
// size in the header are all they use.
constexpr int kPreset = 1;
// A 64 KiB dictionary (the preset's is 1 MiB): the same elements come back
// within a few kilobytes, so a document packs only some 15-35 % larger, while
// the finder's tables (a few times the dictionary) stay in the processor's
// cache and come from memory already mapped instead of from fresh pages,
// which made most of the time a document took to pack; a reader needs only
// as much memory.
constexpr std::uint32_t kDictionary = 64u << 10;
// Within the fast mode, a three-byte hash chain searched eight deep that
// takes any match of the longest length at once: on label documents some
// 13 % fewer instructions than the preset's own finder, and a little smaller.
constexpr lzma_match_finder kMatchFinder = LZMA_MF_HC3;
constexpr std::uint32_t kSearchDepth = 8;
constexpr std::uint32_t kNiceLength = 273; // the longest match LZMA codes

struct Header {
    std::uint8_t properties = 0;
    std::uint32_t dictionary = 0;
    std::uint64_t unpackedSize = kUnknownSize;
    std::size_t streamOffset = 0;
};

std::uint64_t ReadLittleEndian(const std::uint8_t* bytes, int count)
{
    std::uint64_t value = 0;
    for (int i = count - 1; i >= 0; --i)
        value = (value << 8) | bytes[i];
    return value;
}

void AppendLittleEndian(std::vector<std::uint8_t>* out, std::uint64_t value, int count)
{
    for (int i = 0; i < count; ++i)
        out->push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// Fills options from the properties byte; false when it is out of range.
bool DecodeProperties(std::uint8_t properties, lzma_options_lzma* options)
{
    if (properties >= 9 * 5 * 5)
        return false;
    options->lc = properties % 9;
    options->lp = (properties / 9) % 5;
    options->pb = properties / 45;
    return options->lc + options->lp <= LZMA_LCLP_MAX;
}

// Runs the coder until it ends, growing output as it goes but never beyond
// maxOutput bytes; one byte more than maxOutput is asked for so that an
// overlong stream is seen.
template <typename Bytes>
lzma_ret RunCoder(lzma_stream* stream, Bytes* output, std::size_t firstSize, std::size_t maxOutput, bool* tooLarge)
{
    const std::size_t ceiling = maxOutput == SIZE_MAX ? maxOutput : maxOutput + 1;
    output->resize(std::min(std::max<std::size_t>(firstSize, 64), ceiling));
    stream->next_out = reinterpret_cast<std::uint8_t*>(output->data());
    stream->avail_out = output->size();
    for (;;) {
        const lzma_ret ret = lzma_code(stream, LZMA_FINISH);
        if (ret != LZMA_OK) {
            output->resize(stream->total_out);
            *tooLarge = stream->total_out > maxOutput;
            return *tooLarge ? LZMA_OK : ret;
        }
        if (stream->avail_out > 0)
            continue;
        if (output->size() >= ceiling) {
            *tooLarge = true;
            return LZMA_OK;
        }
        const std::size_t used = output->size();
        output->resize(std::min(std::max(used * 2, used + 64), ceiling));
        stream->next_out = reinterpret_cast<std::uint8_t*>(output->data()) + used;
        stream->avail_out = output->size() - used;
    }
}

template <typename Bytes>
LzmaResult Decode(std::span<const std::uint8_t> source, const Header& header, std::size_t limit, Bytes* output)
{
    lzma_options_lzma options {};
    if (!DecodeProperties(header.properties, &options))
        return LZMA_RESULT_CORRUPT;
    const bool sizeKnown = header.unpackedSize != kUnknownSize;
    if (sizeKnown && header.unpackedSize > limit)
        return LZMA_RESULT_TOO_LARGE;
    // A match never reaches further back than the data unpacked so far, so a
    // dictionary larger than the whole output is never needed.
    std::uint64_t dictionary = std::max(header.dictionary, kMinDictionary);
    dictionary = std::min<std::uint64_t>(dictionary, sizeKnown ? header.unpackedSize : limit);
    dictionary = std::clamp<std::uint64_t>(dictionary, kMinDictionary, kMaxDictionary);
    options.dict_size = static_cast<std::uint32_t>(dictionary);
    options.ext_flags = LZMA_LZMA1EXT_ALLOW_EOPM;
    options.ext_size_low = static_cast<std::uint32_t>(header.unpackedSize);
    options.ext_size_high = static_cast<std::uint32_t>(header.unpackedSize >> 32);

    const lzma_filter filters[] = { { LZMA_FILTER_LZMA1EXT, &options }, { LZMA_VLI_UNKNOWN, nullptr } };
    lzma_stream stream = LZMA_STREAM_INIT;
    if (lzma_raw_decoder(&stream, filters) != LZMA_OK) {
        lzma_end(&stream);
        return LZMA_RESULT_CORRUPT;
    }
    stream.next_in = source.data() + header.streamOffset;
    stream.avail_in = source.size() - header.streamOffset;
    const std::size_t maxOutput = sizeKnown ? static_cast<std::size_t>(header.unpackedSize) : limit;
    // A size the header announces is taken at once (growing the output
    // copies it again and again) as long as the packed bytes could plausibly
    // unpack to it; beyond that the output grows with what actually unpacks.
    const std::size_t ratio = sizeKnown ? 1024 : 4;
    const std::size_t plausible
        = source.size() < (SIZE_MAX >> 11) ? (std::size_t { 64 } << 10) + ratio * source.size() : SIZE_MAX;
    const std::size_t firstSize = std::min<std::size_t>(maxOutput, plausible);
    bool tooLarge = false;
    const lzma_ret ret = RunCoder(&stream, output, firstSize, maxOutput, &tooLarge);
    lzma_end(&stream);
    if (tooLarge)
        return sizeKnown ? LZMA_RESULT_CORRUPT : LZMA_RESULT_TOO_LARGE;
    switch (ret) {
    case LZMA_STREAM_END: return LZMA_RESULT_OK;
    case LZMA_BUF_ERROR: return LZMA_RESULT_TRUNCATED;
    case LZMA_MEM_ERROR:
    case LZMA_MEMLIMIT_ERROR: return LZMA_RESULT_FAILED;
    default: return LZMA_RESULT_CORRUPT;
    }
}

} // namespace

LzmaResult LzmaCompress(std::span<const std::uint8_t> source, std::vector<std::uint8_t>* output)
{
    if (!output)
        return LZMA_RESULT_BAD_ARGUMENT;
    output->clear();
    lzma_options_lzma options {};
    if (lzma_lzma_preset(&options, kPreset))
        return LZMA_RESULT_FAILED;
    options.mode = LZMA_MODE_FAST;
    options.mf = kMatchFinder;
    options.depth = kSearchDepth;
    options.nice_len = kNiceLength;
    // A dictionary larger than the input buys nothing and costs the reader memory.
    options.dict_size = static_cast<std::uint32_t>(std::clamp<std::size_t>(source.size(), kMinDictionary, kDictionary));
    options.ext_flags = 0; // the size is in the header; no end marker

    const lzma_filter filters[] = { { LZMA_FILTER_LZMA1EXT, &options }, { LZMA_VLI_UNKNOWN, nullptr } };
    lzma_stream stream = LZMA_STREAM_INIT;
    if (lzma_raw_encoder(&stream, filters) != LZMA_OK) {
        lzma_end(&stream);
        return LZMA_RESULT_FAILED;
    }
    std::vector<std::uint8_t> header;
    header.push_back(static_cast<std::uint8_t>((options.pb * 5 + options.lp) * 9 + options.lc));
    AppendLittleEndian(&header, options.dict_size, 4);
    AppendLittleEndian(&header, source.size(), 8);

    std::vector<std::uint8_t> body;
    stream.next_in = source.data();
    stream.avail_in = source.size();
    bool tooLarge = false;
    // Text packs to a small part of its size; the buffer grows when it does not.
    const lzma_ret ret = RunCoder(&stream, &body, source.size() / 16 + 4096, SIZE_MAX, &tooLarge);
    lzma_end(&stream);
    if (ret != LZMA_STREAM_END)
        return LZMA_RESULT_FAILED;
    *output = std::move(header);
    output->insert(output->end(), body.begin(), body.end());
    return LZMA_RESULT_OK;
}

namespace {

template <typename Bytes>
LzmaResult UncompressInto(std::span<const std::uint8_t> source, Bytes* output, std::size_t unpackLimit)
{
    if (!output)
        return LZMA_RESULT_BAD_ARGUMENT;
    output->clear();
    if (source.size() < kRawHeaderSize + 1)
        return source.size() < kRawHeaderSize ? LZMA_RESULT_CORRUPT : LZMA_RESULT_TRUNCATED;
    Header header;
    header.properties = source[0];
    header.dictionary = static_cast<std::uint32_t>(ReadLittleEndian(&source[1], 4));

    // Every LZMA stream starts with a zero byte: that tells the two forms apart.
    LzmaResult result = LZMA_RESULT_CORRUPT;
    bool triedFullHeader = false;
    if (source.size() == kHeaderSize) {
        result = LZMA_RESULT_TRUNCATED;
    } else if (source.size() > kHeaderSize && source[kHeaderSize] == 0) {
        header.unpackedSize = ReadLittleEndian(&source[5], 8);
        header.streamOffset = kHeaderSize;
        result = Decode(source, header, unpackLimit, output);
        if (result == LZMA_RESULT_OK)
            return result;
        triedFullHeader = true;
    }
    if (source[kRawHeaderSize] == 0) {
        header.unpackedSize = kUnknownSize;
        header.streamOffset = kRawHeaderSize;
        const LzmaResult rawResult = Decode(source, header, unpackLimit, output);
        if (rawResult == LZMA_RESULT_OK)
            return rawResult;
        if (!triedFullHeader && result != LZMA_RESULT_TRUNCATED)
            result = rawResult;
    }
    output->clear();
    return result;
}

} // namespace

LzmaResult LzmaUncompress(
    std::span<const std::uint8_t> source, std::vector<std::uint8_t>* output, std::size_t unpackLimit)
{
    return UncompressInto(source, output, unpackLimit);
}

LzmaResult LzmaUncompress(std::span<const std::uint8_t> source, std::string* output, std::size_t unpackLimit)
{
    return UncompressInto(source, output, unpackLimit);
}

int Lzma_Compress(unsigned char* dest, std::size_t* destLen, const unsigned char* src, std::size_t srcLen)
{
    if (!destLen || (!src && srcLen > 0))
        return LZMA_RESULT_BAD_ARGUMENT;
    std::vector<std::uint8_t> packed;
    const LzmaResult result = LzmaCompress({ src, srcLen }, &packed);
    if (result != LZMA_RESULT_OK)
        return result;
    if (!dest || packed.size() > *destLen) {
        *destLen = packed.size();
        return LZMA_RESULT_OUTPUT_TOO_SMALL;
    }
    std::memcpy(dest, packed.data(), packed.size());
    *destLen = packed.size();
    return LZMA_RESULT_OK;
}

int Lzma_Uncompress(unsigned char** dest, std::size_t* destLen, const unsigned char* src, std::size_t srcLen)
{
    if (!dest || !destLen)
        return LZMA_RESULT_BAD_ARGUMENT;
    *dest = nullptr;
    *destLen = 0;
    if (!src)
        return LZMA_RESULT_BAD_ARGUMENT;
    std::vector<std::uint8_t> unpacked;
    const LzmaResult result = LzmaUncompress({ src, srcLen }, &unpacked);
    if (result != LZMA_RESULT_OK)
        return result;
    *dest = new unsigned char[unpacked.size()];
    if (!unpacked.empty())
        std::memcpy(*dest, unpacked.data(), unpacked.size());
    *destLen = unpacked.size();
    return LZMA_RESULT_OK;
}
