// The pictures tab: values stored back on opening, picture files read whole
// into the dialog's own copy, the label's pictures untouched until OK.
#include "tests/print_dialogs/page_setup_support.h"
#include "tests/print_dialogs/page_setup_tests.h"

#include "widgets/controls/spin_edit_ex.h"

#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace pellanor;

namespace {
// Tests queue their file choices in it and read back the folder and filter asked for; init and
// cleanup replace it around each row.
RecordingPrompts* g_picturePrompts = nullptr;

// Encodes an 8 x 6 picture of one colour in memory, giving the bytes a file in that format would
// hold.
QByteArray ImageBytes(const char* format, QColor colour)
{
    QImage image(8, 6, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

QString WriteFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
    // The path is returned even if the file could not be opened; empty bytes still create an empty
    // file.
    return path;
}

std::vector<std::uint8_t> AsVector(const QByteArray& bytes)
{
    // The braces pick the vector's iterator-range constructor, since pointers to char cannot
    // become uint8_t elements; each char is converted on the way.
    return { bytes.begin(), bytes.end() };
}

QPushButton* ChooseButton(CDlgPageSetting& dialog)
{
    return dialog.PicturePage()->findChild<QPushButton*>(QStringLiteral("idc_1157"));
}

// A label's page with a background picture.
struct LabelWithPicture {
    PageAttribBlock page = PlainPage(60, 40);
    PagePictureSet pictures;
    LabelWithPicture()
    {
        // Slot 0 is the background picture, and BackgroundImageSize must give its length in bytes,
        // which the tests compare with it.
        pictures[0] = AsVector(ImageBytes("PNG", Qt::red));
        page.HaveBackgroundImage = 1;
        page.BackgroundImageSize = static_cast<std::int32_t>(pictures[0].size());
    }
};

// Runs the dialog over the label: chooses path for the background, then OK or Cancel.
bool RunChoosing(LabelWithPicture& label, const QString& path, bool ok)
{
    g_picturePrompts->paths = { path };
    // RunPageSetup blocks in its modal dialog, so the clicks are queued beforehand and run from
    // the dialog's own event loop. They find the dialog as the active modal widget.
    QTimer::singleShot(0, [ok] {
        auto* dialog = qobject_cast<CDlgPageSetting*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        dialog->SelectTab(3);
        QTest::mouseClick(ChooseButton(*dialog), Qt::LeftButton);
        QTest::mouseClick(ok ? dialog->OkButton() : dialog->CancelButton(), Qt::LeftButton);
    });
    // The result is true for OK and false for Cancel; the label's own page and pictures are passed
    // in, so OK changes them directly.
    return RunPageSetup(nullptr, label.page, &label.pictures);
}
} // namespace

void PicturePageTest::init()
{
    g_picturePrompts = new RecordingPrompts;
}

void PicturePageTest::cleanup()
{
    delete g_picturePrompts;
    g_picturePrompts = nullptr;
}

void PicturePageTest::openingStoresWholeMillimetres()
{
    PageAttribBlock start = PlainPage(60, 40);
    // Opening replaces lace sizes of 0 and -3 by 8 and cuts margins towards zero: 2.7 becomes 2,
    // 4.9 becomes 4 and -1.5 becomes -1, where rounding down would give -2. RightLaceWidth already
    // is 8 and stays.
    start.LeftLaceWidth = 0;
    start.TopLaceHeight = -3;
    start.BkImageLeftMargin = 2.7f;
    start.BkImageTopMargin = -1.5f;
    start.RightLaceMargin = 4.9f;
    auto dialog = OpenDialog(start);
    const PageAttribBlock& got = *dialog->GetPageAttrib();
    QCOMPARE(got.LeftLaceWidth, 8.0f);
    QCOMPARE(got.TopLaceHeight, 8.0f);
    QCOMPARE(got.BkImageLeftMargin, 2.0f);
    QCOMPARE(got.BkImageTopMargin, -1.0f);
    QCOMPARE(got.RightLaceMargin, 4.0f);
    QCOMPARE(got.RightLaceWidth, 8.0f);
}

void PicturePageTest::unreadableChoicesChangeNothing_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("empty file") << "empty";
    QTest::newRow("folder") << "folder";
    QTest::newRow("missing file") << "missing";
    QTest::newRow("chooser cancelled") << "cancelled";
}

void PicturePageTest::unreadableChoicesChangeNothing()
{
    QFETCH(QString, kind);
    QTemporaryDir dir;
    QString path;
    // For "cancelled" no branch applies: path stays empty, and the prompts hand back that empty
    // string as a cancelled chooser does.
    if (kind == QLatin1String("empty"))
        path = WriteFile(dir, QStringLiteral("empty.png"), {});
    else if (kind == QLatin1String("folder"))
        path = dir.path();
    else if (kind == QLatin1String("missing"))
        path = dir.filePath(QStringLiteral("gone.png"));
    LabelWithPicture label;
    const PagePictureSet before = label.pictures;
    auto dialog = OpenDialog(label.page, label.pictures);
    g_picturePrompts->paths = { path };
    dialog->PicturePage()->ChoosePicture(0);
    QCOMPARE(dialog->Pictures(), before);
    QCOMPARE(dialog->GetPageAttrib()->BackgroundImageSize, static_cast<std::int32_t>(before[0].size()));
    // The chooser starts in "pic" of the data folder, offering pictures.
    QVERIFY(g_picturePrompts->folders.front().endsWith(QStringLiteral("/pic")));
    QVERIFY(g_picturePrompts->filters.front().contains(QStringLiteral("*.png")));
}

void PicturePageTest::cancelKeepsTheLabelsPictures()
{
    QTemporaryDir dir;
    LabelWithPicture label;
    // A full copy, because RunChoosing passes label itself to the dialog.
    const LabelWithPicture before = label;
    const QString chosen = WriteFile(dir, QStringLiteral("blue.png"), ImageBytes("PNG", Qt::blue));
    QVERIFY(!RunChoosing(label, chosen, false));
    QCOMPARE(label.pictures, before.pictures);
    QCOMPARE(label.page.BackgroundImageSize, before.page.BackgroundImageSize);
}

void PicturePageTest::okHandsOverTheNewPicture()
{
    for (const char* format : { "PNG", "JPEG" }) {
        QTemporaryDir dir;
        LabelWithPicture label;
        const QByteArray bytes = ImageBytes(format, Qt::blue);
        // The name has no extension, so nothing in it tells the format. The stored bytes must
        // equal the file's, not those of a re-encoded picture.
        const QString chosen = WriteFile(dir, QStringLiteral("chosen"), bytes);
        QVERIFY(RunChoosing(label, chosen, true));
        QCOMPARE(label.pictures[0], AsVector(bytes));
        QCOMPARE(label.page.BackgroundImageSize, static_cast<std::int32_t>(bytes.size()));
        QVERIFY(label.pictures[1].empty());
    }
}

void PicturePageTest::untickingKeepsThePicture()
{
    LabelWithPicture label;
    auto dialog = OpenDialog(label.page, label.pictures);
    dialog->show();
    dialog->SelectTab(3);
    auto* have = dialog->PicturePage()->findChild<QCheckBox*>(QStringLiteral("idc_1041"));
    QVERIFY(have->isChecked());
    ClickBox(have);
    // A reference to the dialog's record, so later checks see the effect of each click without
    // fetching it again.
    const PageAttribBlock& got = *dialog->GetPageAttrib();
    QCOMPARE(got.HaveBackgroundImage, 0);
    QVERIFY(!ChooseButton(*dialog)->isEnabled());
    QVERIFY(!InputEnabled(dialog->PicturePage()->Field(1222)));
    // Unticking clears the flag and disables the controls, but the picture's bytes and their
    // recorded size remain in the dialog.
    QCOMPARE(dialog->Pictures(), label.pictures);
    QCOMPARE(got.BackgroundImageSize, label.page.BackgroundImageSize);
    auto* notPrinted = dialog->PicturePage()->findChild<QCheckBox*>(QStringLiteral("idc_1265"));
    // Ticked again first, so that the last check is made with the picture switched on.
    ClickBox(have);
    ClickBox(notPrinted);
    QCOMPARE(got.NotPrintBackgroundImage, 1);
}

void PicturePageTest::spinLimits()
{
    PageAttribBlock start = PlainPage(60, 40);
    start.HaveBackgroundImage = 1;
    start.HaveLeftLace = 1;
    // Each value starts on its limit: 2000 and -2000 for the margins, 1 for the border width. The
    // arrows push outwards and must change nothing.
    start.BkImageLeftMargin = 2000;
    start.BkImageRightMargin = -2000;
    start.LeftLaceWidth = 1;
    auto dialog = OpenDialog(start);
    dialog->show();
    dialog->SelectTab(3);
    CDlgChildPagePattern& page = *dialog->PicturePage();
    const PageAttribBlock& got = *dialog->GetPageAttrib();
    ClickUp(page.Field(1222));
    QCOMPARE(got.BkImageLeftMargin, 2000.0f);
    ClickDown(page.Field(1223));
    QCOMPARE(got.BkImageRightMargin, -2000.0f);
    // The border fields are kept out of sight; their arrows still hold the limit.
    emit page.Field(1231)->spinDown(1231);
    QCOMPARE(got.LeftLaceWidth, 1.0f);
    QCOMPARE(TextOf(page.Field(1231)), QStringLiteral("1"));
    // Typed below 1, a width is read as 1.
    page.Field(1231)->SetText(QStringLiteral("-5"));
    QCOMPARE(got.LeftLaceWidth, 1.0f);
}
