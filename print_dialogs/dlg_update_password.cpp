/*
 * Asks for a password and compares it, through PasswordMatches, with the expected text given at
 * construction. OK leads to the comparison instead of straight to accept, so the caller sees
 * Accepted only after a match, and Rejected after Cancel.
 */
#include "print_dialogs/dlg_update_password.h"

#include "model/ui_prompts.h"
#include "platform/vocabra/vocabra.h"
#include "printing/maintenance/maintenance_texts.h"
#include "printing/maintenance/upgrade_image.h"
#include "widgets/controls/property_host.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

CDlgUpdatePassword::CDlgUpdatePassword(const QByteArray& expectedText, QWidget* parent)
    : QDialog(parent), m_expected(expectedText)
{
    setObjectName(QStringLiteral("idd_484"));
    setWindowTitle(Lang_Text(pellanor::kTextPasswordCaption));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(Lang_Text(pellanor::kTextEnterPassword), this));
    m_password = WithId(new QLineEdit(this), 1024);
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setMaxLength(1024);
    m_password->setMinimumWidth(220);
    layout->addWidget(m_password);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = WithId(buttons->addButton(Lang_Text(10010), QDialogButtonBox::AcceptRole), 1);
    WithId(buttons->addButton(Lang_Text(10012), QDialogButtonBox::RejectRole), 2);
    ok->setDefault(true);
    layout->addWidget(buttons);
    // Connected to OnOK, not to accept: a direct connection would close the dialog before anything
    // was compared.
    connect(buttons, &QDialogButtonBox::accepted, this, &CDlgUpdatePassword::OnOK);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    m_password->setFocus();
}

void CDlgUpdatePassword::OnOK()
{
    if (pellanor::PasswordMatches(m_expected, m_password->text())) {
        accept();
    } else {
        // The dialog stays open after the message, with the typed text still in the field, and the
        // focus returns there for another try.
        pellanor::Prompts().ShowMessage(Lang_Text(pellanor::kTextIncorrectPassword));
        m_password->setFocus();
    }
}
