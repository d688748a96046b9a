/*
 * Shows the course of a print job and passes the user's choices back to it. The base constructor
 * ties the job's signals to handlers that rewrite the text lines; the derived dialog adds Next,
 * Retry and a grid of expected and scanned contents, shown only in scan check. Two flags govern
 * closing: m_busy holds until the job has ended, m_ending is set once the user agrees to stop. A
 * stop therefore takes two steps: reject asks the job to end, and OnFinished closes the dialog
 * when the job reports its end.
 */
#include "print_dialogs/print_progress_dialog.h"

#include "model/ui_prompts.h"
#include "platform/vocabra/vocabra.h"
#include "printing/job/printer_state.h"
#include "widgets/controls/static_ex.h"

#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

using namespace pellanor;

namespace {

constexpr int kCaptionText = 40054;
constexpr int kCloseText = 40053;
constexpr int kStopQuestionText = 40056;
constexpr int kPrintedText = 40057;
constexpr int kOnePrintedText = 40058; // English has no plural after 1
// These three texts are filled with the sheet count first and the label count second, so a
// replacement text must take both in that order.
constexpr int kSheetsPrintedText = 40180;
constexpr int kOneSheetPrintedText = 40181;
constexpr int kOneSheetOneLabelText = 40182;
constexpr int kSendingText = 40059;
constexpr int kPagesText = 40060;
constexpr int kDoneText = 40061;
constexpr int kCancellingText = 91106;
constexpr int kStoppedText = 91109;
constexpr int kFileWrittenText = 91110;
constexpr int kCancelButtonText = 91111;
constexpr int kNextButtonText = 91112;
constexpr int kRetryButtonText = 91113;

QLabel* NamedLabel(int id, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QStringLiteral("idc_%1").arg(id));
    // A wrapped label's height depends on its width, which is why FitContents asks the layout for
    // a height at a given width.
    label->setWordWrap(true);
    return label;
}

QPushButton* NamedButton(int id, const QString& text, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QStringLiteral("idc_%1").arg(id));
    // QDialog makes its push buttons auto-default, so without this Enter could click Cancel or
    // Retry.
    button->setAutoDefault(false);
    return button;
}

} // namespace

CDlgPringProgress::CDlgPringProgress(PrintJob* job, QWidget* parent) : QDialog(parent), m_job(job)
{
    setWindowTitle(Lang_Text(kCaptionText));
    setMinimumWidth(380);
    auto* layout = new QVBoxLayout(this);
    m_sending = NamedLabel(1242, this);
    m_printed = NamedLabel(1243, this);
    m_status = new CStaticEx(this);
    m_status->setObjectName(QStringLiteral("idc_1244"));
    m_status->SetTransparentText(true);
    m_status->SetParentBackground(true);
    m_status->SetFont(nullptr, 20, false);
    m_status->SetTextColors(Qt::black, CStaticEx::NormalBit | CStaticEx::HoverBit | CStaticEx::PressedBit);
    m_status->SetCaption(Lang_Text(kPrinterStateNormalText));
    m_status->setMinimumHeight(28);
    layout->addWidget(m_sending);
    layout->addWidget(m_printed);
    layout->addWidget(m_status);
    // The base class leaves this area empty; the derived dialog puts its scan grid here, and the
    // stretch of 1 hands it the spare height.
    m_body = new QWidget(this);
    new QVBoxLayout(m_body);
    m_body->layout()->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_body, 1);
    m_buttons = new QWidget(this);
    auto* buttons = new QHBoxLayout(m_buttons);
    buttons->setContentsMargins(0, 0, 0, 0);
    // The stretch keeps the buttons to the right and takes place 0 of the row. CDlgPringProgress2
    // inserts its buttons at places 1 and 2 and counts on this.
    buttons->addStretch(1);
    m_cancel = NamedButton(2, Lang_Text(kCancelButtonText), m_buttons);
    buttons->addWidget(m_cancel);
    layout->addWidget(m_buttons);
    connect(m_cancel, &QPushButton::clicked, this, &CDlgPringProgress::reject);

    if (job) {
        // With the dialog as context object, the connection ends when the dialog is destroyed, so
        // a job that outlives it does not call into it.
        connect(job, &PrintJob::Sending, this, [this] { m_sending->setText(Lang_Text(kSendingText)); });
        connect(job, &PrintJob::Progress, this, &CDlgPringProgress::OnProgress);
        connect(job, &PrintJob::LabelPrinted, this, &CDlgPringProgress::OnLabelPrinted);
        connect(job, &PrintJob::PrinterState, this, &CDlgPringProgress::OnPrinterState);
        connect(job, &PrintJob::Finished, this, &CDlgPringProgress::OnFinished);
        // A job taken away (its work area closing) takes its dialog along.
        connect(job, &QObject::destroyed, this, [this] {
            // IsBusy must not go on reporting a job that is gone. The dialog closes through done,
            // as reject would give Accepted here.
            m_busy = false;
            done(QDialog::Rejected);
        });
    }
}

void CDlgPringProgress::OnProgress(int done, int pages)
{
    m_sending->setText(QStringLiteral("%1:%2/%3").arg(Lang_Text(kPagesText)).arg(done).arg(pages));
}

// Picks the wording by the number of labels on a sheet. With one cell, printed is the label count
// itself; with more, it counts sheets and the labels are worked out from it.
void CDlgPringProgress::OnLabelPrinted(int printed)
{
    // The printer reports a sheet at a time: with several labels on a sheet
    // the count is of sheets, and the labels on them are told too.
    const int cells = m_job ? m_job->Plan().cells : 1;
    if (cells <= 1) {
        m_printed->setText(
            QStringLiteral("%1 %2").arg(printed).arg(Lang_Text(printed == 1 ? kOnePrintedText : kPrintedText)));
        return;
    }
    // Widened before the multiplication, so a large sheet count times the cells does not overflow
    // int.
    std::int64_t labels = std::int64_t { printed } * cells;
    // Three sheets of 4 cells give 12 labels, but with a plan total of 10 the count shown is 10.
    if (m_job->Plan().composed) // the last sheet may hold fewer
        labels = std::min(labels, m_job->Plan().total);
    // One sheet has two wordings, as it may hold a single label: 4 cells with a composed total of
    // 1 give labels == 1 after the cap above.
    const int text = printed != 1 ? kSheetsPrintedText : labels == 1 ? kOneSheetOneLabelText : kOneSheetPrintedText;
    m_printed->setText(Lang_Text(text).arg(printed).arg(labels));
}

// The line is black for a normal state and red for any other. A new state text may be longer than
// the last, so the dialog is fitted again.
void CDlgPringProgress::OnPrinterState(int textId)
{
    const QColor colour = IsNormalPrinterState(textId) ? QColor(Qt::black) : QColor(255, 0, 0);
    m_status->SetTextColors(colour, CStaticEx::NormalBit | CStaticEx::HoverBit | CStaticEx::PressedBit);
    m_status->SetCaption(Lang_Text(textId));
    m_status->update();
    FitContents();
}

void CDlgPringProgress::FitContents()
{
    // The state line is one line in its own large font: the dialog is made
    // wide enough for it, and high enough for the wrapped texts above.
    m_status->setMinimumWidth(QFontMetrics(m_status->GetFont()).horizontalAdvance(m_status->Caption()) + 8);
    // The new minimum width must reach the layout first, or minimumSizeHint below could still
    // answer for the former text.
    layout()->activate();
    // Width is settled before height, as wrapped texts need fewer lines in a wider dialog. Taking
    // the larger of the present and the needed size means the dialog grows but does not shrink, so
    // a size chosen by the user is kept.
    const int width = std::max(this->width(), minimumSizeHint().width());
    const int height = layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width) : sizeHint().height();
    resize(width, std::max(this->height(), height));
}

// After a confirmed stop, or with the job already gone, there is nothing left to tell and the
// dialog closes. Otherwise it stays or closes as ShowJobEnd decides.
void CDlgPringProgress::OnFinished()
{
    if (m_ending || !m_job) {
        m_busy = false;
        done(QDialog::Rejected);
        return;
    }
    ShowJobEnd(m_job->End(), m_job->EndMessage(), m_job->EndToldAlready());
}

// A stopped or cancelled job closes the dialog at once. The other ends leave it open with the
// result, and its Cancel button becomes Close: with m_busy cleared, reject no longer asks and
// simply closes.
void CDlgPringProgress::ShowJobEnd(PrintJobEnd end, const QString& message, bool toldAlready)
{
    m_busy = false;
    switch (end) {
    case PrintJobEnd::Stopped:
    case PrintJobEnd::Cancelled: done(QDialog::Rejected); return;
    case PrintJobEnd::Failed:
    case PrintJobEnd::LinkLost:
        // The dialog shows its end behind the message. The message does not
        // wait here, and belongs to the work area: the user may close this
        // dialog while it is up, and it stays to be read. One failure gets
        // one message: a port the library reported is not told again.
        m_sending->setText(message);
        m_cancel->setText(Lang_Text(kCloseText));
        FitContents();
        if (!toldAlready)
            Prompts().ShowNotice(message, parentWidget());
        return;
    default: {
        // Only a print to file names the file written; other kinds get the plain done text, as
        // does a dialog whose job is gone.
        QString text = m_job && m_job->Kind() == PRINT_TO_FILE ? Lang_Text(kFileWrittenText).arg(m_job->PrintFile())
                                                               : Lang_Text(kDoneText);
        if (!message.isEmpty()) // the labels skipped for want of their records
            text += QLatin1Char('\n') + message;
        m_sending->setText(text);
        break;
    }
    }
    m_cancel->setText(Lang_Text(kCloseText));
    FitContents();
}

// Cancel, Escape and the window's close button all arrive here through QDialog. While the job runs
// this does not close the dialog but only starts the stop, and the result is Accepted only when
// the job had ended before.
void CDlgPringProgress::reject()
{
    if (!m_busy) {
        done(QDialog::Accepted);
        return;
    }
    // Disabling the Cancel button does not stop Escape, so this test is what prevents a second
    // question while the job winds down.
    if (m_ending)
        return;
    // While the question is up the job may end, and this dialog with it.
    const QPointer<CDlgPringProgress> alive(this);
    const bool stop = Prompts().AskYesNo(Lang_Text(kStopQuestionText), Lang_Text(kCaptionText));
    // The pointer is tested first, because the members may be read only if the dialog still
    // exists. A job that ended during the question has cleared m_busy, and its result stays on
    // show.
    if (!alive || !stop || !m_busy || m_ending)
        return;
    // Set before EndJob, so that a finish signal raised during that call already finds it and
    // closes the dialog.
    m_ending = true;
    m_sending->setText(Lang_Text(kCancellingText));
    m_cancel->setEnabled(false);
    EndJob();
}

void CDlgPringProgress::EndJob()
{
    if (m_job)
        m_job->Cancel();
}

// The grid is built in both modes and merely hidden outside scan check, so ScanEdit(0) is valid in
// either.
CDlgPringProgress2::CDlgPringProgress2(PrintJob* job, int mode, QWidget* parent)
    : CDlgPringProgress(job, parent), m_mode(mode)
{
    m_scroll = new QScrollArea(Body());
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_pairArea = new QWidget(m_scroll);
    m_pairGrid = new QGridLayout(m_pairArea);
    m_pairGrid->setColumnStretch(1, 1);
    m_scroll->setWidget(m_pairArea);
    Body()->layout()->addWidget(m_scroll);
    m_scroll->setVisible(mode == PRINT_SCAN_CHECK);
    EnsurePairs(kIdentifiedPairs);

    auto* buttons = static_cast<QHBoxLayout*>(ButtonRow()->layout());
    m_next = NamedButton(1277, Lang_Text(kNextButtonText), ButtonRow());
    m_retry = NamedButton(1278, Lang_Text(kRetryButtonText), ButtonRow());
    // With the stretch at place 0, this gives the order Next, Retry, Cancel.
    buttons->insertWidget(1, m_next);
    buttons->insertWidget(2, m_retry);
    connect(m_next, &QPushButton::clicked, this, &CDlgPringProgress2::OnNext);
    connect(m_retry, &QPushButton::clicked, this, [this] {
        if (Job())
            Job()->Retry();
    });
    if (job)
        connect(job, &PrintJob::ExpectedContents, this, &CDlgPringProgress2::SetExpectedContents);
    if (mode == PRINT_SCAN_CHECK)
        ScanEdit(0)->setFocus();
}

// Adds pairs until there are at least count and removes none, so pointers to the widgets stay good
// from page to page. Index 9 is named idc_1151 and idc_1289; index 10 becomes scan_expected_11 and
// scan_input_11. New pairs start hidden, for SetExpectedContents to show.
void CDlgPringProgress2::EnsurePairs(int count)
{
    while (static_cast<int>(m_pairs.size()) < count) {
        const int index = static_cast<int>(m_pairs.size());
        ScanPair pair;
        pair.expected = new QLabel(m_pairArea);
        pair.scanned = new QLineEdit(m_pairArea);
        // The first pairs keep their control ids; more are named by place.
        pair.expected->setObjectName(index < kIdentifiedPairs ? QStringLiteral("idc_%1").arg(1142 + index)
                                                              : QStringLiteral("scan_expected_%1").arg(index + 1));
        pair.scanned->setObjectName(index < kIdentifiedPairs ? QStringLiteral("idc_%1").arg(1280 + index)
                                                             : QStringLiteral("scan_input_%1").arg(index + 1));
        // Lets eventFilter see Enter before the input does.
        pair.scanned->installEventFilter(this);
        pair.expected->hide();
        pair.scanned->hide();
        m_pairGrid->addWidget(pair.expected, index, 0);
        m_pairGrid->addWidget(pair.scanned, index, 1);
        m_pairs.push_back(pair);
    }
}

void CDlgPringProgress2::SetExpectedContents(const QStringList& expected)
{
    if (m_mode != PRINT_SCAN_CHECK)
        return;
    // One pair for every expected content, however many the page holds.
    m_inUse = static_cast<int>(expected.size());
    EnsurePairs(m_inUse);
    for (int i = 0; i < static_cast<int>(m_pairs.size()); ++i) {
        // Pairs left from a fuller page are emptied and hidden. The test also keeps expected[i]
        // within the list, which may be shorter than m_pairs.
        const bool used = i < m_inUse;
        m_pairs[static_cast<size_t>(i)].expected->setText(used ? expected[i] : QString());
        m_pairs[static_cast<size_t>(i)].expected->setVisible(used);
        m_pairs[static_cast<size_t>(i)].scanned->setVisible(used);
    }
    // Up to six pairs in sight; more scroll.
    const int rowHeight = ScanEdit(0)->sizeHint().height() + m_pairGrid->verticalSpacing();
    const QMargins margins = m_pairGrid->contentsMargins();
    m_scroll->setMinimumHeight(std::min(m_inUse, 6) * rowHeight + margins.top() + margins.bottom());
    if (m_inUse > 0)
        ScanEdit(0)->setFocus();
}

// Each scan takes the first equal place not yet taken, so repeated contents must be scanned as
// often as they are expected. For A, A, B the scans A, B, A take places 0, 2 and 1 and pass; A, B,
// B leave place 1 open and fail.
void CDlgPringProgress2::OnNext()
{
    if (m_mode == PRINT_SCAN_CHECK) {
        std::vector<bool> matched(static_cast<size_t>(m_inUse), false);
        for (int scan = 0; scan < m_inUse; ++scan) {
            const QString text = ScanEdit(scan)->text();
            for (int place = 0; place < m_inUse; ++place) {
                if (!matched[static_cast<size_t>(place)] && ExpectedText(place)->text() == text) {
                    matched[static_cast<size_t>(place)] = true;
                    break;
                }
            }
        }
        // On a mismatch the scans stay in their inputs for correction, and the job is not told to
        // go on.
        if (std::find(matched.begin(), matched.end(), false) != matched.end()) {
            Prompts().ShowMessage(Lang_Text(kTextScanMismatch));
            return;
        }
        // Emptied before the job goes on, so the next page starts without the scans of this one.
        for (const ScanPair& pair : m_pairs)
            pair.scanned->clear();
        ScanEdit(0)->setFocus();
    }
    if (Job())
        Job()->Next();
}

// A scanner that ends each code with Enter thus moves from input to input, and the Enter after the
// last one runs the check.
void CDlgPringProgress2::OnEnter()
{
    if (m_mode == PRINT_SCAN_CHECK) {
        for (int i = 0; i < m_inUse; ++i) {
            if (ScanEdit(i)->text().isEmpty()) {
                ScanEdit(i)->setFocus();
                return;
            }
        }
    }
    OnNext();
}

// Takes Enter when the focus is outside the scan inputs. It is kept from QDialog, which would look
// for a default button to click.
void CDlgPringProgress2::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        OnEnter();
        return;
    }
    CDlgPringProgress::keyPressEvent(event);
}

bool CDlgPringProgress2::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            OnEnter();
            // Swallowed here: QLineEdit passes Enter on to its parent, so keyPressEvent would run
            // OnEnter a second time for the same key.
            return true;
        }
    }
    return CDlgPringProgress::eventFilter(watched, event);
}

// The waiting jobs are ended with Stop, where the base dialog uses Cancel; reject calls whichever
// applies through the virtual method.
void CDlgPringProgress2::EndJob()
{
    if (Job())
        Job()->Stop();
}
