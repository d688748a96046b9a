/*
 * Loads the printer library from a folder and turns its exports into a table of typed function
 * pointers. A load replaces the library object, rebuilds the whole table from it and then logs the
 * names that stayed null. Looking up and checking expand the same macro list, so both cover the
 * same exports in the same order.
 */
#include "printing/job/portlinq_binding.h"

#include "platform/vocabra/vocabra.h"

#include <QDir>
#include <QLibrary>
#include <QtGlobal>

PortlinqEntryPoints g_PortlinqEntryPoints;
QLibrary* g_hPortlinq = nullptr;

QString PortlinqLibraryPath(const QString& folder)
{
#if defined(Q_OS_WIN)
    return QDir(folder).filePath(QStringLiteral("PORTLINQ.dll"));
#else
    return QDir(folder).filePath(QStringLiteral("libportlinq.so"));
#endif
}

PortlinqEntryPoints ResolvePortlinqEntryPoints(QLibrary* module)
{
    PortlinqEntryPoints entryPoints;
    if (module == nullptr || !module->isLoaded())
        return entryPoints;
// One name gives the member, the type and the string looked up: QVZ_OpenUsb fills
// entryPoints.QVZ_OpenUsb, cast to QVZ_OpenUsb_t.
#define PORTLINQ_RESOLVE(name) entryPoints.name = reinterpret_cast<name##_t>(module->resolve(#name));
    PORTLINQ_ENTRY_POINTS(PORTLINQ_RESOLVE)
#undef PORTLINQ_RESOLVE
    return entryPoints;
}

bool BindPortlinq()
{
    g_PortlinqEntryPoints = ResolvePortlinqEntryPoints(g_hPortlinq);
    return true;
}

bool LoadPortlinq(const QString& folder, const std::function<void(const QString&)>& reportFailure)
{
    // Deleting a QLibrary leaves its library loaded, so entry points bound
    // earlier stay valid.
    delete g_hPortlinq;
    g_hPortlinq = new QLibrary(PortlinqLibraryPath(folder));
    if (!g_hPortlinq->load()) {
        qWarning("Printer communication library not loaded: %s", qPrintable(g_hPortlinq->errorString()));
        delete g_hPortlinq;
        g_hPortlinq = nullptr;
    }
    // Runs after a failed load too: the null module then yields an empty table, which overwrites
    // pointers left from an earlier load.
    BindPortlinq();
    if (g_hPortlinq == nullptr) {
        if (reportFailure)
            reportFailure(Lang_Text(kTextPortlinqLoadFailed));
        return false;
    }
    // Missing exports are only logged; the result stays true, since it tells of the library alone.
    if (const QStringList missing = MissingPortlinqEntryPoints(g_PortlinqEntryPoints); !missing.isEmpty())
        qWarning("Printer communication library lacks: %s", qPrintable(missing.join(", ")));
    return true;
}

QStringList MissingPortlinqEntryPoints(const PortlinqEntryPoints& entryPoints)
{
    QStringList missing;
#define PORTLINQ_CHECK(name)                                                                                           \
    if (entryPoints.name == nullptr)                                                                                   \
        missing << QStringLiteral(#name);
    PORTLINQ_ENTRY_POINTS(PORTLINQ_CHECK)
#undef PORTLINQ_CHECK
    return missing;
}
