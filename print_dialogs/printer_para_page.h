#pragma once
// The printer parameter page (paper type and gap, print method, cutter,
// speed, density, feed offset, print origin) that page setup and the print
// dialog both host, and the dialog that picks the database field driving the
// cutter.
#include "common/records/db_connection_record.h"
#include "common/records/page_attrib_block.h"
#include "widgets/controls/property_host.h"

#include <QDialog>

#include <vector>

class CSpinEditEx;
class QComboBox;
class QLabel;
class QPushButton;

using DbConnectionList = std::vector<pellanor::DbConnectionRecord>;

// What the printer parameter page needs of the dialog that hosts it.
class PageAttribHost {
public:
    virtual ~PageAttribHost() = default;
    // The host's page copy, which the page edits in place.
    virtual pellanor::PageAttribBlock* GetPageAttrib() = 0;
    // The cutter dialog has just closed over the page's list. A host that
    // takes the list at once (printing) does so here.
    virtual void OnCutterListChanged(const DbConnectionList& list) { (void)list; }
};

class CDlgChildPrinterPara : public CPropertyPage {
    Q_OBJECT
public:
    explicit CDlgChildPrinterPara(QWidget* parent = nullptr);

    // The host; set before Init.
    void SetHost(PageAttribHost* host) { m_host = host; }
    void Init();
    void SetAdoAccessorList(const DbConnectionList& list) { m_connections = list; }
    DbConnectionList GetAdoAccessorList() const { return m_connections; }

    CSpinEditEx* Field(int controlId) const;
    QComboBox* PaperType() const { return m_paperType; }
    QComboBox* PrintMethod() const { return m_printMethod; }
    QComboBox* Cutter() const { return m_cutter; }

private:
    pellanor::PageAttribBlock* Page() const { return m_host ? m_host->GetPageAttrib() : nullptr; }
    void OnFieldChanged(int id);
    void OnSpin(int id, int direction);
    void OnPaperType(int index);
    void OnCutter(int index);

    PageAttribHost* m_host = nullptr;
    CSpinEditEx* m_gap;
    CSpinEditEx* m_density;
    CSpinEditEx* m_offset;
    CSpinEditEx* m_speed;
    CSpinEditEx* m_originX;
    CSpinEditEx* m_originY;
    CSpinEditEx* m_cutterCount;
    QComboBox* m_paperType;
    QComboBox* m_printMethod;
    QComboBox* m_cutter;
    DbConnectionList m_connections;
};

class CDlgCutwithAdo : public QDialog {
    Q_OBJECT
public:
    explicit CDlgCutwithAdo(QWidget* parent = nullptr);

    // The list the dialog edits (kept by the caller); set before Init.
    void SetOwnerData(DbConnectionList* list) { m_list = list; }
    DbConnectionList* GetAdoAccessorList() const { return m_list; }
    // Fills the lists: every connection, the last one chosen, and its fields.
    void Init();

    QComboBox* Databases() const { return m_databases; }
    QComboBox* Fields() const { return m_fields; }

    // Shown only for a connection without records.
    QLabel* UnreadMessage() const { return m_unread; }
    QPushButton* ReadAgainButton() const { return m_readAgain; }

private:
    // The handle of the first connection of the chosen name; 0 for none.
    int ChosenHandle() const;
    void OnDatabaseChosen();
    void OnFieldChosen();
    // Reads the chosen connection again under the reading dialog.
    void ReadAgain();

    DbConnectionList* m_list = nullptr;
    QComboBox* m_databases;
    QComboBox* m_fields;
    QLabel* m_unread;
    QPushButton* m_readAgain;
};
