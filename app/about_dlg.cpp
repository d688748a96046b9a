/*
 * Shows the About box, whose run-mode choice is written to the configuration as soon as it
 * changes, and opens the local help page and the video page through the desktop. The dialog reads
 * the stored mode once, while it is built, and afterwards only writes it. The two open commands
 * check their target first and report a missing, refused or unopenable one as a message, so they
 * return nothing to the caller.
 */
#include "app/about_dlg.h"

#include "model/ui_prompts.h"
#include "platform/vocabra/vocabra.h"
#include "config/config_store.h"
#include "app/main_frame.h"

#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QStyle>
#include <QUrl>

namespace pellanor {

namespace {

// The first three texts are filled in with arg(), so their table entries need a %1 for the path or
// address.
constexpr int kTextHelpMissing = 92001;
constexpr int kTextCannotOpen = 92002;
constexpr int kTextBadVideoAddress = 92003;
constexpr int kTextAboutLine = 92004;

QLabel* NamedLabel(QWidget* parent, int id, const QString& text)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QStringLiteral("idc_%1").arg(id));
    return label;
}

} // namespace

QString CAboutDlg::VersionText()
{
    return QStringLiteral("VER:") + QStringLiteral(PELLANOR_BUILD_STAMP);
}

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(Lang_Text(45020));
    setMinimumWidth(400);
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(18, 16, 18, 14);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(12);
    auto* icon = new QLabel(this);
    icon->setPixmap(QApplication::style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32));
    grid->addWidget(icon, 0, 0, 2, 1, Qt::AlignTop);
    grid->addWidget(new QLabel(QStringLiteral("Pellanor"), this), 0, 1);
    grid->addWidget(NamedLabel(this, 1210, VersionText()), 0, 2, 1, 2);
    QLabel* version = NamedLabel(this, 1244, Lang_Text(45019));
    version->setVisible(false);
    grid->addWidget(version, 0, 4);
    grid->addWidget(new QLabel(Lang_Text(kTextAboutLine), this), 1, 1, 1, 3);
    grid->addWidget(NamedLabel(this, 1245, QString()), 1, 4);
    grid->addWidget(NamedLabel(this, 1281, Lang_Text(45023)), 2, 0, 1, 1);
    m_runMode = new QComboBox(this);
    m_runMode->setObjectName(QStringLiteral("idc_1030"));
    // The row number is the stored value, 0 or 1, so the order of these two rows must stay.
    m_runMode->addItem(Lang_Text(45021));
    m_runMode->addItem(Lang_Text(45022));
    // A stored value other than 0 or 1 shows no selection.
    const int stored = Cfg_GetRunMode();
    m_runMode->setCurrentIndex(stored == 0 || stored == 1 ? stored : -1);
    grid->addWidget(m_runMode, 2, 1, 1, 2);
    auto* ok = new QPushButton(Lang_Text(10010), this);
    ok->setObjectName(QStringLiteral("idc_1"));
    ok->setDefault(true);
    grid->addWidget(ok, 2, 3, 1, 2, Qt::AlignRight);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    // Connected last: adding the first row to an empty box selects it, and an earlier connection
    // would store 0 over the saved mode each time the dialog opens.
    connect(m_runMode, &QComboBox::currentIndexChanged, this, &CAboutDlg::OnRunModeChanged);
}

// An index of -1 means no selection and leaves the stored mode as it is.
void CAboutDlg::OnRunModeChanged(int index)
{
    // Stored at once, whatever closes the dialog afterwards.
    if (index >= 0)
        Cfg_SetRunMode(index);
}

void OpenHelpFile(const QString& programFolder)
{
    const QString path = QDir(programFolder).filePath(QStringLiteral("Help/index.html"));
    if (!QFileInfo(path).isFile()) {
        Prompts().ShowMessage(Lang_Text(kTextHelpMissing).arg(QDir::toNativeSeparators(path)));
        return;
    }
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
        Prompts().ShowMessage(Lang_Text(kTextCannotOpen).arg(QDir::toNativeSeparators(path)));
}

bool IsOpenableWebAddress(const QString& text)
{
    // Strict parsing refuses malformed text instead of repairing it. A text without a scheme is
    // relative and fails, and so does one with the file scheme.
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.isRelative() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        && !url.host().isEmpty();
}

void OpenVideoPage()
{
    const QString address = QSettings(MainWindowSettingsOrganization(), QStringLiteral("Pellanor"))
                                .value(QStringLiteral("VideoAddress"))
                                .toString();
    if (!IsOpenableWebAddress(address)) {
        Prompts().ShowMessage(Lang_Text(kTextBadVideoAddress).arg(address));
        return;
    }
    // Trimmed as in the check, so the text that was checked is the text opened.
    if (!QDesktopServices::openUrl(QUrl(address.trimmed(), QUrl::StrictMode)))
        Prompts().ShowMessage(Lang_Text(kTextCannotOpen).arg(address));
}

} // namespace pellanor
