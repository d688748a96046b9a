// A reader program gone wrong, standing in for the file reader in the
// tests of its bounds (access_file_test.cpp, spreadsheet_test.cpp,
// memory_bounds_test.cpp). What goes wrong is chosen by the name of the file
// it is given, or by a word in its first 64 KB, in ASCII or UTF-16 (an .xls
// workbook reaches the reader as a copy of another name); it ends by itself
// after a minute at the latest, whatever happens to the test. Allocating, it
// writes its peak resident size (the kernel's VmHWM line) to FILE.peak when
// no more memory is given, before it aborts. With "longrows" it writes a
// table of a few very long rows; with "holding" it takes half the memory it
// is given and holds it a while before it writes a table of one row.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

// Writes the number of kB of the VmHWM line of /proc/self/status to path,
// without allocating: no memory is left.
void WritePeak(const char* path)
{
    char status[8192];
    const int in = open("/proc/self/status", O_RDONLY);
    const ssize_t size = in < 0 ? -1 : read(in, status, sizeof status - 1);
    if (size <= 0)
        return;
    status[size] = '\0';
    const char* line = std::strstr(status, "VmHWM:");
    if (!line)
        return;
    line += 6;
    while (*line == ' ' || *line == '\t')
        ++line;
    const int out = open(path, O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (out >= 0) {
        const ssize_t written = write(out, line, std::strcspn(line, " \n"));
        (void)written;
        close(out);
    }
}

void WriteFrame(char kind, const std::string& payload)
{
    const auto size = static_cast<std::uint32_t>(payload.size());
    const char head[5] = { kind, static_cast<char>(size), static_cast<char>(size >> 8), static_cast<char>(size >> 16),
        static_cast<char>(size >> 24) };
    std::fwrite(head, 1, sizeof head, stdout);
    std::fwrite(payload.data(), 1, payload.size(), stdout);
}

// One cell of a row frame: its count of UTF-16 units, then the units.
std::string Cell(const std::u16string& text)
{
    const auto units = static_cast<std::uint32_t>(text.size());
    std::string cell { static_cast<char>(units), static_cast<char>(units >> 8), static_cast<char>(units >> 16),
        static_cast<char>(units >> 24) };
    for (const char16_t unit : text)
        cell.append({ static_cast<char>(unit & 0xFF), static_cast<char>(unit >> 8) });
    return cell;
}

// 48 rows of one 16 MB memo each (768 MB as the program holds text), as
// memos of a damaged file that all point at one long value could give.
void WriteLongRows()
{
    WriteFrame('B', std::string { 'T', '\0' });
    WriteFrame('R', Cell(u"Memo"));
    const std::string row = Cell(std::u16string(std::size_t { 8 } << 20, u'x'));
    for (int i = 0; i < 48; ++i)
        WriteFrame('R', row);
    WriteFrame('Z', {});
    std::fflush(stdout);
}

char* g_held = nullptr;

// A table T of one field, Name, and one record, "first", written after
// holding half the data the reader may take for a while, as a reader busy
// with a large file does.
void HoldThenWriteOneRow()
{
    rlimit data {};
    getrlimit(RLIMIT_DATA, &data);
    const std::size_t half = data.rlim_cur == RLIM_INFINITY ? std::size_t { 64 } << 20 : data.rlim_cur / 2;
    g_held = static_cast<char*>(std::malloc(half)); // kept where the compiler must leave it
    if (g_held)
        std::memset(g_held, 1, half);
    usleep(300'000);
    WriteFrame('B', std::string { 'T', '\0' });
    WriteFrame('R', Cell(u"Name"));
    WriteFrame('R', Cell(u"first"));
    WriteFrame('Z', {});
    std::fflush(stdout);
}

int main(int argc, char** argv)
{
    alarm(60);
    if (argc < 3)
        return 2;
    const std::string file = argv[2];
    std::string head(1 << 16, '\0');
    std::FILE* in = std::fopen(file.c_str(), "rb");
    head.resize(in ? std::fread(head.data(), 1, head.size(), in) : 0);
    if (in)
        std::fclose(in);
    const auto is = [&](const std::string& what) {
        std::string utf16; // as an .xls workbook keeps a sheet's name
        for (const char c : what)
            utf16.append({ c, '\0' });
        return file.find(what) != std::string::npos || head.find(what) != std::string::npos
            || head.find(utf16) != std::string::npos;
    };
    if (is("allocating")) // as a library that takes more and more memory
        for (;;) {
            const std::size_t step = std::size_t { 1 } << 20;
            char* block = static_cast<char*>(std::malloc(step));
            if (!block) {
                if (file.find("allocating") != std::string::npos) // not a private copy's name
                    WritePeak((file + ".peak").c_str());
                std::abort(); // as GLib's allocation does
            }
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
    if (is("longrows")) { // a table of a few rows, each holding a long memo
        WriteLongRows();
        return 0;
    }
    if (is("killed")) // as the out-of-memory killer or a user ends it
        raise(SIGKILL);
    if (is("faulting")) { // as a reader that finds the file damaged
        WriteFrame('F', std::string(1, '\2'));
        std::fflush(stdout);
        return 0;
    }
    if (is("holding")) {
        HoldThenWriteOneRow();
        return 0;
    }
    return 2;
}
