// A reader program gone wrong, standing in for the Access reader in the
// tests of its bounds (access_file_test.cpp). What goes wrong is chosen by
// the name of the file it is given; it ends by itself after a minute at the
// latest, whatever happens to the test.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char** argv)
{
    alarm(60);
    if (argc < 3)
        return 2;
    const std::string file = argv[2];
    const auto is = [&](const char* what) { return file.find(what) != std::string::npos; };
    if (is("allocating")) // as a library that takes more and more memory
        for (;;) {
            const std::size_t step = std::size_t { 1 } << 20;
            char* block = static_cast<char*>(std::malloc(step));
            if (!block)
                std::abort(); // as GLib's allocation does
            std::memset(block, 1, step);
        }
    if (is("warning")) // as a library that warns of every page it cannot find
        for (;;)
            std::fputs("Warning: defaulting to 2048 byte pages. Unrecognized format.\n", stderr);
    if (is("silent")) // as a library stuck in a loop
        for (;;)
            pause();
    if (is("crashing"))
        std::abort();
    return 2;
}
