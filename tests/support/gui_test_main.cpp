// GoogleTest main for tests that need a QGuiApplication (fonts, text drawing,
// images). The platform comes from QT_QPA_PLATFORM, which CTest sets to
// "offscreen".
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // Paint once here, as the program's main thread does long before any
    // worker draws: Qt makes its shared default pen and brush on the first
    // painting thread, behind atomics of its own that ThreadSanitizer cannot
    // see, so stress tests whose workers painted first were told of a race
    // the program never runs into.
    QImage warmUp(1, 1, QImage::Format_RGB32);
    QPainter(&warmUp).drawLine(0, 0, 0, 0);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
