#pragma once
// Writing the PNG files of a screenshot program: <SCREENSHOT_DIR>/<name>.png,
// where SCREENSHOT_DIR is the folder the program's target defines.
#include "tests/support/caption_fit.h"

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
// A caption the window shows cut is reported and fails the screenshot (the
// picture is written all the same, to be looked at).
inline bool SaveScreenshot(QWidget& widget, const QString& name)
{
    QApplication::processEvents();
    const QStringList cut = caption_fit::CutCaptions(widget);
    for (const QString& caption : cut)
        std::fprintf(stderr, "%s: caption cut: %s\n", qPrintable(name), qPrintable(caption));
    return SaveScreenshot(widget.grab().toImage(), name) && cut.isEmpty();
}
