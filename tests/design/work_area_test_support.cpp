/*
 * Surrounds each work area test with its own settings file, scripted prompts and empty dialog
 * hooks, and builds the views and labels the tests look at. SetUp replaces state shared by the
 * whole program and TearDown puts it back, so both must run for every test. FillLabel and
 * ComponentLefts go together: one places texts at known left edges, the other reads them back from
 * the engine.
 */
#include "work_area_test_support.h"

#include "config/config_store.h"
#include "platform/elemiq/elemiq.h"

#include <QCoreApplication>

using namespace pellanor;

namespace design_test {

void WorkAreaFixture::SetUp()
{
    ASSERT_TRUE(dir_.isValid());
    Cfg_Open(QStringLiteral("tester"), SettingsPath());
    SetUiPrompts(&prompts_);
    savedHooks_ = LabelHooks();
    LabelHooks() = {};
}

void WorkAreaFixture::TearDown()
{
    LabelHooks() = savedHooks_;
    SetUiPrompts(nullptr);
    Cfg_Close();
}

std::unique_ptr<CWorkAreaView> WorkAreaFixture::MakeWorkArea(QSize size)
{
    auto area = std::make_unique<CWorkAreaView>();
    area->resize(size);
    area->show();
    QCoreApplication::processEvents();
    return area;
}

void FillLabel(CLabelModel& label, float widthMm, float heightMm, int texts, float leftMm)
{
    // Holds the notices back until the function ends, so a listener gets one for the page, the
    // texts and the selection together.
    const CLabelModel::ChangeBatch batch(label);
    PageAttribBlock page = label.PageAttrib();
    page.LabelSizeWidth = page.PageSizeWidth = widthMm;
    page.LabelSizeHeight = page.PageSizeHeight = heightMm;
    label.SetPageAttrib(page);
    // With leftMm 2 and three texts the left edges are 2, 7 and 12.
    for (int i = 0; i < texts; ++i) {
        CComponentManager* text = label.AddText(leftMm + 5.0f * static_cast<float>(i), 3.0f);
        elemiq::QVZ_SetLeft(text->Component(), leftMm + 5.0f * static_cast<float>(i));
        text->PullAttrib();
    }
    label.ClearSelection();
}

std::vector<float> ComponentLefts(const CLabelModel& label)
{
    std::vector<float> lefts;
    for (CComponentManager* manager : label.Components())
        lefts.push_back(elemiq::QVZ_GetComponentLeft(manager->Component()));
    return lefts;
}

const PageAttribBlock& PageOf(const CLabelView* view)
{
    return view->Model().PageAttrib();
}

} // namespace design_test
