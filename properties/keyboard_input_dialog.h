#pragma once
// The print-time question for keyboard data sources: CDlgInputKeyboardData,
// with a scrolling form (CDlgChildPrintTip) of one prompt and one edit per
// source, and the prompt that the program installs for the model's
// AskKeyboardInput. Called from any thread, the whole question runs on the
// user-interface thread while the caller waits.
#include "model/keyboard_input.h"

#include <QDialog>
#include <QScrollArea>

#include <memory>
#include <vector>

class QLineEdit;
class QPushButton;

// The form: rows of a prompt and an edit pre-filled with the value, all of it
// selected; the last edit has the focus.
class CDlgChildPrintTip : public QScrollArea {
    Q_OBJECT
public:
    explicit CDlgChildPrintTip(QWidget* parent = nullptr);
    void BuildRows(const std::vector<pellanor::KeyboardInputItem>& items);
    // The edits' texts, one per item.
    std::vector<QString> ReadBack() const;
    const std::vector<QLineEdit*>& Edits() const { return m_edits; }

signals:
    // Enter in one of the edits.
    void entered();

private:
    std::vector<QLineEdit*> m_edits;
};

class CDlgInputKeyboardData : public QDialog {
    Q_OBJECT
public:
    explicit CDlgInputKeyboardData(QWidget* parent = nullptr);
    // Copies the items and builds the form's rows.
    void SetItems(const std::vector<pellanor::KeyboardInputItem>& items);
    // The items with the values typed (after "打印").
    const std::vector<pellanor::KeyboardInputItem>& Items() const { return m_items; }
    CDlgChildPrintTip* Form() const { return m_form; }

    void accept() override;

private:
    std::vector<pellanor::KeyboardInputItem> m_items;
    CDlgChildPrintTip* m_form;
    QPushButton* m_print;
};

// Installs (and, for null, removes) the dialog as the model's keyboard prompt.
// Call on the user-interface thread after the application object exists.
void InstallKeyboardInputDialog(bool install = true);
