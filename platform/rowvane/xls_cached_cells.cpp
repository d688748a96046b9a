#include "platform/rowvane/xls_cached_cells.h"

#include "platform/rowvane/source_table.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

namespace rowvane {

namespace {

constexpr quint32 kEndOfChain = 0xFFFFFFFE;

quint32 Byte(const QByteArray& bytes, qsizetype at)
{
    return static_cast<unsigned char>(bytes.at(at));
}

quint16 U16(const QByteArray& bytes, qsizetype at)
{
    return at >= 0 && at + 2 <= bytes.size() ? quint16(Byte(bytes, at) | Byte(bytes, at + 1) << 8) : 0;
}

quint32 U32(const QByteArray& bytes, qsizetype at)
{
    return at >= 0 && at + 4 <= bytes.size() ? U16(bytes, at) | quint32(U16(bytes, at + 2)) << 16 : 0;
}

// The streams of an OLE compound file, as far as a workbook needs them.
class CompoundFile {
public:
    explicit CompoundFile(const QByteArray& file) : file_(file) { }

    std::optional<QByteArray> Stream(const QString& wanted)
    {
        const auto found = Directory();
        if (!found)
            return std::nullopt;
        const QByteArray& directory = *found;
        const int miniShift = U16(file_, 0x20);
        QByteArray rootStream;
        for (qsizetype entry = 0; entry + 128 <= directory.size(); entry += 128) {
            const int nameBytes = std::min<int>(U16(directory, entry + 0x40), 64);
            const QString name = QString::fromUtf16(
                reinterpret_cast<const char16_t*>(directory.constData() + entry), std::max(0, nameBytes / 2 - 1));
            const int type = static_cast<unsigned char>(directory[entry + 0x42]);
            const quint32 start = U32(directory, entry + 0x74);
            const quint32 size = U32(directory, entry + 0x78);
            if (type == 5) {
                rootStream = Chain(fat_, start, [&](quint32 s) { return Sector(s); });
                continue;
            }
            if (type != 2 || name.compare(wanted, Qt::CaseInsensitive) != 0)
                continue;
            QByteArray stream;
            if (size < U32(file_, 0x38)) {
                const std::vector<quint32> miniFat
                    = Table(Chain(fat_, U32(file_, 0x3C), [&](quint32 s) { return Sector(s); }));
                const qsizetype miniSize = qsizetype(1) << miniShift;
                stream = Chain(
                    miniFat, start, [&](quint32 s) { return rootStream.mid(qsizetype(s) * miniSize, miniSize); });
            } else {
                stream = Chain(fat_, start, [&](quint32 s) { return Sector(s); });
            }
            if (stream.size() < qsizetype(size))
                return std::nullopt;
            return stream.left(size);
        }
        return std::nullopt;
    }

    // Whether the header's counts of allocation table sectors (main, mini
    // and extension) fit in the file, the directory can be found, and every
    // entry of it names itself within the 64 bytes it holds for the name.
    bool Sound()
    {
        const auto directory = Directory();
        if (!directory || directory->size() < 128)
            return false;
        const qsizetype sectors = file_.size() / sectorSize_;
        for (const qsizetype countAt : { 0x2C, 0x40, 0x48 })
            if (U32(file_, countAt) > sectors)
                return false;
        for (qsizetype entry = 0; entry + 128 <= directory->size(); entry += 128)
            if (U16(*directory, entry + 0x40) > 64)
                return false;
        return true;
    }

private:
    // The directory's entries, 128 bytes each; nothing when the header is
    // not that of a compound file.
    std::optional<QByteArray> Directory()
    {
        if (!file_.startsWith(QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8)))
            return std::nullopt;
        const int shift = U16(file_, 0x1E);
        const int miniShift = U16(file_, 0x20);
        if (shift < 7 || shift > 16 || miniShift < 2 || miniShift >= shift)
            return std::nullopt;
        sectorSize_ = qsizetype(1) << shift;
        ReadFat();
        return Chain(fat_, U32(file_, 0x30), [&](quint32 s) { return Sector(s); });
    }

    QByteArray Sector(quint32 sector) const
    {
        const qsizetype at = (qsizetype(sector) + 1) * sectorSize_;
        return at + sectorSize_ <= file_.size() ? file_.mid(at, sectorSize_) : QByteArray();
    }

    static std::vector<quint32> Table(const QByteArray& bytes)
    {
        std::vector<quint32> table(std::size_t(bytes.size() / 4));
        for (std::size_t i = 0; i < table.size(); ++i)
            table[i] = U32(bytes, qsizetype(i) * 4);
        return table;
    }

    // The sectors of the allocation table: 109 named in the header, then
    // chained tables of further names.
    void ReadFat()
    {
        QByteArray fat;
        std::vector<quint32> sectors;
        for (int i = 0; i < 109; ++i)
            sectors.push_back(U32(file_, 0x4C + 4 * i));
        quint32 next = U32(file_, 0x44);
        const qsizetype perSector = sectorSize_ / 4;
        for (qsizetype guard = 0; next < kEndOfChain && guard < file_.size() / sectorSize_; ++guard) {
            const QByteArray names = Sector(next);
            if (names.isEmpty())
                break;
            for (qsizetype i = 0; i + 1 < perSector; ++i)
                sectors.push_back(U32(names, 4 * i));
            next = U32(names, 4 * (perSector - 1));
        }
        for (quint32 sector : sectors)
            if (sector < kEndOfChain)
                fat += Sector(sector);
        fat_ = Table(fat);
    }

    // The sectors of a chain, in order; a chain that loops or leaves the
    // table ends there.
    template <typename Read>
    QByteArray Chain(const std::vector<quint32>& table, quint32 start, Read read) const
    {
        QByteArray bytes;
        // No stream is longer than the file: a chain that says otherwise loops.
        for (std::size_t steps = 0; start < table.size() && steps <= table.size() && bytes.size() <= file_.size();
             ++steps) {
            const QByteArray piece = read(start);
            if (piece.isEmpty())
                break;
            bytes += piece;
            start = table[start];
        }
        return bytes;
    }

    const QByteArray& file_;
    qsizetype sectorSize_ = 512;
    std::vector<quint32> fat_;
};

// A BIFF8 text: flags, then 8-bit or 16-bit characters.
QString BiffText(const QByteArray& record, qsizetype at, int characters)
{
    const bool wide = ((at >= 0 && at < record.size() ? static_cast<unsigned char>(record[at]) : 0) & 1) != 0;
    const QByteArray chars = record.mid(at + 1, wide ? characters * 2 : characters);
    return wide ? QString::fromUtf16(reinterpret_cast<const char16_t*>(chars.constData()), chars.size() / 2)
                : QString::fromLatin1(chars);
}

double DoubleAt(const QByteArray& record, qsizetype at)
{
    const quint64 bits = U32(record, at) | quint64(U32(record, at + 4)) << 32;
    double number;
    std::memcpy(&number, &bits, sizeof number);
    return number;
}

// An RK number: 30 bits of an integer or of a double's high bits, maybe
// divided by 100.
double RkNumber(quint32 rk)
{
    double number;
    if (rk & 2) {
        number = static_cast<double>(static_cast<qint32>(rk) >> 2);
    } else {
        const quint64 bits = quint64(rk & 0xFFFFFFFC) << 32;
        std::memcpy(&number, &bits, sizeof number);
    }
    return (rk & 1) ? number / 100 : number;
}

// For each cell style: whether its number format shows a date. FreeXL cuts a
// date's time when the format shows none; spreadsheets' day numbers are read
// by their value instead, as .xlsx cells are.
class XlsDateStyles {
public:
    void AddFormat(const QByteArray& record)
    {
        custom_.insert(U16(record, 0), IsDateFormatCode(BiffText(record, 4, U16(record, 2))));
    }
    void AddStyle(const QByteArray& record)
    {
        const int format = U16(record, 2);
        const bool builtInDate = (format >= 14 && format <= 22) || (format >= 45 && format <= 47)
            || (format >= 27 && format <= 36) || (format >= 50 && format <= 58);
        styles_.push_back(builtInDate || custom_.value(format, false));
    }
    bool IsDate(unsigned style) const { return style < styles_.size() && styles_[style]; }

private:
    QHash<int, bool> custom_;
    std::vector<bool> styles_;
};

// The sheet whose records start at `at`; reads no more than *budget bytes
// of records (sheets that overlap cannot make the work grow without end).
XlsCellTexts SheetCells(
    const QByteArray& stream, qsizetype at, const XlsDateStyles& dates, qsizetype* budget, std::size_t* cellsLeft)
{
    XlsCellTexts cells;
    std::optional<std::pair<unsigned, unsigned>> pendingString; // a formula whose text follows
    while (at + 4 <= stream.size() && *budget > 0 && std::size_t(cells.size()) < *cellsLeft) {
        const quint16 type = U16(stream, at);
        const quint16 length = U16(stream, at + 2);
        const QByteArray record = stream.mid(at + 4, length);
        at += 4 + length;
        *budget -= 4 + length;
        if (type == 0x000A) // end of the sheet
            break;
        const std::pair<unsigned, unsigned> cell { U16(record, 0), U16(record, 2) };
        if (type == 0x0006 && record.size() >= 20) { // a formula and its last result
            if (U16(record, 12) != 0xFFFF) {
                const double number = DoubleAt(record, 6);
                cells[cell] = dates.IsDate(U16(record, 4)) ? SerialDateText(number) : NumberText(number);
                continue;
            }
            const int kind = static_cast<unsigned char>(record[6]);
            if (kind == 0)
                pendingString = cell;
            else if (kind == 1)
                cells[cell] = record[8] != 0 ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
            else
                cells[cell] = QString(); // an error or an empty text
        } else if (type == 0x0207 && pendingString) { // the text a formula gave
            cells[*pendingString] = BiffText(record, 2, U16(record, 0));
            pendingString.reset();
        } else if (type == 0x0203 && record.size() >= 14 && dates.IsDate(U16(record, 4))) { // a date
            cells[cell] = SerialDateText(DoubleAt(record, 6));
        } else if (type == 0x027E && record.size() >= 10 && dates.IsDate(U16(record, 4))) {
            cells[cell] = SerialDateText(RkNumber(U32(record, 6)));
        } else if (type == 0x00BD && record.size() >= 12) { // several RK numbers in a row
            for (qsizetype piece = 4, column = cell.second; piece + 6 <= record.size() - 2; piece += 6, ++column)
                if (dates.IsDate(U16(record, piece)))
                    cells[{ cell.first, unsigned(column) }] = SerialDateText(RkNumber(U32(record, piece + 2)));
        } else if (type == 0x0205 && record.size() >= 8 && record[7] == 0) { // a boolean
            cells[cell] = record[6] != 0 ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
        }
    }
    *cellsLeft -= std::min(*cellsLeft, std::size_t(cells.size()));
    return cells;
}

} // namespace

bool XlsCompoundFileSound(const QByteArray& file)
{
    return CompoundFile(file).Sound();
}

QHash<QString, XlsCellTexts> XlsCachedCells(const QByteArray& file, std::size_t maxCells)
{
    QHash<QString, XlsCellTexts> sheets;
    CompoundFile compound(file);
    auto stream = compound.Stream(QStringLiteral("Workbook"));
    if (!stream)
        return sheets;
    // BIFF8 only: its first record says so.
    if (U16(*stream, 0) != 0x0809 || U16(*stream, 4) != 0x0600)
        return sheets;
    qsizetype budget = 2 * stream->size();
    XlsDateStyles dates;
    QList<std::pair<QString, quint32>> worksheets;
    for (qsizetype at = 0; at + 4 <= stream->size();) {
        const quint16 type = U16(*stream, at);
        const quint16 length = U16(*stream, at + 2);
        const QByteArray record = stream->mid(at + 4, length);
        at += 4 + length;
        if (type == 0x000A) // end of the workbook's globals
            break;
        if (type == 0x041E)
            dates.AddFormat(record);
        else if (type == 0x00E0)
            dates.AddStyle(record);
        else if (type == 0x0085 && record.size() >= 8 && record[5] == 0) // a worksheet
            worksheets.append({ BiffText(record, 7, static_cast<unsigned char>(record[6])), U32(record, 0) });
    }
    // Sheets follow the globals, which end with their styles.
    for (const auto& [name, position] : worksheets)
        sheets.insert(name, SheetCells(*stream, position, dates, &budget, &maxCells));
    return sheets;
}

} // namespace rowvane
