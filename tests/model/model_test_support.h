#pragma once
// Shared helpers of the label model tests: data sources made as the property
// pages make them, contents read back from the engine.
#include "model/label_model.h"
#include "model/ui_prompts.h"

#include <QColor>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <ostream>

inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace model_test {

pellanor::DataSource ScreenSource(const QString& text);
// A serial counting up by one from first, changing every changeEvery labels.
pellanor::DataSource SerialSource(const QString& first, int changeEvery = 1);
pellanor::DataSource DateSource(const QString& format);
pellanor::DataSource TimeSource(const QString& format);
pellanor::DataSource ObjectSource(const QString& componentName);
pellanor::DataSource DatabaseSource(const QString& alias, const QString& field);
// A source of every kind from 7 to 16, each with something in its sub-record.
pellanor::DataSourceList EveryKindOfSource();

// Replaces the component's sources and hands them to its data-source manager.
void SetSources(pellanor::CComponentManager* m, pellanor::DataSourceList sources);
// The engine's content of a component.
QString Content(pellanor::CComponentManager* m);
// The link of the first object source of a component (0 without one).
std::uint32_t FirstObjectLink(pellanor::CComponentManager* m);

// Changes a label's page record or print settings through the model's
// setters: edit(record).
template <class Edit>
void EditPage(pellanor::CLabelModel& label, Edit edit)
{
    pellanor::PageAttribBlock page = label.PageAttrib();
    edit(page);
    label.SetPageAttrib(page);
}
template <class Edit>
void EditPrintSettings(pellanor::CLabelModel& label, Edit edit)
{
    pellanor::PrintSettingsBlock settings = label.PrintSettings();
    edit(settings);
    label.SetPrintSettings(settings);
}

// The bytes of a PNG image of one colour.
std::vector<std::uint8_t> PngBytes(int width, int height, QColor colour = Qt::darkGreen);

// Prompts that record what was shown and asked; questions get `answer`.
class RecordingPrompts final : public pellanor::UiPrompts {
public:
    void ShowMessage(const QString& text) override { shown.append(text); }
    bool AskYesNo(const QString& text, const QString& caption) override
    {
        questions.append(caption + QLatin1Char('|') + text);
        return answer;
    }
    // Runs long work at once, cancelled from the start when cancelWork is set.
    void RunCancellable(const QString& text, const std::function<void(const std::atomic<bool>&)>& work) override
    {
        waits.append(text);
        const std::atomic<bool> cancel { cancelWork };
        work(cancel);
    }
    QStringList shown;
    QStringList questions;
    QStringList waits; // the texts of the work run under RunCancellable
    bool answer = false;
    bool cancelWork = false;
};

// A test of labels and their files: recording prompts installed, a fixed
// clock for date and time sources, and no engine component left behind.
class LabelFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    RecordingPrompts prompts_;

private:
    int componentsBefore_ = 0;
};

} // namespace model_test
