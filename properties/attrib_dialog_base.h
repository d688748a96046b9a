#pragma once
// What the seven attribute dialogs share: the kind of dialog a page sits in
// (pages that look different per dialog are told it, never guess it), the
// dialog base that builds its pages just before it is first shown, and small
// builders for captions and number fields.
#include "model/attrib_edit.h"
#include "widgets/controls/property_host.h"

class CDlgChildDataSource;
class CDlgChildMoreSet;
class CDlgChildNormal;
class CDlgChildPosition;
class CSpinEditEx;
class QLabel;
class QPushButton;

enum class AttribHostKind { Text, Barcode, Rfid, Line, Box, Ellipse, Picture };

// A modal attribute dialog over the working copy of a context. The pages do
// not exist until the dialog is first shown (a dialog used only for its
// working copy builds none); InitDialog builds them then, once.
class CAttribDialog : public CPropertyHost {
    Q_OBJECT
public:
    explicit CAttribDialog(pellanor::AttribEditContext& context);

    void setVisible(bool visible) override;
    bool PagesBuilt() const { return m_built; }
    pellanor::AttribEditContext& Context() const { return m_context; }

protected:
    virtual void InitDialog() = 0;
    // The insert-special-character button (1014) at the left of OK and
    // Cancel; it opens the symbol picker.
    QPushButton* AddSymbolButton();

    pellanor::AttribEditContext& m_context;

private:
    bool m_built = false;
};

// A dialog of a component whose content comes from data sources (text,
// barcode, RFID): the data-source, position and general pages and the
// post-processing panel beside them, which its InitDialog builds.
class CContentAttribDialog : public CAttribDialog {
    Q_OBJECT
public:
    using CAttribDialog::CAttribDialog;

    CDlgChildDataSource* DataSourcePage() const { return m_dataSourcePage; }
    CDlgChildPosition* PositionPage() const { return m_positionPage; }
    CDlgChildNormal* GeneralPage() const { return m_generalPage; }
    CDlgChildMoreSet* MoreSetPanel() const { return m_panel; }

protected:
    CDlgChildDataSource* m_dataSourcePage = nullptr;
    CDlgChildPosition* m_positionPage = nullptr;
    CDlgChildNormal* m_generalPage = nullptr;
    CDlgChildMoreSet* m_panel = nullptr;
};

// The data-source page of a text, barcode or RFID dialog over the context's
// working copy and label.
CDlgChildDataSource* MakeDataSourcePage(pellanor::AttribEditContext& context);

namespace attrib_ui {
// A label with the text of id (and objectName idc_<controlId> when given).
QLabel* Caption(QWidget* parent, int textId, int controlId = 0);
// A label with a fixed text.
QLabel* Literal(QWidget* parent, const QString& text, int controlId = 0);
// A number field with its unit caption and input mode, sized for a form.
CSpinEditEx* NumberField(QWidget* parent, int controlId, const QString& unit, int inputMode);
// The millimetre unit caption of the number fields.
QString MillimetreUnit();
// A size in millimetres as a number field shows it: two decimals.
QString TwoDecimals(float value);
} // namespace attrib_ui
