#pragma once
// CDlgPrint: the print dialog. Three tabs (the print settings with the
// connection, the printer parameters, sending a file), the print buttons,
// the printer's self-test page and the advanced settings behind the lock.
// It works on copies of the request's settings and page and writes them back
// into the request only when printing is confirmed and every check passed.
#include "print_dialogs/port_pages.h"
#include "print_dialogs/print_dialog_hook.h"
#include "print_dialogs/printer_para_page.h"
#include "widgets/controls/property_host.h"

class CDlgChildPrintSendfile;
class CSpinEditEx;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QTabWidget;

// The print settings page: counts, print mode, compression, feedback, the
// database start row and the connection on its own three tabs.
class CDlgChildPrint : public CPropertyPage {
    Q_OBJECT
public:
    explicit CDlgChildPrint(QWidget* parent = nullptr);

    // Set before Init: the settings and page copy the page edits, and whether
    // the label's work area shows more than one label.
    void SetSettings(pellanor::PrintSettingsBlock* settings) { m_settings = settings; }
    void SetPageAttrib(pellanor::PageAttribBlock* page) { m_page = page; }
    void SetMultiLabel(bool multiLabel) { m_multiLabel = multiLabel; }
    void Init();

    // The longest label of the printer chosen on the USB page, -1 for none.
    int GetUsbMaxLength() const;

    CSpinEditEx* Copies() const { return m_copies; }
    CSpinEditEx* LabelCount() const { return m_labelCount; }
    CSpinEditEx* StartRow() const { return m_startRow; }
    QComboBox* PrintModeList() const { return m_printMode; }
    QCheckBox* Compressed() const { return m_compressed; }
    QCheckBox* Feedback() const { return m_feedback; }
    QCheckBox* SaveLabelCount() const { return m_saveLabelCount; }
    QCheckBox* SaveCopies() const { return m_saveCopies; }
    QTabWidget* PortTabs() const { return m_portTabs; }
    CDlgChildUsbPrint* UsbPage() const { return m_usb; }
    CDlgChildNetPrint* NetPage() const { return m_net; }
    CDlgChildComPrint* ComPage() const { return m_com; }

private:
    void OnPortTab(int index);
    void OnPrintMode(int index);
    void OnSpin(int id, int step);

    pellanor::PrintSettingsBlock* m_settings = nullptr;
    pellanor::PageAttribBlock* m_page = nullptr;
    bool m_multiLabel = false;
    PrintSettingsPortHost m_portHost;
    CSpinEditEx* m_copies;
    CSpinEditEx* m_labelCount;
    CSpinEditEx* m_startRow;
    QComboBox* m_printMode;
    QComboBox* m_direction;
    QLabel* m_directionCaption;
    QCheckBox* m_compressed;
    QCheckBox* m_feedback;
    QCheckBox* m_scanCheck;
    QCheckBox* m_saveLabelCount;
    QCheckBox* m_saveCopies;
    QTabWidget* m_portTabs;
    CDlgChildUsbPrint* m_usb;
    CDlgChildNetPrint* m_net;
    CDlgChildComPrint* m_com;
};

class CDlgPrint : public CPropertyHost, public PageAttribHost {
    Q_OBJECT
public:
    // The dialog over request, which it reads now and writes on Print.
    explicit CDlgPrint(pellanor::PrintDialogRequest& request, QWidget* parent = nullptr);

    pellanor::PageAttribBlock* GetPageAttrib() override { return &m_page; }
    void OnCutterListChanged(const DbConnectionList& list) override;
    // The database connections as the dialog holds them now.
    DbConnectionList GetAdoAccessorList() const { return m_connections; }
    // 1 when the dialog was closed by its self-test button.
    int IsSelfTestPage() const { return m_selfTest; }
    int IsAdvancedChanged() const { return m_advancedChanged; }
    int IsScanCheck() const { return m_scanCheck; }

    // The store step of the print buttons: checks the start row and the
    // variable-data rule, then stores the counts, kinds and connection into
    // the request. False (with the message shown) keeps the dialog open and
    // the request as it was.
    bool StoreSettings();
    // The lock, then the advanced settings.
    void OnAdvancedSettings();

    // The working copies the pages edit.
    const pellanor::PrintSettingsBlock& Settings() const { return m_settings; }
    CDlgChildPrint* PrintPage() const { return m_print; }
    CDlgChildPrinterPara* PrinterPage() const { return m_printer; }
    CDlgChildPrintSendfile* SendFilePage() const { return m_sendFile; }
    QPushButton* SyncPrintButton() const { return m_syncPrint; }
    QPushButton* PrintToFileButton() const { return m_toFileButton; }
    QPushButton* SelfTestButton() const { return m_selfTestButton; }
    QPushButton* AdvancedButton() const { return m_advancedButton; }

protected:
    bool OnOK() override;

private:
    void Print(int buttonKind);
    void OnSelfTest();
    bool HasVariableData() const;

    pellanor::PrintDialogRequest& m_request;
    pellanor::PrintSettingsBlock m_settings;
    pellanor::PageAttribBlock m_page;
    DbConnectionList m_connections;
    CDlgChildPrint* m_print;
    CDlgChildPrinterPara* m_printer;
    CDlgChildPrintSendfile* m_sendFile;
    QPushButton* m_syncPrint;
    QPushButton* m_toFileButton;
    QPushButton* m_selfTestButton;
    QPushButton* m_advancedButton;
    int m_buttonKind = pellanor::PRINT_NO_FEEDBACK;
    int m_selfTest = 0;
    int m_toFile = 0;
    int m_scanCheck = 0;
    int m_advancedChanged = 0;
};

namespace pellanor {

// Runs the print dialog over request. On Print the request holds what the
// user chose; on SelfTest only its connection fields changed; on Cancel
// nothing did.
PrintDialogAnswer RunPrintDialog(PrintDialogRequest& request);

} // namespace pellanor
