// Real labels of the label model printed through the job: drawn by the
// component engine, encoded, decoded by the printer language reader and the
// barcodes read back by zxing-cpp (in a process of its own, zxing_decode);
// printer-drawn barcodes as the engine's commands; serial numbers over
// records; composed sheets; the single-label save and its print template.
#include "model/label_file.h"
#include "model/label_stream.h"
#include "model/managers.h"
#include "model/ui_prompts.h"
#include "platform/rowvane/rowvane.h"
#include "printing/job/label_model_print.h"
#include "printing/job/print_job.h"
#include "config/config_store.h"
#include "common/text/wide_field.h"
#include "tests/model/model_test_support.h"
#include "tests/support/csv_connection.h"
#include "tests/support/printer_language/printer_language.h"
#include "tests/support/test_files.h"
#include "platform/vocabra/vocabra.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <zint.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <algorithm>
#include <memory>
#include <string>

namespace pellanor {
namespace {

namespace pl = printer_language;
using namespace elemiq;
using model_test::ScreenSource;
using model_test::SerialSource;
using model_test::SetSources;

// Dots per millimetre for both sides of each test: the job is built at this density and the
// helpers turn millimetres back into dots with it. A 72 x 76 mm label therefore comes out as 576 x
// 608 dots.
constexpr int kModelDpm = 8;

// Each test builds a label with AddText and AddBarcode, turns it into job items with Job, gets the
// decoded rows from DecodeOne and looks at them through Within, BlackCorner or Read. The label,
// the prompts and the folder belong to one test, so nothing carries over to the next.
class LabelPrintTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The prompts go in before the label is made, so a question asked from then on ends up in
        // prompts_, where a test can set the answer and check the wording.
        SetUiPrompts(&prompts_);
        label_ = std::make_unique<CLabelModel>();
        label_->SetPageAttrib(CPage().Attrib()); // 72 x 76 mm, 8 dots per mm
    }
    // The global pointer is cleared here because TearDown runs before the fixture's members are
    // destroyed; otherwise it would go on pointing at a dead prompts_.
    void TearDown() override { SetUiPrompts(nullptr); }

    // The sources are set before UpdateContent, so the content is worked out from them and not
    // from what a fresh text holds.
    CComponentManager* AddText(float x, float y, DataSourceList sources)
    {
        CComponentManager* text = label_->AddText(x, y);
        SetSources(text, std::move(sources));
        label_->UpdateContent(text);
        return text;
    }

    // Every attribute is set before UpdateContent, so the symbol is made with the final values.
    // Modules of 0.25 and 0.5 mm are 2 and 4 whole dots at 8 dots per mm. The readable text is
    // switched off, which leaves only the symbol's own dots in the box.
    CCodebarManager* AddBarcode(
        float x, float y, int symbology, float moduleMm, DataSourceList sources, bool printerDrawn = false)
    {
        auto* barcode = static_cast<CCodebarManager*>(label_->AddBarcode(x, y));
        barcode->Attrib()->Zint.symbology = symbology;
        barcode->Attrib()->Zint.show_hrt = 0;
        barcode->Attrib()->BarWidth = moduleMm;
        barcode->SetPrintAsInstruct(printerDrawn ? 1 : 0);
        SetSources(barcode, std::move(sources));
        label_->UpdateContent(barcode);
        return barcode;
    }

    // Builds the job for one label, with a cursor that starts at 0 on each call. Tests that need
    // the cursor to run on over several sheets call BuildLabelJob themselves. The records are not
    // advanced here.
    JobItems Job(const PrintSettingsBlock& settings)
    {
        LabelModelPrintLabel printLabel(*label_);
        int cursor = 0;
        PageAttribBlock page = label_->PageAttrib();
        std::optional<JobItems> items
            = BuildLabelJob(printLabel, settings, page, { .dotsPerMm = kModelDpm }, cursor, 1);
        // The page went into BuildLabelJob as a local copy; putting it back means that whatever
        // the build left in it also holds for the next job.
        label_->SetPageAttrib(page);
        // EXPECT and not ASSERT, since a fatal assertion returns without a value and cannot stand
        // in a function that returns one. After a failure the caller gets an empty job.
        EXPECT_TRUE(items);
        return items.value_or(JobItems {});
    }

    // Takes the job items through the printer's byte stream and back, and expects exactly one job
    // with one image. A failed expectation does not stop the test, so callers assert the image
    // count before they use images[0].
    static pl::Job DecodeOne(const JobItems& items)
    {
        const pl::Stream stream = pl::Decode(JobRawBytes(items, false).toStdString());
        EXPECT_TRUE(stream.Complete()) << stream.error;
        std::vector<pl::Job> jobs = pl::SplitJobs(stream.items);
        EXPECT_EQ(jobs.size(), 1u);
        EXPECT_EQ(jobs.empty() ? 0u : jobs[0].images.size(), 1u);
        return jobs.empty() ? pl::Job {} : jobs[0];
    }

    // The decoded dots within a rectangle, as a grey image.
    static QImage Within(const pl::Image& image, QRectF boundsMm, int marginMm = 0)
    {
        // Millimetres become dots, and toAlignedRect rounds outwards so that no partly covered dot
        // is lost. A box at 38 mm that is 34 mm wide starts at dot 304 and is 272 dots wide; a
        // margin of 4 mm adds 32 dots on each side.
        const QRect area
            = QRectF(boundsMm.topLeft() * kModelDpm, boundsMm.size() * kModelDpm)
                  .toAlignedRect()
                  .adjusted(-marginMm * kModelDpm, -marginMm * kModelDpm, marginMm * kModelDpm, marginMm * kModelDpm);
        QImage grey(area.size(), QImage::Format_Grayscale8);
        // A new QImage has undefined contents, and the loop below writes only the black dots, so
        // the white has to be there first.
        grey.fill(255);
        for (int y = 0; y < area.height(); ++y)
            for (int x = 0; x < area.width(); ++x)
                if (image.Black(area.x() + x, area.y() + y))
                    grey.setPixel(x, y, qRgb(0, 0, 0));
        return grey;
    }

    // The part of the decoded dots around a component, with 4 mm of white.
    static QImage Around(const pl::Image& image, QRectF boundsMm) { return Within(image, boundsMm, 4); }

    // The top-left corner of the black dots within a rectangle, in dots.
    static QPoint BlackCorner(const pl::Image& image, QRectF boundsMm)
    {
        // The smallest x and the smallest y are found independently, so the result is the corner
        // of the box around the black dots and may itself be a white dot. Without any black dot
        // both stay INT_MAX, which EmptyBarcodePrintsNothing relies on. QRect's right and bottom
        // are the last dots inside, hence the <= in the loops.
        const QRect area = QRectF(boundsMm.topLeft() * kModelDpm, boundsMm.size() * kModelDpm).toAlignedRect();
        QPoint corner(INT_MAX, INT_MAX);
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                if (image.Black(x, y))
                    corner = QPoint(std::min(corner.x(), x), std::min(corner.y(), y));
        return corner;
    }

    // Each comparison adds 0 or 1, so the sum is the number of dots darker than mid grey.
    static int BlackDots(const QImage& grey)
    {
        int count = 0;
        for (int y = 0; y < grey.height(); ++y)
            for (int x = 0; x < grey.width(); ++x)
                count += qGray(grey.pixel(x, y)) < 128;
        return count;
    }

    // What zxing-cpp reads in the image, or "<none>".
    std::string Read(const QImage& grey, const char* format)
    {
        // One file name serves all reads of a test: each save replaces the last picture, and the
        // decoder has finished with it before the next call.
        const QString path = dir_.filePath(QStringLiteral("scan.pgm"));
        if (!grey.save(path, "PGM"))
            return "<not saved>";
        QProcess decoder;
        decoder.start(QStringLiteral(ZXING_DECODE_PATH), { path, QString::fromLatin1(format) });
        if (!decoder.waitForFinished(20000) || decoder.exitStatus() != QProcess::NormalExit || decoder.exitCode() != 0)
            return "<none>";
        // Only the first line of the output counts; value(0) gives an empty text instead of
        // failing when there is none.
        return decoder.readAllStandardOutput().split('\n').value(0).toStdString();
    }

    // The 4 mm border is cut from the printed image itself, not added as white. A component placed
    // closer than that to the barcode gets into the picture and can spoil the reading.
    std::string ReadComponent(const pl::Image& image, const CComponentManager* component, const char* format)
    {
        return Read(Around(image, QVZ_GetCrisisRectMm(component->Component())), format);
    }

    // Members are destroyed in reverse order, so prompts_ outlives the label. The temporary folder
    // goes first, with all files the test wrote.
    model_test::RecordingPrompts prompts_;
    std::unique_ptr<CLabelModel> label_;
    QTemporaryDir dir_;
};

// Picks out the barcode contents in the order the job holds them and skips the bytes of every
// other route, so a test can compare them with what was read from the image.
std::vector<std::string> Contents(const JobItems& items)
{
    std::vector<std::string> contents;
    for (const JobItem& item : items)
        if (item.route == JobItem::Route::BarcodeContent)
            contents.push_back(item.bytes.toStdString());
    return contents;
}

// A label made by any path prints with the settings a new label starts with:
// compressed images unless the configuration turns compression off, and the
// configured counts.
TEST_F(LabelPrintTest, ANewLabelPrintsWithTheConfiguredSettings)
{
    // One configuration and the image command expected from it; the expected number of copies
    // follows from configuredCompress as well.
    struct Case {
        const char* name;
        int configuredCompress; // -1: the configuration does not hold the key
        const char* imageWord;
    };
    const Case cases[] = {
        { "without configuration", -1, "GRAPH" },
        { "compression on", 1, "GRAPH" },
        { "compression off", 0, "BITMAP" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a file of its own, so no key is left from the case before: -1 gives
        // 0.xml, 0 gives 1.xml and 1 gives 2.xml.
        Cfg_Open(QStringLiteral("tester"), dir_.filePath(QStringLiteral("%1.xml").arg(c.configuredCompress + 1)));
        if (c.configuredCompress >= 0) {
            // The case without configuration sets neither key and so shows the built-in values:
            // compressed images and one copy. The other two also set the count to 3, which has to
            // come back as the job's copies.
            Cfg_SetCompress(c.configuredCompress);
            Cfg_SetSameNumber(3);
        }
        // The label is made between Cfg_Open and Cfg_Close, so the constructor has to take the
        // settings over; by the time the job is built the configuration is closed.
        label_ = std::make_unique<CLabelModel>();
        Cfg_Close();
        AddText(2, 2, { ScreenSource(QStringLiteral("Pellanor")) });
        label_->AddBox(1, 10);
        const pl::Job job = DecodeOne(Job(label_->PrintSettings()));
        ASSERT_EQ(job.images.size(), 1u);
        EXPECT_EQ(job.images[0].word, c.imageWord);
        EXPECT_EQ(job.copies, c.configuredCompress >= 0 ? 3 : 1);
        EXPECT_EQ(label_->PrintSettings().tcpPort, 9001);
    }
}

// A label with texts, shapes and four barcodes, two of them drawn by the
// printer from its commands.
TEST_F(LabelPrintTest, RealLabelPrintsAndReadsBack)
{
    AddText(2, 1, { ScreenSource(QStringLiteral("Pellanor 批次 7")) });
    label_->AddBox(1, 64);
    label_->AddLine(1, 74);
    label_->AddEllipse(60, 64);
    CCodebarManager* code128
        = AddBarcode(4, 8, BARCODE_CODE128, 0.25f, { ScreenSource(QStringLiteral("PLN-20261217")) }, true);
    // Twelve digits go in and the encoder adds the thirteenth. With weights 1 and 3 in turn they
    // sum to 83, and 7 is missing to 90, so the symbol reads 5901234123457.
    CCodebarManager* ean13 = AddBarcode(4, 28, BARCODE_EANX, 0.25f, { ScreenSource(QStringLiteral("590123412345")) });
    CCodebarManager* qr
        = AddBarcode(40, 28, BARCODE_QRCODE, 0.5f, { ScreenSource(QStringLiteral("Lot 7 / Qty 24")) }, true);
    CCodebarManager* matrix
        = AddBarcode(40, 52, BARCODE_DATAMATRIX, 0.5f, { ScreenSource(QStringLiteral("Pellanor DM 71")) });
    // The engine's own errors are ruled out first, so a barcode that cannot be read later points
    // at the printing and not at its content.
    for (const CComponentManager* barcode : { code128, ean13, qr, matrix })
        ASSERT_TRUE(QVZ_GetEncodeError(barcode->Component()).isEmpty()) << barcode->GetName().toStdString();

    PrintSettingsBlock settings = MakeDefaultPrintSettings();
    settings.copies = 2;
    for (const int compressed : { 0, 1 }) {
        SCOPED_TRACE("compressed " + std::to_string(compressed));
        settings.compressed = compressed;

        // Page mode: every barcode in the image, where it was designed.
        settings.printMode = 1;
        const JobItems pageItems = Job(settings);
        const pl::Job page = DecodeOne(pageItems);
        ASSERT_EQ(page.images.size(), 1u);
        // 72 mm and 76 mm at 8 dots per mm.
        EXPECT_EQ(page.images[0].widthDots, 576);
        EXPECT_EQ(page.images[0].rowCount, 608);
        EXPECT_EQ(ReadComponent(page.images[0], code128, "Code128"), "PLN-20261217");
        EXPECT_EQ(ReadComponent(page.images[0], ean13, "EAN13"), "5901234123457");
        EXPECT_EQ(ReadComponent(page.images[0], qr, "QRCode"), "Lot 7 / Qty 24");
        EXPECT_EQ(ReadComponent(page.images[0], matrix, "DataMatrix"), "Pellanor DM 71");
        // Contents come in the order the barcodes were added. The EAN appears with the twelve
        // digits it was given, not with the check digit that the symbol carries.
        EXPECT_EQ(Contents(pageItems),
            (std::vector<std::string> { "PLN-20261217", "590123412345", "Lot 7 / Qty 24", "Pellanor DM 71" }));
        EXPECT_EQ(page.sets, 1);
        // The settings ask for two copies, but a page-mode job tells the printer to print one; the
        // label-mode job below carries the 2.
        EXPECT_EQ(page.copies, 1);

        // Label mode: the printer draws two of them from the engine's commands.
        settings.printMode = 0;
        const JobItems labelItems = Job(settings);
        const pl::Job job = DecodeOne(labelItems);
        ASSERT_EQ(job.images.size(), 1u);
        EXPECT_EQ(ReadComponent(job.images[0], ean13, "EAN13"), "5901234123457");
        EXPECT_EQ(ReadComponent(job.images[0], matrix, "DataMatrix"), "Pellanor DM 71");
        for (const CComponentManager* printerDrawn : { code128, qr }) {
            const QRectF bounds = QVZ_GetCrisisRectMm(printerDrawn->Component());
            EXPECT_EQ(BlackDots(Within(job.images[0], bounds)), 0) << "left out of the image";
            // The same box in the page-mode image does hold the symbol, which shows that the zero
            // above comes from leaving it out and not from looking in the wrong place.
            EXPECT_GT(BlackDots(Within(page.images[0], bounds)), 100);
        }
        EXPECT_EQ(job.copies, 2);

        // The commands are the engine's own for the designed place (PageDir 1
        // turns nothing), and the printer draws them where the image had the
        // symbol.
        std::vector<std::string> expected;
        // The expected commands are made in the order the barcodes were added, because the
        // comparison below checks the order too. GeneratePrintInstruct returns 0 on success.
        for (const CComponentManager* printerDrawn : { code128, qr }) {
            std::string command;
            QString content;
            printerDrawn->GetContent(content);
            ASSERT_EQ(QVZ_GeneratePrintInstruct(printerDrawn->Component(), &command, 0, content,
                          printerDrawn->GetLeft(), printerDrawn->GetTop(), 0),
                0);
            expected.push_back(command.substr(0, command.size() - 2)); // without CR LF
        }
        std::vector<std::string> commands;
        // rfind with position 0 can match only at the start of the line, so this tests for a
        // prefix. The space keeps out longer command words that begin with the same letters.
        for (const std::string& line : job.lines)
            if (line.rfind("BARCODE ", 0) == 0 || line.rfind("QRCODE ", 0) == 0)
                commands.push_back(line);
        // Fatal, because the loop below indexes commands by the barcode's place in the list.
        ASSERT_EQ(commands, expected);
        const CComponentManager* drawn[] = { code128, qr };
        for (int i = 0; i < 2; ++i) {
            int x = -1, y = -1;
            // The reading starts at the first space, behind the command word: from a line that
            // begins "BARCODE 32,64," x becomes 32 and y becomes 64. The count of 2 shows that
            // both numbers were found.
            ASSERT_EQ(std::sscanf(commands[i].c_str() + commands[i].find(' '), " %d,%d", &x, &y), 2);
            const QPoint corner = BlackCorner(page.images[0], QVZ_GetCrisisRectMm(drawn[i]->Component()));
            EXPECT_NEAR(x, corner.x(), 1) << commands[i];
            EXPECT_NEAR(y, corner.y(), 1) << commands[i];
        }
        // The printer's check gets the same contents whether a symbol is in the image or drawn
        // from a command.
        EXPECT_EQ(Contents(labelItems), Contents(pageItems));
    }
}

// The printer's symbols land where the image would have had them, in all
// four orientations of the rows: the command's corner is the symbol's own
// top-left corner, turned with it.
TEST_F(LabelPrintTest, PrinterDrawnBarcodesTurnWithTheRows)
{
    CCodebarManager* code128
        = AddBarcode(6, 10, BARCODE_CODE128, 0.25f, { ScreenSource(QStringLiteral("PLN-0042")) }, true);
    CCodebarManager* qr = AddBarcode(40, 40, BARCODE_QRCODE, 0.5f, { ScreenSource(QStringLiteral("turned")) }, true);
    // The size of the label as designed. TurnPoint gets it unturned for all four orientations.
    const QSizeF labelMm(72, 76);
    // PageDir chooses between upright and a quarter turn, and Rotate180 adds a half turn, so the
    // two flags together cover 0, 90, 180 and 270 degrees.
    for (const int pageDir : { 1, 0 }) {
        for (const int rotate180 : { 0, 1 }) {
            SCOPED_TRACE("PageDir " + std::to_string(pageDir) + " Rotate180 " + std::to_string(rotate180));
            model_test::EditPage(*label_, [&](PageAttribBlock& page) {
                page.PageDir = pageDir;
                page.Rotate180 = rotate180;
            });
            const OrientationType type = PrintOrientationType(label_->PageAttrib());
            PrintSettingsBlock settings = MakeDefaultPrintSettings();
            // Page mode puts the symbols into the image and so gives the places to compare with;
            // the label-mode job below gives the commands under test.
            settings.printMode = 1;
            const pl::Job page = DecodeOne(Job(settings));
            settings.printMode = 0;
            const pl::Job job = DecodeOne(Job(settings));
            ASSERT_EQ(page.images.size(), 1u);
            std::vector<std::string> commands;
            for (const std::string& line : job.lines)
                if (line.rfind("BARCODE ", 0) == 0 || line.rfind("QRCODE ", 0) == 0)
                    commands.push_back(line);
            ASSERT_EQ(commands.size(), 2u);
            const CComponentManager* drawn[] = { code128, qr };
            for (int i = 0; i < 2; ++i) {
                // The symbol's box in the turned rows of the page-mode image.
                const QRectF bounds = QVZ_GetCrisisRectMm(drawn[i]->Component());
                // Two opposite corners are turned one by one and may change sides, which
                // normalized() puts right. In a quarter turn clockwise (x, y) becomes (76 - y, x):
                // a box from (40, 40) to (50, 50) mm gives (36, 40) and (26, 50), and so the box
                // from (26, 40) to (36, 50).
                const QPointF a = TurnPoint(type, bounds.topLeft(), labelMm.width(), labelMm.height());
                const QPointF b = TurnPoint(type, bounds.bottomRight(), labelMm.width(), labelMm.height());
                const QRectF turned = QRectF(a, b).normalized();
                const QPoint first = BlackCorner(page.images[0], turned);
                // The far edge lies one dot beyond the last black one, hence the + 1 in the loop.
                // It stays at -1 when the box is white, and the assertion after the loop then
                // stops before first, still INT_MAX, is used.
                QPoint last(-1, -1);
                const QRect area = QRectF(turned.topLeft() * kModelDpm, turned.size() * kModelDpm).toAlignedRect();
                for (int y = area.top(); y <= area.bottom(); ++y)
                    for (int x = area.left(); x <= area.right(); ++x)
                        if (page.images[0].Black(x, y))
                            last = QPoint(std::max(last.x(), x + 1), std::max(last.y(), y + 1));
                ASSERT_GE(last.x(), 0);
                int x = -1, y = -1;
                const std::string& command = commands[i];
                ASSERT_EQ(std::sscanf(command.c_str() + command.find(' '), " %d,%d", &x, &y), 2);
                // Cuts the command at its commas. What follows the last comma is not stored, so
                // six stored fields mean that the sixth, the rotation, was complete. A comma in
                // the barcode's content could only add fields behind it.
                std::vector<std::string> fields;
                std::string field;
                for (const char c : command.substr(command.find(' ') + 1)) {
                    if (c == ',') {
                        fields.push_back(field);
                        field.clear();
                    } else {
                        field += c;
                    }
                }
                ASSERT_GE(fields.size(), 6u);
                const int clockwise = std::stoi(fields[5]);
                EXPECT_EQ(clockwise, OrientationAngle(type)) << command;
                // The symbol's own top-left corner moves round the box with the turn: it is the
                // box's top left at 0 degrees, top right at 90, bottom right at 180 and bottom
                // left at 270.
                const QPoint expected = clockwise == 0 ? first
                    : clockwise == 90                  ? QPoint(last.x(), first.y())
                    : clockwise == 180                 ? last
                                                       : QPoint(first.x(), last.y());
                EXPECT_NEAR(x, expected.x(), 2) << command;
                EXPECT_NEAR(y, expected.y(), 2) << command;
            }
        }
    }
}

// A barcode the printer cannot draw goes into the image even when flagged;
// a barcode without a symbol keeps the label from printing.
TEST_F(LabelPrintTest, UnsupportedGoesIntoImageAndEncodeErrorRefuses)
{
    CCodebarManager* hibc
        = AddBarcode(4, 8, BARCODE_HIBC_128, 0.25f, { ScreenSource(QStringLiteral("A123BJC5D6E71")) }, true);
    PrintSettingsBlock settings = MakeDefaultPrintSettings();
    const JobItems items = Job(settings);
    const pl::Job job = DecodeOne(items);
    ASSERT_EQ(job.images.size(), 1u);
    // The encoder puts a plus sign in front and a check character behind. The character values,
    // plus sign included, sum to 145, which leaves 16 modulo 43, and 16 stands for G. The bars are
    // ordinary Code 128, so that is the format asked for.
    EXPECT_EQ(ReadComponent(job.images[0], hibc, "Code128"), "+A123BJC5D6E71G");
    for (const std::string& line : job.lines)
        EXPECT_EQ(line.find("BARCODE "), std::string::npos) << line;

    // The adapter works on the label itself, so the barcode added after this line shows up in its
    // next answer.
    LabelModelPrintLabel printLabel(*label_);
    EXPECT_TRUE(printLabel.PrintRefusal().isEmpty());
    // EAN takes digits only, so the letters leave this barcode without a symbol. Its name is set
    // because the refusal has to begin with it.
    CCodebarManager* ean = AddBarcode(4, 40, BARCODE_EANX, 0.25f, { ScreenSource(QStringLiteral("ABC")) });
    ean->SetName(QStringLiteral("EAN"));
    EXPECT_TRUE(printLabel.PrintRefusal().startsWith(QStringLiteral("EAN: ")))
        << printLabel.PrintRefusal().toStdString();
    int cursor = 0;
    PageAttribBlock page = label_->PageAttrib();
    // Called directly, since Job would report the missing result as a failure.
    EXPECT_FALSE(BuildLabelJob(printLabel, settings, page, { .dotsPerMm = kModelDpm }, cursor, 1));
}

// A barcode whose content is empty for this record (a blank field) prints
// nothing in its place; it neither stops the label nor draws a crossed frame,
// and no content goes to the printer for it.
TEST_F(LabelPrintTest, EmptyBarcodePrintsNothing)
{
    CCodebarManager* drawn = AddBarcode(4, 8, BARCODE_CODE128, 0.25f, { ScreenSource(QString()) });
    CCodebarManager* printerDrawn = AddBarcode(4, 40, BARCODE_CODE128, 0.25f, { ScreenSource(QString()) }, true);
    LabelModelPrintLabel printLabel(*label_);
    EXPECT_TRUE(printLabel.PrintRefusal().isEmpty()) << printLabel.PrintRefusal().toStdString();
    // Both print modes are tried, since one barcode belongs in the image and the other is flagged
    // for the printer; neither way may leave a trace of them.
    for (const int printMode : { 0, 1 }) {
        PrintSettingsBlock settings = MakeDefaultPrintSettings();
        settings.printMode = printMode;
        const JobItems items = Job(settings);
        for (const JobItem& item : items)
            EXPECT_NE(item.route, JobItem::Route::BarcodeContent);
        const pl::Job job = DecodeOne(items);
        ASSERT_EQ(job.images.size(), 1u);
        for (const CCodebarManager* barcode : { drawn, printerDrawn }) {
            const QRectF bounds = QVZ_GetCrisisRectMm(barcode->Component());
            // INT_MAX in both coordinates is BlackCorner's answer for no black dot. The extra
            // millimetre on each side catches a frame drawn on the edge, and even a box of no size
            // leaves 16 x 16 dots to look at.
            EXPECT_EQ(BlackCorner(job.images[0], bounds.adjusted(-1, -1, 1, 1)), QPoint(INT_MAX, INT_MAX));
        }
        for (const std::string& line : job.lines)
            EXPECT_EQ(line.find("BARCODE "), std::string::npos) << line;
    }
}

// Three records of a serial-number label, three copies each: one job per
// record, each "PRINT 1,3" with that record's number in text, barcode and
// the barcode content for the printer's check.
TEST_F(LabelPrintTest, SerialNumbersStepWithTheRecords)
{
    // Text and barcode have separate serial sources with the same start, so one advance of the
    // records has to step both.
    AddText(2, 30, { ScreenSource(QStringLiteral("No. ")), SerialSource(QStringLiteral("1001")) });
    CCodebarManager* barcode = AddBarcode(4, 6, BARCODE_CODE128, 0.25f, { SerialSource(QStringLiteral("1001")) });
    PrintSettingsBlock settings = MakeDefaultPrintSettings();
    settings.labelCount = 3;
    settings.copies = 3;
    LabelModelPrintLabel printLabel(*label_);
    std::vector<std::string> read;
    std::vector<std::string> contents;
    for (int record = 0; record < settings.labelCount; ++record) {
        // Job makes an adapter of its own on each call, yet it sees the step made through
        // printLabel below, because the serial numbers live in the label they share.
        const JobItems items = Job(settings);
        const pl::Job job = DecodeOne(items);
        ASSERT_EQ(job.images.size(), 1u);
        EXPECT_EQ(job.sets, 1);
        EXPECT_EQ(job.copies, 3);
        read.push_back(ReadComponent(job.images[0], barcode, "Code128"));
        for (const std::string& content : Contents(items))
            contents.push_back(content);
        // One step per record, not per copy: the three copies are left to the printer. Without
        // this call all three jobs would read 1001.
        printLabel.AdvanceRecords(); // what the print thread does after each set
    }
    const std::vector<std::string> expected { "1001", "1002", "1003" };
    EXPECT_EQ(read, expected);
    EXPECT_EQ(contents, expected);
}

// A 2 x 1 sheet of real labels, three copies of each of two records: the
// cells read [1001, 1001], [1001, 1002], [1002, 1002].
TEST_F(LabelPrintTest, ComposedSheetsOfRealLabels)
{
    // Two cells of 34 mm and a gap of 4 mm make the full 72 mm of the sheet; with a height of 30
    // mm the image is 576 x 240 dots.
    PageAttribBlock page = label_->PageAttrib();
    page.LabelSizeWidth = 72;
    page.LabelSizeHeight = 30;
    page.PageSizeWidth = 34;
    page.PageSizeHeight = 30;
    page.Cols = 2;
    page.Rows = 1;
    page.ColsSpace = 4;
    page.RowsSpace = 0;
    page.MultiLabel = 0;
    label_->SetPageAttrib(page);
    AddBarcode(3, 4, BARCODE_CODE128, 0.25f, { SerialSource(QStringLiteral("1001")) });
    AddText(3, 20, { SerialSource(QStringLiteral("1001")) });
    PrintSettingsBlock settings = MakeDefaultPrintSettings();
    settings.copies = 3;
    const int records = 2;
    // Six labels in all, in 64 bits because the cast comes before the multiplication. Two cells to
    // a sheet make three sheets.
    const std::int64_t total = std::int64_t(records) * settings.copies;
    LabelModelPrintLabel printLabel(*label_);
    // Declared outside the loop because the place within a record's copies runs on from sheet to
    // sheet: the second sheet starts with the third copy of 1001 and then goes on to 1002. The
    // test does not advance the records itself here.
    int cursor = 0;
    std::vector<std::vector<std::string>> sheets;
    for (int sheet = 0; sheet < ComposedSheetCount(total, 2); ++sheet) {
        const auto items = BuildLabelJob(
            printLabel, settings, page, { .dotsPerMm = kModelDpm }, cursor, ComposedCellsOnSheet(sheet, 2, total));
        ASSERT_TRUE(items);
        const pl::Job job = DecodeOne(*items);
        ASSERT_EQ(job.images.size(), 1u);
        ASSERT_EQ(job.images[0].widthDots, 576);
        ASSERT_EQ(job.images[0].rowCount, 240);
        // The copies are laid out as cells of the sheets, so the printer is asked for one print of
        // each.
        EXPECT_EQ(job.copies, 1);
        std::vector<std::string> cells;
        for (int col = 0; col < 2; ++col) {
            // Cell starts are 38 mm apart, the cell width plus the gap: dots 0 and 304. Each cut
            // takes exactly one cell, so the neighbour's barcode cannot be read by mistake.
            const double left = (34.0 + 4.0) * col;
            cells.push_back(Read(Within(job.images[0], QRectF(left, 0, 34, 30)), "Code128"));
        }
        // One content per cell, from left to right, equal to what the decoder read there; a record
        // that fills both cells is listed twice.
        EXPECT_EQ(Contents(*items), cells);
        sheets.push_back(cells);
    }
    EXPECT_EQ(
        sheets, (std::vector<std::vector<std::string>> { { "1001", "1001" }, { "1001", "1002" }, { "1002", "1002" } }));
}

// A file that cannot be opened gives an empty array, the same as an empty file, so callers compare
// with contents that are known not to be empty.
QByteArray FileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Saving one label: the form's extension, the replace question, the label's
// own path.
TEST_F(LabelPrintTest, SingleLabelSave)
{
    AddText(2, 2, { ScreenSource(QStringLiteral("one label")) });
    // An empty path stands for a dialog the user closed; the label must not gain a path from it.
    EXPECT_EQ(SaveSingleLabel(*label_, false, QString(), false), SingleLabelSave::Cancelled);
    EXPECT_TRUE(label_->FilePath().isEmpty());

    const QString first = dir_.filePath(QStringLiteral("first"));
    EXPECT_EQ(SaveSingleLabel(*label_, false, first, false), SingleLabelSave::Saved);
    EXPECT_EQ(label_->FilePath(), first + QStringLiteral(".PVB"));
    const QByteArray saved = FileBytes(first + QStringLiteral(".PVB"));
    // Copied into unsigned bytes, the type that the stream builder returns and the file reader
    // takes.
    const std::vector<std::uint8_t> bytes(saved.begin(), saved.end());
    EXPECT_EQ(bytes, BuildLabelStream(*label_)) << "the label stream alone, no preview";
    OpenedLabelFile opened = ReadBinaryLabelFile(bytes);
    ASSERT_EQ(opened.labels.size(), 1u);
    EXPECT_FALSE(opened.damaged);
    EXPECT_EQ(opened.labels[0]->ComponentCount(), 1);

    // The own path is used again without a question; other forms and cases.
    AddText(2, 20, { ScreenSource(QStringLiteral("two")) });
    // The second argument is false and the label has a path already, so the path given here is not
    // used: the file read back below is first.PVB, now with two components.
    EXPECT_EQ(SaveSingleLabel(*label_, false, dir_.filePath(QStringLiteral("ignored")), false), SingleLabelSave::Saved);
    EXPECT_TRUE(prompts_.questions.empty());
    const QByteArray again = FileBytes(label_->FilePath());
    EXPECT_EQ(
        ReadBinaryLabelFile(std::vector<std::uint8_t>(again.begin(), again.end())).labels.at(0)->ComponentCount(), 2);
    // True as the second argument makes the given path count although the label has one, and the
    // last argument selects the other form. An extension that is already there keeps its lower
    // case; a bare name gets .PWB.
    EXPECT_EQ(SaveSingleLabel(*label_, true, dir_.filePath(QStringLiteral("t.pwb")), true), SingleLabelSave::Saved);
    EXPECT_EQ(label_->FilePath(), dir_.filePath(QStringLiteral("t.pwb")));
    EXPECT_EQ(SaveSingleLabel(*label_, true, dir_.filePath(QStringLiteral("t")), true), SingleLabelSave::Saved);
    EXPECT_EQ(label_->FilePath(), dir_.filePath(QStringLiteral("t.PWB")));
    EXPECT_TRUE(prompts_.questions.empty());

    // Save as onto an existing file asks; No keeps the file and the path.
    const QString existing = first + QStringLiteral(".PVB");
    const QByteArray before = FileBytes(existing);
    // The new text makes the label differ from the file on disk. Without it, a refused save and a
    // completed one would leave the same bytes, and the two comparisons below would prove nothing.
    AddText(2, 40, { ScreenSource(QStringLiteral("three")) });
    prompts_.answer = false;
    EXPECT_EQ(SaveSingleLabel(*label_, true, existing, false), SingleLabelSave::Cancelled);
    ASSERT_EQ(prompts_.questions.size(), 1);
    EXPECT_EQ(
        prompts_.questions[0], Lang_Text(kTextReplaceCaption) + u'|' + Lang_Text(kTextReplaceQuestion).arg(existing));
    EXPECT_EQ(FileBytes(existing), before);
    EXPECT_EQ(label_->FilePath(), dir_.filePath(QStringLiteral("t.PWB")));
    prompts_.answer = true;
    EXPECT_EQ(SaveSingleLabel(*label_, true, existing, false), SingleLabelSave::Saved);
    EXPECT_NE(FileBytes(existing), before);
    EXPECT_EQ(label_->FilePath(), existing);

    // A failed write says so; the path is the label's own all the same.
    const QString nowhere = dir_.filePath(QStringLiteral("missing/label.PVB"));
    EXPECT_EQ(SaveSingleLabel(*label_, true, nowhere, false), SingleLabelSave::Saved);
    // The whole list is compared, so this also shows that none of the earlier saves put up a
    // message.
    EXPECT_EQ(prompts_.shown, QStringList { Lang_Text(kTextSaveFailed) });
    EXPECT_EQ(label_->FilePath(), nowhere);
}

// The print template written next to the saved label: parsed back by the
// printer language reader, the variable barcode as the engine's template
// command and left out of the fixed image; the records step on.
TEST_F(LabelPrintTest, PrintTemplateNextToTheLabel)
{
    // The serial text is an ordinary part of the label. It shows that fixed components stay in the
    // image, and its number tells how often the records have stepped.
    CComponentManager* serial = AddText(2, 40, { SerialSource(QStringLiteral("1001")) });
    AddText(2, 2, { ScreenSource(QStringLiteral("Template")) });
    CCodebarManager* variable = AddBarcode(20, 10, BARCODE_QRCODE, 0.5f, { ScreenSource(QStringLiteral("sample")) });
    variable->SetPrintVariant(1);
    variable->SetVariantOrder(1);
    variable->PushAttrib();
    model_test::EditPrintSettings(*label_, [](PrintSettingsBlock& settings) { settings.copies = 4; });

    // The bare name gives both files: the label is saved as tpl.PVB and the template is written
    // beside it as tpl.FRM.
    EXPECT_EQ(
        GeneratePrintTemplate(*label_, dir_.filePath(QStringLiteral("tpl")), false), TemplateWriteResult::Written);
    EXPECT_EQ(label_->FilePath(), dir_.filePath(QStringLiteral("tpl.PVB")));
    // One template is one step, although the settings ask for four copies.
    EXPECT_EQ(model_test::Content(serial), QStringLiteral("1002")) << "the records stepped on";
    const pl::Stream stream = pl::Decode(FileBytes(dir_.filePath(QStringLiteral("tpl.FRM"))).toStdString());
    ASSERT_TRUE(stream.Complete()) << stream.error;
    const std::optional<pl::Template> frm = pl::FindTemplate(stream.items);
    ASSERT_TRUE(frm);
    EXPECT_EQ(frm->name, "tpl.FRM");

    std::string command;
    // Mode 1 asks for the template form of the command, where label printing uses 0. The content
    // is the variable's name: V and its order number, here V1.
    ASSERT_EQ(QVZ_GeneratePrintInstruct(
                  variable->Component(), &command, 1, QStringLiteral("V1"), variable->GetLeft(), variable->GetTop(), 0),
        0);
    const std::string expectedLine = command.substr(0, command.size() - 2);
    std::vector<std::string> lines;
    // Points into frm's own items, so it is good only while frm is alive and unchanged.
    const pl::Image* fixed = nullptr;
    for (const pl::Item& item : frm->items) {
        if (item.kind == pl::Item::Kind::Image)
            fixed = &item.image;
        else
            lines.push_back(item.line);
    }
    ASSERT_NE(fixed, nullptr);
    EXPECT_EQ(fixed->word, "GRAPH");
    EXPECT_EQ(BlackDots(Within(*fixed, QVZ_GetCrisisRectMm(variable->Component()))), 0)
        << "the variable is the printer's";
    // The counterpart of the check above: a component that is not a variable does remain in the
    // fixed image.
    EXPECT_GT(BlackDots(Within(*fixed, QVZ_GetCrisisRectMm(serial->Component()))), 0);
    EXPECT_NE(std::find(lines.begin(), lines.end(), expectedLine), lines.end()) << expectedLine;
    EXPECT_EQ(lines.back(), "PRINT 1,4");

    // A template that cannot be written says so and steps nothing.
    ASSERT_TRUE(QDir(dir_.path()).mkdir(QStringLiteral("blocked.FRM")));
    EXPECT_EQ(
        GeneratePrintTemplate(*label_, dir_.filePath(QStringLiteral("blocked")), false), TemplateWriteResult::Written)
        << "the label has its own path already: the template goes next to it";
    // Without a path of its own the label takes the one passed in, and the template then runs into
    // the folder made above.
    label_->SetFilePath(QString());
    EXPECT_EQ(
        GeneratePrintTemplate(*label_, dir_.filePath(QStringLiteral("blocked")), false), TemplateWriteResult::Failed);
    EXPECT_EQ(prompts_.shown, QStringList { Lang_Text(kTextTemplateWriteFailed) });
    // 1001 stepped on twice, once for each template that was written; the failed one left the
    // number alone.
    EXPECT_EQ(model_test::Content(serial), QStringLiteral("1003"));
}

// A text that is a template variable is the printer's to write: its TEXT
// line starts at the text's top-left corner turned with the label, in the
// printer's scalable font at the text's size, and the text stays out of the
// fixed image. The label is 72 x 76 mm; the text's corner is at (10, 20) mm.
TEST_F(LabelPrintTest, TextVariableInTheTemplateTurnsWithTheLabel)
{
    CComponentManager* serial = AddText(10, 20, { ScreenSource(QStringLiteral("1001")) });
    serial->SetPrintVariant(1);
    // The order number gives the variable its name in the template, so the TEXT line has to say
    // V2.
    serial->SetVariantOrder(2);
    serial->SetVariantUseUtf8(1);
    serial->PushAttrib();
    // The table below is worked out by hand from the corner (10, 20) mm, so the test stops here if
    // the text does not stand exactly there.
    ASSERT_FLOAT_EQ(serial->GetLeft(), 10.0f);
    ASSERT_FLOAT_EQ(serial->GetTop(), 20.0f);
    TextAttribBlock record {};
    ASSERT_TRUE(QVZ_GetTextAttrib(serial->Component(), &record));
    // The TEXT command takes whole numbers for its size, so the font size is rounded to the
    // nearest one before it is compared.
    const int points = static_cast<int>(std::lround(record.FontSize));

    struct Case {
        const char* name;
        int pageDir;
        int rotate180;
        // The turned corner in millimetres times 8. As drawn, (10, 20) mm is (80, 160); a quarter
        // clockwise moves it to (56, 10) mm, which is (448, 80).
        int x, y; // dots
        int rotation;
    };
    const Case cases[] = {
        { "as drawn", 1, 0, 80, 160, 0 }, { "a quarter clockwise", 0, 0, 448, 80, 90 }, // (76 - 20, 10) mm
        { "a half turn", 1, 1, 496, 448, 180 }, // (72 - 10, 76 - 20) mm
        { "a quarter anticlockwise", 0, 1, 160, 496, 270 }, // (20, 72 - 10) mm
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        model_test::EditPage(*label_, [&](PageAttribBlock& page) {
            page.PageDir = c.pageDir;
            page.Rotate180 = c.rotate180;
        });
        // The first pass gives the label its path and the later ones write to the same place, so
        // serial.FRM always holds the template of the current case.
        ASSERT_EQ(GeneratePrintTemplate(*label_, dir_.filePath(QStringLiteral("serial")), false),
            TemplateWriteResult::Written);
        const pl::Stream stream = pl::Decode(FileBytes(dir_.filePath(QStringLiteral("serial.FRM"))).toStdString());
        ASSERT_TRUE(stream.Complete()) << stream.error;
        const std::optional<pl::Template> frm = pl::FindTemplate(stream.items);
        ASSERT_TRUE(frm);

        std::vector<std::string> lines;
        for (const pl::Item& item : frm->items)
            if (item.kind == pl::Item::Kind::Line)
                lines.push_back(item.line);
        const auto textLine = std::find_if(
            lines.begin(), lines.end(), [](const std::string& line) { return line.starts_with("TEXT "); });
        ASSERT_NE(textLine, lines.end());
        // The line before TEXT is looked at next, so there has to be one.
        ASSERT_NE(textLine, lines.begin());
        // The code page has to come directly before the text it applies to; SetVariantUseUtf8
        // above asked for this one.
        EXPECT_EQ(*(textLine - 1), "CODEPAGE UTF-8");
        const std::optional<pl::TextCommand> text = pl::ParseTextCommand(*textLine);
        ASSERT_TRUE(text) << *textLine;
        // The frame is put on whole dots about its centre: within a dot.
        EXPECT_NEAR(text->x, c.x, 1) << *textLine;
        EXPECT_NEAR(text->y, c.y, 1) << *textLine;
        EXPECT_EQ(text->rotation, c.rotation);
        EXPECT_EQ(text->font, "0");
        EXPECT_EQ(text->xMultiplication, points);
        EXPECT_EQ(text->yMultiplication, points);
        EXPECT_EQ(text->content, "V2");
        // Without quotes V2 names a variable that the printer fills in; in quotes it would print
        // the two characters.
        EXPECT_FALSE(text->quoted);

        const auto fixed = std::find_if(frm->items.begin(), frm->items.end(),
            [](const pl::Item& item) { return item.kind == pl::Item::Kind::Image; });
        ASSERT_NE(fixed, frm->items.end());
        // The text is the label's only component, so the whole image has to be white. A square of
        // 76 mm covers the label both upright, 72 x 76, and on its side, 76 x 72.
        EXPECT_EQ(BlackDots(Within(fixed->image, QRectF(0, 0, 76, 76))), 0) << "the text is the printer's";
    }
}

} // namespace
} // namespace pellanor

namespace pellanor {
namespace {

// The cutter text of a label comes from its connections' cutter fields in
// list order, the last successful read winning; a read without a record or
// field leaves the text as it was.
TEST(CutterField, LastSuccessfulReadWins)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("cuts.csv"));
    pellanor::testing::WriteFile(path, "Cut,Name\n1,bolt\n");
    // Opens a separate connection to the same file for each call; the records differ only in the
    // field they name, so the field alone decides what is read.
    const auto connect = [&](const QString& field) {
        DbConnectionRecord record = pellanor::testing::CsvConnectionRecord(path);
        WriteWideField(record.DbField, field);
        EXPECT_TRUE(pellanor::testing::OpenCsvConnection(record));
        return record;
    };
    CLabelModel label;
    // Read in list order: Name gives bolt, Cut replaces it with 1, and NoSuchField finds nothing
    // and leaves the 1. With the missing field last, the test would notice if a failed read
    // cleared the text.
    label.SetConnections(
        { connect(QStringLiteral("Name")), connect(QStringLiteral("Cut")), connect(QStringLiteral("NoSuchField")) });
    EXPECT_EQ(CutterFieldText(label), QStringLiteral("1"));

    // The first record is copied into the new list before the old list is replaced. With Name as
    // the only connection nothing overwrites bolt any more.
    label.SetConnections({ label.Connections().front() });
    EXPECT_EQ(CutterFieldText(label), QStringLiteral("bolt"));
    for (const DbConnectionRecord& record : label.Connections())
        Ado_Release(record.AdoHandle);
}

} // namespace
} // namespace pellanor
