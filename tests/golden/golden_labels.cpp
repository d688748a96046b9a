/*
 * Builds the two labels behind the golden files and gives the tests comparable bytes: the raw
 * print job of a label, and an XML label file with its document chunk unpacked. Each label starts
 * in NewLabel, gets its page, print settings, components and connections, and goes through Finish
 * last, because sources can be linked to other components and to connections only once those are
 * there. Names and aliases tie the parts together, so a changed component name or alias must be
 * changed in the sources that refer to it as well.
 */
#include "tests/golden/golden_labels.h"

#include "common/io/byte_reader.h"
#include "common/text/wide_field.h"
#include "model/label_stream.h"
#include "model/managers.h"
#include "platform/squeezra/squeezra.h"
#include "printing/job/label_model_print.h"
#include "printing/job/print_job.h"
#include "tests/model/model_test_support.h"

#include <QFile>

#include <zint.h>

namespace golden {

using namespace pellanor;
using model_test::DateSource;
using model_test::ScreenSource;
using model_test::SerialSource;
using model_test::SetSources;
using model_test::TimeSource;

namespace {

constexpr char16_t kDatabaseFile[] = u"golden-items.csv";
constexpr char16_t kItemsAlias[] = u"items";

// The alias set here is what database sources name to reach this connection. The file name is
// relative, so it is found only while the golden folder is the current one.
DbConnectionRecord ItemsConnection()
{
    DbConnectionRecord connection = NewDbConnectionRecord();
    connection.DbType = DbKindText;
    WriteWideField(connection.DbAlias, QString::fromUtf16(kItemsAlias));
    WriteWideField(connection.Source, QString::fromUtf16(kDatabaseFile));
    WriteWideField(connection.UsedTables, QStringLiteral(","));
    WriteWideField(connection.DbField, QStringLiteral("Name"));
    connection.Hdr = 1;
    connection.IncreaseDir = 1;
    connection.IncreaseStep = 1;
    connection.ChangeFreq = 1;
    return connection;
}

CComponentManager* Named(CComponentManager* m, const char* name)
{
    m->SetName(QString::fromLatin1(name));
    m->PushAttrib();
    return m;
}

CCodebarManager* Barcode(CLabelModel& label, float x, float y, int symbology, bool printerDrawn)
{
    // The cast relies on AddBarcode making a barcode manager. The record is filled first and
    // pushed at the end, after the last change to it.
    auto* barcode = static_cast<CCodebarManager*>(label.AddBarcode(x, y));
    barcode->Attrib()->Zint.symbology = symbology;
    barcode->Attrib()->BarWidth = 0.375f;
    barcode->SetPrintAsInstruct(printerDrawn ? 1 : 0);
    barcode->PushAttrib();
    return barcode;
}

// A new label whose page already holds what reading takes from the
// configuration, so that a label read back equals the one written.
std::unique_ptr<CLabelModel> NewLabel()
{
    auto label = std::make_unique<CLabelModel>();
    PageAttribBlock page = CPage().Attrib();
    ApplyConfiguredPrinterSettings(page);
    label->SetPageAttrib(page);
    return label;
}

// Must run after the last component is added. Adding a text selects it, so the selection is
// cleared first; then every component is linked and bound, and only then are the contents
// evaluated, in one pass over finished links.
void Finish(CLabelModel& label)
{
    label.ClearSelection();
    for (CComponentManager* m : label.Components()) {
        label.LinkObjectSources(m);
        label.BindDatabaseSources(m);
    }
    label.RefreshContents();
}

std::unique_ptr<CLabelModel> EveryKindLabel()
{
    auto label = NewLabel();
    PageAttribBlock page = label->PageAttrib();
    // The page record holds only the flags, sizes and places of the pictures; their bytes go in
    // separately through SetPageImage below.
    page.HaveBackgroundImage = 1;
    page.BackgroundImageSize = 1;
    page.BkImageLeftMargin = 2;
    page.BkImageRightMargin = 50;
    page.BkImageTopMargin = 40;
    page.BkImageBottomMargin = 20;
    page.HaveLeftLace = 1;
    page.LeftLaceSize = 1;
    page.LeftLaceWidth = 3;
    label->SetPageAttrib(page);
    label->SetPageImage(PAGE_IMAGE_BACKGROUND, model_test::PngBytes(20, 16, Qt::black));
    label->SetPageImage(PAGE_IMAGE_LEFT_LACE, model_test::PngBytes(4, 6, Qt::black));

    PrintSettingsBlock settings = MakeDefaultPrintSettings();
    settings.copies = 2;
    settings.compressed = 1;
    settings.printMode = 0;
    label->SetPrintSettings(settings);

    CComponentManager* title = Named(label->AddText(2, 1), "Title");
    SetSources(title, { ScreenSource(QStringLiteral("Pellanor lot ")), SerialSource(QStringLiteral("0041")) });
    CComponentManager* every = Named(label->AddText(2, 56), "Every");
    DataSourceList everyKind = model_test::EveryKindOfSource();
    // The loop goes by reference, so the alias and field are changed in the list itself before it
    // is moved into the component.
    for (DataSource& source : everyKind) {
        // Its database source reads a field of the label's own connection.
        if (DatabaseStruct* database = source.Get<DatabaseStruct>()) {
            WriteWideField(database->DbAlias, QString::fromUtf16(kItemsAlias));
            WriteWideField(database->DbField, QStringLiteral("Name"));
        }
    }
    SetSources(every, std::move(everyKind));
    CCodebarManager* item = Barcode(*label, 40, 8, BARCODE_DATAMATRIX, false);
    // Together with the database source in "Every" this makes two in the file, the number the
    // golden test counts.
    SetSources(item, { model_test::DatabaseSource(QString::fromUtf16(kItemsAlias), QStringLiteral("Code")) });
    CCodebarManager* copy = Barcode(*label, 4, 20, BARCODE_CODE128, true);
    // Takes its content from the component named "Title" above, so the link is lost if that name
    // changes.
    SetSources(copy, { model_test::ObjectSource(QStringLiteral("Title")) });
    label->AddLine(1, 74);
    label->AddBox(1, 64);
    auto* ellipse = static_cast<CEllipseManager*>(label->AddEllipse(60, 64));
    ellipse->SetCircle(1);
    ellipse->PushAttrib();
    auto* picture = static_cast<CPictureManager*>(label->AddPicture(50, 40));
    picture->SetImage(model_test::PngBytes(12, 8, Qt::black));
    picture->PushAttrib();
    label->AddRfid(30, 70);
    // The connection is added and opened before Finish, so that the database sources have a record
    // to read when the contents are evaluated.
    label->AddConnection(ItemsConnection());
    ReconnectDatabases(*label);
    Finish(*label);
    return label;
}

std::unique_ptr<CLabelModel> DatesLabel()
{
    auto label = NewLabel();
    PrintSettingsBlock settings = MakeDefaultPrintSettings();
    settings.compressed = 0;
    settings.printMode = 1;
    label->SetPrintSettings(settings);

    CComponentManager* when = Named(label->AddText(2, 2), "When");
    // The three sources are joined in list order. At the golden clock they give "2024-03-05
    // 15:05:09 PM", the text the golden test expects.
    SetSources(when,
        { DateSource(QString::fromUtf16(kDateFormat)), ScreenSource(QStringLiteral(" ")),
            TimeSource(QString::fromUtf16(kTimeFormat)) });
    CCodebarManager* ean = Barcode(*label, 4, 20, BARCODE_EANX, true);
    // Twelve digits, without the check digit of an EAN-13 code, which would be 7 for this number.
    SetSources(ean, { ScreenSource(QStringLiteral("590123412345")) });
    SetSources(Named(label->AddText(2, 40), "Chinese"), { ScreenSource(QStringLiteral("批次 7 号")) });
    label->AddBox(1, 50);
    Finish(*label);
    return label;
}

} // namespace

QDateTime GoldenClock()
{
    // The one-digit month, day, minute and second show whether zeros are padded, and the afternoon
    // hour tells a 24 hour clock from a 12 hour one.
    return QDateTime(QDate(2024, 3, 5), QTime(15, 5, 9));
}

QString GoldenDir()
{
    return QStringLiteral(GOLDEN_DIR);
}

QString GoldenPath(const QString& name)
{
    return GoldenDir() + u'/' + name;
}

QByteArray ReadBytes(const QString& path)
{
    QFile file(path);
    // A file that can't be opened gives the same empty result as an empty one, so callers check
    // for empty before comparing.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

std::vector<std::unique_ptr<CLabelModel>> MakeGoldenLabels()
{
    std::vector<std::unique_ptr<CLabelModel>> labels;
    // The order counts: the first label's job is kept under "label1" and the second's under
    // "label2".
    labels.push_back(EveryKindLabel());
    labels.push_back(DatesLabel());
    return labels;
}

QByteArray PrintRecords(CLabelModel& label, int records)
{
    LabelModelPrintLabel printLabel(label);
    PageAttribBlock page = label.PageAttrib();
    QByteArray bytes;
    int cursor = 0;
    for (int record = 0; record < records; ++record) {
        // The first record is printed as the label stands, so two records need one advance. The
        // label is left at the last record printed, and a second call goes on from there instead
        // of starting over.
        if (record > 0)
            printLabel.AdvanceRecords();
        const std::optional<JobItems> items
            = BuildLabelJob(printLabel, label.PrintSettings(), page, { .dotsPerMm = label.DotsPerMm() }, cursor, 1);
        // A refused job leaves its reason in the bytes, so it shows up as a difference in the
        // comparison and not as a silent gap.
        bytes += items ? JobRawBytes(*items, false) : ("<no job: " + printLabel.PrintRefusal().toUtf8() + ">");
    }
    return bytes;
}

QByteArray UnpackedPvx(const QByteArray& file)
{
    const std::vector<std::uint8_t> bytes(file.begin(), file.end());
    ByteReader in(bytes);
    std::uint8_t magic[4] = {};
    std::uint32_t length = 0;
    // Steps over the chunk at offset 400, of which only the length is used. With a length of 100
    // the next chunk starts at 400 + 4 + 4 + 100 = 508.
    if (!in.Seek(400) || !in.ReadBytes(magic, 4) || !in.ReadU32(length) || !in.Skip(length))
        return {};
    // Taken before the tag is read, so that the bytes kept from the front end just short of it.
    const std::size_t chunk = in.Position();
    std::vector<std::uint8_t> packed;
    std::vector<std::uint8_t> text;
    if (!in.ReadBytes(magic, 4) || std::memcmp(magic, "XDAR", 4) != 0 || !in.ReadU32(length)
        || !in.ReadBytes(packed, length) || LzmaUncompress(packed, &text) != LZMA_RESULT_OK)
        return {};
    // The length of the packed data is left out, since it changes with the compression setting.
    // The result is for comparing only and can't be opened as a label file.
    return file.left(qsizetype(chunk)) + "XDAR"
        + QByteArray(reinterpret_cast<const char*>(text.data()), qsizetype(text.size()))
        + file.mid(qsizetype(in.Position()));
}

} // namespace golden
