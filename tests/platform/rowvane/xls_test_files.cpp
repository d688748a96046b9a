#include "tests/platform/rowvane/xls_test_files.h"

#include <QStringList>
#include <QtEndian>

namespace rowvane_test {

void Put16(QByteArray& bytes, unsigned value)
{
    char data[2];
    qToLittleEndian<quint16>(static_cast<quint16>(value), data);
    bytes.append(data, 2);
}

void Put32(QByteArray& bytes, quint32 value)
{
    char data[4];
    qToLittleEndian<quint32>(value, data);
    bytes.append(data, 4);
}

QByteArray Record(unsigned type, const QByteArray& body)
{
    QByteArray record;
    Put16(record, type);
    Put16(record, static_cast<unsigned>(body.size()));
    return record + body;
}

// A string with a length of 8 or 16 bits: BIFF8 UTF-16LE characters, or
// Excel 95's 8-bit ones (Windows-1252, the same bytes as Latin-1 for the
// letters used here).
QByteArray BiffString(const QString& text, bool shortLength, unsigned version)
{
    QByteArray bytes;
    if (shortLength)
        bytes.append(static_cast<char>(text.size()));
    else
        Put16(bytes, static_cast<unsigned>(text.size()));
    if (version != kBiff8)
        return bytes + text.toLatin1();
    bytes.append('\x01');
    for (const QChar c : text)
        Put16(bytes, c.unicode());
    return bytes;
}

QByteArray Bof(unsigned kind, unsigned version)
{
    QByteArray body;
    Put16(body, version);
    Put16(body, kind);
    Put16(body, 0x0DBB);
    Put16(body, 0x07CC);
    if (version == kBiff8) {
        Put32(body, 0);
        Put32(body, 0x06);
    }
    return Record(0x0809, body);
}

QByteArray Xf(unsigned format)
{
    QByteArray body;
    Put16(body, 0); // font
    Put16(body, format);
    Put16(body, 0x0001); // cell XF, locked
    body.append(QByteArray(14, '\0'));
    return Record(0x00E0, body);
}

QByteArray CellHead(unsigned row, unsigned column, unsigned xf)
{
    QByteArray body;
    Put16(body, row);
    Put16(body, column);
    Put16(body, xf);
    return body;
}

QByteArray LabelSst(unsigned row, unsigned column, quint32 index)
{
    QByteArray body = CellHead(row, column, 0);
    Put32(body, index);
    return Record(0x00FD, body);
}

QByteArray Number(unsigned row, unsigned column, unsigned xf, double value)
{
    QByteArray body = CellHead(row, column, xf);
    char data[8];
    qToLittleEndian<double>(value, data);
    body.append(data, 8);
    return Record(0x0203, body);
}

// A formula (=1, the content does not matter) with the result it had when
// the workbook was saved: a number, or a text (in a STRING record after it),
// a boolean or an error, marked by 0xFFFF in the result's last two bytes.
// An Excel 95 workbook's texts are 8-bit (Windows-1252 here).
QByteArray Formula(unsigned row, unsigned column, const std::variant<double, QString, bool, ErrorCode>& result,
    unsigned xf, unsigned version)
{
    QByteArray body = CellHead(row, column, xf);
    QByteArray after;
    if (const double* number = std::get_if<double>(&result)) {
        char data[8];
        qToLittleEndian<double>(*number, data);
        body.append(data, 8);
    } else {
        const bool* boolean = std::get_if<bool>(&result);
        const ErrorCode* error = std::get_if<ErrorCode>(&result);
        body.append(boolean ? '\x01' : error ? '\x02' : '\x00').append('\0');
        body.append(boolean && *boolean ? '\x01' : error ? error->code : '\0');
        body.append(3, '\0').append(2, '\xFF');
        if (const QString* text = std::get_if<QString>(&result))
            after = Record(0x0207, BiffString(*text, false, version));
    }
    Put16(body, 0); // flags
    Put32(body, 0);
    Put16(body, 3); // the formula: the integer 1
    body.append('\x1E');
    Put16(body, 1);
    return Record(0x0006, body) + after;
}

QByteArray Boolean(unsigned row, unsigned column, bool value)
{
    QByteArray body = CellHead(row, column, 0);
    body.append(value ? '\x01' : '\0').append('\0');
    return Record(0x0205, body);
}

QByteArray Sheet(unsigned rows, unsigned columns, const QByteArray& cells, unsigned version)
{
    QByteArray body;
    if (version == kBiff8) {
        Put32(body, 0);
        Put32(body, rows);
    } else {
        Put16(body, 0);
        Put16(body, rows);
    }
    Put16(body, 0);
    Put16(body, columns);
    Put16(body, 0);
    return Bof(0x0010, version) + Record(0x0200, body) + cells + Record(0x000A, {});
}

// A chart sheet: its BOF, the chart's place and size, the sheet's extent
// (none), its end.
QByteArray ChartSheet(unsigned version)
{
    return Bof(0x0020, version) + Record(0x1002, QByteArray(16, '\0'))
        + Record(0x0200, QByteArray(version == kBiff8 ? 14 : 10, '\0')) + Record(0x000A, {});
}

// A workbook stream: the globals (given records, then one naming each sheet,
// then the records after them), then the sheets.
QByteArray BookStream(
    unsigned version, const QByteArray& before, const QByteArray& after, const std::vector<SheetPart>& sheets)
{
    // The globals name each sheet by the stream position of its BOF, so
    // their length is fixed before the positions are filled in.
    auto globals = [&](quint32 first) {
        QByteArray records = Bof(0x0005, version) + before;
        for (const SheetPart& sheet : sheets) {
            QByteArray body;
            Put32(body, first);
            body.append('\0').append(sheet.type);
            records += Record(0x0085, body + BiffString(sheet.name, true, version));
            first += static_cast<quint32>(sheet.records.size());
        }
        return records + after + Record(0x000A, {});
    };
    QByteArray stream = globals(static_cast<quint32>(globals(0).size()));
    for (const SheetPart& sheet : sheets)
        stream += sheet.records;
    // Streams below 4096 bytes would live in the mini stream: pad with
    // records of an unused type instead.
    while (stream.size() < 4096)
        stream += Record(0x0000, {});
    return stream;
}

QByteArray DateMode(bool from1904)
{
    QByteArray body;
    Put16(body, from1904 ? 1 : 0);
    return Record(0x0022, body);
}

// Cell styles 16 (general), 17 (a date) and 18 (elapsed time), after the
// 16 styles every workbook begins with.
QByteArray CellStyles()
{
    QByteArray records;
    for (int i = 0; i < 16; ++i)
        records += Xf(0);
    return records + Xf(0) + Xf(14) + Xf(46);
}

QByteArray Workbook(bool from1904)
{
    const QStringList strings
        = { "Name", "Qty", "Made", "bolt", "nut", "Colour", "red", "blue", "Calc", "Flag", "Ratio", "Took" };
    QByteArray sst;
    Put32(sst, static_cast<quint32>(strings.size()));
    Put32(sst, static_cast<quint32>(strings.size()));
    for (const QString& text : strings)
        sst += BiffString(text, false);

    // Days from 1900 (or 1904): 2024-01-01 and 2024-01-02.
    const double firstDay = from1904 ? 43830 : 45292;
    const QByteArray items = Sheet(3, 3,
        LabelSst(0, 0, 0) + LabelSst(0, 1, 1) + LabelSst(0, 2, 2) + LabelSst(1, 0, 3) + Number(1, 1, 0, 3)
            + Number(1, 2, 17, firstDay) + LabelSst(2, 0, 4) + Number(2, 1, 0, 12.5) + Number(2, 2, 17, firstDay + 1));
    // Formulas' last results (numbers, texts, errors), booleans and elapsed
    // times, which FreeXL does not read as they are shown.
    const QByteArray colours = Sheet(3, 5,
        LabelSst(0, 0, 5) + LabelSst(0, 1, 8) + LabelSst(0, 2, 9) + LabelSst(0, 3, 10) + LabelSst(0, 4, 11)
            + LabelSst(1, 0, 6) + Formula(1, 1, 4.0) + Formula(1, 2, true) + Formula(1, 3, ErrorCode { 0x07 })
            + Number(1, 4, 18, 10 + (15 * 3600 + 10 * 60 + 10) / 86400.0) + LabelSst(2, 0, 7)
            + Formula(2, 1, QStringLiteral("六个")) + Boolean(2, 2, false) + Formula(2, 3, ErrorCode { 0x2A })
            + Formula(2, 4, 0.5, 18));
    return BookStream(kBiff8, DateMode(from1904) + CellStyles(), Record(0x00FC, sst),
        { { QStringLiteral("货品"), 0, items }, { QStringLiteral("Chart1"), 2, ChartSheet() },
            { QStringLiteral("B"), 0, colours } });
}

// --- Excel 5.0/95 (BIFF5): 8-bit texts in the workbook's code page, no
// shared strings, the stream named Book.

QByteArray Label(unsigned row, unsigned column, const QString& text, bool rich)
{
    QByteArray body = CellHead(row, column, 0) + BiffString(text, false, kBiff5);
    if (rich)
        body.append('\0'); // no formatting runs
    return Record(rich ? 0x00D6 : 0x0204, body);
}

QByteArray Rk(unsigned row, unsigned column, quint32 rk)
{
    QByteArray body = CellHead(row, column, 0);
    Put32(body, rk);
    return Record(0x027E, body);
}

// RK numbers in a row from the column, each with the general style.
QByteArray MulRk(unsigned row, unsigned column, const std::vector<quint32>& rks)
{
    QByteArray body;
    Put16(body, row);
    Put16(body, column);
    for (const quint32 rk : rks) {
        Put16(body, 0);
        Put32(body, rk);
    }
    Put16(body, column + static_cast<unsigned>(rks.size()) - 1);
    return Record(0x00BD, body);
}

// Cells that only carry a style.
QByteArray Blank(unsigned row, unsigned column)
{
    return Record(0x0201, CellHead(row, column, 17));
}

QByteArray Excel95Workbook()
{
    QByteArray codePage;
    Put16(codePage, 1252);
    QByteArray format;
    Put16(format, 164);
    format += BiffString(QStringLiteral("yyyy-mm-dd hh:mm"), true, kBiff5);
    constexpr unsigned kGeneral = 16, kDate = 17, kDateTime = 19;
    const QByteArray goods = Sheet(6, 8,
        Label(0, 0, "Name") + Label(0, 1, "Qty") + Label(0, 2, "Price") + Label(0, 3, "Total") + Label(0, 4, "Label")
            + Label(0, 5, "Made") + Label(0, 6, "Ratio")
            + Label(0, 7, "Check")
            // 3 as an RK integer; =B2*C2, =A2&"!", =B2/0, =B2>1
            + Label(1, 0, QStringLiteral("Müller bolt"), true) + Rk(1, 1, (3 << 2) | 2) + Number(1, 2, kGeneral, 2.5)
            + Formula(1, 3, 7.5) + Formula(1, 4, QStringLiteral("Müller bolt!"), 0, kBiff5) + Number(1, 5, kDate, 45292)
            + Formula(1, 6, ErrorCode { 0x07 })
            + Formula(1, 7, true)
            // 120000 as an RK integer and 0.25 as a double's high bits
            + Label(2, 0, "nut") + MulRk(2, 1, { (120000 << 2) | 2, 0x3FD00000 }) + Formula(2, 3, 9612.5)
            + Formula(2, 4, QStringLiteral("nut!"), 0, kBiff5) + Number(2, 5, kDateTime, 45292.5)
            + Formula(2, 6, 60000.0)
            + Formula(2, 7, false)
            // Formatting below the values: no records.
            + Blank(3, 0) + Blank(4, 5) + Blank(5, 7),
        kBiff5);
    const QByteArray other = Sheet(2, 1, Label(0, 0, "Code") + Rk(1, 0, (7 << 2) | 2), kBiff5);
    return BookStream(kBiff5, Record(0x0042, codePage) + Record(0x041E, format) + CellStyles() + Xf(164), {},
        { { QStringLiteral("Goods"), 0, goods }, { QStringLiteral("Chart1"), 2, ChartSheet(kBiff5) },
            { QStringLiteral("Other"), 0, other } });
}

namespace {

// An entry of a compound file's directory: its name, type (5 the root, 2 a
// stream), child and right sibling, first sector and size.
QByteArray DirectoryEntry(const QString& name, int type, quint32 child, quint32 right, quint32 start, quint32 size)
{
    QByteArray bytes;
    for (const QChar c : name)
        Put16(bytes, c.unicode());
    bytes.append(QByteArray(64 - bytes.size(), '\0'));
    Put16(bytes, name.isEmpty() ? 0 : static_cast<unsigned>((name.size() + 1) * 2));
    bytes.append(static_cast<char>(type));
    bytes.append('\x01'); // black
    Put32(bytes, 0xFFFFFFFF);
    Put32(bytes, right);
    Put32(bytes, child);
    bytes.append(QByteArray(16 + 4 + 16, '\0'));
    Put32(bytes, start);
    Put32(bytes, size);
    Put32(bytes, 0);
    return bytes;
}

} // namespace

QByteArray CompoundFile(const QByteArray& stream, const QString& streamName)
{
    constexpr quint32 kEnd = 0xFFFFFFFE, kFree = 0xFFFFFFFF, kFatSector = 0xFFFFFFFD;
    const auto streamSectors = static_cast<quint32>((stream.size() + 511) / 512);
    QByteArray header("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    header.append(QByteArray(16, '\0'));
    Put16(header, 0x003E);
    Put16(header, 0x0003);
    Put16(header, 0xFFFE);
    Put16(header, 9);
    Put16(header, 6);
    header.append(QByteArray(6, '\0'));
    Put32(header, 0); // directory sectors (always 0 in version 3)
    Put32(header, 1); // FAT sectors
    Put32(header, 1); // first directory sector
    Put32(header, 0);
    Put32(header, 4096); // mini stream cut-off
    Put32(header, kEnd); // no mini FAT
    Put32(header, 0);
    Put32(header, kEnd); // no DIFAT sectors
    Put32(header, 0);
    Put32(header, 0); // the FAT is sector 0
    for (int i = 1; i < 109; ++i)
        Put32(header, kFree);

    QByteArray fat;
    Put32(fat, kFatSector);
    Put32(fat, kEnd); // the directory
    for (quint32 sector = 0; sector < streamSectors; ++sector)
        Put32(fat, sector + 1 == streamSectors ? kEnd : 2 + sector + 1);
    while (fat.size() < 512)
        Put32(fat, kFree);

    const QByteArray directory = DirectoryEntry(QStringLiteral("Root Entry"), 5, 1, 0xFFFFFFFF, kEnd, 0)
        + DirectoryEntry(streamName, 2, 0xFFFFFFFF, 0xFFFFFFFF, 2, static_cast<quint32>(stream.size()))
        + DirectoryEntry(QString(), 0, 0xFFFFFFFF, 0xFFFFFFFF, 0, 0)
        + DirectoryEntry(QString(), 0, 0xFFFFFFFF, 0xFFFFFFFF, 0, 0);

    QByteArray padded = stream;
    padded.append(QByteArray(static_cast<qsizetype>(streamSectors) * 512 - stream.size(), '\0'));
    return header + fat + directory + padded;
}

QByteArray CompoundFileOf(const std::vector<std::pair<QString, QByteArray>>& streams, int shift)
{
    constexpr quint32 kEnd = 0xFFFFFFFE, kFree = 0xFFFFFFFF, kFatSector = 0xFFFFFFFD, kNone = 0xFFFFFFFF;
    const qsizetype sectorSize = qsizetype(1) << shift;
    const auto sectorsFor = [&](qsizetype bytes) { return quint32((bytes + sectorSize - 1) / sectorSize); };
    // The mini stream: 64-byte sectors inside sectors of the file.
    QByteArray mini;
    std::vector<quint32> miniTable;
    std::vector<std::pair<quint32, quint32>> starts; // of each stream: its first sector, and whether it is mini
    QByteArray big;
    std::vector<quint32> bigSectors;
    for (const auto& [name, bytes] : streams) {
        if (bytes.size() < 4096) {
            const auto first = quint32(mini.size() / 64);
            const auto count = quint32((bytes.size() + 63) / 64);
            for (quint32 i = 0; i < count; ++i)
                miniTable.push_back(i + 1 == count ? kEnd : first + i + 1);
            mini += bytes + QByteArray(qsizetype(count) * 64 - bytes.size(), '\0');
            starts.emplace_back(count ? first : kEnd, 1);
        } else {
            starts.emplace_back(quint32(big.size() / sectorSize), 0);
            bigSectors.push_back(sectorsFor(bytes.size()));
            big += bytes + QByteArray(qsizetype(sectorsFor(bytes.size())) * sectorSize - bytes.size(), '\0');
        }
    }
    QByteArray miniTableBytes;
    for (const quint32 next : miniTable)
        Put32(miniTableBytes, next);
    const quint32 directorySectors = sectorsFor((qsizetype(streams.size()) + 1) * 128);
    const quint32 miniTableSectors = sectorsFor(miniTableBytes.size());
    const quint32 miniSectors = sectorsFor(mini.size());
    const quint32 others = directorySectors + miniTableSectors + miniSectors + sectorsFor(big.size());
    quint32 fatSectors = 1;
    while (qsizetype(fatSectors) * (sectorSize / 4) < qsizetype(others + fatSectors))
        ++fatSectors;
    const quint32 directoryStart = fatSectors;
    const quint32 miniTableStart = directoryStart + directorySectors;
    const quint32 miniStart = miniTableStart + miniTableSectors;
    const quint32 bigStart = miniStart + miniSectors;

    std::vector<quint32> fat(std::size_t(fatSectors) * std::size_t(sectorSize / 4), kFree);
    const auto chain = [&](quint32 first, quint32 count) {
        for (quint32 i = 0; i < count; ++i)
            fat[first + i] = i + 1 == count ? kEnd : first + i + 1;
    };
    for (quint32 i = 0; i < fatSectors; ++i)
        fat[i] = kFatSector;
    chain(directoryStart, directorySectors);
    chain(miniTableStart, miniTableSectors);
    chain(miniStart, miniSectors);
    for (quint32 at = bigStart; const quint32 count : bigSectors) {
        chain(at, count);
        at += count;
    }

    QByteArray header("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    header.append(QByteArray(16, '\0'));
    Put16(header, 0x003E);
    Put16(header, shift == 12 ? 4 : 3);
    Put16(header, 0xFFFE);
    Put16(header, unsigned(shift));
    Put16(header, 6);
    header.append(QByteArray(6, '\0'));
    Put32(header, 0);
    Put32(header, fatSectors);
    Put32(header, directoryStart);
    Put32(header, 0);
    Put32(header, 4096);
    Put32(header, miniTableSectors ? miniTableStart : kEnd);
    Put32(header, miniTableSectors);
    Put32(header, kEnd); // no further table sectors named elsewhere
    Put32(header, 0);
    for (quint32 i = 0; i < 109; ++i)
        Put32(header, i < fatSectors ? i : kFree);
    header.append(QByteArray(sectorSize - header.size(), '\0'));

    QByteArray directory = DirectoryEntry(QStringLiteral("Root Entry"), 5, streams.empty() ? kNone : 1, kNone,
        miniSectors ? miniStart : kEnd, quint32(mini.size()));
    for (std::size_t i = 0; i < streams.size(); ++i) {
        const auto [first, isMini] = starts[i];
        directory += DirectoryEntry(streams[i].first, 2, kNone, i + 1 < streams.size() ? quint32(i + 2) : kNone,
            isMini ? first : (first == kEnd ? kEnd : bigStart + first), quint32(streams[i].second.size()));
    }
    directory.append(QByteArray(qsizetype(directorySectors) * sectorSize - directory.size(), '\0'));

    QByteArray fatBytes;
    for (const quint32 next : fat)
        Put32(fatBytes, next);
    const auto padded = [&](QByteArray bytes) {
        return bytes + QByteArray(qsizetype(sectorsFor(bytes.size())) * sectorSize - bytes.size(), '\0');
    };
    return header + fatBytes + directory + padded(miniTableBytes) + padded(mini) + big;
}

namespace {

QByteArray Sst(const QStringList& strings)
{
    QByteArray body;
    Put32(body, quint32(strings.size()));
    Put32(body, quint32(strings.size()));
    for (const QString& text : strings)
        body += BiffString(text, false);
    return body;
}

// An Excel 97 text cell (a LABEL, as older writers give texts).
QByteArray Biff8Label(unsigned row, unsigned column, const QString& text)
{
    return Record(0x0204, CellHead(row, column, 0) + BiffString(text, false, kBiff8));
}

// A workbook stream without the records BookStream pads it with.
QByteArray Unpadded(QByteArray stream)
{
    while (stream.endsWith(QByteArray(4, '\0')))
        stream.chop(4);
    return stream;
}

// A workbook stream of one sheet "S" with these cells, the shared strings
// (their records) before the sheet is named.
QByteArray OneSheetStream(const QByteArray& strings, const QByteArray& cells, unsigned version = kBiff8)
{
    return BookStream(version, CellStyles(), strings, { { QStringLiteral("S"), 0, Sheet(2, 2, cells, version) } });
}

const QStringList kStrings = { "Name", "Qty", "bolt" };
// Name | Qty, bolt | 3
QByteArray StandardCells()
{
    return LabelSst(0, 0, 0) + LabelSst(0, 1, 1) + LabelSst(1, 0, 2) + Number(1, 1, 16, 3);
}
QByteArray StandardStream()
{
    return OneSheetStream(Record(0x00FC, Sst(kStrings)), StandardCells());
}
const std::vector<QStringList> kStandardRows = { { "Name", "Qty" }, { "bolt", "3" } };

void Set32(QByteArray& bytes, qsizetype at, quint32 value)
{
    qToLittleEndian<quint32>(value, bytes.data() + at);
}

// A compound file header of sectors of 1 << shift bytes, followed by
// sectors sectors of zeros.
QByteArray HostileFile(int shift, qsizetype sectors)
{
    QByteArray file = CompoundFileOf({ { QStringLiteral("Workbook"), StandardStream() } }, shift);
    file.resize((sectors + 1) << shift, '\0');
    file.replace(qsizetype(1) << shift, file.size() - (qsizetype(1) << shift),
        QByteArray(file.size() - (qsizetype(1) << shift), '\0'));
    return file;
}

} // namespace

// Workbooks as real writers lay them out, each with the rows of its only
// sheet as other readers read them.
std::vector<XlsCase> RealWorkbookShapes()
{
    // Sheet extents are a hint: rows 0-0 and column 0 only, while the cells reach further.
    QByteArray shortExtent;
    Put32(shortExtent, 0);
    Put32(shortExtent, 1);
    Put16(shortExtent, 0);
    Put16(shortExtent, 1);
    Put16(shortExtent, 0);
    const QByteArray outsideTheExtent = BookStream(kBiff8, CellStyles(), Record(0x00FC, Sst(kStrings)),
        { { QStringLiteral("S"), 0,
            Bof(0x0010) + Record(0x0200, shortExtent) + StandardCells() + LabelSst(2, 2, 2) + Record(0x000A, {}) } });
    // An Excel 95 sheet whose extent runs from column 512 to 75.
    QByteArray backwardExtent;
    for (const unsigned value : { 0u, 2u, 512u, 75u, 0u })
        Put16(backwardExtent, value);
    const QByteArray excel95 = BookStream(kBiff5, CellStyles(), {},
        { { QStringLiteral("S"), 0,
            Bof(0x0010, kBiff5) + Record(0x0200, backwardExtent) + Label(0, 0, "Name") + Label(0, 1, "Qty")
                + Label(1, 0, "bolt") + Rk(1, 1, (3 << 2) | 2) + Record(0x000A, {}) } });
    // A chart embedded in the sheet: a substream of its own, whose cells are no cells of the sheet.
    const QByteArray embeddedChart = OneSheetStream(Record(0x00FC, Sst(kStrings)),
        LabelSst(0, 0, 0) + LabelSst(0, 1, 1) + Bof(0x0020) + Record(0x1002, QByteArray(16, '\0'))
            + Number(7, 7, 16, 99) + Record(0x000A, {}) + LabelSst(1, 0, 2) + Number(1, 1, 16, 3));
    // Empty texts, shared and of a cell's own, as Excel writes them.
    const QByteArray emptyTexts = OneSheetStream(Record(0x00FC, Sst({ "Name", "", "Qty", "bolt" })),
        LabelSst(0, 0, 0) + LabelSst(0, 1, 2) + LabelSst(1, 0, 3) + Number(1, 1, 16, 3) + LabelSst(1, 2, 1)
            + Biff8Label(2, 0, QString()));
    // A shared string whose characters run on into a CONTINUE record, which
    // starts with flags of its own: 8-bit characters first, 16-bit after.
    QByteArray split = Sst({ "Name", "Qty" });
    Put16(split, 13);
    split += '\0' + QByteArray("bolt-");
    QByteArray rest("\x01", 1);
    for (const QChar c : QStringLiteral("Grüße六角板"))
        Put16(rest, c.unicode());
    const QByteArray splitString = OneSheetStream(Record(0x00FC, split) + Record(0x003C, rest), StandardCells());
    // Number formats whose text is no valid text, or none: numbers as they are.
    QByteArray oddFormat;
    Put16(oddFormat, 164);
    Put16(oddFormat, 1);
    oddFormat += '\x01';
    Put16(oddFormat, 0xD800);
    QByteArray emptyFormat;
    Put16(emptyFormat, 165);
    Put16(emptyFormat, 0);
    emptyFormat += '\0';
    const QByteArray oddFormats
        = BookStream(kBiff8, Record(0x041E, oddFormat) + Record(0x041E, emptyFormat) + CellStyles() + Xf(164) + Xf(165),
            Record(0x00FC, Sst(kStrings)),
            { { QStringLiteral("S"), 0,
                Sheet(2, 2, LabelSst(0, 0, 0) + LabelSst(0, 1, 1) + LabelSst(1, 0, 2) + Number(1, 1, 19, 3)) } });
    // A stream of exactly the mini stream's cut-off size lives in sectors of its own.
    QByteArray cutOffSize = Unpadded(StandardStream());
    cutOffSize += Record(0x0000, QByteArray(4096 - cutOffSize.size() - 4, '\0'));
    // A file whose last sector is cut short after the stream's end.
    QByteArray longer = Unpadded(StandardStream());
    longer += Record(0x0000, QByteArray(4300 - longer.size(), '\0'));
    QByteArray cutLastSector = CompoundFileOf({ { QStringLiteral("Workbook"), longer } });
    cutLastSector.chop((512 - longer.size() % 512) / 2);

    return {
        { "cells outside the sheet's extent", CompoundFile(outsideTheExtent),
            { { "Name", "Qty", "" }, { "bolt", "3", "" }, { "", "", "bolt" } } },
        { "an Excel 95 sheet with a backward extent", CompoundFile(excel95, QStringLiteral("Book")), kStandardRows },
        { "a chart embedded in the sheet", CompoundFile(embeddedChart), kStandardRows },
        { "empty texts", CompoundFile(emptyTexts), kStandardRows },
        { "a shared string split over records", CompoundFile(splitString),
            { { "Name", "Qty" }, { QStringLiteral("bolt-Grüße六角板"), "3" } } },
        { "number formats that are no text", CompoundFile(oddFormats), kStandardRows },
        { "a stream of the cut-off size", CompoundFile(cutOffSize), kStandardRows },
        { "the stream's name in capitals", CompoundFile(StandardStream(), QStringLiteral("WORKBOOK")), kStandardRows },
        { "an Excel 95 stream's name in capitals", CompoundFile(excel95, QStringLiteral("BOOK")), kStandardRows },
        { "the last sector cut short", cutLastSector, kStandardRows },
        { "a stream in the mini stream", CompoundFileOf({ { QStringLiteral("Workbook"), Unpadded(StandardStream()) } }),
            kStandardRows },
        { "sectors of 4096 bytes", CompoundFileOf({ { QStringLiteral("Workbook"), StandardStream() } }, 12),
            kStandardRows },
        { "sectors of 64 KB", CompoundFileOf({ { QStringLiteral("Workbook"), StandardStream() } }, 16), kStandardRows },
    };
}

// The allocation table named again and again (the header's slots and a
// chain of sectors of names naming one sector), a chain of those sectors
// through the whole file, and a directory whose chain comes back to itself
// and holds roots and streams whose chains loop through the file: each
// reads with its memory a small part of what its claims would take, in
// work linear in its size.
// Their sizes are those given, divided by 2 to the power of scale.
std::vector<XlsCase> HostileCompoundFiles(int scale)
{
    // 256 KB of 64 KB sectors: every slot and every name of the chain, which
    // names itself, names sector 0.
    QByteArray oneSectorAgain = HostileFile(16, 3);
    Set32(oneSectorAgain, 0x2C, 0xFFFFFFF0);
    for (int i = 0; i < 109; ++i)
        Set32(oneSectorAgain, 0x4C + 4 * i, 0);
    Set32(oneSectorAgain, 0x44, 1);
    Set32(oneSectorAgain, 0x48, 0xFFFFFFF0);
    Set32(oneSectorAgain, (3 << 16) - 4, 1);
    // 1 MB of 512-byte sectors: a chain through every sector of the file,
    // each naming sector 0 as a table sector.
    const qsizetype sectors = (qsizetype(1) << 20 >> scale) / 512 - 1;
    QByteArray longChain = HostileFile(9, sectors);
    Set32(longChain, 0x2C, 0xFFFFFFF0);
    Set32(longChain, 0x44, 0);
    Set32(longChain, 0x48, 0xFFFFFFF0);
    for (qsizetype sector = 0; sector < sectors; ++sector)
        Set32(longChain, (sector + 2) * 512 - 4, quint32((sector + 1) % sectors));
    // 16 MB of 512-byte sectors: the table maps every sector to the next,
    // round the file; the directory starts in it, so its chain is the whole
    // file, and every entry is a root or a stream named Workbook whose chain
    // is the whole file too.
    const qsizetype manySectors = (qsizetype(16) << 20 >> scale) / 512 - 1;
    const qsizetype tableSectors = (manySectors + 127) / 128;
    QByteArray loops = HostileFile(9, manySectors);
    Set32(loops, 0x2C, quint32(tableSectors));
    for (qsizetype i = 0; i < 109; ++i)
        Set32(loops, 0x4C + 4 * i, i < tableSectors ? quint32(i) : 0xFFFFFFFF);
    Set32(loops, 0x44, 0xFFFFFFFE);
    Set32(loops, 0x30, quint32(tableSectors));
    for (qsizetype sector = 0; sector < manySectors; ++sector)
        Set32(loops, 512 + sector * 4, quint32((sector + 1) % manySectors));
    for (qsizetype at = (tableSectors + 1) * 512; at + 128 <= loops.size(); at += 128) {
        const bool root = (at / 128) % 2 == 0;
        loops.replace(at, 18, QByteArray("W\0o\0r\0k\0b\0o\0o\0k\0\0\0", 18));
        loops[at + 0x40] = 18;
        loops[at + 0x42] = root ? 5 : 2;
        Set32(loops, at + 0x74, quint32(tableSectors));
        Set32(loops, at + 0x78, root ? 0xFFFFFFFF : 100000);
    }

    return {
        { "one 64 KB sector named again and again", oneSectorAgain, {} },
        { "a chain of table names through the file", longChain, {} },
        { "a looping directory of looping streams", loops, {} },
    };
}

} // namespace rowvane_test
