// The serial-number, date, time and database-field pages.
#include "properties/data_source_kind_pages.h"

#include "common/text/wide_field.h"
#include "platform/feedwel/feedwel.h"
#include "model/label_stream.h"
#include "platform/rowvane/rowvane.h"
#include "platform/vocabra/vocabra.h"
#include "properties/attrib_dialog_base.h"
#include "widgets/controls/edit_ex.h"
#include "widgets/controls/spin_edit_ex.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

#include <algorithm>
#include <utility>

using namespace pellanor;
using attrib_ui::Caption;

namespace {

// Ids handed to Lang_Text for the two check boxes of the serial page and the two entries of its
// direction list.
constexpr int kKeepLengthId = 30417;
constexpr int kAutoResetId = 30418;
constexpr int kDirectionUpId = 30598;
constexpr int kDirectionDownId = 30599;
// Characters the integer fields of the serial page read.
constexpr int kSerialIntChars = 19;
// Longest text kept for the current value, the threshold and the reset value; the handlers cut
// longer input to this many characters before writing it into the record.
constexpr int kSerialTextMax = 127;
// Characters of a database sample shown, terminator included.
constexpr std::size_t kSampleCapacity = 256;
// Lower bound handed to the reading of the offset when the user edits it. Load does not apply it:
// a stored offset is shown as it stands.
constexpr int kShiftMinimum = -65535;

// The caption of a date or time format entry (the part before "|") in the
// interface's language; the entries themselves are stored in label files and
// stay as they are.
QString FormatCaption(const QString& entry)
{
    // The keys are compared whole with the text before the "|" of an entry, so they must repeat it
    // character by character; the Chinese form has no closing parenthesis in either place. An
    // entry with a new caption needs a row here to be translated.
    static const std::pair<QStringView, int> captions[] = {
        { u"(month/day/year)", kTextMonthDayYearSlash },
        { u"(month-day-year)", kTextMonthDayYearDash },
        { u"(year/month/day)", kTextYearMonthDaySlash },
        { u"(year-month-day)", kTextYearMonthDayDash },
        { u"(year年month月day日", kTextYearMonthDayChinese },
        { u"(12 hour format)", kTextHour12 },
        { u"(24 hour format)", kTextHour24 },
    };
    // For "(month/day/year)|mm/dd/yyyy" this takes "(month/day/year)"; the four entries with that
    // caption share one translation.
    const QString caption = entry.section(u'|', 0, 0);
    for (const auto& [english, id] : captions)
        if (caption == english)
            return Lang_Text(id);
    // A caption without a row in the table is shown untranslated.
    return caption;
}

} // namespace

// The position in this list is also the row in the page's combo box: the constructor adds the
// entries in this order, the choice handler takes the entry at the chosen row, and Load looks the
// stored text up here. Entries may be reordered, but a changed text no longer matches the labels
// that store the old one.
const QStringList& DateFormatEntries()
{
    // Built at the first call and kept for the life of the program, so callers may hold the
    // returned reference.
    static const QStringList entries = {
        QStringLiteral("(month/day/year)|mm/dd/yyyy"),
        QStringLiteral("(month/day/year)|mm/dd/yy"),
        QStringLiteral("(month/day/year)|m/d/yy"),
        QStringLiteral("(month/day/year)|m/d/yyyy"),
        QStringLiteral("(month-day-year)|mm-dd-yyyy"),
        QStringLiteral("(month-day-year)|mm-dd-yy"),
        QStringLiteral("(month-day-year)|m-d-yy"),
        QStringLiteral("(month-day-year)|m-d-yyyy"),
        QStringLiteral("(year/month/day)|yyyy/mm/dd"),
        QStringLiteral("(year/month/day)|yyyy/m/d"),
        QStringLiteral("(year/month/day)|yy/mm/dd"),
        QStringLiteral("(year/month/day)|yy/m/d"),
        QStringLiteral("(year-month-day)|yyyy-mm-dd"),
        QStringLiteral("(year-month-day)|yyyy-m-d"),
        QStringLiteral("(year-month-day)|yy-mm-dd"),
        QStringLiteral("(year-month-day)|yy-m-d"),
        QStringLiteral("(year年month月day日|yyyy年mm月dd日"),
        QStringLiteral("(year年month月day日|yy年mm月dd日"),
        QStringLiteral("(year年month月day日|yyyy年m月d日"),
        QStringLiteral("(year年month月day日|yy年m月d日"),
    };
    return entries;
}

// Serves the time page as DateFormatEntries serves the date page, with the same tie between list
// position and combo row. The whole entry, caption included, is what gets compared with the stored
// format.
const QStringList& TimeFormatEntries()
{
    static const QStringList entries = {
        QStringLiteral("(12 hour format)|h:m 12 PM"),
        QStringLiteral("(12 hour format)|h:m 12"),
        QStringLiteral("(12 hour format)|h:m:s 12"),
        QStringLiteral("(12 hour format)|hh:mm:ss 12"),
        QStringLiteral("(12 hour format)|hh:mm:ss 12 PM"),
        QStringLiteral("(24 hour format)|h:m 24 PM"),
        QStringLiteral("(24 hour format)|h:m:s 24 PM"),
        QStringLiteral("(24 hour format)|hh:mm:ss 24 PM"),
        QStringLiteral("(24 hour format)|h:m 24"),
    };
    return entries;
}

// Serial number.

CDlgChildSerialObject::CDlgChildSerialObject(QWidget* parent) : CDataSourceKindPage(parent)
{
    auto* layout = new QGridLayout(this);
    auto addRow = [&](int row, QWidget* caption, QWidget* field) {
        layout->addWidget(caption, row, 0);
        layout->addWidget(field, row, 1);
    };
    m_current = new CSpinEditEx(this, 1105);
    m_current->SetUnit(QString());
    addRow(0, Caption(this, kTextSerialCurrent, 1062), m_current);
    m_direction = WithId(new QComboBox(this), 1106);
    // The order matters: row 0 is stored as IncreaseDir 1 and row 1 as IncreaseDir 0, and Load
    // turns the value back the same way.
    m_direction->addItems({ Lang_Text(kDirectionUpId), Lang_Text(kDirectionDownId) });
    addRow(1, Caption(this, kTextSerialDirection, 1063), m_direction);
    m_step = WithId(new QLineEdit(this), 1107);
    addRow(2, Caption(this, kTextSerialStep, 1065), m_step);
    m_keepLength = WithId(new QCheckBox(Lang_Text(kKeepLengthId), this), 1110);
    layout->addWidget(m_keepLength, 3, 0, 1, 2);
    m_autoReset = WithId(new QCheckBox(Lang_Text(kAutoResetId), this), 1108);
    layout->addWidget(m_autoReset, 4, 0, 1, 2);
    m_threshold = WithId(new QLineEdit(this), 1093);
    addRow(5, Caption(this, kTextSerialThreshold, 1066), m_threshold);
    m_resetValue = WithId(new QLineEdit(this), 1111);
    addRow(6, Caption(this, kTextSerialResetTo, 1067), m_resetValue);
    // The change frequency is kept by the template but never shown.
    QLabel* frequencyCaption = Caption(this, kTextSerialFrequency, 1064);
    // Load fills this hidden field too, but with m_loading set, so filling it leaves ChangeFreq as
    // it was stored.
    m_frequency = WithId(new QLineEdit(this), 1109);
    addRow(7, frequencyCaption, m_frequency);
    frequencyCaption->hide();
    m_frequency->hide();
    layout->setColumnStretch(1, 1);
    layout->setRowStretch(8, 1);

    // The arrows of the current value are not connected: they change nothing.
    connect(m_current, &CSpinEditEx::changed, this, &CDlgChildSerialObject::OnValueChanged);
    // Row -1 means that no direction is selected and is not stored, so a direction value the list
    // cannot show stays in the record until the user picks a row.
    connect(m_direction, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (SerialStruct* serial = Sub_<SerialStruct>(); serial && !m_loading && index >= 0)
            serial->IncreaseDir = index == 0 ? 1 : 0;
    });
    // textChanged also reports texts set by the program, unlike textEdited. That is why the
    // handlers look at m_loading, and why OnIntegerEdited can rely on its own setText to call it
    // again.
    connect(m_step, &QLineEdit::textChanged, this, [this] { OnIntegerEdited(m_step, &SerialStruct::IncreaseStep); });
    connect(m_frequency, &QLineEdit::textChanged, this,
        [this] { OnIntegerEdited(m_frequency, &SerialStruct::ChangeFreq); });
    // The threshold is kept as text and passes through no number conversion, so "0010" keeps its
    // leading zeros. The reset value below is treated the same way.
    connect(m_threshold, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (SerialStruct* serial = Sub_<SerialStruct>(); serial && !m_loading)
            WriteWideField(serial->ResetThStr, text.left(kSerialTextMax));
    });
    connect(m_resetValue, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (SerialStruct* serial = Sub_<SerialStruct>(); serial && !m_loading)
            WriteWideField(serial->ResetValue, text.left(kSerialTextMax));
    });
    connect(m_keepLength, &QCheckBox::toggled, this, [this](bool on) {
        if (SerialStruct* serial = Sub_<SerialStruct>(); serial && !m_loading)
            serial->KeepLength = on ? 1 : 0;
    });
    connect(m_autoReset, &QCheckBox::toggled, this, [this](bool on) {
        if (SerialStruct* serial = Sub_<SerialStruct>(); serial && !m_loading)
            serial->AutoReset = on ? 1 : 0;
    });
}

// Copies the serial record into the controls. Each setter may fire the handler connected to it, so
// m_loading stays set until the last control is filled; otherwise the controls would write back
// into the record while it is still being read.
void CDlgChildSerialObject::Load()
{
    const SerialStruct* serial = Sub_<SerialStruct>();
    // Without a serial record the controls keep what they showed before, and the handlers store
    // nothing.
    if (!serial)
        return;
    m_loading = true;
    m_current->SetText(ReadWideField(serial->CurValue));
    m_step->setText(QString::number(serial->IncreaseStep));
    m_frequency->setText(QString::number(serial->ChangeFreq));
    m_threshold->setText(ReadWideField(serial->ResetThStr));
    m_resetValue->setText(ReadWideField(serial->ResetValue));
    // Turns the stored flag into a row: 1 gives row 0 and 0 gives row 1. Any other value, such as
    // 3, gives -2 here and so no selected row.
    const int direction = 1 - serial->IncreaseDir;
    m_direction->setCurrentIndex(direction == 0 || direction == 1 ? direction : -1);
    m_autoReset->setChecked(serial->AutoReset != 0);
    m_keepLength->setChecked(serial->KeepLength != 0);
    m_loading = false;
}

// The number reported by the signal is ignored; the text of the control is stored instead, so the
// current value is kept in the form in which it was typed.
void CDlgChildSerialObject::OnValueChanged(int)
{
    if (SerialStruct* serial = Sub_<SerialStruct>(); serial && !m_loading)
        WriteWideField(serial->CurValue, m_current->GetText().left(kSerialTextMax));
}

// Shared by the step and the frequency; the member pointer says which integer of the record to
// write. The text is first brought to plain decimal form and stored only once it has that form.
// Typing "12a" reads 12, the edit is set to "12", and the nested call made by that change stores
// 12.
void CDlgChildSerialObject::OnIntegerEdited(QLineEdit* edit, int32_t SerialStruct::*field)
{
    SerialStruct* serial = Sub_<SerialStruct>();
    if (!serial || m_loading)
        return;
    const int value = ReadLeadingInt(edit->text(), kSerialIntChars);
    const QString shown = QString::number(value);
    // The nesting ends after one round, because the text made from a number reads back as the same
    // number: at most 11 characters, well within the 19 that are read. "007" becomes "7" and an
    // empty edit becomes "0".
    if (shown != edit->text()) {
        edit->setText(shown); // runs this handler again with the decimal form
        return;
    }
    serial->*field = value;
}

// Date and time.

CDlgChildDateTime::CDlgChildDateTime(bool time, QWidget* parent) : CDataSourceKindPage(parent), m_time(time)
{
    auto* layout = new QGridLayout(this);
    layout->addWidget(Caption(this, time ? kTextTimeFormat : kTextDateFormat), 0, 0);
    m_formats = WithId(new QComboBox(this), time ? 1104 : 1103);
    // Filled before the page is first shown: each entry with its sample.
    for (const QString& entry : time ? TimeFormatEntries() : DateFormatEntries()) {
        // The samples are made once, while the page is built. Load only selects a row, so the list
        // goes on showing the date or time of that moment.
        const QString sample = time ? DS_GetTime(entry) : DS_GetDate(entry);
        m_formats->addItem(sample + FormatCaption(entry));
    }
    layout->addWidget(m_formats, 0, 1, 1, 3);
    m_enShift = WithId(new QCheckBox(this), 1006);
    layout->addWidget(m_enShift, 1, 0, Qt::AlignRight);
    layout->addWidget(Caption(this, kTextOffset), 1, 1);
    m_shift = new CSpinEditEx(this, 1007);
    // A signed input, since the offset may also go back in time.
    m_shift->SetInputMode(EDIT_SIGNED_INTEGER);
    layout->addWidget(m_shift, 1, 2);
    layout->addWidget(Caption(this, kTextUnit), 2, 1);
    m_units = WithId(new QComboBox(this), 1005);
    // The row number itself is stored as ShiftUnit, so the order fixes the meaning: 0, 1 and 2 are
    // hour, minute and second on the time page, and year, month and day on the date page.
    if (time)
        m_units->addItems({ Lang_Text(kTextTimeHour), Lang_Text(kTextTimeMinute), Lang_Text(kTextTimeSecond) });
    else
        m_units->addItems({ Lang_Text(kTextDateYear), Lang_Text(kTextDateMonth), Lang_Text(kTextDateDay) });
    layout->addWidget(m_units, 2, 2);
    layout->setColumnStretch(3, 1);
    layout->setRowStretch(3, 1);

    // The format is not written into the record here. The signal carries the whole entry, such as
    // "(24 hour format)|h:m 24", not the translated text with the sample that the row shows, and
    // storing it is left to the receiver.
    connect(m_formats, &QComboBox::currentIndexChanged, this, [this](int index) {
        const QStringList& entries = m_time ? TimeFormatEntries() : DateFormatEntries();
        if (!m_loading && index >= 0 && index < entries.size())
            emit formatChosen(entries[index]);
    });
    // GetFields hands out pointers into the source's own record, so the assignment changes the
    // source at once. m_loading is tested first, which keeps Load from writing back what it has
    // just read.
    connect(m_enShift, &QCheckBox::toggled, this, [this](bool on) {
        if (Fields fields; !m_loading && GetFields(fields))
            *fields.enShift = on ? 1 : 0;
    });
    connect(m_units, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (Fields fields; !m_loading && GetFields(fields))
            *fields.shiftUnit = index;
    });
    connect(m_shift, &CSpinEditEx::changed, this, &CDlgChildDateTime::OnOffsetChanged);
}

// Gives one view of the date or the time record, so that Load and the handlers need no branch of
// their own. The pointers lead into the record of the current source and hold only as long as that
// record; callers therefore fetch them anew each time instead of keeping them. False means the
// source has no record of this page's kind, and fields is then left untouched.
bool CDlgChildDateTime::GetFields(Fields& fields) const
{
    if (m_time) {
        TimeStruct* time = Sub_<TimeStruct>();
        if (!time)
            return false;
        fields = { time->TimeType, &time->EnShift, &time->Shift, &time->ShiftUnit };
    } else {
        DateStruct* date = Sub_<DateStruct>();
        if (!date)
            return false;
        fields = { date->DateType, &date->EnShift, &date->Shift, &date->ShiftUnit };
    }
    return true;
}

void CDlgChildDateTime::Load()
{
    Fields fields;
    if (!GetFields(fields))
        return;
    m_loading = true;
    const QStringList& entries = m_time ? TimeFormatEntries() : DateFormatEntries();
    // The whole stored entry is looked up, caption and pattern together. A format that is not in
    // the list gives -1, which shows no selection, and with m_loading set no formatChosen goes
    // out, so the stored format survives.
    m_formats->setCurrentIndex(static_cast<int>(entries.indexOf(ReadWideField(fields.format, 64))));
    m_enShift->setChecked(*fields.enShift != 0);
    m_shift->SetText(QString::number(*fields.shift));
    // Units other than 0, 1 and 2 show no selection, and the stored number is not changed by
    // showing it.
    m_units->setCurrentIndex(*fields.shiftUnit >= 0 && *fields.shiftUnit < 3 ? *fields.shiftUnit : -1);
    m_loading = false;
}

void CDlgChildDateTime::OnOffsetChanged(int)
{
    Fields fields;
    if (m_loading || !GetFields(fields))
        return;
    // The reading may write the clamped value back, which reports once more.
    *fields.shift = CSpinEditEx::GetInt(m_shift, kShiftMinimum);
}

// Database field.

CDlgChildExtDbField::CDlgChildExtDbField(QWidget* parent) : CDataSourceKindPage(parent)
{
    auto* layout = new QGridLayout(this);
    layout->addWidget(Caption(this, kTextDatabase), 0, 0);
    m_databases = WithId(new QComboBox(this), 1049);
    layout->addWidget(m_databases, 0, 1);
    layout->addWidget(Caption(this, kTextField), 1, 0);
    m_fields = WithId(new QComboBox(this), 1053);
    layout->addWidget(m_fields, 1, 1);
    layout->addWidget(Caption(this, kTextSample), 2, 0);
    // The sample shows what the field holds; it is not typed in.
    m_sample = WithId(new QLineEdit(this), 1024);
    m_sample->setReadOnly(true);
    layout->addWidget(m_sample, 2, 1);
    // The connections are set up from the menu's database settings; the
    // button does nothing here and says so by being disabled.
    auto* settings = WithId(new QPushButton(Lang_Text(kTextConnectionSettings), this), 1134);
    // In a dialog a push button is auto-default unless told otherwise and can then take the Enter
    // key. This is switched off for both buttons, so Enter stays with the dialog and reading again
    // needs a click.
    settings->setAutoDefault(false);
    settings->setEnabled(false);
    // A connection without records (its reading failed or was cancelled)
    // says why, and is read again only when the user asks.
    m_readAgain = WithId(new QPushButton(Lang_Text(kTextReadAgain), this), 1251);
    m_readAgain->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(settings);
    buttons->addWidget(m_readAgain);
    buttons->addStretch(1);
    layout->addLayout(buttons, 3, 1);
    m_unread = WithId(new QLabel(this), 1253);
    m_unread->setWordWrap(true);
    layout->addWidget(m_unread, 4, 1);
    m_readAgain->hide();
    m_unread->hide();
    layout->setColumnStretch(1, 1);
    layout->setRowStretch(5, 1);
    connect(m_readAgain, &QPushButton::clicked, this, &CDlgChildExtDbField::ReadAgain);
    // The test of m_loading stands here and not in OnConnectionChanged, because Load calls that
    // method directly. The same holds for the field list and OnFieldChanged.
    connect(m_databases, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_loading)
            OnConnectionChanged();
    });
    connect(m_fields, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_loading)
            OnFieldChanged();
    });
}

// Lists the connections by name, selects the one the source names, then runs both change handlers
// by hand, since the signals were held back while the lists were filled. A name that is not listed
// falls to row 0, and OnConnectionChanged then stores that connection in the source.
void CDlgChildExtDbField::Load()
{
    m_loading = true;
    m_databases->clear();
    m_fields->clear();
    const DatabaseStruct* database = Sub_<DatabaseStruct>();
    if (!database || !m_connections) {
        m_loading = false;
        return;
    }
    const QString alias = ReadWideField(database->DbAlias);
    int match = -1;
    for (const DbConnectionRecord& connection : *m_connections) {
        const QString name = ReadWideField(connection.DbAlias);
        m_databases->addItem(name);
        // The first of equal names: the one the label binds the source to.
        if (match < 0 && name == alias)
            match = m_databases->count() - 1;
    }
    // With no connections at all the box is empty and its index stays -1; OnConnectionChanged then
    // returns before it writes, and the source keeps its names.
    m_databases->setCurrentIndex(match >= 0 ? match : 0);
    m_loading = false;
    OnConnectionChanged();
    // Needed even though OnConnectionChanged normally ends by showing the sample: when that one
    // returned early, this call clears the old sample.
    OnFieldChanged();
}

// Brings the source in line with the chosen connection: alias, field list, handle, field and
// sample. It runs from Load, from a choice in the list and after a connection was read again. The
// stored field is kept when the connection has a field of that name; otherwise the first field
// takes its place.
void CDlgChildExtDbField::OnConnectionChanged()
{
    DatabaseStruct* database = Sub_<DatabaseStruct>();
    if (!database || !m_connections)
        return;
    // Read before anything is changed, as the list is emptied next and DbField is overwritten at
    // the end.
    const QString field = ReadWideField(database->DbField);
    m_loading = true;
    m_fields->clear();
    m_loading = false;
    // Replaces the reason shown for the previous connection, so that the early return below cannot
    // leave it standing.
    ShowReadingState(0);
    // The first connection of the chosen name, as the label binds sources.
    const QString chosen = m_databases->currentText();
    // The search goes by name, not by row: if two connections share a name, choosing the second
    // row still stores the handle of the first.
    const auto found = std::find_if(m_connections->begin(), m_connections->end(),
        [&chosen](const DbConnectionRecord& c) { return ReadWideField(c.DbAlias) == chosen; });
    if (m_databases->currentIndex() < 0 || found == m_connections->end())
        return;
    const DbConnectionRecord& connection = *found;
    WriteWideField(database->DbAlias, ReadWideField(connection.DbAlias));
    // The names of the records held: the list reads nothing. Without
    // records the source's own field is the one name known, and stays.
    std::vector<AdoFieldEntry> names;
    Ado_GetDbFieldList(connection.AdoHandle, names);
    // A combo box selects the first item added to it while empty and reports that as a change.
    // m_loading keeps this from storing the first field before the right one has been found.
    m_loading = true;
    int match = -1;
    for (const AdoFieldEntry& entry : names) {
        m_fields->addItem(ReadWideField(entry.FieldName));
        if (match < 0 && m_fields->itemText(m_fields->count() - 1) == field)
            match = m_fields->count() - 1;
    }
    if (names.empty() && !field.isEmpty()) {
        m_fields->addItem(field);
        match = 0;
    }
    // With the fields "Id" and "Name", a stored "Name" selects row 1 and a stored "Price" falls to
    // row 0. An empty list gives -1.
    m_fields->setCurrentIndex(m_fields->count() == 0 ? -1 : (match >= 0 ? match : 0));
    m_loading = false;
    ShowReadingState(connection.AdoHandle);
    // Must come before ShowSample, which finds the connection through the handle in the record and
    // would otherwise show a value of the previous one.
    database->ConnectionHandle = static_cast<uint32_t>(connection.AdoHandle);
    // If the list is empty this writes an empty name, but the list is empty only when the stored
    // field was empty as well.
    WriteWideField(database->DbField, m_fields->currentText());
    ShowSample();
}

// The reason and the button that reads again appear and vanish together: an empty reason hides
// both.
void CDlgChildExtDbField::ShowReadingState(int handle)
{
    const QString why = WhyConnectionUnread(handle);
    m_unread->setText(why);
    m_unread->setVisible(!why.isEmpty());
    m_readAgain->setVisible(!why.isEmpty());
}

// Reads the stored connection once more, then rebuilds the field list and the sample through
// OnConnectionChanged. A handle of 0 counts as no connection and nothing is read.
void CDlgChildExtDbField::ReadAgain()
{
    const DatabaseStruct* database = Sub_<DatabaseStruct>();
    if (!database || database->ConnectionHandle == 0)
        return;
    const QPointer<CDlgChildExtDbField> page(this); // the program may end while it reads
    ReadConnectionAgain(static_cast<int>(database->ConnectionHandle), m_databases->currentText());
    // The page may have been destroyed during the reading, so no member is touched before this
    // test. OnConnectionChanged fetches the record again, and the pointer taken above is not used
    // after the call.
    if (page)
        OnConnectionChanged();
}

// Without a selected field the stored name is left alone and only the sample is refreshed.
void CDlgChildExtDbField::OnFieldChanged()
{
    if (DatabaseStruct* database = Sub_<DatabaseStruct>(); database && m_fields->currentIndex() >= 0)
        WriteWideField(database->DbField, m_fields->currentText());
    ShowSample();
}

// Shows the value of the chosen field from records already held. Without a database record, a
// known connection, records or a selected field the sample is emptied, so it never shows a value
// from an earlier choice.
void CDlgChildExtDbField::ShowSample()
{
    const DatabaseStruct* database = Sub_<DatabaseStruct>();
    const auto connection = database ? rowvane::FindConnection(static_cast<int>(database->ConnectionHandle)) : nullptr;
    if (!connection || !connection->HasRecords() || m_fields->currentIndex() < 0) {
        m_sample->clear();
        return;
    }
    // Filled with zeros first, so that the sample is an empty text if the call below writes
    // nothing.
    char16_t value[kSampleCapacity] = {};
    // Kept in a local variable because utf16() points into this string, which must live until the
    // call has returned.
    const QString field = m_fields->currentText();
    Ado_GetFieldValue(static_cast<int>(database->ConnectionHandle), reinterpret_cast<const char16_t*>(field.utf16()),
        value, std::size(value));
    m_sample->setText(ReadWideField(value));
}
