/*
 * Each accepted socket carries one exchange: its bytes are gathered until the blank line that ends
 * the request head, the path is looked up in the map of responses, and one answer is written
 * before the connection closes. Plain and TLS servers share this path, as QSslServer is a
 * QTcpServer. Signals drive all of it, so the event loop of the owning thread must run while a
 * client waits.
 */
#include "tests/support/web_server.h"

#include <QFile>
#include <QProcess>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>

namespace pellanor::testing {

TestWebServer::TestWebServer(const QSslConfiguration* tls) : m_tls(tls != nullptr)
{
    if (tls) {
        auto server = std::make_unique<QSslServer>();
        server->setSslConfiguration(*tls);
        connect(server.get(), &QSslServer::errorOccurred, this, [](QSslSocket*, QAbstractSocket::SocketError) {});
        m_server = std::move(server);
    } else {
        m_server = std::make_unique<QTcpServer>();
    }
    connect(m_server.get(), &QTcpServer::pendingConnectionAvailable, this, [this] {
        while (QTcpSocket* socket = m_server->nextPendingConnection())
            OnConnection(socket);
    });
    // Port 0 asks the system for a free port, so Port and Address mean something only from here
    // on.
    m_server->listen(QHostAddress::LocalHost, 0);
}

TestWebServer::~TestWebServer() = default;

quint16 TestWebServer::Port() const
{
    return m_server->serverPort();
}

QString TestWebServer::Address() const
{
    return QStringLiteral("%1://127.0.0.1:%2")
        .arg(m_tls ? QStringLiteral("https") : QStringLiteral("http"))
        .arg(Port());
}

void TestWebServer::OnConnection(QTcpSocket* socket)
{
    // The socket came as a child of the QTcpServer; now this object owns it until the disconnect
    // deletes it.
    socket->setParent(this);
    // A request may arrive in pieces, so each connection has its own buffer, kept alive by the
    // lambda that captures it.
    auto request = std::make_shared<QByteArray>();
    connect(socket, &QTcpSocket::readyRead, this, [this, socket, request] {
        *request += socket->readAll();
        // The buffer keeps its blank line, so without the property any later bytes would bring a
        // second answer.
        if (request->contains("\r\n\r\n") && !socket->property("answered").toBool()) {
            socket->setProperty("answered", true);
            Answer(socket, *request);
        }
    });
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
}

void TestWebServer::Answer(QTcpSocket* socket, const QByteArray& request)
{
    // "GET /a.txt HTTP/1.1" gives "/a.txt". A first line of fewer than two words gives an empty
    // path, which is recorded too.
    const QList<QByteArray> words = request.left(request.indexOf("\r\n")).split(' ');
    const QString path = words.size() >= 2 ? QString::fromLatin1(words[1]) : QString();
    m_requests.append(path);
    const auto found = m_responses.constFind(path);
    const WebResponse response = found != m_responses.constEnd() ? *found : WebResponse { 404, "not found", {}, -1 };
    QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + " X\r\n";
    // The size is that of the whole body even when cutAt is set: 100 bytes cut at 10 announce 100
    // and send 10.
    head += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
    if (!response.location.isEmpty())
        head += "Location: " + response.location.toUtf8() + "\r\n";
    head += "Connection: close\r\n\r\n";
    socket->write(head);
    socket->write(response.cutAt >= 0 ? response.body.left(response.cutAt) : response.body);
    // Qt sends what is still buffered before it closes the connection.
    socket->disconnectFromHost();
}

TestCertificate::TestCertificate()
{
    const QString cert = m_dir.filePath(QStringLiteral("cert.pem"));
    const QString key = m_dir.filePath(QStringLiteral("key.pem"));
    QProcess openssl;
    // An unencrypted key (-nodes) can be loaded without a passphrase, and the IP entry in
    // subjectAltName is what a client checks the address against.
    openssl.start(QStringLiteral("openssl"),
        { QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
            QStringLiteral("-nodes"), QStringLiteral("-keyout"), key, QStringLiteral("-out"), cert,
            QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"),
            QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1") });
    if (!openssl.waitForFinished(60000) || openssl.exitCode() != 0) {
        error = QStringLiteral("openssl failed: ") + QString::fromLocal8Bit(openssl.readAllStandardError());
        return;
    }
    QFile certFile(cert), keyFile(key);
    if (!certFile.open(QIODevice::ReadOnly) || !keyFile.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("cannot read the certificate");
        return;
    }
    server = QSslConfiguration::defaultConfiguration();
    server.setLocalCertificate(QSslCertificate(certFile.readAll()));
    server.setPrivateKey(QSslKey(keyFile.readAll(), QSsl::Rsa));
    // The server asks its clients for no certificate.
    server.setPeerVerifyMode(QSslSocket::VerifyNone);
}

void TrustCertificate(const TestCertificate& certificate)
{
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.addCaCertificate(certificate.server.localCertificate());
    QSslConfiguration::setDefaultConfiguration(configuration);
}

} // namespace pellanor::testing
