/*
 * Keeps the installed prompts in an atomic pointer, with a logging fallback when it is null, and
 * the flag for a requested program end.
 */
#include "model/ui_prompts.h"

#include <QDebug>

#include <atomic>

namespace pellanor {

namespace {

class LogPrompts final : public UiPrompts {
public:
    void ShowMessage(const QString& text) override { qWarning().noquote() << text; }
};

LogPrompts g_logPrompts;
std::atomic<UiPrompts*> g_prompts { nullptr };
bool g_endRequested = false; // user-interface thread

} // namespace

bool ProgramEndRequested()
{
    return g_endRequested;
}

void SetProgramEndRequested(bool requested)
{
    g_endRequested = requested;
}

UiPrompts& Prompts()
{
    // Loaded once, so the null test and the dereference agree.
    UiPrompts* prompts = g_prompts.load();
    return prompts ? *prompts : g_logPrompts;
}

void SetUiPrompts(UiPrompts* prompts)
{
    g_prompts.store(prompts);
}

} // namespace pellanor
