// Serial line settings and the serial device names.
#include "portlinq/fd_channel.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace portlinq;

// Checks how serial settings are written into a termios structure, how port numbers become device
// paths, and how settings read back are compared with those wanted. The settings tests work on
// structures in memory, so no serial line is needed. The tests build on nothing from each other,
// and the environment variable one of them sets is removed again.
TEST(SerialLine, SettingsPerParityLetterAndBaud)
{
    // CMSPAR makes the parity bit constant: mark with PARODD, space without it. All three bits are
    // compared, or M would pass for O. Letters outside the known set, and zero, mean no parity.
    const tcflag_t parityBits = PARENB | PARODD | CMSPAR;
    const struct {
        char16_t letter;
        tcflag_t parity;
    } cases[] = {
        { u'N', 0 },
        { u'n', 0 },
        { u'E', PARENB },
        { u'e', PARENB },
        { u'O', PARENB | PARODD },
        { u'o', PARENB | PARODD },
        { u'M', PARENB | PARODD | CMSPAR },
        { u'S', PARENB | CMSPAR },
        { u's', PARENB | CMSPAR },
        { u'X', 0 },
        { u'\0', 0 },
    };
    for (const auto& c : cases) {
        termios settings {};
        settings.c_cflag = CSTOPB | CS7 | PARENB | PARODD | CRTSCTS; // whatever the line had before
        settings.c_iflag = ICRNL | IXON;
        settings.c_oflag = OPOST | ONLCR;
        settings.c_lflag = ICANON | ECHO | ISIG;
        ASSERT_TRUE(ApplyLineSettings(settings, 9600, c.letter));
        EXPECT_EQ(settings.c_cflag & parityBits, c.parity) << char(c.letter);
        EXPECT_EQ(settings.c_cflag & (CSIZE | CSTOPB | CRTSCTS), static_cast<tcflag_t>(CS8));
        EXPECT_EQ(settings.c_cflag & (CLOCAL | CREAD), static_cast<tcflag_t>(CLOCAL | CREAD));
        EXPECT_EQ(settings.c_iflag & (ICRNL | IXON), 0u);
        EXPECT_EQ(settings.c_oflag & OPOST, 0u);
        EXPECT_EQ(settings.c_lflag & (ICANON | ECHO | ISIG), 0u);
        EXPECT_EQ(::cfgetospeed(&settings), static_cast<speed_t>(B9600));
    }
    termios settings {};
    EXPECT_TRUE(ApplyLineSettings(settings, 115200, u'N'));
    EXPECT_EQ(::cfgetispeed(&settings), static_cast<speed_t>(B115200));
    // termios has no speed constant for 12345 baud, so the call must refuse it.
    EXPECT_FALSE(ApplyLineSettings(settings, 12345, u'N'));
}

TEST(SerialLine, DeviceOfEachPortNumber)
{
    // Each family of devices covers 16 ports and counts from 0: port 17 is ttyUSB0, and port 48 is
    // ttyACM15 because 48 - 33 = 15. Numbers outside 1 to 48 give an empty name.
    const struct {
        int port;
        const char* device;
    } cases[] = { { 1, "/dev/ttyS0" }, { 16, "/dev/ttyS15" }, { 17, "/dev/ttyUSB0" }, { 32, "/dev/ttyUSB15" },
        { 33, "/dev/ttyACM0" }, { 48, "/dev/ttyACM15" }, { 0, "" }, { 49, "" }, { -3, "" } };
    for (const auto& c : cases)
        EXPECT_EQ(SerialDeviceOf(c.port), c.device) << c.port;
    ::setenv("PORTLINQ_COM3", "/dev/pts/77", 1);
    // The environment variable wins over the built-in name, which for port 3 would be /dev/ttyS2.
    EXPECT_EQ(SerialDeviceOf(3), "/dev/pts/77");
    ::unsetenv("PORTLINQ_COM3");
}

TEST(SerialLine, SettingsALineDidNotTake)
{
    termios wanted {};
    ASSERT_TRUE(ApplyLineSettings(wanted, 9600, u'E'));
    const struct {
        const char* what;
        void (*change)(termios&);
        const char* notTaken;
    } cases[] = {
        { "all took", [](termios&) {}, "" },
        { "other flags differ",
            [](termios& t) {
                // Differences in flags other than speed, data bits and parity do not count as
                // settings not taken.
                t.c_cflag &= ~static_cast<tcflag_t>(CLOCAL);
                t.c_iflag |= IGNBRK;
            },
            "" },
        { "output speed", [](termios& t) { ::cfsetospeed(&t, B4800); }, "speed" },
        { "input speed", [](termios& t) { ::cfsetispeed(&t, B115200); }, "speed" },
        { "seven bits", [](termios& t) { t.c_cflag = (t.c_cflag & ~static_cast<tcflag_t>(CSIZE)) | CS7; },
            "data bits" },
        { "parity dropped", [](termios& t) { t.c_cflag &= ~static_cast<tcflag_t>(PARENB); }, "parity" },
        { "odd instead of even", [](termios& t) { t.c_cflag |= PARODD; }, "parity" },
        { "nothing took",
            [](termios& t) {
                ::cfsetospeed(&t, B38400);
                t.c_cflag = (t.c_cflag & ~static_cast<tcflag_t>(CSIZE | PARENB)) | CS5;
            },
            "speed, data bits, parity" },
    };
    for (const auto& c : cases) {
        // Each case changes a fresh copy, so wanted stays the reference and no change carries
        // over.
        termios taken = wanted;
        c.change(taken);
        EXPECT_EQ(SettingsNotTaken(wanted, taken), c.notTaken) << c.what;
    }
}
