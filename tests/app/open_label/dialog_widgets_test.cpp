// The open-label dialog's widgets driven with mouse and key events on
// temporary folders of label files.
#include "tests/app/open_label/label_files.h"

#include "model/ui_prompts.h"
#include "platform/vocabra/vocabra.h"
#include "app/open_label/browser_panes.h"
#include "app/open_label/dlg_load_label.h"
#include "app/open_label/dlg_sel_label_file.h"
#include "app/open_label/path_ini.h"
#include "app/open_label/template_library.h"
#include "app/open_label/thumbnail_static.h"
#include "app/app_texts.h"

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace open_label_test;

namespace {

// Keeps message texts in call order without opening a box, so a test can compare the whole list
// afterwards or check that nothing was reported.
class RecordingWidgetPrompts final : public pellanor::UiPrompts {
public:
    void ShowMessage(const QString& text) override { shown.append(text); }
    QStringList shown;
};

// Builds a new temporary folder for each test, with data/, labels/ and Template/ inside it. Tests
// may therefore delete Path.ini or store another start folder without affecting one another.
class OpenLabelWidgets : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        // The prompts are installed before any widget exists, so a message raised while one is
        // being constructed is recorded too.
        pellanor::SetUiPrompts(&prompts_);
        // root_, labels_ and templates_ end in a slash and data_ does not. Names are therefore
        // appended directly to the first three, while data_ needs "/Path.ini" or "/temp/".
        root_ = dir_.path() + u'/';
        data_ = root_ + QStringLiteral("data");
        labels_ = root_ + QStringLiteral("labels/");
        templates_ = root_ + QStringLiteral("Template/");
        QDir().mkpath(data_);
        // mkpath also creates the parent, so this makes old/ and old/older/. With new/ and the
        // eight files written below, labels/ has ten entries; the list counts in the tests depend
        // on that number.
        QDir().mkpath(labels_ + QStringLiteral("old/older"));
        QDir().mkpath(labels_ + QStringLiteral("new"));
        QDir().mkpath(templates_ + QStringLiteral("Food"));
        QDir().mkpath(templates_ + QStringLiteral("Parcels"));
        ASSERT_TRUE(WriteLabelFile(labels_ + QStringLiteral("box.pvb"), 60, 40));
        ASSERT_TRUE(WriteBytes(labels_ + QStringLiteral("tall.pvx"), PvxBytes(JpegBytes(QSize(40, 80)))));
        ASSERT_TRUE(WriteBytes(labels_ + QStringLiteral("wide.pvx"), PvxBytes(JpegBytes(QSize(90, 30)))));
        // A .pvx file whose embedded picture is empty, for the case where there is nothing to
        // draw.
        ASSERT_TRUE(WriteBytes(labels_ + QStringLiteral("bare.pvx"), PvxBytes(QByteArray())));
        // gone.csv is never created, so this label refers to a data file that does not exist.
        ASSERT_TRUE(
            WriteLabelFile(labels_ + QStringLiteral("db.pvb"), 50, 30, true, root_ + QStringLiteral("gone.csv")));
        ASSERT_TRUE(WriteBytes(labels_ + QStringLiteral("notes.txt"), "JPEX plain text\n"));
        ASSERT_TRUE(WriteBytes(labels_ + QStringLiteral("empty.pvb"), QByteArray()));
        // The megabyte starts uninitialized but is fully overwritten: 1048576 / 4 = 262144 numbers
        // of four bytes each. The fixed seed gives the same noise in every run.
        QByteArray noise(1 << 20, Qt::Uninitialized);
        QRandomGenerator(7).fillRange(reinterpret_cast<quint32*>(noise.data()), noise.size() / 4);
        ASSERT_TRUE(WriteBytes(labels_ + QStringLiteral("noise.pvb"), noise));
        // Makes t0, t1 and t2 with first sizes of 40, 50 and 60. Tests find them by position, so
        // item 1 of Food has to be t1.pvb.
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE(WriteLabelFile(templates_ + QStringLiteral("Food/t%1.pvb").arg(i), 40 + i * 10, 30));
        ASSERT_TRUE(WriteLabelFile(templates_ + QStringLiteral("Parcels/p.pvb"), 100, 150));
        // Stores labels/ as the start folder, which is why pages built on data_ open there unless
        // a test removes Path.ini first.
        ASSERT_TRUE(WriteRememberedFolder(labels_, data_));
    }
    // prompts_ is a member and dies with the fixture, so the global pointer has to be reset before
    // that.
    void TearDown() override { pellanor::SetUiPrompts(nullptr); }

    // The second root is the test's own folder, which lets the tree reach labels/ by selecting
    // nodes without walking the real disk from "/".
    QStringList Roots() const { return { QStringLiteral("/"), root_ }; }

    QTemporaryDir dir_;
    RecordingWidgetPrompts prompts_;
    QString root_, data_, labels_, templates_;
};

// Finds a control at any depth by its object name, "idc_" plus the number. A missing one is
// recorded as a failure and null is returned; most callers use the result at once, so a wrong id
// also ends in a crash there.
template <class T>
T* Child(QWidget& parent, int id)
{
    T* child = parent.findChild<T*>(QStringLiteral("idc_%1").arg(id));
    EXPECT_NE(child, nullptr) << id;
    return child;
}

// Returns the first entry with exactly this text, or null when there is none. ClickItem checks for
// that null; direct callers must be sure the entry exists.
QListWidgetItem* ListItem(QListWidget* list, const QString& text)
{
    const QList<QListWidgetItem*> found = list->findItems(text, Qt::MatchExactly);
    return found.isEmpty() ? nullptr : found.first();
}

// With twice set, a plain click comes before the double click, so the single click handling runs
// first. A null item fails the test but only leaves this helper; the caller goes on.
void ClickItem(QListWidget* list, QListWidgetItem* item, bool twice = false)
{
    ASSERT_NE(item, nullptr);
    // visualItemRect gives viewport coordinates, so the events must go to the viewport and not to
    // the list itself.
    const QPoint at = list->visualItemRect(item).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    if (twice)
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
}

// Every item below the roots names its folder; the roots name none.
void ExpectEveryItemHasItsPath(QTreeWidget* tree)
{
    // The iterator visits every node of the tree and yields null after the last one.
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        const QString path = CChildFormPathList::ItemPath(*it);
        if ((*it)->parent() == nullptr) {
            EXPECT_TRUE(path.isEmpty());
            continue;
        }
        EXPECT_TRUE(path.endsWith(u'/')) << (*it)->text(0).toStdString();
        // Direct children of a root are left out here, because the root's path is empty and cannot
        // serve as a prefix. Deeper down, old under labels/ must give labels/ + "old" + "/".
        if ((*it)->parent()->parent() != nullptr) {
            EXPECT_EQ(path, CChildFormPathList::ItemPath((*it)->parent()) + (*it)->text(0) + u'/');
        }
    }
}

// Compares whole paths, so the argument needs its trailing slash. An empty path would match the
// first root.
QTreeWidgetItem* TreeItemOf(QTreeWidget* tree, const QString& path)
{
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        if (CChildFormPathList::ItemPath(*it) == path)
            return *it;
    return nullptr;
}

} // namespace

TEST_F(OpenLabelWidgets, BrowserStartsInTheRememberedFolderWithAllFiles)
{
    CDlgSelLabelFile page(nullptr, data_, Roots());
    EXPECT_EQ(Child<QLineEdit>(page, 1024)->text(), labels_);
    // The last of the three types is preselected and lists all files, notes.txt included.
    EXPECT_EQ(Child<QComboBox>(page, 1030)->currentIndex(), 2);
    EXPECT_EQ(Child<QComboBox>(page, 1030)->count(), 3);
    QListWidget* list = page.FileList()->List();
    // Each entry went to the front: the last in name order comes first.
    ASSERT_EQ(list->count(), 10);
    // In name order the entries run from bare.pvx to wide.pvx with the folders in between, so
    // inserting at the front reverses them: wide.pvx first, bare.pvx last.
    EXPECT_EQ(list->item(0)->text(), QStringLiteral("wide.pvx"));
    EXPECT_EQ(list->item(list->count() - 1)->text(), QStringLiteral("bare.pvx"));
    EXPECT_EQ(ListItem(list, QStringLiteral("old"))->data(kEntryMarkRole).toString(), QStringLiteral("Folder"));
    EXPECT_EQ(ListItem(list, QStringLiteral("box.pvb"))->data(kEntryMarkRole).toString(), QStringLiteral("File"));

    // The start folder has no node: the first drive gets nothing of it.
    QTreeWidget* tree = page.PathList()->Tree();
    QTreeWidgetItem* computer = tree->topLevelItem(1);
    // One node for each entry of Roots(). They have no children until they are selected.
    ASSERT_EQ(computer->childCount(), 2);
    EXPECT_EQ(computer->child(0)->childCount(), 0);
    EXPECT_EQ(computer->child(1)->childCount(), 0);
    ExpectEveryItemHasItsPath(tree);

    // Without Path.ini: the data folder's temp/.
    QFile::remove(data_ + QStringLiteral("/Path.ini"));
    CDlgSelLabelFile fresh(nullptr, data_, Roots());
    EXPECT_EQ(Child<QLineEdit>(fresh, 1024)->text(), data_ + QStringLiteral("/temp/"));
}

TEST_F(OpenLabelWidgets, TreeScansGoUnderTheScannedFoldersNodeOnly)
{
    CDlgSelLabelFile page(nullptr, data_, Roots());
    QTreeWidget* tree = page.PathList()->Tree();
    // The drive node has to be selected first: its scan is what adds the node for labels/, so
    // looking that up earlier would find nothing.
    QTreeWidgetItem* drive = TreeItemOf(tree, root_);
    ASSERT_NE(drive, nullptr);
    tree->setCurrentItem(drive);
    EXPECT_EQ(page.CurrentFolder(), root_);
    QTreeWidgetItem* labels = TreeItemOf(tree, labels_);
    ASSERT_NE(labels, nullptr);
    EXPECT_EQ(labels->parent(), drive);

    tree->setCurrentItem(labels);
    ASSERT_NE(TreeItemOf(tree, labels_ + QStringLiteral("old/")), nullptr);
    tree->setCurrentItem(TreeItemOf(tree, labels_ + QStringLiteral("old/")));
    EXPECT_EQ(page.CurrentFolder(), labels_ + QStringLiteral("old/"));
    ASSERT_NE(TreeItemOf(tree, labels_ + QStringLiteral("old/older/")), nullptr);

    // A folder entered in the list selects the quick root; a type change and
    // Back afterwards add nothing under a root, and every item keeps its path.
    QListWidget* list = page.FileList()->List();
    ClickItem(list, ListItem(list, QStringLiteral("older")), true);
    EXPECT_EQ(page.CurrentFolder(), labels_ + QStringLiteral("old/older/"));
    EXPECT_EQ(tree->currentItem(), tree->topLevelItem(0));
    // Remembered so that the later scans can be shown to leave the quick root's children as they
    // were.
    const int quickItems = tree->topLevelItem(0)->childCount();
    Child<QComboBox>(page, 1030)->setCurrentIndex(1);
    QTest::mouseClick(Child<QPushButton>(page, 1264), Qt::LeftButton);
    EXPECT_EQ(page.CurrentFolder(), labels_ + QStringLiteral("old/"));
    QTest::mouseClick(Child<QPushButton>(page, 1264), Qt::LeftButton);
    EXPECT_EQ(page.CurrentFolder(), labels_);
    EXPECT_EQ(tree->topLevelItem(0)->childCount(), quickItems);
    EXPECT_EQ(tree->topLevelItem(1)->childCount(), 2);
    ExpectEveryItemHasItsPath(tree);
    // Back over the scanned folder's own node replaces its children.
    EXPECT_EQ(TreeItemOf(tree, labels_)->childCount(), 2);
    // Each node is looked up again inside the loop, because selecting labels/ replaces its
    // children and a pointer taken earlier might no longer be in the tree.
    for (const QString& path : { labels_, labels_ + QStringLiteral("old/"), labels_ + QStringLiteral("new/") }) {
        QTreeWidgetItem* item = TreeItemOf(tree, path);
        ASSERT_NE(item, nullptr) << path.toStdString();
        tree->setCurrentItem(item);
        EXPECT_EQ(page.CurrentFolder(), path);
        tree->setCurrentItem(tree->topLevelItem(1));
        EXPECT_EQ(page.CurrentFolder(), path); // a root browses nothing
    }
    ExpectEveryItemHasItsPath(tree);
}

TEST_F(OpenLabelWidgets, ClicksPreviewFilesAndFoldersOpenOnDoubleClick)
{
    CDlgSelLabelFile page(nullptr, data_, Roots());
    page.resize(900, 600);
    QListWidget* list = page.FileList()->List();
    QSignalSpy selected(page.FileList(), &CChildFormFileList::fileSelected);
    // A single click on a folder neither reports a selected file nor enters the folder; that takes
    // the double click at the end of this test.
    ClickItem(list, ListItem(list, QStringLiteral("old")));
    EXPECT_EQ(selected.count(), 0);
    EXPECT_EQ(page.CurrentFolder(), labels_);
    ClickItem(list, ListItem(list, QStringLiteral("box.pvb")));
    ASSERT_EQ(selected.count(), 1);
    EXPECT_EQ(Child<QLineEdit>(page, 1233)->text(), QStringLiteral("box.pvb"));
    EXPECT_FALSE(page.Preview()->Picture().isNull());

    // A type change rescans the same folder and keeps the name.
    Child<QComboBox>(page, 1030)->setCurrentIndex(0);
    EXPECT_EQ(list->count(), 5); // three .pvx files and two folders
    // box.pvb is no longer listed under the .pvx type, yet the name field still holds it.
    EXPECT_EQ(Child<QLineEdit>(page, 1233)->text(), QStringLiteral("box.pvb"));

    // Folders stay listed under a file type, so new can be opened while only .pvx files are shown.
    ClickItem(list, ListItem(list, QStringLiteral("new")), true);
    EXPECT_EQ(page.CurrentFolder(), labels_ + QStringLiteral("new/"));
}

TEST_F(OpenLabelWidgets, PreviewShowsPicturesAndFirstLabelsOnly)
{
    CChildFormPreview preview;
    // The expected rectangles follow from this size with a margin of 10 on each side, which leaves
    // 180 x 280. The 40 x 80 picture grows by 3.5 to 140 x 280 at x = (200 - 140) / 2 = 30. The 90
    // x 30 one doubles to 180 x 60 at y = (300 - 60) / 2 = 120.
    preview.resize(200, 300);
    const struct {
        const char* name;
        bool picture;
        QRect rect;
    } cases[] = {
        { "tall.pvx", true, QRect(30, 10, 140, 280) },
        { "bare.pvx", false, QRect() }, // clears the last picture
        { "wide.pvx", true, QRect(10, 120, 180, 60) },
        { "box.pvb", true, QRect() },
        { "db.pvb", true, QRect() },
        { "notes.txt", false, QRect() },
        { "empty.pvb", false, QRect() },
        { "noise.pvb", false, QRect() },
    };
    // One preview is used for all cases, so their order matters: a file without a picture comes
    // after one with a picture and must not leave the old one standing.
    for (const auto& c : cases) {
        preview.ShowFile(labels_ + QString::fromLatin1(c.name));
        EXPECT_EQ(!preview.Picture().isNull(), c.picture) << c.name;
        // A null rectangle in the table means that the position is not checked for that file.
        if (!c.rect.isNull()) {
            EXPECT_EQ(preview.PictureRect(), c.rect) << c.name;
        }
        const QImage shot = preview.grab().toImage();
        // Pixel (2, 2) lies inside the margin, so it shows the grey background with or without a
        // picture.
        EXPECT_EQ(shot.pixelColor(2, 2), QColor(100, 100, 100)) << c.name;
    }
    // Files that open but hold no usable label stay silent, and so does the label whose data file
    // is missing. Only a file that cannot be opened brings a message.
    EXPECT_TRUE(prompts_.shown.isEmpty()) << prompts_.shown.join(u'|').toStdString();

    preview.ShowFile(labels_ + QStringLiteral("missing.pvb"));
    EXPECT_EQ(prompts_.shown, QStringList { Lang_Text(pellanor::kTextPreviewOpenFailed) });
}

TEST_F(OpenLabelWidgets, BrowserOpensTheTypedNameAndRemembersTheFolder)
{
    // The fixture already stored labels/, so the file is removed to make sure that the value read
    // back below was written by Open.
    QFile::remove(data_ + QStringLiteral("/Path.ini"));
    CDlgSelLabelFile page(nullptr, data_, Roots());
    page.OnBrowseFolder(labels_ + QStringLiteral("old/"), QString());
    QSignalSpy opened(&page, &CDlgSelLabelFile::openRequested);
    QSignalSpy closed(&page, &CDlgSelLabelFile::closeRequested);

    // Nothing picked and no name: Open does nothing.
    QTest::mouseClick(Child<QPushButton>(page, 1237), Qt::LeftButton);
    EXPECT_EQ(opened.count(), 0);

    // Back goes to the parent folder, not to the one shown before: this page started in data/temp/
    // and has not yet listed labels/, where box.pvb is picked next.
    page.OnBack();
    QListWidget* list = page.FileList()->List();
    ClickItem(list, ListItem(list, QStringLiteral("box.pvb")));
    QLineEdit* name = Child<QLineEdit>(page, 1233);
    // The click put box.pvb into the field, and typed keys would be added to it.
    name->clear();
    QTest::keyClicks(name, QStringLiteral("other.pvb"));
    QTest::mouseClick(Child<QPushButton>(page, 1237), Qt::LeftButton);
    ASSERT_EQ(opened.count(), 1);
    // The typed name wins over the picked file, and it is passed on although no other.pvb exists.
    EXPECT_EQ(opened[0][0].toString(), labels_ + QStringLiteral("other.pvb"));
    // The second argument tells the sources apart: false from the browser, true from the template
    // library.
    EXPECT_FALSE(opened[0][1].toBool());
    EXPECT_EQ(ReadStartFolder(data_), labels_);

    QTest::mouseClick(Child<QPushButton>(page, 1238), Qt::LeftButton);
    // The count of one also shows that Open did not ask to close.
    EXPECT_EQ(closed.count(), 1);
}

TEST_F(OpenLabelWidgets, TypedFullPathsOpenAsTheyAreAndTypedFoldersAreShown)
{
    // The values are the control numbers, so a case can name the field it types into.
    enum Field { Name = 1233, Folder = 1024 };
    struct Case {
        const char* what;
        Field field;
        QString typed;
        QString opened; // empty: nothing opens
        QString shown; // the folder listed afterwards
    };
    const QString old = labels_ + QStringLiteral("old/");
    // Every case starts in labels/old/, so "older" resolves to labels/old/older/. chopped(1) drops
    // the trailing slash, so a folder typed without one must be recognised and shown with it.
    const std::vector<Case> cases = {
        { "full path of a file", Name, labels_ + QStringLiteral("tall.pvx"), labels_ + QStringLiteral("tall.pvx"),
            old },
        { "full path of a folder", Name, labels_.chopped(1), QString(), labels_ },
        { "folder inside the current one", Name, QStringLiteral("older"), QString(), old + QStringLiteral("older/") },
        { "folder field", Folder, labels_ + QStringLiteral("new"), QString(), labels_ + QStringLiteral("new/") },
        { "folder field, relative", Folder, QStringLiteral("older/"), QString(), old + QStringLiteral("older/") },
    };
    for (const Case& c : cases) {
        CDlgSelLabelFile page(nullptr, data_, Roots());
        page.OnBrowseFolder(old, QString());
        QSignalSpy opened(&page, &CDlgSelLabelFile::openRequested);
        auto* field = Child<QLineEdit>(page, c.field);
        field->clear();
        QTest::keyClicks(field, c.typed);
        // The same button serves both fields: a folder is listed and a file is opened.
        QTest::mouseClick(Child<QPushButton>(page, 1237), Qt::LeftButton);

        EXPECT_EQ(page.CurrentFolder(), c.shown) << c.what;
        EXPECT_EQ(Child<QLineEdit>(page, Folder)->text(), c.shown) << c.what;
        if (c.opened.isEmpty()) {
            EXPECT_EQ(opened.count(), 0) << c.what;
            // After a folder was shown the name field must be empty, ready for a file name inside
            // it.
            EXPECT_TRUE(Child<QLineEdit>(page, Name)->text().isEmpty()) << c.what;
            // The page lists all files by default, so its count must equal that of the folder on
            // disk: 10 for labels/, 0 for new/ and old/older/.
            const int entries = QDir(c.shown).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size();
            EXPECT_EQ(page.FileList()->List()->count(), entries) << c.what;
            continue;
        }
        ASSERT_EQ(opened.count(), 1) << c.what;
        EXPECT_EQ(opened[0][0].toString(), c.opened) << c.what;
        // The page was showing old/, so storing the listed folder instead of the file's own would
        // fail here.
        EXPECT_EQ(ReadStartFolder(data_), labels_) << c.what; // the file's own folder
    }
}

TEST_F(OpenLabelWidgets, LibraryOpensOnlyTheSelectedThumbnail)
{
    CChildDlgLoadSysLabel library(nullptr, templates_);
    library.resize(900, 500);
    (void)library.grab(); // paints, so thumbnails have their places
    QSignalSpy opened(&library, &CChildDlgLoadSysLabel::openRequested);
    QTreeWidget* tree = Child<QTreeWidget>(library, 1254);
    ASSERT_EQ(tree->topLevelItemCount(), 2);
    CThumbnailStatic* grid = Child<CThumbnailStatic>(library, 1255);
    ASSERT_EQ(grid->Items().size(), 3u);
    QPushButton* open = Child<QPushButton>(library, 1256);

    // Food is shown at once but nothing in it is selected, so Open has no effect.
    QTest::mouseClick(open, Qt::LeftButton);
    EXPECT_EQ(opened.count(), 0);

    // The hit rectangles are set when the grid paints, so this relies on the grab above.
    const QPoint second = grid->Items()[1].hit.center();
    QTest::mouseClick(grid, Qt::LeftButton, {}, second);
    EXPECT_EQ(grid->GetSelectedId(), 1);
    const QImage shot = grid->grab().toImage();
    // Three pixels in from the corner of the hit area, the selected thumbnail shows the selection
    // colour.
    EXPECT_EQ(shot.pixelColor(grid->Items()[1].hit.topLeft() + QPoint(3, 3)), QColor(150, 200, 100));
    QTest::mouseClick(open, Qt::LeftButton);
    ASSERT_EQ(opened.count(), 1);
    EXPECT_EQ(opened[0][0].toString(), templates_ + QStringLiteral("Food/t1.pvb"));
    EXPECT_TRUE(opened[0][1].toBool());

    // A click beside every thumbnail selects none.
    QTest::mouseClick(grid, Qt::LeftButton, {}, QPoint(5, grid->height() - 5));
    EXPECT_EQ(grid->GetSelectedId(), -1);
    QTest::mouseClick(open, Qt::LeftButton);
    EXPECT_EQ(opened.count(), 1);

    // Another folder starts without a selection; a double click opens.
    QTest::mouseClick(grid, Qt::LeftButton, {}, second);
    // A thumbnail is selected again just before this, so the switch has a selection to drop. If it
    // survived, Open would raise the count to 2.
    tree->setCurrentItem(tree->topLevelItem(1));
    ASSERT_EQ(grid->Items().size(), 1u);
    EXPECT_EQ(grid->ScrollBar()->value(), 0);
    QTest::mouseClick(open, Qt::LeftButton);
    EXPECT_EQ(opened.count(), 1);
    (void)grid->grab();
    // The new folder's thumbnail has a hit area only after the grab above; the places from Food no
    // longer apply.
    QTest::mouseDClick(grid, Qt::LeftButton, {}, grid->Items()[0].hit.center());
    ASSERT_EQ(opened.count(), 2);
    EXPECT_EQ(opened[1][0].toString(), templates_ + QStringLiteral("Parcels/p.pvb"));
}

TEST_F(OpenLabelWidgets, MissingTemplateFolderGivesEmptyPanes)
{
    // The folder is never created; the library must still build, with an empty tree and an empty
    // grid.
    CChildDlgLoadSysLabel library(nullptr, root_ + QStringLiteral("nowhere/"));
    EXPECT_EQ(Child<QTreeWidget>(library, 1254)->topLevelItemCount(), 0);
    EXPECT_TRUE(Child<CThumbnailStatic>(library, 1255)->Items().empty());
}

TEST_F(OpenLabelWidgets, ItemBarSwitchesPanesWithHoverAndClickColours)
{
    CDlgLoadLabel dialog(nullptr, data_, templates_, Roots());
    dialog.show();
    EXPECT_EQ(dialog.CurrentPane(), dialog.Browser());
    CCtlItemList* bar = dialog.ItemBar();
    ASSERT_EQ(bar->Items().size(), 2u);
    // The bar lists the library first, though the dialog starts with the browser.
    const QPoint library = bar->Items()[0].rect.center();
    const QPoint browser = bar->Items()[1].rect.center();

    QTest::mouseMove(bar, library);
    EXPECT_TRUE(bar->Items()[0].hovered);
    EXPECT_EQ(bar->Items()[0].colour, QColor(0, 0, 255));
    QTest::mouseClick(bar, Qt::LeftButton, {}, library);
    EXPECT_EQ(dialog.CurrentPane(), dialog.Library());
    EXPECT_EQ(bar->Items()[0].colour, QColor(255, 0, 0));
    // One pixel further is still the same item: the click's red lasts only until the next move,
    // which brings back the hover blue.
    QTest::mouseMove(bar, library + QPoint(1, 0));
    EXPECT_EQ(bar->Items()[0].colour, QColor(0, 0, 255));
    // Near the right edge the pointer is over neither item, so the colour returns to black.
    QTest::mouseMove(bar, QPoint(bar->width() - 2, 2));
    EXPECT_EQ(bar->Items()[0].colour, QColor(0, 0, 0));

    QTest::mouseClick(bar, Qt::LeftButton, {}, browser);
    EXPECT_EQ(dialog.CurrentPane(), dialog.Browser());
    // An unknown item number leaves the current pane in place.
    dialog.OnItemClicked(7);
    EXPECT_EQ(dialog.CurrentPane(), dialog.Browser());
}

TEST_F(OpenLabelWidgets, DialogEndsWithThePathAndWhereItCameFrom)
{
    struct Case {
        const char* what;
        std::function<void(CDlgLoadLabel&)> act;
        int result;
        QString path;
        int flag;
    };
    // The order matters: opening a file stores its folder as the next start folder. "browser typed
    // name" needs to start in labels/, so it stands before the case that opens from old/older/.
    const std::vector<Case> cases = {
        { "library double click",
            [](CDlgLoadLabel& d) {
                d.OnItemClicked(1);
                CThumbnailStatic* grid = d.Library()->Thumbnails();
                (void)grid->grab();
                QTest::mouseDClick(grid, Qt::LeftButton, {}, grid->Items()[2].hit.center());
            },
            QDialog::Accepted, templates_ + QStringLiteral("Food/t2.pvb"), 1 },
        { "browser typed name",
            [](CDlgLoadLabel& d) {
                auto* name = d.findChild<QLineEdit*>(QStringLiteral("idc_1233"));
                QTest::keyClicks(name, QStringLiteral("box.pvb"));
                QTest::keyClick(name, Qt::Key_Return);
            },
            QDialog::Accepted, labels_ + QStringLiteral("box.pvb"), 0 },
        { "browser typed folder, then a name in it",
            [this](CDlgLoadLabel& d) {
                auto* name = d.findChild<QLineEdit*>(QStringLiteral("idc_1233"));
                QTest::keyClicks(name, labels_ + QStringLiteral("old"));
                QTest::keyClick(name, Qt::Key_Return);
                // The first Return must list the folder, empty the name and keep the dialog open.
                // If it did not, "older" is skipped and the path check below fails.
                if (d.isVisible() && name->text().isEmpty()) {
                    QTest::keyClicks(name, QStringLiteral("older"));
                    QTest::keyClick(name, Qt::Key_Return);
                }
                QTest::keyClicks(name, QStringLiteral("x.pvb"));
                QTest::keyClick(name, Qt::Key_Return);
            },
            QDialog::Accepted, labels_ + QStringLiteral("old/older/x.pvb"), 0 },
        { "escape", [](CDlgLoadLabel& d) { QTest::keyClick(&d, Qt::Key_Escape); }, QDialog::Rejected, QString(), 0 },
        { "browser close",
            [](CDlgLoadLabel& d) {
                QTest::mouseClick(d.findChild<QPushButton*>(QStringLiteral("idc_1238")), Qt::LeftButton);
            },
            QDialog::Rejected, QString(), 0 },
        { "library close",
            [](CDlgLoadLabel& d) {
                d.OnItemClicked(1);
                QTest::mouseClick(d.findChild<QPushButton*>(QStringLiteral("idc_1158")), Qt::LeftButton);
            },
            QDialog::Rejected, QString(), 0 },
    };
    for (const Case& c : cases) {
        CDlgLoadLabel dialog(nullptr, data_, templates_, Roots());
        dialog.resize(1000, 700);
        // exec() blocks, so the action is queued and runs inside its event loop. The captured
        // references stay valid because exec() returns only after the dialog has ended.
        QTimer::singleShot(0, &dialog, [&] {
            c.act(dialog);
            // -1 is neither Accepted nor Rejected, so an action without effect fails the result
            // check instead of hanging the test.
            if (dialog.isVisible())
                dialog.done(-1); // the action did not end it
        });
        EXPECT_EQ(dialog.exec(), c.result) << c.what;
        EXPECT_EQ(dialog.ChosenPath(), c.path) << c.what;
        EXPECT_EQ(dialog.TemplateFlag(), c.flag) << c.what;
    }
}

TEST(ThumbnailScrolling, ArrowsAndPagesStepAsTheGridDoes)
{
    std::vector<TemplateEntry> entries(12);
    for (int i = 0; i < 12; ++i) {
        entries[i].id = i;
        entries[i].picture = JpegBytes(QSize(30, 20));
        entries[i].name = QStringLiteral("t%1.pvb").arg(i);
    }
    CThumbnailStatic grid;
    // The area for thumbnails is 689 wide and the scroll bar takes the other 16.
    grid.resize(689 + 16, 300);
    grid.LoadItems(entries);
    QScrollBar* bar = grid.ScrollBar();
    EXPECT_EQ(grid.Grid().itemHeight, 179);
    // A row step is the item height of 179 plus a gap of 20, so 199. Four steps less the visible
    // 300 give 796 - 300 = 496.
    ASSERT_EQ(bar->maximum(), 4 * 199 - 300);
    EXPECT_EQ(bar->geometry(), QRect(689, 0, 16, 300));

    bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
    // A step up at the top stays at 0.
    EXPECT_EQ(bar->value(), 0);
    bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(bar->value(), 59);
    bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    // Paging down stops one short of the maximum, at 495, and the positions below are computed
    // from that value.
    EXPECT_EQ(bar->value(), bar->maximum() - 1);
    (void)grid.grab();
    // Scrolled rows move up; a row above the area is not hit.
    EXPECT_EQ(grid.Items()[8].hit.topLeft(), QPoint(20, 2 * 199 - (bar->maximum() - 1)));
    // Item 4 is in the second row: its top is 199 - 495 = -296 and its bottom edge -296 + 179 =
    // -117, all above the area. Item 8, one row lower, runs from -97 to 82 and can still be hit.
    EXPECT_TRUE(grid.Items()[4].hit.isEmpty());

    // A new folder starts at the top.
    grid.LoadItems(entries);
    EXPECT_EQ(bar->value(), 0);
}
