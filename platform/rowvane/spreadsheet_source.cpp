#include "platform/rowvane/source_table.h"
#include "platform/rowvane/reader_frames.h"
#include "platform/rowvane/reader_process.h"
#include "platform/rowvane/reading_cancel.h"
#include "platform/rowvane/xls_cached_cells.h"
#include "platform/vocabra/vocabra.h"

#include <QDateTime>
#include <QDir>
#include <QHash>
#include <QIODevice>
#include <QTemporaryFile>
#include <QXmlStreamReader>
#include <QtEndian>

#include <zip.h>

#include <algorithm>
#include <bit>
#include <cmath>

namespace rowvane {

QString NumberText(double value)
{
    return QString::number(value, 'g', 15);
}

namespace {

// A date, a date and time, or a time alone (no date), as all sources show them.
QString MomentText(const QDate& date, const QTime& time)
{
    if (!date.isValid())
        return time.toString(QStringLiteral("hh:mm:ss"));
    if (time == QTime(0, 0))
        return date.toString(QStringLiteral("yyyy-MM-dd"));
    return QDateTime(date, time, Qt::UTC).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

} // namespace

QString SerialDateText(double serial, DateSystem system)
{
    const bool from1904 = system == DateSystem::From1904;
    // Up to 9999-12-31.
    if (!std::isfinite(serial) || serial < 0 || serial > (from1904 ? 2957003 : 2958465))
        return NumberText(serial);
    const auto days = static_cast<qint64>(std::floor(serial));
    const auto seconds = static_cast<int>(std::llround((serial - static_cast<double>(days)) * 86400.0));
    // Excel counts 1900 as a leap year: its days before the 29th of
    // February it made up are one later than a true calendar's.
    const QDate start = from1904 ? QDate(1904, 1, 1) : days < 60 ? QDate(1899, 12, 31) : QDate(1899, 12, 30);
    const QDateTime moment = QDateTime(start, QTime(0, 0), Qt::UTC).addDays(days).addSecs(seconds);
    return MomentText(days == 0 && seconds != 0 ? QDate() : moment.date(), moment.time());
}

QString DurationText(double days)
{
    // Up to a million days: beyond that it is no duration a label shows.
    if (!std::isfinite(days) || std::fabs(days) > 1e6)
        return NumberText(days);
    const long long seconds = std::llround(std::fabs(days) * 86400.0);
    return QStringLiteral("%1%2:%3:%4")
        .arg(days < 0 && seconds != 0 ? QStringLiteral("-") : QString())
        .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QString CellNumberText(double value, NumberForm form, DateSystem system)
{
    switch (form) {
    case NumberForm::Date: return SerialDateText(value, system);
    case NumberForm::Duration: return DurationText(value);
    case NumberForm::Plain: break;
    }
    return NumberText(value);
}

QString IsoDateText(const QString& iso)
{
    // Fractions of a second are rounded, as day numbers' are.
    auto toWholeSecond = [](int msec) { return msec >= 500 ? 1000 - msec : -msec; };
    if (iso.contains(u'T')) {
        if (const QDateTime moment = QDateTime::fromString(iso, Qt::ISODateWithMs); moment.isValid()) {
            const QDateTime whole = moment.addMSecs(toWholeSecond(moment.time().msec()));
            return MomentText(whole.date(), whole.time());
        }
    } else if (const QDate date = QDate::fromString(iso, Qt::ISODate); date.isValid()) {
        return MomentText(date, QTime(0, 0));
    } else if (const QTime time = QTime::fromString(iso, Qt::ISODateWithMs); time.isValid()) {
        return MomentText(QDate(), time.addMSecs(toWholeSecond(time.msec())));
    }
    return iso;
}

namespace {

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

// One part of a zip archive, unpacked as it is read and never past its
// bound: the size the archive states is checked before it is opened, and
// the reading stops where the unpacked bytes pass the bound, whatever was
// stated.
class ZipPartDevice : public QIODevice {
public:
    enum class State { Reading, Missing, TooLarge, Damaged };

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
        return got;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    zip_file_t* file_ = nullptr;
    zip_uint64_t bytesLeft_;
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

NumberForm NumberFormOfCode(const QString& code)
{
    // A format shows a date or time when it has d, m, y, h or s outside quoted
    // text and bracketed parts (colours, conditions); elapsed time when a
    // bracketed part is all h, all m or all s ("[h]", "[mm]").
    bool quoted = false;
    bool date = false;
    qsizetype bracketStart = -1;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code[i];
        if (c == u'"') {
            quoted = !quoted;
        } else if (quoted) {
            continue;
        } else if (c == u'[' && bracketStart < 0) {
            bracketStart = i + 1;
        } else if (c == u']' && bracketStart >= 0) {
            const QString part = code.mid(bracketStart, i - bracketStart).toLower();
            if (!part.isEmpty() && QStringLiteral("hms").contains(part[0]) && part.count(part[0]) == part.size())
                return NumberForm::Duration;
            bracketStart = -1;
        } else if (bracketStart < 0 && QStringLiteral("dmyhsDMYHS").contains(c)) {
            date = true;
        }
    }
    return date ? NumberForm::Date : NumberForm::Plain;
}

void CellStyles::AddStyle(int formatId)
{
    // A workbook's own format, else a built-in one: dates and times (27 to
    // 36 and 50 to 58 in East Asian workbooks), 46 "[h]:mm:ss".
    NumberForm form = NumberForm::Plain;
    if (const auto own = custom_.constFind(formatId); own != custom_.constEnd())
        form = *own;
    else if (formatId == 46)
        form = NumberForm::Duration;
    else if ((formatId >= 14 && formatId <= 22) || (formatId >= 45 && formatId <= 47)
        || (formatId >= 27 && formatId <= 36) || (formatId >= 50 && formatId <= 58))
        form = NumberForm::Date;
    styles_.push_back(form);
}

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
int ColumnOfReference(QStringView reference)
{
    int column = 0;
    int letters = 0;
    for (const QChar c : reference) {
        if (c < u'A' || c > u'Z')
            break;
        column = column * 26 + (c.unicode() - u'A' + 1);
        if (++letters > 3)
            return -1;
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
    case 0x0809: return u16(4) == kBiff8 ? QStringLiteral("Excel 97-2003") : QStringLiteral("Excel 5.0/95");
    default: return {};
    }
}

} // namespace

std::optional<std::vector<SourceTable>> ReadXlsxWorkbook(const QByteArray& bytes, const QString& path,
    std::size_t maxRows, QString* error, std::size_t maxCells, std::size_t maxTextBytes, std::size_t maxPartBytes)
{
    ZipArchive archive(bytes, maxPartBytes);
    const QString notAWorkbook = QStringLiteral("The file %1 is not an Excel workbook.").arg(path);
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

// What the file reader may take for FreeXL, which holds every cell of every
// sheet as it opens a workbook: room for a workbook at the cell bound.
constexpr ReaderBounds kXlsReaderBounds { .memoryBytes = std::size_t { 1 } << 30 };

// A cell's value from the file reader, as the text FreeXL's values have:
// nothing for a value of no known type.
std::optional<QString> FreexlCellText(PayloadReader& cell)
{
    const QByteArrayView type = cell.Next(1);
    switch (type.isEmpty() ? '\0' : type[0]) {
    case frames::kCellInteger: return QString::number(static_cast<qint32>(cell.Next32()));
    case frames::kCellNumber: {
        const std::uint64_t low = cell.Next32();
        return NumberText(std::bit_cast<double>(low | std::uint64_t { cell.Next32() } << 32));
    }
    case frames::kCellText: return QString::fromUtf8(cell.Next(cell.Next32()));
    default: return std::nullopt;
    }
}

// The tables of an Excel 5.0 or 95 workbook, read by us alone.
std::optional<std::vector<SourceTable>> Biff5Tables(const XlsBook& book, const QString& path, std::size_t maxRows,
    std::size_t maxCells, std::size_t maxTextBytes, QString* error)
{
    if (book.cellsSpent) {
        *error = TooManyCellsMessage();
        return std::nullopt;
    }
    WorkbookBudget budget(maxCells, maxTextBytes);
    std::vector<SourceTable> tables;
    for (const XlsSheet& sheet : book.sheets) {
        if (!sheet.isWorksheet)
            continue;
        std::size_t rowCount = 0;
        std::size_t columnCount = 0;
        for (auto cell = sheet.cells.constBegin(); cell != sheet.cells.constEnd(); ++cell)
            if (!cell->isEmpty()) {
                rowCount = std::max<std::size_t>(rowCount, cell.key().first + 1);
                columnCount = std::max<std::size_t>(columnCount, cell.key().second + 1);
            }
        XlsSheetRows rows(sheet.name, rowCount, columnCount, maxRows);
        if (!rows.Start(&budget, path, error)
            || !rows.AddRowsBefore(
                rowCount,
                [&](std::size_t row, std::size_t column) {
                    return sheet.cells.value({ static_cast<unsigned>(row), static_cast<unsigned>(column) });
                },
                error))
            return std::nullopt;
        tables.push_back(rows.Take());
    }
    return tables;
}

} // namespace

std::optional<std::vector<SourceTable>> ReadXlsWorkbook(const QByteArray& bytes, const QString& path,
    std::size_t maxRows, QString* error, std::size_t maxCells, std::size_t maxTextBytes)
{
    const QString notAWorkbook = QStringLiteral("The file %1 is not an Excel workbook.").arg(path);
    if (!XlsCompoundFileSound(bytes)) {
        *error = notAWorkbook;
        return std::nullopt;
    }
    const XlsBook book = ReadXlsBook(bytes, maxCells);
    if (book.encrypted) {
        *error = QStringLiteral("The file %1 is protected by a password and cannot be read.").arg(path);
        return std::nullopt;
    }
    // Excel 5.0 and 95 workbooks are read by us alone: FreeXL finds no sheet
    // in many of them, and no formula results in any.
    if (book.version == kBiff5 && book.sheets.empty()) {
        *error = QStringLiteral("The file %1 is an Excel 5.0/95 workbook, which cannot be read.").arg(path);
        return std::nullopt;
    }
    if (book.version == kBiff5)
        return Biff5Tables(book, path, maxRows, maxCells, maxTextBytes, error);
    // FreeXL is given only a whole Excel 97 and later stream: it reads past
    // its buffers in cut or other streams.
    if (book.version != kBiff8) {
        *error = notAWorkbook;
        return std::nullopt;
    }
    // FreeXL reads in the file reader, from a private copy of the bytes
    // already read, never the named file itself.
    QTemporaryFile copy;
    if (!copy.open() || copy.write(bytes) != bytes.size() || !copy.flush()) {
        *error = QStringLiteral("The file %1 cannot be read.").arg(path);
        return std::nullopt;
    }
    WorkbookBudget budget(maxCells, maxTextBytes);
    std::vector<SourceTable> tables;
    // The sheet being read, with the row of FreeXL's values that came last.
    struct Sheet {
        XlsSheetRows rows;
        const XlsCellTexts* cached;
        std::size_t freexlRow = SIZE_MAX;
        QStringList freexlCells;
    };
    std::optional<Sheet> sheet;
    const XlsCellTexts noCells;
    auto cellText = [&](std::size_t row, std::size_t column) {
        // A formula's last result, a boolean or a date, which FreeXL does
        // not give as it should.
        if (const auto found = sheet->cached->constFind({ unsigned(row), unsigned(column) });
            found != sheet->cached->constEnd())
            return *found;
        return row == sheet->freexlRow ? sheet->freexlCells[qsizetype(column)] : QString();
    };
    auto endSheet = [&] {
        if (!sheet)
            return true;
        if (!sheet->rows.AddRowsBefore(SIZE_MAX, cellText, error))
            return false;
        tables.push_back(sheet->rows.Take());
        sheet.reset();
        return true;
    };
    auto readSheet = [&](QByteArrayView payload) {
        if (!endSheet())
            return false;
        PayloadReader extent(payload);
        const std::uint32_t rowCount = extent.Next32();
        const std::uint32_t columnCount = extent.Next32();
        const QString name = QString::fromUtf8(extent.Rest());
        if (!extent.Ok()) {
            *error = notAWorkbook;
            return false;
        }
        // Our own reading of the sheet, when it found it; chart sheets and
        // the like are no tables.
        const auto ours = std::find_if(
            book.sheets.begin(), book.sheets.end(), [&](const XlsSheet& candidate) { return candidate.name == name; });
        if (ours != book.sheets.end() && !ours->isWorksheet)
            return true;
        sheet.emplace(Sheet { XlsSheetRows(name, rowCount, columnCount, maxRows),
            ours != book.sheets.end() ? &ours->cells : &noCells, SIZE_MAX, {} });
        return sheet->rows.Start(&budget, path, error);
    };
    auto readRow = [&](QByteArrayView payload) {
        if (!sheet || sheet->rows.TooWide())
            return true; // a sheet that is no table, or is not read
        PayloadReader cells(payload);
        const std::uint32_t row = cells.Next32();
        sheet->freexlCells.fill(QString(), qsizetype(sheet->rows.ColumnCount()));
        while (cells.Ok() && !cells.AtEnd()) {
            const std::uint32_t column = cells.Next32();
            std::optional<QString> text = FreexlCellText(cells);
            if (!text || column >= sheet->rows.ColumnCount())
                cells.Fail();
            else
                sheet->freexlCells[qsizetype(column)] = std::move(*text);
        }
        if (!cells.Ok() || !sheet->rows.Ahead(row)) {
            *error = notAWorkbook;
            return false;
        }
        sheet->freexlRow = row;
        return sheet->rows.AddRowsBefore(std::size_t { row } + 1, cellText, error);
    };
    const Reader reader = FileReader(kXlsReaderBounds);
    const ReaderEnd end = RunReader(reader.program, { QStringLiteral("xls"), copy.fileName() }, reader.bounds,
        [&](char kind, QByteArrayView payload) {
            if (kind == frames::kSheet)
                return readSheet(payload);
            if (kind == frames::kSheetRow)
                return readRow(payload);
            *error = notAWorkbook; // FreeXL cannot open it
            return false;
        });
    switch (end) {
    case ReaderEnd::Done:
        if (!endSheet())
            return std::nullopt;
        return tables;
    case ReaderEnd::Stopped: return std::nullopt;
    case ReaderEnd::Cancelled: *error = ReadingCancelledMessage(); return std::nullopt;
    case ReaderEnd::Broken: *error = notAWorkbook; return std::nullopt;
    case ReaderEnd::Killed:
    case ReaderEnd::TooQuiet:
    case ReaderEnd::TooManyWarnings: *error = ReadingStoppedMessage(path, end, reader.bounds); return std::nullopt;
    case ReaderEnd::NotStarted: break;
    }
    *error = ReaderNotStartedMessage(reader.program);
    return std::nullopt;
}

} // namespace rowvane
