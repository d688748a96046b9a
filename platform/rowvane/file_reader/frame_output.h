#pragma once
// How the file reader writes its frames (reader_frames.h) to the standard
// output it was started with. Plain C++, without Qt.
#include "platform/rowvane/reader_frames.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace rowvane::reader {

// Where the frames go. The libraries print some warnings to standard output
// too; main() sends those to standard error with the rest.
inline std::FILE* g_frames = nullptr;

using frames::Append32;
using frames::AppendText;

inline void WriteFrame(char kind, std::string_view payload)
{
    std::string head(1, kind);
    Append32(head, static_cast<std::uint32_t>(payload.size()));
    std::fwrite(head.data(), 1, head.size(), g_frames);
    std::fwrite(payload.data(), 1, payload.size(), g_frames);
}

inline void WriteText(char kind, const std::u16string& text)
{
    std::string payload;
    AppendText(payload, text);
    WriteFrame(kind, payload);
}

// Ends the reading with a fault (detail: a table's name, or none).
inline int Fail(frames::Fault fault, const std::u16string& detail = {})
{
    std::string payload(1, static_cast<char>(fault));
    AppendText(payload, detail);
    WriteFrame(frames::kFault, payload);
    std::fflush(g_frames);
    return 0;
}

// Ends the reading with everything asked for written.
inline int Done()
{
    WriteFrame(frames::kDone, {});
    std::fflush(g_frames);
    return 0;
}

// The readings, by command: Access files (access_reading.cpp) and .xls
// workbooks (xls_reading.cpp). Each returns the process's exit code.
int ReadAccess(int argc, char** argv);
int ReadXls(int argc, char** argv);

} // namespace rowvane::reader
