#pragma once
// The one seam through which library code shows a message to the user. The
// program installs an implementation that opens message boxes; tests install
// one that records what was shown. Without one, messages go to the log.
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

class QObject;

namespace pellanor {

class UiPrompts {
public:
    virtual ~UiPrompts() = default;
    // An information or error message with an OK button.
    virtual void ShowMessage(const QString& text) = 0;
    // An information message that does not wait for its OK: the call returns
    // at once and the message stays up over owner (a window; null: over no
    // window) until the user closes it, or owner goes. For messages shown
    // from a job's end, a timer or a callback, where the window that shows
    // them may close while they are up.
    virtual void ShowNotice(const QString& text, QObject* owner)
    {
        (void)owner;
        ShowMessage(text);
    }
    // A question with Yes and No buttons; true for Yes. Without a user to ask,
    // the answer is No.
    virtual bool AskYesNo(const QString& text, const QString& caption)
    {
        ShowMessage(caption + QStringLiteral(": ") + text);
        return false;
    }
    enum class Answer { Yes, No, Cancel };
    // A question with Yes, No and Cancel. Without a user to ask, Cancel, so
    // that nothing is lost.
    virtual Answer AskYesNoCancel(const QString& text, const QString& caption)
    {
        ShowMessage(caption + QStringLiteral(": ") + text);
        return Answer::Cancel;
    }
    // Runs work and returns once it has ended. The program runs it on a
    // thread of its own and keeps its windows drawn and answering meanwhile,
    // showing text with a Cancel button when it takes a while; Cancel (and a
    // request to end the program) sets the flag work is given, which work
    // heeds by ending soon. Without a user, work runs here and is never
    // cancelled.
    virtual void RunCancellable(const QString& text, const std::function<void(const std::atomic<bool>& cancel)>& work)
    {
        (void)text;
        const std::atomic<bool> never { false };
        work(never);
    }
    // File choosers: the chosen path, or an empty text when cancelled (always
    // without a user). filter is in the form "Label files (*.pvb *.pvx)".
    virtual QString ChooseOpenFile(const QString& caption, const QString& folder, const QString& filter)
    {
        (void)caption, (void)folder, (void)filter;
        return {};
    }
    virtual QString ChooseSaveFile(const QString& caption, const QString& suggestedPath, const QString& filter)
    {
        (void)caption, (void)suggestedPath, (void)filter;
        return {};
    }
    // A save-file chooser offering several filters, the first one chosen at
    // first; it does not ask about an existing file itself. The chosen path
    // (empty when cancelled) and, in *chosenFilter, the index of the filter
    // the user chose.
    virtual QString ChooseSaveFileOfType(const QString& caption, const QStringList& filters, int* chosenFilter)
    {
        if (chosenFilter)
            *chosenFilter = 0;
        return ChooseSaveFile(caption, {}, filters.join(QStringLiteral(";;")));
    }
};

// True while the program closes its windows because it was asked to end (a
// termination signal, the main window's close box while records load),
// until it ends or a Cancel keeps it running: a file whose reading that
// request cancelled does not open. The program sets it.
bool ProgramEndRequested();
void SetProgramEndRequested(bool requested);

// The prompts in use (never null).
UiPrompts& Prompts();
// Installs prompts (null restores the log-only default); the caller keeps
// ownership and keeps them alive while installed.
void SetUiPrompts(UiPrompts* prompts);

} // namespace pellanor
