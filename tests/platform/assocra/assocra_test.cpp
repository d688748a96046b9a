/*
 * Registers file extensions for a program through Reg_DDERegister and reads back the desktop files
 * this leaves. The fixture points the XDG variables into a temporary folder before a test
 * registers anything; otherwise the entries would land in the user's own folders. RegisterBoth
 * handles the two extensions, and ExecValue and ExecArguments turn the written command line back
 * into arguments to compare. Checks that need an outside tool are skipped where it is not
 * installed.
 */
#include "platform/assocra/assocra.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace pellanor;

namespace {

// Every test writes into XDG folders of its own.
class FileTypes : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        // The variables belong to the whole process, so TearDown takes them out again. The share
        // and config folders are only named here, not made.
        qputenv("XDG_DATA_HOME", data().toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", config().toLocal8Bit());
        QImage icon(64, 64, QImage::Format_ARGB32);
        icon.fill(Qt::blue);
        ASSERT_TRUE(icon.save(home.filePath(QStringLiteral("icon.png"))));
    }
    void TearDown() override
    {
        qunsetenv("XDG_DATA_HOME");
        qunsetenv("XDG_CONFIG_HOME");
    }

    QString data() const { return home.filePath(QStringLiteral("share")); }
    QString config() const { return home.filePath(QStringLiteral("config")); }
    QString iconReference() const { return home.filePath(QStringLiteral("icon.png")) + QStringLiteral(",1"); }

    int RegisterBoth(const QString& program)
    {
        // Both calls run whatever the first one returns, and the or keeps a failure of either: 0 |
        // -1 is -1.
        int result = Reg_DDERegister(".PVB", program, "PellanorFile", iconReference(), QString());
        result |= Reg_DDERegister(".PVX", program, "PellanorFile", iconReference(), QString());
        return result;
    }

    // A missing file reads as empty text, so a check for content fails without stopping the test.
    QString Read(const QString& path) const
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    QString DesktopEntry() const { return Read(data() + QStringLiteral("/applications/pellanor.desktop")); }

    QTemporaryDir home;
};

// The Exec key read back as the desktop reads it: the string's escapes
// first, then the command line's quoting; "%%" is a "%".
QStringList ExecArguments(const QString& value)
{
    QString unescaped;
    for (qsizetype i = 0; i < value.size(); ++i) {
        // A backslash followed by s, n or t stands for a space, line break or tab; before another
        // character it just falls away. Four backslashes thus become two, which the quoting pass
        // below turns into one.
        if (value[i] == u'\\' && i + 1 < value.size()) {
            const QChar next = value[++i];
            unescaped += next == u's' ? QChar(u' ') : next == u'n' ? QChar(u'\n') : next == u't' ? QChar(u'\t') : next;
        } else {
            unescaped += value[i];
        }
    }
    QStringList arguments;
    QString current;
    bool inQuotes = false;
    bool any = false;
    for (qsizetype i = 0; i < unescaped.size(); ++i) {
        const QChar c = unescaped[i];
        if (inQuotes) {
            // Inside quotes a backslash makes the next character plain, so an escaped quote does
            // not end them.
            if (c == u'\\' && i + 1 < unescaped.size())
                current += unescaped[++i];
            else if (c == u'"')
                inQuotes = false;
            else
                current += c;
        } else if (c == u'"') {
            // An opening quote already counts as an argument, so an empty quoted string is kept as
            // one.
            inQuotes = any = true;
        } else if (c == u' ') {
            if (any)
                arguments.append(current);
            current.clear();
            any = false;
        } else {
            current += c;
            any = true;
        }
    }
    if (any)
        arguments.append(current);
    // A field code such as %f has a single percent sign and passes through unchanged.
    for (QString& argument : arguments)
        argument.replace(QStringLiteral("%%"), QStringLiteral("%"));
    return arguments;
}

QString ExecValue(const QString& entry)
{
    for (const QString& line : entry.split(u'\n')) {
        if (line.startsWith(QStringLiteral("Exec=")))
            return line.mid(5);
    }
    return {};
}

} // namespace

TEST_F(FileTypes, BothExtensionsResolveToOurTypesInAnyCase)
{
    ASSERT_EQ(RegisterBoth("/opt/pellanor/bin/pellanor"), 0);
    const QString package = Read(data() + "/mime/packages/pellanorfile.xml");
    EXPECT_TRUE(package.contains("application/x-pellanorfile-pvb")) << package.toStdString();
    EXPECT_TRUE(package.contains("application/x-pellanorfile-pvx")) << package.toStdString();
    const QString entry = DesktopEntry();
    EXPECT_TRUE(entry.contains("MimeType=application/x-pellanorfile-pvb;application/x-pellanorfile-pvx;"));
    EXPECT_TRUE(entry.contains("Icon=pellanor\n"));
    EXPECT_TRUE(QFileInfo::exists(data() + "/icons/hicolor/128x128/apps/pellanor.png"));

    // The checks above need only the written files; the lookup below also needs the database this
    // tool builds.
    if (QStandardPaths::findExecutable("update-mime-database").isEmpty())
        GTEST_SKIP() << "update-mime-database is not installed";
    QProcess probe;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_DATA_HOME", data());
    probe.setProcessEnvironment(environment);
    // A separate process takes the folders from its environment. The txt name shows that the types
    // known before still resolve.
    probe.start(MIME_PROBE, { "a.PVB", "b.pvx", "c.Pvb", "d.txt" });
    ASSERT_TRUE(probe.waitForFinished(30000));
    EXPECT_EQ(QString::fromUtf8(probe.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts),
        QStringList({ "application/x-pellanorfile-pvb", "application/x-pellanorfile-pvx",
            "application/x-pellanorfile-pvb", "text/plain" }));
}

TEST_F(FileTypes, DesktopEntryValidates)
{
    ASSERT_EQ(RegisterBoth("/opt/My Labels/pellanor"), 0);
    const QString validator = QStandardPaths::findExecutable("desktop-file-validate");
    if (validator.isEmpty())
        GTEST_SKIP() << "desktop-file-validate is not installed";
    QProcess validate;
    validate.setProcessChannelMode(QProcess::MergedChannels);
    validate.start(validator, { data() + "/applications/pellanor.desktop" });
    ASSERT_TRUE(validate.waitForFinished(30000));
    EXPECT_EQ(validate.exitCode(), 0) << validate.readAll().toStdString();
    // The message after << above is evaluated only on failure. On success the output is still
    // unread here, so a mere warning fails the test too.
    EXPECT_TRUE(validate.readAll().isEmpty());
}

TEST_F(FileTypes, ExecGivesTheProgramPathBack)
{
    const QStringList programs { "/usr/bin/pellanor", "/opt/My Labels/pellanor", "/opt/100%/pel lanor/pellanor",
        "/opt/a\"b/$HOME/`x`/back\\slash/pellanor", "/opt/tab\there/;&|<>~*?#()'/pellanor", "/opt/标签/pellanor" };
    // Each program replaces the one before it in the same entry. For the path with 100% the entry
    // must double the percent sign and protect the space, or the path comes back changed.
    for (const QString& program : programs) {
        ASSERT_EQ(RegisterBoth(program), 0);
        const QString exec = ExecValue(DesktopEntry());
        EXPECT_EQ(ExecArguments(exec), QStringList({ program, "%f" })) << exec.toStdString();
    }
}

TEST_F(FileTypes, SecondRunChangesNothing)
{
    ASSERT_EQ(RegisterBoth("/opt/pellanor/bin/pellanor"), 0);
    const QStringList files { data() + "/applications/pellanor.desktop", data() + "/mime/packages/pellanorfile.xml",
        config() + "/mimeapps.list", data() + "/icons/hicolor/128x128/apps/pellanor.png" };
    QStringList caches { data() + "/mime/mime.cache" };
    QList<QDateTime> before;
    // A file that does not exist gives an invalid time on both sides, and these compare equal, so
    // the cache counts only where it was built.
    for (const QString& file : files + caches)
        before.append(QFileInfo(file).lastModified());
    const QString entry = DesktopEntry();
    ASSERT_EQ(RegisterBoth("/opt/pellanor/bin/pellanor"), 0);
    QList<QDateTime> after;
    for (const QString& file : files + caches)
        after.append(QFileInfo(file).lastModified());
    EXPECT_EQ(before, after);
    EXPECT_EQ(DesktopEntry(), entry);
}

TEST_F(FileTypes, UsersOwnDefaultIsKept)
{
    QDir().mkpath(config());
    const QByteArray list = "[Added Associations]\n"
                            "text/plain=editor.desktop;\n"
                            "[Default Applications]\n"
                            "application/x-pellanorfile-pvb=other.desktop;\n"
                            "image/png=viewer.desktop;\n";
    {
        // The file closes at the end of this block, so the list is on disk before registering.
        QFile file(config() + "/mimeapps.list");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(list);
    }
    ASSERT_EQ(RegisterBoth("/opt/pellanor/bin/pellanor"), 0);
    // The user's line for pvb stays. Only pvx, which had no default, is added, at the end because
    // its section is the last one.
    EXPECT_EQ(Read(config() + "/mimeapps.list"),
        QString::fromUtf8(list) + "application/x-pellanorfile-pvx=pellanor.desktop;\n");
}

TEST_F(FileTypes, BadArgumentsWriteNothing)
{
    EXPECT_EQ(Reg_DDERegister(".", "/opt/pellanor", "PellanorFile", QString(), QString()), -1);
    EXPECT_EQ(Reg_DDERegister(".PVB", QString(), "PellanorFile", QString(), QString()), -1);
    // SetUp does not make this folder, so its absence shows that the refused calls left nothing in
    // it.
    EXPECT_FALSE(QFileInfo::exists(data()));
}
