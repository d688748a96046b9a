// The file reader: reads one file with a library that can loop or allocate
// without end inside a damaged file, where no flag of ours reaches it, and
// writes what it finds to standard output as frames (reader_frames.h):
//
//   pellanor-file-reader tables FILE            an Access file's own tables
//   pellanor-file-reader rows FILE TABLE...     every row of those tables
//   pellanor-file-reader xls FILE               every worksheet of an .xls
//                                               workbook, as FreeXL reads it
//
// It runs as a process of its own, started by the program (reader_process.h),
// which bounds its memory and time and ends it at Cancel. What the libraries
// write to standard error is counted by the program, never shown.
#include "platform/rowvane/file_reader/frame_output.h"

#include <unistd.h>

#include <cstdio>
#include <string_view>

int main(int argc, char** argv)
{
    using namespace rowvane::reader;
    const int frames = dup(STDOUT_FILENO);
    if (frames < 0 || dup2(STDERR_FILENO, STDOUT_FILENO) < 0 || !(g_frames = fdopen(frames, "wb")))
        return 2;
    static char buffer[1 << 16];
    std::setvbuf(g_frames, buffer, _IOFBF, sizeof buffer);
    if (argc < 3)
        return 2;
    const std::string_view command = argv[1];
    if (command == "tables" || command == "rows")
        return ReadAccess(argc, argv);
    if (command == "xls" && argc == 3)
        return ReadXls(argv[2]);
    return 2;
}
