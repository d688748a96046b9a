// Runs the database window tests in one program.
#include "tests/support/test_classes.h"
#include "tests/properties/database_tests.h"

#include "platform/vocabra/vocabra.h"

#include <QApplication>
#include <QFont>
#include <QTest>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    app.setFont(QFont(QStringLiteral("DejaVu Sans"), 9));
    // The tests compare with Chinese texts such as 所有数据库, so Chinese is loaded before they run; a
    // test that needs English switches back afterwards.
    Lang_LoadLanguage(QStringLiteral("Chinese"));
    return RunTestClasses<DbWizardTest, DbSettingsTest, DbPasswordTest>(argc, argv);
}
