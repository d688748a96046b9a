#include "platform/rowvane/sql_reading.h"

#include "platform/rowvane/connection_text_rules.h"
#include "platform/rowvane/source_table.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <atomic>

namespace rowvane {

namespace {

QString ConnectionName()
{
    static std::atomic<unsigned> next { 0 };
    return QStringLiteral("rowvane-%1").arg(next.fetch_add(1));
}

} // namespace

ScopedDatabase::ScopedDatabase(const QString& driver) : name_(ConnectionName())
{
    database_ = QSqlDatabase::addDatabase(driver, name_);
}

ScopedDatabase::~ScopedDatabase()
{
    database_.close();
    database_ = QSqlDatabase();
    QSqlDatabase::removeDatabase(name_);
}

std::unique_ptr<RecordSet> RunSelect(
    QSqlDatabase& database, const QString& select, std::size_t rowLimit, QString* error)
{
    QSqlQuery query(database);
    query.setForwardOnly(true);
    if (!query.exec(select)) {
        *error = QStringLiteral("The records cannot be read: %1").arg(MaskPasswords(query.lastError().text()));
        return nullptr;
    }
    auto records = std::make_unique<RecordSet>();
    const QSqlRecord fields = query.record();
    const int columns = fields.count();
    for (int column = 0; column < columns; ++column)
        records->fieldNames.push_back(ToU16(fields.fieldName(column)));
    while (query.next()) {
        if (records->rows.RowCount() >= rowLimit) {
            *error = TooManyRowsMessage(rowLimit);
            return nullptr;
        }
        if (records->rows.Full()) {
            *error = QStringLiteral("The records hold too much text to read.");
            return nullptr;
        }
        for (int column = 0; column < columns; ++column) {
            const QVariant value = query.value(column);
            if (!value.isNull())
                records->rows.Append(QStringView(value.toString()));
            records->rows.EndCell();
        }
        records->rows.EndRow();
    }
    records->rows.Trim();
    return records;
}

std::u16string ToU16(const QString& text)
{
    return std::u16string(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size()));
}

} // namespace rowvane
