#pragma once
// Ids of the shell windows' own texts in the Vocabra table.
namespace pellanor {

inline constexpr int kTextWelcomeTitle = 94000;
inline constexpr int kTextPreviewOpenFailed = 94001;
inline constexpr int kTextNewTemplateTitle = 94002; // "%1" is the template's number

// The window list.
inline constexpr int kTextWindowListTitle = 94600;
inline constexpr int kTextWindowListLabel = 94601;
inline constexpr int kTextActivate = 94602;
inline constexpr int kTextSaveWindows = 94603;
inline constexpr int kTextCloseWindows = 94604;
// The toolbar customisation dialog and the buttons of the bars.
inline constexpr int kTextCustomizeTitle = 94605;
inline constexpr int kTextCommandsTab = 94606;
inline constexpr int kTextToolBarsTab = 94607;
inline constexpr int kTextCategories = 94608;
inline constexpr int kTextCommands = 94609;
inline constexpr int kTextDragHint = 94610;
inline constexpr int kTextToolBars = 94611;
inline constexpr int kTextNewToolBar = 94612;
inline constexpr int kTextRenameToolBar = 94613;
inline constexpr int kTextDeleteToolBar = 94614;
inline constexpr int kTextResetToolBar = 94615;
inline constexpr int kTextShowTextLabels = 94616;
inline constexpr int kTextToolBarName = 94617;
inline constexpr int kTextCustomToolBarName = 94618; // "%1" is the toolbar's number
inline constexpr int kTextMenuBar = 94619;
inline constexpr int kTextAllCommands = 94620;
inline constexpr int kTextChooseButtonImage = 94621;
inline constexpr int kTextDefaultButtonImage = 94622;
inline constexpr int kTextDeleteButton = 94623;
inline constexpr int kTextImageFiles = 94624;
inline constexpr int kTextImageUnreadable = 94625; // "%1" is the file
inline constexpr int kTextDescription = 94626;
inline constexpr int kTextMainToolBar = 94627;
inline constexpr int kTextUserImages = 94630;
// The faulty USB printer entries of the settings file, named at start-up:
// "%1" is the file, "%2" the entries, one a line.
inline constexpr int kTextFaultyUsbModels = 94640;

} // namespace pellanor
