// Start-up and shut-down of the program.
#include "common/app_folder.h"
#include "model/ui_prompts.h"
#include "platform/assocra/assocra.h"
#include "platform/vocabra/vocabra.h"
#include "printing/job/portlinq_binding.h"
#include "printing/job/portlinq_failures.h"
#include "config/config_store.h"
#include "app/first_startup_dlg.h"
#include "app/main_frame.h"
#include "app/program_icons.h"
#include "app/signal_close.h"
#include "app/skelvane_app.h"

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>
#include <QTimer>

#include <utility>

namespace pellanor {

namespace {

// The file named on the command line: the first argument that is no option.
QString ArgumentFile(const QStringList& arguments)
{
    for (const QString& argument : arguments) {
        if (!argument.startsWith(u'-'))
            return QFileInfo(argument).absoluteFilePath();
    }
    return {};
}

} // namespace

void ShowPortlinqFailure(const PortlinqFailure& failure)
{
    auto* box = new QMessageBox(QMessageBox::Warning, failure.title,
        failure.text.trimmed() + QLatin1Char('\n') + failure.port, QMessageBox::Ok);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::ApplicationModal);
    box->show();
}

QString LanguageForLocale(const QLocale& locale)
{
    return locale.language() == QLocale::Chinese && locale.territory() == QLocale::China ? QStringLiteral("Chinese")
                                                                                         : QStringLiteral("English");
}

int GetOsVersionCode(int platformId, int major, int minor)
{
    int code = 0;
    if (platformId == 1)
        code = minor < 10 ? 1 : minor == 10 ? 2 : 3;
    else if (platformId == 2) {
        if (major == 3)
            code = 4;
        else if (major == 4)
            code = 5;
        else if (major == 5)
            code = minor == 0 ? 6 : minor == 1 ? 7 : minor == 2 ? 12 : 0;
    } else if (platformId == 3)
        code = 8;
    else
        code = 9;
    struct Later {
        int major, minor, code;
    };
    for (const Later& row :
        { Later { 6, 0, 10 }, Later { 6, 1, 11 }, Later { 6, 2, 13 }, Later { 6, 3, 14 }, Later { 10, 0, 15 } }) {
        if (major == row.major && minor == row.minor)
            code = row.code;
    }
    return code;
}

int GetOsVersionCode()
{
    return GetOsVersionCode(2, 10, 0);
}

CSkelvaneApp::StartResult CSkelvaneApp::InitInstance(const QStringList& arguments)
{
    // A second start ends at once, without a window or a message, and
    // leaves the settings to the program that runs.
    if (!m_instanceLock.TryLock(SingleInstanceLockPath()))
        return StartResult::Failed;

    // The store reports a failed write once per session, from whatever
    // setter failed: the message does not wait there.
    Cfg_SetWriteFailureReport([](const QString& path, const QString& reason) {
        Prompts().ShowNotice(Lang_Text(92200).arg(path, reason), nullptr);
    });
    Cfg_Open(QStringLiteral("Qvz"), Cfg_DefaultFilePath());
    m_configOpen = true;

    QString language;
    if (GetOsVersionCode() > 10) {
        language = LanguageForLocale(QLocale::system());
        Lang_LoadLanguage(language);
        InstallQtTranslations(language);
    }

    RegisterFileTypes();

    if (m_programFolder.isEmpty())
        m_programFolder = QCoreApplication::applicationDirPath();
    LoadPortlinq(m_programFolder, [](const QString& message) { Prompts().ShowMessage(message); });
    BindPortlinqFailures(&ShowPortlinqFailure);

    CMainFrame* frame = CreateMainFrame(language);
    frame->ShowMaximizedAtStart();
    CloseOnTerminationSignals(frame);
    EndOnCloseBoxDuringLongWork(frame);
    // The desktop's caches are brought up to date once the window is up.
    QTimer::singleShot(0, this, &CSkelvaneApp::StartCacheTools);

    LoadSystemFonts();
    LoadBitmapFonts();
    FillFontNameCombo(1);
    FillSizeCombo(0, 24, 8);

    m_usbWatchStarted = frame->StartUsbWatch();
    return OpenFirstDocument(arguments);
}

CSkelvaneApp::StartResult CSkelvaneApp::OpenFirstDocument(const QStringList& arguments)
{
    const QString argumentFile = ArgumentFile(arguments);
    if (!argumentFile.isEmpty()) {
        OpenLabelFile(argumentFile, 0);
        return StartResult::Run;
    }
    QStringList lastFiles;
    Cfg_GetLastOpenFile(&lastFiles);
    if (!lastFiles.isEmpty() && !lastFiles.first().isEmpty()) {
        // Forgotten while it opens: the open records it again once it has
        // opened. A start ended while the file was opening (one that takes
        // too long, or breaks the program) does not open it again.
        Cfg_SetLastOpenFile(QString());
        OpenLabelFile(lastFiles.first(), 0);
        return StartResult::Run;
    }
    switch (RunFirstStartDialog()) {
    case 1: OnCreateLabel(); break;
    case 2: OnOpenLabel(); break;
    case 3: OnCreateTemplate(); break;
    default: return StartResult::Quit;
    }
    RefreshCommandStates();
    return StartResult::Run;
}

int CSkelvaneApp::RunFirstStartDialog()
{
    if (m_firstStartRunner)
        return m_firstStartRunner();
    CDlgFirstStartup dialog(nullptr);
    return dialog.exec() == QDialog::Accepted ? dialog.GetChoice() : -1;
}

void CSkelvaneApp::RegisterFileTypes()
{
    // The icon goes beside the settings, where the desktop entry can name it.
    const QString program = QCoreApplication::applicationFilePath();
    const QString iconPath = ProgramDataFile(QStringLiteral("pellanor.png"));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    ProgramIcon(128).save(&buffer, "PNG");
    QFile stored(iconPath);
    if (!stored.open(QIODevice::ReadOnly) || stored.readAll() != png)
        WriteFileAtomically(iconPath, png);
    const QString iconReference = iconPath + QStringLiteral(",1");
    // The cache tools take a while; the window does not wait for them.
    Reg_SetCacheToolRunner([this](const QString& tool, const QStringList& arguments) {
        m_cacheTools.append(QStringList { tool } + arguments);
    });
    for (const QString& extension : { QStringLiteral(".PVB"), QStringLiteral(".PVX") })
        Reg_DDERegister(extension, program, QStringLiteral("PellanorFile"), iconReference, QString());
    Reg_SetCacheToolRunner({});
}

void CSkelvaneApp::StartCacheTools()
{
    // Detached: they finish on their own, even when the program ends first.
    for (const QStringList& command : std::exchange(m_cacheTools, {})) {
        QProcess tool;
        tool.setProgram(command.first());
        tool.setArguments(command.mid(1));
        tool.setStandardOutputFile(QProcess::nullDevice());
        tool.startDetached();
    }
}

int CSkelvaneApp::ExitInstance()
{
    // A start that ended before its event loop ran still refreshes the caches.
    StartCacheTools();
    if (m_usbWatchStarted && m_frame)
        m_frame->EndUsbWatch();
    m_usbWatchStarted = false;
    if (m_configOpen)
        Cfg_Close();
    m_configOpen = false;
    m_instanceLock.Unlock();
    return 0;
}

} // namespace pellanor
