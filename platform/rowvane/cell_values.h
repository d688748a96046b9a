#pragma once
// Spreadsheet cells as text: numbers, dates, times and elapsed times as every
// workbook reader here writes them. Qt Core only: the file reader, a program
// of its own, writes .xls cells with these too.
#include <QHash>
#include <QString>

#include <cstddef>
#include <vector>

namespace rowvane {

// A workbook counts its days from 1900 (day 1 is 1900-01-01, as Windows
// Excel has it) or from 1904 (day 0 is 1904-01-01, as older Mac workbooks
// have it).
enum class DateSystem { From1900, From1904 };
// How a number format shows its number: as it is, as a date (perhaps with
// its time), as a time of day alone, or as elapsed time ("[h]:mm:ss" and
// the like).
enum class NumberForm { Plain, Date, Time, Duration };

// A number in its shortest form.
QString NumberText(double value);
// A day number as a date "yyyy-MM-dd", a date and time "yyyy-MM-dd hh:mm:ss"
// or a time "hh:mm:ss" (by its value). Day 0 of 1900 is "1900-01-00", as
// spreadsheets show it.
QString SerialDateText(double serial, DateSystem system = DateSystem::From1900);
// A number of days as elapsed time: all the hours, then minutes and seconds
// ("255:10:10", "-01:30:00").
QString DurationText(double days);
// A number as its cell's format shows it.
QString CellNumberText(double value, NumberForm form, DateSystem system);
// An ISO 8601 date, date and time or time ("2021-01-01T10:10:10") in the
// form a day number's date has; as it is when it is none.
QString IsoDateText(const QString& iso);
NumberForm NumberFormOfCode(const QString& code);

// The number forms of a workbook's cell styles: its own number formats, by
// their ids, then each cell style by the format it names (built-in or its own).
class CellStyles {
public:
    void AddFormat(int id, const QString& code) { custom_.insert(id, NumberFormOfCode(code)); }
    void AddStyle(int formatId);
    NumberForm Form(qint64 style) const
    {
        return style >= 0 && static_cast<std::size_t>(style) < styles_.size() ? styles_[style] : NumberForm::Plain;
    }

private:
    QHash<int, NumberForm> custom_;
    std::vector<NumberForm> styles_;
};

} // namespace rowvane
