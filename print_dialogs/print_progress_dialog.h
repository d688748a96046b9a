#pragma once
// The progress dialogs of a print job. CDlgPringProgress serves the jobs that
// do not wait (print without feedback, print to file): what is being sent,
// the pages done, the labels the printer reported printed, the printer's
// state, and Cancel. CDlgPringProgress2 serves the waiting jobs: with print
// kind 100 the operator confirms (Next) or repeats (Retry) each page; with
// print kind 300 it shows the barcode contents the page must carry, takes the
// operator's scans of them and confirms the page only when every expected
// content was scanned, in any order.
//
// Both follow their job by its signals on the user-interface thread and act
// on it through its calls; they never block. A cancelled or stopped job's
// dialog says so and closes once the job's thread has ended.
#include "printing/job/print_thread.h"

#include <QDialog>
#include <QPointer>
#include <QStringList>

#include <vector>

class CStaticEx;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;

class CDlgPringProgress : public QDialog {
    Q_OBJECT

public:
    // Follows job (which the caller keeps); parent is the work area.
    CDlgPringProgress(pellanor::PrintJob* job, QWidget* parent);

    // True from the start until the job has ended.
    bool IsBusy() const { return m_busy; }
    QLabel* SendingText() const { return m_sending; }
    QLabel* PrintedText() const { return m_printed; }
    CStaticEx* StatusLine() const { return m_status; }
    QPushButton* CancelButton() const { return m_cancel; }

    // Cancel and Escape: while busy, asks whether to stop (Yes ends the job
    // and the dialog closes when it has ended); afterwards, closes.
    void reject() override;

    // What the job's signals show.
    void OnProgress(int done, int pages);
    void OnLabelPrinted(int printed);
    void OnPrinterState(int textId);
    // The job has ended as end says (message: why it failed, or after a
    // job done, the labels it skipped). A failure is told in a message of its
    // own unless toldAlready (the printer library has reported it).
    void ShowJobEnd(pellanor::PrintJobEnd end, const QString& message, bool toldAlready = false);

protected:
    // Called with Yes to the question: the job is asked to end.
    virtual void EndJob();
    // Room for the waiting dialog's scan pairs and buttons, above Cancel.
    QWidget* Body() const { return m_body; }
    QWidget* ButtonRow() const { return m_buttons; }
    pellanor::PrintJob* Job() const { return m_job; }
    virtual void OnFinished();
    // Grows the dialog to show its texts whole.
    void FitContents();

private:
    QPointer<pellanor::PrintJob> m_job;
    QLabel* m_sending;
    QLabel* m_printed;
    CStaticEx* m_status;
    QWidget* m_body;
    QWidget* m_buttons;
    QPushButton* m_cancel;
    bool m_busy = true;
    bool m_ending = false; // Yes was answered: closes when the job has ended
};

class CDlgPringProgress2 : public CDlgPringProgress {
    Q_OBJECT

public:
    static constexpr int kIdentifiedPairs = 10; // pairs with control ids

    // mode: 100 confirm each page, 300 scan check.
    CDlgPringProgress2(pellanor::PrintJob* job, int mode, QWidget* parent);

    int Mode() const { return m_mode; }
    // Scan check: shows one pair per expected content (mode 300 only).
    void SetExpectedContents(const QStringList& expected);
    int PairsInUse() const { return m_inUse; }
    QLabel* ExpectedText(int pair) const { return m_pairs.at(static_cast<size_t>(pair)).expected; }
    QLineEdit* ScanEdit(int pair) const { return m_pairs.at(static_cast<size_t>(pair)).scanned; }
    QPushButton* NextButton() const { return m_next; }
    QPushButton* RetryButton() const { return m_retry; }

    // The Next action: in mode 300 the scans must match the expected
    // contents as a multiset, else a message says so and nothing happens.
    void OnNext();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void EndJob() override;

private:
    struct ScanPair {
        QLabel* expected = nullptr;
        QLineEdit* scanned = nullptr;
    };
    void EnsurePairs(int count);
    // Enter: focus the first empty scan, or run Next when none is empty.
    void OnEnter();

    int m_mode;
    std::vector<ScanPair> m_pairs;
    int m_inUse = 0;
    QScrollArea* m_scroll;
    QWidget* m_pairArea;
    QGridLayout* m_pairGrid;
    QPushButton* m_next;
    QPushButton* m_retry;
};

// The message shown when the scans do not match the page.
inline constexpr int kTextScanMismatch = 94208; // its id in the text table
