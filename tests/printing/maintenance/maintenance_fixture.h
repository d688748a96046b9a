#pragma once
// What the maintenance tests share: Portlinq's exports linked in and bound as
// the program binds them, on the fake USB bus with discovery filling the
// program's USB printer list; recording prompts; a loopback printer peer;
// the firmware report and upgrade files of a made-up printer.
#include "model/ui_prompts.h"
#include "tests/support/fake_usb_host.h"
#include "tests/support/peer_transports.h"
#include "tests/support/printer_peer.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>

namespace maintenance_test {

using namespace pellanor::testing;

// The process's fake bus; the first call binds Portlinq and starts discovery.
FakeUsbHost& Bus();

// Runs the event loop until done holds (true) or timeout passes (false).
bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = std::chrono::seconds(10));

class RecordingPrompts final : public pellanor::UiPrompts {
public:
    void ShowMessage(const QString& text) override { shown.append(text); }
    bool AskYesNo(const QString& text, const QString&) override
    {
        questions.append(text);
        if (answers.empty())
            return false;
        const bool answer = answers.front();
        answers.pop_front();
        return answer;
    }
    QStringList shown;
    QStringList questions;
    std::deque<bool> answers; // Yes/No in order; No when they run out
};

// A made-up printer: model "QX80", firmware "V1.10", its online file
// "qx/QX80/qx80fw.qvz".
QByteArray FirmwareReportBytes(const QByteArray& folder = "qx", const QByteArray& fileName = "qx80fw",
    const QByteArray& model = "QX80", const QByteArray& version = "V1.10");
// An upgrade file: the 60-byte header with '#'+model and version, then the image.
QByteArray UpgradeFile(const QByteArray& model, const QByteArray& version, const QByteArray& image);
QByteArray ImageBytes(int size);

// The printer's answers to the firmware report and run state.
void AnswerFirmware(PrinterPeer& peer, const QByteArray& report = FirmwareReportBytes());
void AnswerRunState(PrinterPeer& peer, const char* state);

class MaintenanceTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    QString WriteFile(const QString& name, const QByteArray& bytes);

    RecordingPrompts prompts;
    QTemporaryDir dir;
};

} // namespace maintenance_test
