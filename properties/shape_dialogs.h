#pragma once
// The dialogs of lines, boxes and ellipses: each a kind page, the position
// page and the general page over the working copy. The box and ellipse
// dialogs close on OK as they are; the line dialog first applies a changed
// length and a move made on the position page to the line's end point.
#include "model/managers.h"
#include "properties/attrib_dialog_base.h"

class CDlgChildNormal;
class CDlgChildPosition;
class CSpinEditEx;
class QCheckBox;
class QGridLayout;

// Width, height and line width of a box or ellipse.
class CDlgChildShapeSize : public CPropertyPage {
    Q_OBJECT
public:
    void Load() override;

protected:
    CDlgChildShapeSize(pellanor::CBoxManager* manager, QWidget* parent);
    virtual void LoadMore() { }
    // Stores the field of id; false for an id the page does not know.
    virtual bool Store(int id, float value);
    QGridLayout* Grid() const { return m_grid; }
    CSpinEditEx* AddField(int row, int captionId, int captionTextId, int fieldId);

    pellanor::CBoxManager* m_manager;
    float m_width = 0.0f; // the width last read
    CSpinEditEx* m_widthField;
    CSpinEditEx* m_heightField;
    CSpinEditEx* m_thicknessField;

private:
    QGridLayout* m_grid;
};

class CDlgChildBox : public CDlgChildShapeSize {
    Q_OBJECT
public:
    explicit CDlgChildBox(pellanor::CBoxManager* manager, QWidget* parent = nullptr);

protected:
    void LoadMore() override;
    bool Store(int id, float value) override;

private:
    CSpinEditEx* m_radiusField;
};

class CDlgChildEllipse : public CDlgChildShapeSize {
    Q_OBJECT
public:
    explicit CDlgChildEllipse(pellanor::CEllipseManager* manager, QWidget* parent = nullptr);
    QCheckBox* CircleBox() const { return m_circle; }

protected:
    void LoadMore() override;

private:
    QCheckBox* m_circle;
};

class CDlgChildLine : public CPropertyPage {
    Q_OBJECT
public:
    explicit CDlgChildLine(pellanor::CLineManager* manager, QWidget* parent = nullptr);
    void Load() override;

    // The points and length the page last showed or read.
    float StartX() const { return m_startX; }
    float StartY() const { return m_startY; }
    float EndX() const { return m_endX; }
    float EndY() const { return m_endY; }
    float Length() const { return m_length; }

private:
    void OnPointChanged(int id);

    pellanor::CLineManager* m_manager;
    float m_startX = 0.0f;
    float m_startY = 0.0f;
    float m_endX = 0.0f;
    float m_endY = 0.0f;
    float m_length = 0.0f;
    CSpinEditEx* m_points[4];
    CSpinEditEx* m_lengthField;
    CSpinEditEx* m_thicknessField;
    QCheckBox* m_dashed;
};

// The three dialogs' common frame: kind page, position page, general page.
class CShapeAttribDialog : public CAttribDialog {
    Q_OBJECT
public:
    CDlgChildPosition* PositionPage() const { return m_positionPage; }
    CDlgChildNormal* GeneralPage() const { return m_generalPage; }

protected:
    CShapeAttribDialog(pellanor::AttribEditContext& context, AttribHostKind host, int titleId);
    void AddPages(QWidget* kindPage, int kindTabId, int positionTabId, int generalTabId);

    const AttribHostKind m_host;
    CDlgChildPosition* m_positionPage = nullptr;
    CDlgChildNormal* m_generalPage = nullptr;
};

class CDlgLineAttrib : public CShapeAttribDialog {
    Q_OBJECT
public:
    explicit CDlgLineAttrib(pellanor::AttribEditContext& context);
    CDlgChildLine* LinePage() const { return m_linePage; }

protected:
    void InitDialog() override;
    bool OnOK() override;

private:
    CDlgChildLine* m_linePage = nullptr;
};

class CDlgBoxAttrib : public CShapeAttribDialog {
    Q_OBJECT
public:
    explicit CDlgBoxAttrib(pellanor::AttribEditContext& context);
    CDlgChildBox* BoxPage() const { return m_boxPage; }

protected:
    void InitDialog() override;

private:
    CDlgChildBox* m_boxPage = nullptr;
};

class CDlgEllipseAttrib : public CShapeAttribDialog {
    Q_OBJECT
public:
    explicit CDlgEllipseAttrib(pellanor::AttribEditContext& context);
    CDlgChildEllipse* EllipsePage() const { return m_ellipsePage; }

protected:
    void InitDialog() override;

private:
    CDlgChildEllipse* m_ellipsePage = nullptr;
};

// Where a line ends after its dialog's OK. start and end are the points the
// line page holds, length its length; moved tells whether the position page
// was edited and to which start point. A changed length scales the line
// along its direction (a line without length has none and keeps its end);
// a moved start takes the end along.
struct LineEnd {
    float x;
    float y;
};
LineEnd LineEndAfterOk(
    float startX, float startY, float endX, float endY, float length, bool moved, float movedX, float movedY);
