/*
 * Registers a file extension for a program with the freedesktop desktop of the current user, by
 * writing files in the user's data and config folders. Reg_DDERegister reads the extensions
 * already in the type's MIME package, adds the new one, then writes the package, an icon, the
 * desktop entry and the list of defaults. The package on disk is the record of earlier extensions,
 * and the names from AssocraMimeType tie package, entry and list together. The results of
 * WriteIfChanged decide which desktop caches are refreshed at the end.
 */
#include "platform/assocra/assocra.h"

#include "common/app_folder.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include <algorithm>
#include <set>

namespace pellanor {

namespace {

// The generic location has no folder of the application's own in it; the desktop looks for
// packages, icons and entries in the shared one.
QString DataHome()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}

QString ConfigHome()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
}

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

enum class WriteResult { Unchanged, Written, Failed };

// Writes only when the content differs, so a second registration leaves the
// files (and the desktop's caches) alone.
WriteResult WriteIfChanged(const QString& path, const QByteArray& content)
{
    // ReadAll gives empty bytes for a missing file too, so without the test for existence empty
    // content would count as unchanged and the file would not be made.
    if (QFileInfo::exists(path) && ReadAll(path) == content)
        return WriteResult::Unchanged;
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return WriteResult::Failed;
    return WriteFileAtomically(path, content) ? WriteResult::Written : WriteResult::Failed;
}

QString XmlEscaped(const QString& text)
{
    return text.toHtmlEscaped();
}

// The extensions already in the type's package file, in lower case.
std::set<QString> RegisteredExtensions(const QByteArray& package)
{
    std::set<QString> extensions;
    // Fits the form MimePackage writes: the pattern *.pvx gives pvx.
    static const QRegularExpression glob(QStringLiteral("<glob pattern=\"\\*\\.([^\"]+)\""));
    for (const QRegularExpressionMatch& match : glob.globalMatch(QString::fromUtf8(package)))
        extensions.insert(match.captured(1).toLower());
    return extensions;
}

// The set is sorted and free of duplicates, so the same extensions give the same bytes in whatever
// order they were registered. WriteIfChanged needs that to see no change.
QByteArray MimePackage(const std::set<QString>& extensions, const QString& typeName)
{
    QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                 "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n");
    for (const QString& extension : extensions) {
        xml += QStringLiteral("  <mime-type type=\"%1\">\n").arg(AssocraMimeType(extension, typeName));
        // Both values go into one arg call, so a "%2" inside the type name is not taken for a
        // place marker.
        xml += QStringLiteral("    <comment>%1 (.%2)</comment>\n").arg(XmlEscaped(typeName), XmlEscaped(extension));
        // Globs match in any case unless marked otherwise.
        xml += QStringLiteral("    <glob pattern=\"*.%1\"/>\n").arg(XmlEscaped(extension));
        xml += QStringLiteral("  </mime-type>\n");
    }
    xml += QStringLiteral("</mime-info>\n");
    return xml.toUtf8();
}

// A desktop entry's string values escape the backslash (and line breaks).
QString DesktopString(const QString& text)
{
    QString escaped;
    for (const QChar c : text) {
        if (c == u'\\')
            escaped += QStringLiteral("\\\\");
        else if (c == u'\n')
            escaped += QStringLiteral("\\n");
        else if (c == u'\t')
            escaped += QStringLiteral("\\t");
        else if (c == u'\r')
            escaped += QStringLiteral("\\r");
        else
            escaped += c;
    }
    return escaped;
}

QByteArray DesktopEntry(const QString& programPath, const QString& name, const QString& icon,
    const std::set<QString>& extensions, const QString& typeName)
{
    QString mimeTypes;
    for (const QString& extension : extensions)
        mimeTypes += AssocraMimeType(extension, typeName) + u';';
    QString entry = QStringLiteral("[Desktop Entry]\nType=Application\nVersion=1.0\n");
    entry += QStringLiteral("Name=%1\n").arg(DesktopString(name));
    // Two layers: the argument is quoted first, then escaped as a string value, and a reader
    // undoes them in reverse. In a quoted path one backslash thus becomes two, then four. arg
    // leaves "%f" alone; the desktop puts the opened file there.
    entry += QStringLiteral("Exec=%1 %f\n").arg(DesktopString(DesktopExecArgument(programPath)));
    if (!icon.isEmpty())
        entry += QStringLiteral("Icon=%1\n").arg(DesktopString(icon));
    entry += QStringLiteral("Terminal=false\nCategories=Office;\nMimeType=%1\n").arg(mimeTypes);
    return entry.toUtf8();
}

// Adds "type=entry" to [Default Applications] of the user's mimeapps.list for
// each type the user has no default for; other lines stay as they are.
QByteArray WithDefaults(const QByteArray& list, const QStringList& types, const QString& entryName)
{
    QStringList lines = QString::fromUtf8(list).split(u'\n');
    // A text ending in a line break splits into a last empty line. Dropping it here and adding the
    // break again at the return keeps a list with nothing to add byte for byte the same.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    static const QString section = QStringLiteral("[Default Applications]");
    qsizetype start = lines.indexOf(section);
    if (start < 0) {
        lines.append(section);
        start = lines.size() - 1;
    }
    qsizetype end = start + 1;
    while (end < lines.size() && !lines[end].trimmed().startsWith(u'['))
        ++end;
    for (const QString& type : types) {
        bool has = false;
        for (qsizetype i = start + 1; i < end && !has; ++i)
            has = lines[i].section(u'=', 0, 0).trimmed() == type;
        // The new line goes in just before the next section, and end moves along, so a later type
        // is also compared with the lines added here.
        if (!has)
            lines.insert(end++, type + u'=' + entryName + u';');
    }
    return (lines.join(u'\n') + u'\n').toUtf8();
}

CacheToolRunner& CacheRunner()
{
    static CacheToolRunner runner;
    return runner;
}

// The desktop's caches; without the tools the desktop reads the files itself.
void RefreshCache(const QString& tool, const QString& folder)
{
    const QString program = QStandardPaths::findExecutable(tool);
    if (program.isEmpty())
        return;
    // A runner that was set replaces the process, but it too is called only when the tool is
    // installed.
    if (CacheRunner()) {
        CacheRunner()(program, { folder });
        return;
    }
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start(program, { folder });
    // Blocks for up to 30 seconds, then ends the tool. Its failure is not passed on and does not
    // change the registration's result.
    if (process.waitForStarted() && !process.waitForFinished(30000))
        process.kill();
}

// Drops a trailing icon index: app.ico,0 and app.ico,-101 both give app.ico.
QString IconFile(const QString& iconReference)
{
    static const QRegularExpression index(QStringLiteral(",-?\\d+$"));
    QString path = iconReference;
    path.remove(index);
    return path;
}

} // namespace

void Reg_SetCacheToolRunner(CacheToolRunner runner)
{
    CacheRunner() = std::move(runner);
}

// ".PVX" with the type name Label gives application/x-label-pvx.
QString AssocraMimeType(const QString& extension, const QString& typeName)
{
    QString bare = extension.toLower();
    if (bare.startsWith(u'.'))
        bare.remove(0, 1);
    return QStringLiteral("application/x-%1-%2").arg(typeName.toLower(), bare);
}

QString DesktopExecArgument(const QString& programPath)
{
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    const bool quote
        = std::any_of(programPath.begin(), programPath.end(), [](QChar c) { return reserved.contains(c); });
    QString argument;
    for (const QChar c : programPath) {
        // A percent sign starts a field code in an Exec line, quoted or not, so it is doubled in
        // both cases.
        if (c == u'%')
            argument += QStringLiteral("%%");
        else if (quote && (c == u'"' || c == u'`' || c == u'$' || c == u'\\'))
            argument += QStringLiteral("\\") + c;
        else
            argument += c;
    }
    return quote ? u'"' + argument + u'"' : argument;
}

int Reg_DDERegister(const QString& extension, const QString& programPath, const QString& typeName,
    const QString& iconReference, const QString& extra)
{
    (void)extra;
    // Trimmed as in AssocraMimeType; otherwise ".pvx" and "pvx" would be two extensions in the
    // set.
    QString bare = extension.toLower();
    if (bare.startsWith(u'.'))
        bare.remove(0, 1);
    if (bare.isEmpty() || typeName.isEmpty() || programPath.isEmpty())
        return -1;
    const QString data = DataHome();
    // The entry's and the icon's file name: the program's name, kept to the
    // characters a desktop file id may hold.
    QString entryName = QFileInfo(programPath).completeBaseName().toLower();
    static const QRegularExpression unfit(QStringLiteral("[^a-z0-9_.-]"));
    // A program file "My App.bin" gives "my-app".
    entryName.replace(unfit, QStringLiteral("-"));
    const QString packagePath = data + QStringLiteral("/mime/packages/%1.xml").arg(typeName.toLower());
    // Has to be read before the package is rewritten, or the extensions registered earlier would
    // be lost.
    std::set<QString> extensions = RegisteredExtensions(ReadAll(packagePath));
    extensions.insert(bare);

    // A failed write does not stop the later steps; it only turns the result into -1.
    bool failed = false;
    const WriteResult package = WriteIfChanged(packagePath, MimePackage(extensions, typeName));
    failed |= package == WriteResult::Failed;

    QString icon;
    const QImage image(IconFile(iconReference));
    // An icon that cannot be loaded is no failure; the entry then has no Icon line.
    if (!image.isNull()) {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.scaled(128, 128, Qt::KeepAspectRatio, Qt::SmoothTransformation).save(&buffer, "PNG");
        const QString iconPath = data + QStringLiteral("/icons/hicolor/128x128/apps/%1.png").arg(entryName);
        const WriteResult written = WriteIfChanged(iconPath, png);
        failed |= written == WriteResult::Failed;
        // An unchanged icon counts as well, since the file is already in place.
        if (written != WriteResult::Failed)
            icon = entryName;
    }

    const QString desktopPath = data + QStringLiteral("/applications/%1.desktop").arg(entryName);
    const QString name = QCoreApplication::applicationName().isEmpty() ? QFileInfo(programPath).completeBaseName()
                                                                       : QCoreApplication::applicationName();
    // Comes after the icon, whose name it holds only once the file is there.
    const WriteResult entry = WriteIfChanged(desktopPath, DesktopEntry(programPath, name, icon, extensions, typeName));
    failed |= entry == WriteResult::Failed;

    QStringList types;
    for (const QString& each : extensions)
        types.append(AssocraMimeType(each, typeName));
    const QString listPath = ConfigHome() + QStringLiteral("/mimeapps.list");
    const QByteArray list = ReadAll(listPath);
    failed |= WriteIfChanged(listPath, WithDefaults(list, types, entryName + QStringLiteral(".desktop")))
        == WriteResult::Failed;

    // Caches are refreshed just for files that were written, so repeating a registration starts no
    // tool.
    if (package == WriteResult::Written)
        RefreshCache(QStringLiteral("update-mime-database"), data + QStringLiteral("/mime"));
    if (entry == WriteResult::Written)
        RefreshCache(QStringLiteral("update-desktop-database"), data + QStringLiteral("/applications"));
    return failed ? -1 : 0;
}

} // namespace pellanor
