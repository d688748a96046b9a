/*
 * Guards the advanced print settings with a password and lets the user edit them. The lock setting
 * holds a PBKDF2 digest, which LockPasswordMatches parses, bounds and recomputes from the typed
 * text; MakeLockDigest writes the same form. The password dialog closes with Accepted only on a
 * match. The settings dialog needs SetOwnerData before Init, which fills the controls, and it
 * writes the sensor mode back only on OK.
 */
#include "print_dialogs/advanced_settings.h"

#include "config/config_store.h"
#include "model/ui_prompts.h"
#include "platform/vocabra/vocabra.h"
#include "print_dialogs/printing_texts.h"
#include "widgets/controls/property_host.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPasswordDigestor>
#include <QPushButton>

#include <algorithm>
#include <cctype>

using namespace pellanor;

namespace {

constexpr char kDigestScheme[] = "pbkdf2-sha256";
// Bounds on what a digest setting may ask for, so that a damaged or hostile
// setting cannot stall the dialog.
constexpr int kMaxIterations = 10'000'000;
constexpr int kMinKeyBytes = 16;
constexpr int kMaxKeyBytes = 64;

// QDialog::accept is virtual, so connecting to it here still runs the accept override of the
// dialog passed in.
QDialogButtonBox* OkCancel(QDialog* dialog)
{
    auto* buttons = new QDialogButtonBox(dialog);
    QPushButton* ok = WithId(buttons->addButton(Lang_Text(10010), QDialogButtonBox::AcceptRole), 1);
    WithId(buttons->addButton(Lang_Text(10012), QDialogButtonBox::RejectRole), 2);
    ok->setDefault(true);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}

// Gathers the differences of all bytes with OR instead of stopping at the first, so the time taken
// does not tell how many leading bytes agree. Only a difference in length returns early.
bool SameBytes(const QByteArray& a, const QByteArray& b)
{
    if (a.size() != b.size())
        return false;
    unsigned char difference = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    return difference == 0;
}

// fromHex skips characters that are not hexadecimal digits, so the text is checked beforehand. Odd
// length, a foreign character or no text at all gives an empty array, which the caller takes as a
// refusal.
QByteArray StrictHex(const QString& text)
{
    const QByteArray latin = text.toLatin1();
    if (latin.isEmpty() || latin.size() % 2 != 0 || !std::all_of(latin.begin(), latin.end(), [](char c) {
            return std::isxdigit(static_cast<unsigned char>(c));
        }))
        return {};
    return QByteArray::fromHex(latin);
}

} // namespace

namespace pellanor {

bool LockPasswordMatches(const QString& typed, const QString& digest)
{
    const QStringList parts = digest.trimmed().split(QLatin1Char('$'));
    if (parts.size() != 4 || parts[0] != QLatin1String(kDigestScheme))
        return false;
    bool ok = false;
    const int iterations = parts[1].toInt(&ok);
    const QByteArray salt = StrictHex(parts[2]);
    const QByteArray key = StrictHex(parts[3]);
    // All limits are tested before the derivation, whose cost grows with the iterations and the
    // key length. A salt or key that StrictHex refused is empty and fails here too.
    if (!ok || iterations < 1 || iterations > kMaxIterations || salt.isEmpty() || key.size() < kMinKeyBytes
        || key.size() > kMaxKeyBytes)
        return false;
    // Derives as many bytes as the stored key has, so keys of any length from 16 to 64 bytes can
    // be compared.
    const QByteArray derived = QPasswordDigestor::deriveKeyPbkdf2(
        QCryptographicHash::Sha256, typed.toLower().toUtf8(), salt, iterations, static_cast<quint64>(key.size()));
    return SameBytes(derived, key);
}

// The salt must not be empty and iterations must lie between 1 and kMaxIterations, or
// LockPasswordMatches will refuse the result. The 32-byte key becomes 64 hexadecimal digits.
QString MakeLockDigest(const QString& password, const QByteArray& salt, int iterations)
{
    const QByteArray key = QPasswordDigestor::deriveKeyPbkdf2(
        QCryptographicHash::Sha256, password.toLower().toUtf8(), salt, iterations, 32);
    return QStringLiteral("%1$%2$%3$%4")
        .arg(QLatin1String(kDigestScheme))
        .arg(iterations)
        .arg(QString::fromLatin1(salt.toHex()), QString::fromLatin1(key.toHex()));
}

} // namespace pellanor

CDlgOutPaperPassWord::CDlgOutPaperPassWord(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("idd_503"));
    setWindowTitle(Lang_Text(10194));
    auto* layout = new QGridLayout(this);
    m_password = WithId(new QLineEdit(this), 1263);
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setMinimumWidth(200);
    layout->addWidget(WithId(new QLabel(Lang_Text(10194), this), 1266), 0, 0);
    layout->addWidget(m_password, 1, 0);
    layout->addWidget(OkCancel(this), 2, 0);
}

// Reached from the OK button. A wrong password leaves without calling QDialog::accept, so the
// dialog stays open for another try.
void CDlgOutPaperPassWord::accept()
{
    if (LockPasswordMatches(m_password->text(), Cfg_GetOutPaperLock())) {
        QDialog::accept();
        return;
    }
    Prompts().ShowMessage(Lang_Text(kTextWrongPassword));
}

CAdvancedSetting::CAdvancedSetting(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("idd_502"));
    setWindowTitle(Lang_Text(10187));
    auto* layout = new QGridLayout(this);
    m_sensors = WithId(new QComboBox(this), 1030);
    m_sensors->setMinimumWidth(180);
    m_barcode = WithId(new QCheckBox(Lang_Text(kTextBarcodePrintCheck), this), 1173);
    layout->addWidget(WithId(new QLabel(Lang_Text(10191), this), 1262), 0, 0);
    layout->addWidget(m_sensors, 0, 1);
    layout->addWidget(m_barcode, 1, 0, 1, 2);
    layout->addWidget(OkCancel(this), 2, 0, 1, 2);
    connect(m_sensors, &QComboBox::currentIndexChanged, this, [this] { m_mode = ChosenMode(); });
}

void CAdvancedSetting::Init()
{
    // Clearing and filling the list moves its current index; with signals blocked, those moves do
    // not reach the handler that sets m_mode.
    const QSignalBlocker block(m_sensors);
    m_sensors->clear();
    // Sorted by their texts; each entry carries its mode.
    for (int mode = 1; mode <= 2; ++mode)
        m_sensors->addItem(Lang_Text(kSensorTextIds[mode - 1]), mode);
    m_sensors->model()->sort(0);
    // With no settings, or any stored value other than 2, the mode is 1.
    m_mode = m_settings && m_settings->outPaperSensor == 2 ? 2 : 1;
    m_sensors->setCurrentIndex(m_sensors->findData(m_mode));
    m_barcode->setChecked(m_barcodeDetection != 0);
}

// Reads the mode stored with the entry; an empty choice converts to 0 and so counts as mode 1.
int CAdvancedSetting::ChosenMode() const
{
    return m_sensors->currentData().toInt() == 2 ? 2 : 1;
}

// Cancel does not come here, so the settings block then keeps its old mode, although m_mode has
// followed the list. The barcode choice is kept in the dialog alone, for the caller to read with
// BarcodeDetection.
void CAdvancedSetting::accept()
{
    m_mode = ChosenMode();
    if (m_settings)
        m_settings->outPaperSensor = m_mode;
    m_barcodeDetection = m_barcode->isChecked() ? 1 : 0;
    QDialog::accept();
}
