#pragma once
// CDlgSelLabelFile: the file-browser page of the open-label dialog. The
// folder tree, the file list and the preview side by side, the current
// folder with a back button above, the file name and the file type below.
// Opening a file remembers its folder in "Path.ini" and reports the full
// path; a full path typed as the name is used as it is, and a folder typed
// into either field is shown when Open (or Enter) is pressed. Close (and Escape in the dialog) reports a close.
#include <QString>
#include <QWidget>

class CChildFormFileList;
class CChildFormPathList;
class CChildFormPreview;
class QComboBox;
class QLineEdit;
class QPushButton;
class QSplitter;

class CDlgSelLabelFile : public QWidget {
    Q_OBJECT
public:
    // dataFolder holds "Path.ini" and temp/ (the program's data folder when
    // empty); roots are the volumes the tree offers.
    explicit CDlgSelLabelFile(
        QWidget* parent = nullptr, const QString& dataFolder = QString(), const QStringList& roots = QStringList());

    CChildFormPathList* PathList() const { return m_pathList; }
    CChildFormFileList* FileList() const { return m_fileList; }
    CChildFormPreview* Preview() const { return m_preview; }
    // The folder the panes list (ends in '/').
    QString CurrentFolder() const;
    QString Filter() const { return m_filter; }

    // The page's actions, as its controls run them.
    void OnBrowseFolder(const QString& folder, const QString& relative);
    void OnBrowseFileSelected(const QString& name);
    void OnBrowseFileOpen();
    void OnTypeChange();
    void OnOpen();
    void OnBack();

signals:
    void openRequested(const QString& path, bool fromTemplate);
    void closeRequested();

private:
    void BuildControls();
    void ShowScan(const QString& folder, bool fillTree);
    // A full path as it is, anything else inside the current folder.
    QString TypedPath(const QString& typed) const;
    // Open with a folder typed into the folder or the name field moves
    // there; false when nothing typed names a folder to show.
    bool ShowTypedFolder();

    QString m_dataFolder;
    QString m_filter;
    QString m_shownFolder; // the folder the panes list, whatever the field holds
    QLineEdit* m_folderEdit = nullptr;
    QLineEdit* m_nameEdit = nullptr;
    QComboBox* m_types = nullptr;
    QPushButton* m_back = nullptr;
    QPushButton* m_open = nullptr;
    QPushButton* m_close = nullptr;
    QSplitter* m_splitter = nullptr;
    CChildFormPathList* m_pathList = nullptr;
    CChildFormFileList* m_fileList = nullptr;
    CChildFormPreview* m_preview = nullptr;
};
