#pragma once
// The remembered folder of the label file browser: "Path.ini" in the
// program's data folder holds the folder from which a label file was last
// opened, as UTF-16LE code units without a byte-order mark or terminator.
#include <QByteArray>
#include <QString>

// The file's bytes for a folder, and the folder its bytes give: the whole text
// cut after its last '/' (a text without one gives an empty folder).
QByteArray PathIniBytes(const QString& folder);
QString FolderFromPathIniBytes(const QByteArray& bytes);

// Where the browser starts: the folder "Path.ini" in dataFolder names, else
// dataFolder/temp/ (made when missing). dataFolder defaults to the program's.
QString ReadStartFolder(const QString& dataFolder = QString());
// Writes folder into dataFolder/Path.ini atomically; false when it cannot.
bool WriteRememberedFolder(const QString& folder, const QString& dataFolder = QString());

// The parent of a folder text that ends in '/': "/home/u/x/" -> "/home/u/";
// "/" and texts without a parent stay as they are.
QString ParentFolder(const QString& folder);
