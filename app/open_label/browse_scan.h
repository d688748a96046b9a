#pragma once
// The folder and drive scans behind the label file browser and the template
// library: each appends one BrowseEntry per thing found to the caller's list
// and keeps nothing between calls. Folders are given and returned with a
// final '/'.
#include <QIcon>
#include <QString>
#include <QStringList>

#include <vector>

struct BrowseEntry {
    int index = 0; // running number of a drive entry from 1; 0 otherwise
    int kind = 0; // 1 folder, 0 file (drive, quick and ScanSubfolders entries: 0)
    QIcon icon; // the entry's icon (ScanFolder and ScanFiles entries)
    QString displayName; // what is shown
    QString path; // drive or quick folder: full path ending in '/'; found entry: bare name
};
using BrowseEntryList = std::vector<BrowseEntry>;

// The extension of a file name: from its last '.' on ("a.b.pvx" -> ".pvx",
// ".pvx" -> ".pvx"); empty without a dot.
QString FileExtension(const QString& name);
// True when the filter is empty or equals the name's extension without
// regard to case (the filter is given with its dot: ".pvx").
bool ExtensionMatches(const QString& name, const QString& filter);

// folder with a final '/' (an empty text stays empty).
QString WithFinalSlash(const QString& folder);

// Sub-folders of folder (not "." and ".."), displayName and path their names.
void ScanSubfolders(const QString& folder, BrowseEntryList& list);
// Files whose extension matches the filter (kind 0) and every sub-folder
// (kind 1), each with its icon; displayName and path their names.
void ScanFolder(const QString& folder, BrowseEntryList& list, const QString& extension);
// The file half of ScanFolder alone.
void ScanFiles(const QString& folder, BrowseEntryList& list, const QString& extension);
// Every scan lists hidden and system entries too, sorted by name without
// regard to case; a folder that does not exist or cannot be read adds nothing.

// The volumes to offer as drives: "/" first, then the mounted volumes that
// hold real file systems (no proc, sysfs, squashfs and the like), each root
// once, ending in '/'.
QStringList MountedVolumeRoots();
// One entry per root in order: index from 1, path the root, displayName text
// 45010 followed by the root.
void GetDriveEntries(BrowseEntryList& list, const QStringList& roots = MountedVolumeRoots());

// The quick folders: the desktop, the documents folder and the folder of the
// last opened label file (the home folder without one); displayName texts
// 45011, 45012 and 45013, paths ending in '/'.
void GetQuickFolderEntries(BrowseEntryList& list);
