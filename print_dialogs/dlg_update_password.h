#pragma once
// CDlgUpdatePassword: asks for the service password that guards the online
// firmware upgrade. It keeps the text the download server gave and ends with
// OK only when the typed password matches it; the typed text is never shown.
#include <QByteArray>
#include <QDialog>

class QLineEdit;

class CDlgUpdatePassword : public QDialog {
    Q_OBJECT
public:
    explicit CDlgUpdatePassword(const QByteArray& expectedText, QWidget* parent = nullptr);

    QLineEdit* PasswordEdit() const { return m_password; }

private:
    void OnOK();

    QByteArray m_expected;
    QLineEdit* m_password;
};
