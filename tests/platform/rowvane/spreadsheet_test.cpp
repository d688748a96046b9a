// Workbooks made here: an .xlsx written part by part with libzip, and an .xls
// built record by record (BIFF8 inside a compound file), each with two sheets.
#include "platform/rowvane/reading_cancel.h"
#include "platform/rowvane/source_table.h"
#include "platform/vocabra/vocabra.h"
#include "tests/platform/rowvane/rowvane_test_support.h"
#include "tests/platform/rowvane/xls_test_files.h"

#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>
#include <zip.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <map>
#include <set>
#include <thread>
#include <variant>

namespace {

using namespace rowvane_test;

const QString kOddSheet = QStringLiteral("a]b\"c'd");

QByteArray FileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WriteXlsx(const QString& path)
{
    const std::string sheetsNs = R"( xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main")";
    const std::string relNs = R"( xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships")";
    WriteZip(path,
        {
            { "[Content_Types].xml",
                R"(<?xml version="1.0"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"/>)" },
            { "xl/workbook.xml",
                "<?xml version=\"1.0\"?><workbook" + sheetsNs + relNs
                    + "><sheets>"
                      "<sheet name=\"货品\" sheetId=\"1\" r:id=\"rId1\"/><sheet name=\"B\" sheetId=\"2\" "
                      "r:id=\"rId2\"/>"
                      "<sheet name=\"a]b&quot;c'd\" sheetId=\"3\" r:id=\"rId3\"/></sheets></workbook>" },
            { "xl/_rels/workbook.xml.rels",
                R"(<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
                R"(<Relationship Id="rId1" Type="worksheet" Target="worksheets/sheet1.xml"/>)"
                R"(<Relationship Id="rId2" Type="worksheet" Target="/xl/worksheets/sheet2.xml"/>)"
                R"(<Relationship Id="rId3" Type="worksheet" Target="worksheets/sheet3.xml"/>)"
                R"(<Relationship Id="rId9" Type="styles" Target="styles.xml"/></Relationships>)" },
            { "xl/sharedStrings.xml",
                "<?xml version=\"1.0\"?><sst" + sheetsNs
                    + " count=\"7\" uniqueCount=\"7\">"
                      "<si><t>Name</t></si><si><t>Qty</t></si><si><t>Made</t></si><si><t>Price</t></si>"
                      "<si><r><t>bo</t></r><r><rPr/><t>lt</t></r><rPh><t>x</t></rPh></si><si><t>Colour</t></"
                      "si><si><t>red</t></si></sst>" },
            { "xl/styles.xml",
                "<?xml version=\"1.0\"?><styleSheet" + sheetsNs
                    + ">"
                      "<numFmts count=\"1\"><numFmt numFmtId=\"164\" formatCode=\"yyyy\\-mm\\-dd hh:mm\"/></numFmts>"
                      "<cellXfs count=\"4\"><xf numFmtId=\"0\"/><xf numFmtId=\"14\"/><xf numFmtId=\"164\"/><xf "
                      "numFmtId=\"2\"/></cellXfs></styleSheet>" },
            { "xl/worksheets/sheet1.xml",
                "<?xml version=\"1.0\"?><worksheet" + sheetsNs
                    + "><sheetData>"
                      "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c><c r=\"C1\" "
                      "t=\"s\"><v>2</v></c><c r=\"D1\" t=\"s\"><v>3</v></c></row>"
                      "<row r=\"2\"><c r=\"A2\" t=\"s\"><v>4</v></c><c r=\"B2\"><v>3</v></c><c r=\"C2\" "
                      "s=\"1\"><v>45292</v></c><c r=\"D2\" s=\"3\"><v>1.25</v></c></row>"
                      "<row r=\"4\"><c r=\"A4\" t=\"inlineStr\"><is><t>nut</t></is></c><c r=\"B4\"><v>12</v></c><c "
                      "r=\"C4\" s=\"2\"><v>45292.5</v></c><c r=\"D4\"><v>0.1</v></c></row>"
                      "<row r=\"5\"><c r=\"A5\" s=\"1\"/></row>"
                      "</sheetData></worksheet>" },
            { "xl/worksheets/sheet2.xml",
                "<?xml version=\"1.0\"?><worksheet" + sheetsNs
                    + "><sheetData>"
                      "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>5</v></c></row><row r=\"2\"><c r=\"A2\" "
                      "t=\"s\"><v>6</v></c></row>"
                      "<row r=\"3\"><c r=\"A3\" t=\"str\"><f>X</f><v>blue</v></c></row></sheetData></worksheet>" },
            { "xl/worksheets/sheet3.xml",
                "<?xml version=\"1.0\"?><worksheet" + sheetsNs
                    + "><sheetData>"
                      "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>W</t></is></c></row><row r=\"2\"><c r=\"A2\" "
                      "t=\"b\"><v>1</v></c></row>"
                      "</sheetData></worksheet>" },
        });
}

TEST(Spreadsheet, XlsxSheetsStringsNumbersAndDates)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("book.xlsx"));
    WriteXlsx(path);

    const int handle = Describe({ pellanor::DbKindExcel, path, QStringLiteral("货品$;"), 0, {} });
    ASSERT_EQ(Ado_Connect(handle), 0) << rowvane::FindConnection(handle)->LastError().toStdString();
    EXPECT_EQ(
        TableNames(handle), (std::vector<QString> { QStringLiteral("货品$"), QStringLiteral("B$"), kOddSheet + u'$' }));
    ASSERT_EQ(Ado_Open(handle, 0), 0) << rowvane::FindConnection(handle)->LastError().toStdString();
    EXPECT_EQ(FieldNames(handle), (std::vector<std::u16string> { u"Name", u"Qty", u"Made", u"Price" }));
    EXPECT_EQ(Walk(handle, u"Name", 4), (std::vector<std::u16string> { u"bolt", u"", u"nut", u"<空>" }));
    Describe(handle, { pellanor::DbKindExcel, path, QStringLiteral("货品$;"), 0, {} });
    EXPECT_EQ(Walk(handle, u"Qty", 3), (std::vector<std::u16string> { u"3", u"", u"12" }));
    Describe(handle, { pellanor::DbKindExcel, path, QStringLiteral("货品$;"), 0, {} });
    EXPECT_EQ(Walk(handle, u"Made", 3), (std::vector<std::u16string> { u"2024-01-01", u"", u"2024-01-01 12:00:00" }));
    Describe(handle, { pellanor::DbKindExcel, path, QStringLiteral("货品$;"), 0, {} });
    EXPECT_EQ(Walk(handle, u"Price", 3), (std::vector<std::u16string> { u"1.25", u"", u"0.1" }));
    Ado_Release(handle);
}

TEST(Spreadsheet, TwoUsedSheetsJoinAsTheStoredQueryForm)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("book.xlsx"));
    WriteXlsx(path);
    // What the wizard stores for two sheets: "A$;B$;" beside "Select * from [A$],[B$]".
    const int handle = Describe({ pellanor::DbKindExcel, path, QStringLiteral("货品$;B$;"), 0, {} });
    ASSERT_EQ(Ado_Open(handle, 0), 0) << rowvane::FindConnection(handle)->LastError().toStdString();
    EXPECT_EQ(FieldNames(handle), (std::vector<std::u16string> { u"Name", u"Qty", u"Made", u"Price", u"Colour" }));
    EXPECT_EQ(rowvane::FindConnection(handle)->RowCount(), 6u); // 3 records times 2
    std::multiset<std::u16string> pairs;
    for (int i = 0; i < 6; ++i) {
        Ado_UpdateRecord(handle);
        pairs.insert(Value(handle, u"Name") + u"/" + Value(handle, u"Colour"));
        Ado_IncreaseParameter(handle);
    }
    EXPECT_EQ(pairs,
        (std::multiset<std::u16string> { u"bolt/red", u"bolt/blue", u"/red", u"/blue", u"nut/red", u"nut/blue" }));
    Ado_Release(handle);
}

TEST(Spreadsheet, XlsTwoSheetsWithSharedStringsNumbersAndDates)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("book.xls"));
    WriteFile(path, CompoundFile(Workbook()));

    // The chart sheet between the two is no table.
    EXPECT_EQ(WorkbookTables(path), (std::vector<QString> { QStringLiteral("货品$"), QStringLiteral("B$") }));
    ExpectColumns({ pellanor::DbKindExcel, path, QStringLiteral("货品$;"), 0, {} },
        {
            { u"Name", { u"bolt", u"nut" } },
            { u"Qty", { u"3", u"12.5" } },
            { u"Made", { u"2024-01-01", u"2024-01-02" } },
        },
        "货品");
    // Formulas' last results (errors as .xlsx workbooks keep them) and
    // elapsed times: 10 days 15:10:10, and half a day as a formula's result.
    ExpectColumns({ pellanor::DbKindExcel, path, QStringLiteral("B$;"), 0, {} },
        {
            { u"Colour", { u"red", u"blue" } },
            { u"Calc", { u"4", u"六个" } },
            { u"Flag", { u"TRUE", u"FALSE" } },
            { u"Ratio", { u"#DIV/0!", u"#N/A" } },
            { u"Took", { u"255:10:10", u"12:00:00" } },
        },
        "B");
}

TEST(Spreadsheet, Excel95WorkbooksReadAsLaterOnes)
{
    // Excel 5.0 and 95 name their stream Book; some writers name it as
    // later versions do.
    QTemporaryDir dir;
    for (const QString& stream : { QStringLiteral("Book"), QStringLiteral("Workbook") }) {
        const QString path = dir.filePath(stream + QStringLiteral(".xls"));
        WriteFile(path, CompoundFile(Excel95Workbook(), stream));
        EXPECT_EQ(WorkbookTables(path), (std::vector<QString> { QStringLiteral("Goods$"), QStringLiteral("Other$") }));
        ExpectColumns({ pellanor::DbKindExcel, path, QStringLiteral("Goods$;"), 0, {} },
            {
                { u"Name", { u"Müller bolt", u"nut" } },
                { u"Qty", { u"3", u"120000" } },
                { u"Price", { u"2.5", u"0.25" } },
                { u"Total", { u"7.5", u"9612.5" } },
                { u"Label", { u"Müller bolt!", u"nut!" } },
                { u"Made", { u"2024-01-01", u"2024-01-01 12:00:00" } },
                { u"Ratio", { u"#DIV/0!", u"60000" } },
                { u"Check", { u"TRUE", u"FALSE" } },
            },
            stream.toStdString());
        ExpectColumns({ pellanor::DbKindExcel, path, QStringLiteral("Other$;"), 0, {} }, { { u"Code", { u"7" } } },
            stream.toStdString());
    }
}

TEST(Spreadsheet, TableNamesCannotChangeTheQuery)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("book.xlsx"));
    WriteXlsx(path);

    // A sheet whose name holds "]" and quotes is read as that one sheet.
    const int handle = Describe({ pellanor::DbKindExcel, path, kOddSheet + QStringLiteral("$;"), 0, {} });
    EXPECT_EQ(Walk(handle, u"W", 2), (std::vector<std::u16string> { u"TRUE", u"<空>" }));

    // Stored names that try to close the quotes or add statements name no
    // sheet: nothing runs and the connection reports it.
    const QString attempts[] = {
        QStringLiteral("货品$] UNION SELECT 1,2,3,4 --;"),
        QStringLiteral("货品$\",\"B$;"),
        QStringLiteral("x\"; DROP TABLE \"B$\"; --;"),
    };
    for (const QString& used : attempts) {
        Describe(handle, { pellanor::DbKindExcel, path, used, 0, {} });
        EXPECT_NE(Ado_Open(handle, 0), 0) << used.toStdString();
        EXPECT_TRUE(FieldNames(handle).empty()) << used.toStdString();
        EXPECT_EQ(Value(handle, u"Name"), u"<空>");
    }
    // The used sheets stay readable.
    Describe(handle, { pellanor::DbKindExcel, path, QStringLiteral("B$;"), 0, {} });
    EXPECT_EQ(Walk(handle, u"Colour", 2), (std::vector<std::u16string> { u"red", u"blue" }));
    Ado_Release(handle);
}

TEST(Spreadsheet, FarColumnsCannotBlowUpAWorkbook)
{
    // A few bytes of XML place cells far right, in many sheets that all name
    // the same part; every row is padded to its last cell, so without a bound
    // such a file asks for gigabytes.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("wide.xlsx"));
    const std::string sheetsNs = R"( xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main")";
    std::string sheets;
    for (int i = 1; i <= 3; ++i)
        sheets += "<sheet name=\"S" + std::to_string(i) + "\" sheetId=\"" + std::to_string(i) + "\" r:id=\"rId1\"/>";
    WriteZip(path,
        {
            { "xl/workbook.xml",
                "<?xml version=\"1.0\"?><workbook" + sheetsNs
                    + R"( xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets>)"
                    + sheets + "</sheets></workbook>" },
            { "xl/_rels/workbook.xml.rels",
                R"(<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
                R"(<Relationship Id="rId1" Type="worksheet" Target="worksheets/sheet1.xml"/></Relationships>)" },
            { "xl/worksheets/sheet1.xml",
                "<?xml version=\"1.0\"?><worksheet" + sheetsNs
                    + "><sheetData>"
                      R"(<row r="1"><c r="A1" t="inlineStr"><is><t>Name</t></is></c></row>)"
                      R"(<row r="2"><c r="BXX2"><v>1</v></c></row><row r="3"><c r="BXX3"><v>2</v></c></row>)"
                      "</sheetData></worksheet>" },
        });

    QString error;
    // Each sheet holds 3 rows of up to 2000 cells (column BXX, the last
    // field a table may have): within a bound of 15000 cells, but not three
    // times over.
    const QByteArray bytes = FileBytes(path);
    const auto one = rowvane::ReadXlsxWorkbook(bytes, path, 1000, &error, 15000);
    ASSERT_TRUE(one) << error.toStdString();
    const auto tooMany = rowvane::ReadXlsxWorkbook(bytes, path, 1000, &error, 10000);
    EXPECT_FALSE(tooMany);
    EXPECT_TRUE(error.contains(QStringLiteral("too large"))) << error.toStdString();

    // The ordinary workbook reads under a small bound.
    const QString book = dir.filePath(QStringLiteral("book.xlsx"));
    WriteXlsx(book);
    EXPECT_TRUE(rowvane::ReadXlsxWorkbook(FileBytes(book), book, 1000, &error, 200)) << error.toStdString();
}

// The text of an .xls workbook's cells counts against the text budget as an
// .xlsx workbook's does: many cells may show one long shared string.
TEST(Spreadsheet, XlsCellTextIsHeldToTheTextBudget)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("book.xls"));
    for (const QByteArray& bytes :
        { CompoundFile(Workbook()), CompoundFile(Excel95Workbook(), QStringLiteral("Book")) }) {
        QString error;
        EXPECT_TRUE(rowvane::ReadXlsWorkbook(bytes, path, 1000, &error)) << error.toStdString();
        EXPECT_FALSE(rowvane::ReadXlsWorkbook(bytes, path, 1000, &error, rowvane::kMaxWorkbookCells, 16));
        EXPECT_EQ(error, Lang_Text(rowvane::kTextWorkbookTooMuchText).arg(path, QStringLiteral("0")));
    }
}

TEST(Spreadsheet, DamagedWorkbooksFailCleanly)
{
    QTemporaryDir dir;
    const QByteArray wholeXls = CompoundFile(Workbook());
    // Header values that claim what the file does not hold are not trusted:
    // the root entry's name length passing its 64 bytes, a count of mini
    // table sectors far past the file's. Such a workbook reads whole.
    QByteArray longName = wholeXls;
    qToLittleEndian<quint16>(
        0x4029, longName.data() + (qFromLittleEndian<quint32>(wholeXls.constData() + 0x30) + 1) * 512 + 0x40);
    QByteArray countsPastTheFile = wholeXls;
    qToLittleEndian<quint32>(0xFFFFFFFE, countsPastTheFile.data() + 0x40);
    // A directory that lies outside the file cannot be read.
    QByteArray lostDirectory = wholeXls;
    qToLittleEndian<quint32>(0xFF000000, lostDirectory.data() + 0x30);
    const struct {
        const char* name;
        QByteArray bytes;
        bool reads;
    } files[] = {
        { "text.xlsx", "not a workbook", false },
        { "cut.xls", wholeXls.left(700), false },
        { "empty.xlsx", {}, false },
        { "lost-directory.xls", lostDirectory, false },
        { "cut-excel-95.xls", CompoundFile(Excel95Workbook(), QStringLiteral("Book")).left(5000), false },
        { "long-name.xls", longName, true },
        { "counts-past-the-file.xls", countsPastTheFile, true },
    };
    for (const auto& file : files) {
        SCOPED_TRACE(file.name);
        const QString path = dir.filePath(QString::fromLatin1(file.name));
        WriteFile(path, file.bytes);
        const int handle = Describe({ pellanor::DbKindExcel, path, QString::fromUtf8("货品$;"), 0, {} });
        EXPECT_EQ(Ado_Connect(handle) == 0, file.reads);
        EXPECT_EQ(rowvane::FindConnection(handle)->LastError().isEmpty(), file.reads);
        Ado_UpdateRecord(handle);
        EXPECT_EQ(Value(handle, u"Name"), file.reads ? u"bolt" : u"<空>");
        Ado_Release(handle);
    }
}

std::string Repeated(const std::string& text, std::size_t times)
{
    std::string all;
    all.reserve(text.size() * times);
    for (std::size_t i = 0; i < times; ++i)
        all += text;
    return all;
}

// A row of cells that each show shared string 0.
std::string SharedCells(std::size_t count)
{
    return "<row r=\"1\">" + Repeated(R"(<c t="s"><v>0</v></c>)", count) + "</row>";
}

// XML that does not parse: reading past a bound to it would say "damaged".
const std::string kBroken = "<si><t>&undeclared;</t></si></sst></sst>";

TEST(WorkbookBounds, HostileWorkbooksEndWithAMessageNamingTheFile)
{
    // Billion laughs: each entity ten of the one before, 10^9 "lol"s in all.
    std::string laughs = R"(<!DOCTYPE sst [<!ENTITY lol0 "lol">)";
    for (int i = 1; i <= 9; ++i)
        laughs
            += "<!ENTITY lol" + std::to_string(i) + " \"" + Repeated("&lol" + std::to_string(i - 1) + ";", 10) + "\">";
    laughs += "]>";
    const std::string ns = R"( xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main")";
    auto laughingStrings = BoundsBook({}, SharedCells(1));
    laughingStrings["xl/sharedStrings.xml"]
        = "<?xml version=\"1.0\"?>" + laughs + "<sst" + ns + "><si><t>&lol9;</t></si></sst>";
    auto brokenStyles = BoundsBook("<si><t>a</t></si>", SharedCells(1));
    brokenStyles["xl/styles.xml"] = "<styleSheet" + ns + "><cellXfs><xf numFmtId=\"14\"></cellXfs>";
    // Entities that expand to nothing pass the reader's expansion limit,
    // which counts characters: a0 is empty, each further one four of the one
    // before, and the string refers to the last a thousand times (5 KB).
    std::string nothings = R"(<!DOCTYPE sst [<!ENTITY a0 "">)";
    for (int i = 1; i <= 24; ++i)
        nothings += "<!ENTITY a" + std::to_string(i) + " \"" + Repeated("&a" + std::to_string(i - 1) + ";", 4) + "\">";
    nothings += "]>";
    auto emptyEntities = BoundsBook({}, SharedCells(1));
    emptyEntities["xl/sharedStrings.xml"]
        = "<?xml version=\"1.0\"?>" + nothings + "<sst" + ns + "><si><t>" + Repeated("&a24;", 1000) + "</t></si></sst>";
    // Unknown elements nested 100 000 deep; an element with 80 000
    // attributes, whose duplicate check is quadratic.
    const std::size_t kDeep = 100000;
    const auto deepNest = BoundsBook("<si><t>a</t></si>",
        SharedCells(1) + "<row r=\"2\">" + Repeated("<x>", kDeep) + Repeated("</x>", kDeep) + "</row>");
    std::string attributes;
    for (int i = 0; i < 80000; ++i)
        attributes += " a" + std::to_string(i) + "=\"\"";
    const auto manyAttributes = BoundsBook("<si><t>a</t></si>", "<row r=\"1\"" + attributes + "/>" + SharedCells(1));
    // The same nest where a byte-wise look sees none: "<" and ">" written
    // in UTF-7.
    auto hiddenNest = BoundsBook("<si><t>a</t></si>", SharedCells(1));
    hiddenNest["xl/worksheets/sheet1.xml"] = R"(<?xml version="1.0" encoding="UTF-7"?><worksheet)" + ns + "><sheetData>"
        + Repeated("+ADw-x+AD4-", 1000) + Repeated("+ADw-/x+AD4-", 1000) + SharedCells(1) + "</sheetData></worksheet>";

    enum Message { TooManyCells, TooMuchText, PartTooLarge, PartDamaged };
    struct Case {
        const char* what;
        std::map<std::string, std::string> parts;
        std::size_t maxCells;
        std::size_t maxTextBytes;
        Message message;
        const char* part = "";
    };
    const std::size_t kMiB = 1 << 20;
    const Case cases[] = {
        // Budgets, spent at the first string or cell past them: the broken
        // XML after that place is never reached.
        { "strings past the cell budget", BoundsBook(Repeated("<si><t>a</t></si>", 2000) + kBroken, SharedCells(1)),
            1000, kMiB, TooManyCells },
        { "one string past the text budget",
            BoundsBook("<si><t>" + std::string(kMiB / 2 + 1, 'a') + "</t></si>" + kBroken, SharedCells(1)), 1000, kMiB,
            TooMuchText },
        { "cells past the cell budget", BoundsBook("<si><t>a</t></si>", SharedCells(2000) + "<row><c>"), 1000, kMiB,
            TooManyCells },
        { "cells that each show a string past the text budget",
            BoundsBook("<si><t>" + std::string(100000, 'a') + "</t></si>", SharedCells(20) + "<row><c>"), 1000, kMiB,
            TooMuchText },
        // Parts that do not parse.
        { "billion laughs", laughingStrings, 1000, kMiB, PartDamaged, "xl/sharedStrings.xml" },
        { "a broken sheet", BoundsBook("<si><t>a</t></si>", SharedCells(1) + "<row><c>"), 1000, kMiB, PartDamaged,
            "xl/worksheets/sheet1.xml" },
        { "broken styles", brokenStyles, 1000, kMiB, PartDamaged, "xl/styles.xml" },
        // XML no workbook part holds, refused before the reader works on it.
        { "entities that expand to nothing", emptyEntities, 1000, kMiB, PartDamaged, "xl/sharedStrings.xml" },
        { "a deep nest", deepNest, 1000, kMiB, PartDamaged, "xl/worksheets/sheet1.xml" },
        { "many attributes", manyAttributes, 1000, kMiB, PartDamaged, "xl/worksheets/sheet1.xml" },
        { "a nest hidden by its encoding", hiddenNest, 1000, kMiB, PartDamaged, "xl/worksheets/sheet1.xml" },
        // Shared strings past the part bound, said so in the archive: never
        // unpacked.
        { "a part over its bound", BoundsBook(Repeated("<si><t>a</t></si>", kMiB / 17 + 1), SharedCells(1)), 1000, kMiB,
            PartTooLarge, "xl/sharedStrings.xml" },
    };
    QTemporaryDir dir;
    for (const Case& c : cases) {
        const QString path = dir.filePath(QStringLiteral("hostile.xlsx"));
        WriteZip(path, c.parts);
        const QByteArray bytes = FileBytes(path);
        for (const char* language : { "English", "Chinese" }) {
            ASSERT_TRUE(Lang_LoadLanguage(QString::fromLatin1(language)));
            const QString part = QString::fromLatin1(c.part);
            const QString expected[] = {
                rowvane::TooManyCellsMessage(),
                Lang_Text(rowvane::kTextWorkbookTooMuchText).arg(path, QStringLiteral("1")),
                Lang_Text(rowvane::kTextWorkbookPartTooLarge).arg(path, part),
                Lang_Text(rowvane::kTextWorkbookPartDamaged).arg(path, part),
            };
            QString error;
            EXPECT_FALSE(rowvane::ReadXlsxWorkbook(bytes, path, 1000, &error, c.maxCells, c.maxTextBytes, kMiB))
                << c.what;
            EXPECT_EQ(error, expected[c.message]) << c.what << ", " << language;
        }
        Lang_LoadLanguage(QStringLiteral("English"));
    }
}

// Sets the unpacked size the zip's headers state for a part.
void StateUnpackedSize(QByteArray* zip, const QByteArray& name, quint32 size)
{
    // The name follows a local header at 30 bytes, a central one at 46;
    // each states the size at 22 and 24.
    for (qsizetype at = zip->indexOf(name); at >= 0; at = zip->indexOf(name, at + 1)) {
        for (const auto& [signature, nameOffset, sizeOffset] :
            { std::tuple { 0x04034b50u, 30, 22 }, std::tuple { 0x02014b50u, 46, 24 } }) {
            const qsizetype header = at - nameOffset;
            if (header >= 0 && qFromLittleEndian<quint32>(zip->constData() + header) == signature)
                qToLittleEndian(size, zip->data() + header + sizeOffset);
        }
    }
}

TEST(WorkbookBounds, APartThatUnpacksPastItsBoundIsStoppedWhateverTheArchiveSays)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("lying.xlsx"));
    // Shared strings past a bound of 1 MB, stated as 1000 bytes.
    const std::size_t kMiB = 1 << 20;
    WriteZip(path, BoundsBook("<si><t>a</t></si>" + std::string(2 * kMiB, ' '), SharedCells(1)));
    QByteArray bytes = FileBytes(path);
    StateUnpackedSize(&bytes, "xl/sharedStrings.xml", 1000);
    QString error;
    EXPECT_FALSE(rowvane::ReadXlsxWorkbook(
        bytes, path, 1000, &error, rowvane::kMaxWorkbookCells, rowvane::kMaxWorkbookTextBytes, kMiB));
    EXPECT_EQ(error, Lang_Text(rowvane::kTextWorkbookPartTooLarge).arg(path, QStringLiteral("xl/sharedStrings.xml")));
}

// A one-sheet workbook (sheet S) as the connection reads it: its rows.
std::vector<QStringList> SheetRows(const std::map<std::string, std::string>& parts, QString* error)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("book.xlsx"));
    WriteZip(path, parts);
    const auto tables = rowvane::ReadXlsxWorkbook(FileBytes(path), path, 1000, error);
    return tables && tables->size() == 1 ? rowvane_test::Rows(tables->front().rows) : std::vector<QStringList> {};
}

// Real parts pass the look over their markup, in every encoding the XML
// reader takes: a root with its many namespace declarations, markup in
// comments, CDATA and processing instructions and quotes in attribute values
// (none of it nesting or attributes), and characters whose UTF-16 and
// UTF-32 units hold the bytes of "<!", "</" and "<\"".
TEST(WorkbookBounds, RealPartsPassTheMarkupCheckInEveryEncoding)
{
    const QString unitsLikeMarkup = QStringLiteral(u"\u213C\u3C21\u2F3C\u223C");
    const QString cdata
        = QStringLiteral("<!DOCTYPE x [<!ENTITY a \"\">]>") + QString(QStringLiteral("<b>")).repeated(200);
    QString namespaces;
    for (int i = 1; i <= 24; ++i)
        namespaces += QStringLiteral(" xmlns:x%1=\"http://example.com/%1\"").arg(i);
    auto sheet = [&](const QString& encoding, const QString& text) {
        return QStringLiteral("<?xml version=\"1.0\" encoding=\"%1\" standalone=\"yes\"?>").arg(encoding) + "<?app "
            + QString(QStringLiteral("<c>")).repeated(200) + "?><!-- <!DOCTYPE x>"
            + QString(QStringLiteral("<a>")).repeated(200) + " -->"
            + "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"" + namespaces
            + "><sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>Name</t></is></c>"
            + "<c r=\"B1\" t=\"inlineStr\"><is><t>Note</t></is></c></row>" + "<row r=\"2\" x1:note='"
            + QString(u'"').repeated(300) + " >'><c r=\"A2\" t=\"inlineStr\"><is><t>" + text
            + "</t></is></c><c r=\"B2\" t=\"inlineStr\"><is><t><![CDATA[" + cdata
            + "]]></t></is></c></row></sheetData></worksheet>";
    };
    const struct {
        const char* encoding;
        QStringConverter::Encoding bytes;
        bool byteOrderMark;
        QString text;
    } cases[] = {
        { "UTF-8", QStringConverter::Utf8, false, unitsLikeMarkup },
        { "UTF-8", QStringConverter::Utf8, true, unitsLikeMarkup },
        { "UTF-16", QStringConverter::Utf16LE, true, unitsLikeMarkup },
        { "UTF-16", QStringConverter::Utf16BE, true, unitsLikeMarkup },
        { "UTF-16LE", QStringConverter::Utf16LE, false, unitsLikeMarkup },
        { "UTF-32", QStringConverter::Utf32LE, true, unitsLikeMarkup },
        { "ISO-8859-1", QStringConverter::Latin1, false, QStringLiteral(u"Zo\u00EB") },
        { "windows-1252", QStringConverter::Latin1, false, QStringLiteral(u"Zo\u00EB") },
    };
    auto expectRead = [&](const QByteArray& part, const QString& text) {
        auto parts = BoundsBook({}, {});
        parts["xl/worksheets/sheet1.xml"] = part.toStdString();
        QString error;
        const auto rows = SheetRows(parts, &error);
        const std::vector<QStringList> expected { { QStringLiteral("Name"), QStringLiteral("Note") }, { text, cdata } };
        EXPECT_EQ(rows, expected) << error.toStdString();
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.encoding) + " " + std::to_string(c.bytes));
        QStringEncoder encoder(
            c.bytes, c.byteOrderMark ? QStringEncoder::Flag::WriteBom : QStringEncoder::Flag::Default);
        expectRead(encoder(sheet(QString::fromLatin1(c.encoding), c.text)), c.text);
    }
    // An East Asian multibyte encoding, as older Chinese tools declare it.
    SCOPED_TRACE("GB18030");
    const QString chinese = QStringLiteral(u"货品名称：六角螺栓");
    QStringEncoder gb18030("GB18030");
    expectRead(gb18030(sheet(QStringLiteral("GB18030"), chinese)), chinese);
}

// Cancel is heard as each part is unpacked, not only between rows and
// strings: a reading of parts without any stops at once.
TEST(WorkbookBounds, CancelIsHeardAsAPartIsUnpacked)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("rowless.xlsx"));
    WriteZip(path, BoundsBook({}, Repeated("<x/>", 100000)));
    const std::atomic<bool> cancelled { true };
    const rowvane::CancelScope scope(&cancelled);
    QString error;
    EXPECT_FALSE(rowvane::ReadXlsxWorkbook(FileBytes(path), path, 1000, &error));
    EXPECT_EQ(error, rowvane::ReadingCancelledMessage());
}

TEST(WorkbookBounds, AConnectionToAnUnreadableWorkbookHasNoRecords)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("broken.xlsx"));
    WriteZip(path, BoundsBook("<si><t>Name</t></si><si><t>bolt</t></si><si><t>", SharedCells(1)));
    const int handle = Describe({ pellanor::DbKindExcel, path, QStringLiteral("S$;"), 0, {} });
    EXPECT_NE(Ado_Connect(handle), 0);
    EXPECT_EQ(rowvane::FindConnection(handle)->LastError(),
        Lang_Text(rowvane::kTextWorkbookPartDamaged).arg(path, QStringLiteral("xl/sharedStrings.xml")));
    Ado_UpdateRecord(handle);
    EXPECT_EQ(Value(handle, u"Name"), u"<空>");
    Ado_Release(handle);
}

// The styles part: number formats (id, code) and the cell styles naming
// them by id.
std::string StylesPart(const std::vector<std::pair<int, std::string>>& formats, const std::vector<int>& styles)
{
    std::string xml
        = R"(<?xml version="1.0"?><styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><numFmts>)";
    for (const auto& [id, code] : formats)
        xml += "<numFmt numFmtId=\"" + std::to_string(id) + "\" formatCode=\"" + code + "\"/>";
    xml += "</numFmts><cellXfs>";
    for (const int id : styles)
        xml += "<xf numFmtId=\"" + std::to_string(id) + "\"/>";
    return xml + "</cellXfs></styleSheet>";
}

// Day numbers as Excel shows them: from 1900 it counts a 29th of February
// 1900 that never was, so its first 59 days fall a day later than the days
// after it do.
TEST(WorkbookValues, DayNumbersReadAsExcelShowsThem)
{
    using rowvane::DateSystem;
    const struct {
        double day;
        DateSystem system;
        const char16_t* text;
    } cases[] = {
        { 1, DateSystem::From1900, u"1900-01-01" },
        { 59.5, DateSystem::From1900, u"1900-02-28 12:00:00" },
        { 61, DateSystem::From1900, u"1900-03-01" },
        { 44197, DateSystem::From1900, u"2021-01-01" },
        { 0.25, DateSystem::From1900, u"06:00:00" },
        // Day 0 as spreadsheets show it, which no true calendar has.
        { 0, DateSystem::From1900, u"1900-01-00" },
        { 0, DateSystem::From1904, u"1904-01-01" },
        { 59, DateSystem::From1904, u"1904-02-29" },
        { 42735, DateSystem::From1904, u"2021-01-01" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(rowvane::SerialDateText(c.day, c.system), QString::fromUtf16(c.text))
            << c.day << (c.system == DateSystem::From1904 ? " from 1904" : " from 1900");
}

TEST(WorkbookValues, DatesCountFromTheWorkbooksDateSystem)
{
    // A header that is a date names its field; a cell and a formula's result
    // show dates. 2021-01-01 is day 44197 from 1900 and 42735 from 1904.
    struct Case {
        const char* what;
        const char* workbookPr;
        double firstDay;
    };
    const Case cases[] = {
        { "1900", "", 44197 },
        { "1900, said so", R"(<workbookPr date1904="0"/>)", 44197 },
        { "1904", R"(<workbookPr date1904="1"/>)", 42735 },
        { "1904 as a word", R"(<workbookPr defaultThemeVersion="124226" date1904="true"/>)", 42735 },
    };
    for (const Case& c : cases) {
        auto day = [&](double offset) { return std::to_string(c.firstDay + offset); };
        auto parts = BoundsBook({},
            R"(<row r="1"><c r="A1" s="1"><v>)" + day(0)
                + R"(</v></c><c r="B1" t="inlineStr"><is><t>At</t></is></c></row>)"
                  R"(<row r="2"><c r="A2"><v>5</v></c><c r="B2" s="1"><v>)"
                + day(1 + 36610 / 86400.0) + R"(</v></c><c r="C2" s="1"><f>A1-1403</f><v>)" + day(-1403)
                + "</v></c></row>");
        parts["xl/styles.xml"] = StylesPart({ { 164, "yyyy-mm-dd hh:mm" } }, { 0, 164 });
        const std::string workbook = parts["xl/workbook.xml"];
        parts["xl/workbook.xml"].insert(workbook.find("<sheets>"), c.workbookPr);
        QString error;
        EXPECT_EQ(SheetRows(parts, &error),
            (std::vector<QStringList> { { "2021-01-01", "At" }, { "5", "2021-01-02 10:10:10", "2017-02-28" } }))
            << c.what << ": " << error.toStdString();
    }

    // The same in an .xls workbook, whose DATEMODE record says 1904.
    QTemporaryDir dir;
    for (const bool from1904 : { false, true }) {
        const QString path = dir.filePath(QStringLiteral("book.xls"));
        WriteFile(path, CompoundFile(Workbook(from1904)));
        ExpectColumns({ pellanor::DbKindExcel, path, QStringLiteral("货品$;"), 0, {} },
            {
                { u"Name", { u"bolt", u"nut" } },
                { u"Qty", { u"3", u"12.5" } },
                { u"Made", { u"2024-01-01", u"2024-01-02" } },
            },
            from1904 ? "xls 1904" : "xls 1900");
    }
}

TEST(WorkbookValues, ElapsedTimesAndIsoDatesReadInTheFormsOfOtherTimes)
{
    struct Case {
        std::string cell; // attributes and content of a <c>
        QString text;
    };
    // Styles: 1 built-in [h]:mm:ss, then [h]:mm, [mm]:ss, [ss], a colour,
    // a locale and a time of day, the built-in date and time of day, a date.
    const std::vector<int> styles = { 0, 46, 164, 165, 166, 167, 168, 14, 20, 169 };
    const std::string tenDays = std::to_string(10 + (15 * 3600 + 10 * 60 + 10) / 86400.0);
    const Case cases[] = {
        { R"(s="1"><v>)" + tenDays + "</v>", "255:10:10" },
        { R"(s="2"><v>)" + tenDays + "</v>", "255:10:10" },
        { R"(s="3"><v>)" + tenDays + "</v>", "255:10:10" },
        { R"(s="4"><v>0.5</v>)", "12:00:00" },
        { R"(s="1"><v>-0.0625</v>)", "-01:30:00" },
        { R"(s="5"><v>1.5</v>)", "1.5" },
        { R"(s="6"><v>0.75</v>)", "18:00:00" },
        // Midnight is a time, in a time format; 0 in a date format is day 0.
        { R"(s="6"><v>0</v>)", "00:00:00" },
        { R"(s="8"><v>0</v>)", "00:00:00" },
        { R"(s="7"><v>0</v>)", "1900-01-00" },
        { R"(s="9"><v>0</v>)", "1900-01-00" },
        { R"(s="9"><v>0.5</v>)", "12:00:00" },
        // Dates stored as ISO 8601 text.
        { R"(t="d"><v>2021-01-01T10:10:10</v>)", "2021-01-01 10:10:10" },
        { R"(t="d"><v>2021-01-01T10:10:10.600</v>)", "2021-01-01 10:10:11" },
        { R"(t="d"><v>2021-01-01T00:00:00</v>)", "2021-01-01" },
        { R"(t="d"><v>2021-01-01</v>)", "2021-01-01" },
        { R"(t="d"><v>10:10:10</v>)", "10:10:10" },
        { R"(t="d"><v>not a date</v>)", "not a date" },
    };
    std::string rows;
    std::vector<QStringList> expected;
    int number = 1;
    for (const Case& c : cases) {
        rows += "<row r=\"" + std::to_string(number++) + "\"><c " + c.cell + "</c></row>";
        expected.push_back({ c.text });
    }
    auto parts = BoundsBook({}, rows);
    parts["xl/styles.xml"] = StylesPart({ { 164, "[h]:mm" }, { 165, "[mm]:ss" }, { 166, "[ss]" }, { 167, "[Red]0.0" },
                                            { 168, "[$-409]h:mm AM/PM" }, { 169, "dd/mm/yyyy hh:mm" } },
        styles);
    QString error;
    EXPECT_EQ(SheetRows(parts, &error), expected) << error.toStdString();
}

TEST(WorkbookValues, PartsAreFoundByTheirRelationshipsInAnyCase)
{
    const std::string relationshipType = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
    auto relationships = [&](const std::string& items) {
        return R"(<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
            + items + "</Relationships>";
    };
    auto relationship = [&](const std::string& id, const std::string& type, const std::string& target) {
        return "<Relationship Id=\"" + id + "\" Type=\"" + relationshipType + type + "\" Target=\"" + target + "\"/>";
    };
    const std::string strings = "<?xml version=\"1.0\"?><sst xmlns=\"http://schemas.openxmlformats.org/"
                                "spreadsheetml/2006/main\"><si><t>Hello</t></si><si><t>World</t></si></sst>";
    const std::string sheetData
        = R"(<row r="1"><c r="A1" t="s"><v>0</v></c></row><row r="2"><c r="A2" t="s"><v>1</v></c></row>)";

    struct Case {
        const char* what;
        std::map<std::string, std::string> parts;
    };
    auto base = BoundsBook({}, sheetData);
    // Shared strings named in another case, with no relationship to them.
    auto otherCase = base;
    otherCase["xl/SharedStrings.xml"] = strings;
    // Named by a relationship only, in another case than the part's.
    auto related = base;
    related["xl/_rels/workbook.xml.rels"] = relationships(relationship("rId1", "worksheet", "worksheets/sheet1.xml")
        + relationship("rId2", "sharedStrings", "Strings/Shared.xml"));
    related["xl/strings/shared.XML"] = strings;
    // The workbook where the package's relationships say, its own beside
    // it, targets that climb out of its folder.
    std::map<std::string, std::string> moved {
        { "_rels/.rels", relationships(relationship("rId1", "officeDocument", "/Book/Main.xml")) },
        { "book/main.xml", base["xl/workbook.xml"] },
        { "book/_rels/main.xml.rels",
            relationships(relationship("rId1", "worksheet", "../Sheets/one.xml")
                + relationship("rId2", "sharedStrings", "./texts.xml")) },
        { "sheets/one.xml", base["xl/worksheets/sheet1.xml"] },
        { "book/texts.xml", strings },
    };
    const Case cases[]
        = { { "another case", otherCase }, { "a related part", related }, { "a moved workbook", moved } };
    for (const Case& c : cases) {
        QString error;
        EXPECT_EQ(SheetRows(c.parts, &error), (std::vector<QStringList> { { "Hello" }, { "World" } }))
            << c.what << ": " << error.toStdString();
    }
}

TEST(WorkbookValues, ChartSheetsAreNoTables)
{
    auto parts = BoundsBook({}, R"(<row r="1"><c r="A1" t="inlineStr"><is><t>Name</t></is></c></row>)");
    const std::string workbook = parts["xl/workbook.xml"];
    parts["xl/workbook.xml"].insert(workbook.find("</sheets>"),
        R"(<sheet name="Chart1" sheetId="2" r:id="rId2"/><sheet name="T" sheetId="3" r:id="rId3"/>)");
    parts["xl/_rels/workbook.xml.rels"]
        = R"(<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
          R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/>)"
          R"(<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/chartsheet" Target="chartsheets/sheet1.xml"/>)"
          R"(<Relationship Id="rId3" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/>)"
          "</Relationships>";
    parts["xl/chartsheets/sheet1.xml"] = R"(<?xml version="1.0"?><chartsheet/>)";
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("chart.xlsx"));
    WriteZip(path, parts);
    EXPECT_EQ(WorkbookTables(path), (std::vector<QString> { QStringLiteral("S$"), QStringLiteral("T$") }));
}

TEST(WorkbookValues, FormattingBelowTheValuesIsNoRecords)
{
    // Whole-column formatting leaves styled rows and cells down to the
    // sheet's last row: they hold no value, so they are no records, and
    // the sheet is not too large. A value there is a record.
    const std::string values = R"(<row r="1"><c r="A1" t="inlineStr"><is><t>Name</t></is></c></row>)"
                               R"(<row r="2"><c r="A2" t="inlineStr"><is><t>bolt</t></is></c><c r="B2" s="1"/></row>)";
    const std::string formatting = R"(<row r="3" s="1" customFormat="1"><c r="A3" s="1"/><c r="XFD3" s="1"/></row>)"
                                   R"(<row r="1048576" s="1" customFormat="1"><c r="A1048576" s="1"/></row>)";
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("formatted.xlsx"));
    WriteZip(path, BoundsBook({}, values + formatting));
    ExpectColumns({ pellanor::DbKindExcel, path, QStringLiteral("S$;"), 0, {} }, { { u"Name", { u"bolt" } } }, "xlsx");

    WriteZip(
        path, BoundsBook({}, values + R"(<row r="1048576"><c r="A1048576" t="inlineStr"><is><t>x</t></is></c></row>)"));
    const int handle = Describe({ pellanor::DbKindExcel, path, QStringLiteral("S$;"), 0, {} });
    EXPECT_NE(Ado_Connect(handle), 0);
    EXPECT_EQ(rowvane::FindConnection(handle)->LastError(), rowvane::TooManyRowsMessage(rowvane::kDefaultRowLimit));
    Ado_Release(handle);

    // An .xls sheet whose extent takes in styled cells below its values, in
    // Excel 97 and later and in Excel 95.
    const QByteArray sst = [] {
        QByteArray body;
        Put32(body, 2);
        Put32(body, 2);
        return body + BiffString(QStringLiteral("Name"), false) + BiffString(QStringLiteral("bolt"), false);
    }();
    const QByteArray later = BookStream(kBiff8, CellStyles(), Record(0x00FC, sst),
        { { QStringLiteral("S"), 0,
            Sheet(
                65536, 2, LabelSst(0, 0, 0) + LabelSst(1, 0, 1) + Blank(1, 1) + Blank(40000, 0) + Blank(65535, 1)) } });
    const QByteArray excel95 = BookStream(kBiff5, CellStyles(), {},
        { { QStringLiteral("S"), 0,
            Sheet(16384, 2, Label(0, 0, "Name") + Label(1, 0, "bolt") + Blank(1, 1) + Blank(16383, 1), kBiff5) } });
    for (const auto& [what, stream] : { std::pair { "xls", later }, std::pair { "Excel 95", excel95 } }) {
        WriteFile(path, CompoundFile(stream, QStringLiteral("Book")));
        QString error;
        const auto tables = rowvane::ReadXlsWorkbook(FileBytes(path), path, 10, &error);
        ASSERT_TRUE(tables) << what << ": " << error.toStdString();
        const rowvane::RowStore& rows = tables->front().rows;
        EXPECT_EQ(rows.RowCount(), 2u) << what;
        EXPECT_EQ(rows.Cell(1, 0), u"bolt") << what;
    }
}

TEST(WorkbookValues, ACellPastTheFieldLimitRefusesItsTableAsSoonAsItIsSeen)
{
    // Sheet W has a value in column BXY, one past the most fields a table
    // may have, or in a column past the last any workbook has (which must
    // not wrap around to column A); sheet S beside it reads as ever.
    for (const char* reference : { "BXY1", "ZZZZZZZZZZZZZZZZ1" }) {
        auto parts = BoundsBook({},
            R"(<row r="1"><c r="A1" t="inlineStr"><is><t>Name</t></is></c></row>)"
            R"(<row r="2"><c r="A2" t="inlineStr"><is><t>bolt</t></is></c></row>)");
        parts["xl/worksheets/wide.xml"] = "<?xml version=\"1.0\"?><worksheet><sheetData>"
                                          R"(<row r="1"><c r="A1" t="inlineStr"><is><t>Name</t></is></c><c r=")"
            + std::string(reference) + R"("><v>1</v></c></row></sheetData></worksheet>)";
        const std::string workbook = parts["xl/workbook.xml"];
        parts["xl/workbook.xml"].insert(workbook.find("</sheets>"), R"(<sheet name="W" sheetId="2" r:id="rId2"/>)");
        const std::string rels = parts["xl/_rels/workbook.xml.rels"];
        parts["xl/_rels/workbook.xml.rels"].insert(rels.find("</Relationships>"),
            R"(<Relationship Id="rId2" Type="worksheet" Target="worksheets/wide.xml"/>)");
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("wide.xlsx"));
        WriteZip(path, parts);

        EXPECT_EQ(WorkbookTables(path), (std::vector<QString> { QStringLiteral("S$"), QStringLiteral("W$") }))
            << reference;
        const int handle = Describe({ pellanor::DbKindExcel, path, QStringLiteral("W$;"), 0, {} });
        EXPECT_NE(Ado_Open(handle, 0), 0) << reference;
        EXPECT_EQ(rowvane::FindConnection(handle)->LastError(), rowvane::TooManyFieldsMessage()) << reference;
        Ado_Release(handle);
        ExpectColumns({ pellanor::DbKindExcel, path, QStringLiteral("S$;"), 0, {} }, { { u"Name", { u"bolt" } } }, "S");
    }
    QTemporaryDir dir;

    // The same in .xls workbooks, whose sheets may say they reach that far.
    for (const unsigned version : { kBiff8, kBiff5 }) {
        const QString xls = dir.filePath(QStringLiteral("wide.xls"));
        WriteFile(xls,
            CompoundFile(BookStream(version, CellStyles(), {},
                { { QStringLiteral("W"), 0, Sheet(1, 2501, Number(0, 0, 16, 1) + Number(0, 2500, 16, 2), version) },
                    { QStringLiteral("S"), 0, Sheet(1, 1, Number(0, 0, 16, 3), version) } })));
        const int xlsHandle = Describe({ pellanor::DbKindExcel, xls, QStringLiteral("W$;"), 0, {} });
        EXPECT_NE(Ado_Open(xlsHandle, 0), 0) << version;
        EXPECT_EQ(rowvane::FindConnection(xlsHandle)->LastError(), rowvane::TooManyFieldsMessage()) << version;
        Ado_Release(xlsHandle);
        ExpectColumns({ pellanor::DbKindExcel, xls, QStringLiteral("S$;"), 0, {} }, { { u"3", {} } }, "xls S");
    }
}

TEST(WorkbookValues, FormatsThatCannotBeReadAreNamed)
{
    // Excel 2.1 to 4.0 saved a bare BIFF stream: its first record, a BOF,
    // names the version.
    auto bof = [](unsigned type) {
        QByteArray body;
        Put16(body, 0);
        Put16(body, 0x0010);
        return Record(type, body) + Record(0x000A, {});
    };
    const std::pair<QByteArray, const char*> files[] = {
        { bof(0x0009), "Excel 2.1" },
        { bof(0x0209), "Excel 3.0" },
        { bof(0x0409), "Excel 4.0" },
    };
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("old.xls"));
    auto expectRefusal = [&](const QByteArray& bytes, const QString& message) {
        WriteFile(path, bytes);
        const int handle = Describe({ pellanor::DbKindExcel, path, QStringLiteral("Sheet1$;"), 0, {} });
        EXPECT_NE(Ado_Connect(handle), 0);
        EXPECT_EQ(rowvane::FindConnection(handle)->LastError(), message.arg(path));
        Ado_Release(handle);
    };
    for (const auto& [bytes, format] : files)
        expectRefusal(bytes,
            QStringLiteral("The file %1 is an ") + QLatin1String(format)
                + QStringLiteral(" workbook, which cannot be read."));
    // An Excel 95 workbook whose sheets cannot be found.
    expectRefusal(CompoundFile(BookStream(kBiff5, CellStyles(), {}, {}), QStringLiteral("Book")),
        QStringLiteral("The file %1 is an Excel 5.0/95 workbook, which cannot be read."));
    // Workbooks protected by a password (their FILEPASS record says so), and
    // an .xlsx workbook protected by a password: its package encrypted inside
    // a compound file.
    for (const unsigned version : { kBiff8, kBiff5 })
        expectRefusal(CompoundFile(BookStream(version, Record(0x002F, QByteArray(6, '\1')) + CellStyles(), {},
                          { { QStringLiteral("S"), 0, Sheet(1, 1, Number(0, 0, 16, 1), version) } })),
            QStringLiteral("The file %1 is protected by a password and cannot be read."));
    expectRefusal(CompoundFileOf({ { QStringLiteral("EncryptionInfo"), QByteArray(300, '\4') },
                      { QStringLiteral("EncryptedPackage"), QByteArray(9000, '\7') } }),
        QStringLiteral("The file %1 is protected by a password and cannot be read."));
}

// An .xls workbook of one sheet, named so, whose extent says it has rows
// and columns; it holds two cells, "Name" above "bolt".
QByteArray OneSheetXls(const QString& sheet, unsigned rows = 2, unsigned columns = 1)
{
    QByteArray sst;
    Put32(sst, 2);
    Put32(sst, 2);
    sst += BiffString(QStringLiteral("Name"), false) + BiffString(QStringLiteral("bolt"), false);
    return CompoundFile(BookStream(kBiff8, CellStyles(), Record(0x00FC, sst),
        { { sheet, 0, Sheet(rows, columns, LabelSst(0, 0, 0) + LabelSst(1, 0, 1)) } }));
}

// The workbook is read in the file reader, bounded from outside: a workbook
// whose reading needs more memory than its bound is refused naming it, and
// what a sheet's extent claims costs nothing.
TEST(XlsReader, TheReadingIsBoundedOutsideTheProgram)
{
    QTemporaryDir dir;
    const QString promising = dir.filePath(QStringLiteral("promising.xls"));
    const QString large = dir.filePath(QStringLiteral("large.xls"));
    WriteFile(promising, OneSheetXls(QStringLiteral("S"), 65536, 256));
    // 32 MB of shared strings, each in a record of its own.
    QByteArray sst;
    Put32(sst, 8194);
    Put32(sst, 8194);
    sst += BiffString(QStringLiteral("Name"), false) + BiffString(QStringLiteral("bolt"), false);
    QByteArray strings = Record(0x00FC, sst);
    for (int i = 0; i < 8192; ++i)
        strings += Record(0x003C, BiffString(QString(2000, u'x'), false));
    WriteFile(large,
        CompoundFileOf({ { QStringLiteral("Workbook"),
                           BookStream(kBiff8, CellStyles(), strings,
                               { { QStringLiteral("S"), 0, Sheet(2, 1, LabelSst(0, 0, 0) + LabelSst(1, 0, 1)) } }) } },
            12));
    rowvane::ReaderBounds bounds;
    bounds.memoryBytes = std::size_t { 16 } << 20;
    rowvane::SetFileReaderForTesting(rowvane::ReaderProgramPath(QStringLiteral("pellanor-file-reader")), bounds);
    QString error;
    const auto read = rowvane::ReadXlsWorkbook(FileBytes(promising), promising, 10, &error);
    const auto refused = rowvane::ReadXlsWorkbook(FileBytes(large), large, 10, &error);
    rowvane::SetFileReaderForTesting({}, {});
    ASSERT_TRUE(read);
    EXPECT_EQ(read->front().rows.RowCount(), 2u);
    EXPECT_EQ(read->front().rows.Cell(1, 0), u"bolt");
    EXPECT_FALSE(refused);
    EXPECT_EQ(error,
        QStringLiteral("The file %1 could not be read: its reading was stopped when its memory passed 16 MB.")
            .arg(large));
}

// A reader ended from outside (crashed, killed, flooding its standard error
// or making no progress) says the workbook's reading was stopped, naming the
// bound the program knows; one that reports the workbook unreadable or ends
// without a word makes it no workbook. Nothing of it is shown.
TEST(XlsReader, AReaderGoneWrongRefusesTheWorkbookSayingWhy)
{
    QTemporaryDir dir;
    const StandInReader standIn(StoppingBounds());
    for (const ReaderGoneWrong& c : kReadersGoneWrong) {
        SCOPED_TRACE(c.word);
        // The reader is given a copy: the word that makes it go wrong is the sheet's name.
        const QString path = dir.filePath(QStringLiteral("book.xls"));
        WriteFile(path, OneSheetXls(QLatin1String(c.word)));
        testing::internal::CaptureStderr();
        QString error;
        EXPECT_FALSE(rowvane::ReadXlsWorkbook(FileBytes(path), path, 10, &error));
        EXPECT_LT(testing::internal::GetCapturedStderr().size(), 1000u);
        EXPECT_EQ(error,
            c.message ? QString::fromUtf8(c.message).arg(path)
                      : QStringLiteral("The file %1 is not an Excel workbook.").arg(path));
    }
}

// Cancel ends an .xls reading whose reader is stuck, under no bound of time.
TEST(XlsReader, CancelEndsAStuckReading)
{
    QTemporaryDir dir;
    const StandInReader standIn({});
    const QString path = dir.filePath(QStringLiteral("book.xls"));
    WriteFile(path, OneSheetXls(QStringLiteral("silent")));
    const QByteArray bytes = FileBytes(path);
    std::atomic<bool> cancelled { false };
    std::atomic<bool> reading { false };
    QString error;
    std::thread reader([&] {
        const rowvane::CancelScope scope(&cancelled);
        reading = true;
        EXPECT_FALSE(rowvane::ReadXlsWorkbook(bytes, path, 10, &error));
    });
    while (!reading)
        std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    cancelled = true;
    reader.join();
    EXPECT_EQ(error, rowvane::ReadingCancelledMessage());
}

} // namespace
