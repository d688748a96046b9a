#pragma once
// The rules by which Feedwel turns one data source into text, as pure
// functions (the header comment of feedwel.h states them).
#include "common/records/data_source_record.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

namespace pellanor::feedwel {

// The pattern part of a format entry: the text after the first "|".
QString FormatPattern(const QString& entry);

QString RenderDate(const QString& entry, const QDate& date);
QString RenderTime(const QString& entry, const QTime& time);

// The date of a date source at now (offset applied when enabled and in range).
QDate ShiftedDate(const DateStruct& source, const QDate& today);
// The time of a time source at now.
QTime ShiftedTime(const TimeStruct& source, const QDateTime& now);

// Applies the post-processing settings of a record to a value.
QString PostProcess(const DataSourceRecord& record, const QString& value);

// Steps a serial number for the next label:
//  - The counter is the last run of ASCII digits in CurValue (at most its
//    last 18 digits); the text before and after it stays. Without digits
//    nothing changes.
//  - Change frequency: with f = max(1, ChangeFreq), the number steps on
//    every f-th call; ChangeCount counts the calls from 1 to f.
//  - The counter moves by |IncreaseStep| up (IncreaseDir not 0) or down
//    (IncreaseDir 0).
//  - AutoReset: the threshold is the counter in ResetThStr, or ResetTh when
//    ResetThStr holds no digits. Counting up past the threshold (above it),
//    or down past it (below it), resets: CurValue becomes ResetValue when
//    that text is not empty, else the counter becomes ResetOrginVal.
//  - The counter keeps at least its width in digits (zeros in front).
//    KeepLength: it wraps within its width (9999 + 1 = 0000, 0000 - 1 =
//    9999); otherwise it grows (9999 + 1 = 10000) and stops at 0 counting
//    down.
void StepSerial(SerialStruct& serial);

} // namespace pellanor::feedwel
