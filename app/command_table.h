#pragma once
// The commands of the menus, the toolbars and the label view's context menu:
// for each id its enable rule, its button symbol and its prompts, and the
// menu bar in both languages.
#include <QString>

#include <span>

namespace pellanor {

enum class EnableRule {
    Always,
    Never, // nothing handles the command
    Document, // while a work area is active
    Undo,
    Redo,
    Bold,
    Italic,
    Underline,
    FontNameBox,
    FontSizeBox,
    MultipleSelection,
};

struct CommandInfo {
    int id;
    EnableRule rule;
    bool checkable;
    const char* symbol; // UTF-8 text drawn on the button; empty: no button
    // The button's picture from the icon theme: names separated by spaces,
    // the first the theme has wins; without one the symbol is drawn.
    const char* themeIcons = "";
    // Drawn small in a corner of the theme's picture (the rotation angles).
    const char* badge = "";
    // The key that runs the command, as the tool tip names it.
    const char* keys = "";
};

// Every command that has a QAction, in a fixed order.
std::span<const CommandInfo> Commands();
const CommandInfo* FindCommand(int id);

// The tool tip of a toolbar button: the command's name, with its key in
// brackets when it has one ("Print (Ctrl+P)").
QString CommandToolTip(const QString& name, const CommandInfo& command);

// The prompt of a command in a language ("Chinese" or "English"): the status
// text, then after a line break the tool tip. Null for an id without a prompt
// in that language and for any other language name.
QString CommandPrompt(int id, const QString& language);

// The menu bar, one row per entry, in order.
enum class MenuRow { PopupBegin, PopupEnd, Item, Separator };
struct MenuEntry {
    MenuRow row;
    int id; // Item only
    const char* chinese;
    const char* english;
};
std::span<const MenuEntry> MenuBarEntries();

// Command ids the code refers to by name.
namespace cmd {
inline constexpr int NewLabel = 32812;
inline constexpr int NewTemplate = 32874;
inline constexpr int Open = 32813;
inline constexpr int Close = 32867;
inline constexpr int Save = 32814;
inline constexpr int SaveAs = 32844;
inline constexpr int GenerateTemplate = 32876;
inline constexpr int DownloadTemplate = 32880;
inline constexpr int PrinterUpgrade = 32883;
inline constexpr int ComponentOrder = 32878;
inline constexpr int PrintVariableOrder = 32906;
inline constexpr int PageSetup = 32815;
inline constexpr int DatabaseSettings = 32816;
inline constexpr int Print = 32817;
inline constexpr int Cut = 32819;
inline constexpr int Copy = 32820;
inline constexpr int Paste = 32821;
inline constexpr int Undo = 32822;
inline constexpr int Redo = 32823;
inline constexpr int SelectTool = 32771;
inline constexpr int BarcodeTool = 32774;
inline constexpr int TextTool = 32775;
inline constexpr int LineTool = 32777;
inline constexpr int BoxTool = 32778;
inline constexpr int EllipseTool = 32779;
inline constexpr int PictureTool = 32780;
inline constexpr int RfidTool = 32851;
inline constexpr int Bold = 32825;
inline constexpr int Underline = 32826;
inline constexpr int Italic = 32827;
inline constexpr int AlignLeft = 32798;
inline constexpr int AlignRight = 32842;
inline constexpr int AlignTop = 32799;
inline constexpr int AlignBottom = 32800;
inline constexpr int CenterHorizontalPrompt = 32886;
inline constexpr int CenterVerticalPrompt = 32887;
inline constexpr int SpaceVertically = 32808;
inline constexpr int SpaceHorizontally = 32853;
inline constexpr int About = 57664;
inline constexpr int AboutButton = 32856;
inline constexpr int Help = 57670;
inline constexpr int Video = 32892;
inline constexpr int HomePage = 32855;
inline constexpr int FontName = 32830;
inline constexpr int FontSize = 32831;
inline constexpr int MultipleSelection = 32806;
inline constexpr int LanguageChinese = 32863;
inline constexpr int LanguageEnglish = 32862;
inline constexpr int ZoomIn = 32782;
inline constexpr int ZoomOut = 32824;
inline constexpr int FitWindow = 32785;
inline constexpr int RotateLeft90 = 32896;
inline constexpr int RotateLeft180 = 32900;
inline constexpr int RotateLeft1 = 32898;
inline constexpr int RotateRight1 = 32899;
inline constexpr int PrinterSetup = 57606;
inline constexpr int Customize = 126; // "custom...", the toolbar customisation dialog
inline constexpr int WindowList = 131; // the list of open work areas
} // namespace cmd

} // namespace pellanor
