#pragma once
// File types for the user's desktop: a file extension becomes a MIME type of
// ours (shared-mime-info), opened by the program through a desktop entry,
// written into the user's data folders ($XDG_DATA_HOME, $XDG_CONFIG_HOME).
// Everything the desktop needs is per user; nothing asks for root.
#include <QString>
#include <QStringList>

#include <functional>

namespace pellanor {

// The MIME type an extension gets: "application/x-" + the type name in lower
// case + "-" + the extension without its dot, in lower case.
QString AssocraMimeType(const QString& extension, const QString& typeName);

// The program path as one argument of a desktop entry's Exec key, quoted
// when it holds a character the key reserves, with "%" doubled.
QString DesktopExecArgument(const QString& programPath);

// Runs one of the desktop's cache tools (its full path and its arguments).
using CacheToolRunner = std::function<void(const QString& program, const QStringList& arguments)>;

// How Reg_DDERegister runs the cache tools: by default it runs them and waits
// for them. A caller that must not wait (the user-interface thread while the
// program starts) hands a runner that starts them its own way; an empty one
// goes back to the default.
void Reg_SetCacheToolRunner(CacheToolRunner runner);

// Registers extension (".PVB") as a file type named typeName, opened by
// programPath. iconReference is "<icon file>" or "<icon file>,<index>": the
// icon file, when it is an image, becomes the entry's icon. extra is kept for
// callers that pass it and not used. The extension matches in any case.
// The program becomes the type's default handler only where the user has
// none. Files whose content would not change are not rewritten; the desktop's
// caches are refreshed with update-mime-database and
// update-desktop-database when they are installed, through the cache tool
// runner (their failures are ignored). Returns 0 when every file was
// written, else -1.
int Reg_DDERegister(const QString& extension, const QString& programPath, const QString& typeName,
    const QString& iconReference, const QString& extra);

} // namespace pellanor
