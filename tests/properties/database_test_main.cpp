// Runs the database window tests in one program.
#include "tests/properties/database_tests.h"

#include "platform/vocabra/vocabra.h"

#include <QApplication>
#include <QFont>
#include <QTest>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    app.setFont(QFont(QStringLiteral("DejaVu Sans"), 9));
    Lang_LoadLanguage(QStringLiteral("Chinese"));
    int failures = 0;
    DbWizardTest wizard;
    failures += QTest::qExec(&wizard, argc, argv);
    DbSettingsTest settings;
    failures += QTest::qExec(&settings, argc, argv);
    DbPasswordTest password;
    failures += QTest::qExec(&password, argc, argv);
    return failures == 0 ? 0 : 1;
}
