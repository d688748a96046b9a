#pragma once
// Helpers of the work area tests: prompts that answer as a test scripts
// them, a fixture with its own settings file and dialog hooks, and labels
// with something on them.
#include "design/dialog_hooks.h"
#include "design/label_view.h"
#include "design/work_area_view.h"
#include "model/ui_prompts.h"

#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>
#include <ostream>

inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace design_test {

class ScriptedPrompts final : public pellanor::UiPrompts {
public:
    void ShowMessage(const QString& text) override { shown.append(text); }
    bool AskYesNo(const QString& text, const QString& caption) override
    {
        questions.append(caption + QLatin1Char('|') + text);
        return replace;
    }
    Answer AskYesNoCancel(const QString& text, const QString& caption) override
    {
        questions.append(caption + QLatin1Char('|') + text);
        return closeAnswer;
    }
    QString ChooseSaveFile(const QString&, const QString&, const QString& filter) override
    {
        singleSaveFilters.append(filter);
        return singleSavePaths.isEmpty() ? QString() : singleSavePaths.takeFirst();
    }
    QString ChooseSaveFileOfType(const QString&, const QStringList& filters, int* chosenFilter) override
    {
        offeredFilters = filters;
        ++saveDialogs;
        *chosenFilter = saveFilter;
        return savePath;
    }

    QStringList shown;
    QStringList questions;
    bool replace = false;
    Answer closeAnswer = Answer::Cancel;
    // The work area's save dialog: what it offered and what it answers.
    QStringList offeredFilters;
    int saveDialogs = 0;
    QString savePath; // empty: cancelled
    int saveFilter = 0;
    // The single-label save dialog.
    QStringList singleSaveFilters;
    QStringList singleSavePaths;
};

// A test with its own settings file, scripted prompts and empty dialog hooks
// (restored afterwards).
class WorkAreaFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A shown work area of the given size (it lays itself out).
    std::unique_ptr<pellanor::CWorkAreaView> MakeWorkArea(QSize size = { 1000, 700 });
    QString PathIn(const QString& name) const { return dir_.filePath(name); }
    QString SettingsPath() const { return PathIn(QStringLiteral("Pellanor.xml")); }

    QTemporaryDir dir_;
    ScriptedPrompts prompts_;

private:
    pellanor::LabelDialogHooks savedHooks_;
};

// Gives a label a page of the given size and count texts placed 5 mm apart,
// the first at leftMm.
void FillLabel(pellanor::CLabelModel& label, float widthMm, float heightMm, int texts, float leftMm = 2.0f);
// The left edges of a label's components in millimetres, in list order.
std::vector<float> ComponentLefts(const pellanor::CLabelModel& label);
// The page record of a label view.
const pellanor::PageAttribBlock& PageOf(const pellanor::CLabelView* view);

} // namespace design_test
