// Online firmware upgrade against the test web server (http on a listed host,
// https with a certificate made by openssl) and the printer peer.
#include "platform/vocabra/vocabra.h"
#include "printing/maintenance/maintenance_texts.h"
#include "tests/printing/maintenance/upgrade_fixture.h"
#include "tests/support/web_server.h"

#include <QSignalSpy>

using namespace pellanor;
using namespace maintenance_test;
using namespace std::chrono_literals;

namespace {

// The paths as they reach the server: Qt's request line has one "/" where the
// URL's path starts with two.
const QString kPasswordPath = QStringLiteral("/uploads/soft/APP/password.txt");
// Only the leading double slash is collapsed; the one after APP stays. The pieces qx, QX80 and
// qx80fw are the folder, model and file name of the default FirmwareReportBytes(), so a change
// there has to be followed here.
const QString kImagePath = QStringLiteral("/uploads/soft/APP//qx/QX80/qx80fw.qvz");

// Made once: openssl takes a moment. The first is trusted by the process.
const TestCertificate& TrustedCertificate()
{
    // The static initializer runs the lambda on the first call only, and TrustCertificate is part
    // of it, so no caller can hold the certificate before that step is done. The object is never
    // deleted, which keeps the returned reference valid until the process exits.
    static const TestCertificate* certificate = [] {
        auto* made = new TestCertificate;
        TrustCertificate(*made);
        return made;
    }();
    return *certificate;
}

// Adds a password prompt and server setup to the upgrade fixture. A test sets up a TestWebServer,
// then StartOnline runs the controller up to its connection and hands back the scripted printer.
class OnlineUpgrade : public FirmwareUpgrade {
protected:
    void SetUp() override
    {
        FirmwareUpgrade::SetUp();
        // Takes the place of the password window. It records the bytes the controller hands over
        // and answers with the real PasswordMatches rule. Since it reads typed at the moment of
        // the call, a test can change the entry between runs.
        controller.SetPasswordPrompt([this](const QByteArray& expected) {
            passwordTexts.append(expected);
            return PasswordMatches(expected, typed);
        });
    }
    void ServeHttp(TestWebServer& server, const QByteArray& file)
    {
        server.Serve(kPasswordPath, WebResponse::Body("password=Secret7\r\n"));
        server.Serve(kImagePath, WebResponse::Body(file));
        controller.SetServer({ server.Address(), { QStringLiteral("127.0.0.1") } });
    }
    // Presses the button in the online mode; once the window has connected,
    // puts the printer scripted by script on the connection (null when the
    // upgrade stopped before connecting).
    std::unique_ptr<PrinterPeer> StartOnline(const std::function<void(PrinterPeer&)>& script)
    {
        prompts.answers = { true, true };
        // The controller may still hold the handle of an earlier run, so a new connection is
        // recognised by a changed handle and not by its mere presence.
        const ConnectionHandle before = controller.Connection();
        controller.Start(FirmwareUpgradeController::Source::Online, QString(), NetPort());
        // Ends on whichever comes first: the upgrade stopped, or a new handle appeared. Waiting
        // for the handle alone would run into the time-out in each case that stops before
        // connecting.
        WaitUntil([&] { return controller.IsIdle() || controller.Connection() != before; });
        const bool connected = controller.Connection() != before && controller.Connection() >= 0;
        // A run that never connected gets 0 ms, so it only picks up a connection already pending
        // instead of costing five seconds per case.
        std::unique_ptr<PeerLink> link = listener.Accept(connected ? 5s : 0ms);
        return link ? std::make_unique<PrinterPeer>(std::move(link), script) : nullptr;
    }

    // Matches the password that ServeHttp serves, so a test that doesn't set it gets past the
    // prompt.
    QString typed = QStringLiteral("Secret7");
    QList<QByteArray> passwordTexts;
};

} // namespace

// Walks the password step with one server and four pairs of text and entry. The confirmation
// question is the sign that the password was accepted: "password=Secret7\n" with "secret7" reaches
// it, while two line ends leave one behind after the final one is dropped, and the entry no longer
// matches.
TEST_F(OnlineUpgrade, PasswordFromTheServerGuardsTheUpgrade)
{
    TestWebServer server;
    const struct {
        QByteArray text;
        QString typed;
        bool proceeds;
    } cases[] = {
        { "password=Secret7", QStringLiteral("Secret7"), true },
        { "password=Secret7\n", QStringLiteral("secret7"), true },
        { "password=Secret7", QStringLiteral("Secret8"), false },
        { "password=Secret7\n\n", QStringLiteral("Secret7"), false },
    };
    for (const auto& c : cases) {
        server.Serve(kPasswordPath, WebResponse::Body(c.text));
        controller.SetServer({ server.Address(), { QStringLiteral("127.0.0.1") } });
        typed = c.typed;
        prompts.questions.clear();
        // With No as the answer, even the accepted passwords end before a connection, which the
        // check after the loop depends on.
        prompts.answers = { false }; // No at the confirmation
        passwordTexts.clear();
        controller.Start(FirmwareUpgradeController::Source::Online, QString(), NetPort());
        // Idle alone would also hold for a run that ended without asking for a password, so both
        // conditions are needed.
        ASSERT_TRUE(WaitUntil([&] { return !passwordTexts.isEmpty() && controller.IsIdle(); }));
        EXPECT_EQ(passwordTexts, QList<QByteArray> { c.text }) << "the whole text, as the server sent it";
        EXPECT_EQ(prompts.questions.contains(ConfirmQuestion()), c.proceeds)
            << c.text.constData() << " " << c.typed.toStdString();
    }
    EXPECT_FALSE(listener.Accept(0ms)) << "no printer reached without the upgrade confirmed";
}

// The successful run from end to end: password, image, connection, download. The file's V1.11 is
// newer than the V1.10 that BootPrinter reports.
TEST_F(OnlineUpgrade, ImageFetchedOverHttpsAtTheReportsPathAndDownloaded)
{
    // Stops here with openssl's own message; without a certificate the later steps would fail for
    // reasons that are harder to read.
    ASSERT_TRUE(TrustedCertificate().error.isEmpty()) << TrustedCertificate().error.toStdString();
    TestWebServer server(&TrustedCertificate().server);
    const QByteArray image = ImageBytes(5000);
    server.Serve(kPasswordPath, WebResponse::Body("password=Secret7"));
    server.Serve(kImagePath, WebResponse::Body(UpgradeFile("QX80", "V1.11", image)));
    // The list of http hosts can stay empty because https addresses don't need an entry in it.
    controller.SetServer({ server.Address(), {} });
    QSignalSpy finished(&controller, &FirmwareUpgradeController::Finished);
    auto peer = StartOnline(BootPrinter());
    ASSERT_TRUE(peer) << prompts.shown.join(u'|').toStdString();
    ASSERT_TRUE(WaitUntil([&] { return finished.size() == 1; }));
    EXPECT_EQ(prompts.shown.last(), Lang_Text(pellanor::kTextUpgradeDone));
    // Compares order as well as content: the password comes first, then the image, each requested
    // once.
    EXPECT_EQ(server.Requests().join(u' ').toStdString(),
        (QStringList { kPasswordPath, kImagePath }).join(u' ').toStdString());
    ASSERT_EQ(peer->Downloads().size(), 1u);
    // 5000 bytes is the image alone, so the header that UpgradeFile puts in front must not reach
    // the printer.
    EXPECT_EQ(peer->Downloads()[0].data.size(), static_cast<size_t>(image.size()));
}

// Each case arranges one fault, starts an upgrade and expects a particular last notice and no
// download. A case may stop before or after the printer is connected, so the peer can be null.
TEST_F(OnlineUpgrade, ServerFaultsStopBeforeAnythingReachesThePrinter)
{
    ASSERT_TRUE(TrustedCertificate().error.isEmpty());
    const QByteArray file = UpgradeFile("QX80", "V1.11", ImageBytes(5000));
    TestWebServer http;
    TestWebServer elsewhere;
    // Holds a perfectly good upgrade file, so following the redirect would succeed and show up in
    // this server's request list.
    elsewhere.Serve(QStringLiteral("/fw.qvz"), WebResponse::Body(file));
    // Differs from TrustedCertificate() in that it is not passed to TrustCertificate. The server
    // using it still serves a valid password, which leaves the certificate as the one reason to
    // stop.
    const TestCertificate untrusted;
    ASSERT_TRUE(untrusted.error.isEmpty());
    TestWebServer untrustedHttps(&untrusted.server);
    untrustedHttps.Serve(kPasswordPath, WebResponse::Body("password=Secret7"));

    const struct {
        const char* what;
        // Runs when the case's turn comes, not when the table is built. The cases share the http
        // server and the controller, so each must set up everything it relies on.
        std::function<void()> arrange;
        QByteArray report;
        QString shown;
    } cases[] = {
        { "no server set", [&] { controller.SetServer({}); }, FirmwareReportBytes(), Lang_Text(kTextNoUpgradeServer) },
        { "404",
            [&] {
                ServeHttp(http, file);
                http.Serve(kImagePath, WebResponse::Body("gone", 404));
            },
            FirmwareReportBytes(), Lang_Text(kTextServerUnreachable) },
        { "a cut body",
            [&] {
                ServeHttp(http, file);
                http.Serve(kImagePath, WebResponse::CutShort(file, 1000));
            },
            FirmwareReportBytes(), Lang_Text(kTextServerUnreachable) },
        { "17 MiB", [&] { ServeHttp(http, UpgradeFile("QX80", "V9", ImageBytes(17 * 1024 * 1024))); },
            FirmwareReportBytes(), Lang_Text(kTextServerFileTooLarge) },
        { "a redirect to another host",
            [&] {
                ServeHttp(http, file);
                http.Serve(kImagePath,
                    WebResponse::Redirect(QStringLiteral("http://localhost:%1/fw.qvz").arg(elsewhere.Port())));
            },
            FirmwareReportBytes(), Lang_Text(kTextServerUnreachable) },
        { "plain http to an unlisted host",
            [&] {
                ServeHttp(http, file);
                // The server is the same one as before; only the name in the address differs from
                // the listed 127.0.0.1. The list is therefore matched against the host as written,
                // not against what it resolves to.
                controller.SetServer(
                    { QStringLiteral("http://localhost:%1").arg(http.Port()), { QStringLiteral("127.0.0.1") } });
            },
            FirmwareReportBytes(), Lang_Text(kTextServerNotAllowed) },
        { "an untrusted certificate",
            [&] {
                controller.SetServer({ untrustedHttps.Address(), {} });
            },
            FirmwareReportBytes(), Lang_Text(kTextServerUnreachable) },
        { "a report naming ../x", [&] { ServeHttp(http, file); }, FirmwareReportBytes("..", "x"),
            Lang_Text(kTextReportNamesNoFile) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        prompts.shown.clear();
        c.arrange();
        // The server's request list keeps growing over the cases, so its length before the start
        // marks where this case begins.
        const QStringList requestsBefore = http.Requests();
        auto peer = StartOnline([&](PrinterPeer& peer) {
            AnswerFirmware(peer, c.report);
            AnswerRunState(peer, "Boot");
        });
        ASSERT_TRUE(WaitIdle());
        ASSERT_FALSE(prompts.shown.isEmpty());
        EXPECT_EQ(prompts.shown.last().toStdString(), c.shown.toStdString());
        if (peer) {
            // A predicate that never holds turns this into a fixed 50 ms wait, giving a stray
            // download time to arrive before its absence is checked.
            WaitUntil([] { return false; }, 50ms);
            EXPECT_TRUE(peer->Downloads().empty());
            for (const std::string& line : peer->Lines())
                EXPECT_NE(line, "DIAGNOSTIC REPORT 312 RUNSTATUS");
        }
        EXPECT_TRUE(elsewhere.Requests().isEmpty());
        // The string_view makes this a comparison of characters instead of pointers. The refused
        // name comes from the printer's report, so the password is still fetched, but no image
        // path can be built from ".." and "x".
        if (std::string_view(c.what) == "a report naming ../x") {
            EXPECT_EQ(http.Requests().mid(requestsBefore.size()).join(u' ').toStdString(), kPasswordPath.toStdString())
                << "no image asked for";
        }
    }
}
