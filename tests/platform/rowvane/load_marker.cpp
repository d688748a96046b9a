// A shared library that only leaves a mark: loading it creates the file that
// ROWVANE_LOAD_MARKER names. The tests use it to see whether a connection
// text made a driver load a library.
#include <cstdio>
#include <cstdlib>

namespace {

__attribute__((constructor)) void LeaveMark()
{
    if (const char* path = std::getenv("ROWVANE_LOAD_MARKER"))
        if (std::FILE* file = std::fopen(path, "w"))
            std::fclose(file);
}

} // namespace

// The entry point SQLite looks for in an extension of this file name: the
// load then succeeds and leaves no error behind.
extern "C" __attribute__((visibility("default"))) int sqlite3_rowvaneloadmarker_init(void*, char**, const void*)
{
    return 0;
}
