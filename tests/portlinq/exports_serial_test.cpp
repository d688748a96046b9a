// The loaded library over serial lines: pseudo-terminal pairs stand in for
// the ports (PORTLINQ_COM<n> names the device of COM<n>).
#include "tests/portlinq/library_fixture.h"

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <termios.h>

using namespace pellanor::testing;
using namespace std::chrono_literals;
using namespace std::string_literals;

namespace {

// A pseudo-terminal posing as COM<port>, a fresh port number per line
// (serial connections stay registered until their line hangs up).
struct SerialLine {
    // The variable is set in the body, when the pty member already exists and its path is known.
    // It must be in place before Open, because the library finds the device through it.
    SerialLine()
    {
        // Static, so numbering goes on across tests in this process. Starting at 200 keeps clear
        // of the fixed numbers used further down.
        static std::atomic<int> nextPort { 200 };
        port = nextPort++;
        ::setenv(("PORTLINQ_COM" + std::to_string(port)).c_str(), pty.slavePath.c_str(), 1);
    }
    // Waits for the library to report the hang-up while the recorder still exists, since the
    // callback writes to it. If no report comes, the wait runs out and the teardown goes on.
    ~SerialLine()
    {
        if (peer) {
            peer->CloseLink(); // the hang-up ends the connection
            Eventually([&] { return !recorder.WithCode(0xFFFF).empty(); });
        }
        peer.reset();
        ::unsetenv(("PORTLINQ_COM" + std::to_string(port)).c_str());
    }
    ConnectionHandle Open(char16_t parity, int baud = 9600, void* owner = nullptr)
    {
        const ConnectionHandle handle = Library().OpenCom(owner, port, baud, parity, &CallbackRecorder::Callback);
        // The master side can be handed over once, so a second Open on the same line keeps the
        // first peer. After a failed open there is nobody to talk to and no peer is made.
        if (handle >= 0 && !peer)
            peer = std::make_unique<PrinterPeer>(pty.TakeMasterLink());
        return handle;
    }
    // Settings belong to the terminal and not to a descriptor, so asking through the test's own
    // slave descriptor shows what the library has set.
    termios Settings() const
    {
        termios settings {};
        ::tcgetattr(pty.slave, &settings);
        return settings;
    }

    // First in the list and so destroyed last, after the peer and the terminal.
    CallbackRecorder recorder;
    PseudoTerminal pty;
    int port = 0;
    std::unique_ptr<PrinterPeer> peer;
};

} // namespace

TEST(PortlinqSerial, LineSettingsPerParityLetter)
{
    // A pseudo-terminal always keeps 8 bits without parity enable; the odd
    // and stick bits it keeps show the letter was read (the unit tests of
    // the settings check the enable bit).
    const tcflag_t parityBits = PARODD | CMSPAR;
    // Letters count in either case. Mark parity shows as both bits and space as CMSPAR alone. Even
    // parity leaves both clear, so here it looks like none, as does the unknown letter X.
    const struct {
        char16_t letter;
        tcflag_t parity;
    } cases[] = {
        { u'N', 0 },
        { u'E', 0 },
        { u'o', PARODD },
        { u'O', PARODD },
        { u'M', PARODD | CMSPAR },
        { u's', CMSPAR },
        { u'X', 0 },
    };
    for (const auto& c : cases) {
        // A new line per letter, because opening a port that is already open leaves its settings
        // as they are.
        SerialLine line;
        ASSERT_GE(line.Open(c.letter, 19200), 0);
        const termios settings = line.Settings();
        EXPECT_EQ(settings.c_cflag & parityBits, c.parity) << char(c.letter);
        EXPECT_EQ(settings.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
        EXPECT_EQ(settings.c_cflag & CSTOPB, 0u);
        EXPECT_EQ(::cfgetospeed(&settings), static_cast<speed_t>(B19200));
        // Raw: nothing changes the bytes on their way.
        EXPECT_EQ(settings.c_iflag & (ICRNL | INLCR | IXON | ISTRIP), 0u);
        EXPECT_EQ(settings.c_oflag & OPOST, 0u);
        EXPECT_EQ(settings.c_lflag & (ICANON | ECHO | ISIG), 0u);
    }
}

TEST(PortlinqSerial, BinaryRoundTripAndAnswers)
{
    SerialLine line;
    const ConnectionHandle handle = line.Open(u'N', 115200);
    ASSERT_GE(handle, 0);
    // Bytes that a line not in raw mode could act on or alter: NUL, the flow control codes 0x11
    // and 0x13, line ends, and the interrupt and suspend characters. The s suffix keeps the
    // leading NUL from ending the string.
    const std::string binary = "\x00\x11\x13\r\n\x7F\xFF\x03\x1A"s;
    line.peer->AnswerLine("DIAGNOSTIC REPORT 3", { BinaryFrame(3, binary) });
    EXPECT_EQ(Library().SendCmd(handle, 31, CMD_REPORT_VERSION, nullptr, 1), 0);
    EXPECT_EQ(Library().SendBuffer(handle, 0, binary.data(), static_cast<int>(binary.size())), 0);
    // The command line must come first and the buffer follow at once, although the command is
    // still waiting for its answer or has just got it.
    const std::string expected = "DIAGNOSTIC REPORT 3 VERSION\r\n" + binary;
    ASSERT_TRUE(line.peer->WaitForBytes(expected.size()));
    const Bytes received = line.peer->Received();
    EXPECT_EQ(std::string(received.begin(), received.end()), expected);
    ASSERT_TRUE(line.recorder.WaitForCount(1));
    const Report answer = line.recorder.Reports()[0];
    EXPECT_EQ(answer.tagOrUser, 31);
    // The shift binds before the or: 3 << 16 with the 9 bytes of the string gives 0x00030009.
    EXPECT_EQ(answer.codeAndLength, 3u << 16 | binary.size());
    EXPECT_EQ(answer.data, binary);
}

TEST(PortlinqSerial, OpeningAnOpenPortGivesItsConnection)
{
    SerialLine line;
    const ConnectionHandle handle = line.Open(u'O');
    ASSERT_GE(handle, 0);
    // A different letter on purpose: if the second call set up the port again, the odd parity
    // checked next would be lost.
    EXPECT_EQ(line.Open(u'N'), handle);
    EXPECT_EQ(line.Settings().c_cflag & PARODD, static_cast<tcflag_t>(PARODD)); // untouched by the second open
}

TEST(PortlinqSerial, PortThatCannotBeOpened)
{
    ::setenv("PORTLINQ_COM199", "/nonexistent/tty", 1);
    CallbackRecorder recorder;
    EXPECT_EQ(Library().OpenCom(nullptr, 199, 9600, u'N', &CallbackRecorder::Callback), -1);
    ::unsetenv("PORTLINQ_COM199");
    // A file that is no terminal is no serial port either.
    const std::string file = ::testing::TempDir() + "/not-a-tty";
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // the library tries it.
    std::ofstream(file) << "x";
    ::setenv("PORTLINQ_COM198", file.c_str(), 1);
    EXPECT_EQ(Library().OpenCom(nullptr, 198, 9600, u'N', &CallbackRecorder::Callback), -1);
    ::unsetenv("PORTLINQ_COM198");
}

TEST(PortlinqSerial, SettingThatFailsIsReportedAndThePortStaysOpen)
{
    // Must exist before Open, as the failure is reported during that call.
    FailureReports failures;
    SerialLine line;
    // Only its address matters: the report has to name the same owner that was passed to Open.
    int owner = 0;
    // 12345 is not one of the standard speeds. The open must still succeed, with the trouble
    // reported on the side.
    const ConnectionHandle handle = line.Open(u'N', 12345, &owner);
    ASSERT_GE(handle, 0);
    const auto reports = failures.Taken();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(failures.Origins(),
        (std::vector<std::pair<void*, std::string>> { { &owner, "COM" + std::to_string(line.port) } }));
    EXPECT_EQ(reports[0].first, "Application Error");
    EXPECT_EQ(reports[0].second,
        "WARNING:  SetCommState() Failed with the following error: \nunsupported baud rate "
        "12345\nPort: "
            + std::to_string(line.port) + "\n");
    // Proof that the handle works after the warning: the line has to reach the other end.
    const char raw[] = "STILL OPEN\r\n";
    Library().SendBuffer(handle, 0, raw, sizeof raw - 1);
    EXPECT_TRUE(line.peer->WaitForLines(1));
}

// A pseudo-terminal takes any speed but drops parity enable, and says
// nothing: the settings read back tell.
TEST(PortlinqSerial, ParityTheLineDidNotTakeIsReportedAndThePortStaysOpen)
{
    // N and X ask for no parity, so there is nothing the line could fail to take; the other four
    // ask for it and are reported.
    const struct {
        char16_t letter;
        bool reported;
    } cases[] = { { u'N', false }, { u'X', false }, { u'E', true }, { u'o', true }, { u'M', true }, { u'S', true } };
    for (const auto& c : cases) {
        // Made anew for each letter, so the count below covers a single open.
        FailureReports failures;
        SerialLine line;
        const ConnectionHandle handle = line.Open(c.letter, 115200);
        ASSERT_GE(handle, 0) << char(c.letter);
        const auto reports = failures.Taken();
        ASSERT_EQ(reports.size(), c.reported ? 1u : 0u) << char(c.letter);
        if (c.reported) {
            EXPECT_EQ(reports[0].first, "Application Error");
            EXPECT_EQ(reports[0].second,
                "WARNING:  SetCommState() Failed with the following error: \nthe line did "
                "not take the parity\nPort: "
                    + std::to_string(line.port) + "\n");
        }
        const char raw[] = "STILL OPEN\r\n";
        Library().SendBuffer(handle, 0, raw, sizeof raw - 1);
        EXPECT_TRUE(line.peer->WaitForLines(1)) << char(c.letter);
    }
}

TEST(PortlinqSerial, PortsListedFromTheSystem)
{
    namespace fs = std::filesystem;
    // A folder of this run's own: test runs of other builds may list ports at the same time.
    std::string pattern = (fs::path(::testing::TempDir()) / "sys-class-tty-XXXXXX").string();
    // mkdtemp writes the final name into the string itself, so the path may be taken from it only
    // afterwards.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const fs::path root = pattern;
    for (const char* name : { "ttyS0", "ttyS1", "ttyUSB3", "ttyACM0", "console", "tty1", "ttyS15", "ttyS16" })
        fs::create_directories(root / name);
    // An entry without "device" is not listed, which rules out ttyS1 and tty1. Of those that have
    // it, console is no serial port name and ttyS16 is beyond the range taken.
    for (const char* name : { "ttyS0", "ttyUSB3", "ttyACM0", "console", "ttyS15", "ttyS16" })
        fs::create_directories(root / name / "device");
    ::setenv("PORTLINQ_SYS_CLASS_TTY", root.c_str(), 1);
    int* ports = nullptr;
    const int count = Library().FindActiveSerialPort(&ports);
    ASSERT_EQ(count, 4);
    // ttyS0 becomes 1 and ttyS15 becomes 16, one above their own numbers; ttyUSB3 becomes 20 and
    // ttyACM0 becomes 33.
    EXPECT_EQ(std::vector<int>(ports, ports + count), (std::vector<int> { 1, 16, 20, 33 }));
    // The array comes from the library but belongs to the caller, who releases it with free; its
    // values were copied above.
    std::free(ports);

    fs::remove_all(root);
    fs::create_directories(root);
    // Cleared first, so that the check for null below is not met by the old pointer.
    ports = nullptr;
    EXPECT_EQ(Library().FindActiveSerialPort(&ports), 0);
    EXPECT_EQ(ports, nullptr);
    ::unsetenv("PORTLINQ_SYS_CLASS_TTY");
    fs::remove_all(root);
}

// A line the system does not list is offered when PORTLINQ_COM<n> names a
// character device (a pseudo-terminal here); a name of anything else is not.
TEST(PortlinqSerial, PortsNamedInTheEnvironmentAreListed)
{
    namespace fs = std::filesystem;
    std::string pattern = (fs::path(::testing::TempDir()) / "sys-class-tty-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const fs::path root = pattern;
    // ttyS2 is COM3, which the environment names as well: two sources for one port, which must
    // appear once.
    fs::create_directories(root / "ttyS2" / "device");
    const std::string plainFile = (root / "not-a-line").string();
    std::ofstream(plainFile) << "x";
    PseudoTerminal pty;
    // Beside the two ports expected, the rows hold names to be passed over: a missing device, a
    // plain file, a variable without a number, and port number 0.
    const struct {
        const char* variable;
        std::string device;
    } named[] = {
        { "PORTLINQ_COM71", pty.slavePath }, // listed
        { "PORTLINQ_COM3", pty.slavePath }, // listed once
        { "PORTLINQ_COM72", "/nonexistent/ttyPellanor" },
        { "PORTLINQ_COM73", plainFile },
        { "PORTLINQ_COM74", "" },
        { "PORTLINQ_COMX", pty.slavePath },
        { "PORTLINQ_COM0", pty.slavePath },
    };
    ::setenv("PORTLINQ_SYS_CLASS_TTY", root.c_str(), 1);
    for (const auto& entry : named)
        ::setenv(entry.variable, entry.device.c_str(), 1);
    int* ports = nullptr;
    const int count = Library().FindActiveSerialPort(&ports);
    // Cleaned up before the first ASSERT on the result, because a failed one leaves the test and
    // the variables would stay set for later tests in this process.
    for (const auto& entry : named)
        ::unsetenv(entry.variable);
    ::unsetenv("PORTLINQ_SYS_CLASS_TTY");
    fs::remove_all(root);
    ASSERT_EQ(count, 2);
    // In ascending order, whichever source a port came from: 3 stands before 71 although 71 was
    // named first.
    EXPECT_EQ(std::vector<int>(ports, ports + count), (std::vector<int> { 3, 71 }));
    std::free(ports);
}
