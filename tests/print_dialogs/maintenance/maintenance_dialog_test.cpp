// The maintenance dialogs on real widgets: the template download dialog
// against the printer peer over TCP, the upgrade dialog's button and status
// line following its steps, and the password dialog, also as the upgrade
// dialog runs it over the test web server's text.
#include "tests/printing/maintenance/maintenance_fixture.h"
#include "tests/support/web_server.h"

#include "config/config_store.h"
#include "platform/vocabra/vocabra.h"
#include "print_dialogs/dlg_download_template.h"
#include "print_dialogs/dlg_printer_app_update.h"
#include "print_dialogs/dlg_update_password.h"
#include "printing/maintenance/maintenance_texts.h"
#include "print_dialogs/maintenance_port_tabs.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTest>
#include <QTimer>

using namespace pellanor;
using namespace maintenance_test;

namespace {

// Replaces the text by key events, as a user would, so the field also emits textEdited, which
// setText() would not do.
void TypeInto(QLineEdit* edit, const QString& text)
{
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
}

// Chooses the network tab by a click on its tab and types the listener's address.
void ChooseNetwork(CMaintenancePortTabs* tabs, const TcpListener& listener)
{
    // The listener has to exist before this call, since its port number is typed into the page.
    // Tab 1 is the network tab.
    QTabBar* bar = tabs->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(1).center());
    TypeInto(tabs->NetPage()->AddressField(), QStringLiteral("127.0.0.1"));
    TypeInto(tabs->NetPage()->PortField(), QString::number(listener.Port()));
}

} // namespace

// The settings, the language and the prompt recorder are set up once and shared by all tests here.
// Settings written by one test are still there for the next, which is why some tests put the
// upgrade server or the address back at their end.
class MaintenanceDialogTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        Bus();
        SetUiPrompts(&m_prompts);
        // Has to come before the first test, since each of them reads or writes settings; the file
        // sits in the temporary directory, away from the user's own settings.
        Cfg_Open(QStringLiteral("Test"), m_home.filePath(QStringLiteral("Pellanor.xml")));
        Lang_LoadLanguage(QStringLiteral("Chinese"));
    }
    void cleanupTestCase()
    {
        Cfg_Close();
        // The recorder is a member of this object, so the program must not keep its pointer once
        // the tests are over.
        SetUiPrompts(nullptr);
    }
    void init()
    {
        // Only what was recorded is cleared. The answers are not, so a test that expects a
        // question sets them itself.
        m_prompts.shown.clear();
        m_prompts.questions.clear();
    }

    void templateDialogSendsTheFileAndRemembersTheAddress()
    {
        Cfg_SetDTNetIP1(10);
        Cfg_SetDTNetIP2(0);
        Cfg_SetDTNetIP3(0);
        Cfg_SetDTNetIP4(9);
        Cfg_SetDTNetPort(9100);
        auto dialog = std::make_unique<CDlgDownloadTemplate>();
        dialog->show();
        // The dialog opens on the first tab even though an address is stored; the network page is
        // filled in behind it.
        QCOMPARE(dialog->PortTabs()->currentIndex(), 0);
        QCOMPARE(dialog->PortTabs()->NetPage()->AddressField()->text(), QStringLiteral("10.0.0.9"));
        QCOMPARE(dialog->PortTabs()->NetPage()->PortField()->text(), QStringLiteral("9100"));

        TcpListener listener;
        ChooseNetwork(dialog->PortTabs(), listener);
        const QString path = m_home.filePath(QStringLiteral("label.FRM"));
        {
            // The inner block closes the file, so its bytes are on disk before the dialog reads
            // it.
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("DOWNLOAD \"label.FRM\"\r\nEOP\r\n");
        }
        QTest::keyClicks(dialog->PathEdit(), path);
        QTest::mouseClick(dialog->DownloadButton(), Qt::LeftButton);
        PrinterPeer peer(listener.Accept());
        // The whole file is 27 bytes: 22 for the first line and 5 for the second, line ends
        // included.
        QVERIFY(WaitUntil([&] { return peer.Received().size() == 27; }));
        // All bytes have arrived, yet the bar stays below 100 until the printer reports its
        // result.
        QVERIFY(dialog->ProgressBar()->value() < 100);
        peer.Send(BinaryFrame(CB_TRANSFER_RESULT, "OK"));
        QVERIFY(WaitUntil([&] { return !m_prompts.shown.isEmpty(); }));
        QCOMPARE(m_prompts.shown, QStringList { Lang_Text(pellanor::kTextDownloadDone) });
        QCOMPARE(dialog->ProgressBar()->value(), 100);

        // The new dialog is built before the assignment destroys the old one, so the address has
        // to be stored by the download and not by the old dialog's destruction.
        dialog = std::make_unique<CDlgDownloadTemplate>();
        QCOMPARE(dialog->PortTabs()->NetPage()->AddressField()->text(), QStringLiteral("127.0.0.1"));
        QCOMPARE(dialog->PortTabs()->NetPage()->PortField()->text(), QString::number(listener.Port()));
    }

    void upgradeButtonAndStatusFollowTheSteps()
    {
        Cfg_SetUpgradeServer(QString());
        CDlgPrinterAppUpdate dialog;
        dialog.show();
        // Online with no server set: the click ends in a prompt, and the button is free for
        // another try.
        QTest::mouseClick(dialog.OnlineChoice(), Qt::LeftButton);
        QTest::mouseClick(dialog.UpgradeButton(), Qt::LeftButton);
        QCOMPARE(m_prompts.shown, QStringList { Lang_Text(kTextNoUpgradeServer) });
        QVERIFY(dialog.UpgradeButton()->isEnabled());

        TcpListener listener;
        ChooseNetwork(dialog.PortTabs(), listener);
        QTest::mouseClick(dialog.LocalChoice(), Qt::LeftButton);
        QVERIFY(dialog.LocalChoice()->isChecked());
        const QString path = m_home.filePath(QStringLiteral("fw.qvz"));
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(UpgradeFile("QX80", "V1.2", ImageBytes(100)));
        }
        QTest::keyClicks(dialog.PathEdit(), path);
        m_prompts.shown.clear();
        m_prompts.answers = { true, false }; // upgrade: Yes; the older file: No
        QTest::mouseClick(dialog.UpgradeButton(), Qt::LeftButton);
        // Checked before the connection is accepted: the printer cannot have answered yet, so the
        // status line is still at its first step.
        QVERIFY(!dialog.UpgradeButton()->isEnabled());
        QCOMPARE(dialog.StatusLine()->text(), Lang_Text(pellanor::kTextReadingState));
        PrinterPeer peer(listener.Accept(), [](PrinterPeer& peer) { AnswerFirmware(peer); });
        // The button is enabled again only when the run is over, so it serves as the signal to
        // wait for.
        QVERIFY(WaitUntil([&] { return dialog.UpgradeButton()->isEnabled(); }));
        // The last question, because the confirmation that was answered with Yes came before it.
        QCOMPARE(m_prompts.questions.last(), Lang_Text(pellanor::kTextImageOlder));
        QCOMPARE(dialog.StatusLine()->text(), Lang_Text(pellanor::kTextVersionRead));
        // Saying No to the older file ends the run before anything is downloaded to the printer.
        QVERIFY(peer.Downloads().empty());
    }

    void upgradeDialogStartsFromWhatIsSetAndCloses()
    {
        // The network page starts at the address last printed to.
        Cfg_SetNetIP(0x0A000002);
        Cfg_SetNetPort(9101);
        // Online only with a server to go to.
        for (const QString& server : { QString(), QStringLiteral("https://upgrades.example.com") }) {
            Cfg_SetUpgradeServer(server);
            // Built anew on each pass, because the server set just before decides which choice the
            // dialog starts with.
            CDlgPrinterAppUpdate dialog;
            dialog.show();
            QCOMPARE(dialog.OnlineChoice()->isChecked(), !server.isEmpty());
            QCOMPARE(dialog.LocalChoice()->isChecked(), server.isEmpty());
            // The stored number is read high byte first: 0x0A is the leading 10 and the low byte
            // the closing 2.
            QCOMPARE(dialog.PortTabs()->NetPage()->AddressField()->text(), QStringLiteral("10.0.0.2"));
            QCOMPARE(dialog.PortTabs()->NetPage()->PortField()->text(), QStringLiteral("9101"));
            QCOMPARE(dialog.CloseButton()->text(), Lang_Text(40053));
            QTest::mouseClick(dialog.CloseButton(), Qt::LeftButton);
            QVERIFY(!dialog.isVisible());
            QCOMPARE(dialog.result(), int(QDialog::Rejected));
        }
        // Puts the shared settings back for the tests that follow.
        Cfg_SetUpgradeServer(QString());
        Cfg_SetNetIP(0);
        CDlgDownloadTemplate download;
        download.show();
        QTest::mouseClick(download.CloseButton(), Qt::LeftButton);
        QVERIFY(!download.isVisible());
        QVERIFY(m_prompts.shown.isEmpty());
    }

    void passwordDialogKeepsAskingUntilItMatches()
    {
        // The password is the part after the equals sign, without the line end.
        CDlgUpdatePassword dialog("password=Secret7\r\n");
        dialog.show();
        QCOMPARE(dialog.PasswordEdit()->echoMode(), QLineEdit::Password);
        auto* ok = dialog.findChild<QPushButton*>(QStringLiteral("idc_1"));
        QVERIFY(ok);
        QTest::keyClicks(dialog.PasswordEdit(), QStringLiteral("Secret8"));
        QTest::mouseClick(ok, Qt::LeftButton);
        QCOMPARE(m_prompts.shown, QStringList { Lang_Text(pellanor::kTextIncorrectPassword) });
        // An unfinished dialog also has the result Rejected, so it is the visibility that shows
        // the wrong password did not close it.
        QVERIFY(dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        // Replaces the wrong text. The letters have their case swapped against Secret7 and still
        // match, so case is ignored.
        TypeInto(dialog.PasswordEdit(), QStringLiteral("sECRET7"));
        QTest::keyClick(dialog.PasswordEdit(), Qt::Key_Return);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }

    void onlineUpgradeAsksForThePasswordInItsDialog()
    {
        TestWebServer server;
        // Served without a line end, unlike the text in the test above; both forms yield the same
        // password.
        server.Serve(QStringLiteral("/uploads/soft/APP/password.txt"), WebResponse::Body("password=Secret7"));
        Cfg_SetUpgradeServer(server.Address());
        Cfg_SetUpgradeHttpHosts({ QStringLiteral("127.0.0.1") });
        // With a server set the dialog starts on the online choice, so the upgrade button can be
        // clicked straight away.
        CDlgPrinterAppUpdate dialog;
        dialog.show();
        m_prompts.answers = { false }; // No at the confirmation
        bool asked = false;
        QTimer typist;
        // The password dialog comes up at some moment after the click and runs its own event loop.
        // The timer therefore repeats, does nothing on ticks without that dialog, and types from
        // inside its loop.
        connect(&typist, &QTimer::timeout, this, [&] {
            auto* password = qobject_cast<CDlgUpdatePassword*>(QApplication::activeModalWidget());
            if (!password)
                return;
            asked = true;
            QTest::keyClicks(password->PasswordEdit(), QStringLiteral("Secret7"));
            QTest::keyClick(password->PasswordEdit(), Qt::Key_Return);
        });
        typist.start(20);
        QTest::mouseClick(dialog.UpgradeButton(), Qt::LeftButton);
        // The confirmation comes after the password has been accepted, so waiting for it covers
        // the whole exchange; asked then proves that the dialog was really shown.
        QVERIFY(WaitUntil([&] { return !m_prompts.questions.isEmpty(); }));
        QVERIFY(asked);
        QCOMPARE(m_prompts.questions, QStringList { Lang_Text(pellanor::kTextConfirmUpgrade) });
        // The No at the confirmation ends the run and frees the button.
        QVERIFY(dialog.UpgradeButton()->isEnabled());
        Cfg_SetUpgradeServer(QString());
    }

private:
    // Holds the settings file and the files the tests write, and is removed together with this
    // object, after cleanupTestCase() has closed the settings.
    QTemporaryDir m_home;
    RecordingPrompts m_prompts;
};

QTEST_MAIN(MaintenanceDialogTest)
#include "maintenance_dialog_test.moc"
