// Renders the data-source page with each kind page, the post-processing
// panel's pages and the keyboard question, once in Chinese and once in
// English, to <build>/screenshots/<window>-<zh|en>.png.
#include "tests/properties/test_host.h"
#include "tests/support/screenshot.h"

#include "common/text/wide_field.h"
#include "platform/feedwel/feedwel.h"
#include "platform/vocabra/vocabra.h"
#include "properties/keyboard_input_dialog.h"
#include "widgets/controls/selection_list.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QPushButton>
#include <QTest>

#include <cstdio>

using namespace pellanor;

namespace {

// Poses one host window page by page and writes a picture of each state, then does the same for
// the keyboard question. main loads a language and calls Shoot, which builds its windows anew so
// that they pick up the texts of that language. Success is passed up as a bool: a failed save
// clears it without stopping the remaining pictures, and main turns it into the exit status.
bool Save(QWidget& window, const QString& name, const QString& language)
{
    return SaveScreenshot(window, name + QLatin1Char('-') + language);
}

bool Shoot(const QString& language)
{
    bool ok = true;
    CLabelModel label;
    CComponentManager* other = label.AddText(0, 0);
    other->SetName(QStringLiteral("Text1"));
    CComponentManager* text = label.AddText(0, 0);
    TestHost host(label, text);
    host.setWindowTitle(Lang_Text(30600));
    DataSourceList& sources = host.Sources();
    // Starts from an empty list so that positions match the kinds added by the loop; the indexes
    // used below, such as 4 for the object source, depend on it.
    sources.clear();
    for (int kind = DSKIND_SCREEN; kind <= DSKIND_KEYBOARD; ++kind)
        sources.emplace_back(kind);
    WriteWideField(sources[0].Get<ScreenStruct>()->String,
        QStringLiteral("Lot 42\r\n\x1D"
                       "A"));
    WriteWideField(sources[2].Get<DateStruct>()->DateType, DateFormatEntries()[12]);
    WriteWideField(sources[3].Get<TimeStruct>()->TimeType, TimeFormatEntries()[3]);
    WriteWideField(sources[4].Get<ObjectStruct>()->ObjectName, QStringLiteral("Text1"));
    WriteWideField(sources[8].Get<KeyboardStruct>()->Content, QStringLiteral("A-100"));
    WriteWideField(sources[8].Get<KeyboardStruct>()->Prompt, QStringLiteral("Batch"));
    int count = 0;
    const AiCodeStruct* ai = DS_GetAiCodeList(&count);
    // The list's length is checked first because entry 3 is used; with a shorter list the source
    // keeps its defaults.
    if (count > 3)
        *sources[7].Get<AiCodeStruct>() = ai[3];
    sources.emplace_back(DSKIND_EXCEL);
    // Row 1 is the one selected when the post-processing panel is opened further down, so this
    // prefix appears in its first picture.
    WriteWideField(sources[1].Record().Prefix, QStringLiteral("No."));
    host.resize(620, 560);
    host.show();
    // One name for each of the ten sources, in list order; a source added above needs its name
    // here and a higher loop limit.
    const char* names[]
        = { "screen", "database", "date", "time", "object", "kind12", "serial", "aicode", "keyboard", "spreadsheet" };
    for (int row = 0; row < 10; ++row) {
        host.page->List()->setCurrentItem(host.page->List()->topLevelItem(row));
        // The compound form always calls Save, even after an earlier failure, where && would skip
        // it.
        ok &= Save(host, QStringLiteral("datasource-%1").arg(QString::fromLatin1(names[row])), language);
    }
    // The ten sources fill rows 0 to 9, so row 10 is the entry after them.
    host.page->List()->setCurrentItem(host.page->List()->topLevelItem(10));
    ok &= Save(host, QStringLiteral("datasource-new"), language);

    host.page->List()->setCurrentItem(host.page->List()->topLevelItem(1));
    QTest::mouseClick(host.page->MoreButton(), Qt::LeftButton);
    // Indexed by tab number; the empty strings hold the places of tabs 1 and 2, which the loop
    // leaves out.
    const char* tabs[] = { "normal", "", "", "trim", "maximum", "minimum" };
    for (int tab : { 0, 3, 4, 5 }) {
        host.panel->SelectTab(tab);
        ok &= Save(host, QStringLiteral("moreset-%1").arg(QString::fromLatin1(tabs[tab])), language);
    }

    CDlgInputKeyboardData keyboard;
    std::vector<KeyboardInputItem> items;
    for (int i = 1; i <= 14; ++i)
        items.push_back({ QStringLiteral("%1 %2").arg(Lang_Text(90107)).arg(i), QStringLiteral("value %1").arg(i) });
    keyboard.SetItems(items);
    keyboard.show();
    ok &= Save(keyboard, QStringLiteral("keyboard-input"), language);
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    app.setFont(QFont(QStringLiteral("Noto Sans CJK SC"), 9));
    QDir().mkpath(QStringLiteral(SCREENSHOT_DIR));
    // A fixed clock makes the date and time pages come out the same on each run.
    SetFeedwelClock([] { return QDateTime(QDate(2024, 3, 5), QTime(15, 5, 9)); });
    bool ok = true;
    for (const auto& [name, language] : { std::pair { "Chinese", "zh" }, std::pair { "English", "en" } }) {
        // Loaded before Shoot, because window texts are fetched while the windows are being built.
        Lang_LoadLanguage(QString::fromLatin1(name));
        ok &= Shoot(QString::fromLatin1(language));
    }
    return ok ? 0 : 1;
}
