// The picture dialog: size fields and percentages, the type list, the size
// modes, and choosing picture files (JPEG, PNG and garbage files made here)
// with the remembered path in PicPath.ini under a temporary PELLANOR_HOME.
#include "tests/properties/attrib_test_support.h"
#include "tests/properties/attrib_tests.h"

#include "common/text/wide_field.h"
#include "properties/picture_dialog.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>

#include <memory>

using namespace pellanor;
using namespace attrib_test;

namespace {

// Runs the picture dialog on the working copy held by an Edit and reads that copy back, mostly
// without pressing OK, since the source page writes its changes at once. Values a test stores
// before Open are the ones the dialog loads. Where a file is chosen, a PromptScope stands in for
// the user: nextFile is the answer, while folders and shown collect the folders offered and the
// messages given. This folder is renewed for each run, so neither pictures nor a remembered path
// carry over.
std::unique_ptr<QTemporaryDir> g_home;

CPictureManager& PictureOf(Edit& edit)
{
    // The cast is unchecked and valid only for an Edit made with KIND_PICTURE, as every test here
    // does. The reference ends with the Edit's copy.
    return *static_cast<CPictureManager*>(edit.copy.get());
}

QString MakeImage(const QString& name, int width, int height, const char* format)
{
    const QString path = QDir(g_home->path()).filePath(name);
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    // The format argument decides the encoding, not the extension in the name.
    image.save(path, format);
    return path;
}

QString MakeFile(const QString& name, const QByteArray& bytes)
{
    const QString path = QDir(g_home->path()).filePath(name);
    QFile file(path);
    // The file is closed when this object goes out of scope, so its bytes are written by the time
    // the caller uses the path. Empty bytes still create a file, of length zero.
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    return path;
}

// Writes the low byte of each unit first and no byte order mark: "D" becomes 44 00 in hex.
// PicPath.ini is both prepared and checked in this form.
QByteArray Utf16Le(const QString& text)
{
    QByteArray bytes;
    for (QChar c : text) {
        bytes.append(char(c.unicode() & 0xFF));
        bytes.append(char(c.unicode() >> 8));
    }
    return bytes;
}

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened reads as empty, so a comparison with a stored path fails
    // instead of stopping the test.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

void PictureDialogTest::init()
{
    g_home = std::make_unique<QTemporaryDir>();
    // Set only once the folder exists, and before a dialog can look for its remembered path.
    qputenv("PELLANOR_HOME", g_home->path().toUtf8());
}

void PictureDialogTest::cleanup()
{
    // The variable is removed before the folder, so it never names a deleted one.
    qunsetenv("PELLANOR_HOME");
    g_home.reset();
}

void PictureDialogTest::percentages_data()
{
    QTest::addColumn<float>("width");
    QTest::addColumn<int>("original");
    QTest::addColumn<QString>("shown");
    // The percentage is the frame size over the original size: 40 * 100 / 80 = 50, and 33.3 of 100
    // is shown as the whole number 33. With an original of 0 there is nothing to divide by, and
    // the field stays empty.
    QTest::newRow("40 of 80") << 40.0f << 80 << "50";
    QTest::newRow("33.3 of 100") << 33.3f << 100 << "33";
    QTest::newRow("original 0") << 40.0f << 0 << "";
    QTest::newRow("0 of 0") << 0.0f << 0 << "";
}

void PictureDialogTest::percentages()
{
    QFETCH(float, width);
    QFETCH(int, original);
    QFETCH(QString, shown);
    Edit edit(KIND_PICTURE);
    PictureAttribBlock& record = *PictureOf(edit).Attrib();
    // Both axes get the same numbers, so one expected text serves the two percentage fields. The
    // size itself is shown with two decimals, 33.3 as "33.30".
    record.Common.Width = width;
    record.OrginalWidth = original;
    record.Common.Height = width;
    record.OrginalHeight = original;
    CDlgImageAttrib dialog(edit.context);
    Open(dialog);
    QCOMPARE(FieldText(dialog.SourcePage(), 1123), shown);
    QCOMPARE(FieldText(dialog.SourcePage(), 1122), shown);
    QCOMPARE(FieldText(dialog.SourcePage(), 1121), QString::asprintf("%0.2f", double(width)));
}

void PictureDialogTest::typeStoredAtOnce()
{
    Edit edit(KIND_PICTURE);
    CDlgImageAttrib dialog(edit.context);
    Open(dialog);
    CDlgChildImageSource* page = dialog.SourcePage();
    QVERIFY(Control(page, 1139)->isVisible());
    QVERIFY(!Control(page, 1126)->isVisible());
    // A new picture is offered the embedded image and the linked file only.
    QCOMPARE(page->TypeList()->count(), 2);
    // Goes to the linked file and then back to the embedded image, so each pass is a real change
    // of kind.
    for (int kind : { 1, 0 }) {
        page->TypeList()->setCurrentIndex(kind);
        // Qt emits activated only for a choice made by the user, not for setCurrentIndex, so the
        // test emits it itself.
        emit page->TypeList()->activated(kind);
        // The kind is held in two places, the picture source and the attribute block, and both
        // have to follow the list.
        QCOMPARE(PictureOf(edit).Source().PictureFrom, kind);
        QCOMPARE(PictureOf(edit).Attrib()->PictureSource, kind);
        QCOMPARE(Control(page, 1139)->isVisible(), kind == 0);
        QCOMPARE(Control(page, 1126)->isVisible(), kind == 1);
    }
}

void PictureDialogTest::offersNoControlWithoutAction()
{
    // Scanner or camera, lock aspect ratio, and the variable picture's
    // source list, path, field and their buttons.
    Edit edit(KIND_PICTURE);
    // The variable picture is stored before opening, so its controls would be there if the page
    // offered them.
    PictureOf(edit).Source().PictureFrom = 2;
    PictureOf(edit).Attrib()->PictureSource = 2;
    CDlgImageAttrib dialog(edit.context);
    Open(dialog);
    // Control gives null for an id the page does not have; the id is passed along so a failure
    // names the control.
    for (int id : { 1129, 1152, 1138, 1109, 1130, 1131, 1132, 1133, 1031, 1134 })
        QVERIFY2(!Control(dialog.SourcePage(), id), qPrintable(QString::number(id)));
}

void PictureDialogTest::storedVariablePictureKeepsItsKind()
{
    Edit edit(KIND_PICTURE);
    CPictureManager& picture = PictureOf(edit);
    picture.Source().PictureFrom = 2;
    picture.Attrib()->PictureSource = 2;
    WriteWideField(picture.Source().FileName, QStringLiteral("kept.png"));
    CDlgImageAttrib dialog(edit.context);
    Open(dialog);
    CDlgChildImageSource* page = dialog.SourcePage();
    // A new picture has two entries; the third is here because the stored kind is 2 and needs a
    // name in the list.
    QCOMPARE(page->TypeList()->count(), 3);
    QCOMPARE(page->TypeList()->currentIndex(), 2);
    QVERIFY(!Control(page, 1139)->isVisible());
    QVERIFY(!Control(page, 1126)->isVisible());
    // Shown again after another tab, it still names its kind.
    dialog.SelectTab(1);
    dialog.SelectTab(0);
    QCOMPARE(page->TypeList()->currentIndex(), 2);
    QCOMPARE(picture.Source().PictureFrom, 2);
    QCOMPARE(picture.Attrib()->PictureSource, 2);
    QCOMPARE(ReadWideField(picture.Source().FileName), QStringLiteral("kept.png"));
    // Another kind can be chosen, and the stored one again.
    for (int kind : { 0, 2 }) {
        page->TypeList()->setCurrentIndex(kind);
        emit page->TypeList()->activated(kind);
        QCOMPARE(picture.Source().PictureFrom, kind);
    }
}

void PictureDialogTest::sizeModeEnables_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("sizeEnabled");
    QTest::addColumn<bool>("percentEnabled");
    // Each mode opens at most one pair of fields: none for mode 0, the percentages for mode 1 and
    // the sizes for mode 2.
    QTest::newRow("original size") << 1135 << 0 << false << false;
    QTest::newRow("by percentage") << 1136 << 1 << false << true;
    QTest::newRow("fit to the box") << 1137 << 2 << true << false;
}

void PictureDialogTest::sizeModeEnables()
{
    QFETCH(int, button);
    QFETCH(int, mode);
    QFETCH(bool, sizeEnabled);
    QFETCH(bool, percentEnabled);
    // Chosen with its button, and stored before the dialog opens.
    for (bool clicked : { true, false }) {
        Edit edit(KIND_PICTURE);
        // Before a click the record holds another mode, 2 when 0 is wanted and 0 otherwise, so the
        // click has to change something. Without a click the wanted mode is loaded as it is.
        PictureOf(edit).Attrib()->ScaleMode = clicked ? (mode == 0 ? 2 : 0) : mode;
        CDlgImageAttrib dialog(edit.context);
        Open(dialog);
        if (clicked)
            Click(Control(dialog.SourcePage(), button));
        QCOMPARE(PictureOf(edit).Attrib()->ScaleMode, mode);
        QVERIFY(Control<QRadioButton>(dialog.SourcePage(), button)->isChecked());
        // The enabled state is read from the line edit inside each spin control, the part that
        // takes the typing.
        for (int id : { 1121, 1119 })
            QCOMPARE(Control<CSpinEditEx>(dialog.SourcePage(), id)->Edit()->isEnabled(), sizeEnabled);
        for (int id : { 1123, 1122 })
            QCOMPARE(Control<CSpinEditEx>(dialog.SourcePage(), id)->Edit()->isEnabled(), percentEnabled);
    }
}

void PictureDialogTest::chosenPictureShowsItsFrameAtOnce()
{
    PromptScope scope;
    Edit edit(KIND_PICTURE);
    PictureAttribBlock& record = *PictureOf(edit).Attrib();
    record.Common.Width = 40.0f;
    record.Common.Height = 40.0f;
    record.OrginalWidth = 0;
    record.OrginalHeight = 0;
    CDlgImageAttrib dialog(edit.context);
    Open(dialog);
    CDlgChildImageSource* page = dialog.SourcePage();
    // The first picture gives the frame its aspect, shown before OK.
    scope.prompts.nextFile = MakeImage(QStringLiteral("wide.png"), 80, 60, "PNG");
    Click(page->ChooseEmbeddedButton());
    // The width stays at 40 and the height follows the 80 by 60 picture: 40 * 60 / 80 = 30. Both
    // percentages are then 50, from 40 of 80 and 30 of 60.
    QCOMPARE(record.Common.Height, 30.0f);
    QCOMPARE(FieldText(page, 1119), QStringLiteral("30.00"));
    QCOMPARE(FieldText(page, 1123), QStringLiteral("50"));
    QCOMPARE(FieldText(page, 1122), QStringLiteral("50"));
    // A later picture keeps the frame; only the percentages follow it.
    scope.prompts.nextFile = MakeImage(QStringLiteral("small.png"), 20, 20, "PNG");
    Click(page->ChooseEmbeddedButton());
    QCOMPARE(FieldText(page, 1121), QStringLiteral("40.00"));
    QCOMPARE(FieldText(page, 1119), QStringLiteral("30.00"));
    // The frame is still 40 by 30 and the new picture 20 by 20, which makes 200 percent across and
    // 150 percent down.
    QCOMPARE(FieldText(page, 1123), QStringLiteral("200"));
    QCOMPARE(FieldText(page, 1122), QStringLiteral("150"));
    QCOMPARE(record.OrginalWidth, 20);
}

void PictureDialogTest::linkedChoice()
{
    PromptScope scope;
    scope.prompts.nextFile = MakeImage(QStringLiteral("photo.jpg"), 40, 30, "JPEG");
    Edit edit(KIND_PICTURE);
    // Set before Open, so the page comes up with the linked file's controls.
    PictureOf(edit).Source().PictureFrom = 1;
    CDlgImageAttrib dialog(edit.context);
    Open(dialog);
    Click(dialog.SourcePage()->ChooseLinkedButton());
    // An empty list means that no message appeared on the way.
    QCOMPARE(scope.prompts.shown, QStringList());
    QCOMPARE(ReadWideField(PictureOf(edit).Source().FileName), scope.prompts.nextFile);
    QCOMPARE(Control<QLineEdit>(dialog.SourcePage(), 1126)->text(), scope.prompts.nextFile);
    QCOMPARE(ReadAll(picture_path::StoreFile()), Utf16Le(scope.prompts.nextFile));
    const std::vector<std::uint8_t>& image = PictureOf(edit).Image();
    // Makes sure there are at least the eight bytes that the next line reads.
    QVERIFY(image.size() > 8);
    // The chosen file is a JPEG, but the bytes held start with the PNG signature: the picture is
    // converted when loaded and keeps its 40 by 30 pixels. Size therefore counts the converted
    // bytes, not those of the file.
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(image.data()), 8), QByteArray("\x89PNG\r\n\x1a\n", 8));
    const QImage decoded = QImage::fromData(image.data(), int(image.size()));
    QCOMPARE(decoded.size(), QSize(40, 30));
    QCOMPARE(PictureOf(edit).Source().Size, int(image.size()));
}

void PictureDialogTest::embeddedChoiceKeepsTheFileName()
{
    PromptScope scope;
    scope.prompts.nextFile = MakeImage(QStringLiteral("logo.png"), 8, 6, "PNG");
    Edit edit(KIND_PICTURE);
    WriteWideField(PictureOf(edit).Source().FileName, QStringLiteral("old.png"));
    CDlgImageAttrib dialog(edit.context);
    Open(dialog);
    Click(dialog.SourcePage()->ChooseEmbeddedButton());
    // An embedded picture leaves the linked file's name alone, yet its path is still remembered in
    // PicPath.ini, as with a linked one.
    QCOMPARE(ReadWideField(PictureOf(edit).Source().FileName), QStringLiteral("old.png"));
    QCOMPARE(QImage::fromData(PictureOf(edit).Image().data(), int(PictureOf(edit).Image().size())).size(), QSize(8, 6));
    QCOMPARE(ReadAll(picture_path::StoreFile()), Utf16Le(scope.prompts.nextFile));
}

void PictureDialogTest::startFolder_data()
{
    QTest::addColumn<QString>("stored"); // "-": no PicPath.ini
    QTest::addColumn<QString>("folder"); // "pic": the folder pic of PELLANOR_HOME
    // The folder has 6 + 280 + 1 = 287 characters, and the file name brings the stored path to
    // 292. It has to come back uncut.
    const QString deep = QStringLiteral("/data/") + QString(280, QLatin1Char('d')) + QStringLiteral("/");
    QTest::newRow("300-character path") << deep + QStringLiteral("x.png") << deep;
    // The folder runs up to and including the last separator, and a backslash counts as one on
    // every platform.
    QTest::newRow("windows path") << "D:\\img\\a.png"
                                  << "D:\\img\\";
    QTest::newRow("no PicPath.ini") << "-"
                                    << "pic";
    // A bare file name gives no folder, so the start folder is the same as without the file.
    QTest::newRow("no separator") << "a.png"
                                  << "pic";
}

void PictureDialogTest::startFolder()
{
    QFETCH(QString, stored);
    QFETCH(QString, folder);
    PromptScope scope;
    if (stored != QLatin1String("-"))
        MakeFile(QStringLiteral("PicPath.ini"), Utf16Le(stored));
    // Resolved here and not in the table, because Qt Test calls the data function before init,
    // when g_home is not set.
    if (folder == QLatin1String("pic"))
        folder = QDir(g_home->path()).filePath(QStringLiteral("pic"));
    Edit edit(KIND_PICTURE);
    CDlgImageAttrib dialog(edit.context);
    Open(dialog);
    Click(dialog.SourcePage()->ChooseEmbeddedButton());
    // The list has to hold exactly one entry: the question was asked once, with this folder.
    QCOMPARE(scope.prompts.folders, QStringList { folder });
}

void PictureDialogTest::unreadableFileKeepsThePicture_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("garbage") << "garbage";
    QTest::newRow("empty") << "empty";
    QTest::newRow("missing") << "missing";
}

void PictureDialogTest::unreadableFileKeepsThePicture()
{
    QFETCH(QString, file);
    PromptScope scope;
    // The three cases fail at different points: content that is no picture despite its extension,
    // a file with no content, and a path that cannot be opened.
    if (file == QLatin1String("garbage"))
        scope.prompts.nextFile = MakeFile(QStringLiteral("garbage.png"), QByteArray(5000, '\x5A'));
    else if (file == QLatin1String("empty"))
        scope.prompts.nextFile = MakeFile(QStringLiteral("empty.jpg"), QByteArray());
    else
        scope.prompts.nextFile = QDir(g_home->path()).filePath(QStringLiteral("missing.png"));
    Edit edit(KIND_PICTURE);
    CPictureManager& picture = PictureOf(edit);
    picture.Source().PictureFrom = 1;
    // A good picture is loaded first, so there is something a failed choice could destroy.
    QVERIFY(picture.LoadImageFile(MakeImage(QStringLiteral("kept.png"), 5, 5, "PNG")) == LOAD_IMAGE_OK);
    // Taken as a copy, since a reference would follow a change to the picture and the comparison
    // below would always hold.
    const std::vector<std::uint8_t> image = picture.Image();
    const QString name = ReadWideField(picture.Source().FileName);
    CDlgImageAttrib dialog(edit.context);
    Open(dialog);
    Click(dialog.SourcePage()->ChooseLinkedButton());
    QCOMPARE(scope.prompts.shown.size(), 1);
    QVERIFY(scope.prompts.shown[0].contains(scope.prompts.nextFile));
    QVERIFY(picture.Image() == image);
    QCOMPARE(ReadWideField(picture.Source().FileName), name);
    // The new home folder starts without this file, so a path that failed to load has not been
    // remembered.
    QVERIFY(!QFile::exists(picture_path::StoreFile()));
}
