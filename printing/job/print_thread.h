#pragma once
// One print job of a work area: made on the user-interface thread from the
// work area's labels (pane order), it copies each label, then runs the page
// loop on a thread of its own (PrintThreadProc) over the copies. Every page
// holds each label's share in pane order, sent over one printer connection
// or written into the print file.
//
// The thread reaches the user interface only through queued calls to this
// object, which lives on the user-interface thread and tells its listeners
// (the progress dialogs) by signals. The printer's reports come through the
// report router on the user-interface thread too; the job shares the
// printer's connection with any window that uses the same printer, and
// leaves it when the job is destroyed. The two sides share the
// job's control state under one mutex, with a condition variable for waits.
//
// The labels follow the job: once a page counts (reported printed by the
// printer, confirmed by the operator, or written into the print file), what
// printing advanced in the copies (serial numbers, typed values, record
// counters) is written back into the labels, which are then marked
// modified. A job that ends early (cancel, stop, a lost link) leaves each
// label at the first page that did not count, so the next job neither skips
// nor repeats a label.
#include "model/keyboard_input.h"
#include "model/label_model.h"
#include "printing/job/portlinq_binding.h"
#include "printing/job/print_plan.h"
#include "printing/job/print_session.h"
#include "printing/job/print_snapshot.h"
#include "printing/job/report_router.h"
#include "printing/job/ui_mailbox.h"

#include <QObject>
#include <QStringList>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace pellanor {

class PrintOutput;

enum class PrintJobEnd {
    Running,
    Done, // every page went out (or the keyboard question was cancelled)
    Cancelled, // Cancel: ended before the next page
    Stopped, // Stop in the waiting dialog: ended at once, no done notice
    Failed, // the port, the connection or the print file failed
    LinkLost, // the printer went away
};

class PrintJob : public QObject, public PrintSession {
    Q_OBJECT

public:
    struct Options {
        // The print file of a print-to-file job; empty: PrintFilePath().
        QString printFile {};
        // The bound library; null: the program's.
        const PortlinqEntryPoints* portlinq = nullptr;
        // The router of the printers' reports; null: the program's.
        PrinterReportRouter* router = nullptr;
        // Pages sent whose labels the printer has not all reported yet, at
        // most (jobs that do not wait after each page): enough to ride out
        // the reports' round trip, few enough that a cancel stops soon.
        int pagesAhead = 4;
        // Each label's page is followed by this pause before the next one is
        // sent (a printer may rely on it); the next page is built meanwhile.
        std::chrono::milliseconds pagePause { 10 };
        // Send the out-of-paper sensor mode before the first page.
        bool sendSensorMode = false;
    };

    // User-interface thread: a job over copies of labels (pane order; the
    // first label's print settings drive it). The labels must outlive the job.
    explicit PrintJob(const std::vector<CLabelModel*>& labels);
    PrintJob(const std::vector<CLabelModel*>& labels, Options options);
    // Cancels a job still running and waits for its thread (see WaitFinished).
    ~PrintJob() override;

    int Kind() const { return m_kind; }
    const PrintPlan& Plan() const { return m_plan; }
    int LabelCount() const { return static_cast<int>(m_labels.size()); }
    // The print file of a print-to-file job.
    const QString& PrintFile() const { return m_printFile; }

    // Starts the thread (once the progress dialog is up).
    void Start();

    bool IsRunning() const override;
    void Cancel() override;
    void WaitFinished() override;

    // The waiting dialog's choices for the page in flight.
    void Next();
    void Retry();
    void Stop();

    // After Finished: how the job ended, and what to tell the user (empty
    // for a plain end).
    PrintJobEnd End() const;
    QString EndMessage() const;
    // After Finished: the failure has been told to the user already, by the
    // printer library's own report of the port it could not open; the end
    // message is then not to be shown a second time.
    bool EndToldAlready() const;
    // Labels the printer reported printed since the job began.
    std::int64_t LabelsReported() const;
    // Labels left unprinted because a database field they show was empty.
    std::int64_t SkippedEmptyRecords() const;
    // Pages sent whose data the labels have not taken yet: a few at most
    // (the report's round trip), whatever the length of the run.
    std::size_t PagesAwaitingWriteBack() const;

signals:
    // The port opened: the job reaches the printer (not for the print file).
    void PortOpened();
    void Sending();
    void Progress(int done, int pages);
    // All labels of one page position reported printed: the count so far.
    void LabelPrinted(int printed);
    void PrinterState(int textId);
    // The barcode contents the page just sent must carry (scan check).
    void ExpectedContents(const QStringList& contents);
    // The thread has ended; End() tells how. Not for a stopped job's dialog,
    // which closed itself.
    void Finished();

private:
    // A page sent: the label reports it needs (counted from the job's start)
    // and the labels' data after it.
    struct SentPage {
        std::int64_t reportsNeeded = 0;
        std::vector<LabelDataState> after;
    };
    enum class Choice { None, Next, Retry };

    void PrintThreadProc();
    // One page's shares of every label; false with the reason on failure.
    bool SendPage(int cellsOnSheet, int& sheetCursor, std::int64_t& reports, QStringList& expected, QString& message);
    // Asks every label before a page: 1 to go on, -1 when the operator
    // cancelled, kKeyboardInputUnavailable when nobody can be asked.
    int AskKeyboardInputs();
    // Waits until fewer pages than pagesAhead (at least 1) are unreported;
    // false when the job is to end instead.
    bool WaitForReports(int pagesAhead);
    // Waits for the page in flight to count; the choice, or nullopt to end.
    std::optional<Choice> WaitForPage(std::int64_t reportsNeeded);
    void RecordPage(std::int64_t reportsNeeded);
    bool EndRequested(PrintJobEnd& end) const; // with m_mutex held
    void FinishThread(PrintJobEnd end, const QString& message);

    // User-interface thread.
    void OnReport(const ConnectionReport& report);
    void ApplyCountedPages(bool final);
    void OnThreadEnded();
    // Print thread: a call for this object on the user-interface thread. The
    // calls gather and are handed over together (HandOver), at the latest
    // after a short while and whenever the thread is about to wait, so that
    // the user-interface thread is woken once for many pages; they run there
    // in the order they were made.
    template <typename Call>
    void Post(Call&& call);
    void HandOver();

    Options m_options;
    UiMailbox m_mailbox; // the print thread's calls to this object
    std::vector<UiMailbox::Call> m_gathered; // print thread: calls not yet handed over
    std::chrono::steady_clock::time_point m_lastHandOver {}; // print thread
    bool m_asksKeyboard = false; // a label has keyboard sources: a question before every page
    std::vector<CLabelModel*> m_labels;
    std::vector<std::unique_ptr<PrintLabelSnapshot>> m_snapshots;
    PrintSettingsBlock m_settings {};
    PrintPlan m_plan;
    JobLabelWords m_words;
    int m_kind = 0;
    QString m_printFile;
    std::unique_ptr<PrintOutput> m_output;
    std::unique_ptr<PrinterReportSubscription> m_reports;
    std::chrono::steady_clock::time_point m_nextWrite {}; // print thread: after the last page's pause
    std::thread m_thread;
    bool m_started = false;
    bool m_finished = false; // user-interface thread: OnThreadEnded ran

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_cancel = false;
    bool m_stop = false;
    bool m_linkLost = false;
    Choice m_choice = Choice::None;
    std::int64_t m_reported = 0;
    std::int64_t m_skippedEmpty = 0;
    std::deque<SentPage> m_pages; // not yet written back
    std::vector<LabelDataState> m_lastCounted; // user-interface thread: the labels' data written back last
    bool m_applyQueued = false;
    // Closes the keyboard question when the job ends by another way.
    KeyboardQuestionStop m_keyboardStop;
    PrintJobEnd m_end = PrintJobEnd::Running;
    QString m_endMessage;
    bool m_endToldAlready = false;
};

} // namespace pellanor
