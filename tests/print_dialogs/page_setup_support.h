#pragma once
// Shared by the page setup tests and screenshots: a plain page record, an
// opened dialog, recorded prompts, and the small steps a user takes.
#include "common/records/page_attrib_block.h"
#include "model/ui_prompts.h"
#include "print_dialogs/page_setting_dialog.h"

#include <QStringList>

#include <memory>

class CSpinEditEx;
class QAbstractButton;
class QComboBox;

// A one-cell sheet of width x height mm, portrait, 203 DPI.
pellanor::PageAttribBlock PlainPage(float width, float height);

// The dialog over page, its pages loaded (not shown).
std::unique_ptr<CDlgPageSetting> OpenDialog(const pellanor::PageAttribBlock& page,
    const pellanor::PagePictureSet& pictures = {}, const DbConnectionList& connections = {});

// Records messages and answers file choosers with the next queued path.
class RecordingPrompts final : public pellanor::UiPrompts {
public:
    RecordingPrompts() { pellanor::SetUiPrompts(this); }
    ~RecordingPrompts() override { pellanor::SetUiPrompts(nullptr); }
    void ShowMessage(const QString& text) override { shown.append(text); }
    QString ChooseOpenFile(const QString& caption, const QString& folder, const QString& filter) override;
    QStringList shown;
    QStringList paths;
    QStringList folders;
    QStringList filters;
};

// Replaces a field's text as typing does (select all, type).
void Type(CSpinEditEx* field, const QString& text);
// Clicks a field's up or down arrow.
void ClickUp(CSpinEditEx* field);
void ClickDown(CSpinEditEx* field);
// Chooses an entry of a drop-down list as the user does.
void Choose(QComboBox* list, int index);
// Clicks a check box or radio button on its box (not the middle of its row).
void ClickBox(QAbstractButton* button);
bool InputEnabled(CSpinEditEx* field);
QString TextOf(CSpinEditEx* field);
