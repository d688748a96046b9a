// The main window: menus, prompts, status panes, font boxes, looks and the
// saved window state.
#include "tests/app/app_tests.h"

#include "platform/vocabra/vocabra.h"
#include "app/command_icons.h"
#include "app/command_table.h"
#include "tests/app/app_test_support.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QStyle>
#include <QTest>
#include <QTimer>
#include <QScopeGuard>
#include <QSet>
#include <QToolBar>
#include <QToolButton>

using namespace pellanor;

namespace {

// The menu bar as rows "<menu path>/<item text>=<object name>", separators "-".
void CollectMenu(const QList<QAction*>& actions, const QString& path, QStringList& rows)
{
    // Separators are sorted out first, then entries with a menu, which add their title to the path
    // and no row of their own. The path starts empty, so each row begins with a slash:
    // "/File(&F)/Open(&O)...\tCtrl+O=cmd_32813". Texts keep their ampersands and tabs.
    for (QAction* action : actions) {
        if (action->isSeparator())
            rows.append(path + QStringLiteral("/-"));
        else if (QMenu* menu = action->menu())
            CollectMenu(menu->actions(), path + QLatin1Char('/') + menu->title(), rows);
        else
            rows.append(path + QLatin1Char('/') + action->text() + QLatin1Char('=') + action->objectName());
    }
}

// Walks the menus as they stand at the moment of the call, so a test takes the rows again after a
// language switch and compares the two lists.
QStringList MenuRows(CMainFrame& frame)
{
    QStringList rows;
    CollectMenu(frame.MenuBar()->actions(), QString(), rows);
    return rows;
}

// Reduces rows to what must not depend on the language: "/File(&F)/Open(&O)...\tCtrl+O=cmd_32813"
// becomes "cmd_32813". Separators stay as "-", so that one moved or lost in a language shows in
// the comparison. Taking the part after the last equals sign lets an item's text contain one.
QStringList IdsOnly(const QStringList& rows)
{
    QStringList ids;
    for (const QString& row : rows)
        ids.append(row.endsWith(QLatin1String("/-")) ? QStringLiteral("-") : row.section(QLatin1Char('='), -1));
    return ids;
}

} // namespace

void MainFrameTest::menusCarryTheSameItemsInBothLanguages_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("chinese");
    QTest::addColumn<QString>("english");
    QTest::addColumn<bool>("needsDocument");
    // needsDocument marks the commands that are off until a work area is open.
    const struct {
        int id;
        const char* chinese;
        const char* english;
        bool needsDocument;
    } rows[] = {
        { 32812, "文件(&F)/新建(&N)\tCtrl+N/标签", "File(&F)/New(&N)\tCtrl+N/Label", false },
        { 32874, "文件(&F)/新建(&N)\tCtrl+N/打印模板", "File(&F)/New(&N)\tCtrl+N/Print Template", false },
        { 32813, "文件(&F)/打开(&O)...\tCtrl+O", "File(&F)/Open(&O)...\tCtrl+O", false },
        { 32867, "文件(&F)/关闭(&C)\tCtrl+F4", "File(&F)/Close(&C)\tCtrl+F4", true },
        { 32814, "文件(&F)/保存(&S)\tCtrl+S", "File(&F)/Save(&S)\tCtrl+S", true },
        { 32844, "文件(&F)/另存为(&A)...", "File(&F)/Save as(&A)...", true },
        { 57606, "文件(&F)/打印机设置(&R)...", "File(&F)/Printer Setting(&R)...", false },
        { 32876, "文件(&F)/生成打印模板", "File(&F)/Generate Print Template", false },
        { 32880, "文件(&F)/下载打印模板", "File(&F)/Download Print Template", false },
        { 32883, "文件(&F)/打印机在线升级", "File(&F)/Print Update", false },
        { 32863, "工具(&T)/语言/中文", "Tools(&T)/Language/中文", false },
        { 32862, "工具(&T)/语言/English", "Tools(&T)/Language/English", false },
        { 32878, "工具(&T)/组件顺序（&O)", "Tools(&T)/Component Order(&O)", true },
        { 32906, "工具(&T)/打印变量顺序", "Tools(&T)/Print Variable Order", true },
        { 131, "工具(&T)/窗口(&W)...", "Tools(&T)/Windows(&W)...", false },
        { 57664, "关于(&H)/关于 Pellanor(&A)...", "About(&H)/About Pellanor(&A)...", false },
    };
    for (const auto& row : rows)
        QTest::newRow(QByteArray::number(row.id))
            << row.id << QString::fromUtf8(row.chinese) << QString::fromUtf8(row.english) << row.needsDocument;
}

void MainFrameTest::menusCarryTheSameItemsInBothLanguages()
{
    QFETCH(int, id);
    QFETCH(QString, chinese);
    QFETCH(QString, english);
    QFETCH(bool, needsDocument);
    ShellFixture shell(QStringLiteral("Chinese"));
    // With a slash in front and the object name behind, the expected text makes up a whole row.
    // contains() on a string list compares whole entries, so a part of a longer path does not
    // pass.
    const QString object = QStringLiteral("=cmd_%1").arg(id);
    const QStringList chineseRows = MenuRows(*shell.frame);
    QVERIFY2(chineseRows.contains(QLatin1Char('/') + chinese + object), qPrintable(chineseRows.join(u'\n')));
    // No work area exists yet, so this is the state of an empty main window.
    QCOMPARE(shell.frame->Action(id)->isEnabled(), !needsDocument);

    shell.frame->LoadLanguageMenu(QStringLiteral("English"));
    const QStringList englishRows = MenuRows(*shell.frame);
    QVERIFY2(englishRows.contains(QLatin1Char('/') + english + object), qPrintable(englishRows.join(u'\n')));
    // Compares the ids and separators of the whole menu bar, not just this row's item: both
    // languages must give the same structure in the same order.
    QCOMPARE(IdsOnly(englishRows), IdsOnly(chineseRows));

    shell.AddWorkArea(QStringLiteral("a"));
    // Holds for each row, whether the command was off before or not.
    QVERIFY(shell.frame->Action(id)->isEnabled());
}

void MainFrameTest::unknownMenuLanguageChangesNothing()
{
    ShellFixture shell(QStringLiteral("English"));
    const QStringList before = MenuRows(*shell.frame);
    // Names are matched exactly: small letters, a trailing blank or an empty name find no menu,
    // and the one already built stays.
    for (const char* name : { "x", "", "english", "Chinese " })
        shell.frame->LoadLanguageMenu(QString::fromLatin1(name));
    QCOMPARE(MenuRows(*shell.frame), before);
    // The prompts are checked as well, since loading a menu also sets the actions' status tips.
    QCOMPARE(shell.frame->Action(cmd::Open)->statusTip(), QStringLiteral("Open a Label"));
}

void MainFrameTest::promptsFollowTheLanguageName_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("prompt");
    QTest::addColumn<QString>("statusTip");
    QTest::addColumn<QString>("toolTip");
    // The three texts build on each other: the prompt "Create a New Label\n" loses its line end as
    // the status tip and gains the key as the tool tip, "Create a New Label (Ctrl+N)". Commands
    // without a key have the same text in both tips. An empty language or an unknown id gives an
    // empty prompt.
    const struct {
        const char* language;
        int id;
        const char* prompt;
        const char* status;
        const char* tip;
    } rows[] = {
        { "Chinese", 32812, "创建新标签\n", "创建新标签", "创建新标签 (Ctrl+N)" },
        { "English", 32812, "Create a New Label\n", "Create a New Label", "Create a New Label (Ctrl+N)" },
        { "", 32812, "", "", "" },
        { "Chinese", 32899, "右旋1度\n", "右旋1度", "右旋1度" },
        { "English", 32899, "Right 1 degrees\n", "Right 1 degrees", "Right 1 degrees" },
        { "", 32899, "", "", "" },
        { "Chinese", 32782, "放大", "放大", "放大" },
        { "English", 32782, "Zoom in", "Zoom in", "Zoom in" },
        { "", 32782, "", "", "" },
        { "Chinese", 32771, "选择", "选择", "选择" },
        { "English", 32771, "Select", "Select", "Select" },
        { "Chinese", 12345, "", "", "" },
        { "English", 12345, "", "", "" },
    };
    for (const auto& row : rows)
        QTest::addRow("%s-%d", row.language, row.id)
            << QString::fromUtf8(row.language) << row.id << QString::fromUtf8(row.prompt)
            << QString::fromUtf8(row.status) << QString::fromUtf8(row.tip);
}

void MainFrameTest::promptsFollowTheLanguageName()
{
    QFETCH(QString, language);
    QFETCH(int, id);
    QFETCH(QString, prompt);
    QFETCH(QString, statusTip);
    QFETCH(QString, toolTip);
    ShellFixture shell(QStringLiteral("English"));
    shell.frame->SetLanguageName(language);
    // The prompt follows the language name at once, before any menu is loaded again.
    QCOMPARE(shell.frame->GetMessageString(id), prompt);
    // An id without an action is checked for its prompt alone. So is the empty language, which has
    // no menu to load; the tips in its rows are not compared.
    if (QAction* action = shell.frame->Action(id); action && !language.isEmpty()) {
        // The buttons take the prompts of the language when the menu is built.
        shell.frame->LoadLanguageMenu(language);
        QCOMPARE(action->statusTip(), statusTip);
        QCOMPARE(action->toolTip(), toolTip);
    }
}

void MainFrameTest::toolbarButtonsWearThemePicturesAndNameTheirKeys_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("picture");
    QTest::addColumn<QString>("tip");
    QTest::addColumn<QString>("name");
    const struct {
        const char* language;
        int id;
        const char* picture;
        const char* tip;
        const char* name;
    } rows[] = {
        { "English", cmd::Print, "document-print", "Print (Ctrl+P)", "Print" },
        { "Chinese", cmd::Print, "document-print", "打印 (Ctrl+P)", "打印" },
        { "English", cmd::Paste, "edit-paste", "Paste (Ctrl+V)", "Paste" },
        { "English", cmd::Open, "document-open", "Open a Label (Ctrl+O)", "Open a Label" },
        // Ctrl+S saves the label with the focus alone: the button's save of
        // the whole window has no key.
        { "Chinese", cmd::Save, "document-save", "保存标签", "保存标签" },
        { "English", cmd::Save, "document-save", "Save Label", "Save Label" },
        { "English", cmd::PageSetup, "document-page-setup", "Page Setting (Ctrl+L)", "Page Setting" },
        { "Chinese", cmd::NewLabel, "document-new", "创建新标签 (Ctrl+N)", "创建新标签" },
        { "English", cmd::Redo, "edit-redo", "ReDo (Ctrl+R)", "ReDo" },
        { "English", cmd::ZoomIn, "zoom-in", "Zoom in", "Zoom in" },
        { "English", cmd::AlignLeft, "format-justify-left", "Align to left", "Align to left" },
        { "Chinese", cmd::Bold, "format-text-bold", "粗体", "粗体" },
    };
    for (const auto& row : rows)
        QTest::addRow("%s-%d", row.language, row.id)
            << QString::fromUtf8(row.language) << row.id << QString::fromUtf8(row.picture) << QString::fromUtf8(row.tip)
            << QString::fromUtf8(row.name);
}

void MainFrameTest::toolbarButtonsWearThemePicturesAndNameTheirKeys()
{
    QFETCH(QString, language);
    QFETCH(int, id);
    QFETCH(QString, picture);
    QFETCH(QString, tip);
    QFETCH(QString, name);
    ShellFixture shell(QStringLiteral("English"));
    // QCOMPARE leaves the function when it fails, so the way back to English is in a guard;
    // otherwise the language would carry over into later tests. It is declared after the fixture
    // and therefore runs while the frame still exists.
    const auto english = qScopeGuard([&] { shell.frame->Action(cmd::LanguageEnglish)->trigger(); });
    shell.frame->Action(language == QLatin1String("Chinese") ? cmd::LanguageChinese : cmd::LanguageEnglish)->trigger();
    QAction* action = shell.frame->Action(id);
    // The icon's name is the name it was looked up by in the theme, which identifies the picture
    // without comparing pixels.
    QCOMPARE(action->icon().name(), picture);
    QToolButton* button = nullptr;
    // An action has a separate button on each bar that carries it. A bar without the action yields
    // null, which the cast passes on, so the first bar that has a button wins.
    for (CMyMfcToolBar* bar : shell.frame->ToolBars()) {
        if (!button)
            button = qobject_cast<QToolButton*>(bar->widgetForAction(action));
    }
    QVERIFY(button);
    QCOMPARE(button->toolTip(), tip);
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(button);
    QVERIFY(accessible);
    // The name read out leaves off the key that the tool tip shows: "Print" against "Print
    // (Ctrl+P)".
    QCOMPARE(accessible->text(QAccessible::Name), name);
}

void MainFrameTest::everyToolbarButtonIsPicturedAndNamedAndEveryBarTitledApart()
{
    ShellFixture shell(QStringLiteral("English"));
    const auto english = qScopeGuard([&] { shell.frame->Action(cmd::LanguageEnglish)->trigger(); });
    for (const int language : { cmd::LanguageChinese, cmd::LanguageEnglish }) {
        shell.frame->Action(language)->trigger();
        QStringList titles;
        for (CMyMfcToolBar* bar : shell.frame->ToolBars()) {
            // The menu bar is itself one of the tool bars, but its entries show menu titles, not
            // pictures.
            if (bar == shell.frame->MenuBar())
                continue;
            titles.append(bar->windowTitle());
            for (QAction* action : bar->actions()) {
                auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(action));
                // Widgets such as the font boxes have an action on the bar too, but are no tool
                // buttons.
                if (action->isSeparator() || !button)
                    continue;
                QVERIFY2(!action->icon().isNull(), qPrintable(action->objectName()));
                const QString name = QAccessible::queryAccessibleInterface(button)->text(QAccessible::Name);
                // A tab or an ampersand would mean that the raw menu text, with its key or
                // mnemonic, got through as the name.
                QVERIFY2(!name.isEmpty() && !name.contains(u'\t') && !name.contains(u'&'),
                    qPrintable(action->objectName() + u' ' + name));
                // The tool tip is the name, with the key after it where there is one.
                const QString keys = QString::fromLatin1(FindCommand(action->objectName().mid(4).toInt())->keys);
                // The object name is "cmd_" followed by the id, so mid(4) turns cmd_32813 into the
                // number that finds the command and its key.
                QCOMPARE(button->toolTip(), keys.isEmpty() ? name : name + QStringLiteral(" (%1)").arg(keys));
            }
        }
        // A set drops equal titles, so the sizes differ as soon as two bars share one. This runs
        // once per language, since titles that differ in one may coincide in the other.
        QCOMPARE(QSet<QString>(titles.begin(), titles.end()).size(), titles.size());
        QCOMPARE(shell.frame->FindToolBar(QStringLiteral("toolbar_layout"))->windowTitle(), QStringLiteral("layout"));
        QCOMPARE(shell.frame->FindToolBar(QStringLiteral("toolbar_main"))->windowTitle(),
            language == cmd::LanguageChinese ? QStringLiteral("标准") : QStringLiteral("Standard"));
    }

    // The rotations show the theme's picture with their angle in the lower
    // right corner, so that each reads apart.
    const QImage theme = QIcon::fromTheme(QStringLiteral("object-rotate-left")).pixmap(40, 40).toImage();
    // Both pictures are taken at 40 by 40 like the theme's, so that their quarters can be compared
    // pixel by pixel.
    const QImage left90 = shell.frame->Action(cmd::RotateLeft90)->icon().pixmap(40, 40).toImage();
    const QImage left180 = shell.frame->Action(cmd::RotateLeft180)->icon().pixmap(40, 40).toImage();
    QVERIFY(!theme.isNull());
    // The upper left quarter is free of the angle and must be the theme's picture unchanged.
    // Images of different formats do not compare equal, hence the conversion.
    QCOMPARE(left90.copy(0, 0, 20, 20), theme.copy(0, 0, 20, 20).convertToFormat(left90.format()));
    QVERIFY(left90 != left180);
    // A name no theme has gives the drawn symbol.
    QCOMPARE(CommandIcon(QStringLiteral("no-such-picture"), {}, QStringLiteral("X")).pixmap(40, 40).toImage(),
        CommandIcon({}, {}, QStringLiteral("X")).pixmap(40, 40).toImage());
}

void MainFrameTest::languageCommandsSwitchMenusPromptsAndTexts()
{
    ShellFixture shell(QStringLiteral("English"));
    // The command itself is triggered, not LoadLanguageMenu, because it has to change the frame,
    // the menus and the program-wide language together.
    shell.frame->Action(cmd::LanguageChinese)->trigger();
    QCOMPARE(shell.frame->LanguageName(), QStringLiteral("Chinese"));
    QCOMPARE(Lang_CurrentLanguage(), QStringLiteral("Chinese"));
    QCOMPARE(shell.frame->MenuBar()->actions().value(0)->text(), QStringLiteral("文件(&F)"));
    QCOMPARE(shell.frame->Action(cmd::Save)->statusTip(), QStringLiteral("保存标签"));
    QVERIFY(shell.frame->Action(cmd::LanguageChinese)->isChecked());
    QVERIFY(!shell.frame->Action(cmd::LanguageEnglish)->isChecked());
    // The pointer is used again after the switch back: the bars live on through a change of
    // language and just take new titles.
    auto* objectBar = shell.frame->findChild<QToolBar*>(QStringLiteral("toolbar_object"));
    QCOMPARE(objectBar->windowTitle(), QStringLiteral("object"));

    shell.frame->Action(cmd::LanguageEnglish)->trigger();
    QCOMPARE(Lang_CurrentLanguage(), QStringLiteral("English"));
    QCOMPARE(shell.frame->MenuBar()->actions().value(0)->text(), QStringLiteral("File(&F)"));
    QCOMPARE(shell.frame->Action(cmd::Save)->statusTip(), QStringLiteral("Save Label"));
    QVERIFY(shell.frame->Action(cmd::LanguageEnglish)->isChecked());
    QCOMPARE(objectBar->windowTitle(), QStringLiteral("Object"));
    // The caption names the program alone, in both languages and with work areas open.
    shell.AddWorkArea(QStringLiteral("a"));
    QCOMPARE(shell.frame->windowTitle(), QStringLiteral("Pellanor"));
}

void MainFrameTest::statusPanesShowCursorAndPaintTime()
{
    ShellFixture shell;
    auto* cursor = shell.frame->findChild<QLabel*>(QStringLiteral("idc_10013"));
    auto* paint = shell.frame->findChild<QLabel*>(QStringLiteral("idc_10014"));
    QVERIFY(cursor && paint);
    // Both panes start empty, so the texts below can come from nothing but the two calls.
    QVERIFY(cursor->text().isEmpty() && paint->text().isEmpty());
    QCOMPARE(cursor->width(), 180);
    // Three decimals, rounded and padded: -3.14159 becomes -3.142 and 12.5 becomes 12.500.
    Services().SetCursorPosText(12.5f, -3.14159f);
    QCOMPARE(cursor->text(), QStringLiteral("x:12.500mm y:-3.142mm"));
    Services().SetPaintTimeText(37);
    QCOMPARE(paint->text(), QStringLiteral("37ms"));
}

void MainFrameTest::fontSizesAreWholeNumbersWithoutSelection()
{
    ShellFixture shell;
    QComboBox* sizes = shell.frame->FontSizeCombo();
    QCOMPARE(sizes->objectName(), QStringLiteral("idc_32831"));
    QVERIFY(sizes->isEditable());
    QCOMPARE(sizes->width(), 60);
    QCOMPARE(shell.frame->FontNameCombo()->width(), 180);
    // A size is chosen first so that the -1 at the end means something: clearing and filling again
    // must drop the selection and not pick the first new entry.
    shell.frame->SetFontSizes({ 20.0f });
    sizes->setCurrentIndex(0);
    shell.frame->ClearFontSizes();
    // Fractions are cut, not rounded: 12.99 shows as 12.
    shell.frame->SetFontSizes({ 8.0f, 10.5f, 12.99f });
    QCOMPARE(sizes->count(), 3);
    QCOMPARE(sizes->itemText(0), QStringLiteral("8"));
    QCOMPARE(sizes->itemText(1), QStringLiteral("10"));
    QCOMPARE(sizes->itemText(2), QStringLiteral("12"));
    QCOMPARE(sizes->currentIndex(), -1);
}

void MainFrameTest::fontNameBoxFitsItsFacesAndShowsALongNameFromItsStart()
{
    ShellFixture shell;
    QComboBox* names = shell.frame->FontNameCombo();
    // Short faces keep the standard width.
    shell.frame->AddFontNames({ QStringLiteral("Sans") });
    QCOMPARE(names->width(), 180);
    // A longer face widens the box until the whole name shows.
    const QString longer = QStringLiteral("WenQuanYi Micro Hei Mono");
    shell.frame->AddFontNames({ longer });
    // AddFontNames adds to the faces already there, and the box's width follows the longest of
    // them.
    QVERIFY(names->width() > 180);
    // The line edit is measured, not the box, because the frame and the arrow take part of the
    // box's width.
    QVERIFY(names->lineEdit()->width() >= names->fontMetrics().horizontalAdvance(longer));
    // A face longer than any box shows its beginning; the list shows it whole.
    const QString longest = QStringLiteral("思源黑体等宽超细体中文简体与繁体扩展字库第二版附加符号与部首");
    shell.frame->AddFontNames({ longest });
    // The box has an upper limit to its width, which this name exceeds; the popup list has none
    // that matters here and grows to the full name.
    QVERIFY(names->width() < names->fontMetrics().horizontalAdvance(longest));
    QVERIFY(names->view()->minimumWidth() >= names->fontMetrics().horizontalAdvance(longest));
    LOGFONTW font {};
    // The name's 30 UTF-16 units leave room in lfFaceName for the closing zero. A longer test name
    // would have to keep that room.
    font.lfHeight = 12;
    std::copy(longest.utf16(), longest.utf16() + longest.size(), font.lfFaceName);
    shell.frame->ShowFontInCombos(font);
    // A line edit scrolls to keep its cursor in view, so a cursor left at the end would show the
    // name's tail. Position 0 shows its beginning.
    QCOMPARE(names->lineEdit()->cursorPosition(), 0);
    // Emptied, the box is back to its standard width.
    shell.frame->ClearFontNames();
    QCOMPARE(names->width(), 180);
}

void MainFrameTest::unknownFaceIsShownAsText()
{
    ShellFixture shell;
    shell.app->LoadSystemFonts();
    shell.frame->AddFontNames({ QStringLiteral("DejaVu Sans"), QStringLiteral("DejaVu Serif") });
    shell.frame->SetFontSizes({ 8.0f, 12.0f });
    LOGFONTW font {};
    font.lfHeight = 12;
    font.lfWeight = 700;
    const std::u16string serif = u"DejaVu Serif";
    std::copy(serif.begin(), serif.end(), font.lfFaceName);
    Services().UpdateFontControls(1, font, 203);
    // DejaVu Serif is the second of the two names added above: a face in the list is selected
    // there, not merely written into the box.
    QCOMPARE(shell.frame->FontNameCombo()->currentIndex(), 1);
    QCOMPARE(shell.frame->FontNameCombo()->lineEdit()->cursorPosition(), 0);
    // A TrueType face offers the standard sizes, 12 the ninth of them.
    QCOMPARE(shell.frame->FontSizeCombo()->count(), 20);
    QCOMPARE(shell.frame->FontSizeCombo()->currentIndex(), 8);
    QVERIFY(shell.frame->Action(cmd::Bold)->isChecked());
    QVERIFY(shell.frame->FontNameCombo()->isEnabled());

    const std::u16string unknown = u"No Such Face";
    // Clears the first face before the next is copied over it. These two names are equally long,
    // but a shorter one would otherwise keep the end of the old one.
    std::fill(std::begin(font.lfFaceName), std::end(font.lfFaceName), u'\0');
    std::copy(unknown.begin(), unknown.end(), font.lfFaceName);
    font.lfHeight = 31;
    Services().UpdateFontControls(1, font, 203);
    QCOMPARE(shell.frame->FontNameCombo()->currentText(), QStringLiteral("No Such Face"));
    // An unknown face is shown without becoming an entry of the list.
    QCOMPARE(shell.frame->FontNameCombo()->count(), 2);
    // A face shows from its beginning, however wide it is.
    QCOMPARE(shell.frame->FontNameCombo()->lineEdit()->cursorPosition(), 0);
    QCOMPARE(Services().CurrentFontName(), QStringLiteral("No Such Face"));
    // 31 is not among the standard sizes either and is likewise carried as plain text.
    QCOMPARE(Services().CurrentFontSizeText(), QStringLiteral("31"));

    // Nothing selected: the boxes and style buttons are off, the texts stay.
    Services().UpdateFontControls(0, font, 203);
    QVERIFY(!shell.frame->FontNameCombo()->isEnabled());
    QVERIFY(!shell.frame->Action(cmd::Bold)->isEnabled());
    QVERIFY(!shell.frame->Action(cmd::Bold)->isChecked());
    QCOMPARE(shell.frame->FontNameCombo()->currentText(), QStringLiteral("No Such Face"));
}

void MainFrameTest::looksChooseTheStyle_data()
{
    QTest::addColumn<int>("look");
    QTest::addColumn<QString>("style");
    QTest::newRow("205") << 205 << QStringLiteral("windows");
    QTest::newRow("207") << 207 << QStringLiteral("windows");
    QTest::newRow("210") << 210 << QStringLiteral("fusion");
    QTest::newRow("216") << 216 << QStringLiteral("fusion");
    // A number that stands for no look falls back to Fusion.
    QTest::newRow("999") << 999 << QStringLiteral("fusion");
}

void MainFrameTest::looksChooseTheStyle()
{
    QFETCH(int, look);
    QFETCH(QString, style);
    {
        // The inner block destroys the first window before the second is built, so the second can
        // know the look from nowhere but the stored setting.
        ShellFixture shell;
        shell.frame->OnApplicationLook(look);
        QCOMPARE(QApplication::style()->name(), style);
    }
    // The next main window starts with the stored look.
    QApplication::setStyle(QStringLiteral("Fusion"));
    // The style was put back to Fusion just before, so "windows" can only come from this window's
    // start.
    ShellFixture shell;
    // The number is stored as given: 999 comes back as 999, though it is shown in Fusion.
    QCOMPARE(shell.frame->ApplicationLook(), look);
    QCOMPARE(QApplication::style()->name(), style);
    // The look is stored, so it is put back to 210 for the tests that follow.
    shell.frame->OnApplicationLook(210);
}

void MainFrameTest::toolbarStateIsRestoredWithMainAndObjectBarsShown()
{
    {
        // The first window changes the layout and is closed, which saves it; the second, built
        // after the first is gone, has to restore it.
        ShellFixture shell;
        auto* view = shell.frame->findChild<QToolBar*>(QStringLiteral("toolbar_view"));
        auto* format = shell.frame->findChild<QToolBar*>(QStringLiteral("toolbar_format"));
        auto* mainBar = shell.frame->findChild<QToolBar*>(QStringLiteral("toolbar_main"));
        auto* object = shell.frame->findChild<QToolBar*>(QStringLiteral("toolbar_object"));
        // The object bar may dock on the left alone, yet can still be moved and floated.
        QCOMPARE(shell.frame->toolBarArea(object), Qt::LeftToolBarArea);
        QCOMPARE(object->allowedAreas(), Qt::LeftToolBarArea);
        QVERIFY(object->isMovable() && object->isFloatable());
        // Two changes that must survive, the view bar's place and the hidden format bar, are made
        // next to two that must not, the hidden main and object bars.
        shell.frame->addToolBar(Qt::BottomToolBarArea, view);
        format->hide();
        mainBar->hide();
        object->hide();
        QVERIFY(shell.frame->close());
    }
    ShellFixture shell;
    auto* view = shell.frame->findChild<QToolBar*>(QStringLiteral("toolbar_view"));
    QCOMPARE(shell.frame->toolBarArea(view), Qt::BottomToolBarArea);
    // isHidden asks for the bar's own state. isVisible would also be false for a shown bar in a
    // window that is not on the screen.
    QVERIFY(shell.frame->findChild<QToolBar*>(QStringLiteral("toolbar_format"))->isHidden());
    QVERIFY(!shell.frame->findChild<QToolBar*>(QStringLiteral("toolbar_main"))->isHidden());
    QVERIFY(!shell.frame->findChild<QToolBar*>(QStringLiteral("toolbar_object"))->isHidden());
    // Back to the first layout for the tests after this one.
    shell.frame->addToolBar(Qt::TopToolBarArea, view);
    shell.frame->findChild<QToolBar*>(QStringLiteral("toolbar_format"))->show();
    // Closing writes the repaired layout over the one saved above.
    QVERIFY(shell.frame->close());
}

namespace {

// The first interface under root (root itself included) that has the role.
QAccessibleInterface* FindRole(QAccessibleInterface* root, QAccessible::Role role)
{
    // A null root is returned as it is, so a missing interface or child ends its branch and the
    // search goes on with the next. The walk is depth first: a match in an earlier child's subtree
    // comes before a later sibling.
    if (!root || root->role() == role)
        return root;
    for (int i = 0; i < root->childCount(); ++i) {
        if (QAccessibleInterface* found = FindRole(root->child(i), role))
            return found;
    }
    return nullptr;
}

// The items under a popup menu's interface, "<name>=<object name>", sub-menus
// walked through their items.
void CollectAccessibleItems(QAccessibleInterface* popup, QStringList& rows)
{
    // The checks in here leave just this call when they fail. The test is marked as failed, but
    // the caller goes on with the rows gathered so far.
    for (int i = 0; i < popup->childCount(); ++i) {
        QAccessibleInterface* item = popup->child(i);
        QVERIFY(item);
        // Index and child must be each other's inverse, since assistive tools move between
        // neighbours by them.
        QCOMPARE(popup->indexOfChild(item), i);
        if (item->role() == QAccessible::Separator)
            continue;
        QCOMPARE(item->role(), QAccessible::MenuItem);
        QVERIFY2(!item->text(QAccessible::Name).isEmpty(), qPrintable(item->object()->objectName()));
        // An item holds either one child, the popup of its sub-menu, or none. The sub-menu's own
        // title gives no row, just the commands inside it.
        if (item->childCount() == 1) {
            QCOMPARE(item->child(0)->role(), QAccessible::PopupMenu);
            CollectAccessibleItems(item->child(0), rows);
        } else {
            rows.append(item->text(QAccessible::Name) + u'=' + item->object()->objectName());
        }
    }
}

} // namespace

// Assistive tools find the menu bar from the main window as a menu bar: its
// entries are menu items named as the bar shows them, each holding its menu,
// whose items (sub-menus walked) are every command of the menus, named by
// their text; showing an entry's menu opens it, pressing a command put on
// the bar runs it.
void MainFrameTest::menuBarShowsItsMenusAndItemsToAssistiveTools_data()
{
    // Names lose the ampersand of the mnemonic, "File(&F)" becoming "File(F)", but an item keeps
    // the tab and the key behind its text.
    QTest::addColumn<QString>("language");
    QTest::addColumn<QStringList>("menus");
    QTest::addColumn<QString>("openItem");
    QTest::newRow("Chinese") << QStringLiteral(
        "Chinese") << QStringList { QStringLiteral("文件(F)"), QStringLiteral("工具(T)"), QStringLiteral("关于(H)") }
                             << QStringLiteral("打开(O)...\tCtrl+O=cmd_32813");
    QTest::newRow("English") << QStringLiteral(
        "English") << QStringList { QStringLiteral("File(F)"), QStringLiteral("Tools(T)"), QStringLiteral("About(H)") }
                             << QStringLiteral("Open(O)...\tCtrl+O=cmd_32813");
}

void MainFrameTest::menuBarShowsItsMenusAndItemsToAssistiveTools()
{
    QFETCH(QString, language);
    QFETCH(QStringList, menus);
    QFETCH(QString, openItem);
    ShellFixture shell(language);
    // Needed for the checks on visible state and on rectangles below; a window not shown would
    // have neither.
    shell.frame->show();
    QAccessibleInterface* bar = FindRole(QAccessible::queryAccessibleInterface(shell.frame), QAccessible::MenuBar);
    QVERIFY(bar);
    QCOMPARE(bar->object(), shell.frame->MenuBar());
    QCOMPARE(bar->text(QAccessible::Name), shell.frame->MenuBar()->windowTitle());
    QCOMPARE(bar->childCount(), menus.size());

    QStringList items;
    for (int i = 0; i < menus.size(); ++i) {
        QAccessibleInterface* entry = bar->child(i);
        QVERIFY(entry);
        QCOMPARE(entry->role(), QAccessible::MenuItem);
        QCOMPARE(entry->text(QAccessible::Name), menus[i]);
        QCOMPARE(entry->parent(), bar);
        QCOMPARE(bar->indexOfChild(entry), i);
        QVERIFY(entry->state().hasPopup && !entry->state().invisible && !entry->rect().isEmpty());
        // An entry offers showing its menu and no press action, unlike the command put on the bar
        // further down.
        QCOMPARE(entry->actionInterface()->actionNames(), { QAccessibleActionInterface::showMenuAction() });
        QCOMPARE(entry->childCount(), 1);
        QAccessibleInterface* popup = entry->child(0);
        QCOMPARE(popup->role(), QAccessible::PopupMenu);
        QCOMPARE(popup->text(QAccessible::Name), menus[i]);
        QCOMPARE(entry->indexOfChild(popup), 0);
        CollectAccessibleItems(popup, items);
    }
    // Every command of the menus, and nothing else.
    QStringList objects;
    for (const QString& row : std::as_const(items))
        objects.append(row.section(u'=', -1));
    QStringList expected;
    // The table is flat and also has rows that are no items; these are left out as in the walk.
    // Comparing lists, not sets, makes the order count and shows a doubled command.
    for (const MenuEntry& entry : MenuBarEntries()) {
        if (entry.row == MenuRow::Item)
            expected.append(QStringLiteral("cmd_%1").arg(entry.id));
    }
    QCOMPARE(objects, expected);
    QVERIFY2(items.contains(openItem), qPrintable(items.join(u'\n')));

    // Showing a menu opens it.
    QString opened;
    QTimer closer;
    // The timer closes the menu from outside, so the test goes on whether the action returns at
    // once or waits in the popup's event loop. It notes the name before closing, as the proof of
    // which menu was open.
    QObject::connect(&closer, &QTimer::timeout, [&opened] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            opened = menu->accessibleName();
            menu->close();
        }
    });
    closer.start(5);
    bar->child(1)->actionInterface()->doAction(QAccessibleActionInterface::showMenuAction());
    QTRY_COMPARE(opened, menus[1]);
    // Left running, it would close any popup that came up later in the test.
    closer.stop();

    // A command the user put on the bar is an item that runs it.
    shell.frame->MenuBar()->InsertButton(3, { cmd::Save, {} });
    // Saving is off without a work area, and the work area's name is what appears in the log
    // below.
    shell.AddWorkArea(QStringLiteral("a"));
    QCOMPARE(bar->childCount(), menus.size() + 1);
    // Position 3 is directly behind the three menus.
    QAccessibleInterface* save = bar->child(3);
    QCOMPARE(save->role(), QAccessible::MenuItem);
    const auto* shown
        = qobject_cast<QToolButton*>(shell.frame->MenuBar()->widgetForAction(qobject_cast<QAction*>(save->object())));
    QVERIFY(shown);
    // The spoken name must equal the text on the button, which is the command's label, not its
    // full menu text.
    QCOMPARE(save->text(QAccessible::Name), shown->text());
    QCOMPARE(save->text(QAccessible::Name), CommandLabel(shell.frame->Action(cmd::Save)->text()));
    QCOMPARE(save->childCount(), 0);
    // Opening the work area may have logged calls of its own; the comparison below expects the
    // save as the sole entry.
    CallLog().clear();
    save->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    // The wait allows for a press that is delivered through the event loop after doAction has
    // returned.
    QTRY_COMPARE(CallLog(), QStringList { QStringLiteral("a:OnSave") });
}
