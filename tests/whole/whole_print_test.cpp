// Printing in the whole program as a user meets it: a label with a text, a
// Code 128 fed by a serial number and an EAN-13 fed by a CSV column is opened
// in the test build of the program and printed through the print command, the
// print dialog and the progress dialog, to a printer peer over loopback TCP,
// to the print file and over a pseudo-terminal serial line. The peer's bytes
// are decoded as a printer reads them and the barcodes of every label image
// read back with zxing-cpp. A label bound to database servers that never
// answer shows the progress of their reading, and a request to end the
// program then ends it.
#include "common/records/page_attrib_block.h"
#include "common/text/wide_field.h"
#include "model/label_model.h"
#include "model/label_stream.h"
#include "model/managers.h"
#include "model/xml/xml_label_file.h"
#include "platform/rowvane/rowvane.h"
#include "tests/model/model_test_support.h"
#include "tests/support/csv_connection.h"
#include "tests/support/database_fixtures.h"
#include "tests/support/peer_transports.h"
#include "tests/support/silent_server.h"
#include "tests/support/printer_language/printer_language.h"
#include "tests/whole/program_run.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <zint.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

namespace pl = pellanor::printer_language;
using pellanor::testing::Bytes;
using pellanor::testing::PrinterPeer;
using whole::Drive;
using whole::Run;
using whole::RunSettings;

constexpr int kFirstSerial = 260001;
// The EAN column of the CSV: twelve digits, the check digit left to the symbol.
const QStringList kEanColumn = { QStringLiteral("590123412345"), QStringLiteral("400638133393"),
    QStringLiteral("978020137962"), QStringLiteral("501234567890"), QStringLiteral("871234567890") };

QString WithCheckDigit(const QString& twelve)
{
    int sum = 0;
    for (int i = 0; i < twelve.size(); ++i)
        sum += twelve[i].digitValue() * (i % 2 ? 3 : 1);
    return twelve + QString::number((10 - sum % 10) % 10);
}

// The label file the tests print, beside its CSV file: a text, a Code 128 of
// a serial number from kFirstSerial, an EAN-13 of the CSV's EAN column; both
// barcodes drawn into the label's image.
QString WriteLabel(const QTemporaryDir& home)
{
    using namespace pellanor;
    const QString csv = home.filePath(QStringLiteral("items.csv"));
    QFile table(csv);
    if (!table.open(QIODevice::WriteOnly))
        return {};
    table.write("Name,EAN\n");
    for (int row = 0; row < kEanColumn.size(); ++row)
        table.write(QStringLiteral("item %1,%2\n").arg(row + 1).arg(kEanColumn[row]).toUtf8());
    table.close();

    CLabelModel label;
    label.SetPageAttrib(CPage().Attrib()); // 72 x 76 mm
    DbConnectionRecord items = pellanor::testing::CsvConnectionRecord(csv, QStringLiteral("items"));
    if (!pellanor::testing::OpenCsvConnection(items))
        return {};
    label.SetConnections({ items });
    CComponentManager* text = label.AddText(2, 1);
    model_test::SetSources(text, { model_test::ScreenSource(QStringLiteral("Pellanor 批次 7")) });
    label.UpdateContent(text);
    const auto addBarcode = [&label](float y, int symbology, const DataSource& source) {
        auto* barcode = static_cast<CCodebarManager*>(label.AddBarcode(4, y));
        barcode->Attrib()->Zint.symbology = symbology;
        barcode->Attrib()->BarWidth = 0.25f;
        barcode->SetPrintAsInstruct(0);
        barcode->GetDataSourceList() = { source };
        label.BindDatabaseSources(barcode);
        barcode->PushAttrib();
        label.UpdateContent(barcode);
    };
    addBarcode(10, BARCODE_CODE128, model_test::SerialSource(QString::number(kFirstSerial)));
    addBarcode(40, BARCODE_EANX, model_test::DatabaseSource(QStringLiteral("items"), QStringLiteral("EAN")));
    label.RefreshContents();
    const QString file = home.filePath(QStringLiteral("labels/serials.PVX"));
    QDir().mkpath(home.filePath(QStringLiteral("labels")));
    return WriteXmlContainer({ &label }, file) ? file : QString();
}

// A label whose Code 128 takes its content from the keyboard at print time
// (sample "SAMPLE", prompt "Lot"), drawn into the label's image.
QString WriteKeyboardLabel(const QTemporaryDir& home)
{
    using namespace pellanor;
    CLabelModel label;
    label.SetPageAttrib(CPage().Attrib());
    DataSource typed(DSKIND_KEYBOARD);
    WriteWideField(typed.Get<KeyboardStruct>()->Content, QStringLiteral("SAMPLE"));
    WriteWideField(typed.Get<KeyboardStruct>()->Prompt, QStringLiteral("Lot"));
    auto* barcode = static_cast<CCodebarManager*>(label.AddBarcode(4, 10));
    barcode->Attrib()->Zint.symbology = BARCODE_CODE128;
    barcode->Attrib()->BarWidth = 0.25f;
    barcode->SetPrintAsInstruct(0);
    barcode->GetDataSourceList() = { typed };
    barcode->PushAttrib();
    label.UpdateContent(barcode);
    label.RefreshContents();
    const QString file = home.filePath(QStringLiteral("labels/typed.PVX"));
    QDir().mkpath(home.filePath(QStringLiteral("labels")));
    return WriteXmlContainer({ &label }, file) ? file : QString();
}

// A printer on the loopback address that takes every connection the program
// opens, each served by a peer that reports the labels it prints.
class PrinterServer {
public:
    // hangUpAfterJob: the first connection hangs up after that many jobs (0: never).
    explicit PrinterServer(int hangUpAfterJob = 0) : m_hangUpAfterJob(hangUpAfterJob)
    {
        m_thread = std::thread([this] { Serve(); });
    }
    ~PrinterServer()
    {
        m_stop = true;
        m_thread.join();
    }
    quint16 Port() const { return m_listener.Port(); }
    // What each connection received so far, in the order they came.
    std::vector<Bytes> Received() const
    {
        std::lock_guard lock(m_mutex);
        std::vector<Bytes> received;
        for (const auto& peer : m_peers)
            received.push_back(peer->Received());
        return received;
    }

private:
    void Serve()
    {
        while (!m_stop) {
            std::unique_ptr<pellanor::testing::PeerLink> link = m_listener.Accept(std::chrono::milliseconds(100));
            if (!link)
                continue;
            std::lock_guard lock(m_mutex);
            const int hangUp = m_peers.empty() ? m_hangUpAfterJob : 0;
            m_peers.push_back(std::make_unique<PrinterPeer>(std::move(link), [hangUp](PrinterPeer& peer) {
                peer.ReportPrintedLabels(true);
                peer.HangUpAfterJob(hangUp);
            }));
        }
    }

    pellanor::testing::TcpListener m_listener;
    const int m_hangUpAfterJob;
    mutable std::mutex m_mutex;
    std::vector<std::unique_ptr<PrinterPeer>> m_peers;
    std::atomic<bool> m_stop { false };
    std::thread m_thread;
};

// One printed job as the printer read it: its print line's counts and what
// zxing-cpp reads of its image.
struct PrintedLabel {
    int sets = 0;
    int copies = 0;
    QString code128;
    QString ean13;
};

// What zxing-cpp reads of one symbology in the image ("" for nothing).
QString ReadBarcode(const pl::Image& image, const char* format, const QTemporaryDir& scratch)
{
    constexpr int kBorder = 16;
    const int width = image.bytesPerRow * 8 + 2 * kBorder;
    const int height = image.rowCount + 2 * kBorder;
    QByteArray grey(width * height, char(255));
    for (int y = 0; y < image.rowCount; ++y)
        for (int x = 0; x < image.bytesPerRow * 8; ++x)
            if (image.Black(x, y))
                grey[(y + kBorder) * width + x + kBorder] = 0;
    const QString path = scratch.filePath(QStringLiteral("label.pgm"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write(QStringLiteral("P5 %1 %2 255\n").arg(width).arg(height).toLatin1() + grey);
    file.close();
    QProcess decoder;
    decoder.start(QStringLiteral(ZXING_DECODE_PATH), { path, QString::fromLatin1(format) });
    if (!decoder.waitForFinished(60000) || decoder.exitStatus() != QProcess::NormalExit || decoder.exitCode() != 0)
        return {};
    return QString::fromUtf8(decoder.readAllStandardOutput().split('\n').value(0));
}

std::vector<PrintedLabel> ReadJobs(const Bytes& received)
{
    QTemporaryDir scratch;
    const pl::Stream stream = pl::Decode(std::span<const std::uint8_t>(received));
    std::vector<PrintedLabel> labels;
    for (const pl::Job& job : pl::SplitJobs(stream.items)) {
        PrintedLabel label { job.sets, job.copies, {}, {} };
        if (job.images.size() == 1) {
            label.code128 = ReadBarcode(job.images[0], "Code128", scratch);
            label.ean13 = ReadBarcode(job.images[0], "EAN13", scratch);
        }
        labels.push_back(label);
    }
    return labels;
}

// The jobs the test expects: records from `record` (0 the first CSV row) with
// serials from `serial`, `copies` labels each.
std::vector<PrintedLabel> Expected(int serial, int record, int records, int copies)
{
    std::vector<PrintedLabel> labels;
    for (int i = 0; i < records; ++i)
        labels.push_back({ 1, copies, QString::number(serial + i), WithCheckDigit(kEanColumn.value(record + i)) });
    return labels;
}

QString Describe(const std::vector<PrintedLabel>& labels)
{
    QStringList lines;
    for (const PrintedLabel& label : labels)
        lines << QStringLiteral("PRINT %1,%2 [%3] [%4]")
                     .arg(label.sets)
                     .arg(label.copies)
                     .arg(label.code128, label.ean13);
    return lines.join(u'\n');
}

bool Same(const std::vector<PrintedLabel>& a, const std::vector<PrintedLabel>& b)
{
    return Describe(a) == Describe(b);
}

// A run of the print path in the language of the test's row, whose screens
// land in <build>/screenshots/whole-<zh|en>-<name>-print-<nn>-<step>.png.
RunSettings PrintRun(const QString& name, const QString& way, int times = 1)
{
    QFETCH(QString, locale);
    QFETCH(QString, language);
    RunSettings settings;
    settings.locale = locale;
    QDir().mkpath(QStringLiteral(SCREENSHOT_DIR));
    settings.shots = QDir(QStringLiteral(SCREENSHOT_DIR)).filePath(QStringLiteral("whole-%1-%2").arg(language, name));
    settings.extra.insert(QStringLiteral("PELLANOR_PRINT_WAY"), way);
    settings.extra.insert(QStringLiteral("PELLANOR_PRINT_TIMES"), QString::number(times));
    return settings;
}

QString TcpWay(const PrinterServer& server)
{
    return QStringLiteral("tcp:127.0.0.1:%1").arg(server.Port());
}

QByteArray Contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray ToByteArray(const Bytes& bytes)
{
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}

// The bytes without the lines only a printer connection gets: the interface
// announcement of a network connection and the barcode contents for the
// printer's check.
QByteArray WithoutConnectionLines(const QByteArray& bytes)
{
    const pl::Stream stream = pl::Decode(bytes.toStdString());
    QByteArray kept;
    for (size_t i = 0; i < stream.items.size(); ++i) {
        const pl::Item& item = stream.items[i];
        const size_t end = i + 1 < stream.items.size() ? stream.items[i + 1].offset : size_t(bytes.size());
        const bool connectionOnly = item.kind == pl::Item::Kind::Line
            && (item.line.rfind("DIAGNOSTIC INTERFACE ", 0) == 0
                || item.line.rfind("DIAGNOSTIC SET 404 CODECONTENT ", 0) == 0);
        if (!connectionOnly)
            kept += bytes.mid(qsizetype(item.offset), qsizetype(end - item.offset));
    }
    return kept;
}

class WholePrintTest : public QObject {
    Q_OBJECT
private slots:
    void printsOverTcpAndContinuesTheSerials_data() { Languages(); }
    void printsOverTcpAndContinuesTheSerials();
    void printFileAndSerialLineGetTheBytesOfTcp_data() { Languages(); }
    void printFileAndSerialLineGetTheBytesOfTcp();
    void printerThatHangsUpLosesAndRepeatsNoLabel_data();
    void printerThatHangsUpLosesAndRepeatsNoLabel();
    void keyboardDataIsAskedBeforeEachPage_data();
    void keyboardDataIsAskedBeforeEachPage();
    void terminateWhileTheDatabasesLoadEndsTheProgram_data();
    void terminateWhileTheDatabasesLoadEndsTheProgram();
    void propertiesOfATextWhoseSourceWasNotReadReadOnlyWhenAsked_data();
    void propertiesOfATextWhoseSourceWasNotReadReadOnlyWhenAsked();

private:
    static void Languages()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("language");
        QTest::newRow("Chinese") << QStringLiteral("zh_CN.UTF-8") << QStringLiteral("zh");
        QTest::newRow("English") << QStringLiteral("en_US.UTF-8") << QStringLiteral("en");
    }
};

// Two prints of 3 records x 2 copies in one run: each reaches the end of its
// progress dialog, leaves the label modified, and the second goes on from
// the serial number after the first one's last.
void WholePrintTest::printsOverTcpAndContinuesTheSerials()
{
    QTemporaryDir home;
    const QString file = WriteLabel(home);
    QVERIFY(!file.isEmpty());
    PrinterServer printer;
    const Run run
        = Drive(home, QStringLiteral("print"), { file }, {}, PrintRun(QStringLiteral("tcp"), TcpWay(printer), 2));
    QVERIFY2(run.exitCode == 0, qPrintable(run.output + run.errors));
    QCOMPARE(run.output.count(QStringLiteral("modified 1")), 2);
    QCOMPARE(run.output.count(QStringLiteral("progress: ")), 2);
    QVERIFY2(!run.output.contains(QStringLiteral("told: ")), qPrintable(run.output)); // no failure on the way

    const std::vector<Bytes> received = printer.Received();
    QCOMPARE(received.size(), size_t(2));
    const std::vector<PrintedLabel> first = ReadJobs(received[0]);
    const std::vector<PrintedLabel> second = ReadJobs(received[1]);
    QVERIFY2(Same(first, Expected(kFirstSerial, 0, 3, 2)), qPrintable(Describe(first)));
    // The database rows start again at the dialog's start row (1).
    QVERIFY2(Same(second, Expected(kFirstSerial + 3, 0, 3, 2)), qPrintable(Describe(second)));
}

// The same label file printed (3 x 2) over TCP, to the print file and over
// a serial line, each from the same state: the same labels, and the same
// bytes apart from the lines only a connection gets.
void WholePrintTest::printFileAndSerialLineGetTheBytesOfTcp()
{
    QTemporaryDir tcpHome;
    const QString tcpLabel = WriteLabel(tcpHome);
    QVERIFY(!tcpLabel.isEmpty());
    PrinterServer printer;
    const Run overTcp = Drive(
        tcpHome, QStringLiteral("print"), { tcpLabel }, {}, PrintRun(QStringLiteral("tcp-once"), TcpWay(printer)));
    QVERIFY2(overTcp.exitCode == 0, qPrintable(overTcp.output + overTcp.errors));
    QCOMPARE(printer.Received().size(), size_t(1));
    const Bytes tcpBytes = printer.Received()[0];
    QVERIFY2(Same(ReadJobs(tcpBytes), Expected(kFirstSerial, 0, 3, 2)), qPrintable(Describe(ReadJobs(tcpBytes))));

    QTemporaryDir fileHome;
    const QString fileLabel = WriteLabel(fileHome);
    QVERIFY(!fileLabel.isEmpty());
    const Run toFile = Drive(
        fileHome, QStringLiteral("print"), { fileLabel }, {}, PrintRun(QStringLiteral("file"), QStringLiteral("file")));
    QVERIFY2(toFile.exitCode == 0, qPrintable(toFile.output + toFile.errors));
    const QString printFile = fileHome.filePath(QStringLiteral("print.prn"));
    QVERIFY2(toFile.output.contains(QDir::toNativeSeparators(printFile)), qPrintable(toFile.output));
    const QByteArray inFile = Contents(printFile);
    QCOMPARE(inFile, WithoutConnectionLines(ToByteArray(tcpBytes)));

    QTemporaryDir serialHome;
    const QString serialLabel = WriteLabel(serialHome);
    QVERIFY(!serialLabel.isEmpty());
    pellanor::testing::PseudoTerminal line;
    PrinterPeer serialPrinter(line.TakeMasterLink(), PrinterPeer::Jobs::Report);
    constexpr int kPort = 57;
    RunSettings serial = PrintRun(QStringLiteral("serial"), QStringLiteral("serial:%1").arg(kPort));
    serial.extra.insert(QStringLiteral("PORTLINQ_COM%1").arg(kPort), QString::fromStdString(line.slavePath));
    const Run overSerial = Drive(serialHome, QStringLiteral("print"), { serialLabel }, {}, serial);
    QVERIFY2(overSerial.exitCode == 0, qPrintable(overSerial.output + overSerial.errors));
    QCOMPARE(WithoutConnectionLines(ToByteArray(serialPrinter.Received())), inFile);
}

void WholePrintTest::printerThatHangsUpLosesAndRepeatsNoLabel_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("closeUnderMessage"); // PELLANOR_PRINT_CLOSE_UNDER_MESSAGE
    QTest::newRow("Chinese") << QStringLiteral("zh_CN.UTF-8") << QStringLiteral("zh") << QString();
    QTest::newRow("English") << QStringLiteral("en_US.UTF-8") << QStringLiteral("en") << QString();
    QTest::newRow("English, Escape under the message")
        << QStringLiteral("en_US.UTF-8") << QStringLiteral("en") << QStringLiteral("escape");
    QTest::newRow("Chinese, closed under the message")
        << QStringLiteral("zh_CN.UTF-8") << QStringLiteral("zh") << QStringLiteral("close");
}

// The printer hangs up after the second of three records: the user is told
// and the program goes on, also when the progress dialog is closed while the
// message is up (the message stays to be read); the label, saved, goes on
// from the first label the printer did not report printed, so the next run
// neither loses one nor prints one twice.
void WholePrintTest::printerThatHangsUpLosesAndRepeatsNoLabel()
{
    QFETCH(QString, closeUnderMessage);
    QTemporaryDir home;
    const QString file = WriteLabel(home);
    QVERIFY(!file.isEmpty());
    PrinterServer printer(2);
    RunSettings hangUp = PrintRun(QStringLiteral("hang-up%1").arg(closeUnderMessage), TcpWay(printer));
    hangUp.extra.insert(QStringLiteral("PELLANOR_PRINT_CLOSE_UNDER_MESSAGE"), closeUnderMessage);
    const Run lost = Drive(home, QStringLiteral("print"), { file }, {}, hangUp);
    QVERIFY2(lost.exitCode == 0, qPrintable(lost.output + lost.errors));
    QCOMPARE(lost.output.contains(QStringLiteral("progress closed under the message")), !closeUnderMessage.isEmpty());
    // The message counts the labels the printer reported (two records of
    // two), and names the database record to go on from.
    const QStringList told = lost.output.section(QStringLiteral("told: "), 1).split(u'\n');
    QVERIFY2(told.value(0).contains(QStringLiteral(" 4 ")), qPrintable(lost.output));
    const QString startRow = QRegularExpression(QStringLiteral("\\d+")).match(told.value(1)).captured();
    QVERIFY2(startRow == QStringLiteral("3"), qPrintable(lost.output));
    QVERIFY2(lost.output.contains(QStringLiteral("modified 1")), qPrintable(lost.output));
    QVERIFY2(lost.output.contains(QStringLiteral("asked: ")), qPrintable(lost.output));
    const std::vector<PrintedLabel> reported = ReadJobs(printer.Received().at(0));
    QVERIFY2(reported.size() >= 2, qPrintable(Describe(reported)));
    QVERIFY2(Same({ reported[0], reported[1] }, Expected(kFirstSerial, 0, 2, 2)), qPrintable(Describe(reported)));

    // The next run prints the record left, from the row the message named.
    RunSettings rest = PrintRun(QStringLiteral("after-hang-up"), TcpWay(printer));
    rest.extra.insert(QStringLiteral("PELLANOR_PRINT_COUNTS"), QStringLiteral("1x2"));
    rest.extra.insert(QStringLiteral("PELLANOR_PRINT_START_ROW"), startRow);
    const Run next = Drive(home, QStringLiteral("print"), { file }, {}, rest);
    QVERIFY2(next.exitCode == 0, qPrintable(next.output + next.errors));
    QCOMPARE(printer.Received().size(), size_t(2));
    const std::vector<PrintedLabel> printedNext = ReadJobs(printer.Received()[1]);
    QVERIFY2(Same(printedNext, Expected(kFirstSerial + 2, 2, 1, 2)), qPrintable(Describe(printedNext)));
}

void WholePrintTest::keyboardDataIsAskedBeforeEachPage_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("printed");
    QTest::addColumn<QStringList>("shown");
    QTest::newRow("Chinese, three pages")
        << QStringLiteral("zh_CN.UTF-8") << QStringLiteral("zh") << QStringLiteral("A1;B2;C3")
        << QStringList { "A1", "B2", "C3" } << QStringList { "SAMPLE", "A1", "B2" };
    QTest::newRow("English, three pages")
        << QStringLiteral("en_US.UTF-8") << QStringLiteral("en") << QStringLiteral("A1;B2;C3")
        << QStringList { "A1", "B2", "C3" } << QStringList { "SAMPLE", "A1", "B2" };
    // Cancel before the second page: the job ends there; nothing more is sent.
    QTest::newRow("English, cancelled") << QStringLiteral("en_US.UTF-8") << QStringLiteral("en")
                                        << QStringLiteral("D4;cancel") << QStringList { "D4" }
                                        << QStringList { "SAMPLE", "D4" };
}

// A label fed by keyboard data printed three times: before each page the
// question shows the value last typed, and what the printer receives is the
// value typed for that page, never the sample.
void WholePrintTest::keyboardDataIsAskedBeforeEachPage()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, printed);
    QFETCH(QStringList, shown);
    QTemporaryDir home;
    const QString file = WriteKeyboardLabel(home);
    QVERIFY(!file.isEmpty());
    PrinterServer printer;
    RunSettings settings = PrintRun(QStringLiteral("typed"), TcpWay(printer));
    settings.extra.insert(QStringLiteral("PELLANOR_PRINT_COUNTS"), QStringLiteral("3x1"));
    settings.extra.insert(QStringLiteral("PELLANOR_PRINT_TYPED"), typed);
    const Run run = Drive(home, QStringLiteral("print"), { file }, {}, settings);
    QVERIFY2(run.exitCode == 0, qPrintable(run.output + run.errors));
    QVERIFY2(!run.output.contains(QStringLiteral("told: ")), qPrintable(run.output));
    QStringList asked;
    for (const QString& line : run.output.split(u'\n'))
        if (line.startsWith(QStringLiteral("asked for: Lot = ")))
            asked << line.mid(17);
    QCOMPARE(asked, shown);

    QCOMPARE(printer.Received().size(), size_t(1));
    const std::vector<PrintedLabel> jobs = ReadJobs(printer.Received()[0]);
    QStringList read;
    for (const PrintedLabel& label : jobs)
        read << label.code128;
    QCOMPARE(read, printed);
    // The barcode content the printer checks is the typed value too.
    QStringList contents;
    for (const pl::Item& item : pl::Decode(std::span<const std::uint8_t>(printer.Received()[0])).items)
        if (item.kind == pl::Item::Kind::Line && item.line.rfind("DIAGNOSTIC SET 404 CODECONTENT ", 0) == 0)
            contents << QString::fromStdString(item.line.substr(31));
    QCOMPARE(contents, printed);
}

} // namespace

QTEST_MAIN(WholePrintTest)
#include "whole_print_test.moc"

// A label whose connections name database servers that take connections and
// never answer, opened as the program's argument over a last file that
// opened before: the program shows the progress of their reading, and a
// request to end the program (SIGTERM, or the main window's close box, which
// the progress dialog blocks) then cancels it and ends the program. The label
// did not open, so the next start opens the last file as before.
void WholePrintTest::terminateWhileTheDatabasesLoadEndsTheProgram_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("request");
    QTest::newRow("SIGTERM") << QStringLiteral("terminate-loading") << QStringLiteral("terminating");
    QTest::newRow("close box") << QStringLiteral("close-box-loading") << QStringLiteral("closing");
}

void WholePrintTest::terminateWhileTheDatabasesLoadEndsTheProgram()
{
    using namespace pellanor;
    QFETCH(QString, path);
    QFETCH(QString, request);
    if (!pellanor::testing::UseOwnDriverList())
        QSKIP("the ODBC drivers are not installed");
    // Listening without ever accepting: the system completes each connection
    // and nothing answers it.
    const int silent = socket(AF_INET, SOCK_STREAM, 0);
    const auto closeSilent = qScopeGuard([silent] { close(silent); });
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    QVERIFY(bind(silent, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && listen(silent, 16) == 0
        && getsockname(silent, reinterpret_cast<sockaddr*>(&address), &length) == 0);

    QTemporaryDir home;
    QDir().mkpath(home.filePath(QStringLiteral("labels")));
    CLabelModel plain;
    const QString lastFile = home.filePath(QStringLiteral("labels/plain.PVB"));
    QCOMPARE(SaveLabelFile(plain, lastFile), 0);
    const Run before = Drive(home, QStringLiteral("check"), { lastFile });
    QVERIFY2(before.output.contains(QStringLiteral("opened ") + lastFile), qPrintable(before.output + before.errors));

    CLabelModel label;
    std::vector<DbConnectionRecord> connections;
    for (const QString& name : { QStringLiteral("stock"), QStringLiteral("prices"), QStringLiteral("orders") }) {
        DbConnectionRecord connection = NewDbConnectionRecord();
        connection.DbType = DbKindOdbc;
        WriteWideField(connection.DbAlias, name);
        WriteWideField(connection.Source,
            QStringLiteral("DRIVER={PostgreSQL Unicode};SERVER=127.0.0.1;PORT=%1;DATABASE=%2;UID=u")
                .arg(ntohs(address.sin_port))
                .arg(name));
        WriteWideField(connection.UsedTables, QStringLiteral("items;"));
        connections.push_back(connection);
    }
    label.SetConnections(connections);
    const QString file = home.filePath(QStringLiteral("labels/silent.PVB"));
    QCOMPARE(SaveLabelFile(label, file), 0);

    const Run run = Drive(home, path, { file });
    QVERIFY2(run.output.contains(request), qPrintable(run.output + run.errors));
    QVERIFY2(run.exitCode == 0, qPrintable(run.output + run.errors));

    const Run next = Drive(home, QStringLiteral("check"), {});
    QVERIFY2(next.exitCode == 0, qPrintable(next.output + next.errors));
    QVERIFY2(next.output.contains(QStringLiteral("opened ") + lastFile), qPrintable(next.output + next.errors));
}

void WholePrintTest::propertiesOfATextWhoseSourceWasNotReadReadOnlyWhenAsked_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<bool>("cancelled");
    QTest::newRow("failed, Chinese") << QStringLiteral("zh_CN.UTF-8") << false;
    QTest::newRow("failed, English") << QStringLiteral("en_US.UTF-8") << false;
    QTest::newRow("cancelled, Chinese") << QStringLiteral("zh_CN.UTF-8") << true;
    QTest::newRow("cancelled, English") << QStringLiteral("en_US.UTF-8") << true;
}

// A label whose connection could not be read as it opened: its reading
// failed (the text file named is a folder), or was cancelled (a database
// server that never answers). Enter on its text opens the properties at
// once, without reading the connection: the data source page keeps the
// text's field and says why there are no others. Read again reads it under
// the reading dialog: the repaired file gives its fields and sample; the
// server's reading, cancelled again, leaves the page as it was.
void WholePrintTest::propertiesOfATextWhoseSourceWasNotReadReadOnlyWhenAsked()
{
    using namespace pellanor;
    QFETCH(QString, locale);
    QFETCH(bool, cancelled);
    if (cancelled && !pellanor::testing::UseOwnDriverList())
        QSKIP("the ODBC drivers are not installed");
    QTemporaryDir home;
    QDir().mkpath(home.filePath(QStringLiteral("labels")));
    const QString folder = home.filePath(QStringLiteral("items.csv"));
    const auto server = std::make_unique<pellanor::testing::SilentServer>();
    DbConnectionRecord connection;
    if (cancelled) {
        connection = NewDbConnectionRecord();
        connection.DbType = DbKindOdbc;
        WriteWideField(connection.DbAlias, QStringLiteral("items"));
        WriteWideField(connection.Source,
            QStringLiteral("DRIVER={PostgreSQL Unicode};SERVER=127.0.0.1;PORT=%1;DATABASE=stock;UID=u")
                .arg(server->Port()));
        WriteWideField(connection.UsedTables, QStringLiteral("items;"));
    } else {
        QVERIFY(QDir().mkpath(folder));
        connection = pellanor::testing::CsvConnectionRecord(folder, QStringLiteral("items"));
    }
    CLabelModel label;
    label.SetPageAttrib(CPage().Attrib());
    label.SetConnections({ connection });
    CComponentManager* text = label.AddText(4, 10);
    model_test::SetSources(text, { model_test::DatabaseSource(QStringLiteral("items"), QStringLiteral("Qty")) });
    label.BindDatabaseSources(text);
    text->PushAttrib();
    const QString file = home.filePath(QStringLiteral("labels/unread.PVB"));
    QCOMPARE(SaveLabelFile(label, file), 0);

    RunSettings settings;
    settings.locale = locale;
    QDir().mkpath(QStringLiteral(SCREENSHOT_DIR));
    settings.shots = QStringLiteral(SCREENSHOT_DIR "/whole-%1-%2")
                         .arg(locale.left(2), cancelled ? QStringLiteral("cancelled") : QStringLiteral("failed"));
    if (!cancelled) {
        settings.extra.insert(QStringLiteral("PELLANOR_DRIVE_CSV"), folder);
        settings.extra.insert(QStringLiteral("PELLANOR_DRIVE_TABLE"), QStringLiteral("Name,Qty\nbolt,3\n"));
    }
    const Run run = Drive(home, QStringLiteral("unread-source"), { file }, {}, settings);
    const QString said = run.output + run.errors;
    QVERIFY2(run.exitCode == 0, qPrintable(said));
    QCOMPARE(run.output.contains(QStringLiteral("reading cancelled\n")), cancelled);
    QVERIFY2(run.output.contains(QStringLiteral("at open: ")), qPrintable(said));
    // Shown without a reading: the text's own field, the reason, no sample.
    const QRegularExpression unread(QStringLiteral("fields: Qty\nread: no\nunread: [^\n]+\nsample: \n"));
    QVERIFY2(run.output.contains(unread), qPrintable(said));
    if (cancelled) {
        QVERIFY2(run.output.contains(QStringLiteral("reading again cancelled\n")), qPrintable(said));
        QCOMPARE(run.output.count(unread), 2);
    } else {
        QVERIFY2(run.output.contains(QStringLiteral("fields: Name,Qty\nread: yes\nunread: \nsample: 3\n")),
            qPrintable(said));
    }
}
