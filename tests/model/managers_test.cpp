// Component managers: construction, copies and clones across kinds, pull and
// push with and without an engine component, the record slots, pictures.
#include "tests/model/model_test_support.h"

#include "common/text/wide_field.h"
#include "model/label_limits.h"
#include "platform/feedwel/feedwel.h"
#include "tests/support/test_files.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace pellanor;
using namespace pellanor::elemiq;
using namespace model_test;

using Factory = std::function<std::unique_ptr<CComponentManager>()>;

// Pairs a kind with a way to make it, so that one loop can run the same checks on all seven. Each
// call of make creates a new component.
struct KindCase {
    ComponentKind kind;
    Factory make;
};

std::vector<KindCase> EveryKind()
{
    // Gives every creation function the same arguments, so the tests can expect left 5 and top 6
    // whatever the kind. The null at the end asks for the default content.
    auto f = [](auto create) { return [create] { return create(5.0f, 6.0f, 4.0f, 4.0f, 8.0f, nullptr); }; };
    return {
        { KIND_TEXT, f(CreateTextComponent) },
        { KIND_CODEBAR, f(CreateCodebarComponent) },
        { KIND_LINE, f(CreateLineComponent) },
        { KIND_BOX, f(CreateBoxComponent) },
        { KIND_ELLIPSE, f(CreateEllipseComponent) },
        { KIND_PICTURE, f(CreatePictureComponent) },
        { KIND_RFID, f(CreateRfidComponent) },
    };
}

bool HasHeadSlots(ComponentKind kind)
{
    // RFID keeps the base slots for name and position, whose getters answer an empty string and 0,
    // so checks on those values have to leave it out.
    return kind != KIND_RFID;
}

// Every test leaves no engine component behind.
class ManagerTest : public ::testing::Test {
protected:
    void SetUp() override { componentsBefore_ = QVZ_ComponentCount(); }
    // The managers are locals of the test body and are gone by now, so a count above the baseline
    // means that a destructor left its engine component behind.
    void TearDown() override { EXPECT_EQ(QVZ_ComponentCount(), componentsBefore_) << "engine components leaked"; }

private:
    int componentsBefore_ = 0;
};

TEST_F(ManagerTest, FactoriesMakeLiveComponentsOfTheirKind)
{
    for (const KindCase& c : EveryKind()) {
        SCOPED_TRACE(c.kind);
        auto m = c.make();
        ASSERT_TRUE(m);
        EXPECT_EQ(m->Kind(), c.kind);
        EXPECT_NE(m->Component(), 0u);
        EXPECT_EQ(QVZ_GetComponentKind(m->Component()), c.kind);
        // Only these three kinds carry a content and so get a data-source manager. For lines,
        // boxes, ellipses and pictures the handle stays 0.
        const bool hasSources = c.kind == KIND_TEXT || c.kind == KIND_CODEBAR || c.kind == KIND_RFID;
        EXPECT_EQ(m->DataSourceHandle() != 0, hasSources);
        if (hasSources) {
            // The sources the data-source manager was made with are the manager's too.
            ASSERT_EQ(m->GetDataSourceList().size(), 1u);
            EXPECT_EQ(GetFirstDataSourceKind(m.get()), DSKIND_SCREEN);
        }
        if (HasHeadSlots(c.kind)) {
            EXPECT_FLOAT_EQ(m->GetLeft(), 5.0f);
            EXPECT_FLOAT_EQ(m->GetTop(), 6.0f);
        }
    }
    auto text = CreateTextComponent(0, 0, 4, 4, 8, nullptr);
    EXPECT_EQ(Content(text.get()), QString::fromUtf16(kDefaultTextContent));
    auto barcode = CreateCodebarComponent(0, 0, 4, 4, 8, nullptr);
    EXPECT_EQ(Content(barcode.get()), QStringLiteral("123456789"));
    auto rfid = CreateRfidComponent(3, 4, 4, 4, 8, nullptr);
    EXPECT_EQ(Content(rfid.get()), QStringLiteral("RFID"));
    // The RFID manager's record follows the engine's, so a push keeps the position.
    rfid->PushAttrib();
    EXPECT_FLOAT_EQ(QVZ_GetComponentLeft(rfid->Component()), 3.0f);
}

// Runs the seven kinds against each other, 49 pairs in all, of which the seven with equal kinds
// may copy.
TEST_F(ManagerTest, CloneAndCopyMatrixAcrossKinds)
{
    const auto kinds = EveryKind();
    for (const KindCase& source : kinds) {
        SCOPED_TRACE(source.kind);
        auto original = source.make();
        original->SetName(QStringLiteral("orig"));
        original->PushAttrib();

        // RFID components are copied only when asked to (for the undo list).
        if (source.kind == KIND_RFID) {
            // Without RfidCopy::Kept both clone calls answer null for RFID, so a caller has to
            // check the result even when the original is valid.
            EXPECT_FALSE(CloneComponentManager(original.get()));
            EXPECT_FALSE(CloneComponentToLabel(original.get(), 4, 4, 8));
        }
        auto clone = CloneComponentManager(original.get(), RfidCopy::Kept);
        auto live = CloneComponentToLabel(original.get(), 4, 4, 8, RfidCopy::Kept);
        ASSERT_TRUE(clone);
        EXPECT_EQ(clone->Kind(), source.kind);
        // A clone is a working copy: both engine handles are 0, and it holds only the record and
        // the sources. The live one made beside it has an engine component of its own.
        EXPECT_EQ(clone->Component(), 0u);
        EXPECT_EQ(clone->DataSourceHandle(), 0u);
        ASSERT_TRUE(live);
        EXPECT_NE(live->Component(), 0u);
        // An RFID manager does not keep a name, so its copy is checked by its data sources
        // instead.
        if (source.kind != KIND_RFID) {
            EXPECT_EQ(clone->GetName(), QStringLiteral("orig"));
            EXPECT_EQ(QVZ_GetComponentName(live->Component()), QStringLiteral("orig"));
        } else {
            EXPECT_NE(live->DataSourceHandle(), 0u) << "a live RFID has its data sources";
        }

        for (const KindCase& target : kinds) {
            SCOPED_TRACE(target.kind);
            // Made anew for each pair, because a successful copy overwrites the destination and
            // would spoil the next comparison.
            auto destination = target.make();
            destination->SetName(QStringLiteral("dest"));
            const int result = CopyComponentManager(destination.get(), original.get());
            const bool copies = source.kind == target.kind;
            // Copying between different kinds is refused with -1 before anything is written: the
            // destination is still called "dest" afterwards.
            EXPECT_EQ(result, copies ? 0 : -1);
            if (HasHeadSlots(target.kind)) {
                EXPECT_EQ(destination->GetName(), copies ? QStringLiteral("orig") : QStringLiteral("dest"));
            }
        }
    }
    EXPECT_EQ(CopyComponentManager(nullptr, nullptr), -1);
    EXPECT_FALSE(CloneComponentManager(nullptr));
}

TEST_F(ManagerTest, PullAndPushWithAndWithoutEngineComponent)
{
    for (const KindCase& c : EveryKind()) {
        // RFID has no left and top slots to compare with the engine.
        if (!HasHeadSlots(c.kind))
            continue;
        SCOPED_TRACE(c.kind);
        auto live = c.make();
        // Pull: the engine's record replaces the local one.
        QVZ_MoveTo(live->Component(), 12.5f, 3.0f);
        // The engine was moved behind the manager's back, and the local record shows the 12.5 only
        // after this pull.
        live->PullAttrib();
        EXPECT_FLOAT_EQ(live->GetLeft(), 12.5f);
        // Push: the local record reaches the engine.
        live->SetTop(7.0f);
        // Setting the top changes the local record alone, so the engine still has the 3 from the
        // move until the push below.
        EXPECT_FLOAT_EQ(QVZ_GetComponentTop(live->Component()), 3.0f) << "only a push moves the engine";
        live->PushAttrib();
        EXPECT_FLOAT_EQ(QVZ_GetComponentTop(live->Component()), 7.0f);

        // Without an engine component: the record stays local.
        auto copy = CloneComponentManager(live.get());
        // Counted after the clone exists, so the calls that follow must not create an engine
        // component for it.
        const int before = QVZ_ComponentCount();
        copy->SetLeft(30.0f);
        copy->PushAttrib();
        // With no engine component there is nothing to read, so the local left must stay 30 and
        // not return to the 12.5 it was cloned with.
        copy->PullAttrib();
        copy->InitAttrib();
        copy->CopyAttribToEngine();
        EXPECT_FLOAT_EQ(copy->GetLeft(), 30.0f);
        // The clone's push must not reach the component it was cloned from.
        EXPECT_FLOAT_EQ(QVZ_GetComponentLeft(live->Component()), 12.5f);
        EXPECT_EQ(QVZ_ComponentCount(), before);
    }
}

TEST_F(ManagerTest, DataSourcesOnPullPerKind)
{
    // Live text, barcode and RFID take the data-source manager's list on a pull.
    for (auto create : { CreateTextComponent, CreateCodebarComponent, CreateRfidComponent }) {
        auto live = create(0, 0, 4, 4, 8, nullptr);
        SCOPED_TRACE(live->Kind());
        DS_SetDataSourceList(live->DataSourceHandle(), EveryKindOfSource());
        // The list was given to the data-source manager directly, past the component manager,
        // whose own list follows only with this pull.
        live->PullAttrib();
        ASSERT_EQ(live->GetDataSourceList().size(), 10u);
        EXPECT_EQ(live->GetDataSourceList()[8].Kind(), DSKIND_KEYBOARD);
        EXPECT_TRUE(HasVariableData(live.get()));

        // A working copy keeps its own list on a pull (it has no manager to refill from).
        auto copy = CloneComponentManager(live.get(), RfidCopy::Kept);
        ASSERT_TRUE(copy);
        // Cut from ten sources to three, so that a pull that wrongly refilled the list would show
        // in its size.
        copy->GetDataSourceList().resize(3);
        copy->PullAttrib();
        EXPECT_EQ(copy->GetDataSourceList().size(), 3u);
    }
}

TEST_F(ManagerTest, CopyingWithoutSourcesKeepsTheDestinationsSources)
{
    auto live = CreateTextComponent(0, 0, 4, 4, 8, nullptr);
    SetSources(live.get(), { ScreenSource(QStringLiteral("kept")) });
    CTextManager workingCopy;
    workingCopy.SetName(QStringLiteral("renamed"));
    // The destination comes first and the source second. The working copy brings a new name but no
    // sources of its own.
    CopyTextManager(static_cast<CTextManager*>(live.get()), &workingCopy);
    // An empty source list does not replace a filled one; otherwise the live text would lose its
    // content to a copy that only renames it.
    ASSERT_EQ(live->GetDataSourceList().size(), 1u);
    EXPECT_EQ(ReadWideField(live->GetDataSourceList()[0].Get<ScreenStruct>()->String), QStringLiteral("kept"));
    // The copy reaches the engine by itself, with no push here.
    EXPECT_EQ(QVZ_GetComponentName(live->Component()), QStringLiteral("renamed"));
}

TEST_F(ManagerTest, IsSlotsAnswerOneForAnyPositiveValue)
{
    CTextManager text;
    CCodebarManager barcode;
    CBoxManager box;
    for (CComponentManager* m : std::initializer_list<CComponentManager*> { &text, &barcode, &box }) {
        for (int value : { -5, -1, 0, 1, 2, 100 }) {
            SCOPED_TRACE(::testing::Message() << m->Kind() << " value " << value);
            m->SetPrintVariant(value);
            m->SetPrintAsInstruct(value);
            m->SetCutVar(value);
            // Texts and barcodes reduce the stored number to a flag: 100 and 1 answer 1, while 0
            // and -5 answer 0. A box does not keep these settings and answers 0 whatever was set.
            const int expected = m->Kind() == KIND_BOX ? 0 : (value > 0 ? 1 : 0);
            EXPECT_EQ(m->IsPrintVariant(), expected);
            EXPECT_EQ(m->IsPrintAsInstruct(), expected);
            EXPECT_EQ(m->IsCutVar(), expected);
        }
    }
    // The plain setters and getters hold their value.
    text.SetVariantOrder(7);
    text.SetDtVariantYearShift(-2);
    barcode.SetVarLength(9);
    // Unlike the flags above, these values come back as they were set: 7 is not reduced to 1, and
    // the shift of -2 keeps its sign.
    EXPECT_EQ(text.GetVariantOrder(), 7);
    EXPECT_EQ(text.GetDtVariantYearShift(), -2);
    EXPECT_EQ(barcode.GetVarLength(), 9);
    EXPECT_EQ(text.Attrib()->PrintVariable.VariantOrder, 7);
}

TEST_F(ManagerTest, KindSpecificSlots)
{
    // RFID keeps the base slots for position and name.
    CRfidManager rfid;
    // Nothing was set on this manager, and the base slots answer with an empty name and position
    // 0.
    EXPECT_EQ(rfid.GetName(), QString());
    EXPECT_EQ(rfid.GetLeft(), 0.0f);
    EXPECT_EQ(rfid.GetShowContent(), 0);
    rfid.SetShowContent(1);
    EXPECT_EQ(rfid.GetShowContent(), 1);

    // A line's right and bottom are its end point; a box has none.
    CLineManager line;
    line.SetRight(20.0f);
    line.SetBottom(4.0f);
    // The right edge is read from SecondX in the common part of the record. The record's own Right
    // field stays 0, so code that reads the end point must use the common part.
    EXPECT_EQ(line.GetRight(), 20.0f);
    EXPECT_EQ(line.Attrib()->Common.SecondX, 20.0f);
    EXPECT_EQ(line.Attrib()->Right, 0.0f) << "the second copy of the end point is not touched";
    CBoxManager box;
    box.SetRight(20.0f);
    // The box ignores SetRight, so the 20 is lost without an error.
    EXPECT_EQ(box.GetRight(), 0.0f);
    line.FreeAttrib();
    // After FreeAttrib the manager can still be asked for its values, and they are 0.
    EXPECT_EQ(line.GetWidth(), 0.0f);
    EXPECT_EQ(line.GetThickness(), 0.0f);

    // The ellipse's circle flag travels with the record through the box copy.
    CEllipseManager ellipse;
    ellipse.SetCircle(1);
    // The copy constructor must carry the flag over; a copy that lost it would come back as a
    // plain ellipse.
    CEllipseManager copy(ellipse);
    EXPECT_EQ(copy.GetCircle(), 1);

    // A text placed through its manager is where the engine draws it, and
    // the manager's bottom is the bottom of the engine's frame.
    auto placed = CreateTextComponent(0, 0, 4, 4, 8, nullptr);
    placed->SetLeft(3.0f);
    // The push has to come before the pull. In the other order the engine's left of 0 would
    // replace the 3 that was just set.
    placed->PushAttrib();
    placed->PullAttrib();
    const QRectF frame = QVZ_GetCrisisRectMm(placed->Component());
    EXPECT_FLOAT_EQ(frame.left(), 3.0f);
    EXPECT_FLOAT_EQ(placed->GetBottom(), frame.bottom());
    CTextManager text;
    text.SetStyle(7);
    EXPECT_EQ(text.GetTextStyle()->Style, 7);

    CCodebarManager barcode;
    barcode.Attrib()->Zint.symbology = 58;
    // The getter reads the Zint part of the record, so a value written there directly is seen
    // without a setter.
    EXPECT_EQ(barcode.GetSymbology(), 58);
}

TEST_F(ManagerTest, BarcodeLeftMovesTheEngineComponentAndTopDoesNot)
{
    auto barcode = CreateCodebarComponent(2, 3, 4, 4, 8, nullptr);
    barcode->SetTop(9.0f);
    // SetTop on a barcode stays in the local record, so the engine still answers 3.
    EXPECT_FLOAT_EQ(QVZ_GetComponentTop(barcode->Component()), 3.0f);
    barcode->SetLeft(11.0f);
    EXPECT_FLOAT_EQ(QVZ_GetComponentLeft(barcode->Component()), 11.0f);
    // SetLeft pushes the whole record and not just the left edge, so the top of 9 that was waiting
    // locally reaches the engine with it.
    EXPECT_FLOAT_EQ(QVZ_GetComponentTop(barcode->Component()), 9.0f);
}

TEST_F(ManagerTest, NamesAndContentsAreCutAtTheirFields)
{
    auto text = CreateTextComponent(0, 0, 4, 4, 8, nullptr);
    text->SetName(QString(200, u'n'));
    // The field holds 80 units including the terminating zero, so 79 characters remain of 200, and
    // likewise of the 81 used further down.
    EXPECT_EQ(text->GetName(), QString(79, u'n'));
    EXPECT_EQ(QVZ_GetComponentName(text->Component()), QString(79, u'n')) << "the engine knows the name at once";

    const QString longContent(5000, u'c');
    auto longText = CreateTextComponent(0, 0, 4, 4, 8, &longContent);
    EXPECT_EQ(Content(longText.get()).size(), kContentCapacity - 1);
    // The refresh is a second way for a long content to get in, and it must cut at the same length
    // as the creation.
    RefreshComponentContent(longText.get(), &longContent);
    EXPECT_EQ(Content(longText.get()).size(), kContentCapacity - 1);

    for (CComponentManager* m : std::initializer_list<CComponentManager*> { new CBoxManager, new CPictureManager }) {
        m->SetName(QString(81, u'x'));
        EXPECT_EQ(m->GetName().size(), 79);
        // Deleted through the base pointer, which needs the virtual destructor of
        // CComponentManager.
        delete m;
    }
}

TEST_F(ManagerTest, DestroyingAManagerFreesEverySourceKind)
{
    // LeakSanitizer watches this: every kind's sub-record is owned.
    auto text = CreateTextComponent(0, 0, 4, 4, 8, nullptr);
    SetSources(text.get(), EveryKindOfSource());
    auto copy = CloneComponentManager(text.get());
    EXPECT_EQ(copy->GetDataSourceList().size(), 10u);
    const DataSourceList& sources = copy->GetDataSourceList();
    // The last byte of each sub-record carries a marker, kFirstDsKind plus its index, so a clone
    // that copied fewer bytes than a kind's record has would be noticed.
    for (std::size_t i = 0; i < sources.size(); ++i)
        EXPECT_EQ(sources[i].SubRecordBytes().back(), std::byte(kFirstDsKind + i));
    // The original goes first and the clone after it. If the two shared a sub-record, the second
    // step would free it again.
    text.reset();
    copy.reset();

    // Objects from CreateComponentManager belong to the caller and go back through
    // DestroyComponentManager. Both Assemble and the destroy call have to accept null.
    ComponentManagerImpl* exported = CreateComponentManager();
    ASSERT_NE(exported, nullptr);
    exported->Assemble(nullptr);
    DestroyComponentManager(exported);
    DestroyComponentManager(nullptr);
}

TEST_F(ManagerTest, FirstSourceKindAndVariableData)
{
    CTextManager text;
    EXPECT_EQ(GetFirstDataSourceKind(nullptr), -1);
    // A new text already reports a screen source as its first kind; the -1 is the answer for a
    // null manager.
    EXPECT_EQ(GetFirstDataSourceKind(&text), DSKIND_SCREEN);
    EXPECT_FALSE(HasVariableData(&text));
    text.GetDataSourceList().push_back(ScreenSource(QStringLiteral("a")));
    // Screen sources are typed text, so adding more of them does not make the data variable.
    EXPECT_FALSE(HasVariableData(&text));
    text.GetDataSourceList().push_back(DataSource(DSKIND_DATE));
    // One variable source anywhere in the list is enough, here the date at the end. The first kind
    // below is still the screen source.
    EXPECT_TRUE(HasVariableData(&text));
    EXPECT_EQ(GetFirstDataSourceKind(&text), DSKIND_SCREEN);
}

// Pictures

std::vector<std::uint8_t> PngOf(int width, int height)
{
    // The same size gives the same bytes each time, which lets a test compare a stored image with
    // a newly made one.
    return model_test::PngBytes(width, height, Qt::red);
}

TEST_F(ManagerTest, PictureCopiesOwnTheirImageAndDatabaseSource)
{
    // Held by pointer so that it can be destroyed before the copy is looked at.
    auto source = std::make_unique<CPictureManager>();
    WriteWideField(source->Source().FileName, QStringLiteral("/tmp/a.png"));
    source->Source().PictureFrom = 1;

    // No image: the copy has length 0 and no bytes.
    CPictureManager empty(*source);
    EXPECT_EQ(empty.Source().Size, 0);
    EXPECT_TRUE(empty.Image().empty());
    // The source's record was stamped with its own source kind and file name.
    EXPECT_EQ(source->Attrib()->PictureSource, 1);
    EXPECT_EQ(ReadWideField(empty.Attrib()->FileName), QStringLiteral("/tmp/a.png"));

    source->SetImage(PngOf(4, 2));
    auto database = std::make_unique<DatabaseStruct>();
    WriteWideField(database->DbField, QStringLiteral("photo"));
    source->SetDatabase(std::move(database));
    CPictureManager copy(*source);
    // The copy is examined only after its source is gone, so an image or database record that was
    // shared instead of copied would be dangling in the checks below.
    source.reset();
    ASSERT_NE(copy.Database(), nullptr);
    EXPECT_EQ(ReadWideField(copy.Database()->DbField), QStringLiteral("photo"));
    EXPECT_EQ(copy.Image(), PngOf(4, 2));
    // Size has to match the number of bytes held, because the two are stored separately.
    EXPECT_EQ(copy.Source().Size, static_cast<int>(copy.Image().size()));

    // Copying into a label hands the image to the engine.
    auto live = CloneComponentToLabel(&copy, 4, 4, 8);
    ASSERT_TRUE(live);
    PictureAttribBlock engineRecord {};
    ASSERT_TRUE(QVZ_GetPictureAttrib(live->Component(), &engineRecord));
    // Read back from the engine's own record, which shows that the bytes arrived there and not
    // just in the new manager.
    EXPECT_EQ(engineRecord.PictureSize, static_cast<int>(copy.Image().size()));
}

TEST_F(ManagerTest, LoadingImageFiles)
{
    QTemporaryDir dir;
    // Creates the file in the temporary folder and returns its path, so a case below can write its
    // input in place. The folder must outlive the loop that loads the files.
    auto write = [&](const char* name, const QByteArray& bytes) {
        const QString path = dir.filePath(QString::fromLatin1(name));
        pellanor::testing::WriteFile(path, bytes);
        return path;
    };
    QImage image(6, 3, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QByteArray jpeg;
    {
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(image.save(&buffer, "JPEG"));
    }
    const std::vector<std::uint8_t> png = PngOf(5, 5);
    // A few kilobytes announcing more pixels than a picture may have.
    QImage huge(8000, 8000, QImage::Format_Mono);
    // A single colour compresses to very little, although the 64 million pixels take 8 MB unpacked
    // even at one bit each. A limit on the file's length would let this picture through.
    huge.fill(0);
    QByteArray hugePng;
    {
        QBuffer buffer(&hugePng);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(huge.save(&buffer, "PNG"));
    }

    // One input file with its expected result. The size matters only where loading succeeds.
    struct Case {
        const char* what;
        QString path;
        int result;
        QSize size; // of the PNG left in the record, when one is
    };
    const Case cases[] = {
        { "jpeg", write("a.jpg", jpeg), LOAD_IMAGE_OK, QSize(6, 3) },
        { "png", write("b.png", QByteArray(reinterpret_cast<const char*>(png.data()), png.size())), LOAD_IMAGE_OK,
            QSize(5, 5) },
        { "empty", write("c.png", QByteArray()), LOAD_IMAGE_EMPTY, {} },
        { "missing", dir.filePath(QStringLiteral("none.png")), LOAD_IMAGE_CANNOT_OPEN, {} },
        { "garbage", write("d.png", QByteArray("not an image at all")), LOAD_IMAGE_NOT_AN_IMAGE, {} },
        { "folder", dir.path(), LOAD_IMAGE_CANNOT_OPEN, {} },
        { "too many pixels", write("e.png", hugePng), LOAD_IMAGE_TOO_LARGE, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Three bytes that no successful load could leave, so both a cleared and a partly written
        // record would be noticed.
        const std::vector<std::uint8_t> before { 1, 2, 3 };
        std::vector<std::uint8_t> record = before;
        const int result = LoadImageFileAsPng(c.path, &record);
        EXPECT_EQ(result, c.result);
        if (c.result != LOAD_IMAGE_OK) {
            EXPECT_EQ(record, before) << "a failure leaves the record unchanged";
            continue;
        }
        // A PNG signature is eight bytes long and has the letter P as its second byte, so this
        // also proves that the JPEG was converted.
        ASSERT_GE(record.size(), 8u);
        EXPECT_EQ(record[1], 'P');
        QImage decoded;
        // The format is named so that the decoder does not guess, and JPEG bytes passed through
        // unconverted would fail here.
        ASSERT_TRUE(decoded.loadFromData(record.data(), static_cast<int>(record.size()), "PNG"));
        EXPECT_EQ(decoded.size(), c.size);

        CPictureManager picture;
        EXPECT_EQ(picture.LoadImageFile(c.path), LOAD_IMAGE_OK);
        EXPECT_EQ(picture.Source().Size, static_cast<int>(picture.Image().size()));
        // The name kept is the path that was loaded, so the JPEG case keeps its .jpg although the
        // bytes held are PNG.
        EXPECT_EQ(ReadWideField(picture.Source().FileName), c.path);
    }
}

// The picture budget decodes a picture to measure it and keeps that image
// for the engine, which then takes it instead of decoding the bytes again;
// the kept image never outlives the bytes it was decoded from, nor a hidden
// picture.
TEST_F(ManagerTest, AdmittedPicturesHandTheEngineTheImageDecodedForTheBudget)
{
    // A case is what happens to the picture between its admission and the push, with the image
    // size the engine should report afterwards.
    struct Case {
        const char* what;
        std::function<void(CPictureManager&)> afterAdmitting;
        QSize engineImage; // as the engine's record tells it
    };
    // The admitted image is 4 by 2 and the replacement 6 by 3, so an engine that was given the
    // kept image after other bytes were set would report 4 by 2. A hidden picture leaves it with
    // no image at all.
    const Case cases[] = {
        { "pushed as admitted", [](CPictureManager&) {}, QSize(4, 2) },
        { "other bytes set", [](CPictureManager& p) { p.SetImage(PngOf(6, 3)); }, QSize(6, 3) },
        { "hidden", [](CPictureManager& p) { p.HideImage(); }, QSize(0, 0) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto made = CreatePictureComponent(5.0f, 6.0f, 4.0f, 4.0f, 8.0f, nullptr);
        // The factory returns the base type, while the budget and the image calls work on a
        // picture manager. The cast holds because CreatePictureComponent makes that kind.
        auto* picture = static_cast<CPictureManager*>(made.get());
        picture->SetImage(PngOf(4, 2));
        PictureBudget budget;
        budget.Admit(*picture);
        c.afterAdmitting(*picture);
        // The image changes hands on this push, so whatever afterAdmitting did must already be
        // reflected in what the manager passes on.
        picture->PushAttrib();
        PictureAttribBlock engineRecord {};
        ASSERT_TRUE(QVZ_GetPictureAttrib(picture->Component(), &engineRecord));
        EXPECT_EQ(QSize(engineRecord.OrginalWidth, engineRecord.OrginalHeight), c.engineImage);
    }
}

} // namespace
