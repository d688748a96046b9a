// The fixed-text, object, AI-code and keyboard-data pages and the placeholder.
#include "properties/data_source_kind_pages.h"

#include "common/text/wide_field.h"
#include "platform/elemiq/elemiq.h"
#include "platform/feedwel/feedwel.h"
#include "platform/vocabra/vocabra.h"
#include "properties/attrib_dialog_base.h"
#include "widgets/controls/selection_list.h"
#include "widgets/controls/spin_edit_ex.h"
#include "widgets/controls/symbol_edit.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QFont>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>
#include <cstring>

using namespace pellanor;
using attrib_ui::Caption;

namespace {

// Ids of the captions of the fixed-text page and the placeholder, handed to Caption; the
// placeholder's Load uses its own again with Lang_Text.
constexpr int kScreenCaptionId = 30601;
constexpr int kEmptyCaptionId = 30597;
// Characters a page stores at most (the field keeps one more for the end).
constexpr int kScreenTextMax = 2047;
// The keyboard page cuts its two texts with these limits before each write; the edits themselves
// accept longer text.
constexpr int kKeyboardContentMax = 1023;
constexpr int kKeyboardPromptMax = 127;

} // namespace

// Reads a whole number from the start of a text: blanks and tabs, one optional sign, then digits
// up to the first other character. "  -42abc" gives -42, and a text without leading digits gives
// 0. maxChars counts blanks and the sign too, so with 4 the same text is cut to "  -4" and gives
// -4.
int ReadLeadingInt(const QString& text, int maxChars)
{
    const QString part = text.left(maxChars);
    qsizetype i = 0;
    while (i < part.size() && (part[i] == u' ' || part[i] == u'\t'))
        ++i;
    bool negative = false;
    // Either sign is stepped over by the i++, but only a minus makes the number negative.
    if (i < part.size() && (part[i] == u'-' || part[i] == u'+'))
        negative = part[i++] == u'-';
    long long value = 0;
    for (; i < part.size() && part[i] >= u'0' && part[i] <= u'9'; ++i) {
        value = value * 10 + (part[i].unicode() - u'0');
        // The cap is one above INT_MAX, so that -2147483648 can still be reached. "99999999999"
        // stops at 2147483648, which the clamp at the end brings to 2147483647; with a minus it
        // becomes -2147483648.
        if (value > static_cast<long long>(INT_MAX) + 1)
            value = static_cast<long long>(INT_MAX) + 1; // keeps growing digits from overflowing
    }
    if (negative)
        value = -value;
    return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

// The page keeps the pointer, not a copy, so edits go into the caller's source, which must outlive
// its use here. A hidden page only remembers the source; a visible one shows it at once.
void CDataSourceKindPage::SetSource(DataSource* source)
{
    m_source = source;
    if (isVisible())
        Load();
}

// Fixed text.

CDlgChildScreenData::CDlgChildScreenData(QWidget* parent) : CDataSourceKindPage(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Caption(this, kScreenCaptionId, 1061));
    m_edit = WithId(new CSymbolEdit(this), 1102);
    layout->addWidget(m_edit, 1);
    // The filter lets the page see when the edit gains the focus.
    m_edit->installEventFilter(this);
    connect(m_edit, &QPlainTextEdit::textChanged, this, &CDlgChildScreenData::StoreText);
}

// Shows a text without reporting it: m_loading makes StoreText return early, so no
// screenTextChanged goes out for text that came from the source.
void CDlgChildScreenData::SetScreenStruct(const ScreenStruct& screen)
{
    m_loading = true;
    m_edit->SetSymbolText(ReadWideField(screen.String));
    m_loading = false;
}

void CDlgChildScreenData::Load()
{
    if (const ScreenStruct* screen = Sub_<ScreenStruct>())
        SetScreenStruct(*screen);
}

// Hands the edited text on by signal and does not write the source's record itself. It runs after
// each change and also when the edit gains the focus.
void CDlgChildScreenData::StoreText()
{
    if (m_loading)
        return;
    // One place more than the longest text, for the terminator: fromUtf16 is given no length and
    // reads up to it.
    char16_t buffer[kScreenTextMax + 1];
    m_edit->GetSymbolText(buffer, kScreenTextMax + 1);
    emit screenTextChanged(QString::fromUtf16(buffer));
}

// On gaining the focus the edit is announced first and its text sent second, even if nothing was
// typed. The event then goes on to the base class, so the edit still handles it.
bool CDlgChildScreenData::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_edit && event->type() == QEvent::FocusIn) {
        emit editFocus(m_edit);
        StoreText();
    }
    return CDataSourceKindPage::eventFilter(watched, event);
}

// Object.

CDlgChildObject::CDlgChildObject(QWidget* parent) : CDataSourceKindPage(parent)
{
    auto* layout = new QGridLayout(this);
    layout->addWidget(Caption(this, kTextObjectName), 0, 0);
    m_names = WithId(new QComboBox(this), 1030);
    layout->addWidget(m_names, 0, 1);
    layout->addWidget(Caption(this, kTextObjectString), 1, 0);
    // Offered by the template; nothing fills or reads it.
    auto* strings = WithId(new QComboBox(this), 1109);
    layout->addWidget(strings, 1, 1);
    layout->setColumnStretch(1, 1);
    layout->setRowStretch(2, 1);
    connect(m_names, &QComboBox::currentIndexChanged, this, &CDlgChildObject::OnNameChosen);
}

// Lists the candidates by component name, each with its data source handle as item data, and
// selects the one whose name the source stores.
void CDlgChildObject::Load()
{
    m_loading = true;
    m_names->clear();
    const ObjectStruct* object = Sub_<ObjectStruct>();
    const QString stored = object ? ReadWideField(object->ObjectName) : QString();
    int match = -1;
    for (CComponentManager* candidate : m_candidates) {
        const QString name = elemiq::QVZ_GetComponentName(candidate->Component());
        m_names->addItem(name, QVariant::fromValue(candidate->DataSourceHandle()));
        // The first of equal names wins, and without an object record no row is selected.
        if (match < 0 && object && name == stored)
            match = m_names->count() - 1;
    }
    // With -1 nothing is selected, yet the stored name stays, because OnNameChosen ignores changes
    // during loading.
    m_names->setCurrentIndex(match);
    m_loading = false;
}

// Only the name is stored. Row -1, which the box reports when its selection is removed, does not
// erase it.
void CDlgChildObject::OnNameChosen(int index)
{
    ObjectStruct* object = Sub_<ObjectStruct>();
    if (m_loading || !object || index < 0)
        return;
    // The link itself is made when the dialog is confirmed.
    WriteWideField(object->ObjectName, m_names->itemText(index));
}

// AI code.

CDlgChildAiCode::CDlgChildAiCode(QWidget* parent) : CDataSourceKindPage(parent)
{
    auto* layout = new QGridLayout(this);
    layout->addWidget(Caption(this, kTextAiPrompt), 0, 0, 1, 2);
    m_list = WithId(new CListCtrlAlwaysShowSelect(this), 1073);
    m_list->setRootIsDecorated(false);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setHeaderLabels({ Lang_Text(kTextAiColumnCode), Lang_Text(kTextAiColumnDescription) });
    m_list->setColumnWidth(0, 60);
    m_list->setColumnWidth(1, 500);
    int count = 0;
    const AiCodeStruct* entries = DS_GetAiCodeList(&count);
    QList<QTreeWidgetItem*> rows;
    for (int i = 0; i < count; ++i) {
        auto* row = new QTreeWidgetItem({ ReadWideField(entries[i].AiCode), ReadWideField(entries[i].Description) });
        // The column has a fixed width, so the tooltip gives the full description when it is cut
        // off.
        row->setToolTip(1, row->text(1));
        rows.append(row);
    }
    m_list->addTopLevelItems(rows);
    layout->addWidget(m_list, 1, 0, 1, 2);
    layout->addWidget(Caption(this, kTextAiSearch), 2, 0);
    // Takes input; nothing reads it.
    m_search = WithId(new QLineEdit(this), 1071);
    layout->addWidget(m_search, 2, 1);
    connect(m_list, &QTreeWidget::itemSelectionChanged, this, &CDlgChildAiCode::OnRowSelected);
}

// Selects the row of the stored code and scrolls it to the top. The selection signal fires on the
// way, and m_loading keeps OnRowSelected from copying a list entry over the stored record.
void CDlgChildAiCode::Load()
{
    const AiCodeStruct* ai = Sub_<AiCodeStruct>();
    if (!ai)
        return;
    m_loading = true;
    const QString code = ReadWideField(ai->AiCode);
    QTreeWidgetItem* found = nullptr;
    for (int i = 0; i < m_list->topLevelItemCount() && !found; ++i)
        if (m_list->topLevelItem(i)->text(0) == code)
            found = m_list->topLevelItem(i);
    // Cleared before the match is selected, so a code that is not in the list leaves no row of the
    // previous source selected.
    m_list->clearSelection();
    if (found) {
        m_list->setCurrentItem(found);
        found->setSelected(true);
        m_list->scrollToItem(found, QAbstractItemView::PositionAtTop);
    }
    m_search->setText(code);
    m_loading = false;
}

// Takes the code from the selected row and looks it up in the list again, so the copied entry is
// found by its text and not by its row number. If no entry matches, the source keeps its record.
void CDlgChildAiCode::OnRowSelected()
{
    AiCodeStruct* ai = Sub_<AiCodeStruct>();
    const QList<QTreeWidgetItem*> selected = m_list->selectedItems();
    if (m_loading || !ai || selected.isEmpty())
        return;
    const QString code = selected.first()->text(0);
    int count = 0;
    const AiCodeStruct* entries = DS_GetAiCodeList(&count);
    for (int i = 0; i < count; ++i)
        if (ReadWideField(entries[i].AiCode) == code) {
            // The whole entry is copied, description included, so the record does not mix a new
            // code with the old description.
            std::memcpy(ai, &entries[i], sizeof *ai);
            return;
        }
}

// Keyboard data.

CDlgChildKeyboardData::CDlgChildKeyboardData(QWidget* parent) : CDataSourceKindPage(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Caption(this, kTextKeyboardSample, 1061));
    m_content = WithId(new QPlainTextEdit(this), 1142);
    layout->addWidget(m_content, 2);
    layout->addWidget(Caption(this, kTextKeyboardPrompt, 1062));
    m_prompt = WithId(new QPlainTextEdit(this), 1103);
    layout->addWidget(m_prompt, 1);
    m_content->installEventFilter(this);
    m_prompt->installEventFilter(this);
    // Each change is stored at once, cut to the limit, and the prompt below does the same. Texts
    // set by Load are skipped through m_loading.
    connect(m_content, &QPlainTextEdit::textChanged, this, [this] {
        if (KeyboardStruct* keyboard = Sub_<KeyboardStruct>(); keyboard && !m_loading)
            WriteWideField(keyboard->Content, m_content->toPlainText().left(kKeyboardContentMax));
    });
    connect(m_prompt, &QPlainTextEdit::textChanged, this, [this] {
        if (KeyboardStruct* keyboard = Sub_<KeyboardStruct>(); keyboard && !m_loading)
            WriteWideField(keyboard->Prompt, m_prompt->toPlainText().left(kKeyboardPromptMax));
    });
}

// Takes the plain Enter key away from both edits, so that it reaches the dialog instead of adding
// a line. With Shift held the test fails and the key goes to the edit as usual.
bool CDlgChildKeyboardData::eventFilter(QObject* watched, QEvent* event)
{
    if ((watched == m_content || watched == m_prompt) && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && key->modifiers() == Qt::NoModifier) {
            // Passed to the page, whose parents up to the dialog see it.
            QKeyEvent copy(key->type(), key->key(), key->modifiers(), key->text());
            QCoreApplication::sendEvent(this, &copy);
            // Ends the handling here: the edit does not get the key, so no line break enters the
            // text.
            return true;
        }
    }
    return CDataSourceKindPage::eventFilter(watched, event);
}

// Both edits are emptied first, so a source without a keyboard record shows empty fields and not
// the texts of the previous one.
void CDlgChildKeyboardData::Load()
{
    m_loading = true;
    m_content->clear();
    m_prompt->clear();
    if (const KeyboardStruct* keyboard = Sub_<KeyboardStruct>()) {
        m_content->setPlainText(ReadWideField(keyboard->Content));
        m_prompt->setPlainText(ReadWideField(keyboard->Prompt));
    }
    m_loading = false;
}

// Placeholder.

CDlgEmpty::CDlgEmpty(QWidget* parent) : CDataSourceKindPage(parent)
{
    auto* layout = new QVBoxLayout(this);
    m_caption = Caption(this, kEmptyCaptionId, 1068);
    QFont font = m_caption->font();
    font.setPointSize(20);
    m_caption->setFont(font);
    m_caption->setAlignment(Qt::AlignCenter);
    m_caption->setWordWrap(true);
    layout->addWidget(m_caption);
}

// Chooses the wording by whether a source is set: one text for a source whose kind is kept as it
// is, and the caption from the constructor when there is none.
void CDlgEmpty::Load()
{
    m_caption->setText(Lang_Text(m_source ? kTextKindKeptAsItIs : kEmptyCaptionId));
}
