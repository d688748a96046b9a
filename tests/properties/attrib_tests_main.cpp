// Runs every test class of the attribute dialogs in one program.
#include "tests/support/test_classes.h"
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
    // The barcode tests compare whole Chinese sentences, so this language must be loaded before
    // they run.
    Lang_LoadLanguage(QStringLiteral("Chinese"));
    // A clock that stands still makes content built from the date or time the same on every run.
    pellanor::SetFeedwelClock([] { return QDateTime(QDate(2024, 3, 5), QTime(15, 5, 9)); });
    return RunTestClasses<ShapeDialogTest, TextDialogTest, GeneralPageTest, PositionPageTest, RfidDialogTest,
        BarcodeDialogTest, PictureDialogTest, CopyBackTest>(argc, argv);
}
