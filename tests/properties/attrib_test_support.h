#pragma once
// What the attribute dialog tests share: a label with one component of a
// kind, the working copy the label view would hand a dialog, the label
// view's copy-back with its undo step, prompts that record what was shown,
// and small helpers to find and type into the dialogs' controls.
#include "model/attrib_edit.h"
#include "model/component_factory.h"
#include "model/label_model.h"
#include "model/label_undo.h"
#include "model/ui_prompts.h"
#include "properties/attrib_dialog_base.h"
#include "widgets/controls/edit_ex.h"
#include "widgets/controls/spin_edit_ex.h"

#include <QApplication>
#include <QByteArray>
#include <QLineEdit>
#include <QStringList>
#include <QTest>

#include <algorithm>
#include <cstring>
#include <memory>

namespace attrib_test {

// Prompts that record messages and answer file questions with nextFile.
class RecordingPrompts final : public pellanor::UiPrompts {
public:
    void ShowMessage(const QString& text) override { shown.append(text); }
    QString ChooseOpenFile(const QString&, const QString& folder, const QString&) override
    {
        folders.append(folder);
        return nextFile;
    }
    QStringList shown;
    QStringList folders;
    QString nextFile;
};

// Installs recording prompts for its lifetime.
struct PromptScope {
    PromptScope() { pellanor::SetUiPrompts(&prompts); }
    ~PromptScope() { pellanor::SetUiPrompts(nullptr); }
    RecordingPrompts prompts;
};

// Every byte a component keeps: record, sources with their sub-records, and
// a picture's source block and image.
inline QByteArray ManagerBytes(pellanor::CComponentManager& manager)
{
    using namespace pellanor;
    QByteArray bytes;
    auto append = [&bytes](const void* data, std::size_t size) {
        bytes.append(static_cast<const char*>(data), static_cast<qsizetype>(size));
    };
    VisitManager(manager,
        ManagerVisitor { [&](CPictureManager& m) {
                            if (m.Attrib())
                                append(m.Attrib(), sizeof *m.Attrib());
                            PictureSourceBlock source = m.Source();
                            source.Data = 0;
                            source.DatabaseSlot = 0;
                            append(&source, sizeof source);
                            append(m.Image().data(), m.Image().size());
                        },
            [&](auto& m) {
                if constexpr (requires { m.Attrib(); })
                    if (m.Attrib())
                        append(m.Attrib(), sizeof *m.Attrib());
            } });
    for (const DataSource& source : manager.DataSources()) {
        DataSourceRecord record = source.Record();
        append(&record, sizeof record);
        const auto sub = source.SubRecordBytes();
        append(sub.data(), sub.size());
    }
    return bytes;
}

// The working copy the label view hands a dialog.
inline std::unique_ptr<pellanor::CComponentManager> WorkingCopyOf(pellanor::CComponentManager* live)
{
    using namespace pellanor;
    if (live->Kind() == KIND_RFID) {
        auto copy = std::make_unique<CRfidManager>();
        CopyRfidManager(copy.get(), static_cast<CRfidManager*>(live));
        return copy;
    }
    return CloneComponentManager(live);
}

// One component of a label being edited in its dialog, with the label view's
// part around the dialog: the working copy before, the copy-back after OK.
struct Edit {
    explicit Edit(pellanor::ComponentKind kind)
    {
        live = label.AddComponentOfKind(kind);
        live->PullAttrib();
        Reset();
    }
    // A new working copy of the live component.
    void Reset()
    {
        copy = WorkingCopyOf(live);
        context.workingCopy = copy.get();
        context.connections = label.Connections();
        context.referable.clear();
        label.FindAllowDepended(live, context.referable);
    }
    // What the label view does on OK: one undo step holding the state before
    // and after, the copy applied and evaluated.
    void CopyBack()
    {
        using namespace pellanor;
        CLabelUndo::Operation operation(undo);
        undo.PushUndo(live, UNDO_ATTRIBUTES);
        if (live->Kind() == KIND_RFID)
            CopyRfidManager(static_cast<CRfidManager*>(live), static_cast<CRfidManager*>(copy.get()));
        else
            CopyComponentManager(live, copy.get());
        label.LinkObjectSources(live);
        label.BindDatabaseSources(live);
        label.UpdateContent(live);
        undo.AddUndoResult({ live });
        label.ComponentEdited(live);
    }
    QByteArray Bytes()
    {
        live->PullAttrib();
        return ManagerBytes(*live);
    }

    pellanor::CLabelModel label;
    pellanor::CLabelUndo undo { label };
    pellanor::CComponentManager* live = nullptr;
    std::unique_ptr<pellanor::CComponentManager> copy;
    pellanor::AttribEditContext context;
};

// The control of id inside root (a page or a dialog).
template <class T = QWidget>
T* Control(QWidget* root, int id)
{
    return root ? root->findChild<T*>(QStringLiteral("idc_%1").arg(id)) : nullptr;
}

// Types text into a number field as the user would: everything selected,
// then the keys.
inline void TypeInto(CSpinEditEx* field, const QString& text)
{
    auto* edit = field->findChild<QLineEdit*>(QStringLiteral("idc_1002"));
    edit->setFocus();
    edit->selectAll();
    if (text.isEmpty())
        QTest::keyClick(edit, Qt::Key_Backspace);
    else
        QTest::keyClicks(edit, text);
}

// A click where a check box or radio button takes it: on its indicator, at
// the left (a wide button's middle may lie past its text).
inline void Click(QWidget* button)
{
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(std::min(6, button->width() / 2), button->height() / 2));
}

inline QString FieldText(QWidget* root, int id)
{
    auto* field = Control<CSpinEditEx>(root, id);
    return field ? field->GetText() : QStringLiteral("<missing>");
}

// Shows a dialog (building its pages) and lets the events run.
inline void Open(QDialog& dialog)
{
    dialog.show();
    QApplication::processEvents();
}

} // namespace attrib_test
