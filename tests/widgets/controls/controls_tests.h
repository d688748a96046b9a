/*
 * Declares the four Qt Test classes for the controls, which the test program hands to
 * RunTestClasses in one go. Qt Test runs each private slot as a test of its own. A slot ending in
 * _data is not a test: it is called before the slot with the same name and fills the table whose
 * rows that slot is run on, so the two names must change together.
 */
#pragma once
#include <QObject>

class EditAndSpinTest : public QObject {
    Q_OBJECT
private slots:
    void filterTable_data();
    void filterTable();
    void keysOnTheWidget_data();
    void keysOnTheWidget();
    void getInt_data();
    void getInt();
    void getFloat_data();
    void getFloat();
    void normalisingPageStopsAfterOneExtraSignal();
    void arrowsReportTheirFieldEveryTime();
    void unitWidthAndCaret();
    void placeOverTakesThePlaceholder();
    void aLayoutGivesTheFieldRoomForDigitsUnitAndArrows();
};

class StaticExTest : public QObject {
    Q_OBJECT
private slots:
    void textColourBits_data();
    void textColourBits();
    void fontFaceAndHeight();
    void textWidth();
    void hoverPressAndLeaveFill();
};

class SymbolEditTest : public QObject {
    Q_OBJECT
private slots:
    void roundTrip_data();
    void roundTrip();
    void display();
    void deletion_data();
    void deletion();
    void caret_data();
    void caret();
    void insertOverSelection();
    void insertIndexOutOfRange();
    void bufferForm();
    void pickerFollowsFocus();
};

class PreviewAndListTest : public QObject {
    Q_OBJECT
private slots:
    void sheetFitAndScale();
    void cellsAndPrintableArea();
    void badSizesDrawOnlyTheBackground_data();
    void badSizesDrawOnlyTheBackground();
    void hugeGridIsBounded();
    void previewPixels();
    void selectionColoursWithoutFocus();
};
