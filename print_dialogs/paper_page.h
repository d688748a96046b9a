#pragma once
// The paper tab of page setup (sheet size from presets or typed, resolution,
// orientation, 180-degree turn, print way) and the label shape page, which
// the dialog builds but never shows: it only rounds the corner radius.
#include "common/records/page_attrib_block.h"
#include "widgets/controls/property_host.h"

class CSpinEditEx;
class QCheckBox;
class QComboBox;
class QRadioButton;

class CDlgChildPage : public CPropertyPage {
    Q_OBJECT
public:
    explicit CDlgChildPage(QWidget* parent = nullptr);

    // The page record edited in place; set before Init.
    void SetPageAttrib(pellanor::PageAttribBlock* page) { m_page = page; }
    // Loads the controls from the record (each field runs its change rule).
    void Init();
    int IsApplyToAll() const { return m_applyToAll; }
    int IsTwoPartEdit() const { return m_twoPartEdit; }

    CSpinEditEx* WidthField() const { return m_width; }
    CSpinEditEx* HeightField() const { return m_height; }

signals:
    // The preview must be redrawn.
    void redraw();
    // The sheet changed: whole millimetres, fractions cut off.
    void pageSize(int width, int height);

private:
    void OnFieldChanged(int id);
    void OnSpinUp(int id);
    void OnSpinDown(int id);
    void OnLandscape();
    void OnPortrait();
    void OnPresetChosen(int index);
    void OnTwoPartClicked(bool ticked);
    void SetFieldText(CSpinEditEx* field, const QString& text);

    pellanor::PageAttribBlock* m_page = nullptr;
    CSpinEditEx* m_width;
    CSpinEditEx* m_height;
    QComboBox* m_presets;
    QComboBox* m_dpi;
    QComboBox* m_printWay;
    QRadioButton* m_portrait;
    QRadioButton* m_landscape;
    QCheckBox* m_rotate;
    QCheckBox* m_twoPart;
    QCheckBox* m_applyAll;
    int m_applyToAll = 0;
    int m_twoPartEdit = 0;
    int m_orientation = 0;
};

class CDlgChildShape : public CPropertyPage {
    Q_OBJECT
public:
    explicit CDlgChildShape(QWidget* parent = nullptr);
    void SetPageAttrib(pellanor::PageAttribBlock* page) { m_page = page; }
    // Shows Radius with one decimal, which stores it back cut to one decimal.
    void Init();

private:
    pellanor::PageAttribBlock* m_page = nullptr;
    CSpinEditEx* m_radius;
};
