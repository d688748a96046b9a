#include "printing/job/print_thread.h"

#include "model/keyboard_input.h"
#include "platform/vocabra/vocabra.h"
#include "printing/job/label_model_print.h"
#include "printing/job/portlinq_failures.h"
#include "printing/job/print_job.h"
#include "printing/job/print_output.h"
#include "printing/job/printer_state.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMetaObject>
#include <QThread>

#include <algorithm>

namespace pellanor {
namespace {

constexpr int kLinkLostMessageText = 91101;
constexpr int kOneLinkLostMessageText = 91132; // English has no plural after 1
constexpr int kLinkLostRecordText = 91114;
constexpr int kNoKeyboardPromptText = 91130;
constexpr int kSkippedEmptyText = 91131;
constexpr int kOneSkippedEmptyText = 91133;
// The print thread's notices (sending, progress, write-back) reach the
// user-interface thread at most this late while pages go out.
constexpr std::chrono::milliseconds kHandOverPeriod { 20 };

} // namespace

PrintJob::PrintJob(const std::vector<CLabelModel*>& labels) : PrintJob(labels, Options {}) { }

PrintJob::PrintJob(const std::vector<CLabelModel*>& labels, Options options)
    : m_options(std::move(options)), m_labels(labels)
{
    for (CLabelModel* label : m_labels)
        m_snapshots.push_back(std::make_unique<PrintLabelSnapshot>(*label));
    if (m_labels.empty())
        return;
    m_settings = m_labels.front()->PrintSettings();
    m_kind = m_settings.printKind;
    m_plan = MakePrintPlan(m_settings, m_labels.front()->PageAttrib());
    m_words = { m_plan.mode, m_settings.directionCode, m_settings.compressed, m_settings.reserved };
    for (const auto& snapshot : m_snapshots) {
        m_lastCounted.push_back(snapshot->CaptureState());
        m_asksKeyboard = m_asksKeyboard || !CollectKeyboardInput(snapshot->Label()).empty();
    }

    if (m_kind == PRINT_TO_FILE) {
        m_printFile = m_options.printFile.isEmpty() ? PrintFilePath() : m_options.printFile;
        m_output = MakeFileOutput(m_printFile);
        return;
    }
    PrinterReportRouter& router = m_options.router ? *m_options.router : PrinterReportRouter::Instance();
    m_reports = std::make_unique<PrinterReportSubscription>(
        router, [this](const ConnectionReport& report) { OnReport(report); });
    const PortlinqEntryPoints& portlinq = m_options.portlinq ? *m_options.portlinq : g_PortlinqEntryPoints;
    m_output = MakePortlinqOutput(m_settings, portlinq, *m_reports);
}

PrintJob::~PrintJob()
{
    if (IsRunning()) {
        Cancel();
        WaitFinished();
    }
    if (m_thread.joinable())
        m_thread.join();
    m_reports.reset(); // no report reaches this object from now on
}

template <typename Call>
void PrintJob::Post(Call&& call)
{
    m_gathered.emplace_back(std::forward<Call>(call));
    if (std::chrono::steady_clock::now() - m_lastHandOver >= kHandOverPeriod)
        HandOver();
}

void PrintJob::HandOver()
{
    if (m_gathered.empty())
        return;
    // Dropped with this object: nothing runs after the job is gone.
    m_mailbox.Post([calls = std::move(m_gathered)] {
        for (const UiMailbox::Call& call : calls)
            call();
    });
    m_gathered.clear();
    m_lastHandOver = std::chrono::steady_clock::now();
}

void PrintJob::Start()
{
    if (m_started || m_labels.empty())
        return;
    m_started = true;
    m_thread = std::thread(&PrintJob::PrintThreadProc, this);
}

bool PrintJob::IsRunning() const
{
    return m_started && !m_finished;
}

void PrintJob::Cancel()
{
    {
        std::lock_guard lock(m_mutex);
        m_cancel = true;
        m_wake.notify_all();
    }
    m_keyboardStop.Cancel();
}

void PrintJob::WaitFinished()
{
    // The thread may be waiting for the user-interface thread (a keyboard
    // question, a queued call): an event loop serves it meanwhile, asleep
    // between events, until the job tells it has finished.
    if (!IsRunning())
        return;
    QEventLoop loop;
    connect(this, &PrintJob::Finished, &loop, &QEventLoop::quit);
    loop.exec();
}

void PrintJob::Next()
{
    std::lock_guard lock(m_mutex);
    m_choice = Choice::Next;
    m_wake.notify_all();
}

void PrintJob::Retry()
{
    std::lock_guard lock(m_mutex);
    m_choice = Choice::Retry;
    m_wake.notify_all();
}

void PrintJob::Stop()
{
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
        m_wake.notify_all();
    }
    m_keyboardStop.Cancel();
}

std::int64_t PrintJob::SkippedEmptyRecords() const
{
    std::lock_guard lock(m_mutex);
    return m_skippedEmpty;
}

std::size_t PrintJob::PagesAwaitingWriteBack() const
{
    std::lock_guard lock(m_mutex);
    return m_pages.size();
}

PrintJobEnd PrintJob::End() const
{
    std::lock_guard lock(m_mutex);
    return m_end;
}

QString PrintJob::EndMessage() const
{
    std::lock_guard lock(m_mutex);
    // Labels without their records are skipped; a job that printed nothing
    // says why instead of ending without a word.
    if (m_end == PrintJobEnd::Done && m_endMessage.isEmpty() && m_skippedEmpty > 0)
        return Lang_Text(m_skippedEmpty == 1 ? kOneSkippedEmptyText : kSkippedEmptyText).arg(m_skippedEmpty);
    if (m_end != PrintJobEnd::LinkLost)
        return m_endMessage;
    // Counts the reports that came in before the loss.
    QString message = Lang_Text(m_reported == 1 ? kOneLinkLostMessageText : kLinkLostMessageText).arg(m_reported);
    // Serial numbers go on by themselves; database records start where the
    // print dialog's start row says, so the user is told the first record
    // not printed (the label's connections stand there once the job ended).
    if (m_finished && !m_labels.empty() && !m_labels.front()->Connections().empty())
        message += QLatin1Char('\n')
            + Lang_Text(kLinkLostRecordText).arg(m_labels.front()->Connections().front().CurRecord + 1);
    return message;
}

bool PrintJob::EndToldAlready() const
{
    std::lock_guard lock(m_mutex);
    return m_endToldAlready;
}

std::int64_t PrintJob::LabelsReported() const
{
    std::lock_guard lock(m_mutex);
    return m_reported;
}

// The print thread.
void PrintJob::PrintThreadProc()
{
    QString message;
    const unsigned failuresTold = PortlinqFailuresToldFromThisThread();
    if (!m_output->Open(message)) {
        {
            // A port the library reported to the user as it failed to open.
            std::lock_guard lock(m_mutex);
            m_endToldAlready = PortlinqFailuresToldFromThisThread() != failuresTold;
        }
        FinishThread(PrintJobEnd::Failed, message); // nothing sent, nothing advanced
        return;
    }
    if (m_kind != PRINT_TO_FILE)
        Post([this] { emit PortOpened(); });
    if (m_options.sendSensorMode)
        m_output->SendSensorMode(m_settings.outPaperSensor);

    const bool waiting = m_kind == PRINT_WITH_FEEDBACK || m_kind == PRINT_SCAN_CHECK;
    const bool flowControl = !waiting && m_output->ReportsLabels();
    std::int64_t done = 0;
    std::int64_t reportsExpected = 0; // by every page sent so far
    int sheetCursor = 0;
    PrintJobEnd end = PrintJobEnd::Done;
    while (done < m_plan.pages) {
        {
            std::lock_guard lock(m_mutex);
            if (EndRequested(end))
                break;
            m_choice = Choice::None; // a choice counts for the page sent next
        }
        if (m_asksKeyboard)
            HandOver(); // the progress stands where the job is while the question is open
        const int asked = AskKeyboardInputs();
        if (asked == kKeyboardInputUnavailable) {
            // Nobody can type the values: printing the samples instead
            // would look like a good job.
            FinishThread(PrintJobEnd::Failed, Lang_Text(kNoKeyboardPromptText));
            return;
        }
        if (asked == -1) {
            // A question cancelled by the operator ends the job as done; one
            // closed because the job was ended meanwhile, as that end.
            std::lock_guard lock(m_mutex);
            EndRequested(end);
            break;
        }
        if (flowControl && !WaitForReports(m_options.pagesAhead)) {
            std::lock_guard lock(m_mutex);
            EndRequested(end);
            break;
        }
        std::int64_t reports = 0;
        QStringList expected;
        const std::int64_t reportedBefore = LabelsReported();
        const int cellsOnSheet = CellsOnSheet(m_plan, done);
        if (!SendPage(cellsOnSheet, sheetCursor, reports, expected, message)) {
            // A connection that refuses what it took before has gone away.
            const bool lost = m_output->ReportsLabels() && message.isEmpty();
            FinishThread(lost ? PrintJobEnd::LinkLost : PrintJobEnd::Failed, message);
            return;
        }
        if (waiting) {
            if (m_kind == PRINT_SCAN_CHECK)
                Post([this, expected] { emit ExpectedContents(expected); });
            HandOver(); // the operator sees the page before it is waited for
            const std::optional<Choice> choice = WaitForPage(reportedBefore + reports);
            if (!choice) {
                std::lock_guard lock(m_mutex);
                EndRequested(end);
                break;
            }
            if (*choice == Choice::Retry)
                continue; // the same page again, with the same data
        } else {
            reportsExpected += reports;
        }
        // The page counts (or, without waiting, went out): every label of it
        // steps to its next data, in pane order.
        if (AdvancesAfterPage(cellsOnSheet)) {
            for (const auto& snapshot : m_snapshots)
                LabelModelPrintLabel(snapshot->Label()).AdvanceRecords();
        }
        done += PageStep(m_plan, m_snapshots.back()->Label().PageAttrib());
        // A waiting page has counted already; the others count once the
        // printer has reported every label sent so far.
        RecordPage(waiting ? 0 : reportsExpected);
        Post([this, done, pages = m_plan.pages] { emit Progress(static_cast<int>(done), static_cast<int>(pages)); });
    }
    if (end == PrintJobEnd::Done && flowControl && !WaitForReports(0)) { // the last labels
        std::lock_guard lock(m_mutex);
        EndRequested(end);
    }
    if (end == PrintJobEnd::Stopped || end == PrintJobEnd::LinkLost) {
        FinishThread(end, {});
        return;
    }
    if (!m_output->Close(message)) {
        FinishThread(PrintJobEnd::Failed, message);
        return;
    }
    FinishThread(end, {});
}

bool PrintJob::EndRequested(PrintJobEnd& end) const
{
    if (m_linkLost)
        end = PrintJobEnd::LinkLost;
    else if (m_stop)
        end = PrintJobEnd::Stopped;
    else if (m_cancel)
        end = PrintJobEnd::Cancelled;
    else
        return false;
    return true;
}

int PrintJob::AskKeyboardInputs()
{
    for (const auto& snapshot : m_snapshots) {
        const int answer = AskKeyboardInput(snapshot->Label(), &m_keyboardStop);
        if (answer < 0)
            return answer;
    }
    return 1;
}

bool PrintJob::SendPage(
    int cellsOnSheet, int& sheetCursor, std::int64_t& reports, QStringList& expected, QString& message)
{
    for (const auto& snapshot : m_snapshots) {
        CLabelModel& label = snapshot->Label();
        PrintSettingsBlock settings = label.PrintSettings();
        settings.compressed = m_words.compressed;
        settings.reserved = m_words.reserved;
        settings.directionCode = m_words.directionCode;
        settings.printMode = m_words.printMode;
        PageAttribBlock page = label.PageAttrib();
        page.PrintDir = m_words.directionCode;
        page.PrintAsPageMode = m_words.printMode;
        LabelModelPrintLabel printLabel(label, &snapshot->BaseImage());
        if (label.CanPrintRecord() != 0) {
            LabelJobOptions options;
            options.dotsPerMm = label.DotsPerMm();
            options.toFile = m_kind == PRINT_TO_FILE;
            options.cutterFieldText = CutterFieldText(label);
            const std::optional<JobItems> items
                = BuildLabelJob(printLabel, settings, page, options, sheetCursor, cellsOnSheet);
            if (!items) {
                const QString refusal = printLabel.PrintRefusal();
                message = Lang_Text(91107).arg(refusal.isEmpty() ? Lang_Text(91000) : refusal);
                return false;
            }
            // The pause after each label's page keeps its length (a printer may
            // rely on it) while the next page is built.
            std::this_thread::sleep_until(m_nextWrite);
            const auto written = std::chrono::steady_clock::now();
            Post([this] { emit Sending(); });
            if (!m_output->Write(*items, message))
                return false;
            if (m_output->ReportsLabels()) // a file needs no pause
                m_nextWrite = written + m_options.pagePause;
            if (m_output->ReportsLabels())
                reports += ReportsPerPage(m_plan, settings, page);
            label.SetPageAttrib(page); // the image's orientation, as sent
        } else {
            std::lock_guard lock(m_mutex);
            ++m_skippedEmpty;
        }
        if (m_kind == PRINT_SCAN_CHECK) {
            for (const PrintBarcode& barcode : printLabel.Barcodes()) {
                if (!barcode.content.isEmpty())
                    expected.append(barcode.content);
            }
        }
    }
    return true;
}

bool PrintJob::WaitForReports(int pagesAhead)
{
    const auto mayGoOn = [&] {
        if (m_cancel || m_stop || m_linkLost)
            return true;
        const auto unreported = std::count_if(
            m_pages.begin(), m_pages.end(), [&](const SentPage& page) { return page.reportsNeeded > m_reported; });
        return unreported < std::max(pagesAhead, 1);
    };
    std::unique_lock lock(m_mutex);
    if (!mayGoOn()) {
        lock.unlock();
        HandOver(); // nothing waits behind the printer
        lock.lock();
        m_wake.wait(lock, mayGoOn);
    }
    return !(m_cancel || m_stop || m_linkLost);
}

std::optional<PrintJob::Choice> PrintJob::WaitForPage(std::int64_t reportsNeeded)
{
    std::unique_lock lock(m_mutex);
    m_wake.wait(lock, [&] {
        return m_cancel || m_stop || m_linkLost || m_choice != Choice::None
            || (m_kind == PRINT_WITH_FEEDBACK && m_reported >= reportsNeeded);
    });
    if (m_cancel || m_stop || m_linkLost)
        return std::nullopt;
    const Choice choice = m_choice == Choice::Retry ? Choice::Retry : Choice::Next;
    m_choice = Choice::None;
    return choice;
}

void PrintJob::RecordPage(std::int64_t reportsNeeded)
{
    SentPage page;
    page.reportsNeeded = reportsNeeded;
    for (const auto& snapshot : m_snapshots) {
        page.after.push_back(snapshot->CaptureState());
        page.after.back().printDir = snapshot->Label().PageAttrib().PrintDir;
    }
    std::lock_guard lock(m_mutex);
    // A file's labels take only its last page's data, at the end: the file
    // keeps one page, however long the run.
    if (m_kind == PRINT_TO_FILE)
        m_pages.clear();
    m_pages.push_back(std::move(page));
    // A file keeps its pages only when it is complete: its labels follow at the end.
    if (m_kind != PRINT_TO_FILE && !m_applyQueued && reportsNeeded <= m_reported) {
        m_applyQueued = true;
        Post([this] { ApplyCountedPages(false); });
    }
}

void PrintJob::FinishThread(PrintJobEnd end, const QString& message)
{
    {
        std::lock_guard lock(m_mutex);
        m_end = end;
        m_endMessage = message;
        if (end == PrintJobEnd::Failed)
            m_pages.clear(); // a failed file is not kept; a failed port printed nothing more
    }
    Post([this] { OnThreadEnded(); });
    HandOver();
}

// User-interface thread.
void PrintJob::OnReport(const ConnectionReport& report)
{
    if (report.code() == CB_LABEL_PRINTED) {
        std::int64_t printed = 0;
        {
            std::lock_guard lock(m_mutex);
            ++m_reported;
            printed = m_reported;
            m_wake.notify_all();
        }
        // Relayed once every label of the page position has reported.
        const auto panes = static_cast<std::int64_t>(std::max<size_t>(m_labels.size(), 1));
        if (printed % panes == 0)
            emit LabelPrinted(static_cast<int>(printed / panes));
        ApplyCountedPages(m_finished);
        return;
    }
    if (report.code() != CB_PRINTER_STATE)
        return;
    if (report.codeAndLength == LINK_LOST_REPORT) {
        {
            std::lock_guard lock(m_mutex);
            m_linkLost = true;
            m_wake.notify_all();
        }
        m_keyboardStop.Cancel(); // no question stays open for a printer that has gone
    }
    emit PrinterState(PrinterStateTextId(report));
}

void PrintJob::ApplyCountedPages(bool final)
{
    bool counted = false;
    {
        std::lock_guard lock(m_mutex);
        m_applyQueued = false;
        while (!m_pages.empty() && m_pages.front().reportsNeeded <= m_reported) {
            m_lastCounted = std::move(m_pages.front().after);
            m_pages.pop_front();
            counted = true;
        }
    }
    // At the end the shared connections' counters go back to the last page
    // that counted (the copies stepped them further), even when none did.
    if (!counted && !final)
        return;
    for (size_t i = 0; i < m_labels.size() && i < m_lastCounted.size(); ++i)
        PrintLabelSnapshot::ApplyState(*m_labels[i], m_lastCounted[i], m_words, final);
}

void PrintJob::OnThreadEnded()
{
    if (m_thread.joinable())
        m_thread.join(); // it has returned, or is just returning
    // The printer's reports come through the router's mailbox, this call
    // through the job's own: the labels the printer reported before the
    // thread ended are counted before the job ends and tells its end.
    if (m_reports)
        (m_options.router ? *m_options.router : PrinterReportRouter::Instance()).DeliverWaiting();
    m_finished = true;
    ApplyCountedPages(true);
    emit Finished();
}

} // namespace pellanor
