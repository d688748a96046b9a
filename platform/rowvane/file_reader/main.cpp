// The file reader: reads one file whose reading can loop or allocate
// without end inside a damaged file (a library where no flag of ours reaches
// it; a hostile workbook), and writes what it finds to standard output as frames (reader_frames.h):
//
//   pellanor-file-reader tables FILE            an Access file's own tables
//   pellanor-file-reader rows FILE TABLE...     every row of those tables
//   pellanor-file-reader xls FILE CELLS TEXT     every worksheet of an .xls
//                                               workbook, read within those
//                                               limits of cells and text bytes
//
// It runs as a process of its own, started by the program (reader_process.h),
// which bounds its memory and time and ends it at Cancel. What the libraries
// write to standard error is counted by the program, never shown.
#include "platform/rowvane/file_reader/frame_output.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#else
#include <unistd.h>
#endif

#include <cstdio>
#include <string_view>

namespace {

// The frames go to a copy of the standard output the reader was started
// with; what the libraries print there themselves goes to standard error.
std::FILE* FramesOutput()
{
#ifdef _WIN32
    const int frames = _dup(_fileno(stdout));
    if (frames < 0 || _dup2(_fileno(stderr), _fileno(stdout)) < 0)
        return nullptr;
    _setmode(frames, _O_BINARY);
    return _fdopen(frames, "wb");
#else
    const int frames = dup(STDOUT_FILENO);
    if (frames < 0 || dup2(STDERR_FILENO, STDOUT_FILENO) < 0)
        return nullptr;
    return fdopen(frames, "wb");
#endif
}

} // namespace

int main(int argc, char** argv)
{
    using namespace rowvane::reader;
    if (!(g_frames = FramesOutput()))
        return 2;
    static char buffer[1 << 16];
    std::setvbuf(g_frames, buffer, _IOFBF, sizeof buffer);
    if (argc < 3)
        return 2;
    const std::string_view command = argv[1];
    if (command == "tables" || command == "rows")
        return ReadAccess(argc, argv);
    if (command == "xls")
        return ReadXls(argc, argv);
    return 2;
}
