// Binding of the printer communication library against stand-ins of it: every
// name resolves, a missing export or library leaves only what is missing
// empty, and callbacks from the library's threads reach a receiver on the
// user-interface thread, or nobody once the receiver is gone.
#include "platform/vocabra/vocabra.h"
#include "printing/job/portlinq_binding.h"
#include "printing/job/portlinq_callbacks.h"

#include <QCoreApplication>
#include <QLibrary>
#include <QTemporaryDir>
#include <QThread>
#include <QFile>

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

namespace {

// Tests here either look at the table of entry points or at what a callback delivers. The table
// tests load a library with LoadFrom or LoadPortlinq and check which entries are null. The
// callback tests let a callback post its report, often from another thread, check that nothing has
// arrived yet, and then call DrainQueuedCalls so that the deliveries run on the test's own thread.
// LoadPortlinq sets the globals g_hPortlinq and g_PortlinqEntryPoints, so a test that reads them
// calls it first; the others keep a table of their own.
const QString kEveryName[] = { "QVZ_FindActiveSerialPort", "QVZ_FindActiveUsb", "QVZ_EndFindActiveUsb", "QVZ_OpenUsb",
    "QVZ_OpenUsbEx", "QVZ_CloseUsb", "QVZ_CloseDevice", "QVZ_OpenNet", "QVZ_CloseNet", "QVZ_OpenCom", "QVZ_SendCmd",
    "QVZ_SendBuffer", "QVZ_Delete", "QVZ_CheckUsbLink", "QVZ_Download", "QVZ_DownloadEx" };

// Loads a library under a test folder; null when it does not load. Like the
// program's, it stays loaded.
QLibrary* LoadFrom(const QString& folder)
{
    // Owns the QLibrary objects, so the raw pointers handed out stay valid from test to test, also
    // when the vector grows. Each successful call adds an object, even for a folder loaded before.
    static std::vector<std::unique_ptr<QLibrary>> loaded;
    auto library = std::make_unique<QLibrary>(PortlinqLibraryPath(folder));
    if (!library->load())
        return nullptr;
    loaded.push_back(std::move(library));
    return loaded.back().get();
}

// Must be called on the receiver's thread, since sendPostedEvents delivers only to objects living
// in the calling thread.
void DrainQueuedCalls()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

TEST(PortlinqBinding, EveryNameOfTheCompleteLibraryResolves)
{
    QLibrary* library = LoadFrom(STUB_COMPLETE_DIR);
    ASSERT_NE(library, nullptr);
    const PortlinqEntryPoints entryPoints = ResolvePortlinqEntryPoints(library);
    EXPECT_TRUE(MissingPortlinqEntryPoints(entryPoints).isEmpty())
        << qPrintable(MissingPortlinqEntryPoints(entryPoints).join(' '));
    // Bound to the right functions: arguments arrive in order.
    ASSERT_NE(entryPoints.QVZ_SendCmd, nullptr);
    // 1000 + 20 + 300 makes 1320, and the remaining 4 equals the length of "abcd", so an argument
    // lost or garbled on the way shows in the result.
    EXPECT_EQ(entryPoints.QVZ_SendCmd(1000, 20, 300, "abcd", 0), 1324);
    EXPECT_EQ(entryPoints.QVZ_CheckUsbLink(u"path"), 1);
    EXPECT_EQ(entryPoints.QVZ_OpenCom(nullptr, 1, 9600, u'N', nullptr), 9);
}

TEST(PortlinqBinding, LibraryLackingOneExportLeavesOnlyThatEntryEmpty)
{
    QLibrary* library = LoadFrom(STUB_LACKING_DELETE_DIR);
    ASSERT_NE(library, nullptr);
    const PortlinqEntryPoints entryPoints = ResolvePortlinqEntryPoints(library);
    EXPECT_EQ(MissingPortlinqEntryPoints(entryPoints), QStringList { "QVZ_Delete" });
    EXPECT_EQ(entryPoints.QVZ_Delete, nullptr);
    // Listed after QVZ_Delete in kEveryName: one name that does not resolve must not stop the
    // later ones from being bound.
    EXPECT_NE(entryPoints.QVZ_DownloadEx, nullptr);
}

TEST(PortlinqBinding, StartUpLoadsFromTheGivenFolderAndBinds)
{
    QStringList reports;
    ASSERT_TRUE(LoadPortlinq(STUB_COMPLETE_DIR, [&](const QString& text) { reports << text; }));
    EXPECT_TRUE(reports.isEmpty());
    ASSERT_NE(g_hPortlinq, nullptr);
    EXPECT_TRUE(MissingPortlinqEntryPoints(g_PortlinqEntryPoints).isEmpty());
}

TEST(PortlinqBinding, MissingLibraryIsReportedAndLeavesEveryEntryEmpty)
{
    QTemporaryDir emptyFolder;
    ASSERT_TRUE(emptyFolder.isValid());
    QStringList reports;
    EXPECT_FALSE(LoadPortlinq(emptyFolder.path(), [&](const QString& text) { reports << text; }));
    EXPECT_EQ(reports, QStringList { Lang_Text(kTextPortlinqLoadFailed) });
    // An earlier test in the same process may have left a loaded library in the globals, so a
    // failed load has to clear them and not just leave them alone.
    EXPECT_EQ(g_hPortlinq, nullptr);
    QStringList everyName(std::begin(kEveryName), std::end(kEveryName));
    // List equality also compares order, so kEveryName must keep the order in which
    // MissingPortlinqEntryPoints names the entries.
    EXPECT_EQ(MissingPortlinqEntryPoints(g_PortlinqEntryPoints), everyName);

    // No reporting seam given: still no crash, still all empty.
    EXPECT_FALSE(LoadPortlinq(emptyFolder.path(), {}));
    EXPECT_EQ(ResolvePortlinqEntryPoints(nullptr).QVZ_FindActiveUsb, nullptr);
}

TEST(PortlinqBinding, NotALibraryCountsAsMissing)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // The junk lies at the very path the loader tries, so the load fails on the file's content and
    // not on its absence.
    QFile junk(PortlinqLibraryPath(folder.path()));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not an ELF file");
    // Closing writes out the buffered bytes before LoadPortlinq opens the file.
    junk.close();
    QStringList reports;
    EXPECT_FALSE(LoadPortlinq(folder.path(), [&](const QString& text) { reports << text; }));
    EXPECT_EQ(reports.size(), 1);
    EXPECT_EQ(g_PortlinqEntryPoints.QVZ_SendCmd, nullptr);
}

TEST(PortlinqBinding, RealLibraryBindsEveryName)
{
    if (QString(REAL_PORTLINQ_DIR).isEmpty())
        GTEST_SKIP() << "libportlinq.so is not part of this build yet";
    QLibrary* library = LoadFrom(REAL_PORTLINQ_DIR);
    ASSERT_NE(library, nullptr);
    EXPECT_TRUE(MissingPortlinqEntryPoints(ResolvePortlinqEntryPoints(library)).isEmpty());
}

// Receives the printer lists on the user-interface thread.
struct UsbListReceiver : QObject {
    std::vector<UsbPrinterList> reports;
    // Overwritten by each delivery, so it names the thread of the latest one; null until the
    // first.
    Qt::HANDLE thread = nullptr;
};

// The handler captures nothing and finds its target by a static_cast, so it may only be given to a
// link whose receiver is a UsbListReceiver.
UsbDiscoveryLink::Handler RecordInto()
{
    return [](QObject& receiver, const UsbPrinterList& printers) {
        auto& target = static_cast<UsbListReceiver&>(receiver);
        target.reports.push_back(printers);
        target.thread = QThread::currentThreadId();
    };
}

TEST(PortlinqCallbacks, DiscoveryReportsReachTheReceiverOnItsThreadAsCopies)
{
    QLibrary* library = LoadFrom(STUB_COMPLETE_DIR);
    ASSERT_NE(library, nullptr);
    const PortlinqEntryPoints portlinq = ResolvePortlinqEntryPoints(library);
    UsbListReceiver receiver;
    const UsbDiscoveryLink link(&receiver, RecordInto());

    // The link's address is the user pointer that comes back in UsbListCallback, so the link has
    // to outlive the search.
    ASSERT_EQ(portlinq.QVZ_FindActiveUsb(const_cast<UsbDiscoveryLink*>(&link), UsbListCallback), 0);
    // Without this wait the number of reports found below would depend on timing.
    portlinq.QVZ_EndFindActiveUsb(); // the stub's thread has called back twice and ended
    EXPECT_TRUE(receiver.reports.empty()) << "delivered on the library's thread";

    DrainQueuedCalls();
    ASSERT_EQ(receiver.reports.size(), 2u);
    EXPECT_EQ(receiver.thread, QThread::currentThreadId());
    const UsbPrinterList& first = receiver.reports[0];
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[1].dpi, 300);
    EXPECT_EQ(QString::fromUtf16(first[0].model), "Model A");
    EXPECT_EQ(QString::fromUtf16(first[1].devicePath), "USB#VID_1234&PID_0002#1-2");
    // A search that finds no printer is still delivered, as an empty list.
    EXPECT_TRUE(receiver.reports[1].empty());
}

TEST(PortlinqCallbacks, ReportsForADestroyedReceiverAreDropped)
{
    auto receiver = std::make_unique<UsbListReceiver>();
    bool handled = false;
    const UsbDiscoveryLink link(receiver.get(), [&](QObject&, const UsbPrinterList&) { handled = true; });

    std::thread([&] {
        UsbPrinterInfo printer {};
        int count = 1;
        UsbListCallback(const_cast<UsbDiscoveryLink*>(&link), &count, &printer);
    }).join();
    // The call is posted but has not run, so the receiver dies between posting and delivery.
    receiver.reset();
    DrainQueuedCalls();
    EXPECT_FALSE(handled);

    // Reports made after the receiver is gone are dropped as well.
    std::thread([&] {
        int count = 0;
        UsbListCallback(const_cast<UsbDiscoveryLink*>(&link), &count, nullptr);
    }).join();
    DrainQueuedCalls();
    EXPECT_FALSE(handled);
}

TEST(PortlinqCallbacks, BadDiscoveryArgumentsGiveAnEmptyList)
{
    UsbListReceiver receiver;
    const UsbDiscoveryLink link(&receiver, RecordInto());
    void* user = const_cast<UsbDiscoveryLink*>(&link);
    int negative = -5;
    int some = 3;
    UsbListCallback(user, nullptr, nullptr);
    UsbListCallback(user, &negative, nullptr);
    UsbListCallback(user, &some, nullptr);
    UsbListCallback(nullptr, &some, nullptr); // no link: nothing to deliver to
    DrainQueuedCalls();
    // Three of the four calls carry a link, and each of those still reports: a null count, a
    // negative count, and a count of 3 without an array all become an empty list.
    ASSERT_EQ(receiver.reports.size(), 3u);
    for (const UsbPrinterList& printers : receiver.reports)
        EXPECT_TRUE(printers.empty());
}

// Receives connection reports; the stub opens a "connection" and answers
// with a printer-state frame from another thread.
struct ConnectionReceiver : QObject {
    std::vector<ConnectionReport> reports;
};

// RecordConnectionReport finds its receiver here because its tagOrUser argument carries the owner
// passed to the open call. Set it before opening.
ConnectionReceiver* g_connectionReceiver = nullptr;

// Copies the report on the calling thread, before posting, because the data pointer need not hold
// the same bytes once the callback has returned.
extern "C" void RecordConnectionReport(
    ConnectionHandle handle, intptr_t tagOrUser, uint32_t codeAndLength, int32_t timeoutMs, const uint8_t* data)
{
    PostToReceiver(QPointer<ConnectionReceiver>(g_connectionReceiver),
        [report = ConnectionReport::copy(handle, tagOrUser, codeAndLength, timeoutMs, data)](
            ConnectionReceiver& receiver) { receiver.reports.push_back(report); });
}

TEST(PortlinqCallbacks, ConnectionReportsArriveQueuedWithTheirBytes)
{
    QLibrary* library = LoadFrom(STUB_COMPLETE_DIR);
    ASSERT_NE(library, nullptr);
    const PortlinqEntryPoints portlinq = ResolvePortlinqEntryPoints(library);
    ConnectionReceiver receiver;
    g_connectionReceiver = &receiver;
    int owner = 0;
    EXPECT_EQ(portlinq.QVZ_OpenNet(&owner, 0x7F000001, 9100, RecordConnectionReport), 9100);
    // Clearing this now loses nothing, as the callback ran before QVZ_OpenNet returned and its
    // posted call holds its own QPointer.
    g_connectionReceiver = nullptr;
    EXPECT_TRUE(receiver.reports.empty());
    DrainQueuedCalls();
    ASSERT_EQ(receiver.reports.size(), 1u);
    const ConnectionReport& report = receiver.reports[0];
    EXPECT_EQ(report.handle, 9100);
    EXPECT_EQ(report.tagOrUser, reinterpret_cast<intptr_t>(&owner));
    EXPECT_EQ(report.code(), CB_PRINTER_STATE);
    // The explicit length is needed because the text starts with a zero byte, where a plain
    // literal would end.
    EXPECT_EQ(report.data, QByteArray("\x00\x00\x00\x04", 4)); // the stub cleared its buffer after the call
}

TEST(PortlinqCallbacks, ReportCopiesFollowTheLengthOfEachForm)
{
    // From index 3 there are eight 0xFF bytes and four zeros, exactly the 12 bytes the lost-link
    // case expects, so that copy ends at the array's end.
    const uint8_t bytes[] = { 'O', 'K', 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0 };
    struct Case {
        // The low 16 bits hold the length in the ordinary form: (265 << 16) | 2 keeps two bytes,
        // "OK", and 0x02100000 keeps none although data is given. The last two cases depart from
        // this: 0xEEEE0009 keeps nothing despite its 9.
        uint32_t codeAndLength;
        const uint8_t* data;
        QByteArray expected;
    } cases[] = {
        { (uint32_t { 265 } << 16) | 2, bytes, "OK" }, // answer completes a job
        { uint32_t { 265 } << 16, nullptr, {} }, // time-out: no data
        { 0x02100000, bytes, {} }, // download done: length 0
        { 0xEEEE0000 | 9, bytes, {} }, // no active job: not kept
        { LINK_LOST_REPORT, bytes + 3, QByteArray("\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\0\0\0\0", 12) },
    };
    for (const Case& c : cases) {
        const ConnectionReport report = ConnectionReport::copy(3, 0, c.codeAndLength, 0, c.data);
        EXPECT_EQ(report.data, c.expected) << std::hex << c.codeAndLength;
        // The word is kept unchanged even when the data is dropped.
        EXPECT_EQ(report.codeAndLength, c.codeAndLength);
    }
}

TEST(PortlinqCallbacks, CallsForNoReceiverRunNothing)
{
    QPointer<QObject> nobody;
    bool ran = false;
    // True does not mean that the call ran: a null receiver gives true as well.
    EXPECT_TRUE(PostToReceiver(nobody, [&](QObject&) { ran = true; }));
    DrainQueuedCalls();
    EXPECT_FALSE(ran);
}

} // namespace
