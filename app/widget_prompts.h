#pragma once
// The program's prompts: message boxes and file dialogs over the outermost
// window of the active one, never over a dialog that may close and delete
// itself while they run. Every prompt is made on the heap, so that a window
// going under it (and taking it along) never frees what a caller still runs.
// Long work runs under a progress dialog while the windows stay drawn and
// answering.
#include "model/ui_prompts.h"

namespace pellanor {

class WidgetPrompts final : public UiPrompts {
public:
    // How long work given to RunCancellable runs before its progress dialog
    // shows, so that a quick one shows none.
    static constexpr int kProgressDelayMs = 400;
    explicit WidgetPrompts(int progressDelayMs = kProgressDelayMs) : progressDelayMs_(progressDelayMs) { }

    void ShowMessage(const QString& text) override;
    void ShowNotice(const QString& text, QObject* owner) override;
    bool AskYesNo(const QString& text, const QString& caption) override;
    Answer AskYesNoCancel(const QString& text, const QString& caption) override;
    QString ChooseOpenFile(const QString& caption, const QString& folder, const QString& filter) override;
    QString ChooseSaveFile(const QString& caption, const QString& suggestedPath, const QString& filter) override;
    QString ChooseSaveFileOfType(const QString& caption, const QStringList& filters, int* chosenFilter) override;
    // Runs work on a thread of its own while the event loop runs: at first
    // without user input, then (after the delay) under a modal progress
    // dialog with Cancel. Cancel, or closing the dialog as a request to end
    // the program does, sets the flag and waits for work to end.
    void RunCancellable(const QString& text, const std::function<void(const std::atomic<bool>& cancel)>& work) override;
    // True while work given to RunCancellable runs (user-interface thread).
    static bool LongWorkRunning();

private:
    int progressDelayMs_;
};

} // namespace pellanor
