#pragma once
// Squeezra: LZMA compression of whole buffers, on liblzma.
//
// Compressed data is in the standard .lzma form: one properties byte
// (lc + 9 * (lp + 5 * pb)), the dictionary size (u32 LE), the unpacked size
// (u64 LE, all ones when unknown), then the LZMA stream. The reader also
// takes raw LZMA that starts with only the five property bytes (then the
// stream must end with its end marker).
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

enum LzmaResult : int {
    LZMA_RESULT_OK = 0,
    LZMA_RESULT_BAD_ARGUMENT = 1,
    LZMA_RESULT_OUTPUT_TOO_SMALL = 2, // the destination cannot hold the result
    LZMA_RESULT_CORRUPT = 3, // not LZMA data, or damaged
    LZMA_RESULT_TRUNCATED = 4, // the data ends before the stream does
    LZMA_RESULT_TOO_LARGE = 5, // more unpacked bytes than the limit allows
    LZMA_RESULT_FAILED = 6, // the coder could not run (memory)
};

// The most bytes Lzma_Uncompress hands out.
inline constexpr std::size_t kLzmaDefaultUnpackLimit = std::size_t { 256 } << 20;

// Compresses source into output (replacing its contents).
LzmaResult LzmaCompress(std::span<const std::uint8_t> source, std::vector<std::uint8_t>* output);

// Uncompresses source into output (replacing its contents). Fails, with
// output empty, on corrupt or cut data and when the data would unpack to
// more than unpackLimit bytes; memory grows with what actually unpacks, not
// with what a header announces.
LzmaResult LzmaUncompress(std::span<const std::uint8_t> source, std::vector<std::uint8_t>* output,
    std::size_t unpackLimit = kLzmaDefaultUnpackLimit);
// The same into a string, for text.
LzmaResult LzmaUncompress(
    std::span<const std::uint8_t> source, std::string* output, std::size_t unpackLimit = kLzmaDefaultUnpackLimit);

// The buffer form: *destLen holds the capacity of dest on entry and the
// number of bytes written on return. When dest is too small nothing usable is
// written, *destLen holds the size needed and the result is
// LZMA_RESULT_OUTPUT_TOO_SMALL.
int Lzma_Compress(unsigned char* dest, std::size_t* destLen, const unsigned char* src, std::size_t srcLen);

// Gives the unpacked bytes in a new[] array (released by the caller with
// delete[]) and their count. On failure *dest is null and *destLen 0. A
// result of 0 bytes gives a non-null array of length 0.
int Lzma_Uncompress(unsigned char** dest, std::size_t* destLen, const unsigned char* src, std::size_t srcLen);
