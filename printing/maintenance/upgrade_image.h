#pragma once
// The rules of a firmware upgrade that need no printer and no network: the
// printer's firmware report, the upgrade file's header, which of two
// firmware versions is newer, the local upgrade file, the online paths and
// the service password.
#include <QByteArray>
#include <QString>

#include <optional>

namespace pellanor {

// The 100-byte answer to the firmware report command.
struct FirmwareReport {
    static constexpr int kSize = 100;
    QByteArray folder; // at byte 0, to a NUL: the first folder of the online file
    QByteArray fileName; // bytes 5 to 14, to a NUL: the online file's name without extension
    QByteArray model; // at byte 20, to a NUL: the printer model
    QByteArray version; // bytes 80 to 99, to a NUL: the firmware version

    // Nothing unless report holds exactly kSize bytes.
    static std::optional<FirmwareReport> Parse(const QByteArray& report);
};

// An upgrade file starts with this many header bytes; the image sent to the
// printer is the rest.
inline constexpr int kUpgradeHeaderSize = 60;

// Compares two firmware versions as numbers, group of digits by group ("V1.2"
// is older than "V1.10"; a missing group counts as 0): below 0 when file is
// older than printer, 0 when they are the same, above 0 when it is newer.
int CompareFirmwareVersions(const QByteArray& file, const QByteArray& printer);

enum class ImageCheck {
    Newer, // go on
    Older, // ask "升级文件版本较旧，是否继续"
    Same, // ask "升级文件版本与目前打印机版本相同，是否继续"
    TooShort, // "升级文件异常1"
    NoModel, // "升级文件异常，未知升级文件版本号"
    OtherModel, // "升级文件与打印机不匹配，升级失败"
};

// Checks a whole upgrade file (header and image) against the printer's report.
ImageCheck CheckUpgradeImage(const QByteArray& file, const FirmwareReport& report);

// The message or question of a check's outcome; empty for Newer.
QString ImageCheckText(ImageCheck check);

// A local upgrade file read whole, or the message that refuses it.
struct LocalUpgradeFile {
    QByteArray bytes;
    QString error; // empty when bytes holds the file
};
LocalUpgradeFile ReadLocalUpgradeFile(const QString& path);

// The largest image taken from the server.
inline constexpr qint64 kMaxOnlineImageBytes = 16 * 1024 * 1024;
// The largest password text taken from the server.
inline constexpr qint64 kMaxPasswordTextBytes = 4096;

// The server path of the password text.
QString PasswordTextPath();
// The server path of the upgrade file the report names, every piece
// percent-encoded; nothing when a piece is empty, "." or "..", or holds a
// character outside [A-Za-z0-9._-].
std::optional<QString> OnlineImagePath(const FirmwareReport& report);

// Whether the typed password matches the server's text: "password=" and the
// input, in the ANSI code page, equal to the text without regard to case. A
// final line end of the text is not part of it.
bool PasswordMatches(const QByteArray& expectedText, const QString& typed);

} // namespace pellanor
