#pragma once
// The database settings of a label (CDlgDbSetting): its connections in a tree
// grouped by kind, adding one with the connection wizard, deleting one, and
// the record counter of the chosen connection (CDlgDbPrintSetting).
//
// The dialog edits a copy of the label's list; only OK hands it back.
// Connections added and then dropped (deleted, or the dialog cancelled) are
// released at once; deleted connections of the label are released when OK
// hands the list back.
#include "common/records/db_connection_record.h"

#include <QDialog>
#include <QWidget>

#include <set>
#include <vector>

class CSpinEditEx;
class QCheckBox;
class QComboBox;
class QPushButton;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace pellanor {

class CLabelModel;

// The record counter of one connection: every change is written into the
// record at once.
class CDlgDbPrintSetting : public QWidget {
    Q_OBJECT
public:
    explicit CDlgDbPrintSetting(QWidget* parent = nullptr);
    // The record edited from now on (none: the controls write nothing); the
    // fields are loaded from it.
    void SetRecord(DbConnectionRecord* record);
    DbConnectionRecord* Record() const { return m_record; }
    CSpinEditEx* Field(int id) const;
    QComboBox* Direction() const { return m_direction; }
    QCheckBox* AutoReset() const { return m_autoReset; }
    void Load();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void OnFieldChanged(int id);
    std::int32_t* Member(int id) const;

    DbConnectionRecord* m_record = nullptr;
    std::vector<CSpinEditEx*> m_fields;
    QComboBox* m_direction;
    QCheckBox* m_autoReset;
    bool m_loading = false;
};

class CDlgDbSetting : public QDialog {
    Q_OBJECT
public:
    // What a tree item stands for (Qt::UserRole); the record index is in
    // Qt::UserRole + 1.
    enum ItemKind { kRootItem = 1, kTypeItem, kDatabaseItem, kTableItem };

    explicit CDlgDbSetting(QWidget* parent = nullptr);
    // The list edited; the connections it holds when the dialog is first
    // shown are the label's (never released here).
    std::vector<DbConnectionRecord>& GetAdoAccessorList() { return m_list; }

    QTreeWidget* Tree() const { return m_tree; }
    QPushButton* AddButton() const { return m_add; }
    QPushButton* DeleteButton() const { return m_delete; }
    CDlgDbPrintSetting* CounterPage() const { return m_counter; }

    // Runs the connection wizard and appends what it makes.
    void AddConnection();
    // Deletes the connection of the selected item.
    void DeleteSelected();
    // The tree again from the list, the item of record select chosen (-1:
    // the root).
    void BuildTree(int select = -1);

    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void OnSelectionChanged();
    void ReleaseAdded();

    std::vector<DbConnectionRecord> m_list;
    std::set<std::int32_t> m_labelHandles; // the label's, taken at the first show
    bool m_shown = false;
    QTreeWidget* m_tree;
    QPushButton* m_add;
    QPushButton* m_delete;
    QTabWidget* m_tabs;
    CDlgDbPrintSetting* m_counter;
};

// The database settings of a label: on OK the label's connections become the
// dialog's (marking the label modified when they changed); after OK or Cancel
// every connection is described to the database library again, brought to
// its current record, and every content evaluated again. True for OK.
bool EditDatabaseSettings(CLabelModel& label, QWidget* parent);

} // namespace pellanor
