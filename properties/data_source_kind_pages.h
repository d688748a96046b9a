#pragma once
// The editing pages that the data-source page shows for its selected source,
// one per kind, and the placeholder shown when no page applies. Each page
// edits the source it was handed in place; a page without a source, or with a
// source of another kind, ignores its controls. The data-source page hands
// the page its source again after every change of its list, so no page keeps
// a source across an add, delete, move or kind change.
#include "common/records/data_source_record.h"
#include "common/records/db_connection_record.h"
#include "model/component_manager.h"
#include "widgets/controls/property_host.h"

#include <vector>

class CSpinEditEx;
class CSymbolEdit;
class CListCtrlAlwaysShowSelect;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// Text ids of the pages' own captions.
enum PropertyTextId : int {
    kTextObjectName = 90100,
    kTextObjectString = 90101,
    kTextAiPrompt = 90102,
    kTextAiSearch = 90103,
    kTextAiColumnCode = 90104,
    kTextAiColumnDescription = 90105,
    kTextKeyboardSample = 90106,
    kTextKeyboardPrompt = 90107,
    kTextDateFormat = 90108,
    kTextTimeFormat = 90109,
    kTextOffset = 90110,
    kTextUnit = 90111,
    kTextSerialCurrent = 90112,
    kTextSerialDirection = 90113,
    kTextSerialStep = 90114,
    kTextSerialThreshold = 90115,
    kTextSerialResetTo = 90116,
    kTextSerialFrequency = 90117,
    kTextDatabase = 90118,
    kTextField = 90119,
    kTextSample = 90120,
    kTextConnectionSettings = 90121,
    kTextKeyboardTitle = 90122,
    kTextKeyboardPrint = 90123,
    kTextKindColumn = 90124,
    kTextDateYear = 90125,
    kTextDateMonth = 90126,
    kTextDateDay = 90127,
    kTextTimeHour = 90128,
    kTextTimeMinute = 90129,
    kTextTimeSecond = 90130,
    kTextMonthDayYearSlash = 90131,
    kTextMonthDayYearDash = 90132,
    kTextYearMonthDaySlash = 90133,
    kTextYearMonthDayDash = 90134,
    kTextYearMonthDayChinese = 90135,
    kTextHour12 = 90136,
    kTextHour24 = 90137,
    kTextUnknownKind = 90138,
    kTextKindKeptAsItIs = 90139,
};

// The base of the kind pages: the source being edited (not owned).
class CDataSourceKindPage : public CPropertyPage {
    Q_OBJECT
public:
    using CPropertyPage::CPropertyPage;
    // Hands the page a source (or none) and loads it when the page is shown.
    void SetSource(pellanor::DataSource* source);
    pellanor::DataSource* Source() const { return m_source; }

protected:
    template <class Sub>
    Sub* Sub_() const
    {
        return m_source ? m_source->Get<Sub>() : nullptr;
    }
    pellanor::DataSource* m_source = nullptr;
};

// Fixed text: a symbol edit whose every change is stored (at most 2047
// characters, control characters as themselves).
class CDlgChildScreenData : public CDataSourceKindPage {
    Q_OBJECT
public:
    explicit CDlgChildScreenData(QWidget* parent = nullptr);
    // Loads a fixed text into the edit.
    void SetScreenStruct(const pellanor::ScreenStruct& screen);
    CSymbolEdit* Edit() const { return m_edit; }
    void Load() override;

signals:
    void screenTextChanged(const QString& text);
    void editFocus(QWidget* edit);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void StoreText();
    CSymbolEdit* m_edit;
    bool m_loading = false;
};

// Object: the name of the component whose content the source takes.
class CDlgChildObject : public CDataSourceKindPage {
    Q_OBJECT
public:
    explicit CDlgChildObject(QWidget* parent = nullptr);
    void SetCandidates(const pellanor::ComponentManagerList& candidates) { m_candidates = candidates; }
    void Load() override;

private:
    void OnNameChosen(int index);
    pellanor::ComponentManagerList m_candidates;
    QComboBox* m_names;
    bool m_loading = false;
};

// GS1 application identifier chosen from the data-source library's list.
class CDlgChildAiCode : public CDataSourceKindPage {
    Q_OBJECT
public:
    explicit CDlgChildAiCode(QWidget* parent = nullptr);
    void Load() override;
    CListCtrlAlwaysShowSelect* List() const { return m_list; }

private:
    void OnRowSelected();
    CListCtrlAlwaysShowSelect* m_list;
    QLineEdit* m_search;
    bool m_loading = false;
};

// Keyboard data: the sample content (at most 1023 characters) and the prompt
// shown when printing (at most 127).
class CDlgChildKeyboardData : public CDataSourceKindPage {
    Q_OBJECT
public:
    explicit CDlgChildKeyboardData(QWidget* parent = nullptr);
    void Load() override;

protected:
    // Enter in the two edits is the dialog's, not a line break.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPlainTextEdit* m_content;
    QPlainTextEdit* m_prompt;
    bool m_loading = false;
};

// Serial number.
class CDlgChildSerialObject : public CDataSourceKindPage {
    Q_OBJECT
public:
    explicit CDlgChildSerialObject(QWidget* parent = nullptr);
    void Load() override;

private:
    void OnValueChanged(int id);
    void OnIntegerEdited(QLineEdit* edit, int32_t pellanor::SerialStruct::*field);
    CSpinEditEx* m_current;
    QComboBox* m_direction;
    QLineEdit* m_step;
    QLineEdit* m_frequency;
    QLineEdit* m_threshold;
    QLineEdit* m_resetValue;
    QCheckBox* m_keepLength;
    QCheckBox* m_autoReset;
    bool m_loading = false;
};

// Date or time: a format chosen by its rendered sample and an offset.
class CDlgChildDateTime : public CDataSourceKindPage {
    Q_OBJECT
public:
    // The format combo's items (sample rendered now followed by the label).
    QComboBox* Formats() const { return m_formats; }
    void Load() override;

signals:
    void formatChosen(const QString& entry);

protected:
    CDlgChildDateTime(bool time, QWidget* parent);

private:
    // The format, offset flag, offset and unit of the source (null when the
    // source is not of the page's kind).
    struct Fields {
        char16_t* format;
        int32_t* enShift;
        int32_t* shift;
        int32_t* shiftUnit;
    };
    bool GetFields(Fields& fields) const;
    void OnOffsetChanged(int id);

    const bool m_time;
    QComboBox* m_formats;
    QCheckBox* m_enShift;
    CSpinEditEx* m_shift;
    QComboBox* m_units;
    bool m_loading = false;
};

class CDlgChildDate : public CDlgChildDateTime {
    Q_OBJECT
public:
    explicit CDlgChildDate(QWidget* parent = nullptr) : CDlgChildDateTime(false, parent) { }
};

class CDlgChildTime : public CDlgChildDateTime {
    Q_OBJECT
public:
    explicit CDlgChildTime(QWidget* parent = nullptr) : CDlgChildDateTime(true, parent) { }
};

// Database field: one of the label's connections and one of its fields, with
// the field's value in the connection's current record as its sample.
class CDlgChildExtDbField : public CDataSourceKindPage {
    Q_OBJECT
public:
    explicit CDlgChildExtDbField(QWidget* parent = nullptr);
    // The connections offered (the data-source page's copy; not owned).
    void SetConnections(const std::vector<pellanor::DbConnectionRecord>* connections) { m_connections = connections; }
    void Load() override;
    QLineEdit* Sample() const { return m_sample; }

    // Shown only for a connection without records.
    QPushButton* ReadAgainButton() const { return m_readAgain; }
    QLabel* UnreadMessage() const { return m_unread; }

private:
    void OnConnectionChanged();
    void OnFieldChanged();
    void ShowSample();
    // The message and Read again button of a connection without records,
    // hidden for one with records (or none: handle 0).
    void ShowReadingState(int handle);
    // Reads the chosen connection again under the reading dialog.
    void ReadAgain();
    const std::vector<pellanor::DbConnectionRecord>* m_connections = nullptr;
    QComboBox* m_databases;
    QComboBox* m_fields;
    QLineEdit* m_sample;
    QPushButton* m_readAgain;
    QLabel* m_unread;
    bool m_loading = false;
};

// The placeholder: "choose a data source" without a source; with a source
// of a kind no page edits, that the source is kept as it is.
class CDlgEmpty : public CDataSourceKindPage {
    Q_OBJECT
public:
    explicit CDlgEmpty(QWidget* parent = nullptr);
    void Load() override;
    QLabel* CaptionLabel() const { return m_caption; }

private:
    QLabel* m_caption;
};

// The 20 date and 9 time format entries, in combo order.
const QStringList& DateFormatEntries();
const QStringList& TimeFormatEntries();

// Reads an integer as the pages do: at most maxChars characters, leading
// blanks, one sign and the digits up to the first other character (0 without
// any), clamped to the int range.
int ReadLeadingInt(const QString& text, int maxChars);
