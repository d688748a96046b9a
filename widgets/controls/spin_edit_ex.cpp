/*
 * Joins an edit, a unit caption and two arrow buttons into one numeric field, and turns its text
 * into numbers. Arrow clicks and text changes leave as signals carrying the control id, and the
 * page answers with SetText. GetInt and GetFloat go through the spin_text functions and may call
 * SetText themselves, which emits changed before they return. A handler of changed that reads the
 * field is therefore entered again, and the second read finds the normalised text and writes
 * nothing.
 */
#include "widgets/controls/spin_edit_ex.h"

#include "widgets/controls/edit_ex.h"
#include "widgets/controls/static_ex.h"

#include <QToolButton>
#include <QVBoxLayout>

#include <cerrno>
#include <cfloat>
#include <climits>
#include <cstdlib>
#include <locale.h>

namespace {

// strtod in the C locale, whatever LC_NUMERIC the program runs with (Qt takes
// the user's): a decimal point is always '.'.
double CLocaleStrtod(const char* text)
{
#if defined(_WIN32)
    // Created on the first call and kept for the life of the program, so later conversions only
    // reuse it.
    static const _locale_t c = _create_locale(LC_NUMERIC, "C");
    return _strtod_l(text, nullptr, c);
#else
    static const locale_t c = newlocale(LC_NUMERIC_MASK, "C", locale_t(nullptr));
    return strtod_l(text, nullptr, c);
#endif
}

} // namespace

namespace spin_text {

QString ReadableText(const QString& text)
{
    return text.left(99);
}

int ToInt(const QString& text)
{
    qsizetype i = 0;
    while (i < text.size() && (text[i] == QLatin1Char(' ') || (text[i].unicode() >= 9 && text[i].unicode() <= 13)))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+')))
        negative = text[i++] == QLatin1Char('-');
    long long value = 0;
    // The text " -12x" gives -12, and a text without digits gives 0.
    for (; i < text.size() && text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9'); ++i) {
        value = value * 10 + (text[i].unicode() - '0');
        // Stopping here keeps the value far inside long long however many digits follow. The limit
        // is INT_MAX + 1 so that -2147483648 is still read exactly, while 2147483648 without a
        // sign is lowered to INT_MAX below.
        if (value > static_cast<long long>(INT_MAX) + 1)
            break;
    }
    if (negative)
        value = -value;
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

float ToFloat(const QString& text)
{
    // strtod in the C locale reads the same prefix _wtof does; characters
    // beyond ASCII end the number.
    QByteArray ascii;
    for (QChar character : text) {
        if (character.unicode() >= 128)
            break;
        ascii.append(static_cast<char>(character.unicode()));
    }
    const double value = CLocaleStrtod(ascii.constData());
    // The limits are applied before the cast because a double beyond float's range has no defined
    // result; "1e39" gives FLT_MAX.
    if (value > FLT_MAX)
        return FLT_MAX;
    if (value < -FLT_MAX)
        return -FLT_MAX;
    return static_cast<float>(value);
}

QString CutDecimals(const QString& text, int decimals)
{
    const qsizetype dot = text.indexOf(QLatin1Char('.'));
    if (dot < 0 || decimals < 0 || text.size() - dot - 1 <= decimals)
        return text;
    // Cuts and does not round: "3.14159" with 2 decimals has its point at 1, so 4 characters
    // remain, "3.14".
    return text.left(dot + 1 + decimals);
}

QString FormatDecimals(float value, int decimals)
{
    const int places = decimals >= 1 && decimals <= 6 ? decimals : 1;
    // The longest result is that of -FLT_MAX with 6 places: sign, 39 digits, point, 6 digits and
    // terminator, 48 characters in all.
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%0.*f", places, static_cast<double>(value));
    return QString::fromLatin1(buffer);
}

} // namespace spin_text

CSpinEditEx::CSpinEditEx(QWidget* parent, int controlId)
    : QWidget(parent),
      m_controlId(controlId),
      m_edit(new CEditEx(this)),
      m_unit(new CStaticEx(this)),
      m_arrows(new QWidget(this)),
      m_up(new QToolButton(m_arrows)),
      m_down(new QToolButton(m_arrows))
{
    setObjectName(QStringLiteral("idc_%1").arg(controlId));
    m_edit->setObjectName(QStringLiteral("idc_1002"));
    m_unit->setObjectName(QStringLiteral("idc_1001"));
    m_unit->SetAlignment(Qt::AlignHCenter);
    m_arrows->setObjectName(QStringLiteral("idc_1000"));
    m_up->setObjectName(QStringLiteral("spin_up"));
    m_down->setObjectName(QStringLiteral("spin_down"));
    auto* layout = new QVBoxLayout(m_arrows);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (QToolButton* arrow : { m_up, m_down }) {
        arrow->setArrowType(arrow == m_up ? Qt::UpArrow : Qt::DownArrow);
        // Holding an arrow down repeats clicked, and with it spinUp or spinDown.
        arrow->setAutoRepeat(true);
        // A click on an arrow leaves the keyboard focus where it is, so typing can go on in the
        // edit.
        arrow->setFocusPolicy(Qt::NoFocus);
        arrow->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        layout->addWidget(arrow);
    }
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    setFocusProxy(m_edit);
    connect(m_up, &QToolButton::clicked, this, [this] { emit spinUp(m_controlId); });
    connect(m_down, &QToolButton::clicked, this, [this] { emit spinDown(m_controlId); });
    // Reports typing and setText alike, so a page also hears the changes it makes itself.
    connect(m_edit, &QLineEdit::textChanged, this, [this] { emit changed(m_controlId); });
    RecalcLayout();
}

CSpinEditEx* CSpinEditEx::placeOver(QWidget* placeholder)
{
    int id = 0;
    const QString name = placeholder->objectName();
    // "idc_1005" gives 1005; a name of another form leaves the id at 0.
    if (name.startsWith(QLatin1String("idc_")))
        id = name.mid(4).toInt();
    auto* field = new CSpinEditEx(placeholder->parentWidget(), id);
    field->setGeometry(placeholder->geometry());
    // isHidden tells whether the placeholder itself was hidden. isVisible would also be false
    // while the parent is not yet shown, and the field would then stay hidden.
    field->setVisible(!placeholder->isHidden());
    // The placeholder lives on until the event loop deletes it, so its name is cleared to keep a
    // search by name from finding it beside the new field.
    placeholder->setObjectName(QString());
    placeholder->hide();
    placeholder->deleteLater();
    return field;
}

void CSpinEditEx::SetUnit(const QString& text)
{
    // The caption comes first: the size hints and RecalcLayout both take the unit's width from it.
    m_unit->SetCaption(text);
    updateGeometry();
    RecalcLayout();
}

void CSpinEditEx::SetText(const QString& text)
{
    if (m_edit->text() == text)
        emit changed(m_controlId); // the edit reports only real changes
    else
        m_edit->setText(text);
    // The text is read again because a handler of changed may already have replaced it. setText
    // does not pass through the key filter, so a page can set text its input mode would refuse.
    m_edit->setCursorPosition(static_cast<int>(m_edit->text().size()));
}

int CSpinEditEx::GetText(char16_t* buffer, int capacity) const
{
    if (!buffer || capacity <= 0)
        return 0;
    // One place is kept for the terminator: "12345" with a capacity of 4 gives "123" and returns
    // 3.
    const QString text = m_edit->text().left(capacity - 1);
    std::copy(text.utf16(), text.utf16() + text.size(), buffer);
    buffer[text.size()] = u'\0';
    return static_cast<int>(text.size());
}

QString CSpinEditEx::GetText() const
{
    return m_edit->text();
}

void CSpinEditEx::SetInputMode(int mode)
{
    m_edit->SetInputMode(mode);
}

void CSpinEditEx::EnableInput(bool enable)
{
    m_edit->setEnabled(enable);
    m_arrows->setEnabled(enable);
    // The unit and the field's background look as the edit does: greyed
    // with it, so that a disabled field does not show an active unit.
    const QPalette::ColorGroup group = enable ? QPalette::Active : QPalette::Disabled;
    const QColor base = m_edit->palette().color(group, QPalette::Base);
    QPalette background = palette();
    background.setColor(QPalette::Window, base);
    setPalette(background);
    // The same colours go to all three states, so the caption does not change under the mouse.
    const int all = CStaticEx::NormalBit | CStaticEx::HoverBit | CStaticEx::PressedBit;
    m_unit->SetFillColors(base, all);
    m_unit->SetTextBackgroundColors(base, all);
    m_unit->SetTextColors(enable ? QColor(Qt::black) : m_edit->palette().color(group, QPalette::Text), all);
    m_unit->update();
}

void CSpinEditEx::SetFocus()
{
    m_edit->setFocus();
}

void CSpinEditEx::RecalcLayout()
{
    const int w = width();
    const int h = height();
    const int unit = m_unit->GetTextWidth();
    // With a width of 120 and a unit of 25 the edit gets 75, the unit starts at 75 and the arrows
    // at 100. In a field narrower than unit and arrows the edit shrinks to 0 instead of a negative
    // width.
    m_edit->setGeometry(0, 0, std::max(0, w - (unit + kArrowWidth)), h);
    m_unit->setGeometry(w - unit - kArrowWidth, 0, unit, h);
    m_unit->update();
    m_arrows->setGeometry(w - kArrowWidth, 0, kArrowWidth, h);
}

// Room for a number of digits characters beside the unit and the arrows, and
// arrows tall enough to hit.
QSize CSpinEditEx::SizeForDigits(int digits) const
{
    // If a zero is 7 pixels wide, 4 digits need 4 * 7 + 8 = 36; a unit of 25 and the arrows bring
    // the field to 81.
    const int number = fontMetrics().horizontalAdvance(QString(digits, QLatin1Char('0'))) + 8;
    return { number + m_unit->GetTextWidth() + kArrowWidth, std::max(m_edit->sizeHint().height(), kMinimumHeight) };
}

QSize CSpinEditEx::sizeHint() const
{
    // The pages widen their fields by stretch or by a minimum of their own.
    return SizeForDigits(4);
}

QSize CSpinEditEx::minimumSizeHint() const
{
    return SizeForDigits(4);
}

void CSpinEditEx::resizeEvent(QResizeEvent*)
{
    RecalcLayout();
}

int CSpinEditEx::GetInt(CSpinEditEx* field, int minimum)
{
    if (!field)
        return 0;
    const QString text = spin_text::ReadableText(field->GetText());
    // A lone minus is the start of a negative number, so it is neither rewritten nor raised to
    // minimum.
    if (text == QLatin1String("-"))
        return 0;
    const int value = std::max(spin_text::ToInt(text), minimum);
    const QString normal = QString::number(value);
    // "007" becomes "7", and an empty text becomes "0" or the minimum if that is larger.
    if (normal != field->GetText())
        field->SetText(normal);
    return value;
}

float CSpinEditEx::GetFloat(CSpinEditEx* field, int decimals)
{
    if (!field)
        return 0.0f;
    const QString text = spin_text::ReadableText(field->GetText());
    const float full = spin_text::ToFloat(text);
    const float cut = spin_text::ToFloat(spin_text::CutDecimals(text, decimals));
    // Values are compared, not texts, so input in progress such as "12." or "1.50" stays as typed.
    // With 1 decimal "1.57" is cut to 1.5, which differs, and the text becomes "1.5".
    if (cut != full)
        field->SetText(spin_text::FormatDecimals(cut, decimals));
    return cut;
}
