// The work area's label file on disk: two-part labels written in both forms
// through the window and read back by the model's readers and by the window,
// the save dialog's extensions and questions, files of many labels, damaged
// files, and the print templates of every label.
#include "work_area_test_support.h"

#include "config/config_store.h"
#include "model/label_file.h"
#include "model/xml/xml_label_file.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/printer_language/printer_language.h"
#include "tests/support/test_files.h"
#include "model/component_factory.h"
#include "model/label_stream.h"
#include "platform/vocabra/vocabra.h"
#include "printing/job/label_model_print.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>

#include <cstring>

using namespace pellanor;
using namespace design_test;

namespace {

// A file that cannot be opened gives an empty array, the same result as an empty file, so tests
// that depend on the file existing assert that separately.
QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// Returns 0 when the four bytes do not all lie inside the array, so a short file fails a
// comparison instead of being read past its end. The copy goes through memcpy because the offsets
// may be unaligned, such as 3, 7 and 11 in the XML form; the bytes are taken in the machine's own
// order.
std::int32_t Int32At(const QByteArray& bytes, qsizetype offset)
{
    std::int32_t value = 0;
    if (offset >= 0 && offset + 4 <= bytes.size())
        std::memcpy(&value, bytes.constData() + offset, 4);
    return value;
}

// Bytes that do not decode as a JPEG give a null image, whose size is 0 x 0, so the size checks
// below also prove that the section holds a real picture.
QImage JpegAt(const QByteArray& bytes, qsizetype offset, qsizetype length)
{
    return QImage::fromData(bytes.mid(offset, length), "JPEG");
}

class RecordingOnly final : public UiPrompts {
public:
    void ShowMessage(const QString& text) override { shown.append(text); }
    QStringList shown;
};

class WorkAreaFile : public WorkAreaFixture {
protected:
    // A two-part work area: a 72 x 76 label with two texts and a 72 x 76
    // label with three, both modified.
    std::unique_ptr<CWorkAreaView> TwoPartWorkArea()
    {
        auto area = MakeWorkArea();
        // The second view is reached only after this call. The two labels get different numbers of
        // texts, so labels that changed places on the way through a file show up in
        // ComponentLefts.
        area->SetTwoPart(1);
        FillLabel(area->LabelViewAt(0)->Model(), 72, 76, 2, 1.0f);
        FillLabel(area->LabelViewAt(1)->Model(), 72, 76, 3, 4.0f);
        // Set by hand so that a flag of 0 after a save proves that the save cleared it.
        for (CLabelView* view : area->LabelViews())
            view->Model().SetModified(1);
        return area;
    }
    // The filter is an index into the filters the dialog offers: 0 is the XML form and 1 the
    // binary form for label files. An empty name leaves the path empty, which stands for a
    // cancelled dialog.
    void SaveAs(CWorkAreaView& area, const QString& name, int filter)
    {
        prompts_.savePath = name.isEmpty() ? QString() : PathIn(name);
        prompts_.saveFilter = filter;
        area.OnSaveAs();
    }
    static void ExpectSameLabels(const CWorkAreaView& written, const CWorkAreaView& read)
    {
        // The pane counts must agree before the loop indexes both windows. A failed ASSERT leaves
        // this helper only, and the calling test goes on.
        ASSERT_EQ(read.PaneCount(), written.PaneCount());
        for (int i = 0; i < read.PaneCount(); ++i) {
            SCOPED_TRACE(i);
            const CLabelModel& a = written.LabelViewAt(i)->Model();
            const CLabelModel& b = read.LabelViewAt(i)->Model();
            EXPECT_EQ(ComponentLefts(b), ComponentLefts(a));
            EXPECT_EQ(b.PageAttrib().PageSizeWidth, a.PageAttrib().PageSizeWidth);
            EXPECT_EQ(b.PageAttrib().TwoPart, a.PageAttrib().TwoPart);
            // Checked on the window that read the file: opening must not count as a change to the
            // label.
            EXPECT_EQ(read.LabelViewAt(i)->IsModified(), 0);
        }
    }
};

TEST_F(WorkAreaFile, TwoPartXmlFileRoundTrip)
{
    auto area = TwoPartWorkArea();
    FillLabel(area->LabelViewAt(0)->Model(), 72, 76, 0);
    SaveAs(*area, QStringLiteral("two"), 0);
    const QString path = PathIn(QStringLiteral("two.PVX"));
    // The order of this list gives the filter indexes their meaning, and the typed name "two" gets
    // its extension from the chosen entry.
    EXPECT_EQ(prompts_.offeredFilters,
        (QStringList { QStringLiteral("Pellanor Files(*.PVX)"), QStringLiteral("Pellanor Files(*.PVB)") }));
    ASSERT_TRUE(QFile::exists(path));
    EXPECT_EQ(area->Path(), path);
    EXPECT_EQ(area->Title(), QStringLiteral("two.PVX"));
    EXPECT_EQ(area->LabelViewAt(0)->IsModified(), 0);
    EXPECT_EQ(area->LabelViewAt(1)->IsModified(), 0);

    // The form starts with three letters followed directly by 32-bit numbers at 3, 7 and 11, and
    // the preview section has a fixed place at 400. From there on every position depends on the
    // lengths stored in the file.
    const QByteArray bytes = ReadAll(path);
    EXPECT_EQ(bytes.left(3), QByteArray("pvx"));
    EXPECT_EQ(Int32At(bytes, 3), 72);
    EXPECT_EQ(Int32At(bytes, 7), 76);
    EXPECT_EQ(Int32At(bytes, 11), 203);
    EXPECT_EQ(bytes.mid(400, 4), QByteArray("JPEG"));
    // The preview's length n sits behind its tag and its data starts at 408, so the next tag is at
    // 408 + n, that section's length at 412 + n and its data at 416 + n.
    const std::int32_t n = Int32At(bytes, 404);
    // Two labels 72 wide at 8 pixels per unit are 576 pixels each, and with a gap of 10 that makes
    // 576 + 10 + 576 = 1162. The height is 76 x 8 = 608.
    EXPECT_EQ(JpegAt(bytes, 408, n).size(), QSize(1162, 608));
    EXPECT_EQ(bytes.mid(408 + n, 4), QByteArray("XDAR"));
    const std::int32_t m = Int32At(bytes, 412 + n);
    // Behind the m bytes of the second section stand two trailers of eight bytes, each beginning
    // with its tag, so the file ends 16 bytes further on. Anything written after them, or a longer
    // trailer, breaks the size check.
    const qsizetype trailers = 416 + n + m;
    EXPECT_EQ(bytes.mid(trailers, 4), QByteArray("ABCD"));
    EXPECT_EQ(bytes.mid(trailers + 8, 4), QByteArray("ABCD"));
    EXPECT_EQ(bytes.size(), trailers + 16) << "two trailers without connections end the file";

    // The model's reader and the window read the same two labels.
    EXPECT_EQ(ParseWorkAreaFile(path).labels.size(), 2u);
    // A second window is used so that nothing checked below can be left over from the one that
    // saved.
    auto reopened = MakeWorkArea();
    reopened->OpenLabelFile(path, 0);
    ExpectSameLabels(*area, *reopened);
    EXPECT_EQ(reopened->Title(), QStringLiteral("two.PVX"));
    EXPECT_EQ(reopened->Path(), path);
    EXPECT_EQ(reopened->IsPrintTemplate(), 0);
}

TEST_F(WorkAreaFile, TwoPartBinaryFileRoundTrip)
{
    auto area = TwoPartWorkArea();
    // The second label gets a size unlike the first, so the checks below can tell whose size is in
    // the header and how the preview is put together.
    FillLabel(area->LabelViewAt(1)->Model(), 50, 30, 0);
    SaveAs(*area, QStringLiteral("a"), 1);
    const QString path = PathIn(QStringLiteral("a.PVB"));
    ASSERT_TRUE(QFile::exists(path));
    const QByteArray bytes = ReadAll(path);
    // In this form the preview comes first: tag, image length at 4, width at 8, height at 12 and
    // the image from 16 on.
    EXPECT_EQ(bytes.left(4), QByteArray("JPEG"));
    EXPECT_EQ(Int32At(bytes, 8), 50) << "the last label's size";
    EXPECT_EQ(Int32At(bytes, 12), 30);
    // The labels lie side by side with a gap of 10, so the width is 72 + 10 + 50 = 132, and the
    // taller label sets the height of 76. One pixel stands for one unit here, against eight in the
    // XML form.
    EXPECT_EQ(JpegAt(bytes, 16, Int32At(bytes, 4)).size(), QSize(72 + 10 + 50, 76));
    EXPECT_EQ(area->RenderPreview(1).size(), QSize(72 + 10 + 50, 76));

    auto reopened = MakeWorkArea();
    // Set beforehand so that the 0 found after opening proves that opening a label file resets it.
    // The mode checked at the end is the second argument of OpenLabelFile.
    reopened->SetPrintTemplate(1);
    reopened->OpenLabelFile(path, 1);
    ExpectSameLabels(*area, *reopened);
    EXPECT_EQ(reopened->IsPrintTemplate(), 0) << "a label file";
    EXPECT_EQ(reopened->OpenMode(), 1);
}

TEST_F(WorkAreaFile, ThePreviewOfTwoEqualLabelsIs154By76)
{
    auto area = TwoPartWorkArea();
    SaveAs(*area, QStringLiteral("equal"), 1);
    const QByteArray bytes = ReadAll(PathIn(QStringLiteral("equal.PVB")));
    // 72 + 10 + 72 = 154 wide, and both labels are 76 high.
    EXPECT_EQ(JpegAt(bytes, 16, Int32At(bytes, 4)).size(), QSize(154, 76));
}

TEST_F(WorkAreaFile, SaveAsNamesAndQuestions)
{
    // The folder's own name contains ".pvb", so the two cases inside it prove that the extension
    // is looked for at the end of the typed path and not anywhere in it.
    QDir(dir_.path()).mkpath(QStringLiteral("x.pvb.d"));
    struct Case {
        QString typed;
        int filter;
        bool printTemplate;
        QString written; // empty: nothing
        const char* form;
    };
    // An extension is added unless the name already ends in the right one in any mix of case, and
    // then the typed spelling stays: "c.PvX" is kept, while "a" becomes "a.PVB". A print template
    // takes .PWB and is written in the form that begins with "JPEG", although its filter index is
    // 0.
    const Case cases[] = {
        { QStringLiteral("a"), 1, false, QStringLiteral("a.PVB"), "JPEG" },
        { QStringLiteral("b.pvb"), 1, false, QStringLiteral("b.pvb"), "JPEG" },
        { QStringLiteral("c.PvX"), 0, false, QStringLiteral("c.PvX"), "pvx" },
        { QStringLiteral("x.pvb.d/label"), 1, false, QStringLiteral("x.pvb.d/label.PVB"), "JPEG" },
        { QStringLiteral("x.pvb.d/other"), 0, false, QStringLiteral("x.pvb.d/other.PVX"), "pvx" },
        { QStringLiteral("t"), 0, true, QStringLiteral("t.PWB"), "JPEG" },
        { QStringLiteral("u"), 1, true, QString(), "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        auto area = TwoPartWorkArea();
        area->SetPrintTemplate(c.printTemplate ? 1 : 0);
        area->SetTitle(QStringLiteral("before"));
        SaveAs(*area, c.typed, c.filter);
        // Templates are offered one filter, so index 0 is the only one that names a form. Index 1,
        // as in case "u", must write nothing.
        if (c.printTemplate) {
            EXPECT_EQ(prompts_.offeredFilters, QStringList { QStringLiteral("Pellanor Template Files (*.PWB)") });
        }
        // A save that writes nothing must also leave the window as it was: no path, the old title
        // and the modified flag still set.
        if (c.written.isEmpty()) {
            EXPECT_TRUE(area->Path().isEmpty());
            EXPECT_EQ(area->Title(), QStringLiteral("before"));
            EXPECT_EQ(area->LabelViewAt(0)->IsModified(), 1);
            continue;
        }
        // Compares as many leading bytes as the expected mark has, four for "JPEG" and three for
        // "pvx", which shows the form written whatever the extension says.
        EXPECT_EQ(ReadAll(PathIn(c.written)).left(static_cast<qsizetype>(std::strlen(c.form))), QByteArray(c.form));
        EXPECT_EQ(area->Path(), PathIn(c.written));
        EXPECT_EQ(area->Title(), QFileInfo(c.written).fileName());
        EXPECT_EQ(ParseWorkAreaFile(PathIn(c.written)).labels.size(), 2u);
    }
}

TEST_F(WorkAreaFile, AnExistingFileIsReplacedOnlyAfterYes)
{
    const QString path = PathIn(QStringLiteral("kept.PVX"));
    pellanor::testing::WriteFile(path, "old contents");
    // The refusal has to come first: it leaves "old contents" in place, which the second pass
    // needs to find an existing file again.
    for (bool replace : { false, true }) {
        SCOPED_TRACE(replace);
        auto area = TwoPartWorkArea();
        prompts_.replace = replace;
        prompts_.questions.clear();
        SaveAs(*area, QStringLiteral("kept"), 0);
        // Questions are recorded as caption, bar and text. The path in the text already carries
        // the added extension, so the question is about the file that would really be replaced.
        EXPECT_EQ(prompts_.questions,
            QStringList { Lang_Text(kTextReplaceCaption) + u'|' + Lang_Text(kTextReplaceQuestion).arg(path) });
        // File, path and flag must agree in each pass: either all three show the save or none
        // does.
        EXPECT_EQ(ReadAll(path) == "old contents", !replace);
        EXPECT_EQ(area->Path().isEmpty(), !replace);
        EXPECT_EQ(area->LabelViewAt(0)->IsModified(), replace ? 0 : 1);
    }
}

// The last opened file, as the next start reopens it.
QString LastOpenFile()
{
    QStringList files;
    Cfg_GetLastOpenFile(&files);
    // With no file recorded, value(0) gives an empty string where indexing the list would be out
    // of range.
    return files.value(0);
}

TEST_F(WorkAreaFile, SaveKeepsItsPathAndAFailedWriteKeepsEverything)
{
    auto area = TwoPartWorkArea();
    SaveAs(*area, QStringLiteral("first"), 0);
    const QString path = PathIn(QStringLiteral("first.PVX"));
    const QByteArray written = ReadAll(path);
    ASSERT_FALSE(written.isEmpty());
    // The file saved is the one the next start opens.
    EXPECT_EQ(LastOpenFile(), path);

    // Save writes to the kept path without asking.
    FillLabel(area->LabelViewAt(0)->Model(), 72, 76, 1, 30.0f);
    area->LabelViewAt(0)->Model().SetModified(1);
    // The recorder counts over the whole test, so a save without a dialog is shown by a count that
    // has not moved.
    const int dialogs = prompts_.saveDialogs;
    area->OnSave();
    EXPECT_EQ(prompts_.saveDialogs, dialogs);
    EXPECT_EQ(area->LabelViewAt(0)->IsModified(), 0);
    const QByteArray saved = ReadAll(path);
    // Proves that the second save really wrote; without it the silence of the dialog could also
    // mean that nothing happened.
    EXPECT_NE(saved, written);

    // A write that fails leaves the file, the path, the title and the flags.
    FillLabel(area->LabelViewAt(0)->Model(), 72, 76, 1, 40.0f);
    area->LabelViewAt(0)->Model().SetModified(1);
    prompts_.shown.clear();
    {
        // One hundred bytes cannot hold the file, since in this form the preview section alone
        // begins at byte 400. The block confines the limit to the save, so the checks after it run
        // without it.
        const FileSizeLimit limit(100);
        area->OnSave();
    }
    EXPECT_TRUE(prompts_.shown.contains(Lang_Text(kTextSaveFailed)));
    // Compared with the second save, not the first: the failed write must leave the latest good
    // contents, neither cut short nor replaced.
    EXPECT_EQ(ReadAll(path), saved);
    EXPECT_EQ(area->LabelViewAt(0)->IsModified(), 1);
    {
        const FileSizeLimit limit(100);
        // The same failure on a new path: the window must not move over to "elsewhere.PVX", and no
        // partial file may stay behind under that name.
        SaveAs(*area, QStringLiteral("elsewhere"), 0);
    }
    EXPECT_EQ(area->Path(), path);
    EXPECT_EQ(area->Title(), QStringLiteral("first.PVX"));
    EXPECT_FALSE(QFile::exists(PathIn(QStringLiteral("elsewhere.PVX"))));
    EXPECT_EQ(LastOpenFile(), path);
}

TEST_F(WorkAreaFile, AFileOfThreeOrSevenLabelsGetsAPaneForEach)
{
    for (int count : { 3, 7 }) {
        SCOPED_TRACE(count);
        std::vector<std::unique_ptr<CLabelModel>> labels;
        // The first list owns the labels and the second only points at them, in the same order.
        // Each label is allocated on its own, so the pointers stay valid while the owning list
        // grows.
        std::vector<CLabelModel*> pointers;
        for (int i = 0; i < count; ++i) {
            labels.push_back(std::make_unique<CLabelModel>());
            // The start value differs from label to label, 1 for the first and 2 for the second,
            // so a pane showing the wrong label fails the comparison.
            FillLabel(*labels.back(), 40, 30, 1, 1.0f + static_cast<float>(i));
            pointers.push_back(labels.back().get());
        }
        const QString path = PathIn(QStringLiteral("many%1.PVX").arg(count));
        ASSERT_TRUE(WriteXmlContainer(pointers, path));

        auto area = MakeWorkArea();
        area->OpenLabelFile(path, 0);
        // An ASSERT, because the loop below asks for a view at every index up to count.
        ASSERT_EQ(area->PaneCount(), count);
        for (int i = 0; i < count; ++i)
            EXPECT_EQ(ComponentLefts(area->LabelViewAt(i)->Model()), ComponentLefts(*labels[i]));
        // Saved again through the window, every label is in the file.
        SaveAs(*area, QStringLiteral("again%1").arg(count), 1);
        // The labels came from the XML form and were saved with filter 1, so this one pass takes
        // more than two labels through both forms.
        EXPECT_EQ(ParseWorkAreaFile(PathIn(QStringLiteral("again%1.PVB").arg(count))).labels.size(),
            static_cast<std::size_t>(count));
    }
}

// The left edges of every label's components, label by label.
std::vector<std::vector<float>> LeftsOf(const CWorkAreaView& area)
{
    // The outer list has one entry for each label, also for one without components, so comparing
    // two results compares the number of labels as well.
    std::vector<std::vector<float>> lefts;
    for (const CLabelModel* label : area.LabelModels())
        lefts.push_back(ComponentLefts(*label));
    return lefts;
}

// Taken by value so that a parsed file passed as a temporary keeps its labels alive until their
// edges have been read.
std::vector<std::vector<float>> LeftsOf(OpenedLabelFile opened)
{
    std::vector<std::vector<float>> lefts;
    for (const auto& label : opened.labels)
        lefts.push_back(ComponentLefts(*label));
    return lefts;
}

// A file that does not open in any way is told once and leaves the window
// as it was: its labels with their unsaved change, its title and path, the
// last opened file; Save then writes the window's labels to its own file
// without asking.
TEST_F(WorkAreaFile, AFileThatDoesNotOpenLeavesTheWindowAsItWas)
{
    auto area = TwoPartWorkArea();
    SaveAs(*area, QStringLiteral("binary"), 1);
    // The binary copy is saved and read first, because the later save decides the window's path,
    // title and last opened file, which the loop expects to be those of good.PVX.
    const QByteArray binary = ReadAll(PathIn(QStringLiteral("binary.PVB")));
    SaveAs(*area, QStringLiteral("good"), 0);
    const QString good = PathIn(QStringLiteral("good.PVX"));
    FillLabel(area->LabelViewAt(0)->Model(), 72, 76, 1, 30.0f);
    area->LabelViewAt(0)->Model().SetModified(1);
    // Taken after the unsaved change, so equality in the loop proves that the change itself
    // survived and not just the saved state.
    const auto lefts = LeftsOf(*area);

    struct Case {
        const char* name;
        QByteArray bytes; // null: no file
    };
    // Cut from a file known to be good, so its beginning is right and the damage shows only on
    // reading further.
    QByteArray halfXml = ReadAll(good);
    halfXml.truncate(halfXml.size() / 2);
    const Case cases[] = {
        { "missing.PVX", QByteArray() }, { "folder.PVB", QByteArray() }, // a folder: cannot be read
        { "noextension", QByteArray("some bytes") }, { "notes.txt", QByteArray("some notes\n") },
        { "empty.PVX", QByteArray("") }, { "half.PVX", halfXml },
        { "garbage.PVB", QByteArray("not a label file at all") },
        { "cut.PVB", binary.left(16 + Int32At(binary, 4) + 100) }, // cut in its first label's page record
    };
    // Made before the loop: the path exists but is a folder, which is a different failure from a
    // path with nothing there.
    QDir(dir_.path()).mkpath(QStringLiteral("folder.PVB"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = PathIn(QString::fromLatin1(c.name));
        // Null and empty differ here. QByteArray("") is empty but not null, so empty.PVX is
        // written with zero bytes, while missing.PVX and folder.PVB get no file.
        if (!c.bytes.isNull())
            pellanor::testing::WriteFile(path, c.bytes);
        prompts_.shown.clear();
        prompts_.questions.clear();
        // Asks for mode 1 while the window is in mode 0, so the OpenMode check below shows that a
        // failed opening does not take over the requested mode.
        area->OpenLabelFile(path, 1);
        EXPECT_EQ(prompts_.shown.size(), 1) << prompts_.shown.join(u'\n').toStdString();
        EXPECT_TRUE(prompts_.questions.isEmpty()) << "nothing to ask about before the file opens";
        EXPECT_EQ(LeftsOf(*area), lefts);
        EXPECT_EQ(area->LabelViewAt(0)->IsModified(), 1);
        EXPECT_EQ(area->Path(), good);
        EXPECT_EQ(area->Title(), QStringLiteral("good.PVX"));
        EXPECT_EQ(area->OpenMode(), 0);
        EXPECT_EQ(LastOpenFile(), good);
    }
    const int dialogs = prompts_.saveDialogs;
    // The window must still be tied to good.PVX after all the failures; reading that file back
    // must give the labels with the change made before the loop.
    area->OnSave();
    EXPECT_EQ(prompts_.saveDialogs, dialogs);
    EXPECT_EQ(LeftsOf(ParseWorkAreaFile(good)), lefts);
    EXPECT_EQ(area->LabelViewAt(0)->IsModified(), 0);
}

// A file damaged inside a record or section opens the labels before the one
// that broke, in a window tied to no file: no title of its own, Save asks
// for a path, the damaged file is never written and is not the last opened
// file. A few stray bytes after the last label are no damage: the file opens
// whole, without a message.
TEST_F(WorkAreaFile, ADamagedFileOpensItsWholeLabelsTiedToNoFile)
{
    std::vector<std::unique_ptr<CLabelModel>> labels;
    std::vector<CLabelModel*> pointers;
    for (int i = 0; i < 3; ++i) {
        labels.push_back(std::make_unique<CLabelModel>());
        FillLabel(*labels.back(), 40, 30, 2, 1.0f + static_cast<float>(i));
        pointers.push_back(labels.back().get());
    }
    // Builds a file from the first count labels in memory. The QByteArray copies the bytes, so the
    // result outlives the local vector; count may not exceed the three labels.
    const auto fileOf = [&pointers](std::size_t count) {
        const std::vector<std::uint8_t> bytes
            = BuildBinaryLabelFile(std::vector<CLabelModel*>(pointers.begin(), pointers.begin() + count));
        return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
    };
    const QByteArray two = fileOf(2);
    const QByteArray three = fileOf(3);
    // Where the second label starts: after the preview ("JPEG", n, width,
    // height, n bytes) and the first label's stream.
    const qsizetype second = 16 + Int32At(two, 4) + static_cast<qsizetype>(BuildLabelStream(*labels[0]).size());
    // Checks the computed offset before the cases are cut from it: if the layout changes, the test
    // stops here instead of damaging some other place.
    ASSERT_EQ(Int32At(two, second), static_cast<std::int32_t>(TAG_PAGE));
    // The second label's first component record: after its page record and
    // print settings, each with its tag and length.
    const qsizetype record = second + 8 + static_cast<qsizetype>(sizeof(PageAttribBlock)) + 8
        + static_cast<qsizetype>(sizeof(PrintSettingsBlock));
    ASSERT_EQ(Int32At(two, record), static_cast<std::int32_t>(KIND_TEXT));
    QByteArray wrongLength = two;
    // One less than the true length, with the record's tag and data left as they are, so the
    // stored length is the only thing wrong in the file.
    const std::int32_t length = Int32At(two, record + 4) - 1;
    wrongLength.replace(record + 4, 4, QByteArray(reinterpret_cast<const char*>(&length), 4));

    struct Case {
        const char* name;
        QByteArray bytes;
        int panes; // the labels opened
        bool damaged;
    };
    // The third column is the number of labels before the broken one: damage in the third leaves
    // two and damage in the second leaves one. Three stray bytes are fewer than a record's
    // four-byte tag.
    const Case cases[] = {
        { "third-cut.PVB", three.left(three.size() - 40), 2, true },
        { "second-cut-in-its-page.PVB", two.left(second + 100), 1, true },
        { "second-wrong-length.PVB", wrongLength, 1, true },
        { "stray-bytes.PVB", two + QByteArray(3, '\0'), 2, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = PathIn(QString::fromLatin1(c.name));
        pellanor::testing::WriteFile(path, c.bytes);
        // The setting outlasts each case, so it is emptied first; otherwise an entry from an
        // earlier file could not be told from one made by this opening.
        Cfg_SetLastOpenFile(QString());
        auto area = MakeWorkArea();
        // A title of its own makes the later check meaningful: after a damaged file it must have
        // been cleared, not just never set.
        area->SetTitle(QStringLiteral("Label1"));
        prompts_.shown.clear();
        EXPECT_EQ(
            area->OpenLabelFile(path, 0), c.damaged ? LabelFileOpened::DamagedFilesFirstLabels : LabelFileOpened::File);
        ASSERT_EQ(area->PaneCount(), c.panes);
        for (int i = 0; i < c.panes; ++i)
            EXPECT_EQ(ComponentLefts(area->LabelViewAt(i)->Model()), ComponentLefts(*labels[std::size_t(i)]));
        if (!c.damaged) {
            EXPECT_TRUE(prompts_.shown.isEmpty()) << prompts_.shown.join(u'\n').toStdString();
            EXPECT_EQ(area->Path(), path);
            EXPECT_EQ(area->Title(), QString::fromLatin1(c.name));
            EXPECT_EQ(LastOpenFile(), path);
            continue;
        }
        // The message for a single label takes only the path; the one for several also takes their
        // number, as for third-cut.PVB, which opens two.
        const QString told = c.panes == 1
            ? Lang_Text(kTextDamagedFirstLabelOpened).arg(path)
            : Lang_Text(kTextDamagedFirstLabelsOpened).arg(path, QString::number(c.panes));
        EXPECT_EQ(prompts_.shown, QStringList { told });
        EXPECT_TRUE(area->Path().isEmpty());
        EXPECT_TRUE(area->Title().isEmpty()) << "the application names it as a new window";
        EXPECT_TRUE(LastOpenFile().isEmpty());
        // Save asks for a path; cancelled, nothing is written.
        const int dialogs = prompts_.saveDialogs;
        // An empty path plays the cancelled dialog. The dialog still counts as shown, and the
        // window still has no path, so the next Save asks again.
        prompts_.savePath.clear();
        area->OnSave();
        EXPECT_EQ(prompts_.saveDialogs, dialogs + 1);
        // The name already ends in .PVB, which matches filter 1, so nothing is added to it and the
        // window's path can be compared with it directly.
        const QString rescued = PathIn(QStringLiteral("rescued-%1").arg(QString::fromLatin1(c.name)));
        prompts_.savePath = rescued;
        prompts_.saveFilter = 1;
        area->OnSave();
        EXPECT_EQ(prompts_.saveDialogs, dialogs + 2);
        EXPECT_EQ(area->Path(), rescued);
        EXPECT_EQ(LeftsOf(ParseWorkAreaFile(rescued)), LeftsOf(*area));
        EXPECT_EQ(ReadAll(path), c.bytes) << "the damaged file is never written";
    }
}

// A file that opens replaces modified labels only after the save question:
// Cancel keeps them and opens nothing, No opens the file. Labels saved
// (Yes) over the very file being opened are what the window then shows.
TEST_F(WorkAreaFile, AFileThatOpensAsksAboutModifiedLabelsFirst)
{
    auto other = TwoPartWorkArea();
    // Makes the labels in the file differ from those of the window opened next, so the edges show
    // which of the two is on display.
    FillLabel(other->LabelViewAt(1)->Model(), 72, 76, 1, 50.0f);
    SaveAs(*other, QStringLiteral("other"), 0);
    const QString otherPath = PathIn(QStringLiteral("other.PVX"));
    const auto otherLefts = LeftsOf(*other);

    auto area = TwoPartWorkArea();
    area->SetTitle(QStringLiteral("Label1"));
    const auto lefts = LeftsOf(*area);
    prompts_.closeAnswer = UiPrompts::Answer::Cancel;
    area->OpenLabelFile(otherPath, 0);
    // Saving to the new name other.PVX asked nothing, so the one recorded question is the one
    // about the modified labels.
    EXPECT_EQ(prompts_.questions.size(), 1);
    EXPECT_EQ(LeftsOf(*area), lefts);
    EXPECT_EQ(area->Title(), QStringLiteral("Label1"));
    EXPECT_TRUE(area->Path().isEmpty());

    // The window has no path yet, so Yes leads to the save dialog and then to the replace
    // question. The file must be read after that save: labels parsed earlier would show the old
    // contents, which differ from lefts.
    prompts_.closeAnswer = UiPrompts::Answer::Yes;
    prompts_.savePath = otherPath;
    prompts_.saveFilter = 0;
    prompts_.replace = true;
    area->OpenLabelFile(otherPath, 0);
    EXPECT_EQ(LeftsOf(*area), lefts) << "the file now holds the labels just saved";
    EXPECT_EQ(LeftsOf(ParseWorkAreaFile(otherPath)), lefts);
    EXPECT_EQ(area->Title(), QStringLiteral("other.PVX"));

    // Unmodified now: no question, the labels are replaced. Opening removes
    // the copy a save of the file that was stopped left beside it.
    SaveAs(*other, QStringLiteral("third"), 0);
    const QString stale = PathIn(QStringLiteral("third.PVX.x7Yq2B.pellanor-saving"));
    const QString backup = PathIn(QStringLiteral("third.PVX.backup"));
    // Both copies are made an hour old, so age does not separate them. The name does: the one
    // ending in ".pellanor-saving" must go and the user's own "third.PVX.backup" must stay.
    for (const QString& copy : { stale, backup }) {
        QFile file(copy);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(
            file.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-3600), QFileDevice::FileModificationTime));
    }
    prompts_.questions.clear();
    area->OpenLabelFile(PathIn(QStringLiteral("third.PVX")), 0);
    EXPECT_TRUE(prompts_.questions.isEmpty());
    EXPECT_EQ(LeftsOf(*area), otherLefts);
    EXPECT_EQ(area->Title(), QStringLiteral("third.PVX"));
    EXPECT_FALSE(QFile::exists(stale));
    EXPECT_TRUE(QFile::exists(backup));
}

// Label files keep no RFID component: every save of a label holding one
// first names what will not be kept, once, and No writes nothing.
TEST_F(WorkAreaFile, SavingRfidComponentsAsksOnceAndNoWritesNothing)
{
    const QString kept = PathIn(QStringLiteral("kept.PVX"));
    for (bool yes : { false, true }) {
        SCOPED_TRACE(yes);
        // Written anew in each pass, so both start from the same contents and a refused save can
        // be recognised by them.
        pellanor::testing::WriteFile(kept, "old contents");
        auto area = TwoPartWorkArea();
        const QString contents[] = { QStringLiteral("E2801160"), QStringLiteral("A0B1") };
        for (int i = 0; i < 2; ++i)
            area->LabelViewAt(i)->Model().AppendComponent(CreateRfidComponent(5, 5, 4, 4, 8, &contents[i]));
        // One question covers both parts: it names the contents of each RFID component, joined by
        // the separator in the order of the labels.
        const QString question = QStringLiteral("Pellanor|")
            + Lang_Text(kTextRfidNotSaved).arg(contents[0] + Lang_Text(kTextConnectionNameSeparator) + contents[1]);
        // This one answer serves the RFID question and the replace question alike. With Yes both
        // are asked, which is why only the first recorded question is compared below.
        prompts_.replace = yes;
        prompts_.questions.clear();
        const int dialogs = prompts_.saveDialogs;
        SaveAs(*area, QStringLiteral("kept"), 0);
        // An ASSERT, because first() may not be called on an empty list.
        ASSERT_FALSE(prompts_.questions.isEmpty());
        EXPECT_EQ(prompts_.questions.first(), question);
        EXPECT_EQ(prompts_.saveDialogs, dialogs + (yes ? 1 : 0)) << "No asks for no path";
        EXPECT_EQ(ReadAll(kept) == "old contents", !yes);
        EXPECT_EQ(area->LabelViewAt(0)->IsModified(), yes ? 0 : 1);
        if (yes) {
            const OpenedLabelFile saved = ParseWorkAreaFile(kept);
            ASSERT_EQ(saved.labels.size(), 2u);
            EXPECT_EQ(saved.labels[0]->ComponentCount(), 2) << "the texts without the RFID";
        }

        // Save to the kept path, the print templates of both labels and the
        // single-label save ask the same, once each.
        area->LabelViewAt(0)->Model().SetModified(1);
        const QByteArray before = ReadAll(kept);
        prompts_.questions.clear();
        prompts_.singleSavePaths = { PathIn(QStringLiteral("upper")), PathIn(QStringLiteral("lower")) };
        // Replaces the saved file with other bytes, so that Save can be seen to write even though
        // the labels are the same as before.
        if (yes)
            pellanor::testing::WriteFile(kept, "changed on disk");
        area->OnSave();
        area->OnGeneratePrintTemplate();
        area->LabelViewAt(1)->SaveLabel(0);
        // Counting by the caption leaves out replace questions. Three actions give three
        // questions, although the print templates cover two labels.
        EXPECT_EQ(prompts_.questions.filter(QStringLiteral("Pellanor|")).size(), 3);
        EXPECT_EQ(QFile::exists(PathIn(QStringLiteral("upper.FRM"))), yes);
        if (!yes)
            EXPECT_EQ(ReadAll(kept), before);
        else
            EXPECT_NE(ReadAll(kept), QByteArray("changed on disk"));
        // Removed so that files from one pass cannot satisfy the existence check of the next.
        QFile::remove(PathIn(QStringLiteral("upper.FRM")));
        QFile::remove(PathIn(QStringLiteral("upper.PVB")));
        QFile::remove(PathIn(QStringLiteral("lower.FRM")));
        QFile::remove(PathIn(QStringLiteral("lower.PVB")));
    }
}

TEST_F(WorkAreaFile, PrintTemplatesOfTwoLabels)
{
    auto area = TwoPartWorkArea();
    // One path for each label, used in the order of the labels; the dialog is opened once per
    // label, hence two recorded filters.
    prompts_.singleSavePaths = { PathIn(QStringLiteral("upper")), PathIn(QStringLiteral("lower")) };
    area->OnGeneratePrintTemplate();
    EXPECT_EQ(prompts_.singleSaveFilters, QStringList(2, QStringLiteral("Pellanor Files (*.PVB)")));
    for (const char* name : { "upper", "lower" }) {
        SCOPED_TRACE(name);
        const QString base = PathIn(QString::fromLatin1(name));
        // Each label goes into a file of its own, not into a two-part file, and its printer
        // commands go beside it under the same base name with .FRM.
        EXPECT_EQ(ParseLabelFile(base + QStringLiteral(".PVB")).labels.size(), 1u);
        const QByteArray frm = ReadAll(base + QStringLiteral(".FRM"));
        ASSERT_FALSE(frm.isEmpty());
        const printer_language::Stream stream = printer_language::Decode(frm.toStdString());
        EXPECT_TRUE(stream.Complete()) << stream.error;
        const std::optional<printer_language::Template> stored = printer_language::FindTemplate(stream.items);
        ASSERT_TRUE(stored.has_value());
        // The name stored in the printer commands is the file name with its extension and without
        // its folder, such as "upper.FRM".
        EXPECT_EQ(stored->name, std::string(name) + ".FRM");
    }

    // A print template's labels are saved in the template form.
    auto templates = MakeWorkArea();
    templates->SetPrintTemplate(1);
    FillLabel(templates->LabelViewAt(0)->Model(), 40, 30, 1);
    prompts_.singleSaveFilters.clear();
    prompts_.singleSavePaths = { PathIn(QStringLiteral("stored")) };
    templates->OnGeneratePrintTemplate();
    EXPECT_EQ(prompts_.singleSaveFilters, QStringList { QStringLiteral("Pellanor Template Files (*.PWB)") });
    EXPECT_EQ(ParseLabelFile(PathIn(QStringLiteral("stored.PWB"))).labels.size(), 1u);
    EXPECT_TRUE(QFile::exists(PathIn(QStringLiteral("stored.FRM"))));
}

} // namespace
