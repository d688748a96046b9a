// A small web server on 127.0.0.1 for tests, plain or over TLS: it serves the
// files the test puts in, answers 404 for the rest, and can redirect, cut a
// body short or announce more than it sends. Every request path is recorded.
// It runs on the thread that made it (the test's event loop).
#ifndef PELLANOR_TESTS_SUPPORT_WEB_SERVER_H
#define PELLANOR_TESTS_SUPPORT_WEB_SERVER_H

#include <QByteArray>
#include <QMap>
#include <QObject>
#include <QSslConfiguration>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

class QTcpServer;
class QTcpSocket;

namespace pellanor::testing {

struct WebResponse {
    int status = 200;
    QByteArray body;
    QString location; // a redirect's target (status 301, 302, 307...)
    qint64 cutAt = -1; // sends only this many body bytes, then hangs up

    static WebResponse Body(QByteArray body, int status = 200) { return { status, std::move(body), {}, -1 }; }
    static WebResponse Redirect(const QString& location) { return { 302, {}, location, -1 }; }
    // Announces the whole body but sends only its first `at` bytes.
    static WebResponse CutShort(QByteArray body, qint64 at) { return { 200, std::move(body), {}, at }; }
};

class TestWebServer : public QObject {
    Q_OBJECT
public:
    // Plain http; with tls, https with that configuration's certificate and key.
    explicit TestWebServer(const QSslConfiguration* tls = nullptr);
    ~TestWebServer() override;

    quint16 Port() const;
    // "http://127.0.0.1:<port>" or "https://127.0.0.1:<port>".
    QString Address() const;
    void Serve(const QString& path, const WebResponse& response) { m_responses[path] = response; }
    QStringList Requests() const { return m_requests; }

private:
    void OnConnection(QTcpSocket* socket);
    void Answer(QTcpSocket* socket, const QByteArray& request);

    std::unique_ptr<QTcpServer> m_server;
    bool m_tls = false;
    QMap<QString, WebResponse> m_responses;
    QStringList m_requests;
};

// A self-signed certificate for 127.0.0.1 made with openssl in a folder of its
// own; null configuration (see error) when openssl fails.
struct TestCertificate {
    TestCertificate();
    QSslConfiguration server; // certificate and key for TestWebServer
    QString error;

private:
    QTemporaryDir m_dir;
};

// Adds the certificate to the CAs every later TLS connection of the process trusts.
void TrustCertificate(const TestCertificate& certificate);

} // namespace pellanor::testing

#endif
