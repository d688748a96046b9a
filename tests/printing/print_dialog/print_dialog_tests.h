#pragma once
// The test classes of the print dialog program, one per window.
#include <QObject>

class PortPagesTest : public QObject {
    Q_OBJECT
private slots:
    void cleanup();
    void usbListFollowsConnectedPrinters();
    void usbTimerKeepsTheListInStep();
    void usbPageWritesThePrintSettings();
    void networkAddress();
    void networkPort_data();
    void networkPort();
    void serialEntries_data();
    void serialEntries();
    void serialListsFilled();
    void serialParity();
    void serialListFromTheLibrary();
};
