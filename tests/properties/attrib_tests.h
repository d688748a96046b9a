/*
 * Declares the eight test classes that main hands to RunTestClasses, grouped by dialog or dialog
 * page, with the copy-back and undo tests in the last one. Qt Test finds the tests through the
 * meta-object, so a test must stay a private slot of a class with Q_OBJECT to be run at all. A
 * slot ending in _data fills a table, and the slot of the same name without that ending then runs
 * once for each row. A class added here also has to be named in main's template list.
 */
#pragma once
#include <QObject>

class ShapeDialogTest : public QObject {
    Q_OBJECT
private slots:
    void okAtOnceRoundsToTwoDecimals_data();
    void okAtOnceRoundsToTwoDecimals();
    void lineEndAfterOk_data();
    void lineEndAfterOk();
    void circleTakesTheWidth();
};

class TextDialogTest : public QObject {
    Q_OBJECT
private slots:
    void pagesAreBuiltWhenFirstShown();
    void opensNarrowOnTheDataSourceTab();
    void styleButtons_data();
    void styleButtons();
    void symbolButtonOpensThePicker();
    void enterAndEscapeInAnyPage_data();
    void enterAndEscapeInAnyPage();
};

class GeneralPageTest : public QObject {
    Q_OBJECT
private slots:
    void hostMatrix_data();
    void hostMatrix();
    void numberFields_data();
    void numberFields();
    void splitFlagKeptWhenPrintVariableCleared();
    void rfidKeepsNoName();
};

class PositionPageTest : public QObject {
    Q_OBJECT
private slots:
    void typedAngleInRadians();
    void shownAngleOfFullPi();
    void typedTextsRead_data();
    void typedTextsRead();
    void pointReadInACommaLocale();
    void lineHostHasNoRotation();
};

class RfidDialogTest : public QObject {
    Q_OBJECT
private slots:
    void showContentKeptOnOkOnly_data();
    void showContentKeptOnOkOnly();
    void panelNeverUnfolds();
    void positionAndGeneralKeepNothing();
};

class BarcodeDialogTest : public QObject {
    Q_OBJECT
private slots:
    void refusalsInEnglish();
    void symbologyListOrderAndNumbers();
    void unknownSymbologySelectsNothing();
    void readableModeOnOpen_data();
    void readableModeOnOpen();
    void choosingQrHidesTheReadableLine();
    void qrBarHeightFollowsWidthOnOk();
    void okCheck_data();
    void okCheck();
    void enterInTheDataSourcePageRunsTheCheck_data();
    void enterInTheDataSourcePageRunsTheCheck();
};

class PictureDialogTest : public QObject {
    Q_OBJECT
private slots:
    /* Qt Test knows init and cleanup by name: it calls them around every test function and every
       data row, and does not run them as tests themselves. */
    void init();
    void cleanup();
    void percentages_data();
    void percentages();
    void typeStoredAtOnce();
    void offersNoControlWithoutAction();
    void storedVariablePictureKeepsItsKind();
    void sizeModeEnables_data();
    void sizeModeEnables();
    void chosenPictureShowsItsFrameAtOnce();
    void linkedChoice();
    void embeddedChoiceKeepsTheFileName();
    void startFolder_data();
    void startFolder();
    void unreadableFileKeepsThePicture_data();
    void unreadableFileKeepsThePicture();
};

class CopyBackTest : public QObject {
    Q_OBJECT
private slots:
    void okIsOneUndoStep_data();
    void okIsOneUndoStep();
    void runAttribDialogAnswers_data();
    void runAttribDialogAnswers();
};
