/*
 * Declares test classes whose private slots Qt Test finds through the meta-object and runs one by
 * one in the order of declaration. The test program names the classes in its RunTestClasses list,
 * so a new class has to be added there as well as here. A slot ending in _data is no test of its
 * own: it fills the table for the slot of the same name without the ending, which then runs once
 * for each row. Settings are opened once for the whole program, so a test must set those it
 * depends on.
 */
#pragma once
#include <QObject>

/* A test slot has to stay private, return void and take no arguments, or Qt Test passes it over. */
class MainFrameTest : public QObject {
    Q_OBJECT
private slots:
    /* The pair is tied together by name alone: renaming just one of the two leaves the test
       without its rows. */
    void menusCarryTheSameItemsInBothLanguages_data();
    void menusCarryTheSameItemsInBothLanguages();
    void unknownMenuLanguageChangesNothing();
    void promptsFollowTheLanguageName_data();
    void promptsFollowTheLanguageName();
    void toolbarButtonsWearThemePicturesAndNameTheirKeys_data();
    void toolbarButtonsWearThemePicturesAndNameTheirKeys();
    void everyToolbarButtonIsPicturedAndNamedAndEveryBarTitledApart();
    void languageCommandsSwitchMenusPromptsAndTexts();
    void statusPanesShowCursorAndPaintTime();
    void fontSizesAreWholeNumbersWithoutSelection();
    void fontNameBoxFitsItsFacesAndShowsALongNameFromItsStart();
    void unknownFaceIsShownAsText();
    void looksChooseTheStyle_data();
    void looksChooseTheStyle();
    void toolbarStateIsRestoredWithMainAndObjectBarsShown();
    void menuBarShowsItsMenusAndItemsToAssistiveTools_data();
    void menuBarShowsItsMenusAndItemsToAssistiveTools();
};

/* Each test builds its own ShellFixture, so no window, scripted answer or log entry passes from
   one test, or from one row, to the next. */
class CommandsTest : public QObject {
    Q_OBJECT
private slots:
    void enableStateFollowsTheActiveWorkArea();
    void reportedStatesOutliveTheirWindow();
    void undoAndRedoFollowTheActiveWindow();
    void languageSwitchReachesEveryWindowAtOnce();
    void commandsReachTheActiveWorkArea();
    void styleButtonsTurnOverOnEveryLabel();
    /* Gives 112 rows: seven letters, each with the 16 combinations of four on/off conditions. */
    void ctrlKeys_data();
    void ctrlKeys();
    void ctrlKeyTypedInTheActiveWindow();
    void newLabelStoresTheChosenPage();
    /* The dialog changes the page and then refuses, so its values must reach neither the label nor
       the settings. */
    void cancelledPageSetupStillMakesTheLabel();
    void labelAndTemplateTitlesCountApart();
    void damagedFilesLabelsAreNamedAsNewWindows();
    void openChoiceGoesToTheActiveWorkArea();
    void droppedLabelFilesOpenInDropOrder();
    /* Gives 25 rows, five answers of the active window against five of the other. */
    void closingAsksEveryWorkArea_data();
    void closingAsksEveryWorkArea();
    void closeCommandClosesTheActiveWorkArea();
};

class AboutTest : public QObject {
    Q_OBJECT
private slots:
    void aboutBoxStoresTheRunModeAtOnce();
    void storedRunModeOutOfRangeShowsNoSelection();
    void aboutCommandRunsTheBox();
    void helpOpensThePagesBesideTheProgram();
    void videoOpensOnlyWebAddresses_data();
    void videoOpensOnlyWebAddresses();
};

class ReadingCloseTest : public QObject {
    Q_OBJECT
private slots:
    void windowWaitingForAReadingOutlivesTheProgramsClose_data();
    void windowWaitingForAReadingOutlivesTheProgramsClose();
};

class ProgramTest : public QObject {
    Q_OBJECT
private slots:
    void startsAndEndsCleanly();
    void secondStartEndsAtOnce();
    void crashedInstanceDoesNotBlockTheNext();
    void terminationClosesTheWindowOnceTheDialogsLoopHasReturned();
    void terminationCancelsALoadBeforeTheWindowCloses();
};

class WelcomeTest : public QObject {
    Q_OBJECT
private slots:
    void pressEndsTheDialogAtOnce_data();
    void pressEndsTheDialogAtOnce();
    void assistiveToolsNameAndPressTheChoices_data();
    void assistiveToolsNameAndPressTheChoices();
    void keysAndCloseBoxGiveNoChoice_data();
    void keysAndCloseBoxGiveNoChoice();
    void templateChoiceIsSetUpButHidden();
    void hoverTurnsTheCaptionBlueWithAFrame();
    void runFirstStartDialogMapsTheEnds();
};

class StartupTest : public QObject {
    Q_OBJECT
private slots:
    /* Qt Test calls a slot of this name after each test function, and after each row of a table,
       even when it failed. */
    void cleanup();
    void languageFollowsTheLocale_data();
    void languageFollowsTheLocale();
    void versionCodes_data();
    void versionCodes();
    void firstDocument_data();
    void firstDocument();
    void aLastFileNotOpenedToTheEndIsNotReopened();
    void missingPortlinqIsReportedOnce();
    void discoveryReportsReachTheWorkArea();
    void cacheToolsDoNotHoldUpTheWindow();
    void lockIsHeldUntilGivenBack();
    void lockWhoseOwnerIsGoneNeverBlocks();
    void aStartThatFindsTheProgramRunningChangesNoSetting();
};

class FontListTest : public QObject {
    Q_OBJECT
private slots:
    void familiesAreListedDescendingOnce();
    void newTextsStartInAPlainFace_data();
    void newTextsStartInAPlainFace();
    void nameBoxEndsWithThePrinterFonts();
    void sizesForFonts_data();
    void sizesForFonts();
    void selectionChoosesTheSizes();
};

class UsbListTest : public QObject {
    Q_OBJECT
private slots:
    void everyReportReachesTheWorkArea();
    void printerSwitchesTheLanguage_data();
    void printerSwitchesTheLanguage();
    void faultyModelEntriesAreNamedOnce();
};
