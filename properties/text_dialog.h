#pragma once
// CDlgTextAttrib: the dialog of a text component (layout style, data
// sources, position, general settings) with the post-processing panel at its
// right, which unfolds when the data-source page asks for it. It opens narrow
// on the data-source tab; OK checks nothing. CDlgChildTextStyle: the style
// radio buttons.
#include "properties/attrib_dialog_base.h"

#include <array>

class CDlgChildDataSource;
class CDlgChildMoreSet;
class CDlgChildNormal;
class CDlgChildPosition;
class QRadioButton;

class CDlgChildTextStyle : public CPropertyPage {
    Q_OBJECT
public:
    explicit CDlgChildTextStyle(QWidget* parent = nullptr);
    CDlgChildTextStyle* SetOwnerData(pellanor::TextStyleBlock* style);
    void Load() override;
    // The radio button of a style number (1 to 8), or null.
    QRadioButton* ButtonOfStyle(int style) const;

private:
    pellanor::TextStyleBlock* m_style = nullptr;
    // Styles 1 to 8 in order; 8 (arc) is never visible.
    std::array<QRadioButton*, 8> m_buttons {};
};

class CDlgTextAttrib : public CContentAttribDialog {
    Q_OBJECT
public:
    explicit CDlgTextAttrib(pellanor::AttribEditContext& context);

    CDlgChildTextStyle* TextStylePage() const { return m_stylePage; }

protected:
    void InitDialog() override;

private:
    CDlgChildTextStyle* m_stylePage = nullptr;
};
