#pragma once
// Fetching a file from the printer maker's download server: only from an
// https address (its certificate verified) or from an http address whose host
// the settings list; no redirect that leaves that scheme, host and port; the
// body bounded and taken only when all of it arrived.
#include <QByteArray>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

class QNetworkAccessManager;

namespace pellanor {

struct DownloadServer {
    QString address; // "https://host[:port]", empty when none is set
    QStringList httpHosts; // hosts that may be reached over plain http

    // The server of the settings (Cfg_GetUpgradeServer, Cfg_GetUpgradeHttpHosts).
    static DownloadServer FromSettings();
};

struct FetchResult {
    QByteArray body;
    QString error; // empty when body holds the whole file
    bool ok() const { return error.isEmpty(); }
};

// The URL of path (which starts with "/") on server, and the message that
// refuses it: none set, or a scheme or host the rules do not allow.
struct ServerUrl {
    QUrl url;
    QString error;
};
ServerUrl MakeServerUrl(const DownloadServer& server, const QString& path);

// One fetch in flight at a time. done runs on the caller's thread once, unless
// the fetch is cancelled or the fetcher destroyed first.
class BoundedFetch : public QObject {
    Q_OBJECT
public:
    explicit BoundedFetch(QObject* parent = nullptr);
    ~BoundedFetch() override;

    void Start(const QUrl& url, qint64 maxBytes, std::function<void(const FetchResult&)> done);
    void Cancel();
    bool IsRunning() const { return m_reply != nullptr; }

private:
    void Finish(const FetchResult& result);
    void OnReadyRead();
    void OnFinished();

    QNetworkAccessManager* m_network;
    QPointer<QNetworkReply> m_reply;
    QByteArray m_body;
    qint64 m_maxBytes = 0;
    bool m_tooLarge = false;
    std::function<void(const FetchResult&)> m_done;
};

} // namespace pellanor
