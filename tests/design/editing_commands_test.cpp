// The label view's editing commands and keys: the clipboard (also through
// the system clipboard between two views), names, alignment, centring,
// spacing, rotation, drawing order, nudges kept in the file, fonts, saving
// one label, and the key table.
#include "editing_test_support.h"

#include "design/label_clipboard.h"
#include "design_test_support.h"
#include "model/label_stream.h"
#include "model/ui_prompts.h"
#include "platform/elemiq/elemiq.h"
#include "tests/model/model_test_support.h"

#include <QClipboard>
#include <QFile>
#include <QMimeData>
#include <QTemporaryDir>

#include <cmath>

using namespace pellanor;
using design_test::EditingTest;

namespace {

class EditingCommands : public EditingTest {
protected:
    void SetUp() override
    {
        EditingTest::SetUp();
        // The clipboard belongs to the process, not to the view, so a copy left by an earlier test
        // would otherwise be pasted here.
        QApplication::clipboard()->clear();
    }
    // The name is written to the engine's component, and PullAttrib then brings the manager's own
    // record up to it.
    CComponentManager* Named(CComponentManager* m, const QString& name)
    {
        elemiq::QVZ_SetComponentName(m->Component(), name);
        m->PullAttrib();
        return m;
    }
    static QString NameOf(CComponentManager* m) { return elemiq::QVZ_GetComponentName(m->Component()); }
};

TEST_F(EditingCommands, PasteNamesOffsetsAndSkipsRfid)
{
    Named(Text(5, 5, QStringLiteral("zero")), QStringLiteral("Text0"));
    CComponentManager* two = Named(Text(5, 20, QStringLiteral("two")), QStringLiteral("Text2"));
    Named(view->Model().AddBarcode(40, 40, view->Scale()), QStringLiteral("Text1"));
    CComponentManager* rfid = view->Model().AddRfid(40, 60, view->Scale());
    view->Model().SetSelection({ two, rfid });
    // Taken before any paste, this is the reference point for both pastes below.
    const QPointF copied = TopLeft(two);

    view->Copy();
    EXPECT_EQ(view->ClipboardCount(), 1) << "RFID is not copied";
    view->Paste();
    ASSERT_EQ(view->Model().ComponentCount(), 5);
    CComponentManager* pasted = view->Model().Component(4);
    EXPECT_EQ(pasted->Kind(), KIND_TEXT);
    // Texts hold the names Text0 and Text2, so the lowest free number is 1. The second paste then
    // finds 0, 1 and 2 used by texts and gets Text3.
    EXPECT_EQ(NameOf(pasted), QStringLiteral("Text1")) << "a barcode's name blocks no text name";
    EXPECT_EQ(model_test::Content(pasted), QStringLiteral("two"));
    EXPECT_NEAR(TopLeft(pasted).x(), copied.x() + 5.0, 0.01);
    EXPECT_NEAR(TopLeft(pasted).y(), copied.y() + 5.0, 0.01);
    EXPECT_EQ(view->Model().Selection(), ComponentManagerList { pasted });

    // A second paste lands at the same offset from the copied one, as one undo step.
    view->Paste();
    ASSERT_EQ(view->Model().ComponentCount(), 6);
    EXPECT_EQ(NameOf(view->Model().Component(5)), QStringLiteral("Text3"));
    EXPECT_NEAR(TopLeft(view->Model().Component(5)).x(), copied.x() + 5.0, 0.01);
    // One undo takes away the second paste only: 6 components become 5, and the first pasted text
    // stays.
    view->Undo();
    EXPECT_EQ(view->Model().ComponentCount(), 5);
}

TEST_F(EditingCommands, PasteOfNothingOrDamagedDataDoesNothing)
{
    Text(5, 5, QStringLiteral("a"));
    // SetUp emptied the clipboard and this view has copied nothing yet. The paste must add no
    // component and must not leave an empty undo step either.
    view->Paste();
    EXPECT_EQ(view->Model().ComponentCount(), 1);
    EXPECT_FALSE(view->Document().UndoList().CanUndo());

    // Damaged data of our type: nothing, and not the view's own copies either.
    view->Model().SetSelection({ view->Model().Component(0) });
    view->Copy();
    // The cases are a short text, a long run of equal bytes and at most the first 40 bytes of a
    // stream without components. The view still holds the copy made above, so falling back on it
    // would raise the count from 1 to 2.
    for (const QByteArray& garbage :
        { QByteArray("garbage"), QByteArray(5000, '\xff'), EncodeComponents({}, 8).left(40) }) {
        auto* data = new QMimeData;
        data->setData(QString::fromLatin1(kComponentsMimeType), garbage);
        // The clipboard takes ownership of the data object, which is why each round makes a new
        // one and nothing deletes it.
        QApplication::clipboard()->setMimeData(data);
        view->Paste();
        EXPECT_EQ(view->Model().ComponentCount(), 1);
    }
    // A stream of real components cut inside its last record pastes nothing
    // either (the connection section after it is 8 bytes).
    view->Copy();
    const QByteArray real = QApplication::clipboard()->mimeData()->data(QString::fromLatin1(kComponentsMimeType));
    ASSERT_GT(real.size(), 100);
    // Twenty bytes off the end remove the 8 bytes of the connection section and 12 bytes of the
    // last record.
    EXPECT_FALSE(DecodeComponents(real.left(real.size() - 20)).has_value());
    // The uncut stream decodes, which shows that the failure above comes from the cut and not from
    // the data.
    EXPECT_TRUE(DecodeComponents(real).has_value());
}

TEST_F(EditingCommands, PasteIntoASecondViewThroughTheSystemClipboard)
{
    CComponentManager* box = Box(5, 5, 10, 8);
    CComponentManager* text = Named(Text(5, 30, QStringLiteral("moved")), QStringLiteral("Text0"));
    view->Model().SetSelection({ box, text });
    view->Copy();
    // The copy also offers plain text for other programs. The box adds nothing to it, so only the
    // text's content is there.
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("moved"));

    // This view has its own model and has copied nothing itself, so what it pastes can only come
    // from the system clipboard.
    auto other = design_test::MakeView();
    other->PlaceLabel(800, 600);
    other->Paste();
    ASSERT_EQ(other->Model().ComponentCount(), 2);
    EXPECT_EQ(other->Model().Component(0)->Kind(), KIND_BOX);
    EXPECT_EQ(model_test::Content(other->Model().Component(1)), QStringLiteral("moved"));
    // The size is read back in millimetres from the engine: the box keeps its width of 10 in the
    // other view.
    EXPECT_NEAR(elemiq::QVZ_GetCrisisRectMm(other->Model().Component(0)->Component()).width(), 10.0, 0.01);
    EXPECT_EQ(other->Model().Selection().size(), 2u);
}

TEST_F(EditingCommands, AlignCentreAndSpace)
{
    CComponentManager* a = Box(10, 0, 10, 10);
    CComponentManager* b = Box(30, 30, 5, 10);
    CComponentManager* c = Box(50, 12, 8, 5);

    view->Model().SetSelection({ a });
    view->AlignLeft();
    EXPECT_EQ(TopLeft(a).x(), 10.0) << "one selected: nothing moves";
    EXPECT_EQ(view->IsModified(), 0);

    // Box a is the first selected and also the leftmost, at 10, so it stays while b comes from 30
    // and c from 50.
    view->Model().SetSelection({ a, b, c });
    view->AlignLeft();
    EXPECT_NEAR(TopLeft(b).x(), 10.0, 0.01);
    EXPECT_NEAR(TopLeft(c).x(), 10.0, 0.01);
    EXPECT_NEAR(TopLeft(a).x(), 10.0, 0.01);
    EXPECT_NEAR(b->GetLeft(), 10.0, 0.01) << "the record follows";
    EXPECT_EQ(view->IsModified(), 1);

    // Tops 0, 30, 12, heights 10, 10, 5: the middle one's top at 17.5.
    view->SpaceVertically();
    EXPECT_NEAR(TopLeft(a).y(), 0.0, 0.01);
    EXPECT_NEAR(TopLeft(b).y(), 30.0, 0.01);
    EXPECT_NEAR(TopLeft(c).y(), 17.5, 0.01);

    // The same along x: lefts 0, 30, 12, widths 10, 10, 5.
    elemiq::QVZ_MoveTo(a->Component(), 0, 50);
    elemiq::QVZ_MoveTo(b->Component(), 30, 50);
    CComponentManager* d = Box(12, 50, 5, 8);
    view->Model().SetSelection({ a, b, d });
    view->SpaceHorizontally();
    EXPECT_NEAR(TopLeft(d).x(), 17.5, 0.01);
    EXPECT_NEAR(TopLeft(a).x(), 0.0, 0.01);

    // A component 10 mm high at top 5 on the 76 mm label moves down by 28.
    elemiq::QVZ_MoveTo(a->Component(), 0, 5);
    view->Model().SetSelection({ a });
    // The free height is 76 - 10 = 66 mm, and half of it gives the top of 33. Across the 72 mm
    // width the same sum gives (72 - 10) / 2 = 31.
    view->CenterVertically();
    EXPECT_NEAR(TopLeft(a).y(), 33.0, 0.01);
    view->CenterHorizontally();
    EXPECT_NEAR(TopLeft(a).x(), 31.0, 0.01);
    EXPECT_FALSE(view->Document().UndoList().CanUndo()) << "these record no undo";
}

TEST_F(EditingCommands, RotationOfTextsAndOfOtherKinds)
{
    CComponentManager* text = Text(10, 10, QStringLiteral("t"));
    CComponentManager* line = Line(10, 40, 30, 40);
    // Both start at 350 degrees, so that a quarter turn passes the full circle: 350 + 90 = 440,
    // which a text reduces to 80. The setter and GetAngle work in radians, while
    // QVZ_GetComponentAngle at the end of the test answers in degrees.
    for (CComponentManager* m : { text, line })
        elemiq::QVZ_SetComponentAngle(m->Component(), 350.0f / 180.0f * 3.1415927f);
    text->PullAttrib();
    line->PullAttrib();
    view->Model().SetSelection({ text, line });
    view->OnRotate90();
    EXPECT_NEAR(text->GetAngle(), 80.0f / 180.0f * 3.1415927f, 1e-4) << "a text's angle is reduced";
    EXPECT_NEAR(line->GetAngle(), 440.0f / 180.0f * 3.1415927f, 1e-4) << "a line's is not";
    EXPECT_EQ(view->IsModified(), 1);
    // The text's turn is one undo step; the line keeps its own.
    view->Undo();
    EXPECT_NEAR(text->GetAngle(), 350.0f / 180.0f * 3.1415927f, 1e-4);
    EXPECT_NEAR(line->GetAngle(), 440.0f / 180.0f * 3.1415927f, 1e-4);
    // A turn to the right lowers the angle, so the text goes from the restored 350 to 349 degrees.
    view->OnRotateRight1();
    EXPECT_NEAR(elemiq::QVZ_GetComponentAngle(text->Component()), 349.0f, 1e-3);
}

TEST_F(EditingCommands, FrontAndBack)
{
    CComponentManager* a = Box(0, 0, 5, 5);
    CComponentManager* b = Box(10, 0, 5, 5);
    CComponentManager* c = Box(20, 0, 5, 5);
    // Index 0 is the back. The result matches moving the selected ones in selection order: a goes
    // to index 0, then b goes in before it.
    view->Model().SetSelection({ a, b });
    view->SendToBack();
    EXPECT_EQ(view->Model().Components(), (std::vector<CComponentManager*> { b, a, c }));
    // The selection order is now b, a, so b goes to the end first and a lands behind it. Selecting
    // a before b would end in c, a, b.
    view->Model().SetSelection({ b, a });
    view->BringToFront();
    EXPECT_EQ(view->Model().Components(), (std::vector<CComponentManager*> { c, b, a }));
    EXPECT_EQ(view->IsModified(), 1);
}

TEST_F(EditingCommands, NudgeIsKeptInTheSavedLabel)
{
    CComponentManager* box = Box(10, 10, 5, 5);
    view->Model().SetSelection({ box });
    // One key press moves the box by 0.2 mm: one to the right gives 10.2, two down give 10.4.
    Key(Qt::Key_Right);
    Key(Qt::Key_Down);
    Key(Qt::Key_Down);
    EXPECT_NEAR(TopLeft(box).x(), 10.2, 0.001);
    EXPECT_NEAR(TopLeft(box).y(), 10.4, 0.001);
    EXPECT_EQ(view->IsModified(), 1);

    // The label is written to bytes and read into a fresh model, so the nudge has to be in the
    // stream and not just in the open view.
    const std::vector<std::uint8_t> stream = BuildLabelStream(view->Model());
    CLabelModel reopened;
    ByteReader in(stream.data(), stream.size());
    ReadLabelStream(reopened, in);
    ASSERT_EQ(reopened.ComponentCount(), 1);
    EXPECT_NEAR(reopened.Component(0)->GetLeft(), 10.2, 0.001);
    EXPECT_NEAR(reopened.Component(0)->GetTop(), 10.4, 0.001);
}

TEST_F(EditingCommands, FontsApplyToTextsAndBarcodesOnly)
{
    CComponentManager* text = Text(5, 5, QStringLiteral("t"));
    CComponentManager* barcode = view->Model().AddBarcode(5, 30, view->Scale());
    CComponentManager* box = Box(40, 40, 5, 5);
    view->Model().SetSelection({ box, text, barcode });
    // The view asks the services for the name in the font box, so the answer has to be set before
    // the handler runs.
    services.fontName = QStringLiteral("TSS24");
    view->OnFontNameCombo();
    EXPECT_EQ(QString::fromUtf16(elemiq::QVZ_GetLogFont(text->Component()).lfFaceName), QStringLiteral("TSS24"));
    EXPECT_EQ(QString::fromUtf16(elemiq::QVZ_GetLogFont(barcode->Component()).lfFaceName), QStringLiteral("TSS24"));
    // The recorded parts are the bitmap font flag, the name and the dpi. The flag is 1 because the
    // test services know TSS24 as a printer font.
    EXPECT_EQ(services.sizesShownFor, QStringLiteral("1:TSS24:203"));
    EXPECT_EQ(QString::fromUtf16(static_cast<CTextManager*>(text)->GetLogFont()->lfFaceName), QStringLiteral("TSS24"))
        << "the record follows the engine";

    // The number is taken from the text in spite of its unit, and it becomes both the height of
    // the selected fonts and the process-wide default size.
    services.fontSizeText = QStringLiteral("17pt");
    view->OnFontSizeCombo();
    EXPECT_EQ(elemiq::QVZ_GetLogFont(text->Component()).lfHeight, 17);
    EXPECT_EQ(elemiq::QVZ_GetLogFont(barcode->Component()).lfHeight, 17);
    EXPECT_FLOAT_EQ(g_DefaultFontSize, 17.0f);
    services.fontSizeText = QStringLiteral("x");
    view->OnFontSizeCombo();
    EXPECT_FLOAT_EQ(g_DefaultFontSize, 17.0f) << "a size box without a number changes nothing";

    view->SetBold(true);
    // 400 is the normal weight in a LOGFONT, so a greater one means bold.
    EXPECT_GT(elemiq::QVZ_GetLogFont(text->Component()).lfWeight, 400);
    EXPECT_EQ(view->IsModified(), 1);
}

// The key table: which keys the view takes for itself (accepted) and which
// go on to the window around it.
TEST_F(EditingCommands, KeyTable)
{
    CComponentManager* a = Box(10, 10, 5, 5);
    CComponentManager* b = Box(30, 10, 5, 5);
    view->Model().SetSelection({ a });
    int dialogs = 0;
    // Counting calls here lets Return be tested without a dialog that would wait for a user. The
    // hook refers to the local counter, and TearDown puts the saved hooks back.
    LabelHooks().editAttrib = [&](AttribEditContext&) {
        ++dialogs;
        return false;
    };
    // The event is sent directly because its accept flag is needed afterwards, which the Key
    // helper does not return. The view has no parent widget that could accept an ignored key, so
    // the flag is the view's own answer.
    const auto send = [&](int key, Qt::KeyboardModifiers modifiers = {}) {
        QKeyEvent event(QEvent::KeyPress, key, modifiers);
        QCoreApplication::sendEvent(view.get(), &event);
        return event.isAccepted();
    };
    EXPECT_TRUE(send(Qt::Key_Return));
    EXPECT_EQ(dialogs, 1);
    // A tool other than select is chosen first, so that Escape has something to end. It does so
    // and still lets the key go on.
    view->SetBoxTool();
    EXPECT_FALSE(send(Qt::Key_Escape));
    EXPECT_EQ(view->ToolMode(), kToolSelect);
    EXPECT_TRUE(send(Qt::Key_Left));
    EXPECT_TRUE(send(Qt::Key_Up));
    EXPECT_NEAR(TopLeft(a).x(), 9.8, 0.001);
    EXPECT_NEAR(TopLeft(a).y(), 9.8, 0.001);
    EXPECT_FALSE(send(Qt::Key_PageUp, Qt::ControlModifier));
    EXPECT_FLOAT_EQ(view->Zoom(), 1.1f);
    EXPECT_FALSE(send(Qt::Key_PageDown, Qt::ControlModifier));
    EXPECT_FLOAT_EQ(view->Zoom(), 1.0f);
    EXPECT_FALSE(send(Qt::Key_PageDown)) << "never a scroll";
    // From here the steps build on one another. Ctrl+A selects both boxes, so the copy counts 2
    // and the cut empties the label; the paste brings 2 back and leaves them selected, which is
    // what Delete then removes.
    EXPECT_FALSE(send(Qt::Key_A, Qt::ControlModifier));
    EXPECT_EQ(view->Model().Selection().size(), 2u);
    EXPECT_FALSE(send(Qt::Key_C, Qt::ControlModifier));
    EXPECT_EQ(view->ClipboardCount(), 2);
    EXPECT_FALSE(send(Qt::Key_X, Qt::ControlModifier));
    EXPECT_EQ(view->Model().ComponentCount(), 0);
    EXPECT_FALSE(send(Qt::Key_V, Qt::ControlModifier));
    EXPECT_EQ(view->Model().ComponentCount(), 2);
    // Delete records the deletion: one undo brings them back.
    EXPECT_FALSE(send(Qt::Key_Delete));
    EXPECT_EQ(view->Model().ComponentCount(), 0);
    view->Undo();
    EXPECT_EQ(view->Model().ComponentCount(), 2);
    (void)b;
}

// Answers the file question with a preset path, so saving runs without a dialog. The filters show
// that the question was asked, and the kept messages explain a failed save in the test's output.
class SavePrompts final : public UiPrompts {
public:
    void ShowMessage(const QString& text) override { shown << text; }
    QString ChooseSaveFile(const QString&, const QString&, const QString& filter) override
    {
        filters << filter;
        return path;
    }
    QString path;
    QStringList shown, filters;
};

TEST_F(EditingCommands, CtrlSSavesThisLabelAlone)
{
    QTemporaryDir folder;
    SavePrompts prompts;
    // The path has no extension on purpose: the file is looked for as one.PVB below, so saving has
    // to add it.
    prompts.path = folder.filePath(QStringLiteral("one"));
    SetUiPrompts(&prompts);
    Text(5, 5, QStringLiteral("saved"));
    Key(Qt::Key_S, Qt::ControlModifier);
    // The prompts object is local and a failing ASSERT returns at once, so the global pointer is
    // cleared before the first check.
    SetUiPrompts(nullptr);
    ASSERT_EQ(prompts.filters.size(), 1) << "a new label asks for a file";
    EXPECT_TRUE(prompts.filters.front().contains(QStringLiteral(".PVB"), Qt::CaseInsensitive));
    QFile file(folder.filePath(QStringLiteral("one.PVB")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << prompts.shown.join(QLatin1Char('|')).toStdString();
    const QByteArray bytes = file.readAll();
    CLabelModel read;
    ByteReader in(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    EXPECT_FALSE(ReadLabelStream(read, in).damaged);
    ASSERT_EQ(read.ComponentCount(), 1);
    EXPECT_EQ(model_test::Content(read.Component(0)), QStringLiteral("saved"));
    EXPECT_EQ(view->IsModified(), 0);
}

} // namespace
