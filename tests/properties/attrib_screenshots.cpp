// Renders every attribute dialog on each of its tabs, the text and barcode
// dialogs also with the post-processing panel open, once in Chinese and once
// in English, to <build>/screenshots/attrib-<kind>-<tab>-<zh|en>.png.
#include "tests/properties/attrib_test_support.h"
#include "tests/support/screenshot.h"

#include "common/text/wide_field.h"
#include "platform/feedwel/feedwel.h"
#include "platform/vocabra/vocabra.h"
#include "properties/attrib_dialogs.h"
#include "properties/barcode_dialog.h"
#include "properties/data_source_page.h"
#include "properties/picture_dialog.h"
#include "properties/text_dialog.h"
#include "widgets/controls/selection_list.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFont>
#include <QPushButton>
#include <QTabBar>

using namespace pellanor;
using namespace attrib_test;

namespace {

// Gives a text or barcode a fixed text and a serial number.
void AddSources(CComponentManager& copy, const QString& text)
{
    // The default sources are dropped first, so the component ends up with exactly two, in this
    // order. Each back() must follow its own emplace_back, because it fills the source just
    // appended.
    DataSourceList& sources = copy.GetDataSourceList();
    sources.clear();
    sources.emplace_back(DSKIND_SCREEN);
    WriteWideField(sources.back().Get<ScreenStruct>()->String, text);
    sources.emplace_back(DSKIND_SERIAL);
    WriteWideField(sources.back().Get<SerialStruct>()->CurValue, QStringLiteral("0001"));
}

// Changes the working copy, builds the dialog on it and saves one image per tab, then the extra
// states of pictures, texts and barcodes. A failed save clears ok but does not stop the later
// shots, because &= still evaluates its right side.
bool ShootKind(ComponentKind kind, const QString& name, const QString& language)
{
    bool ok = true;
    Edit edit(kind);
    edit.context.printTemplate = 1;
    if (kind == KIND_TEXT || kind == KIND_CODEBAR || kind == KIND_RFID)
        AddSources(*edit.copy, kind == KIND_CODEBAR ? QStringLiteral("123456") : QStringLiteral("Lot 42"));
    if (kind == KIND_TEXT)
        edit.copy->GetTextStyle()->Style = 1;
    if (kind == KIND_PICTURE) {
        auto* picture = static_cast<CPictureManager*>(edit.copy.get());
        picture->Source().PictureFrom = 1;
        picture->Attrib()->PictureSource = 1;
        WriteWideField(picture->Source().FileName, QStringLiteral("/home/user/pictures/logo.png"));
    }
    // The context points at edit.copy, so the values above are set before the dialog is built.
    // Being declared after edit, the dialog is also destroyed before the copy it works on.
    const std::unique_ptr<CAttribDialog> dialog = MakeAttribDialog(edit.context);
    // Showing the dialog builds its pages, so this comes before tabs are counted or page controls
    // used.
    Open(*dialog);
    for (int tab = 0; tab < dialog->TabBar()->count(); ++tab) {
        dialog->SelectTab(tab);
        // Each arg() fills the lowest marker left, so a text's first tab in Chinese gives
        // attrib-text-tab0-zh.
        ok &= SaveScreenshot(*dialog, QStringLiteral("attrib-%1-tab%2-%3").arg(name).arg(tab).arg(language));
    }
    if (kind == KIND_PICTURE) {
        auto* page = static_cast<CDlgImageAttrib&>(*dialog).SourcePage();
        dialog->SelectTab(0);
        page->TypeList()->setCurrentIndex(0);
        // In Qt, setCurrentIndex() does not send activated(), which marks a user's choice, so it
        // is emitted by hand.
        emit page->TypeList()->activated(0);
        ok &= SaveScreenshot(*dialog, QStringLiteral("attrib-%1-type0-%2").arg(name).arg(language));
    }
    CDlgChildDataSource* dataSource = nullptr;
    if (kind == KIND_TEXT)
        dataSource = static_cast<CDlgTextAttrib&>(*dialog).DataSourcePage();
    if (kind == KIND_CODEBAR)
        dataSource = static_cast<CDlgBarcodeAttrib&>(*dialog).DataSourcePage();
    if (dataSource) {
        // The page's position depends on the tab count: index 1 with four tabs, otherwise index 2.
        dialog->SelectTab(dialog->TabBar()->count() == 4 ? 1 : 2);
        // A row is made current before the button is clicked, so the panel opens with a source
        // selected.
        dataSource->List()->setCurrentItem(dataSource->List()->topLevelItem(0));
        QTest::mouseClick(dataSource->MoreButton(), Qt::LeftButton);
        ok &= SaveScreenshot(*dialog, QStringLiteral("attrib-%1-panel-%2").arg(name).arg(language));
    }
    // Edit::CopyBack is not called, so the label's own component keeps its state.
    dialog->reject();
    return ok;
}

// A picture stored as a variable picture, the only one that lists the kind.
bool ShootVariablePicture(const QString& language)
{
    Edit edit(KIND_PICTURE);
    auto* picture = static_cast<CPictureManager*>(edit.copy.get());
    picture->Source().PictureFrom = 2;
    picture->Attrib()->PictureSource = 2;
    const std::unique_ptr<CAttribDialog> dialog = MakeAttribDialog(edit.context);
    Open(*dialog);
    const bool ok = SaveScreenshot(*dialog, QStringLiteral("attrib-picture-type2-%1").arg(language));
    dialog->reject();
    return ok;
}

bool Shoot(const QString& language)
{
    bool ok = true;
    const std::pair<ComponentKind, const char*> kinds[]
        = { { KIND_TEXT, "text" }, { KIND_CODEBAR, "barcode" }, { KIND_RFID, "rfid" }, { KIND_LINE, "line" },
              { KIND_BOX, "box" }, { KIND_ELLIPSE, "ellipse" }, { KIND_PICTURE, "picture" } };
    for (const auto& [kind, name] : kinds)
        ok &= ShootKind(kind, QString::fromLatin1(name), language);
    ok &= ShootVariablePicture(language);
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    app.setFont(QFont(QStringLiteral("Noto Sans CJK SC"), 9));
    // A fixed time keeps whatever reads this clock the same from run to run.
    SetFeedwelClock([] { return QDateTime(QDate(2024, 3, 5), QTime(15, 5, 9)); });
    bool ok = true;
    for (const auto& [name, language] : { std::pair { "Chinese", "zh" }, std::pair { "English", "en" } }) {
        // Loaded before Shoot, which builds new dialogs for each language.
        Lang_LoadLanguage(QString::fromLatin1(name));
        ok &= Shoot(QString::fromLatin1(language));
    }
    // One failed save in either language makes the exit code 1, after all shots were tried.
    return ok ? 0 : 1;
}
