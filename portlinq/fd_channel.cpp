/*
 * Opens TCP sockets and serial lines and wraps their descriptors in one channel type whose waiting
 * reads and writes another thread can end. ConnectTcp and OpenSerial prepare a non-blocking
 * descriptor and hand it to FdChannel, which owns it from then on. Its waits poll the descriptor
 * together with a wake pipe, so Close is noticed at once. A serial open goes from port number to
 * device path, then applies the line settings and reads them back. The port listing maps device
 * names back to numbers, so both mappings must change together.
 */
#include "portlinq/fd_channel.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <string_view>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace portlinq {
namespace {

std::string SystemError(int error)
{
    return std::strerror(error);
}

// One descriptor, non-blocking, with a pipe that Close writes to so that a
// read or write waiting in poll returns at once. The descriptor is closed
// only when the channel is destroyed (after the threads using it ended), so
// its number is never reused under them.
class FdChannel final : public ByteChannel {
public:
    explicit FdChannel(int fd) : m_fd(fd)
    {
        // If the pipe cannot be made, both ends stay -1; poll ignores a negative descriptor and
        // leaves its revents at 0, so Wait does not take it for a wake-up.
        if (::pipe2(m_wake, O_CLOEXEC | O_NONBLOCK) != 0)
            m_wake[0] = m_wake[1] = -1;
    }
    ~FdChannel() override
    {
        for (int fd : { m_fd, m_wake[0], m_wake[1] }) {
            if (fd >= 0)
                ::close(fd);
        }
    }

    bool Write(const uint8_t* data, size_t size) override
    {
        // A write may take only part of the data: if 600 of 1024 bytes go out, the loop goes round
        // again with the remaining 424.
        while (size > 0) {
            if (m_closed)
                return false;
            // MSG_NOSIGNAL turns a write to a closed peer into an error instead of a SIGPIPE that
            // would end the process; send works only on sockets, so terminals use write.
            const ssize_t written = m_isSocket ? ::send(m_fd, data, size, MSG_NOSIGNAL) : ::write(m_fd, data, size);
            if (written > 0) {
                data += written;
                size -= static_cast<size_t>(written);
            } else if (written < 0 && errno == EINTR) {
                continue;
            } else if (written < 0 && errno == EAGAIN) {
                // The output buffer is full. The wait has no time limit, so a stalled device holds
                // the writer here until there is room or the channel ends.
                if (Wait(POLLOUT, -1) != Ready::Yes)
                    return false;
            } else {
                return false;
            }
        }
        return true;
    }

    ReadResult Read(uint8_t* buffer, size_t capacity, std::chrono::milliseconds timeout) override
    {
        switch (Wait(POLLIN, static_cast<int>(timeout.count()))) {
        case Ready::TimedOut: return { ReadResult::TimedOut, 0 };
        case Ready::Ended: return { ReadResult::Closed, 0 };
        case Ready::Yes: break;
        }
        const ssize_t count = ::read(m_fd, buffer, capacity);
        if (count > 0)
            return { ReadResult::Data, static_cast<size_t>(count) };
        if (count == 0)
            return { ReadResult::Closed, 0 }; // readable yet empty: the peer closed or the line hung up
        // Nothing was read but the line is still up, so this counts as a time-out and the caller
        // can simply read again.
        if (errno == EINTR || errno == EAGAIN)
            return { ReadResult::TimedOut, 0 };
        return { ReadResult::Closed, 0 }; // EIO: the other side of a terminal hung up
    }

    void Close() override
    {
        // The exchange lets only the first caller through, so repeated or simultaneous calls shut
        // down and wake just once.
        if (m_closed.exchange(true))
            return;
        if (m_isSocket)
            ::shutdown(m_fd, SHUT_RDWR);
        const uint8_t byte = 1;
        // No one reads this byte, so the pipe stays readable: it wakes a reader and a writer
        // waiting at the same time, and every later poll as well.
        [[maybe_unused]] ssize_t ignored = ::write(m_wake[1], &byte, 1);
    }

    // Must be called before the channel is shared between threads, since the flag is a plain bool.
    void SetSocket() { m_isSocket = true; }

private:
    enum class Ready { Yes, TimedOut, Ended };
    Ready Wait(short events, int timeoutMs)
    {
        pollfd fds[2] = { { m_fd, events, 0 }, { m_wake[0], POLLIN, 0 } };
        for (;;) {
            if (m_closed)
                return Ready::Ended;
            const int count = ::poll(fds, 2, timeoutMs);
            // A signal restarts the wait with the full time-out, so the total wait can be longer
            // than asked.
            if (count < 0 && errno == EINTR)
                continue;
            // Checked before the descriptor's own events, so closing wins over data that is still
            // waiting to be read.
            if (count < 0 || fds[1].revents != 0 || m_closed)
                return Ready::Ended;
            if (count == 0)
                return Ready::TimedOut;
            if (fds[0].revents & (events | POLLHUP | POLLERR))
                return Ready::Yes; // a hang-up shows in the read or write that follows
            return Ready::Ended; // POLLNVAL
        }
    }

    const int m_fd;
    bool m_isSocket = false;
    int m_wake[2] = { -1, -1 };
    std::atomic<bool> m_closed { false };
};

// Only exact rates match: 9600 gives B9600, while 14400 gives B0. B0 means "hang up" to a
// terminal, so it must never be applied as a speed.
speed_t SpeedOf(int baud)
{
    static const struct {
        int baud;
        speed_t speed;
    } speeds[] = { { 50, B50 }, { 75, B75 }, { 110, B110 }, { 134, B134 }, { 150, B150 }, { 200, B200 }, { 300, B300 },
        { 600, B600 }, { 1200, B1200 }, { 1800, B1800 }, { 2400, B2400 }, { 4800, B4800 }, { 9600, B9600 },
        { 19200, B19200 }, { 38400, B38400 }, { 57600, B57600 }, { 115200, B115200 }, { 230400, B230400 },
        { 460800, B460800 }, { 921600, B921600 } };
    for (const auto& entry : speeds) {
        if (entry.baud == baud)
            return entry.speed;
    }
    return B0;
}

} // namespace

// Changes only the structure, not a line. On false, for an unsupported rate, the other fields have
// already been altered.
bool ApplyLineSettings(termios& settings, int baud, char16_t parity)
{
    ::cfmakeraw(&settings);
    // Stop bits and hardware flow control are not reset by cfmakeraw, so a previous program's
    // choice would survive without this; the result is one stop bit and no flow control.
    settings.c_cflag &= ~static_cast<tcflag_t>(CSIZE | CSTOPB | PARENB | PARODD | CMSPAR | CRTSCTS);
    // CLOCAL ignores the modem's carrier line, which a printer cable may not drive, and CREAD
    // enables the receiver.
    settings.c_cflag |= CS8 | CLOCAL | CREAD;
    // CMSPAR makes the parity bit constant: with PARODD it is always 1 (mark), without it always 0
    // (space). Any other letter means no parity.
    switch (parity) {
    case u'E':
    case u'e': settings.c_cflag |= PARENB; break;
    case u'O':
    case u'o': settings.c_cflag |= PARENB | PARODD; break;
    case u'M':
    case u'm': settings.c_cflag |= PARENB | PARODD | CMSPAR; break;
    case u'S':
    case u's': settings.c_cflag |= PARENB | CMSPAR; break;
    default: break;
    }
    // With both values zero, reading an empty line returns 0, which Read would take for a hang-up;
    // that is why Read polls first.
    settings.c_cc[VMIN] = 0;
    settings.c_cc[VTIME] = 0;
    const speed_t speed = SpeedOf(baud);
    return speed != B0 && ::cfsetispeed(&settings, speed) == 0 && ::cfsetospeed(&settings, speed) == 0;
}

std::string SettingsNotTaken(const termios& wanted, const termios& taken)
{
    // Returns the differing settings as a list such as "speed, parity", empty when all three
    // compared settings agree. Stop bits and flow control are not compared.
    const tcflag_t parityBits = PARENB | PARODD | CMSPAR;
    std::string words;
    auto add = [&](const char* word) { words += (words.empty() ? "" : ", ") + std::string(word); };
    if (::cfgetispeed(&taken) != ::cfgetispeed(&wanted) || ::cfgetospeed(&taken) != ::cfgetospeed(&wanted))
        add("speed");
    if ((taken.c_cflag & CSIZE) != (wanted.c_cflag & CSIZE))
        add("data bits");
    if ((taken.c_cflag & parityBits) != (wanted.c_cflag & parityBits))
        add("parity");
    return words;
}

namespace {

// On failure the step's name and reason are filled in for the caller's message; on success both
// strings stay as they were.
bool ConfigureLine(int fd, int baud, char16_t parity, std::string& failedStep, std::string& failure)
{
    termios settings {};
    if (::tcgetattr(fd, &settings) != 0) {
        failedStep = "GetCommState()";
        failure = SystemError(errno);
        return false;
    }
    // The rate is checked before tcsetattr, so an unsupported one leaves the line's settings
    // untouched.
    if (!ApplyLineSettings(settings, baud, parity)) {
        failedStep = "SetCommState()";
        failure = "unsupported baud rate " + std::to_string(baud);
        return false;
    }
    // tcsetattr succeeds when any of the settings took: read them back.
    termios taken {};
    if (::tcsetattr(fd, TCSANOW, &settings) != 0 || ::tcgetattr(fd, &taken) != 0) {
        failedStep = "SetCommState()";
        failure = SystemError(errno);
        return false;
    }
    const std::string notTaken = SettingsNotTaken(settings, taken);
    if (!notTaken.empty()) {
        failedStep = "SetCommState()";
        failure = "the line did not take the " + notTaken;
        return false;
    }
    return true;
}

// "ttyS3" -> 4, "ttyUSB0" -> 17, "ttyACM2" -> 35; 0 for other names.
int ComNumberOf(std::string_view name)
{
    static const struct {
        std::string_view prefix;
        int first;
    } families[] = { { "ttyUSB", 17 }, { "ttyACM", 33 }, { "ttyS", 1 } };
    for (const auto& family : families) {
        if (name.substr(0, family.prefix.size()) != family.prefix)
            continue;
        const std::string_view digits = name.substr(family.prefix.size());
        // The rest of the name must be one or two digits, so names such as "ttyS" or "ttyUSB0x"
        // are refused.
        if (digits.empty() || digits.size() > 2 || !std::all_of(digits.begin(), digits.end(), ::isdigit))
            return 0;
        const int index = std::atoi(std::string(digits).c_str());
        // Each family has 16 numbers, which keeps the ranges apart: "ttyS15" gives 16, "ttyUSB0"
        // gives 17, and "ttyS16" gives 0 instead of running into the next range.
        return index < 16 ? family.first + index : 0;
    }
    return 0;
}

// "PORTLINQ_COM<n>=<device>" -> n when the device is a character device
// (a serial line or a pseudo-terminal); 0 for anything else.
int ConfiguredComNumberOf(std::string_view variable)
{
    constexpr std::string_view kPrefix = "PORTLINQ_COM";
    const size_t equals = variable.find('=');
    if (variable.substr(0, kPrefix.size()) != kPrefix || equals == std::string_view::npos)
        return 0;
    // The prefix holds no equals sign, so once it has matched, the sign lies behind it and this
    // subtraction cannot wrap.
    const std::string_view digits = variable.substr(kPrefix.size(), equals - kPrefix.size());
    if (digits.empty() || digits.size() > 4 || !std::all_of(digits.begin(), digits.end(), ::isdigit))
        return 0;
    const std::string device(variable.substr(equals + 1));
    struct stat info;
    if (device.empty() || ::stat(device.c_str(), &info) != 0 || !S_ISCHR(info.st_mode))
        return 0;
    return std::atoi(std::string(digits).c_str());
}

} // namespace

std::unique_ptr<ByteChannel> ConnectTcp(uint32_t ip, int port, std::chrono::milliseconds timeout, std::string& error)
{
    // Without this check the cast to 16 bits below would wrap: port 74636 would silently connect
    // to 9100.
    if (port <= 0 || port > 65535) {
        error = "bad port";
        return nullptr;
    }
    // Non-blocking from the start, so that connect returns at once and poll can enforce the
    // time-out; FdChannel relies on the same mode later.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        error = SystemError(errno);
        return nullptr;
    }
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(ip);
    int result = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    if (result != 0 && errno == EINPROGRESS) {
        pollfd wait = { fd, POLLOUT, 0 };
        result = ::poll(&wait, 1, static_cast<int>(timeout.count()));
        // Stays in place when poll runs out of time, so the caller gets the system's time-out
        // text.
        int socketError = ETIMEDOUT;
        socklen_t length = sizeof socketError;
        // Writable means only that the attempt has ended; SO_ERROR tells whether it succeeded (0)
        // or why it failed.
        if (result == 1)
            ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &socketError, &length);
        errno = socketError;
        result = socketError == 0 ? 0 : -1;
    }
    if (result != 0) {
        // The text is taken before close, which could overwrite errno.
        error = SystemError(errno);
        ::close(fd);
        return nullptr;
    }
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on); // lines and answers are small
    auto channel = std::make_unique<FdChannel>(fd);
    channel->SetSocket();
    return channel;
}

// There are three outcomes: no channel when the device cannot be used, a channel with failedStep
// set when it opened but was not configured, and a channel with failedStep empty when all went
// well.
SerialOpenResult OpenSerial(const std::string& device, int baud, char16_t parity)
{
    SerialOpenResult result;
    if (device.empty())
        return result;
    // O_NOCTTY keeps the line from becoming the process's controlling terminal, and O_NONBLOCK
    // keeps open from waiting for a carrier signal.
    const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return result;
    // Refuses anything that is not a terminal, then claims the line so that later opens by
    // ordinary processes fail.
    if (!::isatty(fd) || ::ioctl(fd, TIOCEXCL) != 0) {
        ::close(fd);
        return result;
    }
    if (ConfigureLine(fd, baud, parity, result.failedStep, result.failure)) {
        // Hardware flow control is off, so RTS is raised by hand. The flush after it drops bytes
        // left from before the line was configured.
        const int rts = TIOCM_RTS;
        ::ioctl(fd, TIOCMBIS, &rts); // a pseudo-terminal has no modem lines
        ::tcflush(fd, TCIOFLUSH);
    }
    result.channel = std::make_unique<FdChannel>(fd);
    return result;
}

std::string SerialDeviceOf(int port)
{
    const std::string variable = "PORTLINQ_COM" + std::to_string(port);
    // An environment setting wins over the fixed ranges and also allows numbers outside them; an
    // empty value counts as unset.
    if (const char* device = std::getenv(variable.c_str()); device && *device)
        return device;
    if (port >= 1 && port <= 16)
        return "/dev/ttyS" + std::to_string(port - 1);
    // For example, port 20 becomes "/dev/ttyUSB3", the reverse of what ComNumberOf does.
    if (port >= 17 && port <= 32)
        return "/dev/ttyUSB" + std::to_string(port - 17);
    if (port >= 33 && port <= 48)
        return "/dev/ttyACM" + std::to_string(port - 33);
    // An empty path makes OpenSerial return without a channel.
    return {};
}

std::vector<int> ListSerialPorts()
{
    // Lets another folder stand in for the system's list of terminals; unset or empty means the
    // usual one.
    const char* root = std::getenv("PORTLINQ_SYS_CLASS_TTY");
    const std::string folder = root && *root ? root : "/sys/class/tty";
    std::vector<int> ports;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (const dirent* entry = ::readdir(dir)) {
            const int number = ComNumberOf(entry->d_name);
            struct stat info;
            // Only lines backed by a device; the kernel lists every possible ttyS.
            const std::string device = folder + "/" + entry->d_name + "/device";
            if (number > 0 && ::stat(device.c_str(), &info) == 0)
                ports.push_back(number);
        }
        ::closedir(dir);
    }
    // Lines the system does not list (a pseudo-terminal, a device of another
    // name) are offered when PORTLINQ_COM<n> names a character device.
    for (char** variable = environ; variable && *variable; ++variable) {
        // A variable that is not a port setting, or whose device is missing, gives 0 and is
        // skipped.
        if (const int number = ConfiguredComNumberOf(*variable); number > 0)
            ports.push_back(number);
    }
    std::sort(ports.begin(), ports.end());
    // Removing duplicates needs the sorted order from the line above; a port that is both listed
    // by the system and configured then appears once.
    ports.erase(std::unique(ports.begin(), ports.end()), ports.end());
    return ports;
}

} // namespace portlinq
