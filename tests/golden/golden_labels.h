#pragma once
// The labels the golden files were made from, and what the tests do with a
// label file: its print job, its LZMA chunk unpacked.
#include "model/label_model.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <memory>
#include <vector>

namespace golden {

// The date and time formats of the label with dates, as the date and time
// pages offer them.
inline constexpr char16_t kDateFormat[] = u"(year-month-day)|yyyy-mm-dd";
inline constexpr char16_t kTimeFormat[] = u"(24 hour format)|hh:mm:ss 24 PM";
// The moment the golden files and jobs are made and checked at: the tests
// set it as the clock of date and time sources before any label is made or
// read.
QDateTime GoldenClock();

// The folder of the golden files (the working folder of the tests: the
// labels name their database file by a relative path).
QString GoldenDir();
QString GoldenPath(const QString& name);
QByteArray ReadBytes(const QString& path);

// Two labels: one with every component kind, page pictures, a database
// connection and sources of every kind, printed in label mode with
// compressed images; one with dates, times and a printer-checked barcode,
// printed in page mode with plain images.
std::vector<std::unique_ptr<pellanor::CLabelModel>> MakeGoldenLabels();

// The raw job bytes of `records` consecutive records of the label, with its
// own print settings and page.
QByteArray PrintRecords(pellanor::CLabelModel& label, int records);

// A PVX file with its document chunk unpacked, so that files written with
// another compression setting compare equal: the bytes before the chunk, the
// document text, the bytes after it. Empty when the file has no such chunk.
QByteArray UnpackedPvx(const QByteArray& file);

} // namespace golden
