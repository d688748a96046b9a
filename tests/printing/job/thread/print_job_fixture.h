#pragma once
// What the print job's tests share: labels whose barcode counts up from 1 (so
// every job on the wire tells its record by its content command), the
// printer peer on loopback TCP answering with label-printed reports, a job
// run to its end with what it told its listeners, and a temporary HOME for
// the print file.
#include "common/text/wide_field.h"
#include "model/label_model.h"
#include "model/managers.h"
#include "printing/job/print_thread.h"
#include "tests/model/model_test_support.h"
#include "tests/printing/job/thread/thread_test_support.h"
#include "tests/support/csv_connection.h"
#include "tests/support/peer_transports.h"
#include "tests/support/printer_language/printer_language.h"
#include "tests/support/printer_peer.h"
#include "tests/support/test_files.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <zint.h>

#include <memory>
#include <string>
#include <vector>

namespace pellanor::testing {

inline DataSource CountingSource(int first)
{
    DataSource source(DSKIND_SERIAL);
    SerialStruct* serial = source.Get<SerialStruct>();
    WriteWideField(serial->CurValue, QString::number(first));
    serial->IncreaseDir = 1;
    serial->IncreaseStep = 1;
    serial->ChangeFreq = 1;
    return source;
}

// What a job told its listeners.
struct JobEvents {
    QStringList progress; // "done/pages"
    std::vector<int> labelPrinted;
    std::vector<int> states;
    std::vector<QStringList> expected;
    int sending = 0;
    int finished = 0;

    void Listen(PrintJob& job)
    {
        QObject::connect(&job, &PrintJob::Progress,
            [this](int done, int pages) { progress.append(QStringLiteral("%1/%2").arg(done).arg(pages)); });
        QObject::connect(&job, &PrintJob::LabelPrinted, [this](int printed) { labelPrinted.push_back(printed); });
        QObject::connect(&job, &PrintJob::PrinterState, [this](int text) { states.push_back(text); });
        QObject::connect(&job, &PrintJob::ExpectedContents, [this](const QStringList& e) { expected.push_back(e); });
        QObject::connect(&job, &PrintJob::Sending, [this] { ++sending; });
        QObject::connect(&job, &PrintJob::Finished, [this] { ++finished; });
    }
};

// The jobs a stream holds, and the record each one printed (its barcode
// content command, or "-" without one).
struct WireJobs {
    std::vector<printer_language::Job> jobs;
    bool complete = false;

    explicit WireJobs(const Bytes& received)
    {
        const printer_language::Stream stream = printer_language::Decode(received);
        complete = stream.Complete();
        jobs = printer_language::SplitJobs(stream.items);
    }
    std::vector<std::string> Records() const
    {
        std::vector<std::string> records;
        for (const printer_language::Job& job : jobs) {
            std::string record = "-";
            for (const std::string& line : job.lines) {
                if (line.starts_with("DIAGNOSTIC SET 404 CODECONTENT "))
                    record = line.substr(31);
            }
            records.push_back(record);
        }
        return records;
    }
    std::vector<std::string> PrintLines() const
    {
        std::vector<std::string> lines;
        for (const printer_language::Job& job : jobs)
            lines.push_back("PRINT " + std::to_string(job.sets) + "," + std::to_string(job.copies));
        return lines;
    }
};

// A 40 x 20 mm label at 8 dots per mm with a Code 128 barcode counting
// from `first`, printing to a printer on the loopback port; not modified.
inline std::unique_ptr<CLabelModel> MakeCountingLabel(
    int labelCount, int copies, int printKind, std::uint16_t port, int first = 1)
{
    auto label = std::make_unique<CLabelModel>();
    model_test::EditPage(*label, [](PageAttribBlock& page) {
        page.LabelSizeWidth = 40;
        page.LabelSizeHeight = 20;
        CalcPageSize(page);
    });
    auto* barcode = static_cast<CCodebarManager*>(label->AddBarcode(2, 2));
    barcode->Attrib()->Zint.symbology = BARCODE_CODE128;
    barcode->Attrib()->Common.Height = 8;
    model_test::SetSources(barcode, { CountingSource(first) });
    label->UpdateContent(barcode);
    label->ClearSelection();
    model_test::EditPrintSettings(*label, [&](PrintSettingsBlock& settings) {
        settings.portKind = PORT_NET;
        settings.ip = kLoopback;
        settings.tcpPort = port;
        settings.labelCount = labelCount;
        settings.copies = copies;
        settings.printKind = printKind;
        settings.compressed = 1;
    });
    label->SetModified(0);
    return label;
}

class PrintJobFixture : public model_test::LabelFixture {
protected:
    void SetUp() override
    {
        LabelFixture::SetUp();
        ASSERT_TRUE(LoadTestPortlinq());
        ASSERT_TRUE(home.isValid());
        savedHome = qgetenv("HOME");
        qputenv("HOME", home.path().toUtf8());
    }
    void TearDown() override
    {
        labels.clear();
        qputenv("HOME", savedHome);
        LabelFixture::TearDown();
    }

    CLabelModel& AddLabel(int labelCount, int copies, int printKind = PRINT_NO_FEEDBACK, int first = 1)
    {
        labels.push_back(MakeCountingLabel(labelCount, copies, printKind, listener.Port(), first));
        return *labels.back();
    }
    // A text on `label` fed by the column "Code" of `rows`, a CSV written
    // into the temporary home and connected as "rows".
    CComponentManager* AddCsvFedText(CLabelModel& label, const QByteArray& rows)
    {
        const QString path = home.filePath(QStringLiteral("rows.csv"));
        WriteFile(path, rows);
        DbConnectionRecord connection = CsvConnectionRecord(path, QStringLiteral("rows"));
        EXPECT_TRUE(OpenCsvConnection(connection));
        label.SetConnections({ connection });
        CComponentManager* text = label.AddText(2, 12);
        text->GetDataSourceList() = { model_test::DatabaseSource(QStringLiteral("rows"), QStringLiteral("Code")) };
        label.BindDatabaseSources(text);
        text->PushAttrib();
        label.UpdateContent(text);
        label.RefreshContents();
        return text;
    }
    static QString Content(CLabelModel& label) { return model_test::Content(label.Component(0)); }
    static void EditPage(CLabelModel& label, const std::function<void(PageAttribBlock&)>& edit)
    {
        model_test::EditPage(label, [&](PageAttribBlock& page) {
            edit(page);
            CalcPageSize(page);
        });
        label.SetModified(0);
    }
    std::vector<CLabelModel*> Labels() const
    {
        std::vector<CLabelModel*> list;
        for (const auto& label : labels)
            list.push_back(label.get());
        return list;
    }

    QTemporaryDir home;
    QByteArray savedHome;
    TcpListener listener;
    std::vector<std::unique_ptr<CLabelModel>> labels;
};

} // namespace pellanor::testing
