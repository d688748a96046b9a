#pragma once
// The template library: the label files that come with the program, kept in
// sub-folders of Template/ in the program's data folder, offered as
// thumbnails made from the preview at the head of each binary label file.
#include <QByteArray>
#include <QString>
#include <QWidget>

#include <vector>

class CThumbnailStatic;
class QPushButton;
class QTreeWidget;

struct TemplateEntry {
    int id = 0; // index among the folder's accepted files
    QByteArray picture; // the preview's JPEG bytes
    QString path; // full path
    QString name; // file name with extension
    QString sizeText; // "<width> * <height>" of the label in mm
};

// The ".pvb" files directly in folder (ending in '/') that carry a readable
// preview, in name order, ids from 0; the others are left out.
std::vector<TemplateEntry> LoadTemplateEntries(const QString& folder);

// The program's template folder: Template/ in the program's data folder, or
// beside the program when only that one exists.
QString DefaultTemplateRoot();

class CChildDlgLoadSysLabel : public QWidget {
    Q_OBJECT
public:
    // root ends in '/'; its sub-folders are the tree's items and the first
    // one is shown.
    explicit CChildDlgLoadSysLabel(QWidget* parent = nullptr, const QString& root = DefaultTemplateRoot());

    void LoadFolder(const QString& name);
    // Reports the entry of that id; nothing when there is none.
    void OpenEntry(int id);
    void OnOpen();

    const std::vector<TemplateEntry>& Entries() const { return m_entries; }
    QTreeWidget* Tree() const { return m_tree; }
    CThumbnailStatic* Thumbnails() const { return m_thumbnails; }

signals:
    void openRequested(const QString& path, bool fromTemplate);
    void closeRequested();

private:
    QString m_root;
    QTreeWidget* m_tree;
    CThumbnailStatic* m_thumbnails;
    QPushButton* m_open;
    QPushButton* m_close;
    std::vector<TemplateEntry> m_entries;
};
