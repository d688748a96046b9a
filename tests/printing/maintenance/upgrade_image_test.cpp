// The upgrade rules without printer or network: versions, the header check,
// local files, the online paths and the password.
#include "printing/maintenance/bounded_fetch.h"
#include "printing/maintenance/upgrade_image.h"
#include "tests/printing/maintenance/maintenance_fixture.h"
#include "platform/vocabra/vocabra.h"
#include "printing/maintenance/maintenance_texts.h"

#include <QDir>

using namespace pellanor;
using namespace maintenance_test;

// Digit groups are compared as numbers from left to right. Letter case and leading zeros don't
// count, and a missing group counts as 0, so "V1.2" equals "V1.2.0" and an empty version equals
// "V0". Groups may be longer than any integer type holds.
TEST(UpgradeRules, VersionsCompareAsNumbersGroupByGroup)
{
    const struct {
        const char* file;
        const char* printer;
        int order;
    } cases[] = {
        { "V1.2", "V1.10", -1 }, // not a digit mask: 2 is less than 10
        { "V1.10", "V1.2", 1 },
        { "V1.10", "V1.10", 0 },
        { "V1.10", "v01.010", 0 },
        { "V1.2", "V1.2.0", 0 },
        { "V1.2.1", "V1.2", 1 },
        { "V2.0", "V10.0", -1 },
        { "", "V0", 0 },
        { "V99999999999999999999", "V99999999999999999998", 1 }, // longer than 64 bits
        { "R3-20240101", "R3-20231231", 1 },
    };
    for (const auto& c : cases) {
        const int order = CompareFirmwareVersions(c.file, c.printer);
        // Reduces the result to -1, 0 or 1, so the function may return any negative or positive
        // number.
        EXPECT_EQ((order > 0) - (order < 0), c.order) << c.file << " against " << c.printer;
    }
}

// The header is checked against a printer that reports model QX80 and version V1.10. Length, model
// and version each have their own result, and the model must match in full: QX800 is as wrong as
// QX81.
TEST(UpgradeRules, HeaderCheckedAgainstTheReport)
{
    const FirmwareReport report = *FirmwareReport::Parse(FirmwareReportBytes());
    const QByteArray image = ImageBytes(40);
    QByteArray noHash = UpgradeFile("QX80", "V2.0", image);
    // The header starts with '#'; overwriting that byte leaves none where the check looks for it.
    noHash[0] = 'Q';
    QByteArray hashLater = UpgradeFile("QX80", "V2.0", image);
    // Six bytes replace six, so the length and everything behind them stay in place. The '#' now
    // sits at index 2 with "QX8" after it, which must read as another model and not as a missing
    // one.
    hashLater.replace(0, 6, "ab#QX8");
    const struct {
        const char* what;
        QByteArray file;
        // The shortest accepted file is the bare header: 59 bytes are too short, while a header
        // without an image still gets its version compared.
        ImageCheck check;
    } cases[] = {
        { "newer", UpgradeFile("QX80", "V1.11", image), ImageCheck::Newer },
        { "V1.2 is older than V1.10", UpgradeFile("QX80", "V1.2", image), ImageCheck::Older },
        { "same", UpgradeFile("QX80", "V1.10", image), ImageCheck::Same },
        { "no '#' in the first 20 bytes", noHash, ImageCheck::NoModel },
        { "model after a later '#'", hashLater, ImageCheck::OtherModel },
        { "another model", UpgradeFile("QX81", "V9", image), ImageCheck::OtherModel },
        { "a longer model", UpgradeFile("QX800", "V9", image), ImageCheck::OtherModel },
        { "59 bytes", UpgradeFile("QX80", "V9", {}).left(59), ImageCheck::TooShort },
        { "header only", UpgradeFile("QX80", "V9", {}), ImageCheck::Newer },
    };
    for (const auto& c : cases)
        EXPECT_EQ(CheckUpgradeImage(c.file, report), c.check) << c.what;
}

// A report of 90 or 101 bytes is refused outright. Callers that dereference the result of Parse
// depend on passing exactly 100.
TEST(UpgradeRules, FirmwareReportOnlyOfExactlyHundredBytes)
{
    EXPECT_FALSE(FirmwareReport::Parse(FirmwareReportBytes().left(90)));
    EXPECT_FALSE(FirmwareReport::Parse(FirmwareReportBytes() + "x"));
    // Fields that fill their room have no NUL: each stops at its own end.
    QByteArray full(100, 'A');
    // Both replacements are as long as the fields they fill, 10 bytes from offset 5 and 20 bytes
    // from offset 80, so the report keeps its 100 bytes.
    full.replace(5, 10, "0123456789");
    full.replace(80, 20, "V1.2.3.4.5.6.7.8.9.0");
    const FirmwareReport report = *FirmwareReport::Parse(full);
    EXPECT_EQ(report.fileName, "0123456789");
    EXPECT_EQ(report.version, "V1.2.3.4.5.6.7.8.9.0");
    // The model field is left full of the letter A; reading past its end would give more than 60.
    EXPECT_EQ(report.model.size(), 60);
}

// Checks the name, the opening and the size of a file from disk. The extension is matched without
// case but needs its dot, so "x.QVZ" passes and a file named just "qvz" doesn't.
TEST(UpgradeRules, LocalFiles)
{
    QTemporaryDir dir;
    // The QFile closes when the lambda returns, so the bytes are on disk before
    // ReadLocalUpgradeFile opens the returned path.
    const auto write = [&](const QString& name, const QByteArray& bytes) {
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    };
    const QByteArray good = UpgradeFile("QX80", "V2", ImageBytes(10));
    // A folder with the right extension gets past the name check, so it must fail at opening.
    QDir(dir.path()).mkdir(QStringLiteral("folder.qvz"));
    const struct {
        QString path;
        // Empty means the file must be accepted. A local file needs at least one byte after the
        // 60-byte header: 60 bytes are invalid, 61 pass, although CheckUpgradeImage itself accepts
        // a bare header.
        QString error;
    } cases[] = {
        { write(QStringLiteral("x.QVZ"), good), {} },
        { write(QStringLiteral("x.bin"), good), Lang_Text(pellanor::kTextImageUnknownFile) },
        { write(QStringLiteral("qvz"), good), Lang_Text(pellanor::kTextImageUnknownFile) },
        { dir.filePath(QStringLiteral("missing.qvz")), Lang_Text(pellanor::kTextImageOpenFailed) },
        { dir.filePath(QStringLiteral("folder.qvz")), Lang_Text(pellanor::kTextImageOpenFailed) },
        { write(QStringLiteral("sixty.qvz"), good.left(60)), Lang_Text(pellanor::kTextImageInvalid) },
        { write(QStringLiteral("sixtyone.qvz"), good.left(61)), {} },
    };
    for (const auto& c : cases) {
        const LocalUpgradeFile file = ReadLocalUpgradeFile(c.path);
        EXPECT_EQ(file.error, c.error) << c.path.toStdString();
        if (c.error.isEmpty()) {
            EXPECT_EQ(file.bytes.size(), QFileInfo(c.path).size());
        }
    }
}

// The path is put together as folder, model, then name with ".qvz": "a.b", "M.2" and "v_1-2" give
// a.b/M.2/v_1-2.qvz. The pieces come from the printer, so anything that could change the path's
// structure is refused.
TEST(UpgradeRules, OnlinePathOnlyOfSafeReportPieces)
{
    EXPECT_EQ(OnlineImagePath(*FirmwareReport::Parse(FirmwareReportBytes())),
        QStringLiteral("//uploads/soft/APP//qx/QX80/qx80fw.qvz"));
    EXPECT_EQ(OnlineImagePath(*FirmwareReport::Parse(FirmwareReportBytes("a.b", "v_1-2", "M.2"))),
        QStringLiteral("//uploads/soft/APP//a.b/M.2/v_1-2.qvz"));
    // Dots are allowed inside a piece, but "." and ".." as a whole are not. Empty pieces, slashes,
    // spaces, '%', '?' and bytes outside ASCII are refused in these cases, whichever piece they
    // appear in.
    const struct {
        QByteArray folder, name, model;
    } refused[] = {
        { "..", "fw", "QX80" },
        { "qx", "fw", "." },
        { "qx", "../x", "QX80" },
        { "qx", "fw", "../x" },
        { "", "fw", "QX80" },
        { "qx", "", "QX80" },
        { "qx", "f w", "QX80" },
        { "q%", "fw", "QX80" },
        { "qx", "fw", "QX/80" },
        { "qx", "fw?", "QX80" },
        { "qx", "fw", "QX\xE6\x89\x93" },
    };
    for (const auto& c : refused)
        EXPECT_FALSE(OnlineImagePath(*FirmwareReport::Parse(FirmwareReportBytes(c.folder, c.name, c.model))))
            << c.folder.constData() << " " << c.name.constData() << " " << c.model.constData();
}

// https is accepted for any host, http only for a listed one, and other schemes are refused even
// if the host is listed. An address without a scheme is refused too.
TEST(UpgradeRules, ServerAddressOnlyHttpsOrListedHttpHosts)
{
    const QString path = PasswordTextPath();
    const struct {
        QString address;
        QStringList httpHosts;
        // The path brings its own two slashes, so a slash at the end of the address must be
        // dropped or there would be three. Scheme and host come out in lower case, and the port
        // plays no part in matching the host list.
        QString url; // empty: refused
    } cases[] = {
        { QStringLiteral("https://fw.example"), {},
            QStringLiteral("https://fw.example//uploads/soft/APP/password.txt") },
        { QStringLiteral("https://fw.example:8443/"), {},
            QStringLiteral("https://fw.example:8443//uploads/soft/APP/password.txt") },
        { QStringLiteral("HTTPS://fw.example"), {},
            QStringLiteral("https://fw.example//uploads/soft/APP/password.txt") },
        { QStringLiteral("http://fw.example"), {}, {} },
        { QStringLiteral("http://fw.example"), { QStringLiteral("other.example") }, {} },
        { QStringLiteral("http://FW.example:8080"), { QStringLiteral("fw.example") },
            QStringLiteral("http://fw.example:8080//uploads/soft/APP/password.txt") },
        { QStringLiteral("ftp://fw.example"), { QStringLiteral("fw.example") }, {} },
        { QStringLiteral("file:///etc"), {}, {} },
        { QStringLiteral("fw.example"), {}, {} },
        { {}, {}, {} },
    };
    for (const auto& c : cases) {
        const ServerUrl url = MakeServerUrl({ c.address, c.httpHosts }, path);
        EXPECT_EQ(url.url.toString(), c.url) << c.address.toStdString();
        // Exactly one of the two is filled: an accepted address has a URL and no error, a refused
        // one an error and an empty URL.
        EXPECT_EQ(url.error.isEmpty(), !c.url.isEmpty()) << c.address.toStdString();
    }
}

// The text must start with "password=", in either case, and what follows is compared without case
// after one final "\n" or "\r\n" is dropped. Nothing after the prefix matches an empty entry; a
// text without the prefix matches nothing, even when it equals the entry.
TEST(UpgradeRules, PasswordComparedWithoutCaseAndFinalLineEnd)
{
    const struct {
        QByteArray text;
        QString typed;
        bool matches;
    } cases[] = {
        { "password=Secret7", QStringLiteral("Secret7"), true },
        { "password=Secret7", QStringLiteral("sECRET7"), true },
        { "PASSWORD=Secret7\n", QStringLiteral("secret7"), true },
        { "password=Secret7\r\n", QStringLiteral("Secret7"), true },
        { "password=Secret7\n\n", QStringLiteral("Secret7"), false },
        { "password=Secret7", QStringLiteral("Secret"), false },
        { "password=Secret7", QStringLiteral("Secret77"), false }, { "password=", QString(), true },
        { "Secret7", QStringLiteral("Secret7"), false },
        { "password=\xC3\xDC\xC2\xEB", QStringLiteral("密码"), true }, // the ANSI code page
    };
    for (const auto& c : cases)
        EXPECT_EQ(PasswordMatches(c.text, c.typed), c.matches) << c.text.constData();
}
