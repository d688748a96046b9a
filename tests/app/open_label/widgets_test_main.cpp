// GoogleTest main for the open-label tests: a QApplication, since the scans
// take their icons from the widget style, and one known face for text.
#include "platform/vocabra/vocabra.h"

#include <QApplication>
#include <QFont>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    app.setFont(QFont(QStringLiteral("DejaVu Sans"), 9));
    Lang_LoadLanguage(QStringLiteral("English"));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
