#pragma once
// The folder that holds the files the program keeps "in the program's folder"
// (Pellanor.xml, Path.ini, PicPath.ini, Template/, Help/, temp/), and the one
// way every file of ours is written.
#include <QByteArray>
#include <QString>

#include <chrono>

namespace pellanor {

// PELLANOR_HOME when set; else the program's folder when it is writable; else
// the user's data folder for Pellanor (created on demand). Never ends in '/'.
QString ProgramDataFolder();

// ProgramDataFolder() + "/" + name.
QString ProgramDataFile(const QString& name);

// Writes data to a temporary file in the target's folder and renames it over
// the target, so a failed write leaves the old file whole. On failure returns
// false and, when error is given, says why. After a write, stale temporary
// files of the target are removed (RemoveStaleWriteTemps).
bool WriteFileAtomically(const QString& path, const QByteArray& data, QString* error = nullptr);

// A write stopped between its temporary file and the rename (the program
// killed) leaves the temporary beside the target as
// "<name>.XXXXXX.pellanor-saving", six letters or digits, a name no file of
// the user's has. Removes those of path not modified for at least age (a
// younger one may belong to a write under way); returns how many went.
inline constexpr std::chrono::seconds kStaleWriteTempAge { 60 };
int RemoveStaleWriteTemps(const QString& path, std::chrono::seconds age = kStaleWriteTempAge);

} // namespace pellanor
