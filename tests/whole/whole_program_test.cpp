// The whole program as a user meets it, in a real window on the X display this
// runs on (Xvfb): a test build of the program, driven through its own windows,
// with its home, settings, data and runtime folders in a temporary folder.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

namespace {

class WholeProgramTest : public QObject {
    Q_OBJECT
private slots:
    void newLabelIsSavedAndReopened_data();
    void newLabelIsSavedAndReopened();
    void fileThatDoesNotOpenIsReportedAndLeftAlone_data();
    void fileThatDoesNotOpenIsReportedAndLeftAlone();
    void quitWithModifiedLabelAsksToSave();
};

struct Run {
    int exitCode = -1;
    QString output;
    QString errors;
};

// The interface language of the runs: English unless a test sets it.
QString g_locale = QStringLiteral("en_US.UTF-8");
// The screenshot prefix of the runs, empty for none.
QString g_shots;

Run Drive(const QTemporaryDir& home, const QString& path, const QStringList& arguments, const QString& file = {})
{
    QDir().mkpath(home.filePath(QStringLiteral("data")));
    QDir().mkpath(home.filePath(QStringLiteral("run")));
    QFile::setPermissions(home.filePath(QStringLiteral("run")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("PELLANOR_HOME"), home.filePath(QStringLiteral("data")));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("share")));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.filePath(QStringLiteral("run")));
    environment.insert(QStringLiteral("LANG"), g_locale);
    environment.insert(QStringLiteral("LC_ALL"), g_locale);
    if (!g_shots.isEmpty())
        environment.insert(QStringLiteral("PELLANOR_DRIVE_SHOTS"), QStringLiteral("%1-%2").arg(g_shots, path));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.remove(QStringLiteral("QT_QPA_PLATFORMTHEME"));
    environment.insert(QStringLiteral("PELLANOR_DRIVE"), path);
    environment.insert(QStringLiteral("PELLANOR_DRIVE_FILE"), file);
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(PELLANOR_DRIVEN), arguments);
    Run run;
    // The driver gives up on its own well before this.
    if (!program.waitForStarted() || !program.waitForFinished(240000)) {
        program.kill();
        program.waitForFinished();
    }
    if (program.exitStatus() == QProcess::NormalExit)
        run.exitCode = program.exitCode();
    run.output = QString::fromLocal8Bit(program.readAllStandardOutput());
    run.errors = QString::fromLocal8Bit(program.readAllStandardError());
    return run;
}

} // namespace

// Start with no settings: the welcome dialog makes a new 72 x 76 mm label
// through page setup, the text tool places a text, Save As writes it as PVX. "pellanor FILE" opens it;
// the start after that, with no argument, reopens it as the last file.
void WholeProgramTest::newLabelIsSavedAndReopened_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("language");
    QTest::newRow("Chinese") << QStringLiteral("zh_CN.UTF-8") << QStringLiteral("zh");
    QTest::newRow("English") << QStringLiteral("en_US.UTF-8") << QStringLiteral("en");
}

// Each step's screen lands in <build>/screenshots/whole-<zh|en>-<path>-<nn>-<step>.png.
void WholeProgramTest::newLabelIsSavedAndReopened()
{
    QFETCH(QString, locale);
    QFETCH(QString, language);
    g_locale = locale;
    QDir().mkpath(QStringLiteral(SCREENSHOT_DIR));
    g_shots = QDir(QStringLiteral(SCREENSHOT_DIR)).filePath(QStringLiteral("whole-%1").arg(language));
    const auto reset = qScopeGuard([] {
        g_locale = QStringLiteral("en_US.UTF-8");
        g_shots.clear();
    });
    QTemporaryDir home;
    const QString file = home.filePath(QStringLiteral("labels/first.PVX"));
    QDir().mkpath(home.filePath(QStringLiteral("labels")));

    const Run created = Drive(home, QStringLiteral("new"), {}, file);
    QVERIFY2(created.exitCode == 0, qPrintable(created.errors));
    QVERIFY(QFileInfo(file).size() > 0);

    const QString expected = QStringLiteral("opened %1 72 76, 1 components").arg(file);
    const Run opened = Drive(home, QStringLiteral("check"), { file });
    QVERIFY2(opened.exitCode == 0, qPrintable(opened.errors));
    QVERIFY2(opened.output.contains(expected), qPrintable(opened.output + opened.errors));

    const Run reopened = Drive(home, QStringLiteral("check"), {});
    QVERIFY2(reopened.exitCode == 0, qPrintable(reopened.errors));
    QVERIFY2(reopened.output.contains(expected), qPrintable(reopened.output + reopened.errors));
}

// A label file with bytes; the test build of the program saves one.
QString SavedLabel(const QTemporaryDir& home)
{
    const QString file = home.filePath(QStringLiteral("labels/saved.PVX"));
    QDir().mkpath(home.filePath(QStringLiteral("labels")));
    const Run created = Drive(home, QStringLiteral("new"), {}, file);
    return created.exitCode == 0 ? file : QString();
}

QByteArray Contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WholeProgramTest::fileThatDoesNotOpenIsReportedAndLeftAlone_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes"); // empty: no file
    QTest::newRow("missing") << QStringLiteral("missing.PVB") << QByteArray();
    QTest::newRow("damaged") << QStringLiteral("damaged.PVB") << QByteArray("not a label file at all", 23);
    QTest::newRow("other type") << QStringLiteral("notes.txt") << QByteArray("some notes\n");
}

void WholeProgramTest::fileThatDoesNotOpenIsReportedAndLeftAlone()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QTemporaryDir home;
    const QString file = home.filePath(name);
    if (!bytes.isEmpty()) {
        QFile written(file);
        QVERIFY(written.open(QIODevice::WriteOnly));
        written.write(bytes);
    }
    const Run run = Drive(home, QStringLiteral("unopenable"), { file });
    QVERIFY2(run.exitCode == 0, qPrintable(run.output + run.errors));
    QVERIFY2(run.output.contains(QStringLiteral("message: ")), qPrintable(run.output));
    QVERIFY2(run.output.contains(QStringLiteral("running")), qPrintable(run.output));
    QCOMPARE(QFileInfo::exists(file), !bytes.isEmpty());
    QCOMPARE(Contents(file), bytes);
}

void WholeProgramTest::quitWithModifiedLabelAsksToSave()
{
    QTemporaryDir home;
    const QString file = SavedLabel(home);
    QVERIFY(!file.isEmpty());
    const QByteArray saved = Contents(file);
    const Run run = Drive(home, QStringLiteral("quit-modified"), { file });
    QVERIFY2(run.exitCode == 0, qPrintable(run.output + run.errors));
    // Asked twice: Cancel kept the label open, No ended without saving.
    QCOMPARE(run.output.count(QStringLiteral("asked: ")), 2);
    QVERIFY2(run.output.contains(QStringLiteral("kept open")), qPrintable(run.output));
    QCOMPARE(Contents(file), saved);
}

QTEST_GUILESS_MAIN(WholeProgramTest)
#include "whole_program_test.moc"
