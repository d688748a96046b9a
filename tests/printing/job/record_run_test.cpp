// A run over several records of a label whose components change at different
// paces (every record, every second record, never) must print exactly the
// bytes recorded in tests/printing/job/golden: label mode with printer-drawn
// barcodes, page mode, and composed sheets. Stepping records may skip work
// for what did not change, but never what reaches the printer.
//
// To record the bytes again after a deliberate change of the printed output,
// run the test with PELLANOR_WRITE_GOLDEN=1 and commit the new file.
#include "common/text/wide_field.h"
#include "model/managers.h"
#include "printing/job/label_model_print.h"
#include "printing/job/print_job.h"
#include "tests/model/model_test_support.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>
#include <zint.h>

namespace pellanor {
namespace {

using model_test::ObjectSource;
using model_test::ScreenSource;
using model_test::SerialSource;
using model_test::SetSources;

constexpr int kDpm = 8;

QString GoldenPath()
{
    return QStringLiteral(PRINTJOB_GOLDEN_DIR "/record_run.bin");
}

// Every item of a job, route and length first, so that barcode contents
// and clears count as well as the raw pieces.
void AppendItems(QByteArray& out, const JobItems& items)
{
    for (const JobItem& item : items) {
        out.append(
            QByteArray::number(static_cast<int>(item.route)) + ':' + QByteArray::number(item.bytes.size()) + '\n');
        out.append(item.bytes);
        out.append('\n');
    }
}

class RecordRunTest : public model_test::LabelFixture {
protected:
    void SetUp() override
    {
        LabelFixture::SetUp();
        label_ = std::make_unique<CLabelModel>();
        label_->SetPageAttrib(CPage().Attrib()); // 72 x 76 mm, 8 dots per mm
    }
    void TearDown() override
    {
        label_.reset();
        LabelFixture::TearDown();
    }

    CComponentManager* AddText(float x, float y, const QString& name, DataSourceList sources)
    {
        CComponentManager* text = label_->AddText(x, y);
        text->SetName(name);
        SetSources(text, std::move(sources));
        label_->LinkObjectSources(text);
        label_->UpdateContent(text);
        return text;
    }

    CCodebarManager* AddBarcode(float x, float y, int symbology, float moduleMm, int readable, DataSourceList sources,
        bool printerDrawn = false)
    {
        auto* barcode = static_cast<CCodebarManager*>(label_->AddBarcode(x, y));
        barcode->Attrib()->Zint.symbology = symbology;
        barcode->Attrib()->Zint.show_hrt = readable;
        barcode->Attrib()->BarWidth = moduleMm;
        barcode->Attrib()->Common.Height = 10;
        barcode->SetPrintAsInstruct(printerDrawn ? 1 : 0);
        SetSources(barcode, std::move(sources));
        label_->LinkObjectSources(barcode);
        label_->UpdateContent(barcode);
        return barcode;
    }

    // A label whose parts change at three paces.
    void BuildLabel()
    {
        label_->AddBox(1, 1);
        AddText(3, 2, QStringLiteral("Title"), { ScreenSource(QStringLiteral("Pellanor record run 批次")) });
        AddText(3, 8, QStringLiteral("Number"),
            { ScreenSource(QStringLiteral("No. ")), SerialSource(QStringLiteral("1001")) });
        AddText(40, 8, QStringLiteral("Batch"),
            { ScreenSource(QStringLiteral("Batch ")), SerialSource(QStringLiteral("70"), 2) });
        AddBarcode(3, 16, BARCODE_CODE128, 0.25f, 1, { SerialSource(QStringLiteral("PLN-5001")) });
        AddBarcode(3, 32, BARCODE_EANX, 0.25f, 1, { ScreenSource(QStringLiteral("590123412345")) });
        AddBarcode(44, 34, BARCODE_QRCODE, 0.5f, 0,
            { ScreenSource(QStringLiteral("https://example.com/lot/")), SerialSource(QStringLiteral("30"), 2) });
        AddBarcode(44, 56, BARCODE_DATAMATRIX, 0.5f, 0, { ObjectSource(QStringLiteral("Number")) });
        AddBarcode(3, 50, BARCODE_CODE128, 0.25f, 0, { SerialSource(QStringLiteral("9001")) }, true);
        label_->ClearSelection();
    }

    std::unique_ptr<CLabelModel> label_;
};

// The job on the label's own page record, which takes the orientation type.
std::optional<JobItems> LabelJob(LabelModelPrintLabel& printLabel, CLabelModel& label,
    const PrintSettingsBlock& settings, int& cursor, int cellsOnSheet)
{
    PageAttribBlock page = label.PageAttrib();
    std::optional<JobItems> items
        = BuildLabelJob(printLabel, settings, page, { .dotsPerMm = kDpm }, cursor, cellsOnSheet);
    label.SetPageAttrib(page);
    return items;
}

// Single labels in label mode and page mode, then composed 2 x 1 sheets.
QByteArray RunRecords(CLabelModel& label)
{
    LabelModelPrintLabel printLabel(label);
    QByteArray out;
    PrintSettingsBlock settings = MakeDefaultPrintSettings();
    settings.copies = 2;
    for (const int printMode : { 0, 1 }) {
        settings.printMode = printMode;
        for (int record = 0; record < 4; ++record) {
            int cursor = 0;
            const auto items = LabelJob(printLabel, label, settings, cursor, 1);
            out.append("label\n");
            if (items)
                AppendItems(out, *items);
            printLabel.AdvanceRecords();
        }
    }

    PageAttribBlock page = label.PageAttrib();
    page.LabelSizeWidth = 150;
    page.PageSizeWidth = 72;
    page.Cols = 2;
    page.Rows = 1;
    page.ColsSpace = 6;
    page.MultiLabel = 0;
    label.SetPageAttrib(page);
    settings.printMode = 0;
    settings.copies = 3;
    const std::int64_t total = 3 * settings.copies;
    int cursor = 0;
    for (int sheet = 0; sheet < ComposedSheetCount(total, 2); ++sheet) {
        const auto items = LabelJob(printLabel, label, settings, cursor, ComposedCellsOnSheet(sheet, 2, total));
        out.append("sheet\n");
        if (items)
            AppendItems(out, *items);
    }
    return out;
}

TEST_F(RecordRunTest, PrintsTheRecordedBytes)
{
    BuildLabel();
    const QByteArray bytes = RunRecords(*label_);
    ASSERT_FALSE(bytes.isEmpty());
    if (qEnvironmentVariableIsSet("PELLANOR_WRITE_GOLDEN")) {
        QDir().mkpath(QStringLiteral(PRINTJOB_GOLDEN_DIR));
        QFile file(GoldenPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes), bytes.size());
        GTEST_SKIP() << "recorded " << GoldenPath().toStdString();
    }
    QFile file(GoldenPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << GoldenPath().toStdString();
    const QByteArray golden = file.readAll();
    if (bytes != golden) {
        // Where the first difference lies, and the bytes for a closer look.
        qsizetype at = 0;
        while (at < bytes.size() && at < golden.size() && bytes[at] == golden[at])
            ++at;
        const QString actualPath = QDir::temp().filePath(QStringLiteral("record_run.actual.bin"));
        QFile actual(actualPath);
        if (actual.open(QIODevice::WriteOnly))
            actual.write(bytes);
        ADD_FAILURE() << "printed bytes differ from the recorded ones at byte " << at << " of " << golden.size()
                      << " (got " << bytes.size() << " bytes, written to " << actualPath.toStdString() << ")";
    }
}

} // namespace
} // namespace pellanor
