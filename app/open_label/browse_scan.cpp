/*
 * Fills the rows of a file browser with volumes, three quick folders or the contents of a folder.
 * The functions append to the list they are given and do not clear it, so several can fill one
 * list and a caller wanting a fresh one must empty it first. Rows for volumes and quick folders
 * carry a path with a final slash, while scanned rows carry the bare name, which has to be joined
 * to the scanned folder.
 */
#include "app/open_label/browse_scan.h"

#include "platform/vocabra/vocabra.h"
#include "config/config_store.h"

#include <QDir>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QSet>
#include <QStandardPaths>
#include <QStorageInfo>

namespace {

constexpr int kDriveCaption = 45010;
constexpr int kDesktopCaption = 45011;
constexpr int kDocumentsCaption = 45012;
constexpr int kRecentCaption = 45013;

QFileInfoList ListEntries(const QString& folder, QDir::Filters kinds)
{
    // QDir takes an empty path for the current directory, so an empty folder must stop here.
    if (folder.isEmpty())
        return {};
    QDir dir(folder);
    // Folders and files come mixed, sorted by name without regard to case, hidden ones included.
    return dir.entryInfoList(kinds | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name | QDir::IgnoreCase);
}

enum class Wanted { FilesOnly, FilesAndFolders };

void Scan(const QString& folder, BrowseEntryList& list, const QString& extension, Wanted wanted)
{
    const QDir::Filters kinds = wanted == Wanted::FilesOnly ? QDir::Files : (QDir::Files | QDir::Dirs);
    const QFileInfoList found = ListEntries(folder, kinds);
    if (found.isEmpty())
        return;
    // One icon per kind for the whole scan: nothing is kept between scans.
    QFileIconProvider icons;
    const QIcon fileIcon = icons.icon(QFileIconProvider::File);
    const QIcon folderIcon = icons.icon(QFileIconProvider::Folder);
    list.reserve(list.size() + found.size());
    for (const QFileInfo& info : found) {
        const QString name = info.fileName();
        BrowseEntry entry;
        if (info.isDir()) {
            entry.kind = 1;
            entry.icon = folderIcon;
        } else {
            // The filter applies to files alone; a folder is listed whatever its name.
            if (!ExtensionMatches(name, extension))
                continue;
            entry.icon = fileIcon;
        }
        entry.displayName = name;
        entry.path = name;
        list.push_back(std::move(entry));
    }
}

// Compares the exact type name; MountedVolumeRoots leaves out mounts of these types.
bool IsPseudoFileSystem(const QByteArray& type)
{
    static const QSet<QByteArray> pseudo = { "proc", "sysfs", "squashfs", "tmpfs", "devtmpfs", "devpts", "cgroup",
        "cgroup2", "overlay", "securityfs", "debugfs", "tracefs", "configfs", "pstore", "bpf", "mqueue", "hugetlbfs",
        "fusectl", "autofs", "binfmt_misc", "efivarfs", "rpc_pipefs", "nsfs", "ramfs" };
    return pseudo.contains(type);
}

} // namespace

// Runs from the last dot and includes it: "a.tar.gz" gives ".gz", ".profile" gives all of itself,
// a name without a dot gives an empty string.
QString FileExtension(const QString& name)
{
    const int dot = name.lastIndexOf(u'.');
    return dot < 0 ? QString() : name.mid(dot);
}

// The filter needs its dot: ".pvb" takes "A.PVB", while "pvb" takes nothing. An empty filter takes
// every name.
bool ExtensionMatches(const QString& name, const QString& filter)
{
    return filter.isEmpty() || FileExtension(name).compare(filter, Qt::CaseInsensitive) == 0;
}

QString WithFinalSlash(const QString& folder)
{
    // An empty path stays empty, since a slash added to it would turn it into the root.
    if (folder.isEmpty() || folder.endsWith(u'/'))
        return folder;
    return folder + u'/';
}

// Leaves kind and icon at their defaults, unlike ScanFolder.
void ScanSubfolders(const QString& folder, BrowseEntryList& list)
{
    for (const QFileInfo& info : ListEntries(folder, QDir::Dirs)) {
        BrowseEntry entry;
        entry.displayName = info.fileName();
        entry.path = info.fileName();
        list.push_back(std::move(entry));
    }
}

void ScanFolder(const QString& folder, BrowseEntryList& list, const QString& extension)
{
    Scan(folder, list, extension, Wanted::FilesAndFolders);
}

void ScanFiles(const QString& folder, BrowseEntryList& list, const QString& extension)
{
    Scan(folder, list, extension, Wanted::FilesOnly);
}

QStringList MountedVolumeRoots()
{
    QStringList roots { QStringLiteral("/") };
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
        if (!volume.isValid() || !volume.isReady() || IsPseudoFileSystem(volume.fileSystemType()))
            continue;
        // The slash goes on before the comparison, so the root that starts the list is not added
        // twice.
        const QString root = WithFinalSlash(volume.rootPath());
        if (!roots.contains(root))
            roots.append(root);
    }
    return roots;
}

void GetDriveEntries(BrowseEntryList& list, const QStringList& roots)
{
    const QString caption = Lang_Text(kDriveCaption);
    int index = 0;
    for (const QString& root : roots) {
        BrowseEntry entry;
        entry.index = ++index;
        entry.path = WithFinalSlash(root);
        entry.displayName = caption + entry.path;
        list.push_back(std::move(entry));
    }
}

void GetQuickFolderEntries(BrowseEntryList& list)
{
    QString recent = QDir::homePath();
    QStringList last;
    // The home folder stays unless a last file is known: "/home/u/labels/a.pvb" gives
    // "/home/u/labels". The count is tested first because first() needs a filled list.
    if (pellanor::Cfg_GetLastOpenFile(&last) > 0 && !last.first().isEmpty())
        recent = QFileInfo(last.first()).absolutePath();
    const struct {
        int caption;
        QString path;
    } quick[] = {
        { kDesktopCaption, QStandardPaths::writableLocation(QStandardPaths::DesktopLocation) },
        { kDocumentsCaption, QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) },
        { kRecentCaption, recent },
    };
    for (const auto& folder : quick) {
        BrowseEntry entry;
        entry.displayName = Lang_Text(folder.caption);
        // Where Qt knows no such location the path is empty and stays so; the row is still added.
        entry.path = WithFinalSlash(folder.path);
        list.push_back(std::move(entry));
    }
}
