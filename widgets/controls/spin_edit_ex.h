#pragma once
// CSpinEditEx: the numeric field of the property and settings pages: an edit
// (idc_1002) with an input filter, a unit caption (idc_1001) and up/down
// arrows (idc_1000, 20 px wide). The field keeps no value: it reports every
// arrow click and every change of its text, synchronously and with its own
// control id, and its page does the arithmetic. GetInt and GetFloat read the
// text and write back a normalised form when the text does not match it.
#include <QString>
#include <QWidget>

class CEditEx;
class CStaticEx;
class QToolButton;

class CSpinEditEx : public QWidget {
    Q_OBJECT
public:
    static constexpr int kArrowWidth = 20;
    // The height a layout gives the field at least.
    static constexpr int kMinimumHeight = 22;

    CSpinEditEx(QWidget* parent, int controlId);
    // Takes the place of placeholder: its parent, geometry and control id (from
    // its objectName "idc_<id>"); the placeholder is deleted.
    static CSpinEditEx* placeOver(QWidget* placeholder);

    int ControlId() const { return m_controlId; }
    void SetUnit(const QString& text);
    // Sets the text (always reporting a change) and puts the caret at its end.
    void SetText(const QString& text);
    // Copies at most capacity - 1 characters, terminated; returns the count.
    int GetText(char16_t* buffer, int capacity) const;
    QString GetText() const;
    void SetInputMode(int mode);
    void EnableInput(bool enable);
    void SetFocus();
    void RecalcLayout();

    // The text read as an integer (leading blanks and one sign; stops at the
    // first non-digit; saturates), raised to minimum; "-" alone gives 0 and
    // stays. A null field gives 0.
    static int GetInt(CSpinEditEx* field, int minimum);
    // The text cut after decimals digits behind the '.', read as a float; the
    // text is rewritten ("%0.Nf") only when the cut changed the value.
    static float GetFloat(CSpinEditEx* field, int decimals);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    CEditEx* Edit() const { return m_edit; }
    CStaticEx* UnitCaption() const { return m_unit; }

signals:
    void spinUp(int id);
    void spinDown(int id);
    void changed(int id);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QSize SizeForDigits(int digits) const;

    int m_controlId;
    CEditEx* m_edit;
    CStaticEx* m_unit;
    QWidget* m_arrows;
    QToolButton* m_up;
    QToolButton* m_down;
};

namespace spin_text {
// The text as the field reads it: at most 99 characters.
QString ReadableText(const QString& text);
// _wtoi-like reading: blanks, one sign, digits; saturates at the int range.
int ToInt(const QString& text);
// _wtof-like reading of the longest number at the start; saturates at the
// float range.
float ToFloat(const QString& text);
// text cut after decimals characters behind its first '.'.
QString CutDecimals(const QString& text, int decimals);
// value in the "%0.Nf" form for decimals N of 1 to 6, else "%0.1f".
QString FormatDecimals(float value, int decimals);
} // namespace spin_text
