#pragma once
// CDlgChildPrintSendfile: the print dialog's page that sends the bytes of any
// file unchanged to a printer, once or again every few seconds: over USB to
// the one connected printer, over TCP, or to the parallel port device.
#include "printing/job/report_router.h"

#include <QByteArray>
#include <QString>
#include <QWidget>

#include <cstdint>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTimer;

class CDlgChildPrintSendfile : public QWidget {
    Q_OBJECT
public:
    static constexpr int kDefaultTcpPort = 9100;
    static constexpr int kMaxInterval = 10000;

    explicit CDlgChildPrintSendfile(QWidget* parent = nullptr);
    // Leaves the page's printer connection; the last window to leave closes it.
    ~CDlgChildPrintSendfile() override;
    // USB chosen; the network address and port of the label's own network
    // printer (an address 0 gives the address of the last network print, a
    // port 0 port 9100).
    void Init(std::uint32_t ip = 0, int tcpPort = 0);

    // Sends the chosen file as it is now; false (with a message shown, the
    // repeat stopped) when that failed.
    bool SendFile();
    void SetFilePath(const QString& path);
    QString FilePath() const { return m_path; }
    bool IsConnected() const { return m_connection >= 0; }

    QPushButton* BrowseButton() const { return m_browse; }
    QPushButton* SendButton() const { return m_send; }
    QRadioButton* UsbChoice() const { return m_usb; }
    QRadioButton* LptChoice() const { return m_lpt; }
    QRadioButton* NetChoice() const { return m_net; }
    QLineEdit* AddressField() const { return m_address; }
    QLineEdit* PortField() const { return m_port; }
    QCheckBox* TimedSend() const { return m_timed; }
    QLineEdit* IntervalField() const { return m_interval; }
    QTimer* RepeatTimer() const { return m_timer; }
    // What the last send came to: when it succeeded, empty otherwise.
    QLabel* StatusLine() const { return m_status; }

private:
    enum class Way { Usb, Lpt, Net };
    Way ChosenWay() const;
    void OnWayChosen();
    void OnBrowse();
    void OnTimedSend(bool checked);
    void StopRepeating();
    bool SendFileOnce();
    // 0 when connected; otherwise the message is shown.
    int Connect();
    void CloseConnection();
    void OnReport(const ConnectionReport& report);
    bool SendToParallelPort(const QByteArray& bytes);

    QString m_path;
    pellanor::PrinterReportSubscription m_reports;
    ConnectionHandle m_connection = -1;
    // What the open connection goes to, so another choice connects anew.
    Way m_connectedWay = Way::Usb;
    std::uint32_t m_ip = 0;
    int m_tcpPort = kDefaultTcpPort;
    std::uint32_t m_connectedIp = 0;
    int m_connectedPort = 0;

    QPushButton* m_browse;
    QLineEdit* m_pathField;
    QPushButton* m_send;
    QRadioButton* m_usb;
    QRadioButton* m_lpt;
    QRadioButton* m_net;
    QLabel* m_addressCaption;
    QLineEdit* m_address;
    QLabel* m_portCaption;
    QLineEdit* m_port;
    QCheckBox* m_timed;
    QLineEdit* m_interval;
    QLineEdit* m_variable;
    QTimer* m_timer;
    QLabel* m_status;
};
