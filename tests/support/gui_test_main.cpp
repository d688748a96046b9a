// GoogleTest main for tests that need a QGuiApplication (fonts, text drawing,
// images). The platform comes from QT_QPA_PLATFORM, which CTest sets to
// "offscreen".
#include <QGuiApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
