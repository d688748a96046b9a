#pragma once
// The application object: the command handlers behind the menus, toolbars
// and Ctrl keys, the enable state of every command, and the services the
// design surface and the property dialogs ask of the shell.
#include "design/design_services.h"
#include "design/dialog_hooks.h"
#include "design/work_area_base.h"
#include "platform/dotglyf/dotglyf.h"
#include "app/single_instance.h"

#include <QLocale>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <vector>

class UsbPrinterArray;

namespace pellanor {

class CMainFrame;
struct PortlinqFailure;

class CSkelvaneApp : public QObject, public DesignServices {
    Q_OBJECT
public:
    CSkelvaneApp();
    ~CSkelvaneApp() override;

    // Start-up, in order: one instance, settings, language, file types,
    // Portlinq, the main window maximised, font lists, the USB watch, then the
    // first document (argument file, else the last opened file, else what the
    // welcome dialog chooses). Run: the event loop runs. Quit: the welcome
    // dialog was left without a choice. Failed: another instance runs.
    // Either way the program then ends with ExitInstance and exit code 0.
    enum class StartResult { Run, Quit, Failed };
    StartResult InitInstance(const QStringList& arguments);
    // Shut-down for what start-up got as far as: the USB watch stopped, the
    // settings closed, the single-instance lock given back. A start that
    // found the program running changes no setting. Returns 0.
    int ExitInstance();
    // The welcome dialog: 1 new label, 2 open, 3 new print template, else -1.
    int RunFirstStartDialog();
    // Tests answer the welcome dialog and choose the folder Portlinq is
    // loaded from (the program's folder by default).
    void SetFirstStartDialogRunner(std::function<int()> runner) { m_firstStartRunner = std::move(runner); }
    void SetProgramFolder(const QString& folder) { m_programFolder = folder; }

    // Font lists. The installed families come from QFontDatabase unless a
    // source is set (tests).
    void SetFontFamilySource(std::function<QStringList()> source) { m_fontFamilySource = std::move(source); }
    void LoadSystemFonts();
    void LoadBitmapFonts();
    void FillFontNameCombo(int withBitmapFonts);
    void FillSizeCombo(int bitmapFont, int fontHeight, int dpi);
    void ShowSizesForFont(int bitmapFont, const QString& name, int dpi) override;
    const BitmapFontInfo* FindBitmapFont(const QString& name) const;
    bool FindPrinterFont(const QString& name, QString* engineName, int* heightDots) const override;
    const std::vector<BitmapFontInfo>& BitmapFonts() const { return m_bitmapFonts; }
    const std::vector<float>& StandardSizes() const { return m_standardSizes; }

    // After every USB printer report: the active work area shows the
    // printers; an RV6318 or RV6319 as the first printer turns an English
    // interface to Chinese while a document window is open.
    void OnUsbPrintersChanged(const UsbPrinterArray& printers);

    // Builds the main window (not shown yet) and installs this object as the
    // design services and the Ctrl-key filter of the running QApplication.
    CMainFrame* CreateMainFrame(const QString& languageName);
    CMainFrame* MainFrame() const { return m_frame; }

    void SetWorkAreaFactory(WorkAreaFactory factory) { m_workAreaFactory = std::move(factory); }
    const WorkAreaFactory& WorkAreas() const { return m_workAreaFactory; }
    ShellDialogHooks& DialogHooks() { return m_hooks; }

    // Runs the command id as its menu item, button or key does.
    void RunCommand(int id);

    // The work area the user is working in, or null.
    CWorkAreaBase* GetActiveWorkArea() const;
    // Opens a label file into the active work area (making one when none is
    // open) after its save question. The labels read whole of a damaged file
    // get a new window's title: they are tied to no file.
    void OpenLabelFile(const QString& path, int mode);

    void OnCreateLabel();
    void OnCreateTemplate();
    void OnOpenLabel();
    void OnAbout();
    void OnHelp();
    void OnVideo();

    // Sets every command's enable and check state from the flags; the
    // document flags follow the active work area.
    void RefreshCommandStates();
    // Another document window became active: Undo and Redo take its state.
    void OnActiveWorkAreaChanged();

    // DesignServices
    void SetCursorPosText(float xMm, float yMm) override;
    void SetPaintTimeText(int milliseconds) override;
    void UpdateFontControls(int enable, const LOGFONTW& font, int dpi) override;
    QString CurrentFontName() const override;
    QString CurrentFontSizeText() const override;
    QStringList GetFontNames() const override;
    void SetSelectionCount(int count) override;
    void SetUndoEnabled(int enabled) override;
    void SetRedoEnabled(int enabled) override;
    QAction* CommandAction(int id) const override;
    void Trace(const char* text) override;

    struct Flags {
        bool document = false; // a work area is active
        bool boldEnabled = false, boldChecked = false;
        bool italicEnabled = false, italicChecked = false;
        bool underlineEnabled = false, underlineChecked = false;
        bool fontNameBox = false, fontSizeBox = false;
        bool multipleSelection = false, undo = false, redo = false;
    };
    const Flags& CommandFlags() const { return m_flags; }
    void SetFontNames(const QStringList& names) { m_fontNames = names; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool RunWorkAreaCommand(int id, CWorkAreaBase& area);
    bool IsEnabled(int id) const;
    StartResult OpenFirstDocument(const QStringList& arguments);
    void RegisterFileTypes();
    // Starts the desktop's cache tools the file types asked for, without
    // waiting for them.
    void StartCacheTools();
    // The title of the next new window of labels or, for a print template,
    // of a template, with its number; each call takes the next number.
    QString TakeNewWindowTitle(bool printTemplate);

    QPointer<CMainFrame> m_frame;
    WorkAreaFactory m_workAreaFactory;
    ShellDialogHooks m_hooks;
    Flags m_flags;
    QStringList m_fontNames;
    int m_nextLabelNumber = 1;
    int m_nextTemplateNumber = 1;

    SingleInstanceLock m_instanceLock;
    bool m_configOpen = false;
    bool m_usbWatchStarted = false;
    // Cache tools (program, arguments) waiting for the main window to be up.
    QList<QStringList> m_cacheTools;
    QString m_programFolder;
    std::function<int()> m_firstStartRunner;
    std::function<QStringList()> m_fontFamilySource;
    std::vector<BitmapFontInfo> m_bitmapFonts;
    std::vector<float> m_standardSizes;
};

// The interface language for a locale: "Chinese" for Chinese as written in
// China, "English" for every other.
QString LanguageForLocale(const QLocale& locale);

// Shows a failure the printer communication library reported, naming its
// port: a box owned by no window (the one that opened the port may close
// meanwhile), over every window, not waiting for its answer.
void ShowPortlinqFailure(const PortlinqFailure& failure);

// The system's version as a code (platform 2 is the NT family); this system
// counts as 10.0 of that family, code 15.
int GetOsVersionCode(int platformId, int major, int minor);
int GetOsVersionCode();

// The installed families as the font-name box lists them: foundry suffixes
// (" [Foundry]") taken off, each name once, descending by UTF-16 code unit.
QStringList SortedFontFamilies(const QStringList& families);
// The face of families a new text starts in: in the Chinese interface a CJK
// sans first; then the interface's own family; then a common plain sans; the
// first of families when none of these is there.
QString DefaultFontFamily(const QStringList& families, const QString& interfaceFamily, bool chinese);

// The sizes a font offers: for a bitmap font of fontHeight dots at dpi, ten
// multiples of its height in points; for any other font, or when the height
// or resolution is not positive, the standard sizes.
std::vector<float> SizesForFont(int bitmapFont, int fontHeight, int dpi, const std::vector<float>& standard);

// The one application object of the program (null before it is made).
CSkelvaneApp* theApp();

} // namespace pellanor
