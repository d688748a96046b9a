#pragma once
// CDlgRfidAttrib: the dialog of an RFID component: whether its content is
// shown on the label, its data sources, and the position and general pages
// (which an RFID component keeps nothing of). It holds the post-processing
// panel like the text dialog but never unfolds it. Enter and Escape in any
// page are OK and Cancel.
#include "properties/attrib_dialog_base.h"

class CDlgChildDataSource;
class CDlgChildMoreSet;
class CDlgChildNormal;
class CDlgChildPosition;
class QCheckBox;

class CDlgChildRfid : public CPropertyPage {
    Q_OBJECT
public:
    explicit CDlgChildRfid(pellanor::CComponentManager* manager, QWidget* parent = nullptr);
    QCheckBox* ShowContentBox() const { return m_showContent; }

private:
    pellanor::CComponentManager* m_manager;
    QCheckBox* m_showContent;
};

class CDlgRfidAttrib : public CContentAttribDialog {
    Q_OBJECT
public:
    explicit CDlgRfidAttrib(pellanor::AttribEditContext& context);

    CDlgChildRfid* RfidPage() const { return m_rfidPage; }

protected:
    void InitDialog() override;

private:
    CDlgChildRfid* m_rfidPage = nullptr;
};
