#pragma once
// The database connection wizard (CDlgDBWizard): steps that choose the kind of
// database, the file or data source, the tables or the text file's layout,
// ask for a name and hand the finished definition to the database library.
//
// Steps: 1 platform, 2 Excel file, 3 text file, 4 tables (Excel), 5 delimiter,
// 6 title row, 7 Access file, 8 tables (Access and ODBC), 9 ODBC data source
// or SQLite file. The wizard owns the connection handle it makes until the
// caller takes its record; a wizard that ends otherwise releases it.
//
// Passwords typed here are handed to the connection in memory only: no
// record, file, tree or message ever holds them.
#include "common/records/db_connection_record.h"
#include "platform/rowvane/connection.h"
#include "platform/rowvane/source_table.h"

#include <QDialog>
#include <QStringList>

#include <vector>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTreeWidget;

namespace pellanor {

class CDlgDBWizard;

// Step 1: the database platform, one radio button per kind (1016 to 1023).
class CDlgChildDBPlat : public QWidget {
    Q_OBJECT
public:
    CDlgChildDBPlat(CDlgDBWizard* wizard, QWidget* parent);
    QRadioButton* Button(int id) const;
    // The template caption of a radio button, which names its kind.
    static QString TemplateCaption(int id);

private:
    QButtonGroup* m_group;
};

// Steps 2 and 7: an Excel or Access file with browse and test-connection
// buttons; the Access page also asks for a user and a password.
class CDlgChildExcelSelectFile : public QWidget {
    Q_OBJECT
public:
    CDlgChildExcelSelectFile(CDlgDBWizard* wizard, QWidget* parent);
    QLineEdit* FileEdit() const { return m_file; }
    QLabel* TestResult() const { return m_result; }

private:
    QLineEdit* m_file;
    QLabel* m_result;
};

class CDlgChildAccessSelectFile : public QWidget {
    Q_OBJECT
public:
    CDlgChildAccessSelectFile(CDlgDBWizard* wizard, QWidget* parent);
    QLineEdit* FileEdit() const { return m_file; }
    QLineEdit* UserEdit() const { return m_user; }
    QLineEdit* PasswordEdit() const { return m_password; }
    QCheckBox* KeepUser() const { return m_keepUser; }
    QLabel* TestResult() const { return m_result; }

private:
    QLineEdit* m_file;
    QLineEdit* m_user;
    QLineEdit* m_password;
    QCheckBox* m_keepUser;
    QLabel* m_result;
};

// Step 3: the text file.
class CDlgChildSelectTxtFile : public QWidget {
    Q_OBJECT
public:
    CDlgChildSelectTxtFile(CDlgDBWizard* wizard, QWidget* parent);
    QLineEdit* FileEdit() const { return m_file; }
    QComboBox* EncodingList() const { return m_encoding; }
    rowvane::TextEncoding Encoding() const;

private:
    QLineEdit* m_file;
    QComboBox* m_encoding;
};

// Steps 4 and 8: the available and the used tables.
class CDlgChildExcelTable : public QWidget {
    Q_OBJECT
public:
    CDlgChildExcelTable(CDlgDBWizard* wizard, QWidget* parent);
    QTreeWidget* Available() const { return m_available; }
    QTreeWidget* Used() const { return m_used; }
    // Both views again from the wizard's lists.
    void Rebuild();

private:
    CDlgDBWizard* m_wizard;
    QTreeWidget* m_available;
    QTreeWidget* m_used;
};

// Step 5: the delimiter of the text file's fields.
class CDlgChildTxtDelimiter : public QWidget {
    Q_OBJECT
public:
    CDlgChildTxtDelimiter(CDlgDBWizard* wizard, QWidget* parent);
    QComboBox* Choice() const { return m_choice; }
    QLineEdit* Custom() const { return m_custom; }
    // The delimiter of each fixed entry (the sixth, user-defined, has none).
    static QString FixedDelimiter(int index);

private:
    void OnChoice(int index);
    CDlgDBWizard* m_wizard;
    QComboBox* m_choice;
    QLineEdit* m_custom;
};

// Step 6: whether the first row holds the field names.
class CDlgChildTxtTitle : public QWidget {
    Q_OBJECT
public:
    CDlgChildTxtTitle(CDlgDBWizard* wizard, QWidget* parent);
    QRadioButton* Yes() const { return m_yes; }
    QRadioButton* No() const { return m_no; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    CDlgDBWizard* m_wizard;
    QRadioButton* m_yes;
    QRadioButton* m_no;
};

// Step 9: an ODBC data source of the driver manager's list, or an SQLite
// file, with the user and password to connect as.
class CDlgChildOdbcSource : public QWidget {
    Q_OBJECT
public:
    CDlgChildOdbcSource(CDlgDBWizard* wizard, QWidget* parent);
    QRadioButton* ByName() const { return m_byName; }
    QRadioButton* ByFile() const { return m_byFile; }
    QListWidget* Names() const { return m_names; }
    QLineEdit* FileEdit() const { return m_file; }
    QLineEdit* UserEdit() const { return m_user; }
    QLineEdit* PasswordEdit() const { return m_password; }
    // The driver manager's data sources again.
    void FillNames();

private:
    void UpdateEnables();
    QRadioButton* m_byName;
    QRadioButton* m_byFile;
    QListWidget* m_names;
    QLineEdit* m_file;
    QPushButton* m_browse;
    QLineEdit* m_user;
    QLineEdit* m_password;
};

class CDlgDBWizard : public QDialog {
    Q_OBJECT
public:
    explicit CDlgDBWizard(QWidget* parent = nullptr);
    ~CDlgDBWizard() override;

    // The names the label's other connections have: a new one must differ.
    void SetTakenNames(const QStringList& names) { m_takenNames = names; }

    // The record built by Finish (after Accepted).
    const DbConnectionRecord& Record() const { return m_record; }
    // The record, whose handle from now on belongs to the caller.
    DbConnectionRecord TakeRecord();
    int Handle() const { return m_record.AdoHandle; }

    int Step() const { return m_step; }
    QLabel* StepCaption() const { return m_caption; }
    QPushButton* BackButton() const { return m_back; }
    QPushButton* NextButton() const { return m_next; }
    QPushButton* FinishButton() const { return m_finish; }
    CDlgChildDBPlat* PlatformPage() const { return m_platform; }
    CDlgChildExcelSelectFile* ExcelPage() const { return m_excel; }
    CDlgChildSelectTxtFile* TextPage() const { return m_text; }
    CDlgChildExcelTable* TablesPage() const { return m_tables; }
    CDlgChildTxtDelimiter* DelimiterPage() const { return m_delimiterPage; }
    CDlgChildTxtTitle* TitlePage() const { return m_title; }
    CDlgChildAccessSelectFile* AccessPage() const { return m_access; }
    CDlgChildOdbcSource* OdbcPage() const { return m_odbc; }

    // Called by the pages.
    void SetDbTypeFromName(const QString& caption);
    // What the Connect calls give when the user cancelled their reading.
    static constexpr int kConnectCancelled = -1;
    int ConnectExcel();
    // Connects to the Access page's file as its user: 0 when connected,
    // kConnectCancelled, else 1 with a message.
    int ConnectAccess();
    int CheckTextFile();
    void SetDelimiter(const QString& delimiter);
    void SetTitleRow(int titleRow);
    const std::vector<rowvane::TableInfo>& AvailableTables() const { return m_available; }
    const std::vector<rowvane::TableInfo>& UsedTables() const { return m_used; }
    // Adds an available table to the used ones (once each); false with a
    // message when its name cannot be stored.
    bool UseTable(int availableIndex);
    void UseAllTables();
    void RemoveUsedTable(int usedIndex);
    void RemoveAllUsedTables();
    // Shows the text file as the chosen delimiter and title row split it.
    void PreviewTextFile();

    void GoNext();
    void GoBack();
    void Finish();
    // Fills the record from the steps with the given name and describes the
    // connection; false (with a message) when a text does not fit its field.
    bool BuildConnection(const QString& name);

protected:
    // Enter and Esc inside the pages do nothing: only the buttons move on or
    // cancel.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void MoveTo(int step);
    QWidget* PageOfStep(int step) const;
    int ConnectOdbc();
    // Sets the source, forgets what was read and connects under the reading
    // dialog: 0 when connected, kConnectCancelled when the user cancelled,
    // else 1 with a message that says why.
    int ConnectSource(const QString& source, const QString& password);
    void LoadTables();
    bool CheckSourceLength(const QString& source);
    void UpdateButtons();
    // The used tables as stored ("A;B;") and as the query over them.
    QString UsedTablesText(const std::vector<rowvane::TableInfo>& used) const;
    QString QueryText(const std::vector<rowvane::TableInfo>& used) const;

    DbConnectionRecord m_record;
    bool m_handleTaken = false;
    int m_step = 1;
    int m_previousStep = -1;
    QString m_filePath;
    QString m_delimiter;
    int m_titleRow = 0;
    std::vector<rowvane::TableInfo> m_available;
    std::vector<rowvane::TableInfo> m_used;
    QStringList m_takenNames;

    QLabel* m_caption;
    QStackedWidget* m_pages;
    CDlgChildDBPlat* m_platform;
    CDlgChildExcelSelectFile* m_excel;
    CDlgChildSelectTxtFile* m_text;
    CDlgChildExcelTable* m_tables;
    CDlgChildTxtDelimiter* m_delimiterPage;
    CDlgChildTxtTitle* m_title;
    CDlgChildAccessSelectFile* m_access;
    CDlgChildOdbcSource* m_odbc;
    QPushButton* m_back;
    QPushButton* m_next;
    QPushButton* m_finish;
};

// The name prompt of the wizard's Finish: refuses an empty name, one too long
// to store and one another connection of the label has.
class CExtDbTableName : public QDialog {
    Q_OBJECT
public:
    explicit CExtDbTableName(QWidget* parent = nullptr);
    void SetTakenNames(const QStringList& names) { m_taken = names; }
    // The text of edit 1042 as it was when OK was accepted.
    QString GetName() const { return m_name; }
    QLineEdit* NameEdit() const { return m_edit; }
    void accept() override;

private:
    QLineEdit* m_edit;
    QStringList m_taken;
    QString m_name;
};

} // namespace pellanor
