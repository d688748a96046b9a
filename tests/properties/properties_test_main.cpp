// Runs every test class of the property pages in one program.
#include "tests/properties/properties_tests.h"

#include "platform/feedwel/feedwel.h"
#include "platform/vocabra/vocabra.h"

#include <QApplication>
#include <QDateTime>
#include <QFont>
#include <QTest>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    app.setFont(QFont(QStringLiteral("DejaVu Sans"), 9));
    Lang_LoadLanguage(QStringLiteral("Chinese"));
    // Date and time sources and samples at one fixed moment.
    pellanor::SetFeedwelClock([] { return QDateTime(QDate(2024, 3, 5), QTime(15, 5, 9)); });
    int failures = 0;
    HostTest host;
    failures += QTest::qExec(&host, argc, argv);
    DataSourcePageTest dataSource;
    failures += QTest::qExec(&dataSource, argc, argv);
    KindPagesTest kindPages;
    failures += QTest::qExec(&kindPages, argc, argv);
    MoreSetTest moreSet;
    failures += QTest::qExec(&moreSet, argc, argv);
    KeyboardInputTest keyboard;
    failures += QTest::qExec(&keyboard, argc, argv);
    return failures == 0 ? 0 : 1;
}
