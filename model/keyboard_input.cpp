/*
 * Asks the operator for a label's keyboard values and puts them back. AskKeyboardInput looks for
 * keyboard sources, takes the installed prompt and has it run AskOnThisThread, which collects the
 * items again, shows them and writes the answers into the sources. A KeyboardQuestionStop, whose
 * state is guarded by its mutex, lets another thread end the question.
 */
#include "model/keyboard_input.h"

#include "common/text/wide_field.h"
#include "model/label_model.h"
#include "platform/feedwel/feedwel.h"

#include <atomic>

namespace pellanor {

namespace {

std::atomic<KeyboardInputPrompt*> g_prompt { nullptr };
constexpr int kKeyboardContentMax = 1023;

int AskOnThisThread(CLabelModel& label, KeyboardInputPrompt& prompt, KeyboardQuestionStop& stop)
{
    std::vector<KeyboardInputItem> items = CollectKeyboardInput(label);
    if (items.empty())
        return 0;
    const bool confirmed = !stop.Cancelled() && prompt.AskUntilStopped(items, stop);
    if (confirmed) {
        std::size_t next = 0;
        for (CComponentManager* component : label.Components()) {
            DataSourceList& sources = component->GetDataSourceList();
            bool typed = false;
            for (std::size_t i = 0; i < sources.size() && next < items.size(); ++i) {
                KeyboardStruct* keyboard = sources[i].Get<KeyboardStruct>();
                if (!keyboard)
                    continue;
                // Items come in the order CollectKeyboardInput walked the label, so a running
                // index pairs them with the sources, while i counts sources of every kind. If the
                // first component has a serial number and then a keyboard source, item 0 goes to
                // source index 1.
                const QString value = items[next++].content.left(kKeyboardContentMax);
                WriteWideField(keyboard->Content, value);
                // Only this source's value: the manager's other sources keep
                // the state the data-source library stepped them to.
                DS_SetKeyboardContent(component->DataSourceHandle(), static_cast<int>(i), value);
                typed = true;
            }
            if (typed)
                label.UpdateContent(component);
        }
    }
    label.RefreshContents();
    return confirmed ? 1 : -1;
}

} // namespace

void KeyboardQuestionStop::Cancel()
{
    std::function<void()> close;
    {
        std::lock_guard lock(m_mutex);
        m_cancelled = true;
        close = std::move(m_close);
        m_close = {};
    }
    // Called after the lock is released, because closing code that calls Cancelled or WhileOpen
    // would lock the same non-recursive mutex again.
    if (close)
        close();
}

bool KeyboardQuestionStop::Cancelled() const
{
    std::lock_guard lock(m_mutex);
    return m_cancelled;
}

bool KeyboardQuestionStop::WhileOpen(std::function<void()> close)
{
    // One lock covers the test and the store, so a Cancel either comes first and is seen here or
    // finds the function to run.
    std::lock_guard lock(m_mutex);
    if (m_cancelled)
        return false;
    m_close = std::move(close);
    return true;
}

void SetKeyboardInputPrompt(KeyboardInputPrompt* prompt)
{
    g_prompt.store(prompt);
}

std::vector<KeyboardInputItem> CollectKeyboardInput(const CLabelModel& label)
{
    std::vector<KeyboardInputItem> items;
    for (CComponentManager* component : label.Components())
        for (const DataSource& source : component->DataSources())
            if (const KeyboardStruct* keyboard = source.Get<KeyboardStruct>())
                items.push_back({ ReadWideField(keyboard->Prompt), ReadWideField(keyboard->Content) });
    return items;
}

int AskKeyboardInput(CLabelModel& label, KeyboardQuestionStop* stop)
{
    // A label without keyboard sources asks nothing: no trip to the thread
    // that shows the question, which may be busy with other windows.
    if (CollectKeyboardInput(label).empty())
        return 0;
    KeyboardInputPrompt* prompt = g_prompt.load();
    if (!prompt)
        return kKeyboardInputUnavailable;
    // Used when the caller gives no stop. The lambda may refer to this local because RunQuestion
    // waits for the question to end.
    KeyboardQuestionStop never;
    KeyboardQuestionStop& watched = stop ? *stop : never;
    return prompt->RunQuestion([&label, prompt, &watched] { return AskOnThisThread(label, *prompt, watched); });
}

} // namespace pellanor
