#pragma once
// CDlgChildNormal: the page of every attribute dialog with the settings all
// components share: the object name, and how a text or barcode goes into a
// print template as a variable (kind, date offsets, UTF-8, number, linked,
// printed as a printer command, split), and a text's reverse flag. Every
// change goes into the working copy at once through the manager's
// operations; kinds that keep the base operations show 0 or nothing and keep
// no change.
#include "model/component_manager.h"
#include "properties/attrib_dialog_base.h"

class CSpinEditEx;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QRadioButton;

class CDlgChildNormal : public CPropertyPage {
    Q_OBJECT
public:
    // The dialog the page sits in decides which controls it offers.
    explicit CDlgChildNormal(AttribHostKind host, QWidget* parent = nullptr);

    CDlgChildNormal* SetOwnerData(pellanor::CComponentManager* manager);
    // 1 while a print template is edited.
    CDlgChildNormal* SetOwnerExtra(int printTemplate);
    // Above 0 offers the print-as-command box.
    void SetHostMode(int mode) { m_hostMode = mode; }
    // The text style record whose reverse flag box 1038 shows and writes.
    void SetReverseTarget(pellanor::TextStyleBlock* style);

    void Load() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void InitOnce();
    void OnPrintVariantClicked(bool checked);
    void OnCutVarClicked(bool checked);
    void OnKindClicked(int kind);
    void OnDirectionChosen(int item);
    void OnSpinStep(int id, int step);
    void OnSpinChanged(int id);
    void StoreNumber(int id, int value);
    void EnableOffsets(bool enable);
    void EnableSplitInputs(bool enable);

    const AttribHostKind m_host;
    pellanor::CComponentManager* m_manager = nullptr;
    int m_printTemplate = 0;
    int m_hostMode = -1;
    pellanor::TextStyleBlock* m_reverseTarget = nullptr;
    bool m_initialised = false;

    QLineEdit* m_name;
    QCheckBox* m_printed;
    QCheckBox* m_printVariant;
    QCheckBox* m_printAsCommand;
    QCheckBox* m_reverse;
    CSpinEditEx* m_order;
    QCheckBox* m_linked;
    QCheckBox* m_utf8;
    QRadioButton* m_kindRegular;
    QRadioButton* m_kindDate;
    QRadioButton* m_kindTime;
    QComboBox* m_direction;
    CSpinEditEx* m_year;
    CSpinEditEx* m_month;
    CSpinEditEx* m_day;
    QCheckBox* m_split;
    QWidget* m_startCaption;
    QWidget* m_lengthCaption;
    CSpinEditEx* m_start;
    CSpinEditEx* m_length;
};
