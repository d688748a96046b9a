/*
 * A frameless line edit that starts hidden and takes its font from an engine record through
 * SetLogFont. Enter hides it, then emits EnterPressed, then leaves the event ignored so that Qt
 * hands the key to the parent widget; other keys edit as usual.
 */
#include "design/inplace_text_editor.h"

#include "common/text/wide_field.h"

#include <QKeyEvent>

#include <algorithm>
#include <cmath>
#include <limits>

namespace pellanor {

namespace {

constexpr float kMmPerPoint = 25.4f / 72.0f;

} // namespace

CInputTextBox::CInputTextBox(QWidget* parent) : QLineEdit(parent)
{
    setObjectName(QStringLiteral("idc_1010"));
    setFrame(false);
    // Never cut a long content: the data source keeps what fits it.
    setMaxLength(std::numeric_limits<int>::max());
    // The system's window colours.
    QPalette colours = palette();
    colours.setColor(QPalette::Base, palette().color(QPalette::Window).lighter(110));
    colours.setColor(QPalette::Text, palette().color(QPalette::WindowText));
    setPalette(colours);
    hide();
}

void CInputTextBox::SetLogFont(const LOGFONTW& logFont, float pixelsPerMm)
{
    QFont font(ReadWideField(logFont.lfFaceName, std::size(logFont.lfFaceName)));
    // lfHeight is taken in points and its sign dropped: -12 at 10 pixels per mm gives 12 * 0.3528
    // * 10 = 42.3, set as 42. Qt needs a pixel size above 0, hence the lower limit of 1.
    const float pixels = static_cast<float>(std::abs(logFont.lfHeight)) * kMmPerPoint * pixelsPerMm;
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(pixels))));
    font.setBold(logFont.lfWeight > 400);
    font.setItalic(logFont.lfItalic != 0);
    font.setUnderline(logFont.lfUnderline != 0);
    setFont(font);
    update();
}

void CInputTextBox::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        hide();
        emit EnterPressed();
        event->ignore();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

} // namespace pellanor
