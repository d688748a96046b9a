// Renders the four tabs of page setup and the cutter dialog, once in Chinese
// and once in English, to <build>/screenshots/<window>-<zh|en>.png.
#include "tests/print_dialogs/page_setup_support.h"
#include "tests/support/screenshot.h"

#include "common/text/wide_field.h"
#include "platform/rowvane/reading_cancel.h"
#include "platform/rowvane/rowvane.h"
#include "platform/vocabra/vocabra.h"
#include "print_dialogs/printer_para_page.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QTemporaryDir>

#include <cstdio>

using namespace pellanor;

namespace {

bool Save(QWidget& window, const QString& name, const QString& language)
{
    return SaveScreenshot(window, name + QLatin1Char('-') + language);
}

// Takes six shots for one language: four tabs, the cutter dialog, and that dialog over an unread
// connection. A failed step only clears the result, because &= still evaluates its right side, so
// the remaining shots are tried anyway.
bool Shoot(const QString& language)
{
    bool ok = true;
    PageAttribBlock page = PlainPage(100, 70);
    page.Rows = 2;
    page.Cols = 2;
    page.LeftDis = page.RightDis = page.TopDis = page.BottomDis = 2;
    page.ColsSpace = page.RowsSpace = 3;
    // Two 2 mm margins and one 3 mm gap leave 93 of 100 mm, so each of the two columns gets 46.5;
    // the height gives 63 / 2 = 31.5 in the same way. Dividing by 2.0f keeps the halves that
    // integer division would drop.
    page.PageSizeWidth = (100 - 4 - 3) / 2.0f;
    page.PageSizeHeight = (70 - 4 - 3) / 2.0f;
    page.HaveBackgroundImage = 1;
    page.CutterMode = 1;
    page.CutterNum = 5;
    auto dialog = OpenDialog(page);
    dialog->show();
    // The position in this array is the tab number passed to SelectTab, so the names must stay in
    // tab order.
    const char* tabs[] = { "pagesetup-paper", "pagesetup-layout", "pagesetup-printer", "pagesetup-pictures" };
    for (int tab = 0; tab < 4; ++tab) {
        dialog->SelectTab(tab);
        ok &= Save(*dialog, QString::fromLatin1(tabs[tab]), language);
    }

    DbConnectionList list(2, NewDbConnectionRecord());
    WriteWideField(list[0].DbAlias, QStringLiteral("parts"));
    WriteWideField(list[1].DbAlias, QStringLiteral("batches"));
    CDlgCutwithAdo cutter;
    // The dialog gets the list's address; the list is declared first and so outlives it.
    cutter.SetOwnerData(&list);
    cutter.Init();
    cutter.Fields()->addItem(QStringLiteral("cut"));
    cutter.show();
    ok &= Save(cutter, QStringLiteral("cutwithado"), language);

    // A connection whose reading was cancelled: its stored field, why there
    // are no others and Read again.
    QTemporaryDir dir;
    const QString table = dir.filePath(QStringLiteral("batches.csv"));
    QFile file(table);
    ok &= file.open(QIODevice::WriteOnly) && file.write("batch,cut\n1,0\n") > 0;
    // Closing flushes the rows to disk before the file is opened as a table.
    file.close();
    const int handle = Ado_CreateInstance();
    Ado_SetDbType(handle, DbKindText);
    Ado_SetDbSource(handle, reinterpret_cast<const char16_t*>(table.utf16()));
    {
        // The flag is already true when Ado_Open runs, and the inner block ends the scope before
        // the dialog is built, so only this opening is cancelled.
        const std::atomic<bool> cancelled { true };
        const rowvane::CancelScope scope(&cancelled);
        Ado_Open(handle, 0);
    }
    DbConnectionList unread = { list[1] };
    unread[0].AdoHandle = handle;
    WriteWideField(unread[0].DbField, QStringLiteral("cut"));
    CDlgCutwithAdo notRead;
    notRead.SetOwnerData(&unread);
    notRead.Init();
    notRead.show();
    ok &= Save(notRead, QStringLiteral("cutwithado-unread"), language);
    Ado_Release(handle);
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    app.setFont(QFont(QStringLiteral("DejaVu Sans"), 9));
    QDir().mkpath(QStringLiteral(SCREENSHOT_DIR));
    bool ok = true;
    for (const auto& [language, suffix] : { std::pair { "Chinese", "zh" }, std::pair { "English", "en" } }) {
        // Loaded before Shoot creates its windows, so that each round builds them under its own
        // language.
        Lang_LoadLanguage(QString::fromLatin1(language));
        ok &= Shoot(QString::fromLatin1(suffix));
    }
    return ok ? 0 : 1;
}
