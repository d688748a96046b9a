#include "platform/rowvane/sql_reading.h"

#include "platform/rowvane/connection_text_rules.h"
#include "platform/rowvane/reading_cancel.h"
#include "platform/rowvane/shared_readings.h"
#include "platform/rowvane/source_table.h"

#include <QDateTime>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringDecoder>

#include <algorithm>

#include <atomic>
#include <mutex>
#include <vector>

namespace rowvane {

namespace {

QString ConnectionName()
{
    static std::atomic<unsigned> next { 0 };
    return QStringLiteral("rowvane-%1").arg(next.fetch_add(1));
}

// A field name as the database holds it. Drivers with only narrow calls
// have their names widened by the driver manager: the length may come in
// bytes where characters are asked for (what follows the end is not part of
// the name), and UTF-8 may come one byte per character.
QString FieldName(const QSqlRecord& fields, int column)
{
    QString name = fields.fieldName(column);
    if (const qsizetype end = name.indexOf(QChar(0)); end >= 0)
        name.truncate(end);
    const bool bytesOnly = std::all_of(name.begin(), name.end(), [](QChar c) { return c.unicode() < 0x100; });
    const bool ascii = std::all_of(name.begin(), name.end(), [](QChar c) { return c.unicode() < 0x80; });
    if (bytesOnly && !ascii) {
        QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
        const QString decoded = utf8(name.toLatin1());
        if (!utf8.hasError())
            return decoded;
    }
    return name;
}

// ODBC's type of a one-bit column, which Qt reads as a number.
constexpr int kOdbcBit = -7;

// One text form per type whatever the database: as a spreadsheet shows it.
QString ValueText(const QVariant& value, bool boolean)
{
    if (boolean)
        return value.toInt() != 0 ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    switch (value.typeId()) {
    case QMetaType::QDateTime: {
        const QDateTime moment = value.toDateTime();
        return moment.toString(moment.time().msec() != 0 ? QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")
                                                         : QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
    case QMetaType::QDate: return value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QTime: {
        const QTime time = value.toTime();
        return time.toString(time.msec() != 0 ? QStringLiteral("HH:mm:ss.zzz") : QStringLiteral("HH:mm:ss"));
    }
    case QMetaType::Bool: return value.toBool() ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    default: return value.toString();
    }
}

} // namespace

namespace {

// Qt SQL's list of connections goes with the program's other statics when
// it ends, while a reading left to end by itself after a Cancel may still
// be connecting. The list is used only while the gate is open; it closes
// before the list goes, and a reading that ends later leaves its connection
// as it is (the program is ending).
struct QtSqlGate {
    std::mutex mutex;
    bool open = true;
    std::vector<QSqlDatabase> leftOpen; // connections that ended after it closed
};

QtSqlGate& Gate()
{
    static auto* gate = new QtSqlGate; // never destroyed: used to the very end
    return *gate;
}

struct GateCloser {
    ~GateCloser()
    {
        const std::lock_guard lock(Gate().mutex);
        Gate().open = false;
    }
};

} // namespace

ScopedDatabase::ScopedDatabase(const QString& driver) : name_(ConnectionName())
{
    const std::lock_guard lock(Gate().mutex);
    if (!Gate().open)
        return; // left invalid: it fails to open
    database_ = QSqlDatabase::addDatabase(driver, name_);
    // Made after Qt SQL's statics, so destroyed before them.
    static GateCloser closer;
}

ScopedDatabase::~ScopedDatabase()
{
    const std::lock_guard lock(Gate().mutex);
    if (!Gate().open) {
        Gate().leftOpen.push_back(database_); // never closed: the program is ending
        return;
    }
    database_.close();
    database_ = QSqlDatabase();
    QSqlDatabase::removeDatabase(name_);
}

std::unique_ptr<RecordSet> RunSelect(
    QSqlDatabase& database, const QString& select, std::size_t rowLimit, QString* error, RecordRoom* room)
{
    const std::size_t heldBefore = room ? room->Bytes() : 0;
    QSqlQuery query(database);
    query.setForwardOnly(true);
    // Decimals as the database writes them (3.50 stays 3.50).
    query.setNumericalPrecisionPolicy(QSql::HighPrecision);
    if (!query.exec(select)) {
        *error = QStringLiteral("The records cannot be read: %1").arg(MaskPasswords(query.lastError().text()));
        return nullptr;
    }
    auto records = std::make_unique<RecordSet>();
    const QSqlRecord fields = query.record();
    const int columns = fields.count();
    std::vector<bool> booleans;
    for (int column = 0; column < columns; ++column) {
        records->fieldNames.push_back(ToU16(FieldName(fields, column)));
        booleans.push_back(database.driverName() == u"QODBC" && fields.field(column).typeID() == kOdbcBit);
    }
    while (query.next()) {
        if (ReadingCancelled()) {
            *error = ReadingCancelledMessage();
            return nullptr;
        }
        if (room && !room->GrowTo(heldBefore + records->rows.Bytes(), error))
            return nullptr;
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
                records->rows.Append(QStringView(ValueText(value, booleans[std::size_t(column)])));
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
