// Binding of the printer communication library. It is loaded by name from the
// program's folder at start-up and its exports are looked up by name. When the
// library or one export is missing, the program goes on without it: every
// caller tests its entry point before calling through it.
#pragma once

#include "printing/job/portlinq_types.h"

#include <QString>
#include <QStringList>

#include <functional>

class QLibrary;

struct PortlinqEntryPoints {
#define PORTLINQ_ENTRY_MEMBER(name) name##_t name = nullptr;
    PORTLINQ_ENTRY_POINTS(PORTLINQ_ENTRY_MEMBER)
#undef PORTLINQ_ENTRY_MEMBER
};

// Bound once on the user-interface thread before any thread that uses them
// starts; only read afterwards.
extern PortlinqEntryPoints g_PortlinqEntryPoints;
// The loaded library; null when it did not load. It is never unloaded.
extern QLibrary* g_hPortlinq;

// The id in the text table of the message shown when the library cannot be
// loaded.
inline constexpr int kTextPortlinqLoadFailed = 94212;

// The library's path in the given folder.
QString PortlinqLibraryPath(const QString& folder);

// Looks up every entry point by name in module; missing ones stay null, and a
// null module leaves all of them null.
PortlinqEntryPoints ResolvePortlinqEntryPoints(QLibrary* module);

// Fills g_PortlinqEntryPoints from g_hPortlinq.
bool BindPortlinq();

// Start-up: loads the library from folder into g_hPortlinq and binds it. When
// it cannot be loaded, reportFailure gets that message and every entry
// point stays null. Returns whether the library loaded.
bool LoadPortlinq(const QString& folder, const std::function<void(const QString&)>& reportFailure);

// The names of the entry points that are null, in binding order.
QStringList MissingPortlinqEntryPoints(const PortlinqEntryPoints& entryPoints);
