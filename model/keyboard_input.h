#pragma once
// The question asked before each printed page: the operator types the values
// of the label's keyboard data sources. The window that asks is installed by
// the program at start-up; without one, a label with keyboard sources is not
// to be printed (its sample values are no typed values).
#include <QString>

#include <functional>
#include <mutex>
#include <vector>

namespace pellanor {

class CLabelModel;

// One keyboard source: its prompt and its value (pre-filled with the current
// one; the typed one after the question).
struct KeyboardInputItem {
    QString prompt;
    QString content;
};

// Ends a print job's questions early. The job cancels it when it ends by
// another way (a lost link, a stop, the program ending): its question that is
// open then closes as cancelled, and a later one is not shown.
class KeyboardQuestionStop {
public:
    // Any thread.
    void Cancel();
    bool Cancelled() const;
    // The open question's way to close itself as cancelled, run on the
    // cancelling thread when Cancel comes; false (and nothing kept) when
    // cancelled already. An empty function clears it as the question closes.
    bool WhileOpen(std::function<void()> close);

private:
    mutable std::mutex m_mutex;
    bool m_cancelled = false;
    std::function<void()> m_close;
};

class KeyboardInputPrompt {
public:
    virtual ~KeyboardInputPrompt() = default;
    // Shows the items and lets the operator type; true when the values are to
    // be printed (their contents then hold the typed values), false to stop.
    virtual bool Ask(std::vector<KeyboardInputItem>& items) = 0;
    // As Ask, closing as cancelled when stop is cancelled while it is open.
    // The default asks without watching stop.
    virtual bool AskUntilStopped(std::vector<KeyboardInputItem>& items, KeyboardQuestionStop& stop)
    {
        (void)stop;
        return Ask(items);
    }
    // Runs the whole question (reading the label, asking, writing and
    // refreshing it) where windows may be shown, and waits for it. The default
    // runs it on the calling thread.
    virtual int RunQuestion(const std::function<int()>& question) { return question(); }
};

// Installs the prompt (null: none); the caller keeps it alive while installed.
void SetKeyboardInputPrompt(KeyboardInputPrompt* prompt);

// The keyboard sources of the label: components in drawing order, then each
// component's sources in list order.
std::vector<KeyboardInputItem> CollectKeyboardInput(const CLabelModel& label);

// Asks for the values of the label's keyboard sources. 0 when the label has
// none (nothing asked, nothing refreshed); 1 after the operator confirmed:
// each value (at most 1023 characters) went into its source, in the
// component's own list and in its data-source manager, without touching the
// component's other sources (a serial number keeps its count); -1 when the
// operator cancelled (values unchanged). After a question the contents of
// every component are evaluated again. Without an installed prompt, a label
// with keyboard sources gives kKeyboardInputUnavailable and nothing changes.
// A question asked with a stop that is cancelled, before or while it is
// open, ends as cancelled.
inline constexpr int kKeyboardInputUnavailable = -2;
int AskKeyboardInput(CLabelModel& label, KeyboardQuestionStop* stop = nullptr);

} // namespace pellanor
