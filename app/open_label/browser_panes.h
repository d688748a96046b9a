#pragma once
// The three panes of the label file browser: the folder tree, the files and
// sub-folders of the current folder, and the preview of the clicked file.
// They tell the browser page what the user did by signals; the page scans
// and hands the results back.
#include "app/open_label/browse_scan.h"

#include <QImage>
#include <QWidget>

class QListWidget;
class QListWidgetItem;
class QTreeWidget;
class QTreeWidgetItem;

// Every item holds its full folder path (ending in '/') in this role; the two
// roots hold none.
inline constexpr int kFolderPathRole = Qt::UserRole;
// File list items: "Folder" or "File" in this role.
inline constexpr int kEntryMarkRole = Qt::UserRole + 1;

class CChildFormPathList : public QWidget {
    Q_OBJECT
public:
    // roots: the volumes offered under the computer root.
    explicit CChildFormPathList(QWidget* parent = nullptr, const QStringList& roots = MountedVolumeRoots());

    QTreeWidget* Tree() const { return m_tree; }
    // Puts the scanned folder's sub-folders under the item whose path is that
    // folder (the selected one when it is), replacing its children; roots
    // never get scan results. Without such an item nothing changes.
    void FillTree(const QString& folder, const BrowseEntryList& entries);
    // Selects the quick-access root.
    void SelectRoot();
    // The full path of an item ("" for a root).
    static QString ItemPath(const QTreeWidgetItem* item);

signals:
    // The user selected a folder item: its full path.
    void folderChosen(const QString& folder);

private:
    void OnSelChanged();
    QTreeWidgetItem* FindFolderItem(const QString& folder) const;

    QTreeWidget* m_tree;
};

class CChildFormFileList : public QWidget {
    Q_OBJECT
public:
    explicit CChildFormFileList(QWidget* parent = nullptr);

    QListWidget* List() const { return m_list; }
    // Shows the entries, each inserted at the front.
    void FillList(const BrowseEntryList& entries);
    // Enters the selected folder item or opens the selected file item;
    // nothing without a selection.
    void OpenSelectedItem();

signals:
    void fileSelected(const QString& name);
    void folderOpened(const QString& name);
    void fileOpenRequested();

private:
    void OnClickList(QListWidgetItem* item);

    QListWidget* m_list;
};

class CChildFormPreview : public QWidget {
    Q_OBJECT
public:
    explicit CChildFormPreview(QWidget* parent = nullptr);

    // Shows the file: the picture of an XML label file, the first label of a
    // binary one; other files and a missing picture leave the preview grey.
    void ShowFile(const QString& path);
    // What is shown (null: grey only) and where it was drawn last.
    const QImage& Picture() const { return m_picture; }
    QRect PictureRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_picture;
};
