#pragma once
// The user's settings: the file "Pellanor.xml", one set of keys per user
// below <Pellanor><User><name>. Every setter writes the file at once; every
// getter reads the value it holds or the key's built-in default. Qt Core only.
#include "platform/markwen/markwen.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <string>
#include <vector>

namespace pellanor {

// The integer keys, each with its key text and default.
enum class ConfigKey {
    Speed,
    Density,
    Gap,
    DTNetIP1,
    DTNetIP2,
    DTNetIP3,
    DTNetIP4,
    DTNetPort,
    PageType,
    PrintMode1,
    PrintShiftX,
    PrintShiftY,
    PageWidth,
    PageHeight,
    PageWidthPI,
    PageHeightPI,
    DPI,
    Compress,
    PagePI,
    SerialNumber,
    SaveSerialNumber,
    SaveSameNumber,
    SameNumber,
    NetPort,
    OutPaperSensor,
    CutterMode,
    CutterNum,
    RunMode,
};

// The text keys, each with its key text and default.
enum class ConfigTextKey {
    // The out-of-paper lock: a salted PBKDF2 digest of the lower-case
    // password, "pbkdf2-sha256$<iterations>$<salt hex>$<key hex>".
    OutPaperLock,
    // The parallel port device that files are sent to.
    ParallelPort,
};

// Called when the settings file could not be written, with its path and the
// reason: the value stays in effect for this session; the file keeps its
// previous contents. Also called by Open when something is at the path that
// cannot be read or parsed: it is then renamed to "<path>.damaged" (or, when
// a copy kept before holds that name, "<path>.damaged.2", ".3" and so on;
// none is ever replaced) and the store starts afresh; when even the rename
// fails, it is left alone and this
// session's settings are kept in memory only. Only a path where nothing
// exists starts afresh without a word.
// One USB printer model, as the user lists it in the settings file below
// <UsbModels>, one element each, <Model1>, <Model2> and on (the list ends at
// the first number missing), its values in attributes:
//   <Model1 vendorId="1A2B" productId="0C3D" name="LP-200" manufacturer="Maker"
//           dpi="203" printWidth="104" modelValue="290"/>
// The ids are four hexadecimal digits, either case, compared as numbers; dpi
// is one of 200, 203, 300 and 600; printWidth (millimetres) and modelValue are
// decimal. dpi, printWidth and modelValue default to 203, 104 and 290.
struct UsbModelSetting {
    QString vendorId;
    QString productId;
    QString name;
    QString manufacturer;
    QString dpi;
    QString printWidth;
    QString modelValue;
};

using ConfigWriteFailureReport = std::function<void(const QString& filePath, const QString& reason)>;

class ConfigStore {
public:
    ConfigStore() = default;
    ~ConfigStore();
    ConfigStore(const ConfigStore&) = delete;
    ConfigStore& operator=(const ConfigStore&) = delete;

    // Opens the file (a missing file is no error: the first setter creates
    // it) for the keys of userName, and caches the print way. Temporary
    // copies left beside the file by an interrupted save are removed once stale.
    void Open(const QString& userName, const QString& filePath);
    void Close();
    bool IsOpen() const { return document_ != 0; }
    // The settings file given to Open.
    QString FilePath() const { return filePath_; }

    // The document path of a key text: its "<?>" replaced by the user tag.
    std::string MakePath(const char* key) const;

    int GetInt(ConfigKey key) const;
    void SetInt(ConfigKey key, int value);

    unsigned GetNetIP() const;
    void SetNetIP(unsigned value);

    // The key's text, or its default when the key is missing or empty.
    QString GetText(ConfigTextKey key) const;
    void SetText(ConfigTextKey key, const QString& text);

    // Missing key or no group: out stays as it was.
    void GetPrintWay(QString* out) const;
    // Also updates the cached print way.
    void SetPrintWay(const QString& way);
    // The print way read at Open, or set since.
    QString CachedPrintWay() const { return printWay_; }
    void SetCachedPrintWay(const QString& way) { printWay_ = way; }

    void SetLastOpenFile(const QString& path);
    // The groups of the value, in order, and their count; 0 and out as it
    // was when the key is missing or holds no group.
    int GetLastOpenFile(QStringList* out) const;
    int GetPrinterKind(QStringList* out) const;

    // The printer maker's download server for online firmware upgrades
    // ("https://host[:port]"), empty when none is set; and the hosts that may
    // be reached over plain http (every other address must be https).
    QString GetUpgradeServer() const;
    void SetUpgradeServer(const QString& address);
    QStringList GetUpgradeHttpHosts() const;
    void SetUpgradeHttpHosts(const QStringList& hosts);

    // The USB printer models listed in the file that can be used, in order.
    // A model is left out when its vendor or product id is not four
    // hexadecimal digits or its dpi is not a resolution page setup offers
    // (IsPrinterResolution); faulty, when given, then gets one line naming
    // it and its faulty values: Model2: vendorId="1", dpi="3OO".
    std::vector<UsbModelSetting> GetUsbModels(QStringList* faulty = nullptr) const;

    // The first failed write after a good one is reported; later ones are
    // not repeated until a write succeeds again. Without a report function a
    // warning goes to the log.
    void SetWriteFailureReport(ConfigWriteFailureReport report) { report_ = std::move(report); }

private:
    bool ReadValue(const char* key, std::string* value) const;
    void WriteValue(const char* key, const std::string& text);
    int GetTextList(const char* key, QStringList* out) const;
    void SetDamagedFileAside(const std::string& readError);
    void Report(const QString& reason) const;

    XmlDoc document_ = 0;
    std::string userTag_;
    QString filePath_;
    QString printWay_;
    bool failureReported_ = false;
    bool memoryOnly_ = false; // the unreadable file could not be set aside
    ConfigWriteFailureReport report_;
};

// Text values are stored as one group each. '%', '<' and '>' inside a text
// are written as %25, %3C and %3E so that a path holding them reads back the
// same; other characters are stored as they are (UTF-8).
std::string EncodeTextGroup(const QString& text);
QString DecodeTextGroup(const std::string& group);

// The store of the program, and the free functions that work on it.
ConfigStore& GlobalConfigStore();

void Cfg_Open(const QString& userName, const QString& filePath);
void Cfg_Close();
// "Pellanor.xml" in the program's data folder.
QString Cfg_DefaultFilePath();
void Cfg_SetWriteFailureReport(ConfigWriteFailureReport report);

void Cfg_SetLastOpenFile(const QString& path);
int Cfg_GetLastOpenFile(QStringList* out);
int Cfg_GetPrinterKind(QStringList* out);
void Cfg_SetPrintWay(const QString& way);
void Cfg_GetPrintWay(QString* out);
QString Cfg_CachedPrintWay();
void Cfg_SetNetIP(unsigned value);
unsigned Cfg_GetNetIP();
QString Cfg_GetUpgradeServer();
void Cfg_SetUpgradeServer(const QString& address);
QStringList Cfg_GetUpgradeHttpHosts();
void Cfg_SetUpgradeHttpHosts(const QStringList& hosts);

int Cfg_GetSpeed();
void Cfg_SetSpeed(int value);
int Cfg_GetDensity();
void Cfg_SetDensity(int value);
int Cfg_GetGap();
void Cfg_SetGap(int value);
int Cfg_GetDTNetIP1();
void Cfg_SetDTNetIP1(int value);
int Cfg_GetDTNetIP2();
void Cfg_SetDTNetIP2(int value);
int Cfg_GetDTNetIP3();
void Cfg_SetDTNetIP3(int value);
int Cfg_GetDTNetIP4();
void Cfg_SetDTNetIP4(int value);
int Cfg_GetDTNetPort();
void Cfg_SetDTNetPort(int value);
int Cfg_GetPageType();
void Cfg_SetPageType(int value);
int Cfg_GetPrintMode1();
void Cfg_SetPrintMode1(int value);
int Cfg_GetPrintShiftX();
void Cfg_SetPrintShiftX(int value);
int Cfg_GetPrintShiftY();
void Cfg_SetPrintShiftY(int value);
int Cfg_GetPageWidth();
void Cfg_SetPageWidth(int value);
int Cfg_GetPageHeight();
void Cfg_SetPageHeight(int value);
int Cfg_GetPageWidthPI();
void Cfg_SetPageWidthPI(int value);
int Cfg_GetPageHeightPI();
void Cfg_SetPageHeightPI(int value);
int Cfg_GetDPI();
void Cfg_SetDPI(int value);
int Cfg_GetCompress();
void Cfg_SetCompress(int value);
int Cfg_GetPagePI();
void Cfg_SetPagePI(int value);
int Cfg_GetSerialNumber();
void Cfg_SetSerialNumber(int value);
int Cfg_GetSaveSerialNumber();
void Cfg_SetSaveSerialNumber(int value);
int Cfg_GetSaveSameNumber();
void Cfg_SetSaveSameNumber(int value);
int Cfg_GetSameNumber();
void Cfg_SetSameNumber(int value);
int Cfg_GetNetPort();
void Cfg_SetNetPort(int value);
int Cfg_GetOutPaperSensor();
void Cfg_SetOutPaperSensor(int value);
int Cfg_GetRunMode();
void Cfg_SetRunMode(int value);
void Cfg_SetCutterMode(int value);
void Cfg_SetCutterNum(int value);

QString Cfg_GetOutPaperLock();
void Cfg_SetOutPaperLock(const QString& digest);
QString Cfg_GetParallelPort();
void Cfg_SetParallelPort(const QString& device);

} // namespace pellanor
