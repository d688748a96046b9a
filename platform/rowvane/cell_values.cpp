#include "platform/rowvane/cell_values.h"

#include <QDateTime>

#include <cmath>

namespace rowvane {

QString NumberText(double value)
{
    return QString::number(value, 'g', 15);
}

namespace {

// A date, a date and time, or a time alone (no date), as all sources show them.
QString MomentText(const QDate& date, const QTime& time)
{
    if (!date.isValid())
        return time.toString(QStringLiteral("hh:mm:ss"));
    if (time == QTime(0, 0))
        return date.toString(QStringLiteral("yyyy-MM-dd"));
    return QDateTime(date, time, Qt::UTC).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

} // namespace

QString SerialDateText(double serial, DateSystem system)
{
    const bool from1904 = system == DateSystem::From1904;
    // Up to 9999-12-31.
    if (!std::isfinite(serial) || serial < 0 || serial > (from1904 ? 2957003 : 2958465))
        return NumberText(serial);
    const auto days = static_cast<qint64>(std::floor(serial));
    const auto seconds = static_cast<int>(std::llround((serial - static_cast<double>(days)) * 86400.0));
    // Excel counts 1900 as a leap year: its days before the 29th of
    // February it made up are one later than a true calendar's.
    const QDate start = from1904 ? QDate(1904, 1, 1) : days < 60 ? QDate(1899, 12, 31) : QDate(1899, 12, 30);
    // Day 0 of 1900 is the day before its first, which spreadsheets show as
    // such: no true calendar has it.
    if (!from1904 && days == 0 && seconds == 0)
        return QStringLiteral("1900-01-00");
    const QDateTime moment = QDateTime(start, QTime(0, 0), Qt::UTC).addDays(days).addSecs(seconds);
    return MomentText(days == 0 && seconds != 0 ? QDate() : moment.date(), moment.time());
}

QString DurationText(double days)
{
    // Up to a million days: beyond that it is no duration a label shows.
    if (!std::isfinite(days) || std::fabs(days) > 1e6)
        return NumberText(days);
    const long long seconds = std::llround(std::fabs(days) * 86400.0);
    return QStringLiteral("%1%2:%3:%4")
        .arg(days < 0 && seconds != 0 ? QStringLiteral("-") : QString())
        .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QString CellNumberText(double value, NumberForm form, DateSystem system)
{
    switch (form) {
    case NumberForm::Date: return SerialDateText(value, system);
    // Midnight is a time like any other, not the day before 1900.
    case NumberForm::Time: return value == 0 ? QStringLiteral("00:00:00") : SerialDateText(value, system);
    case NumberForm::Duration: return DurationText(value);
    case NumberForm::Plain: break;
    }
    return NumberText(value);
}

QString IsoDateText(const QString& iso)
{
    // Fractions of a second are rounded, as day numbers' are.
    auto toWholeSecond = [](int msec) { return msec >= 500 ? 1000 - msec : -msec; };
    if (iso.contains(u'T')) {
        if (const QDateTime moment = QDateTime::fromString(iso, Qt::ISODateWithMs); moment.isValid()) {
            const QDateTime whole = moment.addMSecs(toWholeSecond(moment.time().msec()));
            return MomentText(whole.date(), whole.time());
        }
    } else if (const QDate date = QDate::fromString(iso, Qt::ISODate); date.isValid()) {
        return MomentText(date, QTime(0, 0));
    } else if (const QTime time = QTime::fromString(iso, Qt::ISODateWithMs); time.isValid()) {
        return MomentText(QDate(), time.addMSecs(toWholeSecond(time.msec())));
    }
    return iso;
}

NumberForm NumberFormOfCode(const QString& code)
{
    // A format shows a date or time when it has d, m, y, h or s outside quoted
    // text and bracketed parts (colours, conditions), a time of day alone when
    // it has h or s and neither d nor y (its m are minutes); elapsed time when
    // a bracketed part is all h, all m or all s ("[h]", "[mm]").
    bool quoted = false;
    bool date = false;
    bool day = false;
    bool time = false;
    qsizetype bracketStart = -1;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code[i];
        if (c == u'"') {
            quoted = !quoted;
        } else if (quoted) {
            continue;
        } else if (c == u'[' && bracketStart < 0) {
            bracketStart = i + 1;
        } else if (c == u']' && bracketStart >= 0) {
            const QString part = code.mid(bracketStart, i - bracketStart).toLower();
            if (!part.isEmpty() && QStringLiteral("hms").contains(part[0]) && part.count(part[0]) == part.size())
                return NumberForm::Duration;
            bracketStart = -1;
        } else if (bracketStart < 0 && QStringLiteral("dmyhsDMYHS").contains(c)) {
            date = true;
            day = day || QStringLiteral("dyDY").contains(c);
            time = time || QStringLiteral("hsHS").contains(c);
        }
    }
    if (time && !day)
        return NumberForm::Time;
    return date ? NumberForm::Date : NumberForm::Plain;
}

void CellStyles::AddStyle(int formatId)
{
    // A workbook's own format, else a built-in one: times of day (18 to 21
    // "h:mm AM/PM" to "h:mm:ss", 45 "mm:ss", 47 "mmss.0"), dates and times
    // (27 to 36 and 50 to 58 in East Asian workbooks), 46 "[h]:mm:ss".
    NumberForm form = NumberForm::Plain;
    if (const auto own = custom_.constFind(formatId); own != custom_.constEnd())
        form = *own;
    else if (formatId == 46)
        form = NumberForm::Duration;
    else if ((formatId >= 18 && formatId <= 21) || formatId == 45 || formatId == 47)
        form = NumberForm::Time;
    else if ((formatId >= 14 && formatId <= 22) || (formatId >= 45 && formatId <= 47)
        || (formatId >= 27 && formatId <= 36) || (formatId >= 50 && formatId <= 58))
        form = NumberForm::Date;
    styles_.push_back(form);
}

} // namespace rowvane
