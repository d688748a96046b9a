#pragma once
// CDlgChildMoreSet: the side panel in which the user edits the
// post-processing settings of the selected data source (case, prefix and
// suffix; spaces, cut and keep; maximum and minimum length). Four tabs as flat
// buttons in two rows over the pages: tab 0 Normal, 3 Trim, 4 Max, 5 Min
// (tabs 1 and 2 would have no page, so they are not offered). Every change is stored in the record at once; a
// panel without a record stores nothing.
#include "common/records/data_source_record.h"
#include "widgets/controls/property_host.h"

class CSpinEditEx;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QStackedWidget;

// The base of the four pages: the record edited (not owned).
class CDlgChildDSPage : public CPropertyPage {
    Q_OBJECT
public:
    using CPropertyPage::CPropertyPage;
    // Keeps the record and, once the page is built, loads its controls from it.
    void LoadRecord(pellanor::DataSourceRecord* record);
    void Load() override;

protected:
    virtual void LoadControls(const pellanor::DataSourceRecord& record) = 0;
    pellanor::DataSourceRecord* Editable() const { return m_loading ? nullptr : m_record; }

private:
    pellanor::DataSourceRecord* m_record = nullptr;
    bool m_loading = false;
};

class CDlgChildDSNormal : public CDlgChildDSPage {
    Q_OBJECT
public:
    explicit CDlgChildDSNormal(QWidget* parent = nullptr);

protected:
    void LoadControls(const pellanor::DataSourceRecord& record) override;

private:
    QCheckBox* m_upper;
    QCheckBox* m_lower;
    QLineEdit* m_prefix;
    QLineEdit* m_suffix;
};

class CDlgChildDSTrim : public CDlgChildDSPage {
    Q_OBJECT
public:
    explicit CDlgChildDSTrim(QWidget* parent = nullptr);

protected:
    void LoadControls(const pellanor::DataSourceRecord& record) override;

private:
    struct Row {
        QCheckBox* box;
        int32_t pellanor::DataSourceRecord::*flag;
        QLineEdit* count;
        int32_t pellanor::DataSourceRecord::*value;
    };
    std::vector<Row> m_rows;
    QCheckBox* m_trimLeft;
    QCheckBox* m_trimRight;
};

// The maximum (Max) and minimum (Min) length pages share their layout.
class CDlgChildDSLimit : public CDlgChildDSPage {
    Q_OBJECT
protected:
    CDlgChildDSLimit(bool minimum, QWidget* parent);
    void LoadControls(const pellanor::DataSourceRecord& record) override;

private:
    const bool m_minimum;
    QCheckBox* m_enable;
    CSpinEditEx* m_capacity;
    QComboBox* m_mode;
    QLineEdit* m_fill = nullptr;
};

class CDlgChildDSMaxLimit : public CDlgChildDSLimit {
    Q_OBJECT
public:
    explicit CDlgChildDSMaxLimit(QWidget* parent = nullptr) : CDlgChildDSLimit(false, parent) { }
};

class CDlgChildDSMinLimit : public CDlgChildDSLimit {
    Q_OBJECT
public:
    explicit CDlgChildDSMinLimit(QWidget* parent = nullptr) : CDlgChildDSLimit(true, parent) { }
};

class CDlgChildMoreSet : public QWidget {
    Q_OBJECT
public:
    explicit CDlgChildMoreSet(QWidget* parent = nullptr);

    // Hands every page the record (or none); the page of the selected tab
    // shows it at once.
    void SetRecord(pellanor::DataSourceRecord* record);
    pellanor::DataSourceRecord* Record() const { return m_record; }
    // Shows the page of tab 0, 3, 4 or 5; any other number changes nothing.
    void SelectTab(int index);
    int CurrentTab() const;
    CDlgChildDSPage* ShownPage() const;

private:
    pellanor::DataSourceRecord* m_record = nullptr;
    QButtonGroup* m_tabs;
    QStackedWidget* m_stack;
    CDlgChildDSPage* m_pages[6] = {};
};
