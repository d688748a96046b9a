#pragma once
// Runs a step in a child process whose address space may grow by a given
// number of bytes only: a reader that takes more memory than it may fails
// there (out of memory, or ended by a signal) instead of taking the
// machine's memory, and the test reads what the child reported.
#include <QFile>

#include <cstdint>
#include <functional>
#include <new>
#include <string>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace pellanor::test {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kCapChildMemory = false; // the sanitizer reserves far more address space than it uses
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kCapChildMemory = false;
#else
inline constexpr bool kCapChildMemory = true;
#endif
#else
inline constexpr bool kCapChildMemory = true;
#endif

inline std::int64_t AddressSpaceInUse()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    return statm.readAll().split(' ').value(0).toLongLong() * sysconf(_SC_PAGESIZE);
}

// Runs fn in a child process whose address space may grow by at most
// extraBytes; what fn returns comes back as text. A child that runs out of
// memory says so; one that dies adds the signal that ended it.
inline std::string InCappedChild(std::int64_t extraBytes, const std::function<std::string()>& fn)
{
    int fds[2];
    if (pipe(fds) != 0)
        return "no pipe";
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        if (kCapChildMemory) {
            const rlim_t cap = rlim_t(AddressSpaceInUse() + extraBytes);
            const rlimit limit { cap, cap };
            setrlimit(RLIMIT_AS, &limit);
        }
        std::string result;
        try {
            result = fn();
        } catch (const std::bad_alloc&) {
            result = "out of memory";
        }
        (void)!write(fds[1], result.data(), result.size());
        _exit(0);
    }
    close(fds[1]);
    std::string result;
    char chunk[256];
    for (ssize_t n; (n = read(fds[0], chunk, sizeof chunk)) > 0;)
        result.append(chunk, static_cast<std::size_t>(n));
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status))
        result += " (child ended by signal " + std::to_string(WTERMSIG(status)) + ")";
    return result;
}

} // namespace pellanor::test
