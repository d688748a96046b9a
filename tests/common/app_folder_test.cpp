/*
 * Exercises the program data folder lookup and the whole-file writer against real folders on disk.
 * Tests that need a folder build their own QTemporaryDir, so no files pass from one test to the
 * next; an environment variable and a file size limit are changed for a while and have to be
 * undone. Results are read back through a separate QFile, and listings of the folder show what a
 * write left behind. The later tests plant leftovers beside a target and check which of them a
 * direct clean-up or a new write deletes.
 */
#include "common/app_folder.h"

#include "tests/support/file_size_limit.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// A file that cannot be opened gives the same empty result as an empty file. The tests compare
// with non-empty contents, so a lost file still fails them.
QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

TEST(ProgramDataFolder, EnvironmentOverrideWinsAndIsCreated)
{
    QTemporaryDir dir;
    // The override ends in a slash and the expected folder does not, so the lookup has to drop it.
    // Neither "nested" nor "home" exists yet, so both levels have to be created.
    const QString home = dir.path() + QStringLiteral("/nested/home/");
    qputenv("PELLANOR_HOME", home.toUtf8());
    EXPECT_EQ(pellanor::ProgramDataFolder(), dir.path() + QStringLiteral("/nested/home"));
    EXPECT_TRUE(QDir(home).exists());
    EXPECT_EQ(pellanor::ProgramDataFile(QStringLiteral("Pellanor.xml")),
        dir.path() + QStringLiteral("/nested/home/Pellanor.xml"));
    // The environment belongs to the whole process: left set, the variable would point later tests
    // at a folder deleted with dir. The checks above are EXPECT, which carries on after a failure,
    // so this line is still reached.
    qunsetenv("PELLANOR_HOME");
}

TEST(WriteFileAtomically, ReplacesWholeFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.bin"));
    ASSERT_TRUE(pellanor::WriteFileAtomically(path, QByteArray("first version, long")));
    // The second content is shorter than the first. Overwriting in place without truncating would
    // leave "secondversion, long".
    ASSERT_TRUE(pellanor::WriteFileAtomically(path, QByteArray("second")));
    EXPECT_EQ(ReadAll(path), QByteArray("second"));
}

TEST(WriteFileAtomically, FailureKeepsOldFileAndSaysWhy)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "root writes into read-only folders";
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.bin"));
    ASSERT_TRUE(pellanor::WriteFileAtomically(path, QByteArray("kept")));
    // Mode 0500 lets the owner list and enter the folder but not create or rename files in it. The
    // old a.bin itself stays writable, so a writer that opened it directly would succeed and lose
    // "kept".
    ASSERT_EQ(chmod(QFile::encodeName(dir.path()).constData(), 0500), 0);
    QString error;
    EXPECT_FALSE(pellanor::WriteFileAtomically(path, QByteArray("lost"), &error));
    EXPECT_FALSE(error.isEmpty());
    // Write access has to return before dir goes out of scope, because QTemporaryDir deletes its
    // contents in its destructor.
    chmod(QFile::encodeName(dir.path()).constData(), 0700);
    EXPECT_EQ(ReadAll(path), QByteArray("kept"));
}

TEST(WriteFileAtomically, WriteCutShortKeepsOldFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.bin"));
    ASSERT_TRUE(pellanor::WriteFileAtomically(path, QByteArray("kept")));
    {
        // The inner braces end the limit before the checks below. "kept" was written before it
        // began, and the 64 bytes exceed its 16.
        const FileSizeLimit limit(16);
        EXPECT_FALSE(pellanor::WriteFileAtomically(path, QByteArray(64, 'x')));
    }
    EXPECT_EQ(ReadAll(path), QByteArray("kept"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList { QStringLiteral("a.bin") })
        << "no temporary file left";
}

TEST(WriteFileAtomically, MissingFolderFails)
{
    QTemporaryDir dir;
    QString error;
    // Neither "no" nor "no/such" exists: the writer reports a missing parent instead of creating
    // it, unlike ProgramDataFolder.
    EXPECT_FALSE(pellanor::WriteFileAtomically(dir.filePath(QStringLiteral("no/such/a.bin")), "x", &error));
    EXPECT_FALSE(error.isEmpty());
}

// Makes a file with some bytes, modified an hour ago when old.
void MakeFile(const QString& path, bool old)
{
    QFile file(path);
    // ASSERT returns from this function only, which is why the helper must return void. A failure
    // marks the test as failed but the caller carries on.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("copy");
    file.flush(); // a later flush would set the time again
    if (old) {
        ASSERT_TRUE(
            file.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-3600), QFileDevice::FileModificationTime));
    }
}

TEST(RemoveStaleWriteTemps, RemovesOnlyOldTemporariesOfThatFile)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("a.xml"));
    ASSERT_TRUE(pellanor::WriteFileAtomically(target, QByteArray("live")));
    // A removable name is the target's name, a dot, exactly six letters or digits, and the suffix.
    // "VFuJG" has five, "VFuJGZZ" seven and "VF-JGZ" a dash, so these stay. The third row repeats
    // the first name with a fresh time and stays too.
    const struct {
        const char* name;
        bool old;
        bool removed;
    } cases[] = {
        { "a.xml.VFuJGZ.pellanor-saving", true, true },
        { "a.xml.q1W2e3.pellanor-saving", true, true },
        { "a.xml.VFuJGZ.pellanor-saving", false, false },
        { "a.xml.VFuJG.pellanor-saving", true, false },
        { "a.xml.VFuJGZZ.pellanor-saving", true, false },
        { "a.xml.VF-JGZ.pellanor-saving", true, false },
        { "a.xml.VFuJGZ.pellanor-savings", true, false },
        { "b.xml.VFuJGZ.pellanor-saving", true, false },
        { "a.xmlxVFuJGZ.pellanor-saving", true, false },
        // Names a user gives copies of the file, however old.
        { "a.xml.VFuJGZ", true, false },
        { "a.xml.backup", true, false },
        { "a.xml.damaged", true, false },
    };
    // Each row is tested with only its own file beside the target, so the returned count is 1 or
    // 0. The remove at the end clears files that were rightly kept.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        MakeFile(path, c.old);
        EXPECT_EQ(pellanor::RemoveStaleWriteTemps(target), c.removed ? 1 : 0);
        EXPECT_EQ(QFile::exists(path), !c.removed);
        EXPECT_EQ(ReadAll(target), QByteArray("live"));
        QFile::remove(path);
    }
    const QString folderNamedLikeOne = dir.filePath(QStringLiteral("a.xml.ABCDEF.pellanor-saving"));
    ASSERT_TRUE(QDir().mkpath(folderNamedLikeOne));
    // Zero seconds takes age out of the question, so being a folder is what has to spare this
    // entry.
    EXPECT_EQ(pellanor::RemoveStaleWriteTemps(target, std::chrono::seconds(0)), 0);
    EXPECT_TRUE(QFile::exists(folderNamedLikeOne));
}

// A write leaves nothing beside its file, keeps the file's permissions, and
// removes the stale copy an earlier write left when it was stopped; a
// user's own copies stay.
TEST(WriteFileAtomically, LeavesNothingBesideAndRemovesStaleCopies)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("label.PVX"));
    ASSERT_TRUE(pellanor::WriteFileAtomically(target, QByteArray("first")));
    ASSERT_TRUE(QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    // Read back rather than compared with the two flags set above, since Qt on Unix also reports
    // flags for the current user.
    const QFileDevice::Permissions kept = QFile::permissions(target);
    const QString stale = dir.filePath(QStringLiteral("label.PVX.k3J9aQ.pellanor-saving"));
    const QString backup = dir.filePath(QStringLiteral("label.PVX.backup"));
    MakeFile(stale, true);
    MakeFile(backup, true);
    ASSERT_TRUE(pellanor::WriteFileAtomically(target, QByteArray("second")));
    EXPECT_EQ(ReadAll(target), QByteArray("second"));
    EXPECT_EQ(QFile::permissions(target), kept);
    EXPECT_FALSE(QFile::exists(stale));
    EXPECT_TRUE(QFile::exists(backup));
    // Hidden entries are listed too, so a leftover starting with a dot would show. The parentheses
    // keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
        (QStringList { QStringLiteral("label.PVX"), QStringLiteral("label.PVX.backup") }));
}

} // namespace
