// The folder scans, the remembered folder and what the dialog reads of label
// files, on temporary folders.
#include "tests/app/open_label/label_files.h"

#include "model/ui_prompts.h"
#include "platform/vocabra/vocabra.h"
#include "app/open_label/browse_scan.h"
#include "app/open_label/dlg_load_label.h"
#include "app/open_label/label_preview.h"
#include "app/open_label/path_ini.h"
#include "app/open_label/template_library.h"
#include "app/open_label/thumbnail_static.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <ostream>

using namespace open_label_test;

// GoogleTest finds this by argument-dependent lookup, so it must stay in QString's own namespace,
// the global one. Inside the unnamed namespace below it would not be found that way, and failures
// would print strings less readably.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

// Stands in for the message display and keeps each text, so a test can assert that nothing was
// told to the user.
class RecordingPrompts final : public pellanor::UiPrompts {
public:
    void ShowMessage(const QString& text) override { shown.append(text); }
    QStringList shown;
};

// Gives each test its own temporary folder and routes the model's messages to prompts_. The
// prompts pointer is global to the model, so TearDown resets it before the fixture's members are
// destroyed; otherwise it would dangle into the next test.
class OpenLabelFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        pellanor::SetUiPrompts(&prompts_);
    }
    void TearDown() override { pellanor::SetUiPrompts(nullptr); }

    QString Folder() const { return dir_.path() + u'/'; }
    // A failed ASSERT in this helper or the next marks the test as failed but returns only from
    // the helper, so the test body goes on.
    void Touch(const QString& name) { ASSERT_TRUE(WriteBytes(dir_.filePath(name), "x")); }
    void MakeFolder(const QString& name) { ASSERT_TRUE(QDir(dir_.path()).mkpath(name)); }

    QTemporaryDir dir_;
    RecordingPrompts prompts_;
};

// Keeps the list's order, so comparing the result checks sorting as well as content. A negative
// kind takes every entry.
QStringList Names(const BrowseEntryList& list, int kind = -1)
{
    QStringList names;
    for (const BrowseEntry& entry : list)
        if (kind < 0 || entry.kind == kind)
            names.append(entry.path);
    return names;
}

} // namespace

TEST(FileExtension, FromTheLastDotWithoutRegardToCase)
{
    // A leading dot counts, so ".pvx" is all extension, while "pvx" has none. An empty filter
    // admits names with and without an extension.
    const struct {
        const char* name;
        const char* filter;
        bool admitted;
    } cases[] = {
        { "a.pvx", ".pvx", true },
        { "B.PvX", ".pvx", true },
        { "a.b.pvx", ".pvx", true },
        { ".pvx", ".pvx", true },
        { "c.pvb", ".pvx", false },
        { "noext", ".pvx", false },
        { "pvx", ".pvx", false },
        { "noext", "", true },
        { "c.pvb", "", true },
    };
    for (const auto& c : cases)
        EXPECT_EQ(ExtensionMatches(QString::fromLatin1(c.name), QString::fromLatin1(c.filter)), c.admitted)
            << c.name << " with " << c.filter;
    EXPECT_EQ(FileExtension(QStringLiteral("a.b.pvx")), QStringLiteral(".pvx"));
    EXPECT_TRUE(FileExtension(QStringLiteral("noext")).isEmpty());
}

TEST_F(OpenLabelFiles, ScansFilterSortAndKeepHiddenEntries)
{
    for (const char* name : { "a.pvx", "B.PvX", "c.pvb", ".pvx", "noext", ".hidden.pvx" })
        Touch(QString::fromLatin1(name));
    MakeFolder(QStringLiteral("Zeta"));
    MakeFolder(QStringLiteral("alpha"));
    MakeFolder(QStringLiteral(".cache"));

    // The expected order ignores case: "a.pvx" comes before "B.PvX", although 'B' has the lower
    // character code. The filter ignores case too, as ".PVB" finds "c.pvb".
    const struct {
        QString filter;
        QStringList files;
    } cases[] = {
        { QStringLiteral(".pvx"), { ".hidden.pvx", ".pvx", "a.pvx", "B.PvX" } },
        { QStringLiteral(".PVB"), { "c.pvb" } },
        { QString(), { ".hidden.pvx", ".pvx", "a.pvx", "B.PvX", "c.pvb", "noext" } },
    };
    for (const auto& c : cases) {
        BrowseEntryList list;
        ScanFolder(Folder(), list, c.filter);
        EXPECT_EQ(Names(list, 0), c.files) << c.filter.toStdString();
        // The filter applies to files only: the same three folders, hidden one included, come back
        // for each filter.
        EXPECT_EQ(Names(list, 1), (QStringList { ".cache", "alpha", "Zeta" })) << c.filter.toStdString();
        for (const BrowseEntry& entry : list) {
            EXPECT_EQ(entry.displayName, entry.path);
            EXPECT_FALSE(entry.icon.isNull()) << entry.path.toStdString();
        }

        BrowseEntryList files;
        ScanFiles(Folder(), files, c.filter);
        EXPECT_EQ(Names(files), c.files);
    }
    BrowseEntryList folders;
    ScanSubfolders(Folder(), folders);
    EXPECT_EQ(Names(folders), (QStringList { ".cache", "alpha", "Zeta" }));
    // ScanSubfolders marks its folders with kind 0, while ScanFolder marks folders with 1 and
    // files with 0. The kind therefore has a meaning only together with the scan that filled the
    // list.
    for (const BrowseEntry& entry : folders)
        EXPECT_EQ(entry.kind, 0);
}

TEST_F(OpenLabelFiles, ScansOfOneKindMissingFoldersAndAppending)
{
    MakeFolder(QStringLiteral("folders/one"));
    MakeFolder(QStringLiteral("files"));
    Touch(QStringLiteral("files/x.pvb"));

    // One list serves all the calls below, so an entry wrongly added by an early scan also fails
    // the later checks.
    BrowseEntryList list;
    ScanFiles(Folder() + QStringLiteral("folders/"), list, QString());
    EXPECT_TRUE(list.empty());
    ScanSubfolders(Folder() + QStringLiteral("files/"), list);
    EXPECT_TRUE(list.empty());
    // A missing folder and an empty path both add nothing.
    ScanFolder(Folder() + QStringLiteral("missing/"), list, QString());
    ScanSubfolders(Folder() + QStringLiteral("missing/"), list);
    ScanFolder(QString(), list, QString());
    EXPECT_TRUE(list.empty());

    // Entries already in the list stay.
    ScanFiles(Folder() + QStringLiteral("files/"), list, QString());
    ScanSubfolders(Folder() + QStringLiteral("folders/"), list);
    // The file stays ahead of the folder because the second scan appends after the first; the
    // combined list is not sorted again.
    EXPECT_EQ(Names(list), (QStringList { "x.pvb", "one" }));
}

TEST(DriveEntries, RootFirstCaptionsAndIndexes)
{
    // Needed before captions are compared, since the expected text comes from the loaded language
    // through Lang_Text.
    Lang_LoadLanguage(QStringLiteral("English"));
    BrowseEntryList list;
    GetDriveEntries(list, { QStringLiteral("/"), QStringLiteral("/media/usb") });
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].index, 1);
    EXPECT_EQ(list[0].path, QStringLiteral("/"));
    EXPECT_EQ(list[0].displayName, Lang_Text(45010) + QStringLiteral("/"));
    // Indexes count from 1, one ahead of the list position. The second root was passed without a
    // closing '/', and the entry's path gains one.
    EXPECT_EQ(list[1].index, 2);
    EXPECT_EQ(list[1].path, QStringLiteral("/media/usb/"));

    // The machine's own volumes: "/" first, each once, no pseudo file systems.
    QStringList roots = MountedVolumeRoots();
    ASSERT_FALSE(roots.isEmpty());
    EXPECT_EQ(roots.first(), QStringLiteral("/"));
    // removeDuplicates returns how many strings it removed, so 0 means that each root was listed
    // once.
    EXPECT_EQ(roots.removeDuplicates(), 0);
    for (const QString& root : roots) {
        EXPECT_TRUE(root.endsWith(u'/')) << root.toStdString();
        EXPECT_FALSE(root.startsWith(QStringLiteral("/proc/")) || root == QStringLiteral("/proc/"));
        EXPECT_FALSE(root.startsWith(QStringLiteral("/sys/")));
    }
}

TEST_F(OpenLabelFiles, PathIniBytesAndStartFolder)
{
    // No file: the data folder's temp/, made on the way.
    EXPECT_EQ(ReadStartFolder(dir_.path()), dir_.path() + QStringLiteral("/temp/"));
    EXPECT_TRUE(QDir(dir_.path() + QStringLiteral("/temp")).exists());

    // UTF-16LE code units, no byte-order mark, no terminator.
    const QString folder = QStringLiteral("/home/u/标签/");
    ASSERT_TRUE(WriteRememberedFolder(folder, dir_.path()));
    QFile file(dir_.filePath(QStringLiteral("Path.ini")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The explicit length is needed because the literal is full of zero bytes and would otherwise
    // end after the first '/'. The folder has 11 code units, hence 22 bytes; U+6807, for example,
    // is stored low byte first as 07 68.
    const QByteArray expected("/\0h\0o\0m\0e\0/\0u\0/\0\x07\x68\x7e\x7b/\0", 22);
    EXPECT_EQ(file.readAll(), expected);
    EXPECT_EQ(ReadStartFolder(dir_.path()), folder);

    // A long folder is read whole; the text is cut after its last '/'.
    const QString deep = QStringLiteral("/") + QString(300, u'd') + QStringLiteral("/x/");
    ASSERT_TRUE(WriteRememberedFolder(deep + QStringLiteral("name.pvb"), dir_.path()));
    EXPECT_EQ(ReadStartFolder(dir_.path()), deep);

    // With no '/' there is nothing to cut after, so the result is empty. In the next case the 7
    // bytes give three whole code units, "/a/", and the single byte left over is ignored.
    EXPECT_EQ(FolderFromPathIniBytes(PathIniBytes(QStringLiteral("no-slash"))), QString());
    EXPECT_EQ(FolderFromPathIniBytes(QByteArray("/\0a\0/\0b", 7)), QStringLiteral("/a/")); // an odd last byte
}

// A closing '/' does not count as the separator to cut at: "/home/u/x/" gives "/home/u/", and so
// does not return itself. The root and texts without a '/' come back unchanged, so going back
// repeatedly ends at "/".
TEST(PathIni, BackGoesToTheParentFolder)
{
    const struct {
        const char* folder;
        const char* parent;
    } cases[] = {
        { "/home/u/x/", "/home/u/" },
        { "/home/", "/" },
        { "/a/", "/" },
        { "/", "/" },
        { "", "" },
        { "relative", "relative" },
        { "/media/usb/labels", "/media/usb/" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParentFolder(QString::fromLatin1(c.folder)), QString::fromLatin1(c.parent)) << c.folder;
}

TEST(LabelPreview, OnlyLabelHeadsAreRead)
{
    // The explicit lengths here and below keep the zero bytes, at which a plain literal would be
    // cut off.
    EXPECT_EQ(PreviewKindOf(QByteArray("pvx\0", 4)), PreviewKind::XmlLabel);
    EXPECT_EQ(PreviewKindOf("JPEG"), PreviewKind::BinaryLabel);
    // A binary label is known by either of two heads: the preview tag, or these four bytes when
    // the file has no preview. The list below changes one of them, and also tries the tag in lower
    // case and heads that are too short.
    EXPECT_EQ(PreviewKindOf(QByteArray("\x01\x00\x02\x00", 4)), PreviewKind::BinaryLabel);
    for (const QByteArray& head :
        { QByteArray("text"), QByteArray(), QByteArray("jpeg"), QByteArray("\x01\x00\x03\x00", 4), QByteArray("pv") })
        EXPECT_EQ(PreviewKindOf(head), PreviewKind::Other) << head.toHex().toStdString();
}

TEST(LabelPreview, ChunkLengthsAreCheckedAgainstTheFile)
{
    const QByteArray jpeg = JpegBytes(QSize(72, 76));
    // The picture begins after a 16-byte head of tag, length, width and height. "past the end"
    // claims one byte more than exists; "cut picture" keeps the true length but only half the
    // data; "cut head" stops at byte 10, inside the width.
    const struct {
        const char* what;
        QByteArray bytes;
        bool read;
    } cases[] = {
        { "whole", PreviewChunkBytes(jpeg, 72, 76), true },
        { "past the end", PreviewChunkBytes(jpeg, 72, 76, jpeg.size() + 1), false },
        { "4 GiB", PreviewChunkBytes(jpeg, 72, 76, 0xFFFFFFFFu), false },
        { "cut picture", PreviewChunkBytes(jpeg, 72, 76).left(16 + jpeg.size() / 2), false },
        { "cut head", PreviewChunkBytes(jpeg, 72, 76).left(10), false },
        { "other tag", QByteArray("JPEX") + PreviewChunkBytes(jpeg, 72, 76).mid(4), false },
    };
    for (const auto& c : cases) {
        // QBuffer needs a modifiable array, and the cases are const, so each is copied. The copy
        // must outlive the buffer.
        QByteArray bytes = c.bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        const std::optional<PreviewChunk> chunk = ReadPreviewChunk(buffer);
        EXPECT_EQ(chunk.has_value(), c.read) << c.what;
        if (chunk) {
            EXPECT_EQ(chunk->width, 72);
            EXPECT_EQ(chunk->height, 76);
            EXPECT_EQ(chunk->jpeg, jpeg);
        }
    }
}

TEST(LabelPreview, XmlLabelPictureNeedsItsTagAndWholeLength)
{
    const QByteArray jpeg = JpegBytes(QSize(30, 20));
    QByteArray whole = PvxBytes(jpeg);
    QByteArray none = PvxBytes(QByteArray());
    // The picture data start at 408, after 400 bytes of head, the tag and the length. Cutting at
    // 420 leaves 12 picture bytes under a length that still names them all.
    QByteArray cut = PvxBytes(jpeg).left(420);
    for (QByteArray* bytes : { &whole, &none, &cut }) {
        QBuffer buffer(bytes);
        buffer.open(QIODevice::ReadOnly);
        const std::optional<QByteArray> picture = ReadXmlLabelPicture(buffer);
        // Comparing addresses singles out the whole file as the only one that may give a picture.
        EXPECT_EQ(picture.has_value(), bytes == &whole);
        if (picture) {
            EXPECT_EQ(*picture, jpeg);
        }
    }
}

// The margin is 10 on each side. For the 100 x 200 picture in a 200 x 300 area, the height is 300
// - 20 = 280, the width 280 * 100 / 200 = 140, and the left edge (200 - 140) / 2 = 30.
TEST(LabelPreview, PicturesAreFittedOnTheirLongerSide)
{
    // Portrait: the height less the margins, centred across; landscape and
    // square: the width less the margins, centred down.
    EXPECT_EQ(PictureFitRect(QSize(200, 300), QSize(100, 200)), QRect(30, 10, 140, 280));
    // The width is 200 - 20 = 180 and the height 180 * 100 / 400 = 45. Integer division makes the
    // offset 235 / 2 = 117, so the top is 127.
    EXPECT_EQ(PictureFitRect(QSize(200, 300), QSize(400, 100)), QRect(10, 10 + (280 - 45) / 2, 180, 45));
    EXPECT_EQ(PictureFitRect(QSize(200, 300), QSize(50, 50)), QRect(10, 60, 180, 180));
    // An extreme shape may round down to nothing: 1980 * 1 / 30000 is 0, which gives a rectangle
    // of zero height. A picture with a zero side, as in the next case, gives a null rectangle
    // instead.
    EXPECT_EQ(PictureFitRect(QSize(2000, 20), QSize(30000, 1)), QRect(10, 10, 1980, 0));
    EXPECT_TRUE(PictureFitRect(QSize(200, 300), QSize(0, 10)).isNull());
}

TEST_F(OpenLabelFiles, FirstLabelIsDrawnWithoutConnectingOrTelling)
{
    const QString label = dir_.filePath(QStringLiteral("db.pvb"));
    // The database file is never created, so the label names a source that cannot be opened. The
    // picture must still be drawn, with no message recorded.
    ASSERT_TRUE(WriteLabelFile(label, 60, 30, true, dir_.filePath(QStringLiteral("missing.csv"))));
    const QImage image = RenderFirstLabel(label);
    ASSERT_FALSE(image.isNull());
    EXPECT_GT(image.width(), image.height()); // 60 x 30 mm
    EXPECT_TRUE(prompts_.shown.isEmpty()) << prompts_.shown.join(u'|').toStdString();

    const QString bare = dir_.filePath(QStringLiteral("bare.pvb"));
    // This file has no preview chunk, so the picture can come only from drawing the label itself.
    ASSERT_TRUE(WriteLabelFile(bare, 20, 40, false));
    const QImage portrait = RenderFirstLabel(bare);
    ASSERT_FALSE(portrait.isNull());
    EXPECT_LT(portrait.width(), portrait.height());

    // The stored length is 16, but the file ends right after it. The result must be a null image.
    ASSERT_TRUE(WriteBytes(dir_.filePath(QStringLiteral("junk.pvb")), QByteArray("JPEG\x10\0\0\0", 8)));
    EXPECT_TRUE(RenderFirstLabel(dir_.filePath(QStringLiteral("junk.pvb"))).isNull());
}

// Of the seven files only a.pvb and C.PVB may remain. The others lack a preview (b), declare more
// bytes than they hold (d, e), are cut after 14 picture bytes (f), or carry a good chunk under
// another extension (g).
TEST_F(OpenLabelFiles, TemplateEntriesKeepFilesWithAReadablePreview)
{
    ASSERT_TRUE(
        WriteBytes(dir_.filePath(QStringLiteral("a.pvb")), PreviewChunkBytes(JpegBytes(QSize(72, 76)), 72, 76)));
    ASSERT_TRUE(WriteLabelFile(dir_.filePath(QStringLiteral("b.pvb")), 50, 30, false)); // no preview
    ASSERT_TRUE(WriteLabelFile(dir_.filePath(QStringLiteral("C.PVB")), 50, 30, true));
    const QByteArray jpeg = JpegBytes(QSize(40, 40));
    ASSERT_TRUE(WriteBytes(dir_.filePath(QStringLiteral("d.pvb")), PreviewChunkBytes(jpeg, 1, 1, jpeg.size() + 5)));
    ASSERT_TRUE(WriteBytes(dir_.filePath(QStringLiteral("e.pvb")), PreviewChunkBytes(jpeg, 1, 1, 0xFFFFFFFFu)));
    ASSERT_TRUE(WriteBytes(dir_.filePath(QStringLiteral("f.pvb")), PreviewChunkBytes(jpeg, 1, 1).left(30)));
    ASSERT_TRUE(WriteBytes(dir_.filePath(QStringLiteral("g.pvx")), PreviewChunkBytes(jpeg, 1, 1)));

    const std::vector<TemplateEntry> entries = LoadTemplateEntries(Folder());
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].id, 0);
    EXPECT_EQ(entries[0].name, QStringLiteral("a.pvb"));
    EXPECT_EQ(entries[0].path, Folder() + QStringLiteral("a.pvb"));
    EXPECT_EQ(entries[0].sizeText, QStringLiteral("72 * 76"));
    // Ids count the entries kept, not the files found: C.PVB gets 1 although b.pvb was passed over
    // before it.
    EXPECT_EQ(entries[1].id, 1);
    EXPECT_EQ(entries[1].name, QStringLiteral("C.PVB"));
    // The text comes from the width and height the writer stored for the 50 x 30 mm label, not
    // from the pixel size of the preview.
    EXPECT_EQ(entries[1].sizeText, QStringLiteral("50 * 30"));
    EXPECT_FALSE(QImage::fromData(entries[1].picture).isNull());
}

TEST(ThumbnailGeometry, GridPositionsAndScrolling)
{
    // Four columns with five gaps of 20 leave 689 - 100 = 589, and a quarter of that is 147,
    // rounded down. The height is 32 more, 179.
    const ThumbnailGrid grid = ThumbnailGridFor(689);
    EXPECT_EQ(grid.itemWidth, 147);
    EXPECT_EQ(grid.itemHeight, 179);
    EXPECT_EQ(ThumbnailPosition(0, grid, 0), QPoint(20, 0));
    // Columns are 147 + 20 = 167 apart and rows 179 + 20 = 199. Index 4 wraps to the first column
    // of the second row, and the scroll position 50 is taken off its y.
    EXPECT_EQ(ThumbnailPosition(3, grid, 0), QPoint(20 + 3 * 167, 0));
    EXPECT_EQ(ThumbnailPosition(4, grid, 50), QPoint(20, 199 - 50));

    // Five thumbnails: two rows; one more row than the full ones.
    EXPECT_EQ(ThumbnailScrollMaximum(5, grid, 300), 2 * 199 - 300);
    // Two rows take 398 pixels, which fit in 500, so the range is held at 0 rather than going
    // negative. An empty grid still counts one row: 199 - 100 = 99.
    EXPECT_EQ(ThumbnailScrollMaximum(5, grid, 500), 0);
    EXPECT_EQ(ThumbnailScrollMaximum(0, grid, 100), 99);

    using A = QAbstractSlider;
    // A line step is a third of the item height, 179 / 3 = 59, and a page step is the full 179.
    // Going down from 59 gives 118, past the maximum 98, so the target becomes 97; a page from 400
    // towards 500 ends at 499 likewise. With a maximum of 0 the target stays 0, not -1. Only
    // SliderMove uses the requested position.
    const struct {
        A::SliderAction action;
        int position;
        int requested;
        int maximum;
        int expected;
    } steps[] = {
        { A::SliderSingleStepSub, 0, 0, 98, 0 }, // line up at the top stays
        { A::SliderSingleStepSub, 100, 0, 98, 100 - 59 },
        { A::SliderSingleStepAdd, 0, 0, 98, 59 },
        { A::SliderSingleStepAdd, 59, 0, 98, 97 }, // reaching the end stops one short
        { A::SliderSingleStepAdd, 0, 0, 0, 0 },
        { A::SliderPageStepSub, 100, 0, 98, 0 },
        { A::SliderPageStepAdd, 0, 0, 500, 179 },
        { A::SliderPageStepAdd, 400, 0, 500, 499 },
        { A::SliderMove, 10, 42, 98, 42 },
    };
    for (const auto& s : steps)
        EXPECT_EQ(ThumbnailScrollTarget(s.action, s.position, s.requested, s.maximum, grid.itemHeight), s.expected)
            << "action " << s.action << " from " << s.position;

    // Landscape fitted to the width less 20, portrait and square to the height less 52.
    const QRect item(20, 0, 147, 179);
    // The width is 147 - 20 = 127 and the height 127 / 2 = 63. The picture is centred in the upper
    // 179 - 32 = 147 pixels, so its top is (147 - 63) / 2 = 42.
    EXPECT_EQ(ThumbnailPictureRect(item, QSize(200, 100)), QRect(20 + 10, (179 - 32 - 63) / 2, 127, 63));
    // The height is 179 - 52 = 127, which leaves 10 pixels above and below within those 147; the
    // width 63 is centred across the item.
    EXPECT_EQ(ThumbnailPictureRect(item, QSize(100, 200)), QRect(20 + (147 - 63) / 2, (179 - 32 - 127) / 2, 63, 127));
    EXPECT_EQ(ThumbnailPictureRect(item, QSize(50, 50)).size(), QSize(127, 127));
}

TEST(ItemBar, ItemsFromTenAHundredApartCentredDown)
{
    // Each item is 36 wide and 55 high in a bar of 60, so the top is (60 - 55) / 2 = 2. The 100
    // pixels lie between one item's right edge and the next one's left, so the second starts at
    // 146.
    const std::vector<QRect> rects = ItemBarLayout(2, QSize(36, 36 + 19), 60);
    ASSERT_EQ(rects.size(), 2u);
    EXPECT_EQ(rects[0], QRect(10, 2, 36, 55));
    EXPECT_EQ(rects[1], QRect(10 + 36 + 100, 2, 36, 55));
    EXPECT_TRUE(ItemBarLayout(0, QSize(36, 55), 60).empty());
    // A first caption 120 pixels wide starts the items 42 pixels further right.
    EXPECT_EQ(ItemBarLayout(2, QSize(36, 55), 60, 120)[0], QRect(52, 2, 36, 55));
    // The shift is half of what the caption has over the item width, (120 - 36) / 2 = 42 above. A
    // caption of 30 is narrower than 36, and the start stays at 10 instead of moving left.
    EXPECT_EQ(ItemBarLayout(2, QSize(36, 55), 60, 30)[0], QRect(10, 2, 36, 55));
}
