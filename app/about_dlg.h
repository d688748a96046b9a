#pragma once
// The About box with the run-mode choice, and the help and video commands.
#include <QDialog>
#include <QString>

class QComboBox;

namespace pellanor {

class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    explicit CAboutDlg(QWidget* parent = nullptr);

    // "VER:" and the build stamp.
    static QString VersionText();

private:
    void OnRunModeChanged(int index);

    QComboBox* m_runMode = nullptr;
};

// The help pages in the program's folder (Help/index.html); a missing file
// or one the desktop cannot open is reported.
void OpenHelpFile(const QString& programFolder);
// The video page at the address in the settings; only an absolute http or
// https address with a host is opened, anything else is reported.
void OpenVideoPage();
// True for an address the video command may open.
bool IsOpenableWebAddress(const QString& text);

} // namespace pellanor
