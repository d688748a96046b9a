// The USB exports on a fake bus, with the printer peer on the other end of
// each opened printer. The library's code is linked in statically here so
// that the fake host can be installed before the first use of USB; the
// shared library always uses libusb.
#include "portlinq/portlinq.h"
#include "portlinq/usb_discovery.h"
#include "tests/support/callback_recorder.h"
#include "tests/support/eventually.h"
#include "tests/support/fake_usb_host.h"
#include "tests/support/printer_peer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <thread>

using namespace pellanor::testing;
using namespace portlinq;
using namespace std::chrono_literals;
using namespace std::string_literals;

namespace {

// The process's bus, installed before anything of USB runs, and discovery
// running on it for the whole test program (it cannot be started twice).
FakeUsbHost& Bus()
{
    static FakeUsbHost* bus = [] {
        auto host = std::make_shared<FakeUsbHost>();
        InstallUsbHost(host);
        QVZ_FindActiveUsb(nullptr, nullptr);
        return host.get(); // the process's discovery keeps it
    }();
    return *bus;
}

// A printer on a bus of its own, plugged in and listed.
struct PluggedPrinter {
    PluggedPrinter()
    {
        static std::atomic<int> nextBus { 1 };
        port = PrinterAt(0xF0E1, 0x1002, static_cast<uint8_t>(nextBus++), { 3 });
        path = Bus().Plug(port);
        listed = Eventually([&] { return ProcessUsbDiscovery().IsListed(path); });
    }
    ~PluggedPrinter()
    {
        QVZ_CloseUsb(path.c_str());
        Bus().Unplug(port);
    }
    // Opens it (a new connection) and puts the printer peer on its far end.
    ConnectionHandle OpenWithPeer(void* user = nullptr)
    {
        const ConnectionHandle handle = QVZ_OpenUsbEx(user, path.c_str(), &CallbackRecorder::Callback);
        if (handle >= 0)
            peer = std::make_unique<PrinterPeer>(Bus().TakePrinterLink(port));
        return handle;
    }

    UsbPrinterPort port;
    std::u16string path;
    bool listed = false;
    std::unique_ptr<PrinterPeer> peer;
};

std::string Text(const Bytes& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

size_t LinkLostCount(const CallbackRecorder& recorder)
{
    size_t count = 0;
    for (const Report& report : recorder.Reports())
        count += report.codeAndLength == LINK_LOST_REPORT;
    return count;
}

std::atomic<int> g_firstOpenerReports { 0 };
void FirstOpenerCallback(ConnectionHandle, intptr_t, uint32_t, int32_t, const uint8_t*)
{
    ++g_firstOpenerReports;
}

} // namespace

TEST(UsbExports, JobsAnswersAndDownloadsThroughThePrinterPeer)
{
    CallbackRecorder recorder;
    PluggedPrinter printer;
    ASSERT_TRUE(printer.listed);
    int owner = 0;
    const ConnectionHandle handle = printer.OpenWithPeer(&owner);
    ASSERT_GE(handle, 0);
    PrinterPeer& peer = *printer.peer;
    // The firmware report is gathered up to an empty frame.
    peer.AnswerLine("DIAGNOSTIC REPORT 128", { BinaryFrame(128, "V2.31"s), BinaryFrame(128, "") });

    const std::string job = "SIZE 60 mm,40 mm\r\n" + std::string(2500, '\x55') + "\r\nPRINT 1,1\r\n";
    EXPECT_EQ(QVZ_SendCmd(handle, 0, CMD_INTERFACE_USB, nullptr, 0), 0);
    EXPECT_EQ(QVZ_SendBuffer(handle, 0, job.data(), static_cast<int>(job.size())), 0);
    EXPECT_EQ(QVZ_SendCmd(handle, 9, CMD_REPORT_FIRMWARE, nullptr, 1), 0);
    const std::string expected = "DIAGNOSTIC INTERFACE 265 USB\r\n" + job + "DIAGNOSTIC REPORT 128 FIRMWARE\r\n";
    ASSERT_TRUE(peer.WaitForBytes(expected.size()));
    EXPECT_EQ(Text(peer.Received()), expected);
    // Each transport write is one transfer of at most 1024 bytes.
    const std::vector<size_t> sizes = peer.ReadSizes();
    ASSERT_EQ(sizes.size(), 5u);
    EXPECT_EQ(sizes[1], 1024u);
    EXPECT_EQ(sizes[2], 1024u);
    EXPECT_EQ(sizes[3], job.size() - 2048);

    ASSERT_TRUE(recorder.WaitForCount(1));
    EXPECT_EQ(recorder.Reports()[0].tagOrUser, 9);
    EXPECT_EQ(recorder.Reports()[0].codeAndLength, 128u << 16 | 5);
    EXPECT_EQ(recorder.Reports()[0].data, "V2.31");

    peer.Send(BinaryFrame(CB_LABEL_PRINTED, ""));
    ASSERT_TRUE(recorder.WaitForCount(2));
    EXPECT_EQ(recorder.Reports()[1].tagOrUser, reinterpret_cast<intptr_t>(&owner));
    EXPECT_EQ(recorder.Reports()[1].code(), CB_LABEL_PRINTED);

    peer.SetDownloadScript({ .chunkSize = 4096 });
    Bytes data(10000);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<uint8_t>(i * 7);
    char name[] = "logo.bmp";
    QVZ_DownloadEx(handle, 4, name, data.data(), static_cast<int>(data.size()), 4096, 0);
    ASSERT_TRUE(Eventually([&] { return !recorder.WithCode(CB_DOWNLOAD_DONE).empty(); }));
    ASSERT_EQ(peer.Downloads().size(), 1u);
    EXPECT_TRUE(peer.Downloads()[0].data == data);

    EXPECT_EQ(QVZ_CheckUsbLink(printer.path.c_str()), 1);
    EXPECT_EQ(QVZ_CloseUsb(printer.path.c_str()), 0);
    EXPECT_EQ(QVZ_CheckUsbLink(printer.path.c_str()), 0);
    EXPECT_EQ(QVZ_CloseUsb(printer.path.c_str()), -1);
    EXPECT_EQ(QVZ_CloseDevice(handle), -1);
    std::this_thread::sleep_for(150ms);
    EXPECT_EQ(LinkLostCount(recorder), 0u); // closing it ourselves is no lost link
}

TEST(UsbExports, ReopeningHandsReportsToTheNewestOpener)
{
    CallbackRecorder recorder;
    PluggedPrinter printer;
    ASSERT_TRUE(printer.listed);
    g_firstOpenerReports = 0;
    const ConnectionHandle first = QVZ_OpenUsb(printer.path.c_str(), &FirstOpenerCallback);
    ASSERT_GE(first, 0);
    PrinterPeer peer(Bus().TakePrinterLink(printer.port));
    peer.Send(BinaryFrame(CB_PRINTER_STATE, "\0\0\0\0"s));
    ASSERT_TRUE(Eventually([] { return g_firstOpenerReports == 1; }));

    int printView = 0;
    EXPECT_EQ(QVZ_OpenUsbEx(&printView, printer.path.c_str(), &CallbackRecorder::Callback), first);
    EXPECT_EQ(Bus().TakePrinterLink(printer.port, 200ms), nullptr); // the printer was not opened again
    peer.Send(BinaryFrame(CB_LABEL_PRINTED, ""));
    ASSERT_TRUE(recorder.WaitForCount(1));
    EXPECT_EQ(recorder.Reports()[0].handle, first);
    EXPECT_EQ(recorder.Reports()[0].tagOrUser, reinterpret_cast<intptr_t>(&printView));

    Bus().Unplug(printer.port);
    ASSERT_TRUE(Eventually([&] { return LinkLostCount(recorder) == 1; }));
    EXPECT_EQ(g_firstOpenerReports, 1);
}

// The printer goes away while a download waits for its answer: one
// link-lost report, whether a transfer or the discovery notices first, then
// the download's time-out, and the connection is gone.
TEST(UsbExports, UnplugMidJobGivesOneLinkLostReport)
{
    for (const bool transfersEnd : { true, false }) {
        SCOPED_TRACE(transfersEnd ? "transfers end" : "only discovery notices");
        CallbackRecorder recorder;
        PluggedPrinter printer;
        ASSERT_TRUE(printer.listed);
        const ConnectionHandle handle = printer.OpenWithPeer();
        ASSERT_GE(handle, 0);
        printer.peer->SetDownloadScript({ .chunkSize = 1000, .silentAfterSlice = 2 });
        Bytes data(5000, 0x42);
        char name[] = "font.ttf";
        QVZ_DownloadEx(handle, 1, name, data.data(), static_cast<int>(data.size()), 1000, 0);
        ASSERT_TRUE(printer.peer->WaitForDownloadData(2000));

        Bus().Unplug(printer.port, transfersEnd);
        ASSERT_TRUE(Eventually([&] { return LinkLostCount(recorder) == 1; }, 3s));
        const Report lost = recorder.WithCode(LINK_LOST_REPORT >> 16).back();
        EXPECT_EQ(lost.handle, handle);
        EXPECT_EQ(lost.tagOrUser, 0);
        EXPECT_EQ(lost.data, "\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\0\0\0\0"s);
        EXPECT_EQ(QVZ_CheckUsbLink(printer.path.c_str()), 0);
        EXPECT_EQ(QVZ_CloseDevice(handle), -1);
        std::this_thread::sleep_for(250ms);
        EXPECT_EQ(LinkLostCount(recorder), 1u);
        // The waiting download ends with one time-out report, after the loss.
        const std::vector<Report> reports = recorder.Reports();
        const auto lostAt = std::find_if(
            reports.begin(), reports.end(), [](const Report& r) { return r.codeAndLength == LINK_LOST_REPORT; });
        ASSERT_NE(lostAt, reports.end());
        ASSERT_EQ(reports.end() - lostAt, 2);
        EXPECT_EQ(lostAt[1].tagOrUser, 1);
        EXPECT_EQ(lostAt[1].codeAndLength, static_cast<uint32_t>(CMD_DOWNLOAD) << 16);
        EXPECT_EQ(lostAt[1].timeOutMs, 200000);
        for (auto it = reports.begin(); it != lostAt; ++it)
            EXPECT_EQ(it->timeOutMs, 0); // only answers before the loss
    }
}

TEST(UsbExports, PrintersThatCannotBeOpened)
{
    PluggedPrinter printer;
    ASSERT_TRUE(printer.listed);
    Bus().RefuseOpen(printer.port);
    EXPECT_EQ(QVZ_OpenUsb(printer.path.c_str(), &CallbackRecorder::Callback), -1);
    EXPECT_EQ(QVZ_CheckUsbLink(printer.path.c_str()), 0);
    EXPECT_EQ(QVZ_CloseUsb(printer.path.c_str()), -1);

    const std::u16string unplugged = DevicePathOf(PrinterAt(0xF0E1, 0x1002, 250, { 1 }));
    EXPECT_EQ(QVZ_OpenUsb(unplugged.c_str(), &CallbackRecorder::Callback), -1);
    EXPECT_EQ(QVZ_OpenUsb(u"\\\\?\\usb#vid_f0e1&pid_1002#5&2c1a&0&3#{a5dcbf10}", &CallbackRecorder::Callback), -1);
    EXPECT_EQ(QVZ_OpenUsb(nullptr, &CallbackRecorder::Callback), -1);
    EXPECT_EQ(QVZ_CloseUsb(nullptr), -1);
    EXPECT_EQ(QVZ_CheckUsbLink(nullptr), 0);
}

TEST(UsbExports, CloseDeviceByHandle)
{
    CallbackRecorder recorder;
    PluggedPrinter printer;
    ASSERT_TRUE(printer.listed);
    const ConnectionHandle handle = printer.OpenWithPeer();
    ASSERT_GE(handle, 0);
    EXPECT_EQ(QVZ_CloseDevice(handle), 0);
    EXPECT_EQ(QVZ_CheckUsbLink(printer.path.c_str()), 0);
    EXPECT_EQ(QVZ_CloseDevice(handle), -1);
    // Opened again: a new connection with a new handle.
    const ConnectionHandle again = printer.OpenWithPeer();
    EXPECT_GT(again, handle);
    EXPECT_EQ(QVZ_CheckUsbLink(printer.path.c_str()), 1);
    EXPECT_EQ(QVZ_SendCmd(handle, 0, CMD_REPORT_DPI, nullptr, 0), 0); // the old handle reaches nothing
    EXPECT_EQ(QVZ_SendCmd(again, 0, CMD_REPORT_DPI, nullptr, 0), 0);
    ASSERT_TRUE(printer.peer->WaitForLines(1));
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(printer.peer->Lines().size(), 1u);
}

// The model table is what the program hands over, copied; until then it is
// empty.
TEST(UsbExports, ManufacturerByIdsOfTheModelsHandedOver)
{
    Bus();
    EXPECT_EQ(std::u16string(QVZ_GetManufacturer(0x1001, 0xF0E1)), u"");
    std::u16string manufacturer = u"Gorvath";
    const UsbModelEntry models[] = {
        { u"F0E1", u"1001", u"GL-201", manufacturer.c_str(), u"200", u"104", u"290" },
        { u"F0E1", nullptr, nullptr, u"Nobody", nullptr, nullptr, nullptr },
    };
    EXPECT_EQ(QVZ_SetUsbModels(models, 2), 0);
    manufacturer = u"Changed afterwards";
    const char16_t* text = QVZ_GetManufacturer(0x1001, 0xF0E1);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::u16string(text), u"Gorvath");
    // Unknown ids: an empty text, in the same buffer, cleared.
    EXPECT_EQ(QVZ_GetManufacturer(0xF0E1, 0x1001), text);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(text[i], u'\0');
    EXPECT_EQ(QVZ_SetUsbModels(nullptr, 0), 0);
    EXPECT_EQ(std::u16string(QVZ_GetManufacturer(0x1001, 0xF0E1)), u"");
}
