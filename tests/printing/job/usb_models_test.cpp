// The USB printer models of the settings file reach the library's discovery:
// on the fake bus a printer of a listed model is found as that model, any
// other printer under its own names, and a device that is no printer not at
// all. The library's code is linked in statically, so that the fake bus can
// be installed before USB is first used.
#include "config/config_store.h"
#include "portlinq/usb_discovery.h"
#include "printing/job/portlinq_usb_models.h"
#include "tests/support/fake_usb_host.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

using namespace pellanor;
using namespace pellanor::testing;
using namespace std::chrono_literals;

namespace {

// The records of the last discovery report.
struct LastReport {
    static void Callback(void* user, int* count, UsbPrinterInfo* printers)
    {
        auto* self = static_cast<LastReport*>(user);
        std::lock_guard lock(self->mutex);
        self->records.assign(printers, printers + (*count > 0 ? *count : 0));
        self->changed.notify_all();
    }
    bool WaitForCount(size_t count)
    {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, 5s, [&] { return records.size() == count; });
    }
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<UsbPrinterInfo> records;
};

} // namespace

// Faulty entries (ids that are not four hexadecimal digits, a resolution
// page setup does not offer) are left out before the library sees them: no
// printer carries their names or resolutions. A one-digit id, compared as
// text, would have named every printer whose path holds that digit.
TEST(UsbModelsFromSettings, DiscoveryKnowsTheListedModelsAndNamesOtherPrinters)
{
    EXPECT_FALSE(HandUsbModelsToPortlinq({})); // no library loaded: nothing to hand them to

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("Pellanor.xml"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"(<?xml version="1.0" encoding="UTF-8"?>
<Pellanor><User><Qvz><UsbModels>
  <Model1 vendorId="1" productId="2" name="One digit"/>
  <Model2 vendorId="1A2B" productId="0C3D" name="Misread" dpi="3OO"/>
  <Model3 vendorId="1A2B" productId="0C3D" name="Too fine" dpi="999999999"/>
  <Model4 vendorId="1A2B" productId="0C3D" name="LP-200" manufacturer="Maker One" dpi="300" printWidth="105"/>
  <Model5 vendorId="5e6f" productId="00ab" name="LP-600" dpi="600"/>
</UsbModels></Qvz></User></Pellanor>
)");
    file.close();
    ConfigStore store;
    store.Open(QStringLiteral("Qvz"), path);
    QStringList faulty;
    const std::vector<UsbModelSetting> models = store.GetUsbModels(&faulty);
    EXPECT_EQ(faulty,
        (QStringList {
            R"(Model1: vendorId="1", productId="2")", R"(Model2: dpi="3OO")", R"(Model3: dpi="999999999")" }));

    auto bus = std::make_shared<FakeUsbHost>();
    portlinq::InstallUsbHost(bus);
    ASSERT_TRUE(HandUsbModelsToPortlinq(models, &QVZ_SetUsbModels));

    const auto known = PrinterAt(0x1A2B, 0x0C3D, 1, { 1 });
    const auto lowerCase = PrinterAt(0x5E6F, 0x00AB, 1, { 2 });
    // Its path, "USB#VID_2222&PID_0001#1-3", holds a 1 and a 2.
    const auto office = PrinterAt(0x2222, 0x0001, 1, { 3 });
    const auto notAPrinter = PrinterAt(0x1A2B, 0x0C3D, 1, { 4 });
    bus->Plug(known, FakeUsbHost::Descriptors { true, { "Some", "Name" }, {} });
    bus->Plug(lowerCase, FakeUsbHost::Descriptors { true, { "Maker Two", "X" }, {} });
    bus->Plug(office, FakeUsbHost::Descriptors { true, { "Office Co", "LaserJet 12" }, {} });
    bus->Plug(notAPrinter, FakeUsbHost::Descriptors { false, { "Maker One", "Disk" }, {} });

    LastReport report;
    QVZ_FindActiveUsb(&report, &LastReport::Callback);
    const bool listed = report.WaitForCount(3);
    QVZ_EndFindActiveUsb();
    ASSERT_TRUE(listed);
    const std::vector<UsbPrinterInfo> records = report.records;
    const struct {
        portlinq::UsbPrinterPort port;
        std::u16string model;
        int dpi, printWidth;
    } expected[] = {
        { known, u"LP-200", 300, 105 }, { lowerCase, u"LP-600", 600, 104 },
        { office, u"Office Co LaserJet 12", 203, 104 }, // its own USB names
    };
    for (size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(std::u16string(records[i].devicePath), portlinq::DevicePathOf(expected[i].port)) << i;
        EXPECT_EQ(std::u16string(records[i].model), expected[i].model) << i;
        EXPECT_EQ(records[i].dpi, expected[i].dpi) << i;
        EXPECT_EQ(records[i].printWidth, expected[i].printWidth) << i;
        EXPECT_EQ(records[i].modelValue, 290) << i;
    }
    EXPECT_EQ(std::u16string(QVZ_GetManufacturer(0x0C3D, 0x1A2B)), u"Maker One");
}
