#pragma once
// CDlgBarcodeAttrib: the dialog of a barcode component (symbology, human-
// readable line, data sources, position, general settings) with the
// post-processing panel at its right. Every way to OK (the button, Enter in
// any page) makes a QR code's bar height its bar width and checks an EAN or
// UPC content; a refused content keeps the dialog open with a message.
// CDlgCodeBarType offers the thirteen symbologies, CDlgCodeBarReadability
// the readable line.
#include "model/managers.h"
#include "properties/attrib_dialog_base.h"

#include <QStringList>

class CDlgChildDataSource;
class CDlgChildMoreSet;
class CDlgChildNormal;
class CDlgChildPosition;
class CSpinEditEx;
class QComboBox;
class QRadioButton;

// The symbology rows of the list, in order: "<list text>|<Zint identifier>"
// for the thirteen offered, the list text alone for the others.
const QStringList& SymbologyTable();

class CDlgCodeBarType : public CPropertyPage {
    Q_OBJECT
public:
    // Fills the list and selects the barcode's symbology.
    explicit CDlgCodeBarType(pellanor::CCodebarManager* manager, QWidget* parent = nullptr);

    // The Zint number of an offered list text; -1 for any other text.
    static int SymbologyFromName(const QString& name);
    // The list index of a Zint number; -1 when it is not offered.
    static int IndexOfSymbology(int symbology);
    // What choosing a symbology does besides storing it: a QR code shows no
    // readable line.
    void ApplySymbology(int symbology);

    QComboBox* List() const { return m_list; }

private:
    pellanor::CCodebarManager* m_manager;
    QComboBox* m_list;
};

class CDlgCodeBarReadability : public CPropertyPage {
    Q_OBJECT
public:
    // Loads the readable-line settings once; a stored partly-shown line
    // becomes fully shown, a QR code's none.
    explicit CDlgCodeBarReadability(pellanor::CCodebarManager* manager, QWidget* parent = nullptr);

private:
    void OnModeClicked(int mode);
    void ShowPositionControls(bool show);

    pellanor::CCodebarManager* m_manager;
    QRadioButton* m_modes[3];
    QComboBox* m_placement;
    QComboBox* m_alignment;
    CSpinEditEx* m_vertical;
    CSpinEditEx* m_horizontal;
    QList<QWidget*> m_positionControls;
};

class CDlgBarcodeAttrib : public CContentAttribDialog {
    Q_OBJECT
public:
    explicit CDlgBarcodeAttrib(pellanor::AttribEditContext& context);

    pellanor::CCodebarManager* WorkingCopy() const;
    CDlgCodeBarType* SymbologyPage() const { return m_typePage; }
    CDlgCodeBarReadability* ReadabilityPage() const { return m_readabilityPage; }

protected:
    void InitDialog() override;
    bool OnOK() override;

private:
    CDlgCodeBarType* m_typePage = nullptr;
    CDlgCodeBarReadability* m_readabilityPage = nullptr;
};

// The content a barcode's sources give now: every source evaluated and
// post-processed by a data-source manager of its own (the working copy has
// none). An object source chosen in the dialog, not linked yet, takes the
// content of the candidate of its name.
QString EvaluatedBarcodeContent(
    const pellanor::CCodebarManager& barcode, const pellanor::ComponentManagerList& candidates = {});
// Why an EAN or UPC barcode of record may not carry content (the message to
// show), or an empty text when it may. Other symbologies, and a database
// source without a record yet ("<空>"), are never refused here.
QString BarcodeContentRefusal(const pellanor::CodebarAttribBlock& record, const QString& content);
