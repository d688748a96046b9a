// Files made by the programs that write them in the wild (Python's csv module,
// SQLite, a PostgreSQL server, spreadsheet writers), read back value for
// value: every value must read as the producing program stored it.
#include "tests/platform/rowvane/rowvane_test_support.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using namespace rowvane_test;

// Runs a Python script with the given arguments; false when Python or one of
// the modules it imports is missing (the reason in *why).
bool RunPython(const QString& script, const QStringList& arguments, QString* why)
{
    QProcess python;
    // Debian's own Python, with the modules Debian packages.
    const QString program = QFileInfo::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                                                  : QStringLiteral("python3");
    // With "-c" the script text is itself the program and sys.argv[0] is "-c", so the first entry
    // of arguments arrives as sys.argv[1].
    python.start(program, QStringList { QStringLiteral("-c"), script } + arguments);
    // One condition covers a program that did not start, one still running after 60 seconds, a
    // crash and a nonzero exit code. A failed import ends Python with a nonzero code, but so does
    // any other uncaught exception, so false does not prove that a module is missing; *why holds
    // the traceback.
    if (!python.waitForFinished(60000) || python.exitStatus() != QProcess::NormalExit || python.exitCode() != 0) {
        *why = QString::fromUtf8(python.readAllStandardError()) + python.errorString() + arguments.join(u' ');
        return false;
    }
    return true;
}

// The values go to Python as JSON, so they need no quoting on the way and the only CSV quoting
// under test is that of Python's writer.
TEST(RealWorldFiles, CsvAsPythonWritesItWithEveryDelimiter)
{
    // Picked to collide with the file format: quotes, a line break inside a value, an empty value
    // and outer spaces. "a,b;c\td" holds a comma, a semicolon and a tab, so it must be quoted in
    // each form but the pipe one, where it stands bare.
    const std::vector<Column> columns = {
        { u"名称", { u"香蕉 \"进口\"", u"two\nlines", u"a,b;c\td", u"", u"5\" pipe" } },
        { u"code", { u"6901234567892", u"  spaced ", u"x", u"'quoted'", u"end" } },
    };
    QTemporaryDir dir;
    QJsonArray header;
    QJsonArray rows;
    for (const Column& column : columns)
        header.append(QString::fromStdU16String(column.name));
    // Turns the columns into rows, as a CSV file stores them. The second column is indexed by the
    // length of the first, so it must have at least as many values.
    for (std::size_t row = 0; row < columns[0].values.size(); ++row)
        rows.append(QJsonArray {
            QString::fromStdU16String(columns[0].values[row]), QString::fromStdU16String(columns[1].values[row]) });
    const QString data = dir.filePath(QStringLiteral("data.json"));
    WriteFile(data, QJsonDocument(QJsonObject { { "header", header }, { "rows", rows } }).toJson());

    struct Form {
        QString file;
        QString delimiter; // as the connection stores it
        QString writer; // csv writer arguments
        QString encoding;
    };
    // "-bom" is no Python encoding: the script cuts it off and writes the mark itself, because
    // utf-16-le adds none, whereas utf-8-sig does so by itself. The two comma files differ in that
    // mark and in the stored delimiter, which may carry a quote after the comma.
    const Form forms[] = {
        { "comma.csv", ",", "dialect='excel'", "utf-8-sig" },
        { "comma-quote.csv", ",\"", "dialect='excel'", "utf-8" },
        { "semicolon.csv", ";", "dialect='excel', delimiter=';'", "utf-8" },
        { "unicode.txt", "\t", "dialect='excel-tab'", "utf-16-le-bom" }, // Excel's "Unicode Text"
        { "pipe.txt", "|", "dialect='excel', delimiter='|'", "gb18030" },
    };
    // newline='' leaves line ends to the csv writer, so its own row ends and the break inside
    // "two\nlines" reach the file untranslated. The writer arguments are pasted in as Python code,
    // so each must be a valid argument list.
    const QString script = QStringLiteral(R"(
import csv, json, sys
data = json.load(open(sys.argv[1], encoding='utf-8'))
path, arguments, encoding = sys.argv[2], sys.argv[3], sys.argv[4]
bom = encoding.endswith('-bom')
with open(path, 'w', newline='', encoding=encoding.replace('-bom', '')) as out:
    if bom:
        out.write('\ufeff')
    writer = eval('csv.writer(out, ' + arguments + ')')
    writer.writerow(data['header'])
    writer.writerows(data['rows'])
)");
    for (const Form& form : forms) {
        QString why;
        ASSERT_TRUE(RunPython(script, { data, dir.filePath(form.file), form.writer, form.encoding }, &why))
            << why.toStdString();
        ExpectColumns(
            { pellanor::DbKindText, dir.filePath(form.file), form.delimiter, 1, {} }, columns, form.file.toStdString());
    }
}

TEST(RealWorldFiles, SqliteIntegersAndNamesThroughTheFileAndADataSource)
{
    if (!UseOwnDriverList())
        GTEST_SKIP() << "the SQLite ODBC driver is not installed";
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("goods.db"));
    // The numbers lie outside 32 bits: -2147483649 is one below the smallest signed value, so a
    // narrowing reader would change it. The commit is needed because Python's sqlite3 opens a
    // transaction for the inserts, and without it the rows would be lost when the script ends.
    const QString script = QStringLiteral(R"(
import sqlite3, sys
db = sqlite3.connect(sys.argv[1])
db.execute('CREATE TABLE goods ("代码" TEXT, ean INTEGER, "数量" INTEGER, price REAL, ok BOOLEAN)')
db.executemany('INSERT INTO goods VALUES (?, ?, ?, ?, ?)',
               [('苹果', 1234567890123, -2147483649, 3.5, True), ('香蕉', 6901234567892, 7, 0.25, False)])
db.commit()
)");
    QString why;
    ASSERT_TRUE(RunPython(script, { path }, &why)) << why.toStdString();
    // SQLite has no boolean storage and keeps True as 1, so TRUE can only come from the declared
    // column type BOOLEAN.
    const std::vector<Column> columns = {
        { u"代码", { u"苹果", u"香蕉" } },
        { u"ean", { u"1234567890123", u"6901234567892" } },
        { u"数量", { u"-2147483649", u"7" } },
        { u"price", { u"3.5", u"0.25" } },
        { u"ok", { u"TRUE", u"FALSE" } },
    };
    ASSERT_TRUE(AddDataSource(QStringLiteral("rowvane-goods"),
        { { QStringLiteral("Driver"), QStringLiteral("SQLite3") }, { QStringLiteral("Database"), path } }));
    // The same file by path and by data source name must give the same values.
    for (const QString& source : { path, QStringLiteral("rowvane-goods") }) {
        ExpectColumns({ pellanor::DbKindOdbc, source, QStringLiteral("goods;"), 0, {} }, columns, source.toStdString());
    }
}

using pellanor::testing::PostgresServer;

TEST(RealWorldFiles, PostgresValuesAsPsqlShowsThemThroughBothDrivers)
{
    if (!UseOwnDriverList())
        GTEST_SKIP() << "no ODBC drivers installed";
    PostgresServer server;
    QString why;
    ASSERT_TRUE(server.Start(&why)) << why.toStdString();
    // The setup connects directly with the password in the text. The reads below use a source
    // without it and pass the password separately.
    Execute(QStringLiteral("QODBC"), server.SourceWithPassword(),
        { QStringLiteral("CREATE TABLE goods (\"代码\" varchar(20), ean bigint, price numeric(12,2), "
                         "made timestamp, day date, at time, ok boolean)"),
            QStringLiteral(
                "INSERT INTO goods VALUES ('苹果', 1234567890123, 3.50, '2024-03-05 15:05:09', "
                "'2024-03-05', '15:05:09', true), "
                "('香蕉', 6901234567892, 100.00, '2023-12-31 00:00:00', '2023-01-02', '00:00:00', false)") });
    // numeric(12,2) keeps its scale, so 3.50 and 100.00 must not shrink to 3.5 and 100. Midnight
    // has to stay visible both in the timestamp and in the time column, where dropping zeros would
    // lose the value.
    const std::vector<Column> columns = {
        { u"代码", { u"苹果", u"香蕉" } },
        { u"ean", { u"1234567890123", u"6901234567892" } },
        { u"price", { u"3.50", u"100.00" } },
        { u"made", { u"2024-03-05 15:05:09", u"2023-12-31 00:00:00" } },
        { u"day", { u"2024-03-05", u"2023-01-02" } },
        { u"at", { u"15:05:09", u"00:00:00" } },
        { u"ok", { u"TRUE", u"FALSE" } },
    };
    for (const QString& driver : { QStringLiteral("PostgreSQL Unicode"), QStringLiteral("PostgreSQL ANSI") }) {
        // Relies on Source() naming the driver exactly "PostgreSQL Unicode". If it did not, both
        // rounds would silently test the same driver.
        const QString source = server.Source().replace(QStringLiteral("PostgreSQL Unicode"), driver);
        ExpectColumns({ pellanor::DbKindOdbc, source, QStringLiteral("goods;"), 0, {} }, columns, driver.toStdString(),
            PostgresServer::kPassword);
    }
}

TEST(RealWorldFiles, WorkbooksAsSpreadsheetWritersStoreThem)
{
    QTemporaryDir dir;
    // The file's ending picks the writer. An .xls cell holds a date as a plain number that only
    // its number format marks as a date, so the xlwt branch sets a format for each date cell;
    // without one the reader would see a number.
    const QString script = QStringLiteral(R"(
import datetime, sys
at = [datetime.datetime(2024, 3, 5, 15, 5, 9), datetime.datetime(2023, 12, 31, 8, 0, 0)]
rows = [['代码', 'ean', 'price', 'made', 'day', 'ok', 'shown'],
        ['苹果', 1234567890123, 3.5, at[0], datetime.date(2024, 3, 5), True, at[0]],
        ['香蕉', 6901234567892, 0.25, at[1], datetime.date(2023, 1, 2), False, at[1]]]
if sys.argv[1].endswith('.xlsx'):
    import openpyxl
    book = openpyxl.Workbook()
    sheet = book.active
    sheet.title = 'Goods'
    for row in rows:
        sheet.append(row)
    book.save(sys.argv[1])
else:
    import xlwt
    book = xlwt.Workbook(encoding='utf-8')
    sheet = book.add_sheet('Goods')
    styles = {datetime.datetime: xlwt.easyxf(num_format_str='yyyy-mm-dd hh:mm:ss'),
              datetime.date: xlwt.easyxf(num_format_str='yyyy-mm-dd')}
    for r, row in enumerate(rows):
        for c, value in enumerate(row):
            if c == 6 and r > 0:  # a date and time shown the way a Chinese Excel shows it
                sheet.write(r, c, value, xlwt.easyxf(num_format_str='yyyy"年"m"月"d"日"'))
            elif type(value) in styles:
                sheet.write(r, c, value, styles[type(value)])
            else:
                sheet.write(r, c, value)
    book.save(sys.argv[1])
)");
    // "shown" expects the same values as "made": in the .xls file its format displays only year,
    // month and day, and the time must be read all the same.
    const std::vector<Column> columns = {
        { u"代码", { u"苹果", u"香蕉" } },
        { u"ean", { u"1234567890123", u"6901234567892" } },
        { u"price", { u"3.5", u"0.25" } },
        { u"made", { u"2024-03-05 15:05:09", u"2023-12-31 08:00:00" } },
        { u"day", { u"2024-03-05", u"2023-01-02" } },
        { u"ok", { u"TRUE", u"FALSE" } },
        { u"shown", { u"2024-03-05 15:05:09", u"2023-12-31 08:00:00" } },
    };
    for (const QString& file : { QStringLiteral("goods.xlsx"), QStringLiteral("goods.xls") }) {
        QString why;
        // The skip leaves the whole test, so when the .xlsx writer fails the .xls file is not
        // tried either.
        if (!RunPython(script, { dir.filePath(file) }, &why))
            GTEST_SKIP() << "the spreadsheet writer for " << file.toStdString() << " is missing: " << why.toStdString();
        ExpectColumns({ pellanor::DbKindExcel, dir.filePath(file), QStringLiteral("Goods$;"), 0, {} }, columns,
            file.toStdString());
    }
}

TEST(RealWorldFiles, WorkbookDatesInEitherDateSystemDurationsAndChartSheets)
{
    // Dates counted from 1900 or from 1904, or kept as ISO 8601 text;
    // elapsed times; a chart sheet beside the data (openpyxl only).
    QTemporaryDir dir;
    // xlwt is given a duration as a fraction of a day: 90 minutes are 5400 / 86400 = 0.0625, which
    // the format [h]:mm:ss marks as elapsed time.
    const QString script = QStringLiteral(R"(
import datetime, sys
rows = [['Name', 'Made', 'Took'],
        ['bolt', datetime.datetime(2021, 1, 2, 10, 10, 10), datetime.timedelta(days=10, hours=15, minutes=10, seconds=10)],
        ['nut', datetime.date(2017, 2, 28), datetime.timedelta(minutes=90)]]
path, mode = sys.argv[1], sys.argv[2]
if path.endswith('.xlsx'):
    import openpyxl
    from openpyxl.chart import BarChart, Reference
    from openpyxl.utils.datetime import CALENDAR_MAC_1904
    book = openpyxl.Workbook(iso_dates=(mode == 'iso'))
    if mode == '1904':
        book.epoch = CALENDAR_MAC_1904
    sheet = book.active
    sheet.title = 'Goods'
    for row in rows:
        sheet.append(row)
    bars = BarChart()
    bars.add_data(Reference(sheet, min_col=1, min_row=1, max_row=3))
    book.create_chartsheet('Chart').add_chart(bars)
    book.save(path)
else:
    import xlwt
    book = xlwt.Workbook(encoding='utf-8')
    book.dates_1904 = mode == '1904'
    sheet = book.add_sheet('Goods')
    styles = {datetime.datetime: xlwt.easyxf(num_format_str='yyyy-mm-dd hh:mm:ss'),
              datetime.date: xlwt.easyxf(num_format_str='yyyy-mm-dd'),
              datetime.timedelta: xlwt.easyxf(num_format_str='[h]:mm:ss')}
    for r, row in enumerate(rows):
        for c, value in enumerate(row):
            style = styles.get(type(value))
            if isinstance(value, datetime.timedelta):
                value = value.total_seconds() / 86400
            sheet.write(r, c, value, style) if style else sheet.write(r, c, value)
    book.save(path)
)");
    // Elapsed hours do not wrap at a day: 10 days and 15 hours are 10 * 24 + 15 = 255. The two
    // date systems lie 1462 days apart, so reading a 1904 file as a 1900 one would shift "Made" by
    // four years and a day. The date without a time must stay bare although its neighbour in the
    // column has one.
    const std::vector<Column> columns = {
        { u"Name", { u"bolt", u"nut" } },
        { u"Made", { u"2021-01-02 10:10:10", u"2017-02-28" } },
        { u"Took", { u"255:10:10", u"01:30:00" } },
    };
    // The mode sets the date system or ISO storage and the file's ending sets the writer, so "iso"
    // appears only with .xlsx.
    const std::pair<QString, QString> files[] = {
        { "1900.xlsx", "1900" },
        { "1904.xlsx", "1904" },
        { "iso.xlsx", "iso" },
        { "1900.xls", "1900" },
        { "1904.xls", "1904" },
    };
    for (const auto& [file, mode] : files) {
        QString why;
        if (!RunPython(script, { dir.filePath(file), mode }, &why))
            GTEST_SKIP() << "the spreadsheet writer for " << file.toStdString() << " is missing: " << why.toStdString();
        const Description description { pellanor::DbKindExcel, dir.filePath(file), QStringLiteral("Goods$;"), 0, {} };
        // The .xlsx files also hold the sheet "Chart", which has no cells and must not be listed
        // as a table.
        EXPECT_EQ(WorkbookTables(description.source), std::vector<QString> { QStringLiteral("Goods$") })
            << file.toStdString();
        // The same expected columns serve all five files, so the way a date is stored must not
        // show in the values.
        ExpectColumns(description, columns, file.toStdString());
    }
}

} // namespace
