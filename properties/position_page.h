#pragma once
// CDlgChildPosition: the page of every attribute dialog with the component's
// left and top edge in millimetres and its rotation in degrees (kept in
// radians, converted with 3.1415926). Every keystroke is read like _wtof (the
// leading number in the C locale, else 0) and stored at once. The fields'
// arrows do nothing. Under the line dialog rotation is not offered and the
// angle is set to 0 when the page is given its component.
#include "model/component_manager.h"
#include "properties/attrib_dialog_base.h"

class CSpinEditEx;

class CDlgChildPosition : public CPropertyPage {
    Q_OBJECT
public:
    static constexpr double kPi = 3.1415926;

    explicit CDlgChildPosition(AttribHostKind host, QWidget* parent = nullptr);
    CDlgChildPosition* SetOwnerData(pellanor::CComponentManager* manager);

    void Load() override;

    // The X and Y the page last showed or stored (0 before it was shown), and
    // whether the user typed into either since the page was made.
    float X() const { return m_x; }
    float Y() const { return m_y; }
    bool PositionEdited() const { return m_positionEdited; }

private:
    void OnChanged(int id);

    const AttribHostKind m_host;
    pellanor::CComponentManager* m_manager = nullptr;
    float m_x = 0.0f;
    float m_y = 0.0f;
    bool m_positionEdited = false;
    bool m_loading = false;
    CSpinEditEx* m_left;
    CSpinEditEx* m_top;
    CSpinEditEx* m_angle;
    QWidget* m_rotationGroup;
};

namespace position_text {
// The angle field's text of an angle in radians ("%0.1f" degrees).
QString DegreesText(float radians);
// Radians of a typed angle in degrees.
float RadiansOf(float degrees);
} // namespace position_text
