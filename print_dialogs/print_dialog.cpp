/*
 * Lets the user choose how labels are printed and hands the choices back through a
 * PrintDialogRequest. The dialog copies the request's settings, page and connections, and gives
 * its print page pointers to those copies, so tab clicks and edits land there first. A print runs
 * through Print, OnOK and StoreSettings, which checks the counts and then writes the copies into
 * the request; a refusal keeps the dialog open. The self-test skips that path and passes back the
 * connection. RunPrintDialog turns the way the dialog closed into the answer for its caller.
 */
#include "print_dialogs/print_dialog.h"

#include "model/component_factory.h"
#include "model/label_model.h"
#include "model/ui_prompts.h"
#include "platform/vocabra/vocabra.h"
#include "print_dialogs/advanced_settings.h"
#include "print_dialogs/page_widgets.h"
#include "print_dialogs/printing_texts.h"
#include "print_dialogs/send_file_page.h"
#include "widgets/controls/spin_edit_ex.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>

#include <climits>
#include <cstring>

using namespace pellanor;

namespace {

// The spin signals carry these ids, and OnSpin picks the field to step by them, so they must match
// the ids given to AddField.
constexpr int kCopiesId = 1142;
constexpr int kLabelCountId = 1143;
constexpr int kStartRowId = 1144;
constexpr int kLabelMode = 0;

int ReadCount(CSpinEditEx* field)
{
    // INT_MIN serves as a reading no real count has: as a start row StoreSettings refuses it, and
    // OnSpin widens it before adding a step.
    return CSpinEditEx::GetInt(field, INT_MIN);
}

template <class Record>
bool SameBytes(const Record& a, const Record& b)
{
    // Compares raw memory, so padding and bytes behind a string's end count too. It suits flat
    // records; a member that points to its data would be compared by address.
    return std::memcmp(&a, &b, sizeof(Record)) == 0;
}

} // namespace

// ---- the print settings page

CDlgChildPrint::CDlgChildPrint(QWidget* parent) : CPropertyPage(parent)
{
    setObjectName(QStringLiteral("idd_409"));
    auto* column = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    column->addLayout(grid);

    m_printMode = WithId(new QComboBox(this), 1031);
    grid->addWidget(IdLabel(this, 1206, 10186), 0, 0);
    grid->addWidget(m_printMode, 0, 1);
    m_copies = AddField(this, grid, 1, 0, IdLabel(this, 1204, 10163), kCopiesId, 0, 3);
    m_saveCopies = WithId(new QCheckBox(Lang_Text(kTextRemember), this), 1038);
    grid->addWidget(m_saveCopies, 1, 2);
    m_labelCount = AddField(this, grid, 2, 0, IdLabel(this, 1205, 10164), kLabelCountId, 0, 3);
    m_saveLabelCount = WithId(new QCheckBox(Lang_Text(kTextRemember), this), 1037);
    grid->addWidget(m_saveLabelCount, 2, 2);
    m_startRow = AddField(this, grid, 3, 0, IdLabel(this, 1207, 10195), kStartRowId, 0, 3);
    m_compressed = WithId(new QCheckBox(Lang_Text(10165), this), 1171);
    m_feedback = WithId(new QCheckBox(Lang_Text(kTextPrintWithFeedback), this), 1172);
    grid->addWidget(m_compressed, 4, 0, 1, 3);
    grid->addWidget(m_feedback, 5, 0, 1, 3);
    grid->setColumnStretch(3, 1);

    // Kept hidden: the direction is not chosen here, and the scan check is
    // set behind the lock.
    m_directionCaption = IdLabel(this, 1203, 10162);
    m_direction = WithId(new QComboBox(this), 1030);
    m_scanCheck = WithId(new QCheckBox(Lang_Text(kTextBarcodePrintCheck), this), 1173);
    for (QWidget* hidden : std::initializer_list<QWidget*> { m_directionCaption, m_direction, m_scanCheck })
        hidden->hide();

    // A tab's position doubles as its port kind: OnPortTab stores the index as portKind and Init
    // selects a tab by a PORT_ value. Keep the order USB, network, serial in step with those
    // constants.
    m_portTabs = WithId(new QTabWidget(this), 1159);
    m_usb = new CDlgChildUsbPrint;
    m_net = new CDlgChildNetPrint;
    m_com = new CDlgChildComPrint;
    m_portTabs->addTab(m_usb, Lang_Text(10158));
    m_portTabs->addTab(m_net, Lang_Text(10159));
    m_portTabs->addTab(m_com, Lang_Text(10160));
    column->addWidget(m_portTabs, 1);

    for (CSpinEditEx* field : { m_copies, m_labelCount, m_startRow }) {
        connect(field, &CSpinEditEx::spinUp, this, [this](int id) { OnSpin(id, 1); });
        connect(field, &CSpinEditEx::spinDown, this, [this](int id) { OnSpin(id, -1); });
    }
    // Connected after the tabs are added, so the currentChanged that the first addTab sends does
    // not reach OnPortTab.
    connect(m_printMode, &QComboBox::currentIndexChanged, this, &CDlgChildPrint::OnPrintMode);
    connect(m_portTabs, &QTabWidget::currentChanged, this, &CDlgChildPrint::OnPortTab);
}

// Needs the setters called first, since the settings, the page and the multi-label flag decide
// what is filled in here. The lists are cleared before filling, so a second call does not double
// their entries. The label count gets no text here; CDlgPrint sets it afterwards.
void CDlgChildPrint::Init()
{
    for (CSpinEditEx* field : { m_copies, m_labelCount, m_startRow }) {
        field->SetUnit(QString());
        field->SetInputMode(3);
    }
    m_copies->SetText(QStringLiteral("1"));
    m_startRow->SetText(QStringLiteral("1"));

    m_direction->clear();
    if (m_multiLabel) {
        for (int id = 10231; id <= 10233; ++id)
            m_direction->addItem(Lang_Text(id));
        m_direction->setCurrentIndex(0);
    } else {
        for (int id = 10201; id <= 10208; ++id)
            m_direction->addItem(Lang_Text(id));
        // A page direction other than 0 selects the fourth entry whatever directionCode says. With
        // pageDir 0 and directionCode 2 the third entry is selected; without settings it is the
        // first.
        m_direction->setCurrentIndex(
            m_settings && m_settings->pageDir != 0 ? 3 : (m_settings ? m_settings->directionCode : 0));
    }

    {
        // Clearing and filling the list moves its current index, which would run OnPrintMode on
        // half-built states. The signals are held back and the handler is called once below, which
        // also covers an index that ends up unchanged.
        const QSignalBlocker block(m_printMode);
        m_printMode->clear();
        m_printMode->addItem(Lang_Text(10209));
        m_printMode->addItem(Lang_Text(10230));
        // Any mode other than label or page mode is no choice: label mode.
        const int mode = m_settings ? m_settings->printMode : kLabelMode;
        if (mode != 0 && mode != 1 && m_settings)
            m_settings->printMode = kLabelMode;
        m_printMode->setCurrentIndex(mode == 1 ? 1 : 0);
    }
    OnPrintMode(m_printMode->currentIndex());

    // The port pages get their host, and the host its settings, before their own Init runs.
    m_portHost.SetSettings(m_settings);
    m_usb->SetHost(&m_portHost);
    m_net->SetHost(&m_portHost);
    m_com->SetHost(&m_portHost);
    m_usb->Init();
    m_net->Init();
    m_com->Init();
    // The tab shown is the way printed: the page's way (the network or the
    // serial line on their own tabs, anything else on the USB tab) goes into
    // the settings as well, as a click on the tab would.
    const int way
        = m_page && (m_page->PrintWay == PORT_NET || m_page->PrintWay == PORT_SERIAL) ? m_page->PrintWay : PORT_USB;
    {
        const QSignalBlocker block(m_portTabs);
        m_portTabs->setCurrentIndex(way);
    }
    // Called directly because the signal was blocked, and because selecting the tab already shown
    // sends none. This replaces the portKind the request brought with the page's way; without a
    // page it becomes PORT_USB.
    OnPortTab(way);
}

int CDlgChildPrint::GetUsbMaxLength() const
{
    return m_usb->GetModelValue();
}

// Keeps the settings and the page agreeing on the port. Both are the dialog's working copies, so a
// cancelled dialog leaves the label's port alone.
void CDlgChildPrint::OnPortTab(int index)
{
    if (m_settings)
        m_settings->portKind = index;
    if (m_page)
        m_page->PrintWay = index;
}

// Hiding a box does not clear its tick. StoreSettings therefore looks at the mode again and drops
// a compression or feedback tick that does not belong to it.
void CDlgChildPrint::OnPrintMode(int index)
{
    // Feedback is asked of the printer in label mode; compression applies to
    // page mode.
    m_feedback->setVisible(index == 0);
    m_compressed->setVisible(index != 0);
}

void CDlgChildPrint::OnSpin(int id, int step)
{
    CSpinEditEx* field = id == kCopiesId ? m_copies : id == kLabelCountId ? m_labelCount : m_startRow;
    // The sum is made in 64 bits, so a step up from INT_MAX does not overflow and is clamped back
    // to INT_MAX. The label count and start row stop at 1: stepping down from 1 gives 0, which
    // becomes 1 again.
    const long long next = static_cast<long long>(ReadCount(field)) + step;
    const long long minimum = id == kCopiesId ? INT_MIN : 1;
    field->SetText(QString::number(std::clamp<long long>(next, minimum, INT_MAX)));
}

// ---- the dialog

CDlgPrint::CDlgPrint(PrintDialogRequest& request, QWidget* parent)
    : CPropertyHost(parent),
      m_request(request),
      m_settings(request.settings),
      m_page(request.page),
      m_connections(request.connections)
{
    // The request is held by reference and written when the dialog closes, so it must outlive the
    // dialog.
    setObjectName(QStringLiteral("idd_408"));
    setWindowTitle(Lang_Text(10155));
    TabBar()->setObjectName(QStringLiteral("idc_1141"));

    m_print = new CDlgChildPrint;
    m_printer = new CDlgChildPrinterPara;
    m_sendFile = new CDlgChildPrintSendfile;
    AddPage(Lang_Text(10156), m_print);
    AddPage(Lang_Text(10157), m_printer);
    AddPage(Lang_Text(10196), m_sendFile);

    OkButton()->setText(Lang_Text(10188));
    CancelButton()->setText(Lang_Text(10012));
    m_syncPrint = WithId(new QPushButton(Lang_Text(kTextSynchronousPrint), this), 4);
    m_syncPrint->hide();
    m_toFileButton = WithId(new QPushButton(Lang_Text(kTextPrintToFile), this), 5);
    m_selfTestButton = WithId(new QPushButton(Lang_Text(40049), this), 3);
    m_advancedButton = WithId(new QPushButton(Lang_Text(10187), this), 1239);
    // The print buttons sit before OK and Cancel in the host's button row.
    auto* buttons = static_cast<QBoxLayout*>(MainColumn()->itemAt(MainColumn()->count() - 1)->layout());
    // The positions count on this order of insertion. After the first two, the item that used to
    // lead the row sits at 2, and the next two buttons go behind it at 3 and 4.
    buttons->insertWidget(0, m_advancedButton);
    buttons->insertWidget(1, m_selfTestButton);
    buttons->insertWidget(3, m_syncPrint);
    buttons->insertWidget(4, m_toFileButton);

    connect(m_syncPrint, &QPushButton::clicked, this, [this] { Print(PRINT_WITH_FEEDBACK); });
    connect(m_toFileButton, &QPushButton::clicked, this, [this] {
        // Set before Print, because StoreSettings reads it while Print is still running.
        m_toFile = 1;
        Print(PRINT_NO_FEEDBACK);
    });
    connect(m_selfTestButton, &QPushButton::clicked, this, &CDlgPrint::OnSelfTest);
    connect(m_advancedButton, &QPushButton::clicked, this, &CDlgPrint::OnAdvancedSettings);

    // Opening: the settings take the label's own network printer where it
    // has one (a label printed over the network keeps its address), else
    // keep the address and port the opener gave (those of the last print);
    // and the page's direction. The scan check is chosen again for every
    // print.
    const std::uint32_t labelIp = (static_cast<std::uint32_t>(m_page.NetPrintIp1 & 0xFF) << 24)
        | (static_cast<std::uint32_t>(m_page.NetPrintIp2 & 0xFF) << 16)
        | (static_cast<std::uint32_t>(m_page.NetPrintIp3 & 0xFF) << 8)
        | static_cast<std::uint32_t>(m_page.NetPrintIp4 & 0xFF);
    // The four parts are packed with the first in the highest byte: 1, 2, 3, 4 give 0x01020304. A
    // sum of 0 means the label names no address. The port is judged separately, so a label may
    // supply one without the other.
    if (labelIp != 0)
        m_settings.ip = labelIp;
    if (m_page.NetPrintPort > 0)
        m_settings.tcpPort = m_page.NetPrintPort;
    // Has to be in place before m_print->Init, which reads pageDir to select the direction.
    m_settings.pageDir = m_page.PageDir;
    m_scanCheck = 0;

    // The page keeps these pointers and its handlers write through them, so edits go straight into
    // the dialog's working copies.
    m_print->SetSettings(&m_settings);
    m_print->SetPageAttrib(&m_page);
    m_print->SetMultiLabel(request.multiLabel);
    m_print->Init();
    m_printer->SetHost(this);
    m_printer->Init();
    m_printer->SetAdoAccessorList(m_connections);
    // The send-file page starts from the label's own printer, else from its
    // own defaults (the last network address, port 9100).
    m_sendFile->Init(labelIp, m_page.NetPrintPort);

    // Follows m_print->Init, which would otherwise put 1 over the remembered copies. A stored
    // labelCount of 50 is shown only if saveLabelCount is set; otherwise the field starts at 1.
    m_print->LabelCount()->SetText(QString::number(m_settings.saveLabelCount ? m_settings.labelCount : 1));
    m_print->Copies()->SetText(QString::number(m_settings.saveCopies ? m_settings.copies : 1));
    m_print->Compressed()->setChecked(m_settings.compressed != 0);
    m_print->SaveLabelCount()->setChecked(m_settings.saveLabelCount != 0);
    m_print->SaveCopies()->setChecked(m_settings.saveCopies != 0);
    SelectTab(0);
}

void CDlgPrint::OnCutterListChanged(const DbConnectionList& list)
{
    m_connections = list;
}

// The printer page's list is fetched first, since StoreSettings writes the start row into
// m_connections and hands that list to the request. Returning false keeps the dialog open.
bool CDlgPrint::OnOK()
{
    // Enter in a page and the print button both end here.
    m_connections = m_printer->GetAdoAccessorList();
    return StoreSettings();
}

// The checks run inside accept, so result tells right afterwards whether the print was refused.
// Clearing m_toFile then keeps a later ordinary print from going to a file.
void CDlgPrint::Print(int buttonKind)
{
    m_buttonKind = buttonKind;
    accept();
    // A refused print leaves the next one to choose again.
    m_buttonKind = PRINT_NO_FEEDBACK;
    if (result() != QDialog::Accepted)
        m_toFile = 0;
}

bool CDlgPrint::HasVariableData() const
{
    // Without a label there is nothing to examine, and true lets the label count pass the check in
    // StoreSettings.
    if (!m_request.label)
        return true;
    for (CComponentManager* component : m_request.label->Components()) {
        // The leading :: is needed: the member of the same name hides the free function that takes
        // a component.
        if (::HasVariableData(component))
            return true;
    }
    return false;
}

bool CDlgPrint::StoreSettings()
{
    m_selfTest = 0;
    // Checked before anything is stored, so a refused print leaves the
    // label's settings as they were.
    const int labelCount = ReadCount(m_print->LabelCount());
    const int copies = ReadCount(m_print->Copies());
    const int row = ReadCount(m_print->StartRow());
    // Rows are counted from 1 here. This also catches the INT_MIN of ReadCount.
    if (row <= 0) {
        Prompts().ShowMessage(Lang_Text(kTextStartRowTooSmall));
        return false;
    }
    // A count of 5 on a label with no variable component is refused, while 1 passes without
    // looking at the components.
    if (labelCount >= 2 && !HasVariableData()) {
        Prompts().ShowMessage(Lang_Text(kTextNothingSerialised));
        return false;
    }

    PrintSettingsBlock& settings = m_settings;
    settings.labelCount = labelCount;
    settings.copies = copies;
    settings.saveLabelCount = m_print->SaveLabelCount()->isChecked() ? 1 : 0;
    settings.saveCopies = m_print->SaveCopies()->isChecked() ? 1 : 0;
    // Records count from 0, so start row 3 becomes record 2. The same row applies to every
    // connection of the label.
    for (DbConnectionRecord& connection : m_connections)
        connection.CurRecord = row - 1;
    settings.compressed = m_print->Compressed()->isChecked() ? 1 : 0;
    // The print buttons differ only in printing to a file: the kind follows
    // the check boxes.
    if (m_toFile)
        settings.printKind = PRINT_TO_FILE;
    else if (m_scanCheck)
        settings.printKind = PRINT_SCAN_CHECK;
    else
        settings.printKind = m_print->Feedback()->isChecked() ? PRINT_WITH_FEEDBACK : PRINT_NO_FEEDBACK;
    // Fixed, whatever the hidden direction list shows; RunPrintCommand copies it into the page's
    // PrintDir.
    settings.directionCode = 1;
    // An empty selection has index -1, which becomes 0, label mode.
    settings.printMode = std::max(m_print->PrintModeList()->currentIndex(), 0);
    // The mode has the last word over the boxes: label mode drops compression, and page mode drops
    // feedback and the scan check. Printing to a file survives in both.
    if (settings.printMode == 0)
        settings.compressed = 0;
    else
        settings.printKind = m_toFile ? PRINT_TO_FILE : PRINT_NO_FEEDBACK;
    // For the other ports maxLength keeps the value it had.
    if (settings.portKind == PORT_USB)
        settings.maxLength = m_print->GetUsbMaxLength();

    // Undoes the packing of the constructor: 0x01020304 becomes 1, 2, 3, 4. The address is stored
    // whichever port is chosen, so the next opening finds it in the label's page.
    m_page.NetPrintIp1 = static_cast<int>((settings.ip >> 24) & 0xFF);
    m_page.NetPrintIp2 = static_cast<int>((settings.ip >> 16) & 0xFF);
    m_page.NetPrintIp3 = static_cast<int>((settings.ip >> 8) & 0xFF);
    m_page.NetPrintIp4 = static_cast<int>(settings.ip & 0xFF);
    m_page.NetPrintPort = settings.tcpPort;

    // Must come before the assignments below, after which the request and the copies would be
    // equal.
    m_request.changed = !SameBytes(m_request.settings, settings) || !SameBytes(m_request.page, m_page);
    m_request.settings = settings;
    m_request.page = m_page;
    m_request.connections = m_connections;
    m_request.advancedChanged = m_advancedChanged != 0;
    return true;
}

// Marks the close as a self-test, so that RunPrintDialog can tell it from a print; both end as
// Accepted.
void CDlgPrint::OnSelfTest()
{
    m_selfTest = 1;
    m_toFile = 0;
    // Only the connection goes back: the self-test page is printed over it.
    PrintSettingsBlock& target = m_request.settings;
    target.portKind = m_settings.portKind;
    std::memcpy(target.usbDevicePath, m_settings.usbDevicePath, sizeof target.usbDevicePath);
    target.ip = m_settings.ip;
    target.tcpPort = m_settings.tcpPort;
    target.comPort = m_settings.comPort;
    target.baudRate = m_settings.baudRate;
    target.parity = m_settings.parity;
    target.parityPad = 0;
    // Named with its class to go past the host's accept: the count checks are not run, and a start
    // row of 0 does not hold up a self-test.
    QDialog::accept();
}

// Two dialogs in a row have to be accepted. Leaving either one returns before the flag, the sensor
// mode and the scan check are set.
void CDlgPrint::OnAdvancedSettings()
{
    CDlgOutPaperPassWord lock(this);
    if (lock.exec() != QDialog::Accepted)
        return;
    CAdvancedSetting advanced(this);
    advanced.SetOwnerData(&m_settings);
    advanced.Init();
    if (advanced.exec() != QDialog::Accepted)
        return;
    // Set on confirmation, even if no value differs. Through advancedChanged it makes
    // RunPrintCommand queue the sensor mode for the work area's next job.
    m_advancedChanged = 1;
    m_settings.outPaperSensor = advanced.SensorMode();
    // Each confirmation replaces the earlier choice. StoreSettings heeds it in label mode when not
    // printing to a file, where it goes before the feedback box.
    m_scanCheck = advanced.BarcodeDetection() == 1 ? 1 : 0;
}

namespace pellanor {

// Blocks until the dialog closes. Any close other than Accepted, such as Escape, counts as Cancel.
PrintDialogAnswer RunPrintDialog(PrintDialogRequest& request)
{
    CDlgPrint dialog(request, request.parent);
    if (dialog.exec() != QDialog::Accepted)
        return PrintDialogAnswer::Cancel;
    return dialog.IsSelfTestPage() ? PrintDialogAnswer::SelfTest : PrintDialogAnswer::Print;
}

} // namespace pellanor
