// The attribute dialogs as a double click opens them: the working copy made,
// the dialog built, shown and painted once, for a text with 20 sources and
// for a barcode, from the copy and from a double click in a label view; and
// choosing a 4000 x 3000 JPEG in the picture dialog (read, decoded, stored as
// PNG, the path remembered).
#include "common/text/wide_field.h"
#include "design/dialog_hooks.h"
#include "design/label_view.h"
#include "platform/elemiq/elemiq.h"
#include "model/component_factory.h"
#include "model/label_model.h"
#include "model/ui_prompts.h"
#include "properties/attrib_dialog_base.h"
#include "properties/attrib_dialogs.h"
#include "properties/picture_dialog.h"

#include <QDir>
#include <QImage>
#include <QPushButton>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

using namespace pellanor;

class FilePrompts final : public UiPrompts {
public:
    void ShowMessage(const QString&) override { }
    QString ChooseOpenFile(const QString&, const QString&, const QString&) override { return path; }
    QString path;
};

// Opens the dialog of component as the label view does and paints it once.
void OpenAndPaint(CLabelModel& label, CComponentManager* component)
{
    const std::unique_ptr<CComponentManager> copy = CloneComponentManager(component);
    AttribEditContext context;
    context.workingCopy = copy.get();
    context.connections = label.Connections();
    label.FindAllowDepended(component, context.referable);
    const std::unique_ptr<CAttribDialog> dialog = MakeAttribDialog(context);
    dialog->show();
    benchmark::DoNotOptimize(dialog->grab());
    dialog->reject();
}

void BM_TextDialogOf20Sources(benchmark::State& state)
{
    CLabelModel label;
    CComponentManager* text = label.AddText(5, 5);
    DataSourceList& sources = text->GetDataSourceList();
    sources.clear();
    for (int i = 0; i < 20; ++i) {
        sources.emplace_back(i % 2 == 0 ? DSKIND_SCREEN : DSKIND_SERIAL);
        if (ScreenStruct* screen = sources.back().Get<ScreenStruct>())
            WriteWideField(screen->String, QStringLiteral("part %1").arg(i));
    }
    text->PushAttrib();
    for (auto _ : state)
        OpenAndPaint(label, text);
}
BENCHMARK(BM_TextDialogOf20Sources)->Unit(benchmark::kMillisecond);

void BM_BarcodeDialog(benchmark::State& state)
{
    CLabelModel label;
    CComponentManager* barcode = label.AddBarcode(5, 5);
    for (auto _ : state)
        OpenAndPaint(label, barcode);
}
BENCHMARK(BM_BarcodeDialog)->Unit(benchmark::kMillisecond);

void BM_ChooseLargeJpeg(benchmark::State& state)
{
    QTemporaryDir home;
    qputenv("PELLANOR_HOME", home.path().toUtf8());
    FilePrompts prompts;
    prompts.path = QDir(home.path()).filePath(QStringLiteral("large.jpg"));
    QImage image(4000, 3000, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); x += 8)
            image.setPixel(x, y, qRgb(x % 256, y % 256, (x + y) % 256));
    image.save(prompts.path, "JPEG", 85);
    SetUiPrompts(&prompts);
    CLabelModel label;
    CComponentManager* picture = label.AddPicture(5, 5);
    const std::unique_ptr<CComponentManager> copy = CloneComponentManager(picture);
    AttribEditContext context;
    context.workingCopy = copy.get();
    CDlgImageAttrib dialog(context);
    dialog.show();
    for (auto _ : state)
        dialog.SourcePage()->ChooseLinkedButton()->click();
    SetUiPrompts(nullptr);
    qunsetenv("PELLANOR_HOME");
}
BENCHMARK(BM_ChooseLargeJpeg)->Unit(benchmark::kMillisecond);

// A double click in a label view up to the dialog painted, through the
// view's own attribute hook, for a text with 20 sources (0) and a barcode
// (1); the dialog answers Cancel once painted.
void BM_DoubleClickToPaintedDialog(benchmark::State& state)
{
    const LabelDialogHooks saved = LabelHooks();
    LabelHooks().editAttrib = [](AttribEditContext& context) {
        const std::unique_ptr<CAttribDialog> dialog = MakeAttribDialog(context);
        dialog->show();
        benchmark::DoNotOptimize(dialog->grab());
        return false;
    };
    CLabelView view;
    view.resize(800, 600);
    view.show();
    view.PlaceLabel(800, 600);
    view.WaitForFrames();
    CComponentManager* m = state.range(0) == 0 ? view.Model().AddText(20, 20, view.Scale())
                                               : view.Model().AddBarcode(20, 20, view.Scale());
    if (state.range(0) == 0) {
        DataSourceList& sources = m->GetDataSourceList();
        sources.clear();
        for (int i = 0; i < 20; ++i) {
            sources.emplace_back(i % 2 == 0 ? DSKIND_SCREEN : DSKIND_SERIAL);
            if (ScreenStruct* screen = sources.back().Get<ScreenStruct>())
                WriteWideField(screen->String, QStringLiteral("part %1").arg(i));
        }
        m->PushAttrib();
        view.Model().UpdateContent(m);
    }
    const QRectF frame = elemiq::QVZ_GetCrisisRectMm(m->Component());
    const QPoint at = view.LabelOffset()
        + QPoint(int(frame.center().x() * view.PixelsPerMmX()), int(frame.center().y() * view.PixelsPerMmY()));
    for (auto _ : state)
        view.DoubleClick(at);
    LabelHooks() = saved;
}
BENCHMARK(BM_DoubleClickToPaintedDialog)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
