#pragma once
#include <QObject>

// The bars of the main window: pane menu, customisation, quick customisation,
// the saved workspace; the window list and the printer setup.
class ToolBarCustomizeTest : public QObject {
    Q_OBJECT
private slots:
    void cleanup();
    void paneMenuListsTheToolBarsAndEndsWithCustom();
    void dialogPutsCommandsOnANewToolBarAndTakesThemOff();
    void theNameQuestionOutlivesTheDialogClosedUnderIt();
    void altDragMovesButtonsWithinAndBetweenBars();
    void resetGivesTheMenuBarItsMenus();
    void buttonTakesAnImageOfTheUsersChoice();
    void buttonTakesOneOfTheUserImages_data();
    void buttonTakesOneOfTheUserImages();
    void userImagesComeOnlyFromARegularFile_data();
    void userImagesComeOnlyFromARegularFile();
    void barsDockWhereTheyMay();
    void workspaceComesBackAsItWasLeft();
    void customisationStaysWithinWhatTheNextStartTakes();
    void damagedWorkspaceGivesTheFirstLayout_data();
    void damagedWorkspaceGivesTheFirstLayout();
    void windowListActivatesSavesAndCloses();
    void windowListAndPrinterSetupOpenFromTheirCommands();
};
