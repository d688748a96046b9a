// Renders the open-label dialog in Chinese and in English to
// <build>/screenshots/: the file browser previewing a binary label file
// (open-label-browser-pvb) and an XML label file (open-label-browser-pvx),
// and the template library with its thumbnails (open-label-library).
#include "tests/app/open_label/label_files.h"
#include "tests/support/screenshot.h"

#include "model/label_model.h"
#include "model/xml/xml_label_file.h"
#include "platform/vocabra/vocabra.h"
#include "app/open_label/browser_panes.h"
#include "app/open_label/dlg_load_label.h"
#include "app/open_label/dlg_sel_label_file.h"
#include "app/open_label/path_ini.h"
#include "app/open_label/template_library.h"
#include "app/open_label/thumbnail_static.h"

#include <QApplication>
#include <QDir>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

using namespace open_label_test;

namespace {

// An XML label file written by the program's own writer, with its preview.
bool WriteXmlLabel(const QString& path)
{
    pellanor::CLabelModel label;
    pellanor::PageAttribBlock page = label.PageAttrib();
    page.LabelSizeWidth = page.PageSizeWidth = 80;
    page.LabelSizeHeight = page.PageSizeHeight = 50;
    label.SetPageAttrib(page);
    label.AddBox(1, 1);
    label.AddEllipse(50, 5);
    label.AddText(4, 4);
    label.AddBarcode(4, 25);
    return pellanor::WriteXmlContainer({ &label }, path);
}

// Builds the folder tree below root, which must end in '/' because the names are joined by plain
// concatenation. Once a step fails, ok stays false and the later steps are skipped.
bool MakeFiles(const QString& root)
{
    const QString labels = root + QStringLiteral("labels/");
    const QString templates = root + QStringLiteral("Template/");
    bool ok = QDir().mkpath(labels + QStringLiteral("archive")) && QDir().mkpath(templates + QStringLiteral("Food"))
        && QDir().mkpath(templates + QStringLiteral("Shipping")) && QDir().mkpath(root + QStringLiteral("data"));
    ok = ok && WriteLabelFile(labels + QStringLiteral("parcel.pvb"), 100, 60);
    ok = ok && WriteXmlLabel(labels + QStringLiteral("shelf.pvx"));
    ok = ok && WriteBytes(labels + QStringLiteral("notes.txt"), "notes");
    const int sizes[][2] = { { 40, 30 }, { 60, 40 }, { 50, 50 }, { 30, 60 }, { 100, 40 }, { 72, 76 } };
    for (int i = 0; i < 6; ++i)
        ok = ok && WriteLabelFile(templates + QStringLiteral("Food/food-%1.pvb").arg(i + 1), sizes[i][0], sizes[i][1]);
    ok = ok && WriteLabelFile(templates + QStringLiteral("Shipping/parcel.pvb"), 100, 150);
    // Render passes this same data folder to the dialog. ClickFile finds its rows only when the
    // browser lists labels/, so the remembered folder has to be written before the dialog is
    // built.
    ok = ok && WriteRememberedFolder(labels, root + QStringLiteral("data"));
    return ok;
}

bool Save(QWidget& window, const QString& name, const QString& language)
{
    return SaveScreenshot(window, name + QLatin1Char('-') + language);
}

// Clicks the row whose text equals name exactly; with no such row it returns without a click.
void ClickFile(CDlgLoadLabel& dialog, const QString& name)
{
    QListWidget* list = dialog.Browser()->FileList()->List();
    const QList<QListWidgetItem*> found = list->findItems(name, Qt::MatchExactly);
    if (found.isEmpty())
        return;
    // Scrolling comes first because visualItemRect answers in viewport coordinates: the centre of
    // a row out of view would lie outside the widget that receives the click.
    list->scrollToItem(found.first());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(found.first()).center());
}

bool Render(const QString& root, const QString& language)
{
    // Set before the dialog is constructed, so that texts fetched during construction are in this
    // language.
    Lang_LoadLanguage(language == u"zh" ? QStringLiteral("Chinese") : QStringLiteral("English"));
    CDlgLoadLabel dialog(
        nullptr, root + QStringLiteral("data"), root + QStringLiteral("Template/"), { QStringLiteral("/"), root });
    dialog.resize(1100, 720);
    dialog.show();
    // Lets the pending show and layout events run before clicks rely on widget geometry.
    QApplication::processEvents();
    bool ok = true;
    ClickFile(dialog, QStringLiteral("parcel.pvb"));
    // The &= operator, unlike &&, still calls Save after an earlier failure, so one bad picture
    // does not stop the rest.
    ok &= Save(dialog, QStringLiteral("open-label-browser-pvb"), language);
    ClickFile(dialog, QStringLiteral("shelf.pvx"));
    ok &= Save(dialog, QStringLiteral("open-label-browser-pvx"), language);

    dialog.OnItemClicked(1);
    QApplication::processEvents();
    // The grab below paints the grid into a discarded pixmap before the hit rectangles are read
    // for the mouse positions.
    CThumbnailStatic* grid = dialog.Library()->Thumbnails();
    (void)grid->grab();
    // Items 1 and 2 are used below, so at least three are needed. The picture then has the second
    // thumbnail clicked and the third under the pointer.
    if (grid->Items().size() > 2) {
        QTest::mouseClick(grid, Qt::LeftButton, {}, grid->Items()[1].hit.center());
        QTest::mouseMove(grid, grid->Items()[2].hit.center());
    }
    ok &= Save(dialog, QStringLiteral("open-label-library"), language);
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    app.setFont(QFont(QStringLiteral("DejaVu Sans"), 9));
    QDir().mkpath(QStringLiteral(SCREENSHOT_DIR));
    // Lives until main returns, so both renderings use the same files; its destructor then removes
    // the folder.
    QTemporaryDir dir;
    const QString root = dir.path() + u'/';
    if (!dir.isValid() || !MakeFiles(root)) {
        std::printf("FAILED to make the sample files\n");
        return 1;
    }
    bool ok = Render(root, QStringLiteral("zh"));
    ok &= Render(root, QStringLiteral("en"));
    return ok ? 0 : 1;
}
