// The out-of-paper lock and the advanced settings behind it.
#include "tests/print_dialogs/print_dialog/print_dialog_support.h"
#include "tests/print_dialogs/print_dialog/print_dialog_tests.h"

#include "config/config_store.h"
#include "platform/vocabra/vocabra.h"
#include "print_dialogs/advanced_settings.h"
#include "print_dialogs/print_dialog.h"
#include "print_dialogs/printing_texts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace pellanor;

namespace {

// Made anew by init() before each test function and each data row, so its shown list holds only
// the prompts of the current one.
RecordingPrompts* g_lockPrompts = nullptr;
// Filled only through RecordLog. It is a file-level list because a Qt message handler is a plain
// function and cannot capture anything.
QStringList g_log;

void RecordLog(QtMsgType, const QMessageLogContext&, const QString& message)
{
    g_log.append(message);
}

} // namespace

void LockTest::init()
{
    g_lockPrompts = new RecordingPrompts;
}

// Undoes the process-wide changes a test can leave: a digest stored by anotherDigestInTheSetting,
// or the English texts that sensorModeFollowsTheText ends with.
void LockTest::cleanup()
{
    delete g_lockPrompts;
    g_lockPrompts = nullptr;
    Cfg_SetOutPaperLock(QString());
    Lang_LoadLanguage(QStringLiteral("Chinese"));
}

// Letter case is ignored, but nothing is trimmed: a leading blank makes the right word wrong.
void LockTest::password_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("quolz") << "quolz" << true;
    QTest::newRow("upper case") << "QUOLZ" << true;
    QTest::newRow("mixed case") << "QuOlZ" << true;
    QTest::newRow("leading blank") << " quolz" << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("wrong word") << "quolx" << false;
    QTest::newRow("longer") << "quolzz" << false;
}

// Return submits the word. An accepted one closes the dialog without a prompt; a refused one
// leaves it open, with the typed text still there to be corrected.
void LockTest::password()
{
    QFETCH(QString, typed);
    QFETCH(bool, accepted);
    CDlgOutPaperPassWord lock;
    lock.show();
    QCOMPARE(lock.PasswordEdit()->echoMode(), QLineEdit::Password);
    TypeInto(lock.PasswordEdit(), typed);
    QTest::keyClick(lock.PasswordEdit(), Qt::Key_Return);
    QCOMPARE(lock.result() == QDialog::Accepted, accepted);
    QCOMPARE(lock.isVisible(), !accepted);
    // The whole list is compared, so a missing prompt fails here and so does a second one.
    QCOMPARE(g_lockPrompts->shown, accepted ? QStringList() : QStringList { Lang_Text(pellanor::kTextWrongPassword) });
    if (!accepted)
        QCOMPARE(lock.PasswordEdit()->text(), typed);
}

// A digest in the setting replaces the accepted word: quolz is refused, while Sesame42 matches a
// digest made from sesame42. The dialog is never shown; accept() alone does the check.
void LockTest::anotherDigestInTheSetting()
{
    const QString password = QStringLiteral("sesame42");
    Cfg_SetOutPaperLock(MakeLockDigest(password, QByteArrayLiteral("\x01\x02salt of this test"), 1000));
    g_log.clear();
    // Installed before the dialog is built, so that messages from its construction and from both
    // attempts reach g_log.
    const QtMessageHandler previous = qInstallMessageHandler(RecordLog);
    CDlgOutPaperPassWord lock;
    TypeInto(lock.PasswordEdit(), QStringLiteral("quolz"));
    lock.accept();
    QCOMPARE(lock.result(), int(QDialog::Rejected));
    TypeInto(lock.PasswordEdit(), QStringLiteral("Sesame42"));
    lock.accept();
    qInstallMessageHandler(previous);
    QCOMPARE(lock.result(), int(QDialog::Accepted));
    QCOMPARE(g_lockPrompts->shown, QStringList { Lang_Text(pellanor::kTextWrongPassword) });

    // Neither the settings file nor the log holds the password.
    QFile settings(Cfg_DefaultFilePath());
    // No save call comes before this, so the digest must already have been written to disk when
    // the setting was made.
    QVERIFY(settings.open(QIODevice::ReadOnly));
    const QByteArray stored = settings.readAll();
    QVERIFY(stored.contains("pbkdf2-sha256$1000$"));
    // Lower-casing the file content catches both spellings, sesame42 from the digest and Sesame42
    // as typed.
    QVERIFY(!stored.toLower().contains("sesame42"));
    QVERIFY(!stored.contains("quolz"));
    for (const QString& line : std::as_const(g_log))
        QVERIFY(!line.contains(QStringLiteral("sesame"), Qt::CaseInsensitive));
}

void LockTest::malformedDigestsMatchNothing()
{
    // All the damaged digests derive from this one, which is first shown to match. Each refusal
    // below is therefore due to the damage and not to the password. The parts between the dollar
    // signs are the scheme name, the round count and two encoded fields.
    const QString good = MakeLockDigest(QStringLiteral("quolz"), QByteArrayLiteral("0123456789abcdef"), 10);
    QVERIFY(LockPasswordMatches(QStringLiteral("quolz"), good));
    const QStringList parts = good.split(QLatin1Char('$'));
    // In order: nothing at all, a plain word, another scheme, zero rounds, a huge round count, an
    // empty third field, a fourth field cut to 20 characters, one with a stray letter, and a fifth
    // field after an extra dollar sign.
    const QStringList bad = {
        QString(),
        QStringLiteral("quolz"),
        QStringLiteral("pbkdf2-sha1$10$%1$%2").arg(parts[2], parts[3]),
        QStringLiteral("pbkdf2-sha256$0$%1$%2").arg(parts[2], parts[3]),
        QStringLiteral("pbkdf2-sha256$999999999$%1$%2").arg(parts[2], parts[3]),
        QStringLiteral("pbkdf2-sha256$10$$%1").arg(parts[3]),
        QStringLiteral("pbkdf2-sha256$10$%1$%2").arg(parts[2], parts[3].left(20)),
        QStringLiteral("pbkdf2-sha256$10$%1$%2x").arg(parts[2], parts[3]),
        good + QStringLiteral("$"),
    };
    for (const QString& digest : bad)
        QVERIFY2(!LockPasswordMatches(QStringLiteral("quolz"), digest), qPrintable(digest));
}

// Checks that the stored mode comes from the chosen entry and not from its row, since a sorted
// list puts the same mode on different rows in different languages.
void LockTest::sensorModeFollowsTheText()
{
    for (const char* language : { "Chinese", "English" }) {
        Lang_LoadLanguage(QString::fromLatin1(language));
        // The list is sorted, so the place of each text differs by language.
        PrintSettingsBlock settings = MakeDefaultPrintSettings();
        // 0 is neither of the two modes. The dialog shows text 10192 for it, and accepting without
        // a choice stores 1.
        settings.outPaperSensor = 0;
        CAdvancedSetting advanced;
        advanced.SetOwnerData(&settings);
        advanced.Init();
        QStringList texts;
        for (int index = 0; index < advanced.SensorList()->count(); ++index)
            texts.append(advanced.SensorList()->itemText(index));
        QStringList sorted = texts;
        sorted.sort();
        QCOMPARE(texts, sorted);
        QCOMPARE(advanced.SensorList()->currentText(), Lang_Text(10192));
        QVERIFY(!advanced.BarcodeCheck()->isChecked());
        advanced.accept();
        QCOMPARE(settings.outPaperSensor, 1);

        // The settings hold 1 at this point, so going to 2 and then back to 1 makes both rounds a
        // real change.
        for (int mode : { 2, 1 }) {
            CAdvancedSetting again;
            again.SetOwnerData(&settings);
            again.Init();
            // Modes count from 1 and the text ids from 0, so mode 2 looks up kSensorTextIds[1] and
            // then finds the row showing that text.
            Choose(again.SensorList(),
                again.SensorList()->findText(Lang_Text(CAdvancedSetting::kSensorTextIds[mode - 1])));
            QCOMPARE(again.SensorMode(), mode);
            again.accept();
            QVERIFY2(settings.outPaperSensor == mode, language);
        }
    }
    // The two languages order the texts differently.
    Lang_LoadLanguage(QStringLiteral("Chinese"));
    const bool chineseFirst = Lang_Text(10192) < Lang_Text(10193);
    Lang_LoadLanguage(QStringLiteral("English"));
    // Guards the test itself: if both languages gave the same order, a row mistaken for a mode
    // could go unnoticed above.
    QVERIFY(chineseFirst != (Lang_Text(10192) < Lang_Text(10193)));
}

void LockTest::cancelSetsNothing()
{
    PrintSettingsBlock settings = MakeDefaultPrintSettings();
    settings.outPaperSensor = 1;
    CAdvancedSetting advanced;
    advanced.SetOwnerData(&settings);
    advanced.Init();
    // Each row carries its mode as item data, so the choice does not depend on the sort order.
    Choose(advanced.SensorList(), advanced.SensorList()->findData(2));
    ClickBox(advanced.BarcodeCheck());
    advanced.reject();
    QCOMPARE(settings.outPaperSensor, 1);

    // Through the print dialog: a cancelled lock or advanced dialog changes
    // nothing.
    PrintDialogRequest request = MakeRequest();
    CDlgPrint dialog(request);
    dialog.show();
    // Armed before the click, because the click does not return until the modal dialog it opens
    // has closed.
    WhenModal<CDlgOutPaperPassWord>([](CDlgOutPaperPassWord* lock) { lock->reject(); });
    QTest::mouseClick(dialog.AdvancedButton(), Qt::LeftButton);
    WhenModal<CDlgOutPaperPassWord>([](CDlgOutPaperPassWord* lock) {
        TypeInto(lock->PasswordEdit(), QStringLiteral("quolz"));
        lock->accept();
        // Queued from inside the lock's handler, because the advanced dialog opens only after the
        // accepted lock has closed, still within the same click.
        WhenModal<CAdvancedSetting>([](CAdvancedSetting* advanced) {
            Choose(advanced->SensorList(), advanced->SensorList()->findData(2));
            ClickBox(advanced->BarcodeCheck());
            QTest::mouseClick(advanced->findChild<QPushButton*>(QStringLiteral("idc_2")), Qt::LeftButton);
        });
    });
    QTest::mouseClick(dialog.AdvancedButton(), Qt::LeftButton);
    QCOMPARE(dialog.IsAdvancedChanged(), 0);
    QCOMPARE(dialog.IsScanCheck(), 0);
    QCOMPARE(dialog.Settings().outPaperSensor, 1);
    // OK is still pressed after the cancelled dialogs, to show that the request comes out as an
    // ordinary print without feedback.
    QTest::mouseClick(dialog.OkButton(), Qt::LeftButton);
    QVERIFY(!request.advancedChanged);
    QCOMPARE(request.settings.printKind, int(PRINT_NO_FEEDBACK));
}

void LockTest::advancedSettingsMakeAScanCheckPrint()
{
    PrintDialogRequest request = MakeRequest();
    CDlgPrint dialog(request);
    dialog.show();
    WhenModal<CDlgOutPaperPassWord>([](CDlgOutPaperPassWord* lock) {
        TypeInto(lock->PasswordEdit(), QStringLiteral("wrong"));
        // The first Return is refused and leaves the same lock open, so the second word goes into
        // the same field.
        QTest::keyClick(lock->PasswordEdit(), Qt::Key_Return);
        TypeInto(lock->PasswordEdit(), QStringLiteral("QUOLZ"));
        QTest::keyClick(lock->PasswordEdit(), Qt::Key_Return);
        WhenModal<CAdvancedSetting>([](CAdvancedSetting* advanced) {
            Choose(advanced->SensorList(), advanced->SensorList()->findData(2));
            ClickBox(advanced->BarcodeCheck());
            QTest::mouseClick(advanced->findChild<QPushButton*>(QStringLiteral("idc_1")), Qt::LeftButton);
        });
    });
    QTest::mouseClick(dialog.AdvancedButton(), Qt::LeftButton);
    QCOMPARE(g_lockPrompts->shown, QStringList { Lang_Text(pellanor::kTextWrongPassword) });
    // The counterpart of cancelSetsNothing: the same choices, confirmed through idc_1 instead of
    // idc_2, set both flags.
    QCOMPARE(dialog.IsAdvancedChanged(), 1);
    QCOMPARE(dialog.IsScanCheck(), 1);
    QTest::mouseClick(dialog.OkButton(), Qt::LeftButton);
    // The dialog works on its own settings until OK, which writes them back to the request: mode
    // 2, and a scan check as the print kind.
    QVERIFY(request.advancedChanged);
    QCOMPARE(request.settings.outPaperSensor, 2);
    QCOMPARE(request.settings.printKind, int(PRINT_SCAN_CHECK));
}
