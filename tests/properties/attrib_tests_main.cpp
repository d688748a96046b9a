// Runs every test class of the attribute dialogs in one program.
#include "tests/properties/attrib_tests.h"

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
    pellanor::SetFeedwelClock([] { return QDateTime(QDate(2024, 3, 5), QTime(15, 5, 9)); });
    int failures = 0;
    ShapeDialogTest shapes;
    failures += QTest::qExec(&shapes, argc, argv);
    TextDialogTest text;
    failures += QTest::qExec(&text, argc, argv);
    GeneralPageTest general;
    failures += QTest::qExec(&general, argc, argv);
    PositionPageTest position;
    failures += QTest::qExec(&position, argc, argv);
    RfidDialogTest rfid;
    failures += QTest::qExec(&rfid, argc, argv);
    BarcodeDialogTest barcode;
    failures += QTest::qExec(&barcode, argc, argv);
    PictureDialogTest picture;
    failures += QTest::qExec(&picture, argc, argv);
    CopyBackTest copyBack;
    failures += QTest::qExec(&copyBack, argc, argv);
    return failures == 0 ? 0 : 1;
}
