/*
 * Keeps the meaning of each entry in item data: a tree item carries a full path, a list item a
 * mark beside its bare name. The tree gets its two roots once, in the constructor, and later grows
 * a level at a time as FillTree hangs scan results under the item with the same path. Signal
 * blockers keep these updates from being reported as the user's choice. The list is rebuilt whole
 * on each fill, and the preview holds one decoded image that paintEvent scales to the present
 * size.
 */
#include "app/open_label/browser_panes.h"

#include "app/open_label/label_preview.h"

#include "model/ui_prompts.h"
#include "platform/vocabra/vocabra.h"
#include "app/app_texts.h"

#include <QFile>
#include <QFileIconProvider>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPainter>
#include <QTreeWidget>

namespace {

constexpr int kTreeId = 1228;
constexpr int kListId = 1230;
constexpr int kPreviewId = 1234;
constexpr int kQuickRootCaption = 45008;
constexpr int kComputerRootCaption = 45009;
constexpr int kListIconSize = 48;
constexpr int kListGrid = 100;
const QColor kPreviewBackground(100, 100, 100);

const QString kFolderMark = QStringLiteral("Folder");
const QString kFileMark = QStringLiteral("File");

void FillPane(QWidget* pane, QWidget* control, int id)
{
    control->setObjectName(QStringLiteral("idc_%1").arg(id));
    auto* layout = new QHBoxLayout(pane);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(control);
}

// Constructing the item with its parent appends it there and gives the parent ownership, so
// callers may ignore the returned pointer.
QTreeWidgetItem* AddFolderItem(QTreeWidgetItem* parent, const QString& text, const QString& path, const QIcon& icon)
{
    auto* item = new QTreeWidgetItem(parent, QStringList { text });
    item->setData(0, kFolderPathRole, path);
    item->setIcon(0, icon);
    return item;
}

} // namespace

CChildFormPathList::CChildFormPathList(QWidget* parent, const QStringList& roots)
    : QWidget(parent), m_tree(new QTreeWidget(this))
{
    FillPane(this, m_tree, kTreeId);
    m_tree->setHeaderHidden(true);
    m_tree->setRootIsDecorated(false);
    m_tree->setIconSize(QSize(16, 16));

    const QIcon folderIcon = QFileIconProvider().icon(QFileIconProvider::Folder);
    auto* quickRoot = new QTreeWidgetItem(m_tree, QStringList { Lang_Text(kQuickRootCaption) });
    BrowseEntryList quick;
    GetQuickFolderEntries(quick);
    for (const BrowseEntry& entry : quick)
        AddFolderItem(quickRoot, entry.displayName, entry.path, folderIcon);
    quickRoot->setExpanded(true);

    auto* computerRoot = new QTreeWidgetItem(m_tree, QStringList { Lang_Text(kComputerRootCaption) });
    BrowseEntryList drives;
    GetDriveEntries(drives, roots);
    for (const BrowseEntry& entry : drives)
        AddFolderItem(computerRoot, entry.displayName, entry.path, folderIcon);
    computerRoot->setExpanded(true);
    if (computerRoot->childCount() > 0)
        m_tree->setCurrentItem(computerRoot->child(0));

    // Connected last, so the selection of the first drive above emits no folderChosen and building
    // the pane starts no scan.
    connect(m_tree, &QTreeWidget::currentItemChanged, this, &CChildFormPathList::OnSelChanged);
}

QString CChildFormPathList::ItemPath(const QTreeWidgetItem* item)
{
    return item ? item->data(0, kFolderPathRole).toString() : QString();
}

void CChildFormPathList::OnSelChanged()
{
    const QString path = ItemPath(m_tree->currentItem());
    if (!path.isEmpty())
        emit folderChosen(path);
}

// With a root current, a later click on the folder that was current before counts as a change
// again and emits folderChosen; without this step that click would do nothing.
void CChildFormPathList::SelectRoot()
{
    if (m_tree->topLevelItemCount() > 0) {
        const QSignalBlocker quiet(m_tree);
        m_tree->setCurrentItem(m_tree->topLevelItem(0));
    }
}

QTreeWidgetItem* CChildFormPathList::FindFolderItem(const QString& folder) const
{
    if (folder.isEmpty())
        return nullptr;
    // One folder can be in the tree twice, say as a quick folder and below a drive. Trying the
    // current item first puts the results under the one the user clicked; otherwise the first
    // match from the top gets them.
    QTreeWidgetItem* current = m_tree->currentItem();
    if (ItemPath(current) == folder)
        return current;
    for (QTreeWidgetItemIterator it(m_tree); *it; ++it)
        if (ItemPath(*it) == folder)
            return *it;
    return nullptr;
}

void CChildFormPathList::FillTree(const QString& folder, const BrowseEntryList& entries)
{
    QTreeWidgetItem* target = FindFolderItem(folder);
    if (!target)
        return;
    // Replacing the children must not move the selection away quietly: the
    // current item stays the target or one of its other items.
    const QSignalBlocker quiet(m_tree);
    qDeleteAll(target->takeChildren());
    // Files are skipped, as the tree holds folders only. The folder must end in '/': "/data/" and
    // "labels" give "/data/labels/", the exact text FindFolderItem later compares.
    for (const BrowseEntry& entry : entries)
        if (entry.kind == 1)
            AddFolderItem(target, entry.displayName, folder + entry.path + u'/', entry.icon);
}

CChildFormFileList::CChildFormFileList(QWidget* parent) : QWidget(parent), m_list(new QListWidget(this))
{
    FillPane(this, m_list, kListId);
    m_list->setViewMode(QListView::IconMode);
    m_list->setIconSize(QSize(kListIconSize, kListIconSize));
    m_list->setGridSize(QSize(kListGrid, kListGrid));
    m_list->setResizeMode(QListView::Adjust);
    m_list->setMovement(QListView::Static);
    m_list->setWordWrap(true);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    connect(m_list, &QListWidget::itemClicked, this, &CChildFormFileList::OnClickList);
    connect(m_list, &QListWidget::itemDoubleClicked, this, [this] { OpenSelectedItem(); });
}

void CChildFormFileList::FillList(const BrowseEntryList& entries)
{
    m_list->clear();
    // Each entry goes to the front, as the list has always shown them.
    for (const BrowseEntry& entry : entries) {
        // The bare name is the item's text because OnClickList and OpenSelectedItem read it back
        // as the name to report. The item has no owner until insertItem hands it to the list.
        auto* item = new QListWidgetItem(entry.icon, entry.path);
        item->setData(kEntryMarkRole, entry.kind == 1 ? kFolderMark : kFileMark);
        m_list->insertItem(0, item);
    }
}

// A Ctrl+click can deselect the item it hits, hence the isSelected test. A click on a folder emits
// nothing, so the preview and the name field stay as they were.
void CChildFormFileList::OnClickList(QListWidgetItem* item)
{
    if (item && item->isSelected() && item->data(kEntryMarkRole).toString() != kFolderMark)
        emit fileSelected(item->text());
}

void CChildFormFileList::OpenSelectedItem()
{
    const QList<QListWidgetItem*> selected = m_list->selectedItems();
    if (selected.isEmpty())
        return;
    QListWidgetItem* item = selected.first();
    // A folder goes out as a name relative to the shown folder, "sub/" for "sub". A file goes out
    // without its name, since the browser page takes that from its editable name field.
    if (item->data(kEntryMarkRole).toString() == kFolderMark)
        emit folderOpened(item->text() + u'/');
    else
        emit fileOpenRequested();
}

CChildFormPreview::CChildFormPreview(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("idc_%1").arg(kPreviewId));
    setMinimumSize(40, 40);
}

void CChildFormPreview::ShowFile(const QString& path)
{
    // Whatever the file holds, the last picture goes.
    m_picture = QImage();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        pellanor::Prompts().ShowMessage(Lang_Text(pellanor::kTextPreviewOpenFailed));
    } else {
        // The first four bytes alone pick the reader, whatever the extension says. Reading them
        // moves the file position on, so ReadXmlLabelPicture receives the file at byte 4.
        switch (PreviewKindOf(file.read(4))) {
        case PreviewKind::XmlLabel:
            // Without an embedded picture, or with data that cannot be decoded, m_picture stays
            // null and paintEvent draws the background alone.
            if (const std::optional<QByteArray> jpeg = ReadXmlLabelPicture(file))
                m_picture = QImage::fromData(*jpeg);
            break;
        case PreviewKind::BinaryLabel:
            file.close();
            m_picture = RenderFirstLabel(path);
            break;
        case PreviewKind::Other: break;
        }
    }
    update();
}

QRect CChildFormPreview::PictureRect() const
{
    return m_picture.isNull() ? QRect() : PictureFitRect(size(), m_picture.size());
}

void CChildFormPreview::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), kPreviewBackground);
    if (!m_picture.isNull()) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(PictureRect(), m_picture);
    }
}
