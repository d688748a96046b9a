#pragma once
// The text file of the connection wizard shown as the chosen delimiter and
// title row split it. Rows are read a piece at a time as the table view asks
// for them, so a long file shows its first rows at once.
#include "platform/rowvane/text_pages.h"

#include <QAbstractTableModel>
#include <QDialog>

class QTableView;
class QLabel;

namespace pellanor {

class CTextPreviewModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // Opens the file and reads its first piece; Error() says why when that
    // failed.
    CTextPreviewModel(const QString& path, const QString& delimiter, bool firstRowNames, rowvane::TextEncoding encoding,
        QObject* parent = nullptr);
    QString Error() const { return m_error; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

private:
    rowvane::TextFilePages m_pages;
    QStringList m_names;
    QString m_error;
};

class CDlgTextFilePreview : public QDialog {
    Q_OBJECT
public:
    CDlgTextFilePreview(const QString& path, const QString& delimiter, bool firstRowNames,
        rowvane::TextEncoding encoding, QWidget* parent = nullptr);
    QTableView* Table() const { return m_table; }
    CTextPreviewModel* Model() const { return m_model; }

private:
    QTableView* m_table;
    CTextPreviewModel* m_model;
};

} // namespace pellanor
