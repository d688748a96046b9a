/*
 * Decides whether a firmware file fits a printer, where that file lies on the server and whether a
 * typed password matches the server's text. The printer's report is parsed first; its model and
 * version are then held against the header of an upgrade file, and its folder, model and file name
 * make up the online path. A check's outcome is an enum value that a second function turns into
 * the message to show. The functions share no state and depend on each other just through the
 * values passed on.
 */
#include "printing/maintenance/upgrade_image.h"

#include "common/text/code_page.h"
#include "platform/vocabra/vocabra.h"
#include "printing/maintenance/maintenance_texts.h"

#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <algorithm>
#include <climits>
#include <vector>

namespace pellanor {

namespace {

// The text of bytes [from, from + size) up to its first NUL.
QByteArray TextAt(const QByteArray& bytes, int from, int size)
{
    // mid() stops at the end of bytes, so a field reaching past it comes back shorter; a field
    // without a NUL is taken whole.
    const QByteArray field = bytes.mid(from, size);
    const qsizetype end = field.indexOf('\0');
    return end < 0 ? field : field.left(end);
}

// The groups of digits of a version text, as numbers; a group too long for
// a 64-bit number keeps its digits as text so it still compares correctly.
std::vector<QByteArray> DigitGroups(const QByteArray& version)
{
    std::vector<QByteArray> groups;
    QByteArray current;
    for (const char c : version) {
        if (c >= '0' && c <= '9') {
            current += c;
        } else if (!current.isEmpty()) {
            groups.push_back(current);
            current.clear();
        }
    }
    // A version that ends in a digit still has its last group open here.
    if (!current.isEmpty())
        groups.push_back(current);
    for (QByteArray& group : groups) {
        qsizetype zeros = 0;
        // Stopping one digit early keeps a zero group from becoming empty: "007" turns into "7"
        // and "000" into "0".
        while (zeros + 1 < group.size() && group[zeros] == '0')
            ++zeros;
        group.remove(0, zeros);
    }
    return groups;
}

// Needs groups without leading zeros: the longer number is then the larger, and equal lengths
// compare as text. "10" beats "9" by length, "12" is below "15" by its digits.
int CompareGroups(const QByteArray& a, const QByteArray& b)
{
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    return a.compare(b);
}

// Without '/' and the names "." and "..", a report cannot lead the path into another directory;
// "a..b" passes, as its dots are part of a longer name.
bool IsPathPiece(const QByteArray& piece)
{
    if (piece.isEmpty() || piece == "." || piece == "..")
        return false;
    return std::all_of(piece.begin(), piece.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_'
            || c == '-';
    });
}

} // namespace

std::optional<FirmwareReport> FirmwareReport::Parse(const QByteArray& report)
{
    if (report.size() != kSize)
        return std::nullopt;
    FirmwareReport parsed;
    parsed.folder = TextAt(report, 0, kSize);
    parsed.fileName = TextAt(report, 5, 10);
    parsed.model = TextAt(report, 20, 60);
    parsed.version = TextAt(report, 80, 20);
    return parsed;
}

// The first differing pair decides. "V2.0.1" against "V2" compares 2 with 2, 0 with the filled-in
// 0, then 1 with 0, so the file is newer.
int CompareFirmwareVersions(const QByteArray& file, const QByteArray& printer)
{
    const std::vector<QByteArray> a = DigitGroups(file);
    const std::vector<QByteArray> b = DigitGroups(printer);
    const QByteArray zero("0");
    for (size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
        const int order = CompareGroups(i < a.size() ? a[i] : zero, i < b.size() ? b[i] : zero);
        if (order != 0)
            return order;
    }
    return 0;
}

// The model follows the '#' within the first 20 bytes, and the version fills the next 20. The
// model is compared first, so a file for another printer is reported as that whatever its version.
// "A#X1" fits a report that names "X1", in the same case.
ImageCheck CheckUpgradeImage(const QByteArray& file, const FirmwareReport& report)
{
    if (file.size() < kUpgradeHeaderSize)
        return ImageCheck::TooShort;
    const QByteArray modelField = file.left(20);
    const qsizetype hash = modelField.indexOf('#');
    if (hash < 0)
        return ImageCheck::NoModel;
    const QByteArray fileModel = TextAt(modelField, static_cast<int>(hash) + 1, 20);
    if (fileModel != report.model)
        return ImageCheck::OtherModel;
    const int order = CompareFirmwareVersions(TextAt(file, 20, 20), report.version);
    return order < 0 ? ImageCheck::Older : order == 0 ? ImageCheck::Same : ImageCheck::Newer;
}

QString ImageCheckText(ImageCheck check)
{
    switch (check) {
    case ImageCheck::Newer: return {};
    case ImageCheck::Older: return Lang_Text(kTextImageOlder);
    case ImageCheck::Same: return Lang_Text(kTextImageSame);
    case ImageCheck::TooShort: return Lang_Text(kTextImageTooShort);
    case ImageCheck::NoModel: return Lang_Text(kTextImageNoModel);
    case ImageCheck::OtherModel: return Lang_Text(kTextImageOtherModel);
    }
    return {};
}

LocalUpgradeFile ReadLocalUpgradeFile(const QString& path)
{
    const QFileInfo info(path);
    if (info.suffix().compare(QStringLiteral("qvz"), Qt::CaseInsensitive) != 0)
        return { {}, Lang_Text(kTextImageUnknownFile) };
    QFile file(path);
    // A folder opens on some systems; it is no upgrade file either.
    if (info.isDir() || !file.open(QIODevice::ReadOnly))
        return { {}, Lang_Text(kTextImageOpenFailed) };
    const qint64 size = file.size();
    // Exactly 60 bytes would be a header without an image, a size CheckUpgradeImage does not count
    // as too short.
    if (size <= kUpgradeHeaderSize || size > INT_MAX)
        return { {}, Lang_Text(kTextImageInvalid) };
    QByteArray bytes = file.readAll();
    // A read that breaks off yields fewer bytes; a partial image must not go on to the printer.
    if (bytes.size() != size)
        return { {}, Lang_Text(kTextImageOpenFailed) };
    return { bytes, {} };
}

QString PasswordTextPath()
{
    return QStringLiteral("//uploads/soft/APP/password.txt");
}

std::optional<QString> OnlineImagePath(const FirmwareReport& report)
{
    for (const QByteArray* piece : { &report.folder, &report.model, &report.fileName }) {
        if (!IsPathPiece(*piece))
            return std::nullopt;
    }
    const auto encoded = [](const QByteArray& piece) { return QString::fromLatin1(QUrl::toPercentEncoding(piece)); };
    return QStringLiteral("//uploads/soft/APP/") + QLatin1Char('/') + encoded(report.folder) + QLatin1Char('/')
        + encoded(report.model) + QLatin1Char('/') + encoded(report.fileName) + QStringLiteral(".qvz");
}

bool PasswordMatches(const QByteArray& expectedText, const QString& typed)
{
    QByteArray expected = expectedText;
    // "\r\n" also ends in "\n", so the longer line end is looked for inside this test.
    if (expected.endsWith('\n'))
        expected.chop(expected.endsWith("\r\n") ? 2 : 1);
    // The prefix belongs to the comparison, so an empty server text matches no input.
    const std::string input = "password=" + WideToCodePage(typed.left(1024).toStdU16String()).bytes;
    if (static_cast<qsizetype>(input.size()) != expected.size())
        return false;
    // Folds A to Z whatever the locale; other bytes have to be equal.
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    for (size_t i = 0; i < input.size(); ++i) {
        if (lower(input[i]) != lower(expected[static_cast<qsizetype>(i)]))
            return false;
    }
    return true;
}

} // namespace pellanor
