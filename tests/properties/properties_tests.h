/*
 * Declares the QObject test classes for the property dialog, which the test program creates one
 * after another and hands to QTest::qExec. Qt Test finds the tests through the private slots and
 * runs them in the order they are declared, so a function moved out of that section is no longer
 * run.
 */
#pragma once
#include <QObject>

class HostTest : public QObject {
    Q_OBJECT
private slots:
    void aTabShowsOnlyItsPage();
    void panelKeepsLeftAndTop();
    /* Not a test itself: Qt Test calls a slot ending in _data first to fill a table, then runs the
       slot without the suffix once per row. */
    void enterAndEscapeInANestedPage_data();
    void enterAndEscapeInANestedPage();
};

class DataSourcePageTest : public QObject {
    Q_OBJECT
private slots:
    /* Qt Test reserves the names init and cleanup: they run around each test slot, and around each
       row of a data-driven one. */
    void init();
    void cleanup();
    void scenario();
    void newSourceOfEachKind_data();
    void newSourceOfEachKind();
    void kindChangeGivesAFreshSubRecord_data();
    void kindChangeGivesAFreshSubRecord();
    void unofferedKindsAreListedAndKept_data();
    void unofferedKindsAreListedAndKept();
    void panelFollowsTheSelectionAcrossChanges();
    void sourcesBuiltThroughThePagesGiveTheContent();
    void enterInAKindPageRunsTheHostsOk_data();
    void enterInAKindPageRunsTheHostsOk();
};

class KindPagesTest : public QObject {
    Q_OBJECT
private slots:
    void fixedText();
    void objectNames();
    void aiCodes();
    void keyboardData();
    void serialIntegers_data();
    void serialIntegers();
    void serialDirectionAndTexts();
    void dateAndTimeSamples();
    void offsets_data();
    void offsets();
    void databaseField();
    void databaseFieldWithoutRecords_data();
    void databaseFieldWithoutRecords();
    void withoutSourceNothingIsWritten();
};

class MoreSetTest : public QObject {
    Q_OBJECT
private slots:
    void caseBoxesAreExclusive();
    void fields_data();
    void fields();
    void tabsAndReload();
    void nullRecordWritesNothing();
};

class KeyboardInputTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void collectsInComponentThenSourceOrder();
    void answers_data();
    void answers();
    void noKeyboardSourceAsksNothing();
    void askedFromAWorkerThread();
    void serialKeepsCountingBetweenQuestions();
};
