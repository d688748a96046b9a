/*
 * Holds the fixed tables behind the menus and toolbars and looks entries up in them. Three
 * constant arrays share the command id as their key: one for the commands' rules and pictures, one
 * for the prompts and one for the menu bar. The accessors return views or pointers into the
 * arrays, or a newly built QString, and change nothing. The compiler does not tie the tables
 * together, so a new command needs its row in each table where it is to appear, and a lookup has
 * to allow for an id that one of them lacks.
 */
#include "app/command_table.h"

#include <algorithm>
#include <array>

namespace pellanor {

namespace {

using R = EnableRule;

// Fields are positional: id, rule, checkable, symbol, theme names, badge, keys. The RotateLeft90
// row thus asks for object-rotate-left with the badge 90 and falls back to "↺90"; a row that stops
// after the symbol gets empty strings for the rest. Keys are only text for the tool tip here, and
// the menu bar spells its own after a tab, so a changed key has to be changed in both. Ids must be
// unique, since FindCommand stops at the first match.
constexpr std::array kCommands {
    // File and edit
    CommandInfo { cmd::NewLabel, R::Always, false, "✚", "document-new", "", "Ctrl+N" },
    CommandInfo { cmd::NewTemplate, R::Always, false, "" },
    CommandInfo { cmd::Open, R::Always, false, "⇪", "document-open", "", "Ctrl+O" },
    CommandInfo { cmd::Close, R::Document, false, "", "", "", "Ctrl+F4" },
    // No key: Ctrl+S in a label saves that label alone, not the window's file.
    CommandInfo { cmd::Save, R::Document, false, "⬇", "document-save", "", "" },
    CommandInfo { cmd::SaveAs, R::Document, false, "" },
    CommandInfo { cmd::GenerateTemplate, R::Always, false, "" },
    CommandInfo { cmd::DownloadTemplate, R::Always, false, "" },
    CommandInfo { cmd::PrinterUpgrade, R::Always, false, "" },
    CommandInfo { cmd::ComponentOrder, R::Document, false, "" },
    CommandInfo { cmd::PrintVariableOrder, R::Document, false, "" },
    CommandInfo { cmd::PageSetup, R::Always, false, "▭", "document-page-setup", "", "Ctrl+L" },
    CommandInfo { cmd::DatabaseSettings, R::Always, false, "⛁", "", "", "Ctrl+D" },
    CommandInfo { cmd::Print, R::Document, false, "▤", "document-print", "", "Ctrl+P" },
    CommandInfo { cmd::Cut, R::Always, false, "✂", "edit-cut", "", "Ctrl+X" },
    CommandInfo { cmd::Copy, R::Always, false, "❐", "edit-copy", "", "Ctrl+C" },
    CommandInfo { cmd::Paste, R::Always, false, "▣", "edit-paste", "", "Ctrl+V" },
    CommandInfo { cmd::Undo, R::Undo, false, "↶", "edit-undo", "", "Ctrl+Z" },
    CommandInfo { cmd::Redo, R::Redo, false, "↷", "edit-redo", "", "Ctrl+R" },
    CommandInfo { cmd::AboutButton, R::Always, false, "ⓘ", "help-about", "", "" },
    CommandInfo { cmd::HomePage, R::Never, false, "⌂", "go-home", "", "" },
    // Object toolbar
    CommandInfo { cmd::SelectTool, R::Always, false, "➚" },
    CommandInfo { cmd::BarcodeTool, R::Document, false, "▮▯▮" },
    CommandInfo { cmd::TextTool, R::Document, false, "A", "insert-text", "", "" },
    CommandInfo { cmd::LineTool, R::Document, false, "╱", "draw-line", "", "" },
    CommandInfo { cmd::BoxTool, R::Always, false, "□", "draw-rectangle", "", "" },
    CommandInfo { cmd::EllipseTool, R::Document, false, "◯", "draw-ellipse", "", "" },
    CommandInfo { cmd::PictureTool, R::Always, false, "▨", "insert-image", "", "" },
    CommandInfo { cmd::RfidTool, R::Always, false, "((•))" },
    // View toolbar: the active label view's own commands
    CommandInfo { cmd::ZoomIn, R::Always, false, "⊕", "zoom-in", "", "" },
    CommandInfo { cmd::ZoomOut, R::Always, false, "⊖", "zoom-out", "", "" },
    CommandInfo { cmd::FitWindow, R::Always, false, "⤢", "zoom-fit-best", "", "" },
    CommandInfo { cmd::RotateLeft90, R::Always, false, "↺90", "object-rotate-left", "90", "" },
    CommandInfo { cmd::RotateLeft180, R::Always, false, "↺180", "object-rotate-left", "180", "" },
    CommandInfo { cmd::RotateLeft1, R::Always, false, "↺1", "object-rotate-left", "1", "" },
    CommandInfo { cmd::RotateRight1, R::Always, false, "↻1", "object-rotate-right", "1", "" },
    // Layout toolbar
    CommandInfo { cmd::AlignLeft, R::Always, false, "⇤", "align-horizontal-left format-justify-left", "", "" },
    CommandInfo { cmd::AlignRight, R::Always, false, "⇥", "align-horizontal-right format-justify-right", "", "" },
    CommandInfo { cmd::AlignTop, R::Always, false, "⤒", "align-vertical-top go-top", "", "" },
    CommandInfo { cmd::AlignBottom, R::Always, false, "⤓", "align-vertical-bottom go-bottom", "", "" },
    CommandInfo { cmd::CenterVerticalPrompt, R::Always, false, "⇕", "align-vertical-center", "", "" },
    CommandInfo {
        cmd::CenterHorizontalPrompt, R::Always, false, "⇔", "align-horizontal-center format-justify-center", "", "" },
    CommandInfo { cmd::SpaceVertically, R::Always, false, "☰", "distribute-vertical-equal", "", "" },
    CommandInfo { cmd::SpaceHorizontally, R::Always, false, "" },
    // Format toolbar
    CommandInfo { cmd::FontName, R::FontNameBox, false, "" },
    CommandInfo { cmd::FontSize, R::FontSizeBox, false, "" },
    CommandInfo { cmd::Bold, R::Bold, true, "B", "format-text-bold", "", "" },
    CommandInfo { cmd::Underline, R::Underline, true, "U", "format-text-underline", "", "" },
    CommandInfo { cmd::Italic, R::Italic, true, "I", "format-text-italic", "", "" },
    // Menus only, or no place at all
    CommandInfo { cmd::LanguageChinese, R::Always, true, "" },
    CommandInfo { cmd::LanguageEnglish, R::Always, true, "" },
    CommandInfo { cmd::About, R::Always, false, "" },
    CommandInfo { cmd::Help, R::Always, false, "" },
    CommandInfo { cmd::Video, R::Always, false, "" },
    CommandInfo { cmd::MultipleSelection, R::MultipleSelection, false, "" },
    // The main window's own
    CommandInfo { cmd::PrinterSetup, R::Always, false, "" },
    CommandInfo { cmd::Customize, R::Always, false, "⚙", "configure preferences-system", "", "" },
    CommandInfo { cmd::WindowList, R::Always, false, "" },
};

// One id's prompt in both languages. The table also has ids without a row in kCommands, such as
// 100 to 106 and 32784, and some commands, such as NewTemplate, have no prompt. Where a text has a
// line break nothing follows it, so its tool tip part is empty; the other texts have no break at
// all. Code that splits a prompt has to take both forms.
struct Prompt {
    int id;
    const char* chinese; // null: no entry
    const char* english;
};

// Status text, then after "\n" the tool tip.
constexpr std::array kPrompts {
    Prompt {
        100, "OLE 初始化失败。请确保 OLE 库是正确的版本。", "OLE initialize fail。Insure your OLE Library is right" },
    Prompt { 101, "对象", "Object" },
    Prompt { 102, "查看", "View" },
    Prompt { 103, "颜色", "Color" },
    Prompt { 104, "Windows 套接字初始化失败。", "Windows Socket init failed。" },
    Prompt { 105, "排列", "Array" },
    Prompt { 106, "格式", "Format" },
    Prompt { 32771, "选择", "Select" },
    Prompt { 32774, "放置条码", "Put Codebar" },
    Prompt { 32775, "放置文字", "Put Text" },
    Prompt { 32777, "绘制线条", "Draw Line" },
    Prompt { 32778, "绘制矩形", "Draw Rectangle" },
    Prompt { 32779, "绘制圆形", "Draw Circle or Ellipse" },
    Prompt { 32780, "放置图片", "Put Picture" },
    Prompt { 32782, "放大", "Zoom in" },
    Prompt { 32784, "局部放大", "Zoom area" },
    Prompt { 32785, "适合窗口", "Fit Window" },
    Prompt { 32788, "显示网格", "Show Grid" },
    Prompt { 32798, "左对齐", "Align to left" },
    Prompt { 32799, "顶部对齐", "Align to top" },
    Prompt { 32800, "底部对齐", "Align to bottom" },
    Prompt { 32808, "垂直等间距", "Same space for Vert directory" },
    Prompt { 32812, "创建新标签\n", "Create a New Label\n" },
    Prompt { 32813, "打开标签", "Open a Label" },
    Prompt { 32814, "保存标签", "Save Label" },
    Prompt { 32815, "页面设置", "Page Setting" },
    Prompt { 32816, "数据库设置", "Database Setting" },
    Prompt { 32817, "打印", "Print" },
    Prompt { 32819, "剪切", "Cut" },
    Prompt { 32820, "复制", "Copy" },
    Prompt { 32821, "粘贴", "Paste" },
    Prompt { 32822, "撤销", "UnDo" },
    Prompt { 32823, "恢复", "ReDo" },
    Prompt { 32824, "缩小", "Zoom Small" },
    Prompt { 32825, "粗体", "Bold" },
    Prompt { 32826, "下划线", "Under Line" },
    Prompt { 32827, "斜体", "Italic" },
    Prompt { 32842, "右对齐", "Align to right" },
    Prompt { 32851, "放置RFID", "Put RFID" },
    Prompt { 32853, "水平等间距", "Same space for Hori Directory" },
    Prompt { 32855, "主页", "Visit Home" },
    Prompt { 32856, "关于", "About..." },
    Prompt { 32886, "水平居中", "horizontal center" },
    Prompt { 32887, "垂直居中", "vertical center" },
    Prompt { 32896, "左旋90度\n", "Left 90 degrees\n" },
    Prompt { 32898, "左旋1度\n", "Left 1 degrees\n" },
    Prompt { 32899, "右旋1度\n", "Right 1 degrees\n" },
    Prompt { 32900, "左旋180度\n", "Left 180 degrees\n" },
};

using M = MenuRow;

// Both languages carry the same items with the same ids.
constexpr std::array kMenuBar {
    MenuEntry { M::PopupBegin, 0, "文件(&F)", "File(&F)" },
    MenuEntry { M::PopupBegin, 0, "新建(&N)\tCtrl+N", "New(&N)\tCtrl+N" },
    MenuEntry { M::Item, cmd::NewLabel, "标签", "Label" },
    MenuEntry { M::Item, cmd::NewTemplate, "打印模板", "Print Template" },
    MenuEntry { M::PopupEnd, 0, nullptr, nullptr },
    MenuEntry { M::Item, cmd::Open, "打开(&O)...\tCtrl+O", "Open(&O)...\tCtrl+O" },
    MenuEntry { M::Item, cmd::Close, "关闭(&C)\tCtrl+F4", "Close(&C)\tCtrl+F4" },
    MenuEntry { M::Separator, 0, nullptr, nullptr },
    MenuEntry { M::Item, cmd::Save, "保存(&S)\tCtrl+S", "Save(&S)\tCtrl+S" },
    MenuEntry { M::Item, cmd::SaveAs, "另存为(&A)...", "Save as(&A)..." },
    MenuEntry { M::Item, cmd::PrinterSetup, "打印机设置(&R)...", "Printer Setting(&R)..." },
    MenuEntry { M::Item, cmd::GenerateTemplate, "生成打印模板", "Generate Print Template" },
    MenuEntry { M::Item, cmd::DownloadTemplate, "下载打印模板", "Download Print Template" },
    MenuEntry { M::Separator, 0, nullptr, nullptr },
    MenuEntry { M::Item, cmd::PrinterUpgrade, "打印机在线升级", "Print Update" },
    MenuEntry { M::PopupEnd, 0, nullptr, nullptr },
    MenuEntry { M::PopupBegin, 0, "工具(&T)", "Tools(&T)" },
    MenuEntry { M::PopupBegin, 0, "语言", "Language" },
    MenuEntry { M::Item, cmd::LanguageChinese, "中文", "中文" },
    MenuEntry { M::Item, cmd::LanguageEnglish, "English", "English" },
    MenuEntry { M::PopupEnd, 0, nullptr, nullptr },
    MenuEntry { M::Item, cmd::ComponentOrder, "组件顺序（&O)", "Component Order(&O)" },
    MenuEntry { M::Item, cmd::PrintVariableOrder, "打印变量顺序", "Print Variable Order" },
    MenuEntry { M::Separator, 0, nullptr, nullptr },
    MenuEntry { M::Item, cmd::WindowList, "窗口(&W)...", "Windows(&W)..." },
    MenuEntry { M::PopupEnd, 0, nullptr, nullptr },
    MenuEntry { M::PopupBegin, 0, "关于(&H)", "About(&H)" },
    MenuEntry { M::Item, cmd::About, "关于 Pellanor(&A)...", "About Pellanor(&A)..." },
    MenuEntry { M::PopupEnd, 0, nullptr, nullptr },
};

} // namespace

// The view covers a constant array that lives as long as the program, so it can be kept. Its order
// is the row order of kCommands.
std::span<const CommandInfo> Commands()
{
    return kCommands;
}

// Compares ids row by row and returns a pointer into kCommands, which stays valid and must not be
// deleted. An id without a row gives null, even when it has a prompt, as 32784 does.
const CommandInfo* FindCommand(int id)
{
    const auto found
        = std::find_if(kCommands.begin(), kCommands.end(), [id](const CommandInfo& c) { return c.id == id; });
    return found == kCommands.end() ? nullptr : &*found;
}

QString CommandToolTip(const QString& name, const CommandInfo& command)
{
    // The keys pointer must not be null, since its first character is read; the default is an
    // empty string, which gives the name alone.
    if (command.keys[0] == '\0')
        return name;
    // Both values go into one arg() call, so a %2 inside the name is not taken for the key's
    // place. Latin-1 is enough as long as the keys are written in plain ASCII.
    return QStringLiteral("%1 (%2)").arg(name, QString::fromLatin1(command.keys));
}

// Finds the id's first row and picks the column by language. Asking for 32898 in English gives
// "Left 1 degrees" with a line break after it.
QString CommandPrompt(int id, const QString& language)
{
    // The comparison is exact and case-sensitive: "english" matches neither name and gets a null
    // string, not the English text.
    const bool chinese = language == QLatin1String("Chinese");
    if (!chinese && language != QLatin1String("English"))
        return {};
    for (const Prompt& prompt : kPrompts) {
        if (prompt.id != id)
            continue;
        const char* text = chinese ? prompt.chinese : prompt.english;
        // The literals hold UTF-8, so decoding them as Latin-1 would garble the Chinese texts.
        return text ? QString::fromUtf8(text) : QString();
    }
    return {};
}

// Rows form nested blocks: in File, the row New opens a second level, Label and Print Template lie
// in it, and the next PopupEnd returns to File. Each PopupBegin needs its PopupEnd, as readers
// such as CommandsByMenu find the top level by counting them. PopupEnd and Separator rows have
// null texts, so the row kind must be checked before a text is read. Each Item id has a row in
// kCommands.
std::span<const MenuEntry> MenuBarEntries()
{
    return kMenuBar;
}

} // namespace pellanor
