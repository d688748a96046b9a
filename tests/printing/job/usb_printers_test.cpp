// The USB printer list after each discovery report, and reports handed over
// from the discovery thread as only the newest one.
#include "printing/job/portlinq_callbacks.h"
#include "printing/job/usb_printers.h"

#include <QCoreApplication>
#include <QString>

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace {

// Starts from an all-zero record, so the zero behind each copied text ends it; path and model must
// therefore be shorter than their fields. The two fields marked as not kept get values so that a
// test can see them dropped.
UsbPrinterInfo Printer(const std::u16string& path, int dpi = 203, const std::u16string& model = u"M")
{
    UsbPrinterInfo printer {};
    std::copy(path.begin(), path.end(), printer.devicePath);
    std::copy(model.begin(), model.end(), printer.model);
    printer.dpi = dpi;
    printer.printWidth = 104;
    printer.modelValue = 7;
    printer.reserved = 99; // not kept
    printer.pciPart[0] = u'x'; // not kept
    return printer;
}

// "path:dpi" per entry.
std::vector<std::string> Listed(const std::vector<UsbPrinterInfo>& list)
{
    // The dpi goes with the path because two records may share a path: it tells which of them was
    // kept.
    std::vector<std::string> listed;
    for (const UsbPrinterInfo& entry : list)
        listed.push_back(QString::fromUtf16(entry.devicePath).toStdString() + ":" + std::to_string(entry.dpi));
    return listed;
}

// The name becomes part of the test's name, so it must be unique and hold only letters, digits and
// underscores.
struct ReportCase {
    const char* name;
    std::vector<UsbPrinterInfo> listed;
    std::vector<UsbPrinterInfo> reported;
    std::vector<std::string> expected;
};

class UsbReport : public ::testing::TestWithParam<ReportCase> { };

TEST_P(UsbReport, UpdatesTheList)
{
    const ReportCase& c = GetParam();
    EXPECT_EQ(Listed(UpdatedUsbPrinters(c.listed, c.reported)), c.expected);
}

// The report decides which printers stay, the old list decides their order and contents. With a
// and b listed, the report c, a, b gives a, b, c: known printers keep their places and c goes to
// the end. A path seen twice counts once, with its first record. Paths are compared exactly, so
// usb#a is dropped and USB#A added.
INSTANTIATE_TEST_SUITE_P(Cases, UsbReport,
    ::testing::Values(ReportCase { "two_of_three_removed", { Printer(u"a"), Printer(u"b"), Printer(u"c") },
                          { Printer(u"b") }, { "b:203" } },
        ReportCase {
            "identical", { Printer(u"a"), Printer(u"b") }, { Printer(u"a"), Printer(u"b") }, { "a:203", "b:203" } },
        ReportCase { "order_of_first_report_kept", { Printer(u"a"), Printer(u"b") }, { Printer(u"b"), Printer(u"a") },
            { "a:203", "b:203" } },
        ReportCase { "none_left", { Printer(u"a"), Printer(u"b") }, {}, {} },
        ReportCase { "duplicate_path", {}, { Printer(u"a"), Printer(u"a", 300), Printer(u"b") }, { "a:203", "b:203" } },
        ReportCase { "same_path_new_dpi_keeps_first", { Printer(u"a") }, { Printer(u"a", 600) }, { "a:203" } },
        ReportCase { "new_path_appended", { Printer(u"a"), Printer(u"b") },
            { Printer(u"c"), Printer(u"a"), Printer(u"b") }, { "a:203", "b:203", "c:203" } },
        ReportCase { "path_case_counts", { Printer(u"usb#a") }, { Printer(u"USB#A") }, { "USB#A:203" } }),
    [](const ::testing::TestParamInfo<ReportCase>& info) { return std::string(info.param.name); });

TEST(UsbPrinterList, KeepsOnlyTheListedFields)
{
    UsbPrinterInfo reported = Printer(u"a", 300, u"RV6318");
    // A path that fills its field without an end is cut, not read past.
    std::fill(std::begin(reported.usbPart), std::end(reported.usbPart), u'9');
    const std::vector<UsbPrinterInfo> list = UpdatedUsbPrinters({}, { &reported, 1 });
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].reserved, 0);
    EXPECT_EQ(list[0].pciPart[0], 0);
    EXPECT_EQ(list[0].printWidth, 104);
    EXPECT_EQ(list[0].modelValue, 7);
    EXPECT_EQ(QString::fromUtf16(list[0].model), "RV6318");
    // The full field comes back as fifteen characters: the kept copy has a zero at its end, which
    // fromUtf16 needs to know where to stop.
    EXPECT_EQ(QString::fromUtf16(list[0].usbPart), QString(15, '9'));
}

TEST(UsbPrinterList, CountFollowsEveryUpdate)
{
    UsbPrinterArray printers;
    const UsbPrinterInfo two[] = { Printer(u"a"), Printer(u"b") };
    printers.Update(two);
    EXPECT_EQ(printers.GetSize(), 2);
    EXPECT_EQ(QString::fromUtf16(printers.GetAt(1).devicePath), "b");
    printers.Update({});
    EXPECT_EQ(printers.GetSize(), 0);
}

// Each report handed over adds one entry, so the number of entries counts the deliveries.
struct LatestReceiver : QObject {
    std::vector<UsbPrinterList> reports;
};

// Reports wait as queued calls for the receiver's thread, so none arrives until this runs.
void Drain()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

TEST(UsbDiscoveryLatest, ReportsWaitingTogetherArriveAsTheNewest)
{
    LatestReceiver receiver;
    UsbDiscoveryLink link(
        &receiver,
        [](QObject& r, const UsbPrinterList& printers) { static_cast<LatestReceiver&>(r).reports.push_back(printers); },
        UsbDiscoveryLink::Delivery::LatestOnly);
    // The thread is joined before the queue runs, so the reports of 1, 2 and 3 records all wait at
    // once; a single delivery with 3 records shows that the last one replaced the others.
    std::thread([&] {
        for (int count = 1; count <= 3; ++count) {
            std::vector<UsbPrinterInfo> printers(static_cast<size_t>(count), Printer(u"a"));
            UsbListCallback(&link, &count, printers.data());
        }
    }).join();
    Drain();
    ASSERT_EQ(receiver.reports.size(), 1u);
    EXPECT_EQ(receiver.reports[0].size(), 3u);

    // The next report after that is handed over again; a count of -1 is none.
    int negative = -1;
    UsbListCallback(&link, &negative, nullptr);
    Drain();
    ASSERT_EQ(receiver.reports.size(), 2u);
    EXPECT_TRUE(receiver.reports[1].empty());

    // Once closed, a waiting report and later ones go nowhere.
    int one = 1;
    UsbPrinterInfo printer = Printer(u"b");
    // This report is still waiting when the link closes, the second one comes after it. The link
    // object itself must outlive both calls.
    UsbListCallback(&link, &one, &printer);
    link.close();
    UsbListCallback(&link, &one, &printer);
    Drain();
    EXPECT_EQ(receiver.reports.size(), 2u);
}

} // namespace
