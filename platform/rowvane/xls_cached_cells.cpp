#include "platform/rowvane/xls_cached_cells.h"

#include "platform/rowvane/source_table.h"

#include <iconv.h>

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

// Text of 8-bit characters in a code page (a BIFF5 workbook's CODEPAGE
// record): bytes that are no character in it read as U+FFFD.
QString CodePageText(const QByteArray& bytes, unsigned codePage)
{
    if (codePage == 936)
        return FromGb18030(bytes);
    // 0x8000 is Mac Roman; none, or 0x8001 (the number older Excel gave it), is Windows-1252.
    const QByteArray name = codePage == 0x8000 ? QByteArray("MACINTOSH")
        : codePage == 0 || codePage == 0x8001  ? QByteArray("CP1252")
                                               : "CP" + QByteArray::number(codePage);
    const iconv_t converter = iconv_open("UTF-16LE", name.constData());
    if (converter == reinterpret_cast<iconv_t>(-1))
        return QString::fromLatin1(bytes);
    QString text(bytes.size(), Qt::Uninitialized); // no code page makes more than a character of a byte
    char* in = const_cast<char*>(bytes.constData());
    std::size_t inLeft = static_cast<std::size_t>(bytes.size());
    char* out = reinterpret_cast<char*>(text.data());
    std::size_t outLeft = static_cast<std::size_t>(text.size()) * 2;
    while (
        inLeft > 0 && iconv(converter, &in, &inLeft, &out, &outLeft) == static_cast<std::size_t>(-1) && outLeft >= 2) {
        // A byte that is no character: replaced, and read on after it.
        const char16_t replacement = u'\uFFFD';
        std::memcpy(out, &replacement, 2);
        out += 2;
        outLeft -= 2;
        ++in;
        --inLeft;
    }
    iconv_close(converter);
    text.truncate(text.size() - static_cast<qsizetype>(outLeft / 2));
    return text;
}

// How the texts of a workbook's stream are stored.
class BiffTexts {
public:
    explicit BiffTexts(unsigned version) : biff8_(version == kBiff8) { }
    void SetCodePage(unsigned codePage) { codePage_ = codePage; }

    // The text at `at` in a record, of that many characters. BIFF8: flags
    // (16-bit characters, then the sizes of rich text runs and phonetic
    // text), then the characters; BIFF5: 8-bit characters in the code page.
    QString At(const QByteArray& record, qsizetype at, int characters) const
    {
        if (!biff8_)
            return CodePageText(record.mid(at, characters), codePage_);
        const unsigned flags = at >= 0 && at < record.size() ? static_cast<unsigned char>(record[at]) : 0;
        const bool wide = (flags & 1) != 0;
        const qsizetype start = at + 1 + ((flags & 8) ? 2 : 0) + ((flags & 4) ? 4 : 0);
        const QByteArray chars = record.mid(start, wide ? characters * 2 : characters);
        return wide ? QString::fromUtf16(reinterpret_cast<const char16_t*>(chars.constData()), chars.size() / 2)
                    : QString::fromLatin1(chars);
    }
    // A text with a 16-bit length before it (cells, formula results).
    QString Long(const QByteArray& record, qsizetype at) const { return At(record, at + 2, U16(record, at)); }
    // A text with an 8-bit length before it (sheet names; BIFF5 formats).
    QString Short(const QByteArray& record, qsizetype at) const
    {
        return At(record, at + 1, at >= 0 && at < record.size() ? static_cast<unsigned char>(record[at]) : 0);
    }
    // A number format's code, after its id.
    QString Format(const QByteArray& record) const { return biff8_ ? Long(record, 2) : Short(record, 2); }

private:
    bool biff8_;
    unsigned codePage_ = 1252;
};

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

// The text of an error value, as .xlsx workbooks store it.
QString ErrorText(unsigned code)
{
    switch (code) {
    case 0x00: return QStringLiteral("#NULL!");
    case 0x07: return QStringLiteral("#DIV/0!");
    case 0x0F: return QStringLiteral("#VALUE!");
    case 0x17: return QStringLiteral("#REF!");
    case 0x1D: return QStringLiteral("#NAME?");
    case 0x24: return QStringLiteral("#NUM!");
    case 0x2A: return QStringLiteral("#N/A");
    case 0x2B: return QStringLiteral("#GETTING_DATA");
    default: return QString();
    }
}

// What the workbook's globals say about reading its sheets' cells.
struct BiffGlobals {
    BiffTexts texts;
    CellStyles styles;
    DateSystem dates = DateSystem::From1900;
    bool allCells; // BIFF5: every cell; BIFF8: what FreeXL leaves out

    // A number as its style shows it; nothing for a plain number FreeXL reads.
    std::optional<QString> Number(unsigned style, double number) const
    {
        const NumberForm form = styles.Form(style);
        if (form == NumberForm::Plain && !allCells)
            return std::nullopt;
        return CellNumberText(number, form, dates);
    }
};

// The sheet whose records start at `at`; reads no more than *budget bytes
// of records (sheets that overlap cannot make the work grow without end).
// *cellsSpent when it holds more than *cellsLeft cells.
XlsCellTexts SheetCells(const QByteArray& stream, qsizetype at, const BiffGlobals& globals, qsizetype* budget,
    std::size_t* cellsLeft, bool* cellsSpent)
{
    XlsCellTexts cells;
    std::optional<std::pair<unsigned, unsigned>> pendingString; // a formula whose text follows
    while (at + 4 <= stream.size() && *budget > 0) {
        if (std::size_t(cells.size()) >= *cellsLeft) {
            *cellsSpent = true;
            break;
        }
        const quint16 type = U16(stream, at);
        const quint16 length = U16(stream, at + 2);
        const QByteArray record = stream.mid(at + 4, length);
        at += 4 + length;
        *budget -= 4 + length;
        if (type == 0x000A) // end of the sheet
            break;
        const std::pair<unsigned, unsigned> cell { U16(record, 0), U16(record, 2) };
        auto setNumber = [&](std::pair<unsigned, unsigned> where, unsigned style, double number) {
            if (auto text = globals.Number(style, number))
                cells[where] = std::move(*text);
        };
        if (type == 0x0006 && record.size() >= 20) { // a formula and its last result
            if (U16(record, 12) != 0xFFFF) {
                cells[cell] = CellNumberText(DoubleAt(record, 6), globals.styles.Form(U16(record, 4)), globals.dates);
                continue;
            }
            const int kind = static_cast<unsigned char>(record[6]);
            if (kind == 0)
                pendingString = cell;
            else if (kind == 1)
                cells[cell] = record[8] != 0 ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
            else if (kind == 2)
                cells[cell] = ErrorText(static_cast<unsigned char>(record[8]));
            else
                cells[cell] = QString(); // an empty text
        } else if (type == 0x0207 && pendingString) { // the text a formula gave
            cells[*pendingString] = globals.texts.Long(record, 0);
            pendingString.reset();
        } else if (type == 0x0203 && record.size() >= 14) {
            setNumber(cell, U16(record, 4), DoubleAt(record, 6));
        } else if (type == 0x027E && record.size() >= 10) {
            setNumber(cell, U16(record, 4), RkNumber(U32(record, 6)));
        } else if (type == 0x00BD && record.size() >= 12) { // several RK numbers in a row
            for (qsizetype piece = 4, column = cell.second; piece + 6 <= record.size() - 2; piece += 6, ++column)
                setNumber({ cell.first, unsigned(column) }, U16(record, piece), RkNumber(U32(record, piece + 2)));
        } else if (type == 0x0205 && record.size() >= 8) { // a boolean or an error
            cells[cell] = record[7] != 0 ? ErrorText(static_cast<unsigned char>(record[6]))
                : record[6] != 0         ? QStringLiteral("TRUE")
                                         : QStringLiteral("FALSE");
        } else if ((type == 0x0204 || type == 0x00D6) && globals.allCells && record.size() >= 8) { // text
            cells[cell] = globals.texts.Long(record, 6);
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

XlsBook ReadXlsBook(const QByteArray& file, std::size_t maxCells)
{
    XlsBook book;
    CompoundFile compound(file);
    // Excel 97 and later name the stream Workbook, Excel 5.0 and 95 Book.
    auto stream = compound.Stream(QStringLiteral("Workbook"));
    if (!stream)
        stream = compound.Stream(QStringLiteral("Book"));
    if (!stream || U16(*stream, 0) != 0x0809)
        return book;
    book.version = U16(*stream, 4);
    if (book.version != kBiff5 && book.version != kBiff8)
        return book;
    qsizetype budget = 2 * stream->size();
    BiffGlobals globals { BiffTexts(book.version), {}, DateSystem::From1900, book.version == kBiff5 };
    std::vector<quint32> positions;
    for (qsizetype at = 0; at + 4 <= stream->size();) {
        const quint16 type = U16(*stream, at);
        const quint16 length = U16(*stream, at + 2);
        const QByteArray record = stream->mid(at + 4, length);
        at += 4 + length;
        if (type == 0x000A) // end of the workbook's globals
            break;
        if (type == 0x002F) { // the rest is encrypted
            book.encrypted = true;
            book.sheets.clear();
            return book;
        }
        if (type == 0x0042) {
            globals.texts.SetCodePage(U16(record, 0));
        } else if (type == 0x0022) {
            globals.dates = U16(record, 0) == 1 ? DateSystem::From1904 : DateSystem::From1900;
        } else if (type == 0x041E) {
            globals.styles.AddFormat(U16(record, 0), globals.texts.Format(record));
        } else if (type == 0x00E0) {
            globals.styles.AddStyle(U16(record, 2));
        } else if (type == 0x0085 && record.size() >= 7) { // a sheet: worksheet, macro sheet, chart or module
            // As many sheets as FreeXL can name; a stream of nothing but
            // sheet records could otherwise ask for millions of tables.
            if (book.sheets.size() >= 0xFFFF) {
                book.cellsSpent = true;
                break;
            }
            book.sheets.push_back({ globals.texts.Short(record, 6), record[5] == 0, {} });
            positions.push_back(U32(record, 0));
        }
    }
    // Sheets follow the globals, which end with their styles.
    for (std::size_t sheet = 0; sheet < book.sheets.size(); ++sheet)
        if (book.sheets[sheet].isWorksheet)
            book.sheets[sheet].cells
                = SheetCells(*stream, positions[sheet], globals, &budget, &maxCells, &book.cellsSpent);
    return book;
}

} // namespace rowvane
