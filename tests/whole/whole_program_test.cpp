// The whole program as a user meets it, in a real window on the X display this
// runs on (Xvfb): a test build of the program, driven through its own windows,
// with its home, settings, data and runtime folders in a temporary folder.
#include "tests/whole/program_run.h"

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

using whole::Run;

// The interface language of the runs: English unless a test sets it.
QString g_locale = QStringLiteral("en_US.UTF-8");
// The screenshot prefix of the runs, empty for none.
QString g_shots;

Run Drive(const QTemporaryDir& home, const QString& path, const QStringList& arguments, const QString& file = {})
{
    whole::RunSettings settings;
    settings.locale = g_locale;
    settings.shots = g_shots;
    return whole::Drive(home, path, arguments, file, settings);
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
