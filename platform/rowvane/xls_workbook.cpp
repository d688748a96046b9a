#include "platform/rowvane/xls_workbook.h"

#include "platform/rowvane/cell_values.h"
#include "platform/rowvane/source_table.h"

#include <iconv.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

namespace rowvane {

namespace {

constexpr unsigned kBiff5 = 0x0500;
constexpr unsigned kBiff8 = 0x0600;

quint16 U16(QByteArrayView bytes, qsizetype at)
{
    if (at < 0 || at + 2 > bytes.size())
        return 0;
    return quint16(quint8(bytes[at]) | quint8(bytes[at + 1]) << 8);
}

quint32 U32(QByteArrayView bytes, qsizetype at)
{
    if (at < 0 || at + 4 > bytes.size())
        return 0;
    return U16(bytes, at) | quint32(U16(bytes, at + 2)) << 16;
}

double DoubleAt(QByteArrayView record, qsizetype at)
{
    const quint64 bits = U32(record, at) | quint64(U32(record, at + 4)) << 32;
    double number;
    std::memcpy(&number, &bits, sizeof number);
    return number;
}

// The bytes of one stream of a compound file: the sectors of its chain in
// the file (none copied), or its own bytes (a stream of the mini stream).
class StreamBytes {
public:
    StreamBytes(QByteArrayView file, qsizetype sectorSize, std::vector<quint32> sectors, qsizetype size)
        : file_(file), sectorSize_(sectorSize), sectors_(std::move(sectors)), size_(size)
    {
    }
    explicit StreamBytes(QByteArray owned) : owned_(std::move(owned)), size_(owned_.size()) { }

    qsizetype Size() const { return size_; }

    // The bytes from at on, count of them, into out; false when the stream
    // ends before them. The file's last sector may be cut short: what it
    // lacks reads as zeros.
    bool Read(qsizetype at, qsizetype count, QByteArray* out) const
    {
        if (at < 0 || count < 0 || count > size_ - at)
            return false;
        if (sectorSize_ == 0) {
            *out = owned_.mid(at, count);
            return true;
        }
        out->resize(count);
        for (qsizetype done = 0; done < count;) {
            const qsizetype offset = (at + done) % sectorSize_;
            const qsizetype piece = std::min(count - done, sectorSize_ - offset);
            const qsizetype from
                = (qsizetype(sectors_[std::size_t((at + done) / sectorSize_)]) + 1) * sectorSize_ + offset;
            const qsizetype present = std::clamp<qsizetype>(file_.size() - from, 0, piece);
            if (present > 0)
                std::memcpy(out->data() + done, file_.data() + from, std::size_t(present));
            std::memset(out->data() + done + present, 0, std::size_t(piece - present));
            done += piece;
        }
        return true;
    }

private:
    QByteArrayView file_;
    qsizetype sectorSize_ = 0; // 0: the bytes are owned_
    std::vector<quint32> sectors_;
    QByteArray owned_;
    qsizetype size_ = 0;
};

// An OLE compound file: its allocation table and the streams a workbook
// needs. Every chain is walked with each sector at most once, so no chain is
// longer than the file has sectors, whatever its table says.
class CompoundFile {
public:
    struct Entry {
        quint32 start = 0;
        quint32 size = 0;
    };

    explicit CompoundFile(QByteArrayView file) : file_(file) { }

    // Reads the header and the allocation table; false when the bytes are no
    // compound file.
    bool Open()
    {
        if (file_.size() < 512 || !file_.startsWith(QByteArrayView("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8)))
            return false;
        const int shift = U16(file_, 0x1E);
        const int miniShift = U16(file_, 0x20);
        if (shift < 7 || shift > 16 || miniShift < 2 || miniShift >= shift)
            return false;
        sectorSize_ = qsizetype(1) << shift;
        miniSize_ = qsizetype(1) << miniShift;
        // Sector s lies at (s + 1) * sectorSize_; a last one cut short counts.
        const qsizetype sectors = file_.size() > sectorSize_ ? (file_.size() - 1) / sectorSize_ : 0;
        visits_.assign(std::size_t(sectors), 0);
        ReadAllocationTable();
        return true;
    }

    // The entries of the directory, in order, by their names (compared
    // without regard to case): the root (whose chain holds the mini
    // stream) and the first stream of each wanted name.
    void FindEntries(
        const std::vector<QString>& names, std::optional<Entry>* root, std::vector<std::optional<Entry>>* found)
    {
        found->assign(names.size(), std::nullopt);
        const StreamBytes directory = ChainBytes(U32(file_, 0x30), -1);
        QByteArray entry;
        for (qsizetype at = 0; directory.Read(at, 128, &entry); at += 128) {
            const int type = quint8(entry[0x42]);
            const Entry where { U32(entry, 0x74), U32(entry, 0x78) };
            if (type == 5 && !*root) {
                *root = where;
                continue;
            }
            if (type != 2)
                continue;
            const int nameBytes = std::min<int>(U16(entry, 0x40), 64);
            const QString name = QString::fromUtf16(
                reinterpret_cast<const char16_t*>(entry.constData()), std::max(0, nameBytes / 2 - 1));
            for (std::size_t i = 0; i < names.size(); ++i)
                if (!(*found)[i] && name.compare(names[i], Qt::CaseInsensitive) == 0)
                    (*found)[i] = where;
        }
    }

    // A stream's bytes; nothing when its chain ends before its size.
    std::optional<StreamBytes> Stream(const Entry& entry, const std::optional<Entry>& root)
    {
        // Streams under the cutoff size live in the mini stream, the others
        // in sectors of their own.
        if (entry.size >= U32(file_, 0x38)) {
            StreamBytes stream = ChainBytes(entry.start, entry.size);
            return stream.Size() == qsizetype(entry.size) ? std::optional(std::move(stream)) : std::nullopt;
        }
        if (!root)
            return std::nullopt;
        const StreamBytes miniStream = ChainBytes(root->start, -1);
        const StreamBytes miniTable = ChainBytes(U32(file_, 0x3C), -1);
        const qsizetype miniSectors = miniTable.Size() / 4;
        std::vector<bool> visited(std::size_t(miniSectors), false);
        QByteArray bytes;
        QByteArray piece;
        for (quint32 sector = entry.start;
             bytes.size() < qsizetype(entry.size) && sector < miniSectors && !visited[sector];) {
            visited[sector] = true;
            if (!miniStream.Read(qsizetype(sector) * miniSize_, miniSize_, &piece))
                break;
            bytes += piece;
            if (!miniTable.Read(qsizetype(sector) * 4, 4, &piece))
                break;
            sector = U32(piece, 0);
        }
        if (bytes.size() < qsizetype(entry.size))
            return std::nullopt;
        bytes.truncate(entry.size);
        return StreamBytes(std::move(bytes));
    }

private:
    qsizetype FileSectors() const { return qsizetype(visits_.size()); }

    // The sector's bytes, zeros for what a cut last sector lacks.
    QByteArray Sector(quint32 sector) const
    {
        QByteArray bytes;
        StreamBytes(file_, sectorSize_, { sector }, sectorSize_).Read(0, sectorSize_, &bytes);
        return bytes;
    }

    // The table holds an entry for each sector of the file, no more: the
    // header may claim more table sectors, and name a sector again and
    // again, but nothing past the file can be reached.
    void ReadAllocationTable()
    {
        const qsizetype perSector = sectorSize_ / 4;
        const qsizetype wanted = std::min<qsizetype>(U32(file_, 0x2C), (FileSectors() + perSector - 1) / perSector);
        std::vector<quint32> tableSectors;
        for (qsizetype i = 0; i < 109 && qsizetype(tableSectors.size()) < wanted; ++i)
            tableSectors.push_back(U32(file_, 0x4C + 4 * i));
        // Further table sectors are named by a chain of sectors of names,
        // which ends at its count, where it leaves the file or where it
        // comes back to a sector it named before.
        ++visit_;
        quint32 next = U32(file_, 0x44);
        for (quint32 left = U32(file_, 0x48); left > 0 && qsizetype(tableSectors.size()) < wanted
             && next < quint32(FileSectors()) && visits_[next] != visit_;
             --left) {
            visits_[next] = visit_;
            const QByteArray names = Sector(next);
            for (qsizetype i = 0; i + 1 < perSector && qsizetype(tableSectors.size()) < wanted; ++i)
                tableSectors.push_back(U32(names, 4 * i));
            next = U32(names, 4 * (perSector - 1));
        }
        table_.assign(std::size_t(FileSectors()), kEndOfChain);
        for (std::size_t k = 0; k < tableSectors.size(); ++k) {
            if (tableSectors[k] >= quint32(FileSectors()))
                continue;
            const QByteArray entries = Sector(tableSectors[k]);
            for (qsizetype i = 0; i < perSector && qsizetype(k) * perSector + i < FileSectors(); ++i)
                table_[std::size_t(qsizetype(k) * perSector + i)] = U32(entries, 4 * i);
        }
    }

    // The chain from start, each sector at most once, as a stream of size
    // bytes (-1: all its sectors); shorter when the chain ends first.
    StreamBytes ChainBytes(quint32 start, qint64 size)
    {
        ++visit_;
        std::vector<quint32> sectors;
        for (quint32 sector = start; sector < table_.size() && visits_[sector] != visit_
             && (size < 0 || qint64(sectors.size()) * sectorSize_ < size);
             sector = table_[sector]) {
            visits_[sector] = visit_;
            sectors.push_back(sector);
        }
        const qsizetype held = qsizetype(sectors.size()) * sectorSize_;
        return StreamBytes(file_, sectorSize_, std::move(sectors), size < 0 ? held : std::min<qsizetype>(held, size));
    }

    static constexpr quint32 kEndOfChain = 0xFFFFFFFE;

    QByteArrayView file_;
    qsizetype sectorSize_ = 512;
    qsizetype miniSize_ = 64;
    std::vector<quint32> table_;
    // Which walk visited each sector last: a chain ends where it comes back.
    std::vector<quint32> visits_;
    quint32 visit_ = 0;
};

// 8-bit text in a code page (a BIFF5 workbook's CODEPAGE record): bytes that
// are no character in it read as U+FFFD.
class CodePage {
public:
    CodePage() { Set(1252); }
    ~CodePage() { Close(); }
    CodePage(const CodePage&) = delete;
    CodePage& operator=(const CodePage&) = delete;

    void Set(unsigned codePage)
    {
        Close();
        // 0x8000 is Mac Roman; none, or 0x8001 (the number older Excel gave
        // it), is Windows-1252; 936 is read as its superset GB18030.
        const QByteArray name = codePage == 0x8000 ? QByteArray("MACINTOSH")
            : codePage == 0 || codePage == 0x8001  ? QByteArray("CP1252")
            : codePage == 936                      ? QByteArray("GB18030")
                                                   : "CP" + QByteArray::number(codePage);
        converter_ = iconv_open("UTF-16LE", name.constData());
    }

    void Append(QByteArrayView bytes, std::u16string* out) const
    {
        if (converter_ == kNone) {
            for (const char byte : bytes)
                out->push_back(char16_t(quint8(byte)));
            return;
        }
        const std::size_t start = out->size();
        out->resize(start + std::size_t(bytes.size())); // no code page makes more than a character of a byte
        char* in = const_cast<char*>(bytes.data());
        std::size_t inLeft = std::size_t(bytes.size());
        char* to = reinterpret_cast<char*>(out->data() + start);
        std::size_t toLeft = std::size_t(bytes.size()) * 2;
        iconv(converter_, nullptr, nullptr, nullptr, nullptr);
        while (inLeft > 0 && iconv(converter_, &in, &inLeft, &to, &toLeft) == std::size_t(-1) && toLeft >= 2) {
            // A byte that is no character: replaced, and read on after it.
            const char16_t replacement = u'\uFFFD';
            std::memcpy(to, &replacement, 2);
            to += 2;
            toLeft -= 2;
            ++in;
            --inLeft;
        }
        out->resize(out->size() - toLeft / 2);
    }

private:
    static inline const iconv_t kNone = reinterpret_cast<iconv_t>(-1);
    void Close()
    {
        if (converter_ != kNone)
            iconv_close(converter_);
        converter_ = kNone;
    }
    iconv_t converter_ = kNone;
};

// One record of the stream, with the CONTINUE records that follow it: a text
// may run on from one into the next.
class ContinuedRecord {
public:
    void Start(QByteArray body)
    {
        pieces_.clear();
        pieces_.push_back(std::move(body));
        piece_ = 0;
        at_ = 0;
    }
    void Continue(QByteArray body) { pieces_.push_back(std::move(body)); }
    const QByteArray& Body() const { return pieces_.front(); }
    void Seek(qsizetype at)
    {
        piece_ = 0;
        at_ = std::clamp<qsizetype>(at, 0, pieces_.front().size());
    }

    // Bytes taken from the pieces in turn, as if they were one.
    bool Take(qsizetype count, QByteArray* out)
    {
        out->clear();
        while (count > 0) {
            if (!NextPieceIfDone())
                return false;
            const qsizetype piece = std::min(count, pieces_[piece_].size() - at_);
            out->append(pieces_[piece_].constData() + at_, piece);
            at_ += piece;
            count -= piece;
        }
        return true;
    }
    bool Skip(qint64 count)
    {
        while (count > 0) {
            if (!NextPieceIfDone())
                return false;
            const qsizetype piece = qsizetype(std::min<qint64>(count, pieces_[piece_].size() - at_));
            at_ += piece;
            count -= piece;
        }
        return true;
    }
    std::optional<quint32> Take16()
    {
        QByteArray bytes;
        return Take(2, &bytes) ? std::optional<quint32>(U16(bytes, 0)) : std::nullopt;
    }

    // A BIFF8 text of count characters at the reader's place: its flags
    // (16-bit characters, then the sizes of rich text runs and phonetic
    // text), its characters, and what follows them, skipped. Where the
    // characters run on into the next piece, that piece starts with flags of
    // its own. False when the pieces end first.
    bool TakeUnicode(quint32 count, std::u16string* out)
    {
        QByteArray bytes;
        if (!Take(1, &bytes))
            return false;
        const unsigned flags = quint8(bytes[0]);
        qint64 after = 0;
        if ((flags & 8) && Take(2, &bytes))
            after += 4 * qint64(U16(bytes, 0));
        if ((flags & 4) && Take(4, &bytes))
            after += U32(bytes, 0);
        bool wide = flags & 1;
        while (count > 0) {
            if (at_ == pieces_[piece_].size()) {
                if (piece_ + 1 >= pieces_.size())
                    return false;
                ++piece_;
                at_ = 0;
                if (!Take(1, &bytes))
                    return false;
                wide = quint8(bytes[0]) & 1;
            }
            const QByteArray& piece = pieces_[piece_];
            const qsizetype width = wide ? 2 : 1;
            const qsizetype here = std::min<qsizetype>(count, (piece.size() - at_) / width);
            if (here == 0) // half a character at a piece's end
                return false;
            for (qsizetype i = 0; i < here; ++i, at_ += width)
                out->push_back(wide ? char16_t(U16(piece, at_)) : char16_t(quint8(piece[at_])));
            count -= quint32(here);
        }
        Skip(after); // what follows the last text may be cut
        return true;
    }

    bool AtEnd() { return !NextPieceIfDone(); }

private:
    bool NextPieceIfDone()
    {
        while (at_ == pieces_[piece_].size()) {
            if (piece_ + 1 >= pieces_.size())
                return false;
            ++piece_;
            at_ = 0;
        }
        return true;
    }

    std::vector<QByteArray> pieces_ { QByteArray() };
    std::size_t piece_ = 0;
    qsizetype at_ = 0;
};

// Texts held one after another in one buffer, by number.
class TextList {
public:
    std::size_t Count() const { return starts_.size(); }
    void Add(std::u16string_view text)
    {
        starts_.push_back(quint32(units_.size()));
        units_.append(text);
    }
    std::u16string_view At(std::size_t index) const
    {
        if (index >= starts_.size())
            return {};
        const std::size_t end = index + 1 < starts_.size() ? starts_[index + 1] : units_.size();
        return std::u16string_view(units_).substr(starts_[index], end - starts_[index]);
    }
    void Clear()
    {
        starts_.clear();
        units_.clear();
    }

private:
    std::vector<quint32> starts_;
    std::u16string units_;
};

// The text of an error value, as .xlsx workbooks store it.
std::u16string_view ErrorText(unsigned code)
{
    switch (code) {
    case 0x00: return u"#NULL!";
    case 0x07: return u"#DIV/0!";
    case 0x0F: return u"#VALUE!";
    case 0x17: return u"#REF!";
    case 0x1D: return u"#NAME?";
    case 0x24: return u"#NUM!";
    case 0x2A: return u"#N/A";
    case 0x2B: return u"#GETTING_DATA";
    default: return {};
    }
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

// A worksheet cell as it is held until its sheet is written: 16 bytes.
struct Cell {
    enum Kind : quint8 { Number, Shared, Own, Boolean, Error };
    quint16 row;
    quint16 column;
    quint16 style; // Number: its cell style; Boolean, Error: the value
    Kind kind;
    union {
        double number;
        quint32 text; // Shared: the shared string's number; Own: the sheet's own text's
    };
};
static_assert(sizeof(Cell) == 16);

enum class Outcome { Read, NotWorkbook, Encrypted, Excel95WithoutSheets, TooManyCells, TooMuchText };

// The walk of one workbook stream.
class BiffReading {
public:
    BiffReading(const StreamBytes& stream, const XlsLimits& limits, const XlsFrameSink& sink)
        : stream_(stream), limits_(limits), sink_(sink), workLeft_(2 * stream.Size() + (1 << 20))
    {
    }

    Outcome Read()
    {
        if (!RecordAt(0) || type_ != 0x0809)
            return Outcome::NotWorkbook;
        version_ = U16(record_.Body(), 0);
        if (version_ != kBiff5 && version_ != kBiff8)
            return Outcome::NotWorkbook;
        if (const Outcome globals = ReadGlobals(); globals != Outcome::Read)
            return globals;
        if (version_ == kBiff5 && sheets_.empty())
            return Outcome::Excel95WithoutSheets;
        for (const Sheet& sheet : sheets_)
            if (sheet.isWorksheet)
                if (const Outcome read = ReadSheet(sheet); read != Outcome::Read)
                    return read;
        return Outcome::Read;
    }

private:
    struct Sheet {
        std::u16string name;
        quint32 position;
        bool isWorksheet; // false: a chart sheet, macro sheet or module, which holds no table
    };

    // Reads the record at `at`, with the CONTINUE records after it; false at
    // the stream's end, or when the walk has read twice the stream (sheets
    // that claim the same records cannot make the work grow without end).
    bool RecordAt(qsizetype at)
    {
        QByteArray head;
        if (!stream_.Read(at, 4, &head))
            return false;
        type_ = U16(head, 0);
        const quint16 length = U16(head, 2);
        QByteArray body;
        if (!stream_.Read(at + 4, length, &body))
            return false;
        workLeft_ -= 4 + length;
        if (workLeft_ < 0) {
            overworked_ = true;
            return false;
        }
        record_.Start(std::move(body));
        next_ = at + 4 + length;
        while (stream_.Read(next_, 4, &head) && U16(head, 0) == 0x003C) {
            const quint16 more = U16(head, 2);
            if (!stream_.Read(next_ + 4, more, &body))
                break;
            workLeft_ -= 4 + more;
            if (workLeft_ < 0) {
                overworked_ = true;
                return false;
            }
            record_.Continue(std::move(body));
            next_ += 4 + more;
        }
        return true;
    }

    bool TakeCells(std::size_t count)
    {
        if (count > cellsLeft_)
            return false;
        cellsLeft_ -= count;
        return true;
    }
    bool TakeTextRoom(std::size_t units)
    {
        if (units * 2 > textLeft_)
            return false;
        textLeft_ -= units * 2;
        return true;
    }

    // A text with a 16-bit (long) or 8-bit length at the reader's place.
    bool TakeText(bool longLength, std::u16string* out)
    {
        out->clear();
        QByteArray bytes;
        if (!record_.Take(longLength ? 2 : 1, &bytes))
            return false;
        const quint32 count = longLength ? U16(bytes, 0) : quint8(bytes[0]);
        if (version_ == kBiff8)
            return record_.TakeUnicode(count, out);
        if (!record_.Take(count, &bytes))
            return false;
        codePage_.Append(bytes, out);
        return true;
    }
    std::u16string TextAt(qsizetype at, bool longLength)
    {
        std::u16string text;
        record_.Seek(at);
        TakeText(longLength, &text);
        return text;
    }
    QString QText(qsizetype at, bool longLength)
    {
        const std::u16string text = TextAt(at, longLength);
        return QString::fromUtf16(text.data(), qsizetype(text.size()));
    }

    Outcome ReadGlobals()
    {
        for (qsizetype at = next_; RecordAt(at); at = next_) {
            const QByteArray& body = record_.Body();
            switch (type_) {
            case 0x000A: return Outcome::Read; // end of the workbook's globals
            case 0x002F: return Outcome::Encrypted; // the rest is encrypted
            case 0x0042:
                if (version_ == kBiff5)
                    codePage_.Set(U16(body, 0));
                break;
            case 0x0022: dates_ = U16(body, 0) == 1 ? DateSystem::From1904 : DateSystem::From1900; break;
            case 0x041E: styles_.AddFormat(U16(body, 0), QText(2, version_ == kBiff8)); break;
            case 0x00E0: styles_.AddStyle(U16(body, 2)); break;
            case 0x0085: // a sheet: worksheet, macro sheet, chart or module
                if (body.size() < 7)
                    break;
                if (sheets_.size() >= 0xFFFF)
                    return Outcome::TooManyCells;
                sheets_.push_back({ TextAt(6, false), U32(body, 0), body[5] == 0 });
                break;
            case 0x00FC:
                if (!ReadSharedStrings())
                    return Outcome::TooMuchText;
                break;
            default: break;
            }
        }
        return overworked_ ? Outcome::NotWorkbook : Outcome::Read;
    }

    // The shared strings, as far as their records hold whole ones; false
    // when a limit is passed.
    bool ReadSharedStrings()
    {
        record_.Seek(8);
        std::u16string text;
        while (!record_.AtEnd()) {
            const auto count = record_.Take16();
            if (!count)
                break;
            if (!TakeCells(1)) {
                cellsPassed_ = true;
                return false;
            }
            if (!TakeTextRoom(*count))
                return false;
            text.clear();
            if (!record_.TakeUnicode(*count, &text))
                break;
            shared_.Add(text);
        }
        return true;
    }

    // The text a cell shows.
    std::u16string_view CellText(const Cell& cell, QString* scratch) const
    {
        switch (cell.kind) {
        case Cell::Number:
            *scratch = CellNumberText(cell.number, styles_.Form(cell.style), dates_);
            return std::u16string_view(
                reinterpret_cast<const char16_t*>(scratch->utf16()), std::size_t(scratch->size()));
        case Cell::Shared: return shared_.At(cell.text);
        case Cell::Own: return own_.At(cell.text);
        case Cell::Boolean: return cell.style ? u"TRUE" : u"FALSE";
        case Cell::Error: return ErrorText(cell.style);
        }
        return {};
    }

    Outcome ReadSheet(const Sheet& sheet)
    {
        cells_.clear();
        own_.Clear();
        bool tooWide = false;
        // The place of a formula whose text follows in a record of its own.
        bool stringPending = false;
        quint16 pendingRow = 0;
        quint16 pendingColumn = 0;
        QString scratch;
        // The sheet's records, from its BOF to its EOF; charts embedded in
        // it are substreams of their own, from a BOF to an EOF, skipped.
        int depth = 0;
        for (qsizetype at = sheet.position; !tooWide && RecordAt(at); at = next_) {
            if (type_ == 0x0809) {
                ++depth;
                continue;
            }
            if (depth == 0) // the sheet does not start where the workbook says
                return Outcome::NotWorkbook;
            if (type_ == 0x000A) {
                if (--depth == 0)
                    break;
                continue;
            }
            if (depth > 1)
                continue;
            const QByteArray& body = record_.Body();
            Cell cell {};
            cell.row = U16(body, 0);
            cell.column = U16(body, 2);
            cell.style = U16(body, 4);
            // Adds the cell when it shows a value.
            auto add = [&](Cell added) {
                if (added.kind != Cell::Number && CellText(added, &scratch).empty())
                    return true;
                if (added.column >= kMaxFields) {
                    tooWide = true;
                    return true;
                }
                if (!TakeCells(1)) {
                    cellsPassed_ = true;
                    return false;
                }
                cells_.push_back(added);
                return true;
            };
            auto addOwnText = [&](qsizetype at) {
                std::u16string text;
                record_.Seek(at);
                if (!TakeText(true, &text) && text.empty())
                    return true;
                if (!TakeTextRoom(text.size()))
                    return false;
                cell.kind = Cell::Own;
                cell.text = quint32(own_.Count());
                own_.Add(text);
                return add(cell);
            };
            bool ok = true;
            switch (type_) {
            case 0x0203: // a number
                if (body.size() >= 14) {
                    cell.kind = Cell::Number;
                    cell.number = DoubleAt(body, 6);
                    ok = add(cell);
                }
                break;
            case 0x027E: // an RK number
                if (body.size() >= 10) {
                    cell.kind = Cell::Number;
                    cell.number = RkNumber(U32(body, 6));
                    ok = add(cell);
                }
                break;
            case 0x00BD: // several RK numbers in a row
                for (qsizetype piece = 4; ok && !tooWide && piece + 6 <= body.size() - 2; piece += 6) {
                    cell.kind = Cell::Number;
                    cell.style = U16(body, piece);
                    cell.number = RkNumber(U32(body, piece + 2));
                    ok = add(cell);
                    ++cell.column;
                }
                break;
            case 0x00FD: // a shared string
                if (body.size() >= 10) {
                    cell.kind = Cell::Shared;
                    cell.text = U32(body, 6);
                    ok = add(cell);
                }
                break;
            case 0x0204: // a text
            case 0x00D6: // a text with rich text runs
                ok = addOwnText(6);
                break;
            case 0x0205: // a boolean or an error
                if (body.size() >= 8) {
                    cell.kind = body[7] != 0 ? Cell::Error : Cell::Boolean;
                    cell.style = quint8(body[6]);
                    ok = add(cell);
                }
                break;
            case 0x0006: // a formula and its last result
                stringPending = false;
                if (body.size() < 20)
                    break;
                if (U16(body, 12) != 0xFFFF) {
                    cell.kind = Cell::Number;
                    cell.number = DoubleAt(body, 6);
                    ok = add(cell);
                } else if (body[6] == 0) {
                    stringPending = true;
                    pendingRow = cell.row;
                    pendingColumn = cell.column;
                } else if (body[6] == 1 || body[6] == 2) {
                    cell.kind = body[6] == 1 ? Cell::Boolean : Cell::Error;
                    cell.style = quint8(body[8]);
                    ok = add(cell);
                }
                break;
            case 0x0207: // the text a formula gave
                if (stringPending) {
                    cell.row = pendingRow;
                    cell.column = pendingColumn;
                    stringPending = false;
                    ok = addOwnText(0);
                }
                break;
            default: break;
            }
            if (!ok)
                return cellsPassed_ ? Outcome::TooManyCells : Outcome::TooMuchText;
        }
        if (overworked_)
            return Outcome::NotWorkbook;
        WriteSheet(sheet.name, tooWide);
        return Outcome::Read;
    }

    // The sheet's frames: its extent and name, then its rows in order. A
    // cell given twice shows what was given last.
    void WriteSheet(const std::u16string& name, bool tooWide)
    {
        const auto before
            = [](const Cell& a, const Cell& b) { return a.row != b.row ? a.row < b.row : a.column < b.column; };
        // Cells come in order in the files of every writer known; the sort
        // keeps a cell given twice in the order it came.
        if (!std::is_sorted(cells_.begin(), cells_.end(), before))
            std::stable_sort(cells_.begin(), cells_.end(), before);
        quint32 rows = 0;
        quint32 columns = 0;
        if (tooWide) {
            columns = kMaxFields + 1;
            cells_.clear();
        }
        for (const Cell& cell : cells_) {
            rows = std::max<quint32>(rows, cell.row + 1u);
            columns = std::max<quint32>(columns, cell.column + 1u);
        }
        std::string payload;
        frames::Append32(payload, rows);
        frames::Append32(payload, columns);
        frames::AppendText(payload, name);
        sink_(frames::kSheet, payload);
        QString scratch;
        for (std::size_t i = 0; i < cells_.size();) {
            payload.clear();
            frames::Append32(payload, cells_[i].row);
            for (const quint16 row = cells_[i].row; i < cells_.size() && cells_[i].row == row; ++i) {
                if (i + 1 < cells_.size() && cells_[i + 1].row == row && cells_[i + 1].column == cells_[i].column)
                    continue;
                const std::u16string_view text = CellText(cells_[i], &scratch);
                frames::Append32(payload, cells_[i].column);
                frames::Append32(payload, quint32(text.size()));
                frames::AppendText(payload, text);
            }
            sink_(frames::kSheetRow, payload);
        }
        cells_.clear();
        cells_.shrink_to_fit();
        own_.Clear();
    }

    const StreamBytes& stream_;
    const XlsLimits& limits_;
    const XlsFrameSink& sink_;
    qint64 workLeft_;
    bool overworked_ = false;
    bool cellsPassed_ = false;
    std::size_t cellsLeft_ = limits_.maxCells;
    std::size_t textLeft_ = limits_.maxTextBytes;

    quint16 type_ = 0;
    ContinuedRecord record_;
    qsizetype next_ = 0;

    unsigned version_ = 0;
    CodePage codePage_;
    DateSystem dates_ = DateSystem::From1900;
    CellStyles styles_;
    std::vector<Sheet> sheets_;
    TextList shared_;
    TextList own_; // the sheet's texts that are its own
    std::vector<Cell> cells_;
};

void WriteFault(const XlsFrameSink& sink, frames::Fault fault)
{
    sink(frames::kFault, std::string(1, static_cast<char>(fault)));
}

} // namespace

bool ReadXlsFrames(QByteArrayView file, const XlsLimits& limits, const XlsFrameSink& sink)
{
    CompoundFile compound(file);
    if (!compound.Open()) {
        WriteFault(sink, frames::kNotWorkbook);
        return false;
    }
    // Excel 97 and later name the workbook's stream Workbook, Excel 5.0 and
    // 95 Book; a workbook protected by a password in Excel 2007 and later
    // keeps its package encrypted beside the description of its encryption.
    std::optional<CompoundFile::Entry> root;
    std::vector<std::optional<CompoundFile::Entry>> found;
    compound.FindEntries(
        { QStringLiteral("Workbook"), QStringLiteral("Book"), QStringLiteral("EncryptedPackage") }, &root, &found);
    const auto& entry = found[0] ? found[0] : found[1];
    if (!entry) {
        WriteFault(sink, found[2] ? frames::kEncrypted : frames::kNotWorkbook);
        return false;
    }
    const std::optional<StreamBytes> stream = compound.Stream(*entry, root);
    if (!stream) {
        WriteFault(sink, frames::kNotWorkbook);
        return false;
    }
    switch (BiffReading(*stream, limits, sink).Read()) {
    case Outcome::Read: return true;
    case Outcome::NotWorkbook: WriteFault(sink, frames::kNotWorkbook); break;
    case Outcome::Encrypted: WriteFault(sink, frames::kEncrypted); break;
    case Outcome::Excel95WithoutSheets: WriteFault(sink, frames::kExcel95WithoutSheets); break;
    case Outcome::TooManyCells: WriteFault(sink, frames::kTooManyCells); break;
    case Outcome::TooMuchText: WriteFault(sink, frames::kTooMuchText); break;
    }
    return false;
}

} // namespace rowvane
