#pragma once
// Writing the PNG files of a screenshot program: <SCREENSHOT_DIR>/<name>.png,
// where SCREENSHOT_DIR is the folder the program's target defines.
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QWidget>

#include <cstdio>

inline bool SaveScreenshot(const QImage& image, const QString& name)
{
    QDir().mkpath(QStringLiteral(SCREENSHOT_DIR));
    const QString path = QDir(QStringLiteral(SCREENSHOT_DIR)).filePath(name + QStringLiteral(".png"));
    if (!image.save(path)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("wrote %s\n", qPrintable(path));
    return true;
}

// Lets pending layout and paint events run, then saves what the widget shows.
inline bool SaveScreenshot(QWidget& widget, const QString& name)
{
    QApplication::processEvents();
    return SaveScreenshot(widget.grab().toImage(), name);
}
