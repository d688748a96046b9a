// Runs the test build of the program the way a user starts it, with its home,
// settings, data and runtime folders in a temporary folder, and collects
// what it printed.
#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace whole {

struct Run {
    int exitCode = -1; // -1 when it crashed or had to be killed
    QString output;
    QString errors;
};

struct RunSettings {
    // The interface language.
    QString locale = QStringLiteral("en_US.UTF-8");
    // The screenshot prefix, empty for none: each step's screen lands in
    // "<prefix>-<path>-<nn>-<step>.png".
    QString shots;
    // Variables the path reads, on top of the usual ones.
    QProcessEnvironment extra;
    // The folder it starts in; the runner's own when empty.
    QString folder;
};

// Runs the driven program along path (PELLANOR_DRIVE) with arguments;
// PELLANOR_DRIVE_FILE is file.
Run Drive(const QTemporaryDir& home, const QString& path, const QStringList& arguments, const QString& file = {},
    const RunSettings& settings = {});

} // namespace whole
