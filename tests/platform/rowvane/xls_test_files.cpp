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

    auto entry = [](const QString& name, int type, quint32 child, quint32 start, quint32 size) {
        QByteArray bytes;
        for (const QChar c : name)
            Put16(bytes, c.unicode());
        bytes.append(QByteArray(64 - bytes.size(), '\0'));
        Put16(bytes, name.isEmpty() ? 0 : static_cast<unsigned>((name.size() + 1) * 2));
        bytes.append(static_cast<char>(type));
        bytes.append('\x01'); // black
        Put32(bytes, 0xFFFFFFFF);
        Put32(bytes, 0xFFFFFFFF);
        Put32(bytes, child);
        bytes.append(QByteArray(16 + 4 + 16, '\0'));
        Put32(bytes, start);
        Put32(bytes, size);
        Put32(bytes, 0);
        return bytes;
    };
    const QByteArray directory = entry(QStringLiteral("Root Entry"), 5, 1, kEnd, 0)
        + entry(streamName, 2, 0xFFFFFFFF, 2, static_cast<quint32>(stream.size()))
        + entry(QString(), 0, 0xFFFFFFFF, 0, 0) + entry(QString(), 0, 0xFFFFFFFF, 0, 0);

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

    auto entry = [](const QString& name, int type, quint32 child, quint32 right, quint32 start, quint32 size) {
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
    };
    QByteArray directory = entry(QStringLiteral("Root Entry"), 5, streams.empty() ? kNone : 1, kNone,
        miniSectors ? miniStart : kEnd, quint32(mini.size()));
    for (std::size_t i = 0; i < streams.size(); ++i) {
        const auto [first, isMini] = starts[i];
        directory += entry(streams[i].first, 2, kNone, i + 1 < streams.size() ? quint32(i + 2) : kNone,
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

} // namespace rowvane_test
