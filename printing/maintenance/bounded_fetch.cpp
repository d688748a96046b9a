/*
 * Turns a server setting and a path into a permitted URL, then downloads it into memory under a
 * size limit. A fetch begins in Start, collects bytes in OnReadyRead and ends in OnFinished, which
 * picks the body or an error text and hands it on through Finish. Cancel drops both the reply and
 * the callback, so that fetch reports nothing. The reply pointer marks the running fetch, and the
 * too-large flag tells a deliberate abort from a network failure.
 */
#include "printing/maintenance/bounded_fetch.h"

#include "config/config_store.h"
#include "platform/vocabra/vocabra.h"
#include "printing/maintenance/maintenance_texts.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace pellanor {

DownloadServer DownloadServer::FromSettings()
{
    return { Cfg_GetUpgradeServer().trimmed(), Cfg_GetUpgradeHttpHosts() };
}

ServerUrl MakeServerUrl(const DownloadServer& server, const QString& path)
{
    if (server.address.isEmpty())
        return { {}, Lang_Text(kTextNoUpgradeServer) };
    QString address = server.address;
    while (address.endsWith(QLatin1Char('/')))
        address.chop(1);
    const QUrl url(address + path, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    const bool allowed = url.isValid() && !url.host().isEmpty()
        && (scheme == QLatin1String("https")
            || (scheme == QLatin1String("http") && server.httpHosts.contains(url.host(), Qt::CaseInsensitive)));
    if (!allowed)
        return { {}, Lang_Text(kTextServerNotAllowed) };
    return { url, {} };
}

BoundedFetch::BoundedFetch(QObject* parent) : QObject(parent), m_network(new QNetworkAccessManager(this)) { }

BoundedFetch::~BoundedFetch()
{
    Cancel();
}

void BoundedFetch::Start(const QUrl& url, qint64 maxBytes, std::function<void(const FetchResult&)> done)
{
    Cancel();
    m_body.clear();
    m_maxBytes = maxBytes;
    m_tooLarge = false;
    m_done = std::move(done);
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("Pellanor"));
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    m_reply = m_network->get(request);
    connect(m_reply, &QNetworkReply::metaDataChanged, this, [this] {
        const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > m_maxBytes) {
            // Set before the abort, which emits finished at once; OnFinished would otherwise
            // report the server as unreachable.
            m_tooLarge = true;
            m_reply->abort();
        }
    });
    connect(m_reply, &QNetworkReply::readyRead, this, &BoundedFetch::OnReadyRead);
    connect(m_reply, &QNetworkReply::finished, this, &BoundedFetch::OnFinished);
}

void BoundedFetch::Cancel()
{
    if (QNetworkReply* reply = m_reply.data()) {
        // Cleared and disconnected before the abort, whose finished signal would otherwise reach
        // OnFinished and run the callback.
        m_reply = nullptr;
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
    m_done = nullptr;
}

void BoundedFetch::OnReadyRead()
{
    if (!m_reply || m_tooLarge)
        return;
    // One byte beyond the limit is asked for so that an excess shows: with a limit of 10 and 10
    // bytes held, read(1) can bring the body to 11.
    const QByteArray chunk = m_reply->read(m_maxBytes - m_body.size() + 1);
    m_body += chunk;
    if (m_body.size() > m_maxBytes) {
        m_tooLarge = true;
        m_reply->abort();
    }
}

void BoundedFetch::OnFinished()
{
    QNetworkReply* reply = m_reply.data();
    if (!reply)
        return;
    OnReadyRead();
    FetchResult result;
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    if (m_tooLarge)
        result.error = Lang_Text(kTextServerFileTooLarge);
    else if (reply->error() != QNetworkReply::NoError || (length.isValid() && length.toLongLong() != m_body.size()))
        result.error = Lang_Text(kTextServerUnreachable);
    else
        result.body = m_body;
    m_reply = nullptr;
    reply->disconnect(this);
    reply->deleteLater();
    m_body.clear();
    Finish(result);
}

void BoundedFetch::Finish(const FetchResult& result)
{
    // Moved out first, because the callback may call Start or Cancel, and both replace m_done
    // while it runs.
    auto done = std::move(m_done);
    m_done = nullptr;
    if (done)
        done(result);
}

} // namespace pellanor
