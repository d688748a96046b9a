#pragma once
// Readings through Qt SQL: a database connection of its own for the length of
// one reading, and the rows a query gives.
#include "platform/rowvane/record_cursor.h"

#include <QSqlDatabase>
#include <QString>

#include <cstddef>
#include <memory>
#include <string>

namespace rowvane {

// Opens a Qt SQL connection of its own for the length of one reading and
// removes it afterwards, so a connection never crosses threads.
class ScopedDatabase {
public:
    explicit ScopedDatabase(const QString& driver);
    ~ScopedDatabase();
    ScopedDatabase(const ScopedDatabase&) = delete;
    ScopedDatabase& operator=(const ScopedDatabase&) = delete;
    QSqlDatabase& operator*() { return database_; }
    QSqlDatabase* operator->() { return &database_; }

private:
    QString name_;
    QSqlDatabase database_;
};

class RecordRoom;

// The field names and rows a query gives; nothing, with an error, when it
// fails, gives more than rowLimit rows, would pass the record memory limit
// (the rows are counted in room, when given, as they come, beyond what it
// held before) or its load is cancelled.
std::unique_ptr<RecordSet> RunSelect(
    QSqlDatabase& database, const QString& select, std::size_t rowLimit, QString* error, RecordRoom* room = nullptr);

std::u16string ToU16(const QString& text);

} // namespace rowvane
