/*
 * Declares the Qt Test classes for the port pages, the print dialog, the lock and the send-file
 * page. Qt Test finds the private slots through the meta-object that Q_OBJECT provides and runs
 * them in the order declared. Slots named init and cleanup are not tests but run around each test
 * and each data row. A slot ending in _data fills the table for the slot of the same name without
 * the ending.
 */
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

class PrintDialogTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void opensWithTheLabelsCounts();
    // The name ties the table to storeSettings. If one is renamed without the other, QFETCH finds
    // no data there.
    void storeSettings_data();
    void storeSettings();
    void refusedPrintStoresNothing_data();
    void refusedPrintStoresNothing();
    void copiesWithFixedTextsPrint();
    void selfTestStoresNoCounts();
    void connectionTabs();
    void tabShownIsTheWayPrinted_data();
    void tabShownIsTheWayPrinted();
    void networkAddressReachesThePage();
    void startsFromTheLastPrintsConnection_data();
    void startsFromTheLastPrintsConnection();
    void spinLimits();
    void enterInAFieldPrints();
    void runOverAModalLoop();
};

class LockTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void password_data();
    void password();
    void anotherDigestInTheSetting();
    void malformedDigestsMatchNothing();
    void sensorModeFollowsTheText();
    void cancelSetsNothing();
    void advancedSettingsMakeAScanCheckPrint();
};

class SendFileTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void opensOnUsbWithTheSettingsAddress();
    void bytesArriveUnchanged();
    void timedSendReadsTheFileAnew();
    void badIntervals_data();
    void badIntervals();
    void usbPrinterCount_data();
    void usbPrinterCount();
    void refusedConnectionStopsTheRepeat();
    void parallelPortFifo();
    void missingParallelPortIsNeverMade();
    void unreadableFile();
    void startsAtThePrintAddressAndSaysItSent();
};
