#pragma once
// The out-of-paper lock and the advanced print settings behind it: the
// printer's out-of-paper sensor mode and the barcode print detection.
#include "common/records/print_settings_block.h"

#include <QDialog>
#include <QString>

class QCheckBox;
class QComboBox;
class QLineEdit;

namespace pellanor {

// Whether typed, lower-cased, is the password of digest (the form the lock
// setting holds: "pbkdf2-sha256$<iterations>$<salt hex>$<key hex>"). The
// keys are compared in constant time; a digest of any other form matches
// nothing.
bool LockPasswordMatches(const QString& typed, const QString& digest);
// The digest of password (lower-cased) with the given salt, in that form.
QString MakeLockDigest(const QString& password, const QByteArray& salt, int iterations = 100000);

} // namespace pellanor

// Asks for the lock password; closes with Accepted only after the right one.
class CDlgOutPaperPassWord : public QDialog {
    Q_OBJECT
public:
    explicit CDlgOutPaperPassWord(QWidget* parent = nullptr);
    QLineEdit* PasswordEdit() const { return m_password; }
    void accept() override;

private:
    QLineEdit* m_password;
};

// The sensor mode (1 or 2) and the barcode print detection.
class CAdvancedSetting : public QDialog {
    Q_OBJECT
public:
    static constexpr int kSensorTextIds[] = { 10192, 10193 };

    explicit CAdvancedSetting(QWidget* parent = nullptr);
    // The settings the sensor mode is read from and written to on OK.
    void SetOwnerData(pellanor::PrintSettingsBlock* settings) { m_settings = settings; }
    void Init();
    void accept() override;

    int SensorMode() const { return m_mode; }
    int BarcodeDetection() const { return m_barcodeDetection; }
    QComboBox* SensorList() const { return m_sensors; }
    QCheckBox* BarcodeCheck() const { return m_barcode; }

private:
    // The mode of the list's chosen text (the list is sorted, so its index
    // depends on the language).
    int ChosenMode() const;

    pellanor::PrintSettingsBlock* m_settings = nullptr;
    int m_mode = 1;
    int m_barcodeDetection = 0;
    QComboBox* m_sensors;
    QCheckBox* m_barcode;
};
