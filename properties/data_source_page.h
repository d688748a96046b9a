#pragma once
// CDlgChildDataSource: the page of the text, barcode and RFID dialogs on which
// the user builds the ordered list of a component's data sources. It works
// in place on the list of the dialog's working copy of the component; records
// it adds belong to that list at once, records it deletes are freed at once.
//
// The list shows one row per source (its kind text) and a last "new source"
// row; choosing a kind on that row appends a source of the kind. Below the
// list the page shows the editing page of the selected source's kind. The
// selection is a row index only: after every add, delete, move or kind
// change the page hands the source now selected (or none) to its editing
// page and reports it (dataSourceSelected), so nobody keeps a source across
// a change of the list.
#include "common/records/db_connection_record.h"
#include "model/component_manager.h"
#include "properties/data_source_kind_pages.h"

#include <vector>

class CListCtrlAlwaysShowSelect;
class QComboBox;
class QPushButton;
class QStackedWidget;

class CDlgChildDataSource : public CPropertyPage {
    Q_OBJECT
public:
    explicit CDlgChildDataSource(QWidget* parent = nullptr);

    // What the host hands the page before its first show: the component being
    // edited (the host's working copy; not owned), the label's connections
    // (copied) and the components an object source may take content from.
    CDlgChildDataSource* SetOwnerData(pellanor::CComponentManager* manager);
    void SetAdoAccessorList(const std::vector<pellanor::DbConnectionRecord>& connections);
    void SetReferableComponents(const pellanor::ComponentManagerList& components);

    // Stores into the selected source: a fixed text (kind 7, or the cell text
    // of kind 16), a date format (kind 9) or a time format (kind 10).
    void SetScreenText(const QString& text);
    void SetDateFormat(const QString& entry);
    void SetTimeFormat(const QString& entry);

    // The selected source (null on the new-source row) and its row.
    pellanor::DataSource* SelectedSource() const;
    int SelectedRow() const { return m_row; }
    // The editing page now shown.
    CDataSourceKindPage* ShownPage() const;
    CDataSourceKindPage* PageOfKind(int kind) const;

    CListCtrlAlwaysShowSelect* List() const { return m_list; }
    QComboBox* KindCombo() const { return m_kinds; }
    QPushButton* DeleteButton() const { return m_delete; }
    QPushButton* UpButton() const { return m_up; }
    QPushButton* DownButton() const { return m_down; }
    QPushButton* MoreButton() const { return m_more; }

signals:
    // The side-panel button: open with the selected source, or close.
    void morePanelRequested(bool open, pellanor::DataSource* source);
    // The selected source after every change of the selection or the list.
    void dataSourceSelected(pellanor::DataSource* source);
    // The fixed-text edit received the focus.
    void editFocus(QWidget* edit);

protected:
    void showEvent(QShowEvent* event) override;

private:
    pellanor::DataSourceList* Sources() const;
    void FillList(int row);
    void OnRowSelected(int row);
    void OnKindChosen(int comboIndex);
    void ShowKindPage();
    void OnDelete();
    void OnMove(int step);
    void OnMore();

    pellanor::CComponentManager* m_manager = nullptr;
    std::vector<pellanor::DbConnectionRecord> m_connections;
    pellanor::ComponentManagerList m_referable;
    int m_row = -1;
    bool m_filled = false;

    CListCtrlAlwaysShowSelect* m_list;
    QComboBox* m_kinds;
    QPushButton* m_delete;
    QPushButton* m_up;
    QPushButton* m_down;
    QPushButton* m_more;
    QStackedWidget* m_pages;
    CDlgChildExtDbField* m_databasePage;
    CDlgChildKeyboardData* m_keyboardPage;
    CDlgChildScreenData* m_screenPage;
    CDlgChildSerialObject* m_serialPage;
    CDlgChildDate* m_datePage;
    CDlgChildTime* m_timePage;
    CDlgChildObject* m_objectPage;
    CDlgChildAiCode* m_aiPage;
    CDlgEmpty* m_emptyPage;
};

class CDlgChildMoreSet;

// Wires a data-source page to its host's post-processing panel as the text
// and barcode dialogs do: the page's side-panel button opens or closes the
// panel (the host widens or narrows, keeping its left and top), and the panel
// always edits the source selected on the page (none while closed).
void AttachMorePanel(CPropertyHost& host, CDlgChildDataSource& page, CDlgChildMoreSet& panel);
