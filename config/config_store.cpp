/*
 * Loads, reads and changes the settings of one user in an XML document. Open builds the document,
 * first moving a file it cannot read out of the way; until then setters do nothing. Setters wrap
 * values in groups and go through WriteValue, while most getters go through ReadValue and
 * SplitTagList and fall back to a default or an empty result. GetUsbModels reads node attributes
 * instead. The Cfg_ functions pass their calls to one store shared by the whole program.
 */
#include "config/config_store.h"

#include "common/app_folder.h"
#include "common/records/page_attrib_block.h"
#include "common/text/tag_list.h"

#include <QDebug>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstdio> // renameat2
#include <filesystem>
#include <iterator>
#include <system_error>

#include <fcntl.h>

namespace pellanor {

namespace {

constexpr char kKeyRoot[] = "<Pellanor><User><?>";
constexpr char kUserPlaceholder[] = "<?>";

// The default applies when the value is absent or holds no complete group, not when the group's
// content is no number.
struct IntKey {
    ConfigKey key;
    const char* text; // after the key root
    int deflt;
};

// A row's position is its ConfigKey value, so a new key goes in the same place here and in the
// enum.
constexpr IntKey kIntKeys[] = {
    { ConfigKey::Speed, "<Speed>", 2 },
    { ConfigKey::Density, "<Density>", 4 },
    { ConfigKey::Gap, "<Gap>", 0 },
    { ConfigKey::DTNetIP1, "<DTNetIP1>", 0 },
    { ConfigKey::DTNetIP2, "<DTNetIP2>", 0 },
    { ConfigKey::DTNetIP3, "<DTNetIP3>", 0 },
    { ConfigKey::DTNetIP4, "<DTNetIP4>", 0 },
    { ConfigKey::DTNetPort, "<DTNetPort>", 0 },
    { ConfigKey::PageType, "<PageType>", 1 },
    { ConfigKey::PrintMode1, "<PrintMode1>", 1 },
    { ConfigKey::PrintShiftX, "<PrintShiftX>", 0 },
    { ConfigKey::PrintShiftY, "<PrintShiftY>", 0 },
    { ConfigKey::PageWidth, "<PageSize><Width>", 72 },
    { ConfigKey::PageHeight, "<PageSize><Height>", 76 },
    { ConfigKey::PageWidthPI, "<PageSize><WidthPI>", 72 },
    { ConfigKey::PageHeightPI, "<PageSize><HeightPI>", 76 },
    { ConfigKey::DPI, "<DPI>", 203 },
    { ConfigKey::Compress, "<Print><Compress>", 1 },
    { ConfigKey::PagePI, "<PagePI>", 1 },
    { ConfigKey::SerialNumber, "<Print><SerialNumber>", 1 },
    { ConfigKey::SaveSerialNumber, "<Print><SaveSerialNumber>", 1 },
    { ConfigKey::SaveSameNumber, "<Print><SaveSameNumber>", 1 },
    { ConfigKey::SameNumber, "<Print><SameNumber>", 1 },
    { ConfigKey::NetPort, "<Print><NetPort>", 10001 },
    { ConfigKey::OutPaperSensor, "<Print><OutPaperSensor>", 1 },
    { ConfigKey::CutterMode, "<CutterMode>", 0 },
    { ConfigKey::CutterNum, "<CutterNum>", 0 },
    { ConfigKey::RunMode, "<RunMode>", 0 },
};

// Evaluated at compile time: each row must sit at the index of its key, and the table must end
// with RunMode. A key added after RunMode has to take its place in the last comparison, or a
// missing row would go unnoticed.
constexpr bool KeysInEnumOrder()
{
    for (std::size_t i = 0; i < std::size(kIntKeys); ++i) {
        if (static_cast<std::size_t>(kIntKeys[i].key) != i)
            return false;
    }
    return std::size(kIntKeys) == static_cast<std::size_t>(ConfigKey::RunMode) + 1;
}
static_assert(KeysInEnumOrder(), "kIntKeys is indexed by ConfigKey");

const IntKey& FindIntKey(ConfigKey key)
{
    return kIntKeys[static_cast<std::size_t>(key)];
}

std::string FullKey(const char* key)
{
    return std::string(kKeyRoot) + key;
}

// These strings are built during static initialisation, so static initialisers in other source
// files must not rely on them.
const std::string kLastOpenFileKey = FullKey("<LastOpenFile>");
const std::string kPrinterKindKey = FullKey("<PrinterKind>");
const std::string kPrintWayKey = FullKey("<Print><PrintWay>");
const std::string kNetIPKey = FullKey("<Print><NetIP>");
const std::string kUpgradeServerKey = FullKey("<Upgrade><Server>");
const std::string kUpgradeHttpHostsKey = FullKey("<Upgrade><HttpHosts>");

// Unlike an IntKey default, this one also replaces a stored text that is empty.
struct TextKey {
    ConfigTextKey key;
    const char* text; // after the key root
    const char* deflt;
};

// The default lock is the digest of "quolz".
constexpr TextKey kTextKeys[] = {
    { ConfigTextKey::OutPaperLock, "<Print><OutPaperLock>",
        "pbkdf2-sha256$100000$ad27d0c57c41e2280181db16d58d4ca5$"
        "e388c0418adac797f2c8e919b6f54bdfaf59d01e31f9d98b490d9225b5ba8760" },
    { ConfigTextKey::ParallelPort, "<Print><ParallelPort>", "/dev/lp0" },
};

// The enum value is the row index, so the rows of kTextKeys must stay in the order of
// ConfigTextKey.
const TextKey& FindTextKey(ConfigTextKey key)
{
    return kTextKeys[static_cast<std::size_t>(key)];
}

// Takes both letter cases; -1 marks a character that is no hex digit, and the caller must test for
// it before using the result.
int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

std::filesystem::path FileSystemPath(const QString& path)
{
    return std::filesystem::path(path.toStdU16String());
}

// Why the file at path cannot be read, or empty when it can be or when
// nothing at all is there. Looks before opening, so a pipe or a device never
// blocks the start.
std::string UnreadableReason(const QString& path)
{
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path fsPath = FileSystemPath(path);
    // symlink_status looks at the link itself, so a link whose target is gone does not pass for a
    // missing file. The type is tested before error because a missing file may set error as well,
    // and a missing file is a normal first start.
    if (fs::symlink_status(fsPath, error).type() == fs::file_type::not_found)
        return {};
    if (error)
        return error.message();
    // This call follows links, so a link to a regular file is accepted like the file itself.
    const fs::file_status status = fs::status(fsPath, error);
    if (error)
        return error.message();
    if (status.type() == fs::file_type::directory)
        return "it is a folder, not a file";
    if (status.type() == fs::file_type::not_found)
        return "it is a link to nothing";
    if (status.type() != fs::file_type::regular)
        return "it is not a regular file";
    // Opening is the real test of the access rights, which the type checks above don't cover; file
    // closes itself on return.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return file.errorString().toStdString();
    return {};
}

// Renames from to to unless something is at to already (then
// file_exists): what is there is never replaced.
std::error_code RenameWithoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to)
{
    // With RENAME_NOREPLACE the kernel checks and renames in one step. A taken name gives EEXIST,
    // which compares equal to std::errc::file_exists and makes SetDamagedFileAside try the next
    // name.
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return {};
    // EINVAL and ENOSYS mean the flag or the call is not supported, so the fallback below is
    // tried; any other error is final.
    if (errno != EINVAL && errno != ENOSYS)
        return std::error_code(errno, std::generic_category());
    // The file system cannot refuse to replace: look first.
    namespace fs = std::filesystem;
    std::error_code error;
    // A plain rename would replace the target, so it runs only when the look finds nothing there.
    // An existing target is reported as file_exists, just as above.
    if (fs::symlink_status(to, error).type() != fs::file_type::not_found)
        return error ? error : std::make_error_code(std::errc::file_exists);
    fs::rename(from, to, error);
    return error;
}

// Where the n-th damaged settings file is kept: "<path>.damaged", then
// "<path>.damaged.2", "<path>.damaged.3" and so on.
QString DamagedCopyPath(const QString& path, int number)
{
    const QString first = path + QStringLiteral(".damaged");
    return number == 1 ? first : first + QLatin1Char('.') + QString::number(number);
}

// Bounds the search for a free name. If all are taken, the last error is still file_exists and the
// session runs in memory only.
constexpr int kMostDamagedCopies = 10000;

} // namespace

// Escaping the brackets keeps SplitTagList from ending the group early, and escaping '%' keeps a
// literal "%3C" in the text from being decoded as '<'. For example, "5%<a>" becomes
// "<5%25%3Ca%3E>". Other characters stay as UTF-8 bytes.
std::string EncodeTextGroup(const QString& text)
{
    std::string group = "<";
    for (const char c : text.toUtf8()) {
        switch (c) {
        case '%': group += "%25"; break;
        case '<': group += "%3C"; break;
        case '>': group += "%3E"; break;
        default: group += c;
        }
    }
    return group + '>';
}

// Expects the content without its brackets, as SplitTagList delivers it. Only the three escapes
// EncodeTextGroup writes are undone, so "%41" or a lone '%' stays as it is. Each result is
// appended without being looked at again: "%253C" gives "%3C", not '<'.
QString DecodeTextGroup(const std::string& group)
{
    std::string text;
    for (std::size_t i = 0; i < group.size(); ++i) {
        if (group[i] == '%' && i + 2 < group.size()) {
            const int high = HexValue(group[i + 1]);
            const int low = HexValue(group[i + 2]);
            const int code = high * 16 + low;
            // A non-hex digit counts as -1 and makes code meaningless, hence the checks on high
            // and low.
            if (high >= 0 && low >= 0 && (code == '%' || code == '<' || code == '>')) {
                text += static_cast<char>(code);
                // Skips the two hex digits; the loop's own step passes the '%'.
                i += 2;
                continue;
            }
        }
        text += group[i];
    }
    return QString::fromStdString(text);
}

ConfigStore::~ConfigStore()
{
    Close();
}

// May be called again for another user or file, since Close frees the old document and resets the
// flags. The file is checked before it is parsed because the outcome decides which document is
// made.
void ConfigStore::Open(const QString& userName, const QString& filePath)
{
    Close();
    userTag_ = '<' + userName.toStdString() + '>';
    filePath_ = filePath;
    RemoveStaleWriteTemps(filePath);
    const std::string unreadable = UnreadableReason(filePath);
    if (!unreadable.empty())
        SetDamagedFileAside("could not read " + filePath.toStdString() + ": " + unreadable);
    // If the unreadable file could not be moved, memoryOnly_ is set by now and an empty document
    // is created without touching it. If it was moved, xml_init gets a path where nothing is left.
    document_ = memoryOnly_ ? xml_create() : xml_init(filePath.toUtf8().constData());
    const std::string parseError = xml_last_error(document_);
    // A file already set aside is not handled twice. If this second attempt cannot move the file,
    // memoryOnly_ takes effect from the first WriteValue on.
    if (unreadable.empty() && !parseError.empty())
        SetDamagedFileAside(parseError);
    // GetPrintWay leaves its output alone when nothing is stored, so without the clear the
    // previous user's value would stay cached.
    printWay_.clear();
    GetPrintWay(&printWay_);
}

// The file is there but cannot be read: the first setter would replace it
// with the one key it sets. Keep it beside itself for the user instead, under
// the first free name, so that copies kept before stay too; when even that
// fails, leave it alone and keep this session's settings in memory.
void ConfigStore::SetDamagedFileAside(const std::string& readError)
{
    QString keptPath;
    // Starting with file_exists lets the loop run a first time; it goes on only while names are
    // taken and stops at success or any other error.
    std::error_code error = std::make_error_code(std::errc::file_exists);
    for (int number = 1; number <= kMostDamagedCopies && error == std::errc::file_exists; ++number) {
        keptPath = DamagedCopyPath(filePath_, number);
        error = RenameWithoutReplacing(FileSystemPath(filePath_), FileSystemPath(keptPath));
    }
    QString reason = QString::fromStdString(readError);
    if (!error) {
        reason += QStringLiteral("; it is kept as ") + keptPath;
    } else {
        // From here until Close, WriteValue uses xml_write instead of xml_writeEx, so the damaged
        // file is not replaced.
        memoryOnly_ = true;
        reason += QStringLiteral("; it could not be kept aside (") + QString::fromStdString(error.message())
            + QStringLiteral("), so this session's settings are not saved");
    }
    Report(reason);
}

void ConfigStore::Report(const QString& reason) const
{
    if (report_)
        report_(filePath_, reason);
    else
        qWarning().noquote() << "The settings file" << filePath_ << "has a problem:" << reason;
}

// Harmless when nothing is open, as 0 stands for no document. Clearing both flags gives the next
// Open a fresh start: it may save again and report its own first failure.
void ConfigStore::Close()
{
    if (document_ != 0)
        xml_free(document_);
    document_ = 0;
    failureReported_ = false;
    memoryOnly_ = false;
}

// Puts the user's tag where the key has its placeholder: for user "ann",
// "<Pellanor><User><?><Speed>" becomes "<Pellanor><User><ann><Speed>". A key without the
// placeholder is returned as it is.
std::string ConfigStore::MakePath(const char* key) const
{
    std::string path(key);
    const std::size_t place = path.find(kUserPlaceholder);
    // sizeof counts the terminating NUL, so one is taken off to replace exactly the three
    // characters "<?>".
    if (place != std::string::npos)
        path.replace(place, sizeof kUserPlaceholder - 1, userTag_);
    return path;
}

// On failure value is left untouched. On success the text belongs to this method, which copies it
// and releases it with delete[].
bool ConfigStore::ReadValue(const char* key, std::string* value) const
{
    char* text = nullptr;
    if (!xml_readtext(document_, MakePath(key).c_str(), &text))
        return false;
    *value = text;
    delete[] text;
    return true;
}

// Every setter ends here. A run of failed writes gives a single report: failureReported_ silences
// the later ones until a write succeeds or the store is closed.
void ConfigStore::WriteValue(const char* key, const std::string& text)
{
    if (document_ == 0)
        return;
    if (memoryOnly_) {
        xml_write(document_, MakePath(key).c_str(), text.c_str());
        return;
    }
    if (xml_writeEx(document_, MakePath(key).c_str(), text.c_str())) {
        failureReported_ = false;
        return;
    }
    if (failureReported_)
        return;
    failureReported_ = true;
    Report(QString::fromStdString(xml_last_error(document_)));
}

// With nothing stored the list stays empty and the default is used, so Speed gives 2. A stored
// "<5>" gives 5, but "<>" or "<abc>" gives 0, because a group is there and holds no digits.
int ConfigStore::GetInt(ConfigKey key) const
{
    const IntKey& entry = FindIntKey(key);
    std::string value;
    TagList list;
    if (ReadValue(FullKey(entry.text).c_str(), &value))
        SplitTagList(value.c_str(), &list);
    return TagListToInt(list, entry.deflt);
}

void ConfigStore::SetInt(ConfigKey key, int value)
{
    WriteValue(FullKey(FindIntKey(key).text).c_str(), IntGroup(value));
}

// Goes through the unsigned conversion because ParseInt would cut values above 2147483647 down to
// that number.
unsigned ConfigStore::GetNetIP() const
{
    std::string value;
    TagList list;
    if (ReadValue(kNetIPKey.c_str(), &value))
        SplitTagList(value.c_str(), &list);
    return TagListToUInt(list, 0);
}

void ConfigStore::SetNetIP(unsigned value)
{
    WriteValue(kNetIPKey.c_str(), UIntGroup(value));
}

QString ConfigStore::GetText(ConfigTextKey key) const
{
    const TextKey& entry = FindTextKey(key);
    QStringList list;
    // An empty first group counts as not set, so after SetText with an empty text the default
    // comes back.
    if (GetTextList(FullKey(entry.text).c_str(), &list) > 0 && !list.front().isEmpty())
        return list.front();
    return QString::fromUtf8(entry.deflt);
}

void ConfigStore::SetText(ConfigTextKey key, const QString& text)
{
    WriteValue(FullKey(FindTextKey(key).text).c_str(), EncodeTextGroup(text));
}

// Leaves out unchanged when no group is stored; callers must give it a value beforehand.
void ConfigStore::GetPrintWay(QString* out) const
{
    QStringList list;
    if (GetTextList(kPrintWayKey.c_str(), &list) > 0 && out)
        *out = list.front();
}

void ConfigStore::SetPrintWay(const QString& way)
{
    WriteValue(kPrintWayKey.c_str(), EncodeTextGroup(way));
    // The cache follows the call even if the write failed, so the rest of the session sees the new
    // choice.
    printWay_ = way;
}

void ConfigStore::SetLastOpenFile(const QString& path)
{
    WriteValue(kLastOpenFileKey.c_str(), EncodeTextGroup(path));
}

int ConfigStore::GetLastOpenFile(QStringList* out) const
{
    return GetTextList(kLastOpenFileKey.c_str(), out);
}

int ConfigStore::GetPrinterKind(QStringList* out) const
{
    return GetTextList(kPrinterKindKey.c_str(), out);
}

QString ConfigStore::GetUpgradeServer() const
{
    QStringList list;
    return GetTextList(kUpgradeServerKey.c_str(), &list) > 0 ? list.front() : QString();
}

void ConfigStore::SetUpgradeServer(const QString& address)
{
    WriteValue(kUpgradeServerKey.c_str(), EncodeTextGroup(address));
}

QStringList ConfigStore::GetUpgradeHttpHosts() const
{
    QStringList list;
    GetTextList(kUpgradeHttpHostsKey.c_str(), &list);
    // Empty groups are dropped, so a stored "<>" means no hosts, the same as no value at all.
    list.removeAll(QString());
    return list;
}

// Each host gets its own group, so "a" and "b" are stored as "<a><b>". An empty list writes an
// empty value, which reads back as an empty list.
void ConfigStore::SetUpgradeHttpHosts(const QStringList& hosts)
{
    std::string value;
    for (const QString& host : hosts)
        value += EncodeTextGroup(host);
    WriteValue(kUpgradeHttpHostsKey.c_str(), value);
}

namespace {

// Exactly four hex digits in either case and no prefix: "0a5F" passes, "0x1F" fails on the 'x'.
bool IsUsbId(const QString& text)
{
    return text.size() == 4 && std::all_of(text.begin(), text.end(), [](QChar c) {
        return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
    });
}

bool IsUsbModelDpi(const QString& text)
{
    // Digits only, so that "3OO" is no 3; a few of them, so that the number
    // fits an int.
    const bool digits = !text.isEmpty() && text.size() <= 4
        && std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    return digits && IsPrinterResolution(text.toInt());
}

} // namespace

// Reads the elements Model1, Model2 and so on, and stops at the first missing number: with Model1
// and Model3 present, only Model1 is read. Entries with faults are left out of the result and
// described in faulty if it is given.
std::vector<UsbModelSetting> ConfigStore::GetUsbModels(QStringList* faulty) const
{
    constexpr int kMostModels = 1000;
    std::vector<UsbModelSetting> models;
    for (int number = 1; number <= kMostModels; ++number) {
        const std::string element = "Model" + std::to_string(number);
        const std::string key = FullKey(("<UsbModels><" + element + ">").c_str());
        const XmlNode node = xml_find_node(document_, MakePath(key.c_str()).c_str());
        if (node == 0)
            break;
        // A missing or empty attribute takes the default. Trimming comes afterwards, so a dpi of
        // blanks alone ends up empty and is reported as a fault instead of becoming 203.
        auto attribute = [&](const char* name, const char* deflt) {
            std::string value;
            if (!xml_read_node_attrib(document_, node, name, &value) || value.empty())
                value = deflt;
            return QString::fromStdString(value).trimmed();
        };
        // The values are matched to the members of UsbModelSetting by position, so this order must
        // follow its declaration.
        UsbModelSetting model { attribute("vendorId", ""), attribute("productId", ""), attribute("name", ""),
            attribute("manufacturer", ""), attribute("dpi", "203"), attribute("printWidth", "104"),
            attribute("modelValue", "290") };
        // All faults of an entry are gathered before it is judged, which gives one line per model,
        // such as: Model2: vendorId="12", dpi="abc". The attributes not checked below are passed
        // on as read.
        QStringList faults;
        auto check = [&](bool good, const char* name, const QString& value) {
            if (!good)
                faults.append(QStringLiteral("%1=\"%2\"").arg(QLatin1String(name), value));
        };
        check(IsUsbId(model.vendorId), "vendorId", model.vendorId);
        check(IsUsbId(model.productId), "productId", model.productId);
        check(IsUsbModelDpi(model.dpi), "dpi", model.dpi);
        // A faulty entry does not end the search; the next number is still tried.
        if (faults.isEmpty())
            models.push_back(std::move(model));
        else if (faulty)
            faulty->append(QString::fromStdString(element) + QStringLiteral(": ") + faults.join(QStringLiteral(", ")));
    }
    return models;
}

// Returns the number of groups, empty ones included. With no value, no group or a null out it
// returns 0 and leaves out alone, so a result above 0 guarantees callers a front element.
int ConfigStore::GetTextList(const char* key, QStringList* out) const
{
    std::string value;
    TagList list;
    if (!ReadValue(key, &value))
        return 0;
    SplitTagList(value.c_str(), &list);
    if (list.empty() || !out)
        return 0;
    out->clear();
    for (const std::string& element : list)
        out->append(DecodeTextGroup(element));
    return static_cast<int>(list.size());
}

// Created at the first call; its destructor closes the document when the program ends.
ConfigStore& GlobalConfigStore()
{
    static ConfigStore store;
    return store;
}

void Cfg_Open(const QString& userName, const QString& filePath)
{
    GlobalConfigStore().Open(userName, filePath);
}
void Cfg_Close()
{
    GlobalConfigStore().Close();
}
QString Cfg_DefaultFilePath()
{
    return ProgramDataFile(QStringLiteral("Pellanor.xml"));
}
// Has to be called before Cfg_Open if the callback is to hear of a damaged file; until a callback
// is set, problems go to qWarning.
void Cfg_SetWriteFailureReport(ConfigWriteFailureReport report)
{
    GlobalConfigStore().SetWriteFailureReport(std::move(report));
}

void Cfg_SetLastOpenFile(const QString& path)
{
    GlobalConfigStore().SetLastOpenFile(path);
}
int Cfg_GetLastOpenFile(QStringList* out)
{
    return GlobalConfigStore().GetLastOpenFile(out);
}
int Cfg_GetPrinterKind(QStringList* out)
{
    return GlobalConfigStore().GetPrinterKind(out);
}
QString Cfg_GetUpgradeServer()
{
    return GlobalConfigStore().GetUpgradeServer();
}
void Cfg_SetUpgradeServer(const QString& address)
{
    GlobalConfigStore().SetUpgradeServer(address);
}
QStringList Cfg_GetUpgradeHttpHosts()
{
    return GlobalConfigStore().GetUpgradeHttpHosts();
}
void Cfg_SetUpgradeHttpHosts(const QStringList& hosts)
{
    GlobalConfigStore().SetUpgradeHttpHosts(hosts);
}
void Cfg_SetPrintWay(const QString& way)
{
    GlobalConfigStore().SetPrintWay(way);
}
void Cfg_GetPrintWay(QString* out)
{
    GlobalConfigStore().GetPrintWay(out);
}
QString Cfg_CachedPrintWay()
{
    return GlobalConfigStore().CachedPrintWay();
}
void Cfg_SetNetIP(unsigned value)
{
    GlobalConfigStore().SetNetIP(value);
}
unsigned Cfg_GetNetIP()
{
    return GlobalConfigStore().GetNetIP();
}

// Kept apart from the getter so that a key can have a setter alone, as CutterMode and CutterNum do
// below.
#define PELLANOR_CFG_SETTER(Name)                                                                                      \
    void Cfg_Set##Name(int value)                                                                                      \
    {                                                                                                                  \
        GlobalConfigStore().SetInt(ConfigKey::Name, value);                                                            \
    }
// Name becomes both part of the function name and the ConfigKey enumerator, so a misspelt key
// fails to compile.
#define PELLANOR_CFG_INT(Name)                                                                                         \
    int Cfg_Get##Name()                                                                                                \
    {                                                                                                                  \
        return GlobalConfigStore().GetInt(ConfigKey::Name);                                                            \
    }                                                                                                                  \
    PELLANOR_CFG_SETTER(Name)

PELLANOR_CFG_INT(Speed)
PELLANOR_CFG_INT(Density)
PELLANOR_CFG_INT(Gap)
PELLANOR_CFG_INT(DTNetIP1)
PELLANOR_CFG_INT(DTNetIP2)
PELLANOR_CFG_INT(DTNetIP3)
PELLANOR_CFG_INT(DTNetIP4)
PELLANOR_CFG_INT(DTNetPort)
PELLANOR_CFG_INT(PageType)
PELLANOR_CFG_INT(PrintMode1)
PELLANOR_CFG_INT(PrintShiftX)
PELLANOR_CFG_INT(PrintShiftY)
PELLANOR_CFG_INT(PageWidth)
PELLANOR_CFG_INT(PageHeight)
PELLANOR_CFG_INT(PageWidthPI)
PELLANOR_CFG_INT(PageHeightPI)
PELLANOR_CFG_INT(DPI)
PELLANOR_CFG_INT(Compress)
PELLANOR_CFG_INT(PagePI)
PELLANOR_CFG_INT(SerialNumber)
PELLANOR_CFG_INT(SaveSerialNumber)
PELLANOR_CFG_INT(SaveSameNumber)
PELLANOR_CFG_INT(SameNumber)
PELLANOR_CFG_INT(NetPort)
PELLANOR_CFG_INT(OutPaperSensor)
PELLANOR_CFG_INT(RunMode)
PELLANOR_CFG_SETTER(CutterMode)
PELLANOR_CFG_SETTER(CutterNum)

#undef PELLANOR_CFG_INT
#undef PELLANOR_CFG_SETTER

QString Cfg_GetOutPaperLock()
{
    return GlobalConfigStore().GetText(ConfigTextKey::OutPaperLock);
}
void Cfg_SetOutPaperLock(const QString& digest)
{
    GlobalConfigStore().SetText(ConfigTextKey::OutPaperLock, digest);
}
QString Cfg_GetParallelPort()
{
    // Gives "/dev/lp0" as long as no device, or an empty one, is stored.
    return GlobalConfigStore().GetText(ConfigTextKey::ParallelPort);
}
void Cfg_SetParallelPort(const QString& device)
{
    GlobalConfigStore().SetText(ConfigTextKey::ParallelPort, device);
}

} // namespace pellanor
