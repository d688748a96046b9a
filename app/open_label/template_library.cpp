/*
 * Offers the label files under a root folder as thumbnails. Choosing a folder in the tree runs
 * LoadFolder, which scans and reads it through LoadTemplateEntries, keeps the entries and hands
 * the same list to the thumbnail control. That control knows entries by id, so a double click or
 * the Open button comes back as an id, which OpenEntry turns into a path to report.
 */
#include "app/open_label/template_library.h"

#include "app/open_label/browse_scan.h"
#include "app/open_label/label_preview.h"
#include "app/open_label/thumbnail_static.h"

#include "common/app_folder.h"
#include "platform/vocabra/vocabra.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTreeWidget>

namespace {

constexpr int kOpenTemplateCaption = 33005;
constexpr int kCloseLibraryCaption = 33006;
constexpr int kTreeWidth = 200;

// Names the control after its number, as in "idc_1254", and returns it so that it can be used
// inside the initializer list.
template <class Control>
Control* WithControlId(Control* control, int id)
{
    control->setObjectName(QStringLiteral("idc_%1").arg(id));
    return control;
}

} // namespace

std::vector<TemplateEntry> LoadTemplateEntries(const QString& folder)
{
    BrowseEntryList files;
    ScanFiles(folder, files, QStringLiteral(".pvb"));
    std::vector<TemplateEntry> entries;
    entries.reserve(files.size());
    for (const BrowseEntry& file : files) {
        TemplateEntry entry;
        // The scanned path is simply appended, so folder must already end in '/'.
        entry.path = folder + file.path;
        QFile in(entry.path);
        if (!in.open(QIODevice::ReadOnly))
            continue;
        std::optional<PreviewChunk> chunk = ReadPreviewChunk(in);
        if (!chunk)
            continue;
        // Taken from the accepted entries, not from the scan. If the second of three files is
        // skipped, the third gets id 1 and still matches its index.
        entry.id = int(entries.size());
        entry.picture = std::move(chunk->jpeg);
        entry.name = file.path;
        entry.sizeText = QStringLiteral("%1 * %2").arg(chunk->width).arg(chunk->height);
        entries.push_back(std::move(entry));
    }
    return entries;
}

QString DefaultTemplateRoot()
{
    // The data folder's own templates win; an installed program whose folder
    // is not writable keeps its templates beside itself.
    const QString data = pellanor::ProgramDataFolder() + QStringLiteral("/Template/");
    const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/Template/");
    // The program's folder is chosen only when it exists and the data folder's does not. With
    // neither present the data folder is returned.
    return QDir(data).exists() || !QDir(program).exists() ? data : program;
}

CChildDlgLoadSysLabel::CChildDlgLoadSysLabel(QWidget* parent, const QString& root)
    : QWidget(parent),
      m_root(WithFinalSlash(root)),
      m_tree(WithControlId(new QTreeWidget(this), 1254)),
      m_thumbnails(WithControlId(new CThumbnailStatic(this), 1255)),
      m_open(WithControlId(new QPushButton(Lang_Text(kOpenTemplateCaption), this), 1256)),
      m_close(WithControlId(new QPushButton(Lang_Text(kCloseLibraryCaption), this), 1158))
{
    m_tree->setHeaderHidden(true);
    m_tree->setRootIsDecorated(false);
    m_tree->setFixedWidth(kTreeWidth);
    // Inside a dialog, push buttons are auto-default and Enter could press one of them.
    m_open->setAutoDefault(false);
    m_close->setAutoDefault(false);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_open);
    buttons->addWidget(m_close);
    auto* grid = new QGridLayout(this);
    grid->addWidget(m_tree, 0, 0, 2, 1);
    grid->addWidget(m_thumbnails, 0, 1);
    grid->addLayout(buttons, 1, 1);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(0, 1);

    BrowseEntryList folders;
    ScanSubfolders(m_root, folders);
    // Giving the tree as parent both appends the item and makes the tree its owner.
    for (const BrowseEntry& folder : folders)
        new QTreeWidgetItem(m_tree, QStringList { folder.path });

    connect(m_tree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        // The current item may be null, for example when the tree is emptied.
        if (item)
            LoadFolder(item->text(0));
    });
    connect(m_thumbnails, &CThumbnailStatic::itemDoubleClicked, this, &CChildDlgLoadSysLabel::OpenEntry);
    connect(m_open, &QPushButton::clicked, this, &CChildDlgLoadSysLabel::OnOpen);
    connect(m_close, &QPushButton::clicked, this, &CChildDlgLoadSysLabel::closeRequested);

    if (!folders.empty()) {
        // The tree marks the folder shown without loading it twice.
        const QSignalBlocker quiet(m_tree);
        // Items were added in scan order, so item 0 is folders.front(). The blocker ends with this
        // block, and later changes load through the signal again.
        m_tree->setCurrentItem(m_tree->topLevelItem(0));
        LoadFolder(folders.front().path);
    }
}

void CChildDlgLoadSysLabel::LoadFolder(const QString& name)
{
    // Both lists are replaced together; ids from the thumbnails are looked up in m_entries and
    // must belong to the same folder.
    m_entries = LoadTemplateEntries(m_root + name + u'/');
    m_thumbnails->LoadItems(m_entries);
}

void CChildDlgLoadSysLabel::OpenEntry(int id)
{
    for (const TemplateEntry& entry : m_entries) {
        if (entry.id == id) {
            emit openRequested(entry.path, true);
            return;
        }
    }
}

void CChildDlgLoadSysLabel::OnOpen()
{
    // With nothing selected the control's id is -1. Entry ids start at 0, so the search finds
    // nothing and no signal is sent.
    OpenEntry(m_thumbnails->GetSelectedId());
}
