/*
 * Shows a delimited text file in a table that grows as the user scrolls. The model opens the file
 * through its page reader, and the view then calls canFetchMore and fetchMore to have further
 * pieces read. Cells come straight from the reader, while the column names are a copy kept in the
 * model, so the column count changes only when the model announces it. The dialog puts the view
 * over that model and adds the error text below it when opening failed.
 */
#include "properties/text_file_preview.h"

#include "platform/vocabra/vocabra.h"
#include "properties/db_texts.h"

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QTableView>
#include <QVBoxLayout>

namespace pellanor {

CTextPreviewModel::CTextPreviewModel(
    const QString& path, const QString& delimiter, bool firstRowNames, rowvane::TextEncoding encoding, QObject* parent)
    : QAbstractTableModel(parent)
{
    m_pages.Open(path, delimiter, firstRowNames, &m_error, encoding);
    m_names = m_pages.FieldNames();
}

int CTextPreviewModel::rowCount(const QModelIndex& parent) const
{
    // The table is flat, so a valid parent has no rows. Qt counts rows in int, hence the cap at
    // INT_MAX for a longer file.
    return parent.isValid() ? 0 : static_cast<int>(std::min<std::size_t>(m_pages.RowCount(), INT_MAX));
}

int CTextPreviewModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_names.size());
}

QVariant CTextPreviewModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::ToolTipRole))
        return {};
    return m_pages.Cell(std::size_t(index.row()), index.column());
}

QVariant CTextPreviewModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    // Rows are numbered from 1 at the left edge.
    if (orientation == Qt::Vertical)
        return section + 1;
    return section < m_names.size() ? QVariant(m_names[section]) : QVariant();
}

bool CTextPreviewModel::canFetchMore(const QModelIndex& parent) const
{
    // A reading error ends the fetching as the end of the file does; otherwise the view would keep
    // asking for rows.
    return !parent.isValid() && !m_pages.AtEnd() && m_pages.Error().isEmpty();
}

void CTextPreviewModel::fetchMore(const QModelIndex& parent)
{
    if (parent.isValid())
        return;
    // Both counts are taken before reading, since ReadMore moves the reader's row count on.
    const int rowsBefore = rowCount();
    const int columnsBefore = columnCount();
    m_pages.ReadMore();
    const QStringList names = m_pages.FieldNames();
    // A later piece can bring more fields than the earlier ones. With 3 columns before and 5 names
    // now, columns 3 to 4 are inserted; m_names changes between begin and end because columnCount
    // reads it.
    if (names.size() > columnsBefore) {
        beginInsertColumns({}, columnsBefore, int(names.size()) - 1);
        m_names = names;
        endInsertColumns();
    }
    const int rowsAfter = static_cast<int>(std::min<std::size_t>(m_pages.RowCount(), INT_MAX));
    if (rowsAfter > rowsBefore) {
        // The last index is inclusive: 100 rows before and 250 after announce rows 100 to 249.
        beginInsertRows({}, rowsBefore, rowsAfter - 1);
        endInsertRows();
    }
}

CDlgTextFilePreview::CDlgTextFilePreview(
    const QString& path, const QString& delimiter, bool firstRowNames, rowvane::TextEncoding encoding, QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(Lang_Text(kTextDbPreviewTitle).arg(QFileInfo(path).fileName()));
    auto* layout = new QVBoxLayout(this);
    m_model = new CTextPreviewModel(path, delimiter, firstRowNames, encoding, this);
    m_table = new QTableView(this);
    m_table->setObjectName(QStringLiteral("previewTable"));
    m_table->setModel(m_model);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->verticalHeader()->setDefaultSectionSize(m_table->fontMetrics().height() + 6);
    layout->addWidget(m_table, 1);
    if (!m_model->Error().isEmpty()) {
        auto* error = new QLabel(m_model->Error(), this);
        error->setObjectName(QStringLiteral("previewError"));
        error->setWordWrap(true);
        layout->addWidget(error);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    // The Close button has the reject role, so it arrives as rejected and not as accepted.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    resize(640, 420);
}

} // namespace pellanor
