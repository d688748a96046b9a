/*
 * Declares the test classes of page setup as QObjects whose private slots Qt Test finds through
 * the meta-object and runs in order of declaration. A slot ending in _data is not a test itself:
 * it fills the table for the slot of the same name without the suffix, which then runs once per
 * row.
 */
#pragma once
#include <QObject>

class RulesTest : public QObject {
    Q_OBJECT
private slots:
    /* Must keep the exact name of its test plus _data; otherwise the test runs without rows and
       its QFETCH fails. */
    void layoutFillsTheSheet_data();
    void layoutFillsTheSheet();
    void presetsAndResolution();
    void widthWarning_data();
    void widthWarning();
};

class PaperPageTest : public QObject {
    Q_OBJECT
private slots:
    /* Qt Test recognises init and cleanup by name and calls them before and after each test, and
       again for each row of data. */
    void init();
    void cleanup();
    void paperRules_data();
    void paperRules();
    void resolutionStaysUntilChosen();
};

class PrinterPageTest : public QObject {
    Q_OBJECT
private slots:
    void fieldsAndLists();
    void cutterDialogOverTwoTextFiles();
    void cutterDialogWithoutConnections();
    void cutterDialogOverAConnectionNotRead();
    void cutterUnderAPrintHost();
};

class LayoutPageTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void rowsResetGapsAndSteps();
    void cellCountsHeldWhenRead_data();
    void cellCountsHeldWhenRead();
    void gapsByHand();
    void marginsWiderThanTheSheetRefuseOk();
};

class PicturePageTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void openingStoresWholeMillimetres();
    void unreadableChoicesChangeNothing_data();
    void unreadableChoicesChangeNothing();
    void cancelKeepsTheLabelsPictures();
    void okHandsOverTheNewPicture();
    void untickingKeepsThePicture();
    void spinLimits();
};

class DialogTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void okWarnsAboutWidePaper_data();
    void okWarnsAboutWidePaper();
    void enterInTheWidthFieldIsOk();
    void shapePageNeverShows();
    void radiusRoundedOnOpening();
    void cutterChoiceThenCancel();
    void okHandsBackTheChoiceCancelNothing();
    void newLabelRunsTheDialog();
};
