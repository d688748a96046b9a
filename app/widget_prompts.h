#pragma once
// The program's prompts: message boxes and file dialogs over the outermost
// window of the active one, never over a dialog that may close and delete
// itself while they run. Every prompt is made on the heap, so that a window
// going under it (and taking it along) never frees what a caller still runs.
#include "model/ui_prompts.h"

namespace pellanor {

class WidgetPrompts final : public UiPrompts {
public:
    void ShowMessage(const QString& text) override;
    void ShowNotice(const QString& text, QObject* owner) override;
    bool AskYesNo(const QString& text, const QString& caption) override;
    Answer AskYesNoCancel(const QString& text, const QString& caption) override;
    QString ChooseOpenFile(const QString& caption, const QString& folder, const QString& filter) override;
    QString ChooseSaveFile(const QString& caption, const QString& suggestedPath, const QString& filter) override;
    QString ChooseSaveFileOfType(const QString& caption, const QStringList& filters, int* chosenFilter) override;
};

} // namespace pellanor
