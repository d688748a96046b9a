// Byte channels over file descriptors: TCP sockets and serial lines (a
// terminal device, or a pseudo-terminal in tests).
#ifndef PORTLINQ_FD_CHANNEL_H
#define PORTLINQ_FD_CHANNEL_H

#include "portlinq/byte_channel.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <termios.h>
#include <vector>

namespace portlinq {

// Connects to ip (first octet in the most significant byte) and port, giving
// up after `timeout`. Null on failure, with the reason in `error`.
std::unique_ptr<ByteChannel> ConnectTcp(uint32_t ip, int port, std::chrono::milliseconds timeout, std::string& error);

// What opening a serial line gives: the channel (null when the device cannot
// be opened) and, when the device opened but a setting failed, the name of
// the step that failed and the system's reason (the line stays open).
struct SerialOpenResult {
    std::unique_ptr<ByteChannel> channel;
    std::string failedStep;
    std::string failure;
};
// Opens `device` exclusively, raw, 8 data bits, one stop bit, the baud rate
// and the parity letter (E even, O odd, M mark, S space, any case; any other
// letter none).
SerialOpenResult OpenSerial(const std::string& device, int baud, char16_t parity);

// Raw line settings: no echo, no line editing, no CR/LF changes, no
// XON/XOFF, so binary data crosses unchanged; 8 data bits, one stop bit,
// the parity letter's parity and the baud rate. False for a baud rate the
// system has no speed for.
bool ApplyLineSettings(termios& settings, int baud, char16_t parity);

// The settings of `wanted` that `taken` (read back from the line) lacks:
// "speed", "data bits", "parity", joined by ", "; empty when all took.
std::string SettingsNotTaken(const termios& wanted, const termios& taken);

// The device of serial port COM<port>: the environment variable
// PORTLINQ_COM<port> when set, else COM1-16 are /dev/ttyS0-15, COM17-32
// /dev/ttyUSB0-15 and COM33-48 /dev/ttyACM0-15. Empty for other numbers.
std::string SerialDeviceOf(int port);

// The COM numbers of the serial lines the system lists under
// /sys/class/tty (PORTLINQ_SYS_CLASS_TTY names another folder) and of every
// PORTLINQ_COM<n> that names a character device, ascending.
std::vector<int> ListSerialPorts();

} // namespace portlinq

#endif
