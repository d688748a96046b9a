/*
 * Edits the symbology, readable text, data sources and placement of a barcode and checks its
 * content on OK. The dialog's pages work on the context's working copy: the symbology and
 * readability pages write each choice into its record at once, so there is no separate step that
 * collects their values. OK evaluates the data sources into the text to be encoded and refuses to
 * close when that text does not suit an EAN or UPC code. The symbology table links the names in
 * the list with the engine's identifiers, and through these with the numbers stored in the record.
 */
#include "properties/barcode_dialog.h"

#include "properties/data_source_page.h"
#include "properties/general_page.h"
#include "properties/more_set_panel.h"
#include "properties/position_page.h"

#include "common/text/wide_field.h"
#include "model/ui_prompts.h"
#include "platform/elemiq/barcode_symbology.h"
#include "platform/feedwel/feedwel.h"
#include "platform/vocabra/vocabra.h"
#include "widgets/controls/edit_ex.h"
#include "widgets/controls/spin_edit_ex.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

using namespace pellanor;
using attrib_ui::Caption;

namespace {

constexpr int kQrCode = 58;
constexpr int kEan = 13;
constexpr int kUpcA = 34;
constexpr int kUpcE = 37;
constexpr int kListTextBuffer = 200;
// The messages of a content of the wrong length for EAN, UPC-A and UPC-E.
constexpr int kEanLengthId = 90203;
constexpr int kUpcALengthId = 90204;
constexpr int kUpcELengthId = 90205;

// The Zint number of an identifier of the table; -1 for any other.
int NumberOfIdentifier(const QString& identifier)
{
    for (const elemiq::Symbology& symbology : elemiq::OfferedSymbologies())
        if (identifier == QLatin1String(symbology.identifier))
            return symbology.number;
    // Doubles as "unknown" for SymbologyFromName, which passes it on.
    return -1;
}

// Tests for ASCII digits, since QChar::isDigit would also accept the digits of other scripts. An
// empty text is no number.
bool AllDigits(const QString& text)
{
    for (QChar character : text)
        if (character < QLatin1Char('0') || character > QLatin1Char('9'))
            return false;
    return !text.isEmpty();
}

} // namespace

// A row with a '|' is offered in the list, showing the part before the bar; the part after it is
// the engine's identifier. Rows without a bar are skipped by the list and by both lookups. The
// order of the offered rows is the order of the list, so IndexOfSymbology depends on it.
const QStringList& SymbologyTable()
{
    static const QStringList table = {
        QStringLiteral("Australia Post 4-State Customer Code"),
        QStringLiteral("Atzec code"),
        QStringLiteral("Codabar"),
        QStringLiteral("Code 39-Full ASCII|BARCODE_CODE39"),
        QStringLiteral("Code 39-Regular"),
        QStringLiteral("Code 93|BARCODE_CODE93"),
        QStringLiteral("Code 128|BARCODE_CODE128"),
        QStringLiteral("GS1 128|BARCODE_EAN128"),
        QStringLiteral("HIBC 128|BARCODE_HIBC_128"),
        QStringLiteral("Data Matrix|BARCODE_DATAMATRIX"),
        QStringLiteral("EAN/JAN-8"),
        QStringLiteral("EAN/JAN-8/13|BARCODE_EANX"),
        QStringLiteral("EAN/JAN/UPC 2-digit Supplemental"),
        QStringLiteral("EAN/JAN/UPC 5-digit Supplemental"),
        QStringLiteral("GS1 Composite"),
        QStringLiteral("GS1 DataBar(RSS)"),
        QStringLiteral("GS1 数据矩阵"),
        QStringLiteral("GS1-128"),
        QStringLiteral("Interleaved 2-of-5"),
        QStringLiteral("ITF-14"),
        QStringLiteral("Japanese Post 4-State Customer Code"),
        QStringLiteral("KIX Post 4-State Customer Code"),
        QStringLiteral("MaxiCode"),
        QStringLiteral("MicroPDF417|BARCODE_MICROPDF417"),
        QStringLiteral("Micro QR code|BARCODE_MICROQR"),
        QStringLiteral("MSI Plessey"),
        QStringLiteral("PDF417|BARCODE_PDF417"),
        QStringLiteral("QR code|BARCODE_QRCODE"),
        QStringLiteral("Royal Mail 4-State Customer Code"),
        QStringLiteral("Telepen"),
        QStringLiteral("UPC-A|BARCODE_UPCA"),
        QStringLiteral("UPC-E|BARCODE_UPCE"),
        QStringLiteral("USPS 智能邮件条形码(4态客户代码)"),
        QStringLiteral("USPS PLANET"),
        QStringLiteral("USPS POSTNET(zip,zip+4,DPBC)"),
    };
    return table;
}

// Symbology page

CDlgCodeBarType::CDlgCodeBarType(CCodebarManager* manager, QWidget* parent) : CPropertyPage(parent), m_manager(manager)
{
    auto* layout = new QGridLayout(this);
    layout->addWidget(Caption(this, 30907, 1080), 0, 0);
    m_list = WithId(new QComboBox(this), 1099);
    layout->addWidget(m_list, 0, 1);
    layout->setColumnStretch(1, 1);
    layout->setRowStretch(1, 1);
    for (const QString& row : SymbologyTable())
        if (row.contains(QLatin1Char('|')))
            m_list->addItem(row.section(QLatin1Char('|'), 0, 0));
    // Without a working copy, or with a symbology outside the table, the index is -1 and the list
    // shows no selection.
    const int symbology = m_manager ? m_manager->GetSymbology() : -1;
    m_list->setCurrentIndex(IndexOfSymbology(symbology));
    ApplySymbology(symbology);
    // activated comes from the user's choice and not from setCurrentIndex, so preselecting the
    // entry above does not write a symbology to the record.
    connect(m_list, &QComboBox::activated, this, [this] {
        const int number = SymbologyFromName(m_list->currentText().left(kListTextBuffer - 1));
        if (!m_manager || !m_manager->Attrib())
            return;
        m_manager->Attrib()->Zint.symbology = number;
        ApplySymbology(number);
    });
}

// Works on the displayed name, which has to equal the part before the bar in full: "QR code" finds
// BARCODE_QRCODE, while "Micro QR code" is a different row.
int CDlgCodeBarType::SymbologyFromName(const QString& name)
{
    for (const QString& row : SymbologyTable()) {
        const qsizetype bar = row.indexOf(QLatin1Char('|'));
        if (bar >= 0 && row.left(bar) == name)
            return NumberOfIdentifier(row.mid(bar + 1));
    }
    return -1;
}

// Goes from number to identifier to list position. The count covers the offered rows alone:
// BARCODE_CODE93 is at index 5 of the table but at index 1 of the list, because just one row
// before it has a bar.
int CDlgCodeBarType::IndexOfSymbology(int symbology)
{
    const elemiq::Symbology* offered = elemiq::FindSymbology(symbology);
    if (!offered)
        return -1;
    // The bar ties the match to the start of the identifier and keeps it out of the displayed
    // name.
    const QString key = QLatin1Char('|') + QLatin1String(offered->identifier);
    int index = 0;
    for (const QString& row : SymbologyTable()) {
        if (!row.contains(QLatin1Char('|')))
            continue;
        if (row.contains(key))
            return index;
        ++index;
    }
    return -1;
}

// A QR code is kept without a readable text line. This runs when the page opens as well as after a
// choice, so a record stored with the line shown is changed too.
void CDlgCodeBarType::ApplySymbology(int symbology)
{
    if (symbology == kQrCode && m_manager && m_manager->Attrib())
        m_manager->Attrib()->Zint.show_hrt = 0;
}

// Readability page

CDlgCodeBarReadability::CDlgCodeBarReadability(CCodebarManager* manager, QWidget* parent)
    : CPropertyPage(parent), m_manager(manager)
{
    auto* column = new QVBoxLayout(this);
    auto* modes = new QHBoxLayout;
    // The index in m_modes is the value of show_hrt: 0 hidden, 1 shown, 2 partly shown. The
    // buttons stand in another order in the row, so the loops below must go by the index and not
    // by the position.
    m_modes[0] = WithId(new QRadioButton(Lang_Text(30920), this), 1146);
    m_modes[1] = WithId(new QRadioButton(Lang_Text(30919), this), 1147);
    m_modes[2] = WithId(new QRadioButton(Lang_Text(30921), this), 1148);
    modes->addWidget(m_modes[1]);
    modes->addWidget(m_modes[0]);
    modes->addWidget(m_modes[2]);
    modes->addStretch(1);
    m_modes[2]->hide(); // partly shown is not offered
    column->addLayout(modes);

    auto* group = WithId(new QGroupBox(Lang_Text(30922), this), 1161);
    auto* grid = new QGridLayout(group);
    QLabel* placementCaption = Caption(group, 30931, 1113);
    m_placement = WithId(new QComboBox(group), 1155);
    QLabel* alignmentCaption = Caption(group, 30923, 1158);
    m_alignment = WithId(new QComboBox(group), 1156);
    QLabel* verticalCaption = Caption(group, 30924, 1139);
    m_vertical = attrib_ui::NumberField(group, 1162, attrib_ui::MillimetreUnit(), EDIT_SIGNED_DECIMAL);
    QLabel* horizontalCaption = Caption(group, 30925, 1160);
    m_horizontal = attrib_ui::NumberField(group, 1163, attrib_ui::MillimetreUnit(), EDIT_SIGNED_DECIMAL);
    grid->addWidget(placementCaption, 0, 0);
    grid->addWidget(m_placement, 0, 1);
    grid->addWidget(alignmentCaption, 1, 0);
    grid->addWidget(m_alignment, 1, 1);
    grid->addWidget(verticalCaption, 2, 0);
    grid->addWidget(m_vertical, 2, 1);
    grid->addWidget(horizontalCaption, 3, 0);
    grid->addWidget(m_horizontal, 3, 1);
    grid->setColumnStretch(1, 1);
    column->addWidget(group);
    column->addStretch(1);
    // Everything that has a meaning just while the text is shown; ShowPositionControls switches
    // these together.
    m_positionControls = { placementCaption, group, alignmentCaption, verticalCaption, horizontalCaption, m_placement,
        m_alignment, m_vertical, m_horizontal };

    m_placement->addItems({ Lang_Text(30927), Lang_Text(30926) });
    m_alignment->addItems({ Lang_Text(30930), Lang_Text(30928), Lang_Text(30929) });
    CodebarAttribBlock* record = m_manager ? m_manager->Attrib() : nullptr;
    if (record) {
        // A stored value outside the list gives an empty selection instead of a wrong one, and the
        // record keeps it until the user picks an entry.
        m_placement->setCurrentIndex(record->Placement >= 0 && record->Placement < 2 ? record->Placement : -1);
        m_alignment->setCurrentIndex(record->Align >= 0 && record->Align < 3 ? record->Align : -1);
        for (int mode = 0; mode < 3; ++mode)
            m_modes[mode]->setChecked(record->Zint.show_hrt == mode);
        // Overrides the stored mode for a QR code. This page is created before the symbology page,
        // so it cannot rely on that page having cleared show_hrt.
        if (record->Zint.symbology == kQrCode) {
            m_modes[1]->setChecked(false);
            m_modes[0]->setChecked(true);
        }
    }
    for (CSpinEditEx* field : { m_vertical, m_horizontal }) {
        connect(field, &CSpinEditEx::changed, this, [this, field] {
            if (!m_manager || !m_manager->Attrib())
                return;
            const float value = CSpinEditEx::GetFloat(field, 2);
            (field == m_vertical ? m_manager->Attrib()->Ver : m_manager->Attrib()->Hor) = value;
        });
    }
    if (record) {
        m_vertical->SetText(QString::asprintf("%0.2f", static_cast<double>(record->Ver)));
        m_horizontal->SetText(QString::asprintf("%0.2f", static_cast<double>(record->Hor)));
        // Shown or not: a partly shown line opens as fully shown.
        const bool hidden = m_modes[0]->isChecked();
        ShowPositionControls(!hidden);
        // Opening the page already writes to the working copy: a stored 2 becomes 1, and a QR code
        // becomes 0.
        record->Zint.show_hrt = hidden ? 0 : 1;
    }
    // clicked does not fire for setChecked, so the presetting above cannot reach OnModeClicked.
    for (int mode = 0; mode < 3; ++mode)
        connect(m_modes[mode], &QRadioButton::clicked, this, [this, mode] { OnModeClicked(mode); });
    connect(m_placement, &QComboBox::activated, this, [this](int index) {
        if (m_manager && m_manager->Attrib())
            m_manager->Attrib()->Placement = index;
    });
    connect(m_alignment, &QComboBox::activated, this, [this](int index) {
        if (m_manager && m_manager->Attrib())
            m_manager->Attrib()->Align = index;
    });
}

// The mode is stored first and the controls follow it; modes 1 and 2 both leave them visible.
void CDlgCodeBarReadability::OnModeClicked(int mode)
{
    if (m_manager && m_manager->Attrib())
        m_manager->Attrib()->Zint.show_hrt = mode;
    ShowPositionControls(mode != 0);
}

void CDlgCodeBarReadability::ShowPositionControls(bool show)
{
    for (QWidget* control : m_positionControls)
        control->setVisible(show);
}

// The dialog

CDlgBarcodeAttrib::CDlgBarcodeAttrib(AttribEditContext& context) : CContentAttribDialog(context)
{
    setWindowTitle(Lang_Text(30900));
}

CCodebarManager* CDlgBarcodeAttrib::WorkingCopy() const
{
    // The cast is unchecked. It holds because MakeAttribDialog creates this dialog for
    // KIND_CODEBAR alone; a null pointer stays null.
    return static_cast<CCodebarManager*>(m_context.workingCopy);
}

// Runs once, from the first setVisible(true). The pages are all given the same working copy, so a
// change made on one is in the record that the others and OnOK read.
void CDlgBarcodeAttrib::InitDialog()
{
    CCodebarManager* copy = WorkingCopy();
    m_dataSourcePage = MakeDataSourcePage(m_context);
    m_readabilityPage = new CDlgCodeBarReadability(copy);
    m_typePage = new CDlgCodeBarType(copy);
    m_positionPage = (new CDlgChildPosition(AttribHostKind::Barcode))->SetOwnerData(copy);
    m_generalPage = new CDlgChildNormal(AttribHostKind::Barcode);
    m_generalPage->SetOwnerExtra(m_context.printTemplate);
    m_generalPage->SetHostMode(20);
    m_generalPage->SetOwnerData(copy);
    AddPage(Lang_Text(30901), m_typePage);
    AddPage(Lang_Text(30902), m_readabilityPage);
    AddPage(Lang_Text(30904), m_dataSourcePage);
    AddPage(Lang_Text(30905), m_positionPage);
    AddPage(Lang_Text(30906), m_generalPage);
    m_panel = new CDlgChildMoreSet;
    // Takes both by reference, so the data-source page and the panel have to exist by now.
    AttachMorePanel(*this, *m_dataSourcePage, *m_panel);
    SelectTab(2);
}

// False keeps the dialog open after the message. A missing record leaves nothing to check and lets
// the dialog close.
bool CDlgBarcodeAttrib::OnOK()
{
    CCodebarManager* copy = WorkingCopy();
    CodebarAttribBlock* record = copy ? copy->Attrib() : nullptr;
    if (!record)
        return true;
    // Makes the modules of a QR code square: a width of 0.5 sets the height to 0.5 as well,
    // whatever was stored. It happens before the content check, so the height stays changed when
    // the content is refused.
    if (record->Zint.symbology == kQrCode)
        record->BarHeight = record->BarWidth;
    const QString refusal = BarcodeContentRefusal(*record, EvaluatedBarcodeContent(*copy, m_context.referable));
    if (refusal.isEmpty())
        return true;
    Prompts().ShowMessage(refusal);
    return false;
}

// Evaluates the sources in a temporary data source manager. Sources that refer to another
// component by name are first linked to that component's handle; otherwise the evaluation would
// have no component to read them from.
QString EvaluatedBarcodeContent(const CCodebarManager& barcode, const ComponentManagerList& candidates)
{
    DataSourceList list = barcode.DataSources();
    for (DataSource& source : list) {
        ObjectStruct* object = source.Get<ObjectStruct>();
        // A link other than 0 is already set and is kept.
        if (!object || object->ManagerLink != 0)
            continue;
        const QString name = ReadWideField(object->ObjectName);
        // The first candidate of that name wins. The test for an empty name keeps an object
        // without a name from being tied to an unnamed component. Without a match the link stays
        // 0.
        for (CComponentManager* candidate : candidates)
            if (candidate && !name.isEmpty() && candidate->GetName() == name) {
                object->ManagerLink = candidate->DataSourceHandle();
                break;
            }
    }
    // From here to the release there must be no early return, or the temporary manager would be
    // left behind. The content is fetched before the release because the handle is no longer
    // usable after it.
    const std::uint32_t sources = DS_CreateDataSourceManager(QString());
    DS_SetDataSourceList(sources, list);
    DS_UpdateContent(sources);
    QString content = DS_GetObjectContent(sources);
    DS_ReleaseDataSourceManager(sources);
    return content;
}

// An empty result means accepted. The tests go from cheap to costly: symbology, length and digits
// here, then a trial encoding by the engine, whose error text is passed on as the refusal.
QString BarcodeContentRefusal(const CodebarAttribBlock& record, const QString& content)
{
    const int symbology = record.Zint.symbology;
    // The other symbologies are accepted without a trial encoding.
    if (symbology != kEan && symbology != kUpcA && symbology != kUpcE)
        return {};
    if (content == QStringView(kNoRecordValue))
        return {}; // the database record is read when printing
    const qsizetype length = content.size();
    bool lengthFits = false;
    QString message;
    switch (symbology) {
    case kEan:
        // EAN-8 and EAN-13, each without or with its check digit: 7 or 8, and 12 or 13 digits. A
        // content of 10 digits is refused.
        lengthFits = length == 7 || length == 8 || length == 12 || length == 13;
        message = Lang_Text(kEanLengthId);
        break;
    case kUpcA:
        // Eleven digits, or twelve with the check digit.
        lengthFits = length == 11 || length == 12;
        message = Lang_Text(kUpcALengthId);
        break;
    // Stands for UPC-E, the one symbology left after the test at the top. A symbology added there
    // needs a case of its own here, or it would be held to 6 to 8 digits.
    default:
        lengthFits = length >= 6 && length <= 8;
        message = Lang_Text(kUpcELengthId);
        break;
    }
    // Letters get the same message as a wrong length: "ABCDEFG" has a length that EAN allows and
    // fails on its characters. "1234567890123" passes, although the check digit for 123456789012
    // is 8, and is left to the engine.
    if (!lengthFits || !AllDigits(content))
        return message;
    // A content of the right form may still be refused (a wrong check digit):
    // the engine says why.
    const elemiq::ComponentHandle probe = elemiq::QVZ_AddCodebar(nullptr, 0.0f, 0.0f);
    // The trial needs the record's attributes and the content before it encodes. The error is read
    // before the release, since it belongs to the probe.
    elemiq::QVZ_SetCodebarAttrib(probe, record);
    elemiq::QVZ_SetContent(probe, content);
    elemiq::QVZ_Encode(probe);
    const QString error = elemiq::QVZ_GetEncodeError(probe);
    elemiq::QVZ_ReleaseComponent(probe);
    return error;
}
