#pragma once
// Finds the captions a window shows cut: the visible buttons, check boxes,
// radio buttons, labels, tabs and group titles whose text is wider (or, for
// a wrapped label, taller) than the room their widget gives it.
#include <QAbstractButton>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStringList>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTabBar>
#include <QToolButton>
#include <QWidget>

namespace caption_fit {

// The text as drawn: "&&" is one ampersand, a lone "&" marks a shortcut.
inline QString Drawn(QString text)
{
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return text;
}

inline QString Describe(const QWidget& widget, const QString& text)
{
    return QStringLiteral("%1 %2 \"%3\"")
        .arg(QString::fromLatin1(widget.metaObject()->className()), widget.objectName(), text);
}

// Room for the text of a button beside its indicator or icon.
inline int ButtonTextRoom(const QAbstractButton& button)
{
    if (qobject_cast<const QCheckBox*>(&button) || qobject_cast<const QRadioButton*>(&button)) {
        QStyleOptionButton option;
        option.initFrom(&button);
        const bool check = qobject_cast<const QCheckBox*>(&button) != nullptr;
        const int indicator = button.style()->pixelMetric(
            check ? QStyle::PM_IndicatorWidth : QStyle::PM_ExclusiveIndicatorWidth, &option, &button);
        const int spacing = button.style()->pixelMetric(
            check ? QStyle::PM_CheckBoxLabelSpacing : QStyle::PM_RadioButtonLabelSpacing, &option, &button);
        return button.width() - indicator - spacing;
    }
    // A tool button may show its text under its icon, not beside it.
    const auto* tool = qobject_cast<const QToolButton*>(&button);
    if (tool && tool->toolButtonStyle() == Qt::ToolButtonTextUnderIcon)
        return button.width() - 4;
    // A push button's frame and a little air on either side.
    const int icon = button.icon().isNull() ? 0 : button.iconSize().width() + 4;
    return button.width() - icon - 8;
}

inline QStringList CutCaptions(const QWidget& root)
{
    QStringList cut;
    for (const QWidget* widget : root.findChildren<QWidget*>()) {
        if (!widget->isVisibleTo(&root) || widget->width() <= 0)
            continue;
        const QFontMetrics metrics = widget->fontMetrics();
        if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
            const auto* tool = qobject_cast<const QToolButton*>(widget);
            if (tool && tool->toolButtonStyle() == Qt::ToolButtonIconOnly && !tool->icon().isNull())
                continue; // shows its icon, its text is the tool tip
            const QString text = Drawn(button->text());
            if (!text.isEmpty() && metrics.horizontalAdvance(text) > ButtonTextRoom(*button))
                cut.append(Describe(*widget, text));
        } else if (const auto* label = qobject_cast<const QLabel*>(widget)) {
            const QString text = label->textFormat() == Qt::RichText ? QString() : Drawn(label->text());
            if (text.trimmed().isEmpty() || !label->pixmap().isNull())
                continue;
            const QRect room = label->contentsRect().adjusted(label->indent() > 0 ? label->indent() : 0, 0, 0, 0);
            const bool tooWide = !label->wordWrap() && metrics.horizontalAdvance(text) > room.width();
            const bool tooTall = label->wordWrap() && label->heightForWidth(label->width()) > label->height();
            if (tooWide || tooTall)
                cut.append(Describe(*widget, text));
        } else if (const auto* tabs = qobject_cast<const QTabBar*>(widget)) {
            for (int i = 0; i < tabs->count(); ++i) {
                const QString text = Drawn(tabs->tabText(i));
                if (metrics.horizontalAdvance(text) > tabs->tabRect(i).width() - 4)
                    cut.append(Describe(*widget, text));
            }
        } else if (const auto* group = qobject_cast<const QGroupBox*>(widget)) {
            const QString text = Drawn(group->title());
            if (metrics.horizontalAdvance(text) > group->width())
                cut.append(Describe(*widget, text));
        }
    }
    return cut;
}

} // namespace caption_fit
