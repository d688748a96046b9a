#include "platform/rowvane/source_table.h"
#include "platform/rowvane/reader_frames.h"
#include "platform/rowvane/reader_process.h"
#include "platform/rowvane/reading_cancel.h"
#include "platform/vocabra/vocabra.h"

#include <QDateTime>
#include <QDir>
#include <QHash>
#include <QIODevice>
#include <QStringConverter>
#include <QTemporaryFile>
#include <QXmlStreamReader>
#include <QtEndian>

#include <zip.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <string>
#include <string_view>
#include <utility>

namespace rowvane {

namespace {

// Why a file given as a workbook is not read as one.
QString NotAWorkbookMessage(const QString& path)
{
    return QStringLiteral("The file %1 is not an Excel workbook.").arg(path);
}

// Counts what a workbook's reading takes against its budgets: cells (each
// shared string counts as one) and the text, in memory, of the shared
// strings and of every cell.
class WorkbookBudget {
public:
    WorkbookBudget(std::size_t cells, std::size_t textBytes)
        : cellsLeft_(cells), textBytes_(textBytes), textBytesLeft_(textBytes)
    {
    }

    // Takes count cells; false when they are spent.
    bool TakeCells(std::size_t count)
    {
        if (count > cellsLeft_) {
            spent_ = Spent::Cells;
            return false;
        }
        cellsLeft_ -= count;
        return true;
    }
    // Takes the room of characters of text; false when it is spent.
    bool TakeText(std::size_t characters)
    {
        const std::size_t bytes = characters * sizeof(QChar);
        if (bytes > textBytesLeft_) {
            spent_ = Spent::Text;
            return false;
        }
        textBytesLeft_ -= bytes;
        return true;
    }
    // The message once a budget is spent.
    QString Message(const QString& path) const
    {
        return spent_ == Spent::Cells
            ? TooManyCellsMessage()
            : Lang_Text(kTextWorkbookTooMuchText).arg(path, QString::number(textBytes_ >> 20));
    }

private:
    enum class Spent { Nothing, Cells, Text };
    std::size_t cellsLeft_;
    std::size_t textBytes_;
    std::size_t textBytesLeft_;
    Spent spent_ = Spent::Nothing;
};

// Looks over a workbook part's XML as its bytes come, before the XML reader
// sees them, for what no workbook part holds and what would cost the reader
// far more than its size inside a single token: a document type declaration
// (entities that expand in the reader), elements nested past kMaxDepth (its
// stack of open elements) and an element with more than kMaxAttributes
// attributes (its duplicate check is quadratic). Comments, CDATA, processing
// instructions and quoted attribute values are passed over. The text is
// taken in the code units of the encoding the reader finds from the first
// bytes (UTF-8, UTF-16 or UTF-32), where every markup character is a unit of
// its own; an encoding declared that could hide markup from that (UTF-7,
// the East Asian multibyte ones) is refused too.
class PartMarkupCheck {
public:
    // Real parts stay far below: a worksheet's root carries a dozen or two
    // namespace declarations, and its cells lie a few levels deep.
    static constexpr int kMaxDepth = 128;
    static constexpr int kMaxAttributes = 128;

    // Takes the part's next bytes; false once the part is refused.
    bool Take(const char* bytes, std::size_t count)
    {
        for (std::size_t i = 0; i < count && !refused_; ++i)
            TakeByte(static_cast<unsigned char>(bytes[i]));
        return !refused_;
    }

private:
    enum class Mode { Text, Open, Bang, Comment, CData, Instruction, Tag, Value, EndTag };
    // The longest processing instruction looked into: an XML declaration.
    static constexpr std::size_t kMaxDeclaration = 256;

    void TakeByte(unsigned char byte)
    {
        if (unitBytes_ == 0) {
            // The reader decides the encoding on the first four bytes.
            start_.append(static_cast<char>(byte));
            if (start_.size() < 4)
                return;
            const auto encoding = QStringConverter::encodingForData(start_, u'<').value_or(QStringConverter::Utf8);
            bigEndian_ = encoding == QStringConverter::Utf16BE || encoding == QStringConverter::Utf32BE;
            switch (encoding) {
            case QStringConverter::Utf16:
            case QStringConverter::Utf16LE:
            case QStringConverter::Utf16BE: unitBytes_ = 2; break;
            case QStringConverter::Utf32:
            case QStringConverter::Utf32LE:
            case QStringConverter::Utf32BE: unitBytes_ = 4; break;
            default: unitBytes_ = 1; break;
            }
            for (const char first : std::exchange(start_, {}))
                TakeUnitByte(static_cast<unsigned char>(first));
            return;
        }
        TakeUnitByte(byte);
    }

    void TakeUnitByte(unsigned char byte)
    {
        const int shift = bigEndian_ ? 8 * (unitBytes_ - 1 - unitFill_) : 8 * unitFill_;
        unit_ |= char32_t { byte } << shift;
        if (++unitFill_ < unitBytes_)
            return;
        TakeUnit(std::exchange(unit_, 0));
        unitFill_ = 0;
    }

    void TakeUnit(char32_t unit)
    {
        switch (mode_) {
        case Mode::Text:
            if (unit == u'<')
                mode_ = Mode::Open;
            break;
        case Mode::Open:
            marked_.clear();
            mode_ = unit == u'!' ? Mode::Bang
                : unit == u'?'   ? Mode::Instruction
                : unit == u'/'   ? Mode::EndTag
                                 : Mode::Tag;
            attributes_ = 0;
            break;
        case Mode::Bang: {
            // Only a comment or CDATA: any other "<!" declares a type.
            static constexpr std::u32string_view kComment = U"--";
            static constexpr std::u32string_view kCData = U"[CDATA[";
            marked_.push_back(unit);
            if (marked_ == kComment)
                mode_ = Mode::Comment;
            else if (marked_ == kCData)
                mode_ = Mode::CData;
            else if (!kComment.starts_with(marked_) && !kCData.starts_with(marked_))
                refused_ = true;
            closers_ = 0;
            break;
        }
        case Mode::Comment:
        case Mode::CData:
            // Ends at "-->" or "]]>".
            if (unit == (mode_ == Mode::Comment ? u'-' : u']'))
                ++closers_;
            else if (unit == u'>' && closers_ >= 2)
                mode_ = Mode::Text;
            else
                closers_ = 0;
            break;
        case Mode::Instruction:
            if (unit == u'>' && previous_ == u'?') {
                refused_ = !DeclarationSound();
                mode_ = Mode::Text;
            } else if (marked_.size() <= kMaxDeclaration) {
                marked_.push_back(unit);
            }
            break;
        case Mode::Tag:
            if (unit == u'"' || unit == u'\'') {
                quote_ = unit;
                mode_ = Mode::Value;
                refused_ = ++attributes_ > kMaxAttributes;
            } else if (unit == u'>') {
                if (previous_ != u'/')
                    refused_ = ++depth_ > kMaxDepth;
                mode_ = Mode::Text;
            }
            break;
        case Mode::Value:
            if (unit == quote_)
                mode_ = Mode::Tag;
            break;
        case Mode::EndTag:
            if (unit == u'>') {
                depth_ = std::max(depth_ - 1, 0);
                mode_ = Mode::Text;
            }
            break;
        }
        previous_ = unit;
    }

    // Whether the processing instruction just read (its text in marked_, to
    // its closing '?') is no XML declaration, or one whose encoding shows
    // every markup character as a unit of its own.
    bool DeclarationSound() const
    {
        auto isSpace = [](char32_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; };
        auto lower = [](char32_t c) { return c >= u'A' && c <= u'Z' ? c + (u'a' - u'A') : c; };
        std::u32string text;
        for (const char32_t c : marked_)
            text.push_back(lower(c));
        if (text.size() < 4 || text.compare(0, 3, U"xml") != 0 || !isSpace(text[3]))
            return true; // another instruction
        if (text.size() > kMaxDeclaration)
            return false;
        text.pop_back(); // its '?'
        // Its pseudo-attributes: name = "value".
        std::size_t at = 3;
        auto skipSpaces = [&] {
            while (at < text.size() && isSpace(text[at]))
                ++at;
        };
        for (skipSpaces(); at < text.size(); skipSpaces()) {
            const std::size_t nameStart = at;
            while (at < text.size() && text[at] >= u'a' && text[at] <= u'z')
                ++at;
            const std::u32string_view name = std::u32string_view(text).substr(nameStart, at - nameStart);
            skipSpaces();
            if (name.empty() || at >= text.size() || text[at++] != u'=')
                return false;
            skipSpaces();
            if (at >= text.size() || (text[at] != u'"' && text[at] != u'\''))
                return false;
            const std::size_t valueEnd = text.find(text[at], at + 1);
            if (valueEnd == std::u32string::npos)
                return false;
            const std::u32string_view value = std::u32string_view(text).substr(at + 1, valueEnd - at - 1);
            at = valueEnd + 1;
            if (name == U"encoding" && !EncodingSound(value))
                return false;
        }
        return true;
    }

    // Unicode, the single-byte encodings that keep ASCII as it is, and the
    // East Asian multibyte ones whose bytes of markup (<, >, quotes, !, -,
    // ?) never stand inside another character: ']' may, which can end a
    // CDATA here sooner than the reader ends it, never later.
    static bool EncodingSound(std::u32string_view name)
    {
        static constexpr std::u32string_view kWhole[] = { U"utf-8", U"utf-16", U"utf-16le", U"utf-16be", U"utf-32",
            U"utf-32le", U"utf-32be", U"us-ascii", U"gb18030", U"gbk", U"gb2312", U"big5", U"shift_jis", U"euc-jp",
            U"euc-kr", U"windows-31j", U"windows-932", U"windows-936", U"windows-949", U"windows-950" };
        return std::find(std::begin(kWhole), std::end(kWhole), name) != std::end(kWhole)
            || name.starts_with(U"iso-8859-") || name.starts_with(U"windows-125");
    }

    QByteArray start_; // the first bytes, until the encoding is known
    int unitBytes_ = 0; // 0 until the encoding is known
    bool bigEndian_ = false;
    int unitFill_ = 0;
    char32_t unit_ = 0;
    Mode mode_ = Mode::Text;
    char32_t previous_ = 0;
    char32_t quote_ = 0;
    std::u32string marked_; // after "<!", or a processing instruction's text
    int closers_ = 0; // of a comment or CDATA: its last '-' or ']' in a row
    int attributes_ = 0; // of the start tag being read
    int depth_ = 0;
    bool refused_ = false;
};

// One part of a zip archive, unpacked as it is read and never past its
// bound: the size the archive states is checked before it is opened, and
// the reading stops where the unpacked bytes pass the bound, whatever was
// stated, where its XML is refused (PartMarkupCheck) or where the reading
// is cancelled.
class ZipPartDevice : public QIODevice {
public:
    enum class State { Reading, Missing, TooLarge, Damaged, Cancelled };

    ZipPartDevice(zip_t* archive, const QByteArray& name, zip_uint64_t bound) : bytesLeft_(bound)
    {
        zip_stat_t stat;
        zip_stat_init(&stat);
        // Part names are compared without regard to case.
        if (zip_stat(archive, name.constData(), ZIP_FL_NOCASE, &stat) != 0) {
            state_ = State::Missing;
            return;
        }
        if ((stat.valid & ZIP_STAT_SIZE) && stat.size > bound) {
            state_ = State::TooLarge;
            return;
        }
        file_ = zip_fopen_index(archive, stat.index, 0);
        if (!file_) {
            state_ = State::Damaged;
            return;
        }
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    ~ZipPartDevice() override
    {
        if (file_)
            zip_fclose(file_);
    }
    ZipPartDevice(const ZipPartDevice&) = delete;
    ZipPartDevice& operator=(const ZipPartDevice&) = delete;

    State PartState() const { return state_; }
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        if (state_ == State::Reading && ReadingCancelled())
            state_ = State::Cancelled;
        if (state_ != State::Reading)
            return -1;
        // One byte more than the bound allows shows that the part passes it.
        const auto wanted = std::min<zip_uint64_t>(static_cast<zip_uint64_t>(maxSize), bytesLeft_ + 1);
        const zip_int64_t got = zip_fread(file_, data, wanted);
        if (got < 0) {
            state_ = State::Damaged;
            return -1;
        }
        if (static_cast<zip_uint64_t>(got) > bytesLeft_) {
            state_ = State::TooLarge;
            return -1;
        }
        bytesLeft_ -= static_cast<zip_uint64_t>(got);
        if (!markup_.Take(data, static_cast<std::size_t>(got))) {
            state_ = State::Damaged;
            return -1;
        }
        return got;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    zip_file_t* file_ = nullptr;
    zip_uint64_t bytesLeft_;
    PartMarkupCheck markup_;
    State state_ = State::Reading;
};

// How the parsing of a workbook part ended.
enum class PartOutcome { Read, Missing, Stopped, Failed };

// A zip archive over bytes in memory (which must outlive it), whose parts
// are read up to maxPartBytes each.
class ZipArchive {
public:
    ZipArchive(const QByteArray& bytes, zip_uint64_t maxPartBytes) : maxPartBytes_(maxPartBytes)
    {
        zip_error_t error;
        zip_error_init(&error);
        zip_source_t* source
            = zip_source_buffer_create(bytes.constData(), static_cast<zip_uint64_t>(bytes.size()), 0, &error);
        if (source) {
            archive_ = zip_open_from_source(source, ZIP_RDONLY, &error);
            if (!archive_)
                zip_source_free(source);
        }
        zip_error_fini(&error);
    }
    ~ZipArchive()
    {
        if (archive_)
            zip_discard(archive_);
    }
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;

    bool IsOpen() const { return archive_ != nullptr; }

    // Parses the part as it is unpacked. parse returns false when it stopped
    // on purpose (a budget is spent: Stopped). Failed, with a message naming
    // the file and the part, when the part is over its bound or its XML does
    // not parse; Missing when the archive has no such part.
    template <typename Parse>
    PartOutcome ParsePart(const QString& name, const QString& path, Parse&& parse, QString* error) const
    {
        ZipPartDevice part(archive_, name.toUtf8(), maxPartBytes_);
        if (part.PartState() == ZipPartDevice::State::Missing)
            return PartOutcome::Missing;
        bool stopped = false;
        QXmlStreamReader xml;
        if (part.PartState() == ZipPartDevice::State::Reading) {
            xml.setDevice(&part);
            stopped = !parse(xml);
        }
        if (part.PartState() == ZipPartDevice::State::TooLarge) {
            *error = Lang_Text(kTextWorkbookPartTooLarge).arg(path, name);
            return PartOutcome::Failed;
        }
        if (part.PartState() == ZipPartDevice::State::Cancelled) {
            *error = ReadingCancelledMessage();
            return PartOutcome::Failed;
        }
        if (stopped)
            return PartOutcome::Stopped;
        if (part.PartState() == ZipPartDevice::State::Damaged || xml.hasError()) {
            *error = Lang_Text(kTextWorkbookPartDamaged).arg(path, name);
            return PartOutcome::Failed;
        }
        return PartOutcome::Read;
    }

private:
    zip_t* archive_ = nullptr;
    zip_uint64_t maxPartBytes_;
};

// Hands add the text of the element the reader stands on, with every <t>
// inside it (shared strings and inline strings are made of runs), each piece
// taken from the budget before it is added; false when it is spent.
template <typename Add>
bool ReadRunsText(QXmlStreamReader& xml, WorkbookBudget* budget, Add&& add)
{
    int depth = 1;
    int textDepth = 0; // the depth of the <t> the reader is in, 0 outside one
    while (depth > 0 && !xml.atEnd()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            if (xml.name() == u"rPh") { // phonetic runs are not part of the text
                xml.skipCurrentElement();
                continue;
            }
            ++depth;
            if (textDepth == 0 && xml.name() == u"t")
                textDepth = depth;
        } else if (token == QXmlStreamReader::EndElement) {
            if (depth == textDepth)
                textDepth = 0;
            --depth;
        } else if (token == QXmlStreamReader::Characters && textDepth != 0) {
            if (!budget->TakeText(static_cast<std::size_t>(xml.text().size())))
                return false;
            add(xml.text());
        }
    }
    return true;
}

// The shared strings, as the cells of one row; false when a budget is spent
// or the reading was cancelled (its message then in error).
bool ReadSharedStrings(QXmlStreamReader& xml, RowStore* strings, WorkbookBudget* budget, QString* error)
{
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement || xml.name() != u"si")
            continue;
        if (ReadingCancelled()) {
            *error = ReadingCancelledMessage();
            return false;
        }
        if (!budget->TakeCells(1)
            || !ReadRunsText(xml, budget, [strings](QStringView piece) { strings->Append(piece); }))
            return false;
        strings->EndCell();
    }
    strings->EndRow();
    return true;
}

} // namespace

namespace {

// The number form of each cell style.
CellStyles ReadCellStyles(QXmlStreamReader& xml)
{
    CellStyles styles;
    bool inCellXfs = false;
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::EndElement && xml.name() == u"cellXfs")
            inCellXfs = false;
        if (token != QXmlStreamReader::StartElement)
            continue;
        const auto attributes = xml.attributes();
        if (xml.name() == u"numFmt") {
            styles.AddFormat(attributes.value(QLatin1String("numFmtId")).toInt(),
                attributes.value(QLatin1String("formatCode")).toString());
        } else if (xml.name() == u"cellXfs") {
            inCellXfs = true;
        } else if (inCellXfs && xml.name() == u"xf") {
            styles.AddStyle(attributes.value(QLatin1String("numFmtId")).toInt());
        }
    }
    return styles;
}

// "BC12" -> column 54 (counted from 0); -1 when the reference has no column.
// Columns past the field limit, however many letters they have
// ("ZZZZZZZZZZZZZZZZ3"), all count as the first one past it.
int ColumnOfReference(QStringView reference)
{
    constexpr int kPastTheFields = static_cast<int>(kMaxFields) + 1; // counted from 1
    int column = 0;
    int letters = 0;
    for (const QChar c : reference) {
        if (c < u'A' || c > u'Z')
            break;
        column = std::min(column * 26 + (c.unicode() - u'A' + 1), kPastTheFields);
        ++letters;
    }
    return letters == 0 ? -1 : column - 1;
}

struct WorksheetContext {
    const RowStore& sharedStrings;
    const CellStyles& styles;
    DateSystem dates;
    std::size_t maxRows;
    WorkbookBudget* budget; // shared by all sheets of the workbook
};

// The text of the cell element xml stands on, read to its end; nothing when
// the budget is spent.
std::optional<QString> CellText(
    QXmlStreamReader& xml, const QXmlStreamAttributes& attributes, const WorksheetContext& context)
{
    const QString type = attributes.value(QLatin1String("t")).toString();
    QString text;
    if (type == u"inlineStr") {
        if (!ReadRunsText(xml, context.budget, [&text](QStringView piece) { text.append(piece); }))
            return std::nullopt;
        return text;
    }
    QString raw;
    while (xml.readNextStartElement()) {
        if (xml.name() == u"v")
            raw = xml.readElementText();
        else
            xml.skipCurrentElement();
    }
    if (type == u"s") {
        bool isIndex = false;
        const qsizetype index = raw.toLongLong(&isIndex);
        if (isIndex && index >= 0) {
            const std::u16string_view shared = context.sharedStrings.Cell(0, static_cast<std::size_t>(index));
            text = QString::fromUtf16(shared.data(), static_cast<qsizetype>(shared.size()));
        }
    } else if (type == u"b") {
        text = raw == u"1" ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    } else if (type == u"d") {
        text = IsoDateText(raw);
    } else if (type == u"str" || type == u"e" || raw.isEmpty()) {
        text = raw;
    } else {
        bool isNumber = false;
        const double number = raw.toDouble(&isNumber);
        const NumberForm form = context.styles.Form(attributes.value(QLatin1String("s")).toLongLong());
        text = isNumber ? CellNumberText(number, form, context.dates) : raw;
    }
    if (!context.budget->TakeText(static_cast<std::size_t>(text.size())))
        return std::nullopt;
    return text;
}

// How the reading of a worksheet ended.
enum class SheetEnd { Read, TooWide, Stopped };

// The rows of a worksheet, to the last that holds a value: rows and cells
// that only carry formatting take no room. TooWide at the first value past
// the most fields a table may have; Stopped, with the message in error,
// when a sheet has too many rows or a budget is spent: the parsing stops at
// that row or cell.
SheetEnd ReadWorksheet(
    QXmlStreamReader& xml, const WorksheetContext& context, std::vector<QStringList>* rows, QString* error)
{
    std::size_t rowIndex = 0; // of the row being read
    std::size_t nextColumn = 0; // of a cell that does not say where it is
    bool inRow = false;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == u"row") {
            if (ReadingCancelled()) {
                *error = ReadingCancelledMessage();
                return SheetEnd::Stopped;
            }
            // Rows are numbered from 1; a row without a number follows the
            // one before; missing rows stand as empty ones.
            const qint64 number = xml.attributes().value(QLatin1String("r")).toLongLong();
            rowIndex = number > 0 ? static_cast<std::size_t>(number - 1) : (inRow ? rowIndex + 1 : 0);
            nextColumn = 0;
            inRow = true;
        } else if (xml.name() == u"c" && inRow) {
            const auto attributes = xml.attributes();
            const int referenced = ColumnOfReference(attributes.value(QLatin1String("r")));
            const std::size_t column = referenced >= 0 ? static_cast<std::size_t>(referenced) : nextColumn;
            nextColumn = column + 1;
            auto value = CellText(xml, attributes, context);
            if (!value)
                return SheetEnd::Stopped;
            if (value->isEmpty())
                continue;
            if (column >= kMaxFields)
                return SheetEnd::TooWide;
            if (rowIndex >= context.maxRows) {
                *error = TooManyRowsMessage(context.maxRows);
                return SheetEnd::Stopped;
            }
            // Rows count as a cell each, and rows are padded to their last cell.
            if (rowIndex >= rows->size()) {
                if (!context.budget->TakeCells(rowIndex + 1 - rows->size()))
                    return SheetEnd::Stopped;
                rows->resize(rowIndex + 1);
            }
            QStringList& row = (*rows)[rowIndex];
            if (static_cast<std::size_t>(row.size()) <= column) {
                if (!context.budget->TakeCells(column + 1 - static_cast<std::size_t>(row.size())))
                    return SheetEnd::Stopped;
                row.resize(static_cast<qsizetype>(column + 1));
            }
            row[static_cast<qsizetype>(column)] = std::move(*value);
        }
    }
    return SheetEnd::Read;
}

// A relationship of a package part: its kind (the last word of its type:
// "worksheet", "sharedStrings") and the part it points to.
struct Relationship {
    QString kind;
    QString part;
};

// The part a relationship's target names, from the folder of the part that
// holds it ("xl/"): targets are relative to that folder, or absolute within
// the package.
QString TargetPart(const QString& folder, const QString& target)
{
    return QDir::cleanPath(target.startsWith(u'/') ? target.mid(1) : folder + target);
}

// The folder of a part, with its "/": "xl/" for "xl/workbook.xml".
QString PartFolder(const QString& part)
{
    return part.left(part.lastIndexOf(u'/') + 1);
}

// The relationships part of a part: "xl/_rels/workbook.xml.rels".
QString RelationshipsPart(const QString& part)
{
    return PartFolder(part) + QStringLiteral("_rels/") + part.mid(part.lastIndexOf(u'/') + 1) + QStringLiteral(".rels");
}

// The first part a relationship of that kind points to, else the usual one.
QString RelatedPart(const QHash<QString, Relationship>& relationships, QStringView kind, const QString& usual)
{
    for (const Relationship& relationship : relationships)
        if (relationship.kind.compare(kind, Qt::CaseInsensitive) == 0)
            return relationship.part;
    return usual;
}

// The Excel version of a workbook that is a BIFF stream without the compound
// file around it (Excel 2.1 to 4.0 saved their sheets so); empty for other
// bytes.
QString OldExcelFormat(const QByteArray& bytes)
{
    if (bytes.size() < 8)
        return {};
    const auto u16 = [&](int at) { return qFromLittleEndian<quint16>(bytes.constData() + at); };
    switch (u16(0)) {
    case 0x0009: return QStringLiteral("Excel 2.1");
    case 0x0209: return QStringLiteral("Excel 3.0");
    case 0x0409: return QStringLiteral("Excel 4.0");
    case 0x0809: return u16(4) == 0x0600 ? QStringLiteral("Excel 97-2003") : QStringLiteral("Excel 5.0/95");
    default: return {};
    }
}

} // namespace

std::optional<std::vector<SourceTable>> ReadXlsxWorkbook(const QByteArray& bytes, const QString& path,
    std::size_t maxRows, QString* error, std::size_t maxCells, std::size_t maxTextBytes, std::size_t maxPartBytes)
{
    ZipArchive archive(bytes, maxPartBytes);
    const QString notAWorkbook = NotAWorkbookMessage(path);
    if (!archive.IsOpen()) {
        const QString format = OldExcelFormat(bytes);
        *error = format.isEmpty()
            ? notAWorkbook
            : QStringLiteral("The file %1 is an %2 workbook, which cannot be read.").arg(path, format);
        return std::nullopt;
    }
    WorkbookBudget budget(maxCells, maxTextBytes);
    error->clear();
    // Parses a part; when that ends the reading (Stopped, Failed) the
    // message is in error.
    auto parsePart = [&](const QString& name, auto&& parse) {
        const PartOutcome outcome = archive.ParsePart(name, path, parse, error);
        if (outcome == PartOutcome::Stopped && error->isEmpty())
            *error = budget.Message(path);
        return outcome;
    };
    auto endsReading
        = [](PartOutcome outcome) { return outcome == PartOutcome::Stopped || outcome == PartOutcome::Failed; };
    // The relationships a part holds, by their ids.
    auto readRelationships = [&](const QString& part, QHash<QString, Relationship>* relationships) {
        return parsePart(RelationshipsPart(part), [&](QXmlStreamReader& xml) {
            while (!xml.atEnd()) {
                if (xml.readNext() != QXmlStreamReader::StartElement || xml.name() != u"Relationship")
                    continue;
                if (!budget.TakeCells(1))
                    return false;
                const auto attributes = xml.attributes();
                if (attributes.value(QLatin1String("TargetMode")) == u"External")
                    continue;
                relationships->insert(attributes.value(QLatin1String("Id")).toString(),
                    { attributes.value(QLatin1String("Type")).toString().section(u'/', -1),
                        TargetPart(PartFolder(part), attributes.value(QLatin1String("Target")).toString()) });
            }
            return true;
        });
    };

    // The workbook part, as the package's relationships name it.
    QHash<QString, Relationship> packageRelationships;
    if (endsReading(readRelationships(QString(), &packageRelationships)))
        return std::nullopt;
    const QString workbookPart
        = RelatedPart(packageRelationships, u"officeDocument", QStringLiteral("xl/workbook.xml"));
    // The sheets: their names and the parts their relationships point to.
    QHash<QString, Relationship> relationships;
    PartOutcome outcome = readRelationships(workbookPart, &relationships);
    std::vector<std::pair<QString, QString>> sheets; // name, part
    DateSystem dates = DateSystem::From1900;
    if (outcome == PartOutcome::Read)
        outcome = parsePart(workbookPart, [&](QXmlStreamReader& xml) {
            while (!xml.atEnd()) {
                if (xml.readNext() != QXmlStreamReader::StartElement)
                    continue;
                const auto attributes = xml.attributes();
                if (xml.name() == u"workbookPr") {
                    const auto date1904 = attributes.value(QLatin1String("date1904"));
                    if (date1904 == u"1" || date1904 == u"true")
                        dates = DateSystem::From1904;
                }
                if (xml.name() != u"sheet")
                    continue;
                if (!budget.TakeCells(1))
                    return false;
                Relationship sheet;
                for (const auto& attribute : attributes)
                    if (attribute.name() == u"id")
                        sheet = relationships.value(attribute.value().toString());
                // Worksheets only: chart sheets and the like hold no table.
                if (sheet.part.isEmpty()
                    || !(sheet.kind.isEmpty() || sheet.kind.compare(u"worksheet", Qt::CaseInsensitive) == 0))
                    continue;
                sheets.emplace_back(attributes.value(QLatin1String("name")).toString(), sheet.part);
            }
            return true;
        });
    if (outcome == PartOutcome::Missing)
        *error = notAWorkbook;
    if (outcome != PartOutcome::Read)
        return std::nullopt;

    // Both parts may be missing: no texts, no dates.
    RowStore sharedStrings;
    CellStyles styles;
    if (endsReading(parsePart(RelatedPart(relationships, u"sharedStrings", QStringLiteral("xl/sharedStrings.xml")),
            [&](QXmlStreamReader& xml) { return ReadSharedStrings(xml, &sharedStrings, &budget, error); }))
        || endsReading(parsePart(
            RelatedPart(relationships, u"styles", QStringLiteral("xl/styles.xml")), [&](QXmlStreamReader& xml) {
                styles = ReadCellStyles(xml);
                return true;
            })))
        return std::nullopt;

    std::vector<SourceTable> tables;
    const WorksheetContext context { sharedStrings, styles, dates, maxRows, &budget };
    for (const auto& [name, part] : sheets) {
        std::vector<QStringList> rows;
        SheetEnd end = SheetEnd::Read;
        outcome = parsePart(part, [&](QXmlStreamReader& xml) {
            end = ReadWorksheet(xml, context, &rows, error);
            return end != SheetEnd::Stopped;
        });
        if (endsReading(outcome))
            return std::nullopt;
        if (outcome == PartOutcome::Missing)
            continue; // no table
        SourceTable table { name + u'$', {} };
        if (end == SheetEnd::TooWide)
            rows.clear();
        table.tooWide = end == SheetEnd::TooWide;
        for (const QStringList& row : rows) {
            if (table.rows.Full()) {
                *error = TooManyCellsMessage();
                return std::nullopt;
            }
            table.rows.AddRow(row);
        }
        rows.clear();
        table.rows.Trim();
        tables.push_back(std::move(table));
    }
    return tables;
}

namespace {

// A sheet of an .xls workbook as a table, made row after row: cellText(row,
// column) gives each cell of the rows and columns it may have. Rows after the
// last that holds a value (rows that only carry formatting) are no records.
class XlsSheetRows {
public:
    XlsSheetRows(const QString& name, std::size_t rowCount, std::size_t columnCount, std::size_t maxRows)
        : table_ { name + u'$', {} }, rowCount_(rowCount), columnCount_(columnCount), maxRows_(maxRows)
    {
        table_.tooWide = columnCount > kMaxFields;
    }

    // Takes the sheet's cells from the budget of the workbook at path (none
    // when the sheet is too wide to be read), which the rows' text is taken
    // from as they are added; false, with the message in error, when the
    // cells are spent.
    bool Start(WorkbookBudget* budget, const QString& path, QString* error)
    {
        budget_ = budget;
        path_ = path;
        if (table_.tooWide || budget->TakeCells(rowCount_ * (columnCount_ + 1)))
            return true;
        *error = TooManyCellsMessage();
        return false;
    }

    bool TooWide() const { return table_.tooWide; }
    std::size_t ColumnCount() const { return columnCount_; }
    // Whether the row is one of the sheet's not yet added.
    bool Ahead(std::size_t row) const { return row >= nextRow_ && row < rowCount_; }

    // Adds the rows before end (the sheet's last at most). False, with the
    // message in error, when the sheet has too many records, cells or text,
    // or the reading is cancelled.
    template <typename CellText>
    bool AddRowsBefore(std::size_t end, CellText&& cellText, QString* error)
    {
        if (table_.tooWide)
            return true;
        for (; nextRow_ < std::min(end, rowCount_); ++nextRow_) {
            if (ReadingCancelled()) {
                *error = ReadingCancelledMessage();
                return false;
            }
            cells_.clear();
            std::size_t characters = 0;
            for (std::size_t column = 0; column < columnCount_; ++column) {
                cells_.append(cellText(nextRow_, column));
                characters += static_cast<std::size_t>(cells_.back().size());
            }
            if (characters == 0) {
                ++emptyRows_;
                continue;
            }
            // Many cells may show one long shared string: each is text held.
            if (!budget_->TakeText(characters)) {
                *error = budget_->Message(path_);
                return false;
            }
            if (table_.rows.RowCount() + emptyRows_ >= maxRows_) {
                *error = TooManyRowsMessage(maxRows_);
                return false;
            }
            if (table_.rows.Full()) {
                *error = TooManyCellsMessage();
                return false;
            }
            for (; emptyRows_ > 0; --emptyRows_)
                table_.rows.EndRow();
            table_.rows.AddRow(cells_);
        }
        return true;
    }

    // The table, once every row is added.
    SourceTable Take()
    {
        table_.rows.Trim();
        return std::move(table_);
    }

private:
    SourceTable table_;
    std::size_t rowCount_;
    std::size_t columnCount_;
    std::size_t maxRows_;
    std::size_t nextRow_ = 0;
    std::size_t emptyRows_ = 0; // rows without values not yet added
    QStringList cells_;
    WorkbookBudget* budget_ = nullptr;
    QString path_;
};

// What the file reader may take for an .xls: the file is mapped, not held;
// it holds one sheet's cells at a time (16 bytes each) with the shared
// strings and the sheet's texts. As much as all readers together may take.
constexpr ReaderBounds kXlsReaderBounds { .memoryBytes = kDefaultReaderMemoryBudget };

// The tables of an .xls workbook, made of the frames its reading gives
// (reader_frames.h): each worksheet's extent and name, then its rows that
// hold values. Only the rows made and the one that came last are kept.
class XlsTables {
public:
    XlsTables(const QString& path, std::size_t maxRows, std::size_t maxCells, std::size_t maxTextBytes, QString* error)
        : path_(path), maxRows_(maxRows), maxTextBytes_(maxTextBytes), budget_(maxCells, maxTextBytes), error_(error)
    {
    }

    // Takes a frame; false, with the message in error, when it ends the reading.
    bool Take(char kind, QByteArrayView payload)
    {
        switch (kind) {
        case frames::kSheet: return TakeSheet(payload);
        case frames::kSheetRow: return TakeRow(payload);
        case frames::kFault: *error_ = FaultMessage(payload); return false;
        default: *error_ = NotWorkbookMessage(); return false;
        }
    }

    // The tables, once every frame is taken.
    std::optional<std::vector<SourceTable>> Finish()
    {
        if (!EndSheet())
            return std::nullopt;
        return std::move(tables_);
    }

    QString NotWorkbookMessage() const { return NotAWorkbookMessage(path_); }

private:
    QString FaultMessage(QByteArrayView payload) const
    {
        const std::uint8_t fault = payload.isEmpty() ? 0 : std::uint8_t(payload[0]);
        if (fault == frames::kOutOfMemory && payload.size() > 1)
            return Lang_Text(kTextReadingStoppedMemory).arg(path_, Utf16LeText(payload.sliced(1)));
        switch (fault) {
        case frames::kEncrypted:
            return QStringLiteral("The file %1 is protected by a password and cannot be read.").arg(path_);
        case frames::kExcel95WithoutSheets:
            return QStringLiteral("The file %1 is an Excel 5.0/95 workbook, which cannot be read.").arg(path_);
        case frames::kTooManyCells: return TooManyCellsMessage();
        case frames::kOutOfMemory: return ReadingStoppedMessage(path_, ReaderEnd::Killed, {});
        case frames::kTooMuchText:
            return Lang_Text(kTextWorkbookTooMuchText).arg(path_, QString::number(maxTextBytes_ >> 20));
        default: return NotWorkbookMessage();
        }
    }

    bool EndSheet()
    {
        if (!sheet_)
            return true;
        if (!sheet_->AddRowsBefore(
                SIZE_MAX, [this](std::size_t row, std::size_t column) { return CellText(row, column); }, error_))
            return false;
        tables_.push_back(sheet_->Take());
        sheet_.reset();
        return true;
    }

    QString CellText(std::size_t row, std::size_t column) const
    {
        return row == lastRow_ ? lastCells_[qsizetype(column)] : QString();
    }

    bool TakeSheet(QByteArrayView payload)
    {
        if (!EndSheet())
            return false;
        PayloadReader extent(payload);
        const std::uint32_t rowCount = extent.Next32();
        const std::uint32_t columnCount = extent.Next32();
        const QString name = Utf16LeText(extent.Rest());
        if (!extent.Ok()) {
            *error_ = NotWorkbookMessage();
            return false;
        }
        sheet_.emplace(name, rowCount, columnCount, maxRows_);
        lastRow_ = SIZE_MAX;
        return sheet_->Start(&budget_, path_, error_);
    }

    bool TakeRow(QByteArrayView payload)
    {
        if (sheet_ && sheet_->TooWide())
            return true;
        PayloadReader cells(payload);
        const std::uint32_t row = cells.Next32();
        if (sheet_)
            lastCells_.fill(QString(), qsizetype(sheet_->ColumnCount()));
        while (sheet_ && cells.Ok() && !cells.AtEnd()) {
            const std::uint32_t column = cells.Next32();
            const QByteArrayView text = cells.Next(qsizetype(cells.Next32()) * 2);
            if (column >= sheet_->ColumnCount())
                cells.Fail();
            else
                lastCells_[qsizetype(column)] = Utf16LeText(text);
        }
        if (!sheet_ || !cells.Ok() || !sheet_->Ahead(row)) {
            *error_ = NotWorkbookMessage();
            return false;
        }
        lastRow_ = row;
        return sheet_->AddRowsBefore(
            std::size_t { row } + 1, [this](std::size_t r, std::size_t column) { return CellText(r, column); }, error_);
    }

    QString path_;
    std::size_t maxRows_;
    std::size_t maxTextBytes_;
    WorkbookBudget budget_;
    QString* error_;
    std::vector<SourceTable> tables_;
    std::optional<XlsSheetRows> sheet_; // the sheet being read
    std::size_t lastRow_ = SIZE_MAX; // the row that came last, with its cells
    QStringList lastCells_;
};

} // namespace

std::optional<std::vector<SourceTable>> XlsTablesOfFrames(const std::vector<std::pair<char, QByteArray>>& frames,
    const QString& path, std::size_t maxRows, QString* error, std::size_t maxCells, std::size_t maxTextBytes)
{
    XlsTables tables(path, maxRows, maxCells, maxTextBytes, error);
    for (const auto& [kind, payload] : frames)
        if (!tables.Take(kind, payload))
            return std::nullopt;
    return tables.Finish();
}

std::optional<std::vector<SourceTable>> ReadXlsWorkbook(const QByteArray& bytes, const QString& path,
    std::size_t maxRows, QString* error, std::size_t maxCells, std::size_t maxTextBytes)
{
    XlsTables tables(path, maxRows, maxCells, maxTextBytes, error);
    // The workbook is read in the file reader, from a private copy of the
    // bytes already read, never the named file itself.
    QTemporaryFile copy;
    if (!copy.open() || copy.write(bytes) != bytes.size() || !copy.flush()) {
        *error = QStringLiteral("The file %1 cannot be read.").arg(path);
        return std::nullopt;
    }
    const Reader reader = FileReader(kXlsReaderBounds);
    const ReaderEnd end = RunReader(reader.program,
        { QStringLiteral("xls"), copy.fileName(), QString::number(maxCells), QString::number(maxTextBytes) },
        reader.bounds, [&](char kind, QByteArrayView payload) { return tables.Take(kind, payload); });
    switch (end) {
    case ReaderEnd::Done: return tables.Finish();
    case ReaderEnd::Stopped: return std::nullopt;
    case ReaderEnd::Cancelled: *error = ReadingCancelledMessage(); return std::nullopt;
    case ReaderEnd::Broken: *error = tables.NotWorkbookMessage(); return std::nullopt;
    case ReaderEnd::Killed:
    case ReaderEnd::TooQuiet:
    case ReaderEnd::TooManyWarnings: *error = ReadingStoppedMessage(path, end, reader.bounds); return std::nullopt;
    case ReaderEnd::NotStarted: break;
    }
    *error = ReaderNotStartedMessage(reader.program);
    return std::nullopt;
}

} // namespace rowvane
