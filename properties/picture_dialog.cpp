/*
 * Lets the user choose a picture's source, file, size and colour mode, and writes the choices into
 * the working copy held by a picture manager. The dialog builds its pages around that one manager,
 * so they all edit the same record. Choosing a file converts it to PNG, remembers its path for the
 * next chooser, takes over its pixel size and then hands the image to the manager. The kind of
 * source is kept in two places, the manager's source and its attribute record, and a user's choice
 * updates both. Size fields store as their text changes, so even showing a size writes it back
 * rounded.
 */
#include "properties/picture_dialog.h"

#include "properties/general_page.h"
#include "properties/position_page.h"

#include "common/app_folder.h"
#include "common/text/wide_field.h"
#include "model/ui_prompts.h"
#include "platform/vocabra/vocabra.h"
#include "properties/attrib_texts.h"
#include "widgets/controls/edit_ex.h"
#include "widgets/controls/spin_edit_ex.h"

#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QVBoxLayout>

using namespace pellanor;
using attrib_ui::Caption;

namespace {

constexpr int kUnreadablePictureId = 90200;
constexpr int kPathNotSavedId = 90201;
constexpr int kChooserCaptionId = 90202;
// A remembered path longer than this is not a path.
constexpr qint64 kMaxStoredPathBytes = 64 * 1024;

QPushButton* Button(QWidget* parent, int textId, int id)
{
    auto* button = WithId(new QPushButton(Lang_Text(textId), parent), id);
    // Keeps these buttons from becoming the dialog's default when focused, so Enter does not open
    // a file chooser.
    button->setAutoDefault(false);
    return button;
}

constexpr int kVariablePicture = 2;

// Checks both places that hold the kind, because the source page's constructor reads PictureSource
// while its Load reads PictureFrom. Either being 2 needs the third list entry.
bool IsVariablePicture(CPictureManager* manager)
{
    return manager
        && (manager->Source().PictureFrom == kVariablePicture
            || (manager->Attrib() && manager->Attrib()->PictureSource == kVariablePicture));
}

} // namespace

namespace picture_path {

QString StoreFile()
{
    return ProgramDataFile(QStringLiteral("PicPath.ini"));
}

// Stores the path as bare UTF-16 code units, low byte first, without a header or terminator. The
// letter A (0x0041) becomes the bytes 41 00. StartFolder depends on exactly this layout.
bool Remember(const QString& path, QString* error)
{
    QByteArray bytes;
    bytes.reserve(path.size() * 2);
    for (QChar character : path) {
        bytes.append(static_cast<char>(character.unicode() & 0xFF));
        bytes.append(static_cast<char>(character.unicode() >> 8));
    }
    return WriteFileAtomically(StoreFile(), bytes, error);
}

// Returns the folder of the remembered file, or the program's own pic folder if nothing was
// stored, the file cannot be read, or the text has no separator.
QString StartFolder()
{
    QFile file(StoreFile());
    if (file.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = file.read(kMaxStoredPathBytes);
        QString path;
        // Joins two bytes into one character; the bound i + 1 leaves out an odd last byte. The
        // casts to unsigned char stop bytes from 0x80 up from being sign-extended into the other
        // half.
        for (qsizetype i = 0; i + 1 < bytes.size(); i += 2)
            path.append(QChar(static_cast<char16_t>(
                static_cast<unsigned char>(bytes[i]) | static_cast<unsigned char>(bytes[i + 1]) << 8)));
        // Both kinds of separator count, and the later one wins. The separator is kept:
        // C:\pics\a.png gives C:\pics\.
        const qsizetype separator = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
        if (separator >= 0)
            return path.left(separator + 1);
    }
    return ProgramDataFile(QStringLiteral("pic"));
}

} // namespace picture_path

// Gives size as a whole percentage of original, with the fraction dropped: 50 of 120 is 41.67 and
// shows 41. The text is empty if there is no original size to compare with.
QString PercentageText(float size, int original)
{
    if (original == 0)
        return {};
    const double percent = static_cast<double>(size) * 100.0 / original;
    // Converting a double outside the int range is undefined, so such values give an empty text.
    // Written as a negated test, it also catches NaN, for which both comparisons are false.
    if (!(percent > -2147483648.0 && percent < 2147483648.0))
        return {};
    return QString::number(static_cast<int>(percent));
}

// Source page

CDlgChildImageSource::CDlgChildImageSource(CPictureManager* manager, QWidget* parent)
    : CPropertyPage(parent), m_manager(manager)
{
    auto* column = new QVBoxLayout(this);
    auto* source = WithId(new QGroupBox(Lang_Text(32190), this), 1118);
    auto* grid = new QGridLayout(source);
    m_type = WithId(new QComboBox(source), 1030);
    m_type->addItems({ Lang_Text(32209), Lang_Text(32210) });
    // A variable picture has nowhere to take its picture from yet: the kind
    // is listed only for a picture stored with it, which keeps it that way.
    if (IsVariablePicture(m_manager))
        m_type->addItem(Lang_Text(32211));
    QLabel* typeCaption = Caption(source, 32191, 1120);
    typeCaption->setBuddy(m_type);
    grid->addWidget(typeCaption, 0, 0);
    grid->addWidget(m_type, 0, 1, 1, 2);

    // Embedded image: where to take it from.
    auto* from = WithId(new QGroupBox(Lang_Text(32198), source), 1139);
    auto* fromRow = new QHBoxLayout(from);
    // Only a file: there is no scanner or camera acquisition here.
    m_chooseEmbedded = Button(from, 32194, 1128);
    fromRow->addWidget(m_chooseEmbedded);
    fromRow->addStretch(1);
    grid->addWidget(from, 1, 0, 1, 3);
    // The group box hides its contents with it, so LayOut has to switch only this one widget.
    m_embeddedControls = { from };

    // Linked file.
    QLabel* fileCaption = Caption(source, 32192, 1125);
    m_fileName = WithId(new QLineEdit(source), 1126);
    m_fileName->setReadOnly(true);
    fileCaption->setBuddy(m_fileName);
    m_chooseLinked = Button(source, 32206, 1127);
    grid->addWidget(fileCaption, 2, 0);
    grid->addWidget(m_fileName, 2, 1);
    grid->addWidget(m_chooseLinked, 2, 2);
    m_linkedControls = { fileCaption, m_fileName, m_chooseLinked };

    grid->setColumnStretch(1, 1);
    column->addWidget(source);

    auto* size = WithId(new QGroupBox(Lang_Text(32199), this), 1124);
    auto* sizeGrid = new QGridLayout(size);
    // The index in these arrays is the ScaleMode value stored in the record. The text ids are not
    // in ascending order, so the three must stay matched by position.
    const int modeIds[] = { 1135, 1136, 1137 };
    const int modeTextIds[] = { 32202, 32204, 32203 };
    auto* modes = new QHBoxLayout;
    for (int mode = 0; mode < 3; ++mode) {
        m_scaleModes[mode] = WithId(new QRadioButton(Lang_Text(modeTextIds[mode]), size), modeIds[mode]);
        modes->addWidget(m_scaleModes[mode]);
        connect(m_scaleModes[mode], &QRadioButton::clicked, this, [this, mode] { OnScaleMode(mode); });
    }
    modes->addStretch(1);
    sizeGrid->addLayout(modes, 0, 0, 1, 4);
    m_width = attrib_ui::NumberField(size, 1121, attrib_ui::MillimetreUnit(), EDIT_UNSIGNED_DECIMAL);
    m_height = attrib_ui::NumberField(size, 1119, attrib_ui::MillimetreUnit(), EDIT_UNSIGNED_DECIMAL);
    m_widthPercent = attrib_ui::NumberField(size, 1123, QStringLiteral("%"), EDIT_UNSIGNED_INTEGER);
    m_heightPercent = attrib_ui::NumberField(size, 1122, QStringLiteral("%"), EDIT_UNSIGNED_INTEGER);
    sizeGrid->addWidget(Caption(size, 32200, 1141), 1, 0);
    sizeGrid->addWidget(m_width, 1, 1);
    sizeGrid->addWidget(m_widthPercent, 1, 2);
    sizeGrid->addWidget(Caption(size, 32201, 1140), 2, 0);
    sizeGrid->addWidget(m_height, 2, 1);
    sizeGrid->addWidget(m_heightPercent, 2, 2);
    sizeGrid->setColumnStretch(3, 1);
    column->addWidget(size);
    column->addStretch(1);

    // activated fires only when the user picks an entry. The setCurrentIndex calls in the
    // constructor and in Load therefore do not write the kind back.
    connect(m_type, &QComboBox::activated, this, [this](int kind) {
        if (!m_manager || !m_manager->Attrib())
            return;
        m_manager->Source().PictureFrom = kind;
        m_manager->Attrib()->PictureSource = kind;
        LayOut(kind);
    });
    // Runs for typed text and for SetText alike. The percentage is worked out from the value just
    // stored, so both fields agree.
    connect(m_width, &CSpinEditEx::changed, this, [this] {
        if (PictureAttribBlock* record = m_manager ? m_manager->Attrib() : nullptr) {
            record->Common.Width = CSpinEditEx::GetFloat(m_width, 2);
            m_widthPercent->SetText(PercentageText(record->Common.Width, record->OrginalWidth));
        }
    });
    connect(m_height, &CSpinEditEx::changed, this, [this] {
        if (PictureAttribBlock* record = m_manager ? m_manager->Attrib() : nullptr) {
            record->Common.Height = CSpinEditEx::GetFloat(m_height, 2);
            m_heightPercent->SetText(PercentageText(record->Common.Height, record->OrginalHeight));
        }
    });
    connect(m_chooseLinked, &QPushButton::clicked, this, [this] { ChooseFile(true); });
    connect(m_chooseEmbedded, &QPushButton::clicked, this, [this] { ChooseFile(false); });

    // What the page shows from the start; its shows only follow the kind.
    if (const PictureAttribBlock* record = m_manager ? m_manager->Attrib() : nullptr) {
        const int kind = record->PictureSource;
        // A kind without an entry leaves the list at its first item, and LayOut below follows the
        // list rather than the record.
        if (kind >= 0 && kind < m_type->count())
            m_type->setCurrentIndex(kind);
        LayOut(m_type->currentIndex());
        // Guards the array index. For another value no button is checked and the record keeps it.
        if (record->ScaleMode >= 0 && record->ScaleMode <= 2) {
            m_scaleModes[record->ScaleMode]->setChecked(true);
            // setChecked() does not emit clicked, so OnScaleMode does not run and the fields must
            // be enabled here.
            EnableSizeFields(record->ScaleMode);
        }
        ShowSize();
    }
}

void CDlgChildImageSource::ShowSize()
{
    const PictureAttribBlock* record = m_manager ? m_manager->Attrib() : nullptr;
    if (!record)
        return;
    // Width and height first: setting their texts stores them rounded.
    m_width->SetText(attrib_ui::TwoDecimals(record->Common.Width));
    m_height->SetText(attrib_ui::TwoDecimals(record->Common.Height));
    m_widthPercent->SetText(PercentageText(record->Common.Width, record->OrginalWidth));
    m_heightPercent->SetText(PercentageText(record->Common.Height, record->OrginalHeight));
}

// Follows the manager's source instead of the attribute record. A kind that is not in the list
// changes nothing, so the page keeps its present layout and sizes.
void CDlgChildImageSource::Load()
{
    if (!m_manager)
        return;
    const int kind = m_manager->Source().PictureFrom;
    if (kind < 0 || kind >= m_type->count())
        return;
    m_type->setCurrentIndex(kind);
    LayOut(kind);
    ShowSize();
}

// Kind 0 shows the embedded controls and kind 1 the linked ones; for kind 2 both sets are hidden.
void CDlgChildImageSource::LayOut(int kind)
{
    for (QWidget* control : m_embeddedControls)
        control->setVisible(kind == 0);
    for (QWidget* control : m_linkedControls)
        control->setVisible(kind == 1);
    if (kind == 1 && m_manager)
        m_fileName->setText(ReadWideField(m_manager->Source().FileName));
}

void CDlgChildImageSource::OnScaleMode(int mode)
{
    if (m_manager && m_manager->Attrib())
        m_manager->Attrib()->ScaleMode = mode;
    EnableSizeFields(mode);
}

// Mode 2 opens width and height, mode 1 the two percentages, and mode 0 locks all four.
void CDlgChildImageSource::EnableSizeFields(int mode)
{
    m_width->EnableInput(mode == 2);
    m_height->EnableInput(mode == 2);
    m_widthPercent->EnableInput(mode == 1);
    m_heightPercent->EnableInput(mode == 1);
}

// Reads the file completely before changing anything, so a cancelled chooser or an unreadable
// picture leaves the image, its size and the remembered path as they were. Linked and embedded
// pictures both hand the image to the manager; a linked one also records the path.
void CDlgChildImageSource::ChooseFile(bool linked)
{
    if (!m_manager)
        return;
    const QString path = Prompts().ChooseOpenFile(
        Lang_Text(kChooserCaptionId), picture_path::StartFolder(), Lang_Text(kTextPictureFilter));
    if (path.isEmpty())
        return;
    std::vector<std::uint8_t> png;
    if (LoadImageFileAsPng(path, &png) != LOAD_IMAGE_OK) {
        Prompts().ShowMessage(Lang_Text(kUnreadablePictureId).arg(path));
        return;
    }
    QString error;
    // Failing to remember the path costs only the next chooser's start folder, so the user is told
    // and the picture is still taken.
    if (!picture_path::Remember(path, &error))
        Prompts().ShowMessage(Lang_Text(kPathNotSavedId).arg(error));
    // Must precede SetImage, because the move there gives the PNG bytes away.
    TakeImageSize(png);
    m_manager->SetImage(std::move(png));
    if (linked) {
        WriteWideField(m_manager->Source().FileName, path);
        m_fileName->setText(path);
    }
}

void CDlgChildImageSource::TakeImageSize(const std::vector<std::uint8_t>& png)
{
    PictureAttribBlock* record = m_manager->Attrib();
    if (!record)
        return;
    // Wraps the vector's memory without copying it, so png has to stay alive and unchanged while
    // the reader uses it.
    QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(png.data()), qsizetype(png.size()));
    QBuffer buffer(&bytes);
    const QSize size = QImageReader(&buffer).size();
    // Covers an unreadable size, which Qt reports as -1 by -1, and keeps a zero width out of the
    // division below.
    if (size.isEmpty())
        return;
    // As the engine does once the picture is drawn: the first image a
    // picture gets sets its frame's aspect; a later one keeps the frame.
    const bool firstImage = record->OrginalWidth <= 0 || record->OrginalHeight <= 0;
    // Overwrites the fields that firstImage was computed from, so that test has to stay above.
    record->OrginalWidth = size.width();
    record->OrginalHeight = size.height();
    // Keeps the width and derives the height: a frame 40 wide with an image of 800 by 600 becomes
    // 30 high. With Repeat set the height is left alone.
    if (firstImage && !record->Repeat)
        record->Common.Height = record->Common.Width * float(size.height()) / float(size.width());
    ShowSize();
}

// Processing page

CDlgChildImageProcess::CDlgChildImageProcess(CPictureManager* manager, QWidget* parent)
    : CPropertyPage(parent), m_manager(manager)
{
    auto* grid = new QGridLayout(this);
    grid->addWidget(Caption(this, 32160, 1109), 0, 0, 1, 3);
    const int captionIds[] = { 1110, 1111, 1112, 1113 };
    const int sliderIds[] = { 1140, 1141, 1142, 1143 };
    const int editIds[] = { 1150, 1025, 1026, 1027 };
    for (int i = 0; i < 4; ++i) {
        auto* slider = WithId(new QSlider(Qt::Horizontal, this), sliderIds[i]);
        slider->setRange(-100, 100);
        auto* value = WithId(new QLineEdit(this), editIds[i]);
        value->setReadOnly(true);
        value->setMaximumWidth(50);
        // The edit is read-only and simply mirrors its slider, so the slider is the one place to
        // change a value.
        connect(slider, &QSlider::valueChanged, value,
            [value](int position) { value->setText(QString::number(position)); });
        slider->setValue(i == 0 ? 100 : 0);
        // A new slider already stands at 0, so setValue(0) emits no valueChanged. Without this
        // line the last three edits would start empty.
        value->setText(QString::number(slider->value()));
        grid->addWidget(Caption(this, 32161 + i, captionIds[i]), i + 1, 0);
        grid->addWidget(slider, i + 1, 1);
        grid->addWidget(value, i + 1, 2);
    }
    grid->addWidget(Caption(this, 32165, 1114), 5, 0);
    grid->addWidget(WithId(new QCheckBox(Lang_Text(32166), this), 1037), 6, 0, 1, 2);
    grid->addWidget(WithId(new QCheckBox(Lang_Text(32167), this), 1038), 7, 0, 1, 2);
    grid->addWidget(Caption(this, 32168, 1115), 8, 0);
    grid->addWidget(Caption(this, 32169, 1116), 9, 0);
    grid->addWidget(Caption(this, 32170, 1117), 10, 0);
    // Both buttons share this page as parent, which makes Qt treat them as one exclusive group.
    m_colour = WithId(new QRadioButton(Lang_Text(32171), this), 1148);
    m_blackWhite = WithId(new QRadioButton(Lang_Text(32172), this), 1149);
    grid->addWidget(m_colour, 10, 1);
    grid->addWidget(m_blackWhite, 11, 1);
    grid->setRowStretch(12, 1);
    connect(m_colour, &QRadioButton::clicked, this, [this] {
        if (m_manager && m_manager->Attrib())
            m_manager->Attrib()->ShowColor = 1;
    });
    connect(m_blackWhite, &QRadioButton::clicked, this, [this] {
        if (m_manager && m_manager->Attrib())
            m_manager->Attrib()->ShowColor = 0;
    });
}

// Any ShowColor other than 1 shows as black and white. Checking the button does not emit clicked,
// so the stored value stays as it is.
void CDlgChildImageProcess::Load()
{
    if (const PictureAttribBlock* record = m_manager ? m_manager->Attrib() : nullptr)
        (record->ShowColor == 1 ? m_colour : m_blackWhite)->setChecked(true);
}

// The dialog

CDlgImageAttrib::CDlgImageAttrib(AttribEditContext& context) : CAttribDialog(context)
{
    setWindowTitle(Lang_Text(32140));
}

void CDlgImageAttrib::InitDialog()
{
    // The cast is unchecked: the context's working copy must be a picture manager when this dialog
    // is used.
    auto* picture = static_cast<CPictureManager*>(m_context.workingCopy);
    m_sourcePage = new CDlgChildImageSource(picture);
    // Not handed to AddPage, so it gets the dialog as its parent, which deletes it. As a child it
    // would appear over the dialog if it were not hidden.
    m_processPage = new CDlgChildImageProcess(picture, this);
    m_processPage->hide(); // no tab shows it
    m_positionPage = (new CDlgChildPosition(AttribHostKind::Picture))->SetOwnerData(picture);
    m_generalPage = (new CDlgChildNormal(AttribHostKind::Picture))->SetOwnerData(picture);
    AddPage(Lang_Text(32141), m_sourcePage);
    AddPage(Lang_Text(32143), m_positionPage);
    AddPage(Lang_Text(32144), m_generalPage);
    SelectTab(0);
}
