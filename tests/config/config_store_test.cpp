/*
 * Tests the settings store: typed keys kept per user in one XML file, reached through ConfigStore
 * objects or through the Cfg_ functions on one global store. Values are set, the store is closed
 * and opened again, and the file is read separately to tell what was saved from what is merely
 * held in memory. Further tests cover hand-edited values, failed writes, and damaged or unreadable
 * files, which are set aside under another name before a fresh file is written. A report callback,
 * set before opening, records what the user would be told.
 */
#include "config/config_store.h"

#include "platform/markwen/markwen.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/test_files.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <climits>
#include <functional>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using pellanor::ConfigKey;
using pellanor::ConfigStore;

// Pairs a getter and a setter with the value expected from a store that has no such key, so that
// one loop can test many keys.
struct IntAccessor {
    const char* name;
    int (*get)();
    void (*set)(int);
    int deflt;
};

const IntAccessor kIntAccessors[] = {
    { "Speed", pellanor::Cfg_GetSpeed, pellanor::Cfg_SetSpeed, 2 },
    { "Density", pellanor::Cfg_GetDensity, pellanor::Cfg_SetDensity, 4 },
    { "Gap", pellanor::Cfg_GetGap, pellanor::Cfg_SetGap, 0 },
    { "DTNetIP1", pellanor::Cfg_GetDTNetIP1, pellanor::Cfg_SetDTNetIP1, 0 },
    { "DTNetIP2", pellanor::Cfg_GetDTNetIP2, pellanor::Cfg_SetDTNetIP2, 0 },
    { "DTNetIP3", pellanor::Cfg_GetDTNetIP3, pellanor::Cfg_SetDTNetIP3, 0 },
    { "DTNetIP4", pellanor::Cfg_GetDTNetIP4, pellanor::Cfg_SetDTNetIP4, 0 },
    { "DTNetPort", pellanor::Cfg_GetDTNetPort, pellanor::Cfg_SetDTNetPort, 0 },
    { "PageType", pellanor::Cfg_GetPageType, pellanor::Cfg_SetPageType, 1 },
    { "PrintMode1", pellanor::Cfg_GetPrintMode1, pellanor::Cfg_SetPrintMode1, 1 },
    { "PrintShiftX", pellanor::Cfg_GetPrintShiftX, pellanor::Cfg_SetPrintShiftX, 0 },
    { "PrintShiftY", pellanor::Cfg_GetPrintShiftY, pellanor::Cfg_SetPrintShiftY, 0 },
    { "PageWidth", pellanor::Cfg_GetPageWidth, pellanor::Cfg_SetPageWidth, 72 },
    { "PageHeight", pellanor::Cfg_GetPageHeight, pellanor::Cfg_SetPageHeight, 76 },
    { "PageWidthPI", pellanor::Cfg_GetPageWidthPI, pellanor::Cfg_SetPageWidthPI, 72 },
    { "PageHeightPI", pellanor::Cfg_GetPageHeightPI, pellanor::Cfg_SetPageHeightPI, 76 },
    { "DPI", pellanor::Cfg_GetDPI, pellanor::Cfg_SetDPI, 203 },
    { "Compress", pellanor::Cfg_GetCompress, pellanor::Cfg_SetCompress, 1 },
    { "PagePI", pellanor::Cfg_GetPagePI, pellanor::Cfg_SetPagePI, 1 },
    { "SerialNumber", pellanor::Cfg_GetSerialNumber, pellanor::Cfg_SetSerialNumber, 1 },
    { "SaveSerialNumber", pellanor::Cfg_GetSaveSerialNumber, pellanor::Cfg_SetSaveSerialNumber, 1 },
    { "SaveSameNumber", pellanor::Cfg_GetSaveSameNumber, pellanor::Cfg_SetSaveSameNumber, 1 },
    { "SameNumber", pellanor::Cfg_GetSameNumber, pellanor::Cfg_SetSameNumber, 1 },
    { "NetPort", pellanor::Cfg_GetNetPort, pellanor::Cfg_SetNetPort, 10001 },
    { "OutPaperSensor", pellanor::Cfg_GetOutPaperSensor, pellanor::Cfg_SetOutPaperSensor, 1 },
    { "RunMode", pellanor::Cfg_GetRunMode, pellanor::Cfg_SetRunMode, 0 },
};

// The value text of an element of the file, read on its own.
std::string FileValue(const QString& path, const char* elementPath)
{
    // Opens the file independently of any store, so the result shows what is on disk and not a
    // value the store still holds in memory.
    const XmlDoc doc = xml_init(path.toUtf8().constData());
    char value[1024] = {};
    const int found = xml_read(doc, elementPath, value, sizeof value);
    xml_free(doc);
    // A missing element gives a text of its own, which keeps it apart from an element that is
    // present but empty.
    return found ? std::string(value) : std::string("(missing)");
}

// Stores a raw value text in the file, as a hand edit would.
void EditFile(const QString& path, const char* elementPath, const char* value)
{
    const XmlDoc doc = xml_init(path.toUtf8().constData());
    // Writes the text as given, without adding a group around it, so that malformed values can be
    // stored too. ASSERT_EQ returns from the enclosing function on failure, which is why this
    // helper returns void.
    ASSERT_EQ(xml_writeEx(doc, elementPath, value), 1);
    xml_free(doc);
}

QByteArray FileBytes(const QString& path)
{
    QFile file(path);
    // The marker text keeps a file that cannot be opened from looking like an empty one.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

// Every test gets its own program folder and a closed global store.
class Config : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        // Set before the default path is asked for, because the path is expected to lie in this
        // folder.
        qputenv("PELLANOR_HOME", dir_.path().toUtf8());
        path_ = pellanor::Cfg_DefaultFilePath();
    }
    void TearDown() override
    {
        pellanor::Cfg_Close();
        // Tests hand over callbacks that refer to their own local variables, so the global store
        // must not keep one after the test has ended.
        pellanor::Cfg_SetWriteFailureReport(nullptr);
        qunsetenv("PELLANOR_HOME");
    }

    QTemporaryDir dir_;
    QString path_;
};

void ExpectDefaults()
{
    for (const IntAccessor& key : kIntAccessors)
        EXPECT_EQ(key.get(), key.deflt) << key.name;
    EXPECT_EQ(pellanor::Cfg_GetNetIP(), 0u);
    EXPECT_EQ(pellanor::Cfg_CachedPrintWay(), QString());
    // The output starts with a marker: with nothing stored, the getter is expected to leave it
    // alone. The two list getters below also return 0.
    QString way = QStringLiteral("unchanged");
    pellanor::Cfg_GetPrintWay(&way);
    EXPECT_EQ(way, QStringLiteral("unchanged"));
    QStringList files { QStringLiteral("unchanged") };
    EXPECT_EQ(pellanor::Cfg_GetLastOpenFile(&files), 0);
    EXPECT_EQ(pellanor::Cfg_GetPrinterKind(&files), 0);
    EXPECT_EQ(files, QStringList { QStringLiteral("unchanged") });
}

TEST_F(Config, DefaultsOnAFreshFileAndAfterReopen)
{
    EXPECT_EQ(path_, dir_.filePath(QStringLiteral("Pellanor.xml")));
    pellanor::Cfg_Open(QStringLiteral("Qvz"), path_);
    ExpectDefaults();
    EXPECT_FALSE(QFile::exists(path_)) << "reading creates no file";
    pellanor::Cfg_Close();
    // A second close in a row is allowed and does nothing that the reopening below would notice.
    pellanor::Cfg_Close();
    pellanor::Cfg_Open(QStringLiteral("Qvz"), path_);
    ExpectDefaults();
}

TEST_F(Config, EveryKeyRoundTripsThroughTheFile)
{
    pellanor::Cfg_Open(QStringLiteral("Qvz"), path_);
    // Gives the keys distinct values by table position: -2993, -1993, -993, 7 and so on. Two keys
    // sharing one element would therefore show, and negative numbers are covered as well.
    int value = -3;
    for (const IntAccessor& key : kIntAccessors)
        key.set(value++ * 1000 + 7);
    pellanor::Cfg_SetCutterMode(2);
    pellanor::Cfg_SetCutterNum(INT_MIN);
    pellanor::Cfg_SetNetIP(0xC0A80164u);
    pellanor::Cfg_SetPrintWay(QStringLiteral("SerialPort"));
    // Mixes characters outside ASCII, angle brackets that would otherwise end a group, and a
    // literal %3C that must not come back as '<'.
    const QString labelPath = QStringLiteral("/home/用户/标签 <1> 100%3C.PVX");
    pellanor::Cfg_SetLastOpenFile(labelPath);
    pellanor::Cfg_Close();

    pellanor::Cfg_Open(QStringLiteral("Qvz"), path_);
    // Restarts the count so that the second loop works out the same values in the same table
    // order.
    value = -3;
    for (const IntAccessor& key : kIntAccessors)
        EXPECT_EQ(key.get(), value++ * 1000 + 7) << key.name;
    // The two cutter settings are checked through the file's text, INT_MIN included.
    EXPECT_EQ(FileValue(path_, "<Pellanor><User><Qvz><CutterMode>"), "<2>");
    EXPECT_EQ(FileValue(path_, "<Pellanor><User><Qvz><CutterNum>"), "<-2147483648>");
    EXPECT_EQ(pellanor::Cfg_GetNetIP(), 0xC0A80164u);
    // The address is written as an unsigned number: 0xC0A80164 is 3232235876, where a signed form
    // would be negative.
    EXPECT_EQ(FileValue(path_, "<Pellanor><User><Qvz><Print><NetIP>"), "<3232235876>");
    // Nothing has asked for the print way since the store was opened, so the cached value must
    // come from the opening itself.
    EXPECT_EQ(pellanor::Cfg_CachedPrintWay(), QStringLiteral("SerialPort")) << "read at opening";
    QStringList files;
    ASSERT_EQ(pellanor::Cfg_GetLastOpenFile(&files), 1);
    EXPECT_EQ(files.front(), labelPath);
}

TEST_F(Config, UpgradeServerAndPlainHttpHostsAreEmptyUntilSetAndReadBack)
{
    pellanor::Cfg_Open(QStringLiteral("Qvz"), path_);
    EXPECT_TRUE(pellanor::Cfg_GetUpgradeServer().isEmpty()) << "no server unless the user names one";
    EXPECT_TRUE(pellanor::Cfg_GetUpgradeHttpHosts().isEmpty()) << "plain http nowhere by default";
    pellanor::Cfg_SetUpgradeServer(QStringLiteral("https://firmware.example:8443"));
    pellanor::Cfg_SetUpgradeHttpHosts({ QStringLiteral("127.0.0.1"), QStringLiteral("lan<host>") });
    pellanor::Cfg_Close();
    pellanor::Cfg_Open(QStringLiteral("Qvz"), path_);
    EXPECT_EQ(pellanor::Cfg_GetUpgradeServer(), QStringLiteral("https://firmware.example:8443"));
    EXPECT_EQ(pellanor::Cfg_GetUpgradeHttpHosts(),
        (QStringList { QStringLiteral("127.0.0.1"), QStringLiteral("lan<host>") }));
    // A list is stored as one group per entry. The brackets inside the second name become %3C and
    // %3E, or they would be taken for group limits.
    EXPECT_EQ(FileValue(path_, "<Pellanor><User><Qvz><Upgrade><HttpHosts>"), "<127.0.0.1><lan%3Chost%3E>");
}

TEST_F(Config, SettingsLieBelowPellanorUserAndTheUserTag)
{
    pellanor::Cfg_Open(QStringLiteral("Qvz"), path_);
    pellanor::Cfg_SetSpeed(3);
    ASSERT_TRUE(QFile::exists(path_)) << "the first setter creates the file";
    EXPECT_EQ(FileValue(path_, "<Pellanor><User><Qvz><Speed>"), "<3>");
    EXPECT_EQ(pellanor::Cfg_GetSpeed(), 3);
    pellanor::Cfg_SetNetPort(9100);
    EXPECT_EQ(FileValue(path_, "<Pellanor><User><Qvz><Print><NetPort>"), "<9100>");
    // The cast drops the fraction, so 72.9 is stored as 72.
    pellanor::Cfg_SetPageWidth(static_cast<int>(72.9f));
    EXPECT_EQ(pellanor::Cfg_GetPageWidth(), 72);
    // In the raw file the group's brackets are XML entities; FileValue sees them after the XML
    // layer has turned them back.
    EXPECT_TRUE(FileBytes(path_).contains("<Speed>&lt;3&gt;</Speed>"));
    // The <?> step of a path pattern is replaced by the tag of the user the store was opened for.
    EXPECT_EQ(pellanor::GlobalConfigStore().MakePath("<Pellanor><User><?><Print><NetPort>"),
        "<Pellanor><User><Qvz><Print><NetPort>");
}

TEST_F(Config, ValueSyntaxOfHandEditedFiles)
{
    // Two situations must be kept apart: a text without a complete group gives the default 2,
    // while a group that is empty or not a number gives 0. Text outside the group is ignored, the
    // first group wins, and numbers beyond the int range stop at its limits.
    const struct {
        const char* stored;
        int speed;
    } intCases[] = {
        { "<5><6>", 5 },
        { "<>", 0 },
        { "", 2 },
        { "3", 2 },
        { "<3", 2 },
        { "<-7>", -7 },
        { "<+8>", 8 },
        { "< \t9x>", 9 },
        { "<x>", 0 },
        { "<3.500000>", 3 },
        { "a>b<4>", 4 },
        { "junk<12>junk", 12 },
        { "<2147483648>", INT_MAX },
        { "<-99999999999>", INT_MIN },
    };
    for (const auto& c : intCases) {
        SCOPED_TRACE(c.stored);
        EditFile(path_, "<Pellanor><User><Qvz><Speed>", c.stored);
        // A new store for each case, opened after the edit, so that it reads the changed file.
        ConfigStore store;
        store.Open(QStringLiteral("Qvz"), path_);
        EXPECT_EQ(store.GetInt(ConfigKey::Speed), c.speed);
    }

    // The address is read as unsigned: -1 wraps to 4294967295, whereas 4294967296 is too large and
    // stops at that same value. Without a group the default is 0.
    const struct {
        const char* stored;
        unsigned address;
    } addressCases[] = {
        { "<-1>", 4294967295u },
        { "<4294967296>", 4294967295u },
        { "<2147483649>", 2147483649u },
        { "<-2>", 4294967294u },
        { "<>", 0u },
        { "none", 0u },
    };
    for (const auto& c : addressCases) {
        SCOPED_TRACE(c.stored);
        EditFile(path_, "<Pellanor><User><Qvz><Print><NetIP>", c.stored);
        ConfigStore store;
        store.Open(QStringLiteral("Qvz"), path_);
        EXPECT_EQ(store.GetNetIP(), c.address);
    }

    // In the last row %3C, %3e and %25 are decoded in either letter case, but %41 is not one of
    // the escapes and stays as it is: '<', 'x', '>', '%' and then "%41".
    const struct {
        const char* stored;
        const char* way; // what a "before" text turns into
        QStringList files;
        int count;
    } textCases[] = {
        { "<Net><Usb>", "Net", { "Net", "Usb" }, 2 },
        { "<>", "", { "" }, 1 },
        { "no group", "before", { "before" }, 0 },
        { "<%3Cx%3e%25%41>", "<x>%%41", { "<x>%%41" }, 1 },
    };
    for (const auto& c : textCases) {
        SCOPED_TRACE(c.stored);
        EditFile(path_, "<Pellanor><User><Qvz><Print><PrintWay>", c.stored);
        // The same text goes into both keys, so the single-value getter and the list getter are
        // compared on equal input.
        EditFile(path_, "<Pellanor><User><Qvz><LastOpenFile>", c.stored);
        ConfigStore store;
        store.Open(QStringLiteral("Qvz"), path_);
        QString way = QStringLiteral("before");
        store.GetPrintWay(&way);
        EXPECT_EQ(way, QString::fromUtf8(c.way));
        QStringList files { QStringLiteral("before") };
        // When groups are found they replace the "before" entry; with a count of 0 the list is
        // left as it was.
        EXPECT_EQ(store.GetLastOpenFile(&files), c.count);
        EXPECT_EQ(files, c.files);
    }
}

TEST_F(Config, PathsWithMarkupCharactersReadBackTheSame)
{
    // The path with a literal %3C%3E comes back unchanged only if '%' itself is escaped on
    // writing. The empty path is stored as one empty group, so it still counts as one file.
    const QString paths[] = {
        QStringLiteral("/home/a<b>/c.PVX"),
        QStringLiteral("/tmp/100%/x.pvx"),
        QStringLiteral("/tmp/%3C%3E.PVX"),
        QStringLiteral("/a&b/\"q\" 'r'.pvb"),
        QStringLiteral("C:\\labels\\标签.PVX"),
        QStringLiteral(""),
    };
    for (const QString& path : paths) {
        SCOPED_TRACE(path.toStdString());
        {
            // The writing store is gone before the next one opens, so the path must have come
            // through the file.
            ConfigStore store;
            store.Open(QStringLiteral("Qvz"), path_);
            store.SetLastOpenFile(path);
        }
        ConfigStore store;
        store.Open(QStringLiteral("Qvz"), path_);
        QStringList files;
        ASSERT_EQ(store.GetLastOpenFile(&files), 1);
        EXPECT_EQ(files.front(), path);
    }
}

TEST_F(Config, AnotherUserKeepsItsOwnKeys)
{
    pellanor::Cfg_Open(QStringLiteral("Qvz"), path_);
    pellanor::Cfg_SetSpeed(3);
    pellanor::Cfg_SetPrintWay(QStringLiteral("Net"));
    // Opens for another user without closing first; the values of the previous user must not
    // remain, the cached print way included.
    pellanor::Cfg_Open(QStringLiteral("Operator"), path_);
    ExpectDefaults();
    pellanor::Cfg_SetSpeed(5);
    pellanor::Cfg_Open(QStringLiteral("Qvz"), path_);
    EXPECT_EQ(pellanor::Cfg_GetSpeed(), 3);
    // The cache is filled anew with this user's value when the store is opened again.
    EXPECT_EQ(pellanor::Cfg_CachedPrintWay(), QStringLiteral("Net"));
    EXPECT_EQ(FileValue(path_, "<Pellanor><User><Operator><Speed>"), "<5>");
}

TEST_F(Config, FailedWriteKeepsThePreviousFileAndIsReportedOnce)
{
    QStringList reports;
    pellanor::Cfg_SetWriteFailureReport(
        [&reports](const QString& file, const QString& reason) { reports << file + QStringLiteral(": ") + reason; });
    pellanor::Cfg_Open(QStringLiteral("Qvz"), path_);
    pellanor::Cfg_SetSpeed(3);
    const QByteArray before = FileBytes(path_);
    {
        // The limit equals the present file size, so the longer document cannot be written. It
        // applies until the end of this block.
        const FileSizeLimit limit(static_cast<rlim_t>(before.size()));
        pellanor::Cfg_SetLastOpenFile(QStringLiteral("/home/user/labels/a long name.PVX"));
        // Fails like the setter before it, and belongs to the same run of failures, so no second
        // report is due.
        pellanor::Cfg_SetDensity(9);
        ASSERT_EQ(reports.size(), 1) << "one report for a run of failures";
        EXPECT_TRUE(reports.front().startsWith(path_)) << reports.front().toStdString();
        EXPECT_EQ(FileBytes(path_), before);
        EXPECT_EQ(pellanor::Cfg_GetDensity(), 9) << "the value holds for this session";

        // A second store sees what is on disk: the speed saved before the limit and the default
        // density, not the 9 held in memory.
        ConfigStore reader;
        reader.Open(QStringLiteral("Qvz"), path_);
        EXPECT_EQ(reader.GetInt(ConfigKey::Speed), 3) << "the previous file is whole";
        EXPECT_EQ(reader.GetInt(ConfigKey::Density), 4);
    }
    // Changes another key, yet the density set during the failures must reach the file too,
    // because a save writes the whole document.
    pellanor::Cfg_SetGap(1);
    EXPECT_EQ(reports.size(), 1);
    EXPECT_EQ(FileValue(path_, "<Pellanor><User><Qvz><Density>"), "<9>") << "the next good write saves everything";
    {
        const FileSizeLimit limit(10);
        pellanor::Cfg_SetGap(2);
    }
    EXPECT_EQ(reports.size(), 2) << "a new failure after a good write is reported again";
}

TEST_F(Config, DamagedFileIsKeptAsideAndReportedNotOverwritten)
{
    struct Case {
        const char* name;
        QByteArray contents;
    };
    // The first two cases contain a readable speed of 3, but a file that is not well-formed as a
    // whole is not used in part. The last one gives its length explicitly because its first byte
    // is 0.
    const Case cases[] = {
        { "cut off", "<?xml version=\"1.0\"?>\n<Pellanor>\n\t<User>\n\t\t<Qvz>\n\t\t\t<Speed>&lt;3&gt;</Speed>" },
        { "two root elements", "<Pellanor><User><Qvz><Speed>&lt;3&gt;</Speed></Qvz></User></Pellanor><Pellanor/>" },
        { "not XML", QByteArray("\x00\x01garbage", 9) },
    };
    const QString keptPath = path_ + QStringLiteral(".damaged");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Frees the plain kept name for each case; if it were taken, the copy would get a numbered
        // name.
        QFile::remove(keptPath);
        pellanor::testing::WriteFile(path_, c.contents);

        QStringList reports;
        ConfigStore store;
        // Set before Open, since the damage is found and reported while opening.
        store.SetWriteFailureReport([&reports](const QString& path, const QString& reason) {
            reports << path + QStringLiteral(": ") + reason;
        });
        store.Open(QStringLiteral("Qvz"), path_);
        ASSERT_EQ(reports.size(), 1) << "a damaged file is not passed over in silence";
        EXPECT_TRUE(reports.front().contains(keptPath)) << reports.front().toStdString();
        // The default, although two of the damaged texts hold a speed of 3.
        EXPECT_EQ(store.GetInt(ConfigKey::Speed), 2);

        store.SetInt(ConfigKey::Density, 7);
        EXPECT_EQ(reports.size(), 1) << "the fresh file is written";
        EXPECT_EQ(FileBytes(keptPath), c.contents) << "the damaged contents survive the first write";
        EXPECT_EQ(FileValue(path_, "<Pellanor><User><Qvz><Density>"), "<7>");
    }
}

TEST_F(Config, UnreadableFileIsKeptAsideNotStartedAfresh)
{
    // Each case puts something at the settings path that exists but cannot
    // be read as the settings file; all but the last work for root too.
    const QByteArray encodedPath = QFile::encodeName(path_);
    // One way of blocking the settings path: make creates the obstacle, kept recognises it under
    // its new name, and needsNonRoot marks a case that permission bits alone bring about.
    struct Case {
        const char* name;
        std::function<bool()> make;
        std::function<bool(const QString& keptPath)> kept; // what was there survives aside
        bool needsNonRoot;
    };
    const Case cases[] = {
        { "a folder",
            [&] { return QDir().mkpath(path_) && QFile(path_ + QStringLiteral("/inside")).open(QIODevice::WriteOnly); },
            [](const QString& kept) { return QFile::exists(kept + QStringLiteral("/inside")); }, false },
        { "a link to itself", [&] { return symlink(encodedPath.constData(), encodedPath.constData()) == 0; },
            [&](const QString& kept) { return QFileInfo(kept).symLinkTarget() == path_; }, false },
        { "a link to nothing", [&] { return QFile::link(dir_.filePath(QStringLiteral("gone.xml")), path_); },
            [&](const QString& kept) {
                // Looks at the link's own target text, because the file it names does not exist.
                return QFileInfo(kept).symLinkTarget() == dir_.filePath(QStringLiteral("gone.xml"));
            },
            false },
        { "a pipe", [&] { return mkfifo(encodedPath.constData(), 0600) == 0; },
            [](const QString& kept) {
                // Uses stat rather than opening the pipe, since opening it for reading would wait
                // for a writer.
                struct stat info { };
                return stat(QFile::encodeName(kept).constData(), &info) == 0 && S_ISFIFO(info.st_mode);
            },
            false },
        { "a file without read permission",
            [&] {
                QFile file(path_);
                // The content has to be written before the permissions are reduced; afterwards the
                // owner may write the file but not read it.
                return file.open(QIODevice::WriteOnly) && file.write("<Pellanor/>") > 0
                    && file.setPermissions(QFileDevice::WriteOwner);
            },
            [](const QString& kept) { return QFileInfo(kept).size() > 0; }, true },
    };
    const QString keptPath = path_ + QStringLiteral(".damaged");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Root can read a file whatever its permission bits say, so the case would not arise.
        if (c.needsNonRoot && geteuid() == 0)
            continue;
        // The kept item may be a folder with contents or a single entry, so both forms of removal
        // are tried before the next case.
        QDir(keptPath).removeRecursively();
        QFile::remove(keptPath);
        ASSERT_TRUE(c.make());

        QStringList reports;
        ConfigStore store;
        store.SetWriteFailureReport([&reports](const QString& path, const QString& reason) {
            reports << path + QStringLiteral(": ") + reason;
        });
        store.Open(QStringLiteral("Qvz"), path_);
        ASSERT_EQ(reports.size(), 1) << "an unreadable file is not taken for a missing one";
        EXPECT_TRUE(reports.front().contains(keptPath)) << reports.front().toStdString();
        // Checked here and again after the first write, since the setting aside and the later save
        // could each destroy it.
        EXPECT_TRUE(c.kept(keptPath));
        EXPECT_EQ(store.GetInt(ConfigKey::Speed), 2);

        store.SetInt(ConfigKey::Density, 7);
        EXPECT_EQ(reports.size(), 1);
        EXPECT_EQ(FileValue(path_, "<Pellanor><User><Qvz><Density>"), "<7>");
        EXPECT_TRUE(c.kept(keptPath)) << "the first write leaves what was there alone";
        store.Close();
        // Clears the settings path so that the next case can put its own obstacle there.
        QFile::remove(path_);
    }
}

TEST_F(Config, LaterDamagedFilesAreKeptBesideTheEarlierCopies)
{
    // What already holds a kept copy's name, before the first damaged file
    // of this test is set aside: nothing, a folder with contents, or a link
    // to nothing. None of it is ever replaced.
    struct Case {
        // One starting situation: occupy puts something at the first kept name, and stillThere
        // confirms after the rounds that it was left in place.
        const char* name;
        std::function<bool(const QString& keptPath)> occupy;
        std::function<bool(const QString& keptPath)> stillThere;
    };
    const QString gone = dir_.filePath(QStringLiteral("gone.xml"));
    const Case cases[] = {
        { "nothing", [](const QString&) { return true; }, [](const QString&) { return true; } },
        { "a folder", [](const QString& kept) { return QDir().mkpath(kept + QStringLiteral("/busy")); },
            [](const QString& kept) { return QFileInfo(kept + QStringLiteral("/busy")).isDir(); } },
        { "a link to nothing", [&](const QString& kept) { return QFile::link(gone, kept); },
            [&](const QString& kept) { return QFileInfo(kept).symLinkTarget() == gone; } },
    };
    const QString first = path_ + QStringLiteral(".damaged");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts from an empty folder, as the copies kept in the previous case would shift the
        // numbers expected here.
        QDir(dir_.path()).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(dir_.path()));
        ASSERT_TRUE(c.occupy(first));
        // exists() follows links and is false for a link to nothing, so the link itself has to be
        // asked about separately.
        const bool firstTaken = QFileInfo(first).exists() || QFileInfo(first).isSymLink();

        // Three damaged files in turn, each set aside by the next start.
        QStringList keptPaths;
        for (int round = 1; round <= 3; ++round) {
            // The text breaks off after the round number, which makes the file damaged and also
            // tells the three copies apart.
            const QByteArray damaged = "<Pellanor><User><Qvz><Speed>&lt;" + QByteArray::number(round);
            pellanor::testing::WriteFile(path_, damaged);
            QStringList reports;
            ConfigStore store;
            store.SetWriteFailureReport([&reports](const QString&, const QString& reason) { reports << reason; });
            store.Open(QStringLiteral("Qvz"), path_);
            // Writes a fresh, sound file at the settings path, which the next round overwrites
            // with damaged text again.
            store.SetInt(ConfigKey::Density, round);
            ASSERT_EQ(reports.size(), 1);
            // With the first name free the copies are named .damaged, .damaged.2 and .damaged.3;
            // with it taken they start at .damaged.2 and end at .damaged.4.
            const int number = round + (firstTaken ? 1 : 0);
            const QString kept = number == 1 ? first : first + QLatin1Char('.') + QString::number(number);
            EXPECT_TRUE(reports.front().endsWith(QStringLiteral("kept as ") + kept)) << reports.front().toStdString();
            keptPaths << kept;
            // Looks at the earlier copies again in each round, so a later one that replaced any of
            // them would show.
            for (int earlier = 0; earlier < keptPaths.size(); ++earlier) {
                const QByteArray expected = "<Pellanor><User><Qvz><Speed>&lt;" + QByteArray::number(earlier + 1);
                EXPECT_EQ(FileBytes(keptPaths[earlier]).toStdString(), expected.toStdString())
                    << "copy " << earlier + 1 << " in round " << round;
            }
            EXPECT_EQ(FileValue(path_, "<Pellanor><User><Qvz><Density>"), "<" + std::to_string(round) + ">");
        }
        EXPECT_TRUE(c.stillThere(first));
    }
}

// The name below has 250 + 4 = 254 characters, within the 255 bytes that common Linux file systems
// allow. Adding the eight characters of .damaged makes 262, so the file cannot be renamed.
TEST_F(Config, FileThatCannotBeKeptAsideIsNeverOverwritten)
{
    // A file name so long that no kept name fits beside it stops the rename.
    const QString path = dir_.filePath(QString(250, QLatin1Char('p')) + QStringLiteral(".xml"));
    const QByteArray damaged("<Pellanor><User><Qvz><Speed>&lt;3&gt;</Speed>");
    pellanor::testing::WriteFile(path, damaged);
    QStringList reports;
    ConfigStore store;
    store.SetWriteFailureReport([&reports](const QString&, const QString& reason) { reports << reason; });
    store.Open(QStringLiteral("Qvz"), path);
    ASSERT_EQ(reports.size(), 1);
    EXPECT_TRUE(reports.front().contains(QStringLiteral("not saved"))) << reports.front().toStdString();

    store.SetInt(ConfigKey::Density, 7);
    store.SetPrintWay(QStringLiteral("Net"));
    // The setters still work in memory, but the file stays untouched and no further report is
    // made.
    EXPECT_EQ(store.GetInt(ConfigKey::Density), 7) << "the value holds for this session";
    EXPECT_EQ(FileBytes(path), damaged) << "the damaged file is left as it was";
    EXPECT_EQ(reports.size(), 1);
    // QDir::System is included so that broken links and pipes would be counted too; the damaged
    // file must be the one entry.
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System).size(), 1)
        << "nothing else was made or kept";
}

TEST_F(Config, OpenRemovesStaleTemporaryCopiesOfAnInterruptedSave)
{
    pellanor::Cfg_Open(QStringLiteral("Qvz"), path_);
    pellanor::Cfg_SetSpeed(3);
    pellanor::Cfg_Close();
    // An hour in the past makes a copy old enough to count as left over from a save that did not
    // finish.
    const QDateTime longAgo = QDateTime::currentDateTimeUtc().addSecs(-3600);
    const auto makeFile = [&](const QString& name, bool old) {
        QFile file(dir_.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("<?xml version=\"1.0\"?>\n<Pellanor/>\n");
        file.flush(); // a later flush would set the time again
        if (old) {
            ASSERT_TRUE(file.setFileTime(longAgo, QFileDevice::FileModificationTime));
        }
    };
    // The first two are old and carry both the settings file's name and the saving suffix, so they
    // are to be removed. The others each miss one condition: too recent, another suffix, no
    // suffix, or another file's name.
    makeFile(QStringLiteral("Pellanor.xml.Ab3xYz.pellanor-saving"), true);
    makeFile(QStringLiteral("Pellanor.xml.QWERTY.pellanor-saving"), true);
    makeFile(QStringLiteral("Pellanor.xml.fresh1.pellanor-saving"), false);
    makeFile(QStringLiteral("Pellanor.xml.damaged"), true);
    makeFile(QStringLiteral("Pellanor.xml.Ab3xYz"), true);
    makeFile(QStringLiteral("Other.xml.Ab3xYz.pellanor-saving"), true);

    pellanor::Cfg_Open(QStringLiteral("Qvz"), path_);
    EXPECT_EQ(pellanor::Cfg_GetSpeed(), 3);
    QStringList left = QDir(dir_.path()).entryList(QDir::Files);
    // Sorted so that the comparison does not depend on the order in which the folder lists its
    // files.
    left.sort();
    EXPECT_EQ(left.join(QLatin1Char(' ')).toStdString(),
        "Other.xml.Ab3xYz.pellanor-saving Pellanor.xml Pellanor.xml.Ab3xYz Pellanor.xml.damaged "
        "Pellanor.xml.fresh1.pellanor-saving");
}

TEST_F(Config, UnwritableFolderStillGivesDefaults)
{
    int reports = 0;
    ConfigStore store;
    store.SetWriteFailureReport([&reports](const QString&, const QString&) { ++reports; });
    // The folder named here does not exist. Opening must not count that as a failure; the one
    // report expected below is for the two writes that follow.
    store.Open(QStringLiteral("Qvz"), dir_.filePath(QStringLiteral("missing/Pellanor.xml")));
    EXPECT_EQ(store.GetInt(ConfigKey::NetPort), 10001);
    store.SetInt(ConfigKey::NetPort, 9100);
    store.SetInt(ConfigKey::Speed, 1);
    EXPECT_EQ(reports, 1);
}

TEST_F(Config, ClosedStoreGivesDefaultsAndWritesNothing)
{
    ConfigStore store;
    // Closing a store that was not opened is allowed.
    store.Close();
    EXPECT_FALSE(store.IsOpen());
    store.SetInt(ConfigKey::Speed, 5);
    // Without an open file the set value is dropped, unlike after a failed write, where it holds
    // for the session.
    EXPECT_EQ(store.GetInt(ConfigKey::Speed), 2);
    EXPECT_FALSE(QFile::exists(path_));
}

} // namespace

TEST_F(Config, TextKeysFallBackToTheirDefaultsAndRoundTrip)
{
    pellanor::Cfg_Open(QStringLiteral("Qvz"), path_);
    EXPECT_EQ(pellanor::Cfg_GetParallelPort(), QStringLiteral("/dev/lp0"));
    // Just the beginning of the default is compared: the scheme's name and the round count.
    EXPECT_TRUE(pellanor::Cfg_GetOutPaperLock().startsWith(QStringLiteral("pbkdf2-sha256$100000$")));
    // Contains '$', a literal %3C and a closing bracket, which must all come back exactly as they
    // were set.
    const QString digest = QStringLiteral("pbkdf2-sha256$1000$00ff$%3C%>");
    pellanor::Cfg_SetOutPaperLock(digest);
    pellanor::Cfg_SetParallelPort(QStringLiteral("/dev/usb/lp1"));
    pellanor::Cfg_Close();

    pellanor::Cfg_Open(QStringLiteral("Qvz"), path_);
    EXPECT_EQ(pellanor::Cfg_GetOutPaperLock(), digest);
    EXPECT_EQ(pellanor::Cfg_GetParallelPort(), QStringLiteral("/dev/usb/lp1"));
    // The slashes are stored as they are; the value needs no escaping beyond its group brackets.
    EXPECT_EQ(FileValue(path_, "<Pellanor><User><Qvz><Print><ParallelPort>"), "</dev/usb/lp1>");
    // An emptied key is the default again.
    pellanor::Cfg_SetParallelPort(QString());
    EXPECT_EQ(pellanor::Cfg_GetParallelPort(), QStringLiteral("/dev/lp0"));
}

// The USB printer models a user lists by hand: numbered elements with their
// values in attributes, read in order up to the first number missing. A
// model is used only when its ids are four hexadecimal digits and its dpi
// one page setup offers; every other one is named with its faulty values.
TEST_F(Config, UsbModelsListedByHand)
{
    // A fault lists just the wrong values, in the order vendorId, productId, dpi, and shows a
    // missing attribute as an empty text. The dpi "3OO" is written with two letters O, and 250 is
    // a proper number but not an accepted resolution.
    const struct {
        const char* attributes;
        const char* fault; // null: used
    } cases[] = {
        { R"(vendorId="1A2B" productId="0C3D" name="LP-200" manufacturer="Maker One" dpi="300" printWidth="105" modelValue="291")",
            nullptr },
        { R"(vendorId=" 1a2b " productId="0c3e" name="LP 100")", nullptr }, // trimmed, lower case, defaults
        { R"(vendorId="5E6F" productId="0001" dpi="600")", nullptr },
        { R"(vendorId="CAFE" productId="beef" dpi="200")", nullptr },
        { R"(vendorId="1" productId="0C3D" name="One digit")", R"(vendorId="1")" },
        { R"(vendorId="1A2B" productId="2" name="One digit")", R"(productId="2")" },
        { R"(vendorId="1A2B" name="No product id")", R"(productId="")" },
        { R"(vendorId="01A2B" productId="0x3D")", R"(vendorId="01A2B", productId="0x3D")" },
        { R"(vendorId="1A2G" productId="0C3D")", R"(vendorId="1A2G")" },
        { R"(vendorId="1A2B" productId="0C3D" dpi="3OO")", R"(dpi="3OO")" },
        { R"(vendorId="1A2B" productId="0C3D" dpi="999999999")", R"(dpi="999999999")" },
        { R"(vendorId="1A2B" productId="0C3D" dpi="250")", R"(dpi="250")" },
        { R"(vendorId="1A2B" productId="0C3D" dpi="-300")", R"(dpi="-300")" },
        { R"(vendorId="1" productId="" dpi="3OO")", R"(vendorId="1", productId="", dpi="3OO")" },
    };
    QByteArray text = R"(<?xml version="1.0" encoding="UTF-8"?>
<Pellanor><User><Qvz><UsbModels>
)";
    // Filled from the same table as the file, so the expected order is that of the element
    // numbers.
    QStringList expectedFaults;
    int number = 0;
    for (const auto& c : cases) {
        // Numbers start at 1 and have no gap up to Model14; a faulty model still counts as
        // present, so reading goes on after it.
        const QString element = QStringLiteral("Model%1").arg(++number);
        text += "  <" + element.toUtf8() + " " + c.attributes + "/>\n";
        if (c.fault)
            expectedFaults.append(element + QStringLiteral(": ") + QString::fromUtf8(c.fault));
    }
    // After a gap in the numbers nothing more is read; nor another user's.
    text += R"(  <Model99 vendorId="7777" productId="0002" name="After a gap"/>
</UsbModels></Qvz><Other><UsbModels><Model1 vendorId="9999" productId="0001"/></UsbModels></Other></User></Pellanor>
)";
    QFile file(path_);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
    file.close();

    ConfigStore store;
    EXPECT_TRUE(store.GetUsbModels().empty()); // not open
    store.Open(QStringLiteral("Qvz"), path_);
    QStringList faults;
    // The list passed in receives one entry for each model left out.
    const std::vector<pellanor::UsbModelSetting> models = store.GetUsbModels(&faults);
    EXPECT_EQ(faults, expectedFaults);
    ASSERT_EQ(models.size(), 4u);
    auto fields = [](const pellanor::UsbModelSetting& m) {
        return QStringList { m.vendorId, m.productId, m.name, m.manufacturer, m.dpi, m.printWidth, m.modelValue };
    };
    EXPECT_EQ(fields(models[0]), (QStringList { "1A2B", "0C3D", "LP-200", "Maker One", "300", "105", "291" }));
    // The blanks around the vendor id are gone but its lower case is kept. The missing values come
    // from the defaults: dpi 203, print width 104 and model value 290.
    EXPECT_EQ(fields(models[1]), (QStringList { "1a2b", "0c3e", "LP 100", "", "203", "104", "290" }));
    EXPECT_EQ(fields(models[2]), (QStringList { "5E6F", "0001", "", "", "600", "104", "290" }));
    EXPECT_EQ(fields(models[3]), (QStringList { "CAFE", "beef", "", "", "200", "104", "290" }));
    EXPECT_EQ(store.GetUsbModels().size(), 4u); // without a list for the faulty ones
    store.Close();

    // This user has no entry in the file, and the lists of the other two users must not be used
    // instead.
    store.Open(QStringLiteral("Nobody"), path_);
    EXPECT_TRUE(store.GetUsbModels().empty());
}
