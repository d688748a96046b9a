/*
 * Leads tree clicks, list double-clicks, typed text and the buttons to one of two ends: ShowScan,
 * which shows a folder, or OnBrowseFileOpen, which emits openRequested. ShowScan sets
 * m_shownFolder, and names are appended to that text directly, so it has to end in '/'. The
 * extension filter is kept in m_filter and used by each scan until the type box changes it. What
 * is typed into the folder field takes effect only when Open is pressed.
 */
#include "app/open_label/dlg_sel_label_file.h"

#include "app/open_label/browse_scan.h"
#include "app/open_label/browser_panes.h"
#include "app/open_label/path_ini.h"

#include "platform/vocabra/vocabra.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSplitter>

namespace {

constexpr int kCaption = 45001;
constexpr int kFileNameCaption = 45002;
constexpr int kFileTypeCaption = 45003;
constexpr int kFolderCaption = 45004;
constexpr int kLabelFilesCaption = 45005;
constexpr int kAllFilesCaption = 45006;
constexpr int kOpenCaption = 10010;
constexpr int kCloseCaption = 10012;
constexpr int kSplitterHandle = 5;

template <class Control>
Control* Named(Control* control, int id)
{
    control->setObjectName(QStringLiteral("idc_%1").arg(id));
    return control;
}

} // namespace

CDlgSelLabelFile::CDlgSelLabelFile(QWidget* parent, const QString& dataFolder, const QStringList& roots)
    : QWidget(parent), m_dataFolder(dataFolder)
{
    setWindowTitle(Lang_Text(kCaption));
    m_splitter = Named(new QSplitter(Qt::Horizontal, this), 1235);
    m_splitter->setHandleWidth(kSplitterHandle);
    m_splitter->setChildrenCollapsible(false);
    m_pathList = new CChildFormPathList(m_splitter, roots.isEmpty() ? MountedVolumeRoots() : roots);
    m_fileList = new CChildFormFileList(m_splitter);
    m_preview = new CChildFormPreview(m_splitter);
    m_splitter->setStretchFactor(0, 1);
    m_splitter->setStretchFactor(1, 2);
    m_splitter->setStretchFactor(2, 1);
    m_splitter->setSizes({ 250, 500, 250 });
    // Needs the splitter, which it places in the grid, and must precede the first OnBrowseFolder
    // below, because ShowScan writes to the folder field created there.
    BuildControls();

    connect(m_pathList, &CChildFormPathList::folderChosen, this,
        [this](const QString& folder) { OnBrowseFolder(folder, QString()); });
    connect(m_fileList, &CChildFormFileList::folderOpened, this,
        [this](const QString& name) { OnBrowseFolder(QString(), name); });
    connect(m_fileList, &CChildFormFileList::fileSelected, this, &CDlgSelLabelFile::OnBrowseFileSelected);
    connect(m_fileList, &CChildFormFileList::fileOpenRequested, this, &CDlgSelLabelFile::OnBrowseFileOpen);

    OnBrowseFolder(ReadStartFolder(m_dataFolder), QString());
}

void CDlgSelLabelFile::BuildControls()
{
    auto* grid = new QGridLayout(this);
    grid->addWidget(Named(new QLabel(Lang_Text(kFolderCaption), this), 1229), 0, 0);
    m_folderEdit = Named(new QLineEdit(this), 1024);
    grid->addWidget(m_folderEdit, 0, 1);
    m_back = Named(new QPushButton(QStringLiteral("back"), this), 1264);
    // Back and Close give up auto-default so that Enter stays with Open even while one of them has
    // the focus.
    m_back->setAutoDefault(false);
    grid->addWidget(m_back, 0, 2);
    grid->addWidget(m_splitter, 1, 0, 1, 3);
    grid->setRowStretch(1, 1);
    grid->setColumnStretch(1, 1);

    grid->addWidget(Named(new QLabel(Lang_Text(kFileNameCaption), this), 1231), 2, 0);
    m_nameEdit = Named(new QLineEdit(this), 1233);
    grid->addWidget(m_nameEdit, 2, 1);
    m_open = Named(new QPushButton(Lang_Text(kOpenCaption), this), 1237);
    m_open->setDefault(true);
    grid->addWidget(m_open, 2, 2);

    grid->addWidget(Named(new QLabel(Lang_Text(kFileTypeCaption), this), 1232), 3, 0);
    m_types = Named(new QComboBox(this), 1030);
    const QString labelFiles = Lang_Text(kLabelFilesCaption);
    // The item data is the filter OnTypeChange hands to the scan; the caption is for display only.
    // The third entry's empty data lets all files through.
    m_types->addItem(QStringLiteral("%1  *.PVX").arg(labelFiles), QStringLiteral(".pvx"));
    m_types->addItem(QStringLiteral("%1  *.PVB").arg(labelFiles), QStringLiteral(".pvb"));
    m_types->addItem(QStringLiteral("%1  *.*").arg(Lang_Text(kAllFilesCaption)), QString());
    m_types->setCurrentIndex(2);
    grid->addWidget(m_types, 3, 1);
    m_close = Named(new QPushButton(Lang_Text(kCloseCaption), this), 1238);
    m_close->setAutoDefault(false);
    grid->addWidget(m_close, 3, 2);

    connect(m_back, &QPushButton::clicked, this, &CDlgSelLabelFile::OnBack);
    connect(m_open, &QPushButton::clicked, this, &CDlgSelLabelFile::OnOpen);
    connect(m_close, &QPushButton::clicked, this, &CDlgSelLabelFile::closeRequested);
    // Connected after the box is filled: adding the first item and choosing index 2 both change
    // the index and would otherwise start scans during construction.
    connect(m_types, &QComboBox::currentIndexChanged, this, &CDlgSelLabelFile::OnTypeChange);
}

QString CDlgSelLabelFile::CurrentFolder() const
{
    return m_shownFolder;
}

// With "/data/labels/" shown, "a.pvx" becomes "/data/labels/a.pvx", while "/data/x/../b.pvx"
// becomes "/data/b.pvx". cleanPath also drops a final '/', which OnBrowseFolder puts back for
// folders.
QString CDlgSelLabelFile::TypedPath(const QString& typed) const
{
    return QDir::isAbsolutePath(typed) ? QDir::cleanPath(typed) : CurrentFolder() + typed;
}

// One scan feeds both panes. The folder is kept apart from the field's text, so half-typed input
// never changes what CurrentFolder returns.
void CDlgSelLabelFile::ShowScan(const QString& folder, bool fillTree)
{
    m_shownFolder = folder;
    m_folderEdit->setText(folder);
    BrowseEntryList entries;
    ScanFolder(folder, entries, m_filter);
    if (fillTree)
        m_pathList->FillTree(folder, entries);
    m_fileList->FillList(entries);
}

// A non-empty folder wins and is taken as a full path; otherwise relative is appended to the shown
// folder.
void CDlgSelLabelFile::OnBrowseFolder(const QString& folder, const QString& relative)
{
    if (!folder.isEmpty()) {
        ShowScan(WithFinalSlash(folder), true);
        return;
    }
    // A folder opened in the file list: the tree keeps its items.
    m_pathList->SelectRoot();
    ShowScan(WithFinalSlash(CurrentFolder() + relative), false);
}

void CDlgSelLabelFile::OnBrowseFileSelected(const QString& name)
{
    m_preview->ShowFile(CurrentFolder() + name);
    m_nameEdit->setText(name);
}

void CDlgSelLabelFile::OnBrowseFileOpen()
{
    // The name field is editable: a name typed over the clicked one counts,
    // and a full path typed there is taken as it is.
    const QString path = TypedPath(m_nameEdit->text());
    // QFileInfo::path() gives the folder without its final '/', so that is added again. The folder
    // is stored before the signal, because the receiver ends the dialog.
    WriteRememberedFolder(WithFinalSlash(QFileInfo(path).path()), m_dataFolder);
    emit openRequested(path, false);
}

void CDlgSelLabelFile::OnTypeChange()
{
    m_filter = m_types->currentData().toString();
    ShowScan(CurrentFolder(), true);
}

bool CDlgSelLabelFile::ShowTypedFolder()
{
    const QString typedFolder = WithFinalSlash(m_folderEdit->text().trimmed());
    // ShowScan writes the shown folder into this field, so a difference means the user edited it.
    // "/data/labels" typed over "/data/labels/" counts as unchanged, thanks to WithFinalSlash.
    if (!typedFolder.isEmpty() && typedFolder != m_shownFolder) {
        OnBrowseFolder(TypedPath(typedFolder), QString());
        return true;
    }
    const QString typedName = m_nameEdit->text().trimmed();
    if (typedName.isEmpty() || !QFileInfo(TypedPath(typedName)).isDir())
        return false;
    // Cleared so that the next press of Open does not look for the same name inside the folder
    // just entered. typedName is a copy and keeps its text.
    m_nameEdit->clear();
    OnBrowseFolder(TypedPath(typedName), QString());
    return true;
}

// A typed folder comes first and uses up the press. After that a selected folder is entered, and a
// selected file comes back through fileOpenRequested to OnBrowseFileOpen, which reads the name
// field. With neither a selection nor a name, nothing happens.
void CDlgSelLabelFile::OnOpen()
{
    if (ShowTypedFolder())
        return;
    // A name typed without picking an item opens that name.
    if (m_fileList->List()->selectedItems().isEmpty()) {
        if (!m_nameEdit->text().isEmpty())
            OnBrowseFileOpen();
        return;
    }
    m_fileList->OpenSelectedItem();
}

// The tree is filled too, but that has an effect only if it already has an item for the parent
// folder.
void CDlgSelLabelFile::OnBack()
{
    ShowScan(ParentFolder(CurrentFolder()), true);
}
