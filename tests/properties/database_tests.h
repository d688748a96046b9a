/*
 * Declares the three test classes of the database windows, whose private slots Qt Test runs in the
 * order given here. A slot ending in _data supplies the rows for the slot of the same name without
 * that ending. initTestCase and cleanupTestCase frame a class's tests; DbPasswordTest has neither,
 * so its one test prepares everything itself.
 */
#pragma once
#include <QObject>

class DbWizardTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void walks_data();
    void walks();
    void refusals();
    void testConnection_data();
    void testConnection();
    void offersNoControlWithoutAction();
    void finishNeedsATable();
    void textEncodingChoice_data();
    void textEncodingChoice();
    void backFromTitleRow();
    void namePrompt();
    void cancelReleasesTheHandle();
    void previewPagesThroughTheFile();
};

class DbPasswordTest : public QObject {
    Q_OBJECT
private slots:
    void postgresPasswordStaysInMemory();
};

class DbSettingsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void emptyLabelStartsWithTheWizard();
    void treeOfThreeKinds();
    void treeAndNamePromptInEnglish();
    void everyTypeItemEditsItsCounter();
    void counterFields_data();
    void counterFields();
    void okHandsTheListBack();
    void cancelKeepsTheListAndReleasesAdded();
    void addedConnectionShowsAtOnce();
    void deleteRemovesTheSelected();
    void recordsStepEndToEnd_data();
    void recordsStepEndToEnd();
};
