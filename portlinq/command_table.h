// The printer's diagnostic command lines, file deletion lines and download
// headers: what each queueing call puts on the wire.
#ifndef PORTLINQ_COMMAND_TABLE_H
#define PORTLINQ_COMMAND_TABLE_H

#include <cstddef>
#include <optional>
#include <string>

namespace portlinq {

// Longest command line the printer takes, in bytes; a longer one is not sent
// (cut short it would run into the next command).
inline constexpr size_t kMaxCommandLine = 1023;
inline constexpr size_t kMaxDeleteLine = 255;
// Longest download header: header text, file name and its NUL.
inline constexpr size_t kMaxDownloadHeader = 100;
inline constexpr int kDefaultChunkSize = 0x100000;

// The builders below make nothing for a job that has no line at all and for
// one whose line would be longer than the printer takes; for the second kind
// they set *tooLong (when given), since its caller expects an answer.

// The bytes of the command line of `code` with `param` (may be null, read as
// "") or nothing when the code has no line or the line would be too long.
// For CMD_SET_USBPARA, param points to a 32-bit little-endian count followed
// by that many bytes (a negative count counts as too long).
std::optional<std::string> BuildCommandLine(int code, const char* param, bool* tooLong = nullptr);

// How a command's answer is awaited.
struct CommandJobSettings {
    int answerMode;
    int timeOutMs;
    bool listFlag; // a '%' follows every gathered payload (file lists)
};
CommandJobSettings JobSettingsFor(int code, int callerAnswerMode);

inline constexpr int kDeleteTimeOutMs = 5000;
inline constexpr int kDownloadTimeOutMs = 200000;

// "KILL ..." for the types "QVZ", "USER" and "IMAGE" (compared exactly);
// nothing for another type, a null name or a line that would be too long.
std::optional<std::string> BuildDeleteLine(const char* type, const char* name, bool* tooLong = nullptr);

// Replaces every '.' before the last '.' of name by '_', in place.
void RewriteDownloadName(char* name);

// The first packet of a download: the header chosen by the name's extension,
// the name (its last 16 characters for QVZ files) and its NUL. Nothing when
// the packet would be longer than kMaxDownloadHeader.
std::optional<std::string> BuildDownloadHeader(const char* name, int size, int fontFlag, bool* tooLong = nullptr);

} // namespace portlinq

#endif
