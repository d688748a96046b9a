#pragma once
// The layout tab of page setup: rows and columns of label cells on one sheet,
// the sheet's margins and the gaps between cells. What the user does not set
// is recalculated so that cells, gaps and margins fill the sheet.
#include "common/records/page_attrib_block.h"
#include "widgets/controls/property_host.h"

#include <array>

class CSpinEditEx;
class QCheckBox;
class QGroupBox;

class CDlgChildPageLayout : public CPropertyPage {
    Q_OBJECT
public:
    explicit CDlgChildPageLayout(QWidget* parent = nullptr);

    void SetOwnerExtra(pellanor::PageAttribBlock* page) { m_page = page; }
    // Recalculates the layout for a change (a pellanor::LayoutChange), reloads
    // the fields and asks for a redraw.
    void Recalculate(int change);
    // The fields from the record; on show.
    void LoadFields();
    void UpdateEnabling();
    void Load() override;

    CSpinEditEx* Field(int controlId) const;
    QGroupBox* GapGroup() const { return m_gapGroup; }
    QCheckBox* GapByHand() const { return m_gapByHand; }

signals:
    void redraw();

private:
    struct FieldSpec;
    void OnFieldChanged(int id);
    void LoadFields(bool keepMatching);
    void StepField(int id, int delta);
    void OnGapByHand(bool ticked);
    float* RecordField(int id) const;

    pellanor::PageAttribBlock* m_page = nullptr;
    std::array<CSpinEditEx*, 10> m_fields {};
    QGroupBox* m_gapGroup;
    QGroupBox* m_cellGroup;
    QCheckBox* m_sizeByHand;
    QCheckBox* m_gapByHand;
    QCheckBox* m_individual;
    int m_autoSize = 1;
    int m_autoGap = 1;
    int m_ready = 0;
};
