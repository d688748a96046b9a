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
  <Model1 vendorId="1A2B" productId="0C3D" name="LP-200" manufacturer="Maker One" dpi="300" printWidth="105"/>
</UsbModels></Qvz></User></Pellanor>
)");
    file.close();
    ConfigStore store;
    store.Open(QStringLiteral("Qvz"), path);

    auto bus = std::make_shared<FakeUsbHost>();
    portlinq::InstallUsbHost(bus);
    ASSERT_TRUE(HandUsbModelsToPortlinq(store.GetUsbModels(), &QVZ_SetUsbModels));

    const auto known = PrinterAt(0x1A2B, 0x0C3D, 1, { 1 });
    const auto unknown = PrinterAt(0x2222, 0x0001, 1, { 2 });
    const auto notAPrinter = PrinterAt(0x1A2B, 0x0C3D, 1, { 3 });
    bus->Plug(known, FakeUsbHost::Descriptors { true, { "Some", "Name" }, {} });
    bus->Plug(unknown, FakeUsbHost::Descriptors { true, { "Acme Labels", "AL 42" }, {} });
    bus->Plug(notAPrinter, FakeUsbHost::Descriptors { false, { "Maker One", "Disk" }, {} });

    LastReport report;
    QVZ_FindActiveUsb(&report, &LastReport::Callback);
    const bool listed = report.WaitForCount(2);
    QVZ_EndFindActiveUsb();
    ASSERT_TRUE(listed);
    const std::vector<UsbPrinterInfo> records = report.records;
    EXPECT_EQ(std::u16string(records[0].devicePath), portlinq::DevicePathOf(known));
    EXPECT_EQ(std::u16string(records[0].model), u"LP-200");
    EXPECT_EQ(records[0].dpi, 300);
    EXPECT_EQ(records[0].printWidth, 105);
    EXPECT_EQ(records[0].modelValue, 290);
    EXPECT_EQ(std::u16string(records[1].devicePath), portlinq::DevicePathOf(unknown));
    EXPECT_EQ(std::u16string(records[1].model), u"Acme Labels AL 42");
    EXPECT_EQ(records[1].dpi, 203);
    EXPECT_EQ(records[1].printWidth, 104);
    EXPECT_EQ(records[1].modelValue, 290);
    EXPECT_EQ(std::u16string(QVZ_GetManufacturer(0x0C3D, 0x1A2B)), u"Maker One");
}
