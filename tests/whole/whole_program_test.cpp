// The whole program as a user meets it, in a real window on the X display this
// runs on (Xvfb): a test build of the program, driven through its own windows,
// with its home, settings, data and runtime folders in a temporary folder.
#include "common/records/page_attrib_block.h"
#include "model/label_file.h"
#include "model/label_model.h"
#include "tests/whole/program_run.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cmath>

#include <sys/stat.h>

namespace {

class WholeProgramTest : public QObject {
    Q_OBJECT
private slots:
    void newLabelIsSavedAndReopened_data();
    void newLabelIsSavedAndReopened();
    void fileThatDoesNotOpenIsReportedAndLeftAlone_data();
    void fileThatDoesNotOpenIsReportedAndLeftAlone();
    void quitWithModifiedLabelAsksToSave();
    void closeKeyAsksToSaveTheLabelWindow_data();
    void closeKeyAsksToSaveTheLabelWindow();
    void terminateDuringAStartupMessageEndsTheProgram();
    void secondTerminateDuringTheSaveQuestionEndsTheProgram();
    void saveBeyondTheFileSizeLimitIsAFailedSave();
    void pipeNamedUserImagesDoesNotHoldUpTheStart();
    void failedOpensLeaveTheOpenLabelToItsFile();
    void damagedFileOpensItsFirstLabelTiedToNoFile_data();
    void damagedFileOpensItsFirstLabelTiedToNoFile();
    void rfidIsUndoneAndItsSaveWarned();
    void designedLabelReopensFieldForField_data();
    void designedLabelReopensFieldForField();
};

using whole::Run;

// The interface language of the runs: English unless a test sets it.
QString g_locale = QStringLiteral("en_US.UTF-8");
// The screenshot prefix of the runs, empty for none.
QString g_shots;

// Further variables of a run: name -> value.
using Variables = QList<QPair<QString, QString>>;

Run Drive(const QTemporaryDir& home, const QString& path, const QStringList& arguments, const QString& file = {},
    const Variables& variables = {}, const QString& folder = {})
{
    whole::RunSettings settings;
    settings.locale = g_locale;
    settings.shots = g_shots;
    settings.folder = folder;
    for (const auto& [name, value] : variables)
        settings.extra.insert(name, value);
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

// Runs in a language with screenshots until the end of the scope: each
// step's screen lands in <build>/screenshots/whole-<zh|en>-<path>-<nn>-<step>.png.
[[nodiscard]] auto InLanguage(const QString& locale, const QString& language)
{
    g_locale = locale;
    QDir().mkpath(QStringLiteral(SCREENSHOT_DIR));
    g_shots = QDir(QStringLiteral(SCREENSHOT_DIR)).filePath(QStringLiteral("whole-%1").arg(language));
    return qScopeGuard([] {
        g_locale = QStringLiteral("en_US.UTF-8");
        g_shots.clear();
    });
}

void WholeProgramTest::newLabelIsSavedAndReopened()
{
    QFETCH(QString, locale);
    QFETCH(QString, language);
    const auto reset = InLanguage(locale, language);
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

void WholeProgramTest::closeKeyAsksToSaveTheLabelWindow_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("language");
    QTest::newRow("Chinese") << QStringLiteral("zh_CN.UTF-8") << QStringLiteral("zh");
    QTest::newRow("English") << QStringLiteral("en_US.UTF-8") << QStringLiteral("en");
}

// Ctrl+F4 closes the label window with the save question: Cancel keeps it,
// No closes it unsaved while the program goes on.
void WholeProgramTest::closeKeyAsksToSaveTheLabelWindow()
{
    QFETCH(QString, locale);
    QFETCH(QString, language);
    const auto reset = InLanguage(locale, language);
    QTemporaryDir home;
    const QString file = SavedLabel(home);
    QVERIFY(!file.isEmpty());
    const QByteArray saved = Contents(file);
    const Run run = Drive(home, QStringLiteral("close-key"), { file });
    QVERIFY2(run.exitCode == 0, qPrintable(run.output + run.errors));
    QCOMPARE(run.output.count(QStringLiteral("asked: ")), 2);
    QVERIFY2(run.output.contains(QStringLiteral("kept open")), qPrintable(run.output));
    QVERIFY2(run.output.contains(QStringLiteral("label window closed")), qPrintable(run.output));
    QCOMPARE(Contents(file), saved);
}

// A label open, files that do not open dropped on the window one after
// another: each is reported, the window keeps the label and its title, and
// Save then writes the same label back to its own file.
void WholeProgramTest::failedOpensLeaveTheOpenLabelToItsFile()
{
    QTemporaryDir home;
    const QString file = SavedLabel(home);
    QVERIFY(!file.isEmpty());
    const QByteArray saved = Contents(file);
    const auto write = [&home](const char* name, const QByteArray& bytes) {
        QFile written(home.filePath(QString::fromLatin1(name)));
        if (written.open(QIODevice::WriteOnly))
            written.write(bytes);
        return written.fileName();
    };
    QDir().mkpath(home.filePath(QStringLiteral("unreadable.PVB")));
    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        QImage(8, 8, QImage::Format_RGB32).save(&buffer, "PNG");
    }
    const QStringList opens = {
        home.filePath(QStringLiteral("misspelt.PVX")),
        home.filePath(QStringLiteral("unreadable.PVB")),
        write("damaged.PVX", saved.left(saved.size() / 2)),
        write("empty.PVX", QByteArray()),
        write("foreign.PVB", png),
    };
    const Run run = Drive(home, QStringLiteral("failed-opens"), { file }, {},
        { { QStringLiteral("PELLANOR_DRIVE_OPENS"), opens.join(u'\n') } });
    QVERIFY2(run.exitCode == 0, qPrintable(run.output + run.errors));
    QCOMPARE(run.output.count(QStringLiteral("message: ")), opens.size());
    QCOMPARE(run.output.count(QStringLiteral("kept saved.PVX, 1 components\n")), opens.size());
    QVERIFY2(run.output.contains(QStringLiteral("saved\n")), qPrintable(run.output));
    QCOMPARE(Contents(file), saved);
}

void WholeProgramTest::damagedFileOpensItsFirstLabelTiedToNoFile_data()
{
    newLabelIsSavedAndReopened_data();
}

// A file of two labels whose second is cut short, given at start: the
// program says that only the first label opened and shows it in a window of
// a new label's title, tied to no file; Save asks for a path and writes the
// label there, and the damaged file is left as it was.
void WholeProgramTest::damagedFileOpensItsFirstLabelTiedToNoFile()
{
    QFETCH(QString, locale);
    QFETCH(QString, language);
    const auto reset = InLanguage(locale, language);
    QTemporaryDir home;
    pellanor::CLabelModel first;
    pellanor::CLabelModel second;
    for (pellanor::CLabelModel* label : { &first, &second })
        label->SetPageAttrib(pellanor::CPage().Attrib());
    first.AddText(2, 1);
    second.AddText(10, 1);
    second.AddText(10, 20);
    const std::vector<std::uint8_t> whole = pellanor::BuildBinaryLabelFile({ &first, &second });
    // The last 40 bytes: the connection section and the end of the last text.
    const QByteArray bytes
        = QByteArray(reinterpret_cast<const char*>(whole.data()), qsizetype(whole.size())).chopped(40);
    const QString damaged = home.filePath(QStringLiteral("damaged.PVB"));
    QFile written(damaged);
    QVERIFY(written.open(QIODevice::WriteOnly) && written.write(bytes) == bytes.size());
    written.close();
    const QString rescued = home.filePath(QStringLiteral("rescued.PVX"));

    const Run run = Drive(home, QStringLiteral("damaged-open"), { damaged }, rescued);
    QVERIFY2(run.exitCode == 0, qPrintable(run.output + run.errors));
    const bool chinese = language == QLatin1String("zh");
    const QString told = chinese
        ? QStringLiteral("message: 标签文件 %1 已损坏，只打开了其中的第一张标签。")
        : QStringLiteral("message: The label file %1 is damaged: only its first label was opened.");
    QVERIFY2(run.output.contains(told.arg(damaged)), qPrintable(run.output));
    const QString title = chinese ? QStringLiteral("标签1") : QStringLiteral("Label1");
    QVERIFY2(run.output.contains(QStringLiteral("window %1, path '', 1 labels\n").arg(title)), qPrintable(run.output));
    QVERIFY2(run.output.contains(QStringLiteral("saved rescued.PVX\n")), qPrintable(run.output));
    QCOMPARE(Contents(damaged), bytes);

    const Run reopened = Drive(home, QStringLiteral("check"), { rescued });
    QVERIFY2(reopened.exitCode == 0, qPrintable(reopened.output + reopened.errors));
    QVERIFY2(reopened.output.contains(QStringLiteral("opened %1 72 76, 1 components").arg(rescued)),
        qPrintable(reopened.output));
}

// An RFID placed in an open label, dragged and deleted, each undone and
// redone; Save warns that label files keep no RFID, and No leaves the file.
void WholeProgramTest::rfidIsUndoneAndItsSaveWarned()
{
    QTemporaryDir home;
    const QString file = SavedLabel(home);
    QVERIFY(!file.isEmpty());
    const QByteArray saved = Contents(file);
    const Run run = Drive(home, QStringLiteral("rfid"), { file });
    QVERIFY2(run.exitCode == 0, qPrintable(run.output + run.errors));
    const auto line = [&run](const QString& step) {
        const qsizetype at = run.output.indexOf(step + QStringLiteral(": "));
        return at < 0 ? QString() : run.output.mid(at).section(u'\n', 0, 0).section(QStringLiteral(": "), 1);
    };
    const QString text = line(QStringLiteral("add undone"));
    QVERIFY2(text.startsWith(QStringLiteral("text@")) && !text.contains(u' '), qPrintable(run.output));
    const QString added = line(QStringLiteral("added"));
    QVERIFY2(added.startsWith(text + QStringLiteral(" rfid@30.0,40.0")), qPrintable(run.output));
    QCOMPARE(line(QStringLiteral("add redone")), added);
    const QString dragged = line(QStringLiteral("dragged"));
    QVERIFY2(dragged != added && dragged.startsWith(text + QStringLiteral(" rfid@")), qPrintable(run.output));
    QCOMPARE(line(QStringLiteral("drag undone")), added);
    QCOMPARE(line(QStringLiteral("drag redone")), dragged);
    QCOMPARE(line(QStringLiteral("deleted")), text);
    QCOMPARE(line(QStringLiteral("delete undone")), dragged);
    QCOMPARE(line(QStringLiteral("delete redone")), text);
    QVERIFY2(run.output.contains(QStringLiteral("warning: Label files do not keep RFID components")),
        qPrintable(run.output));
    QVERIFY2(run.output.contains(QStringLiteral("not saved\n")), qPrintable(run.output));
    QCOMPARE(run.output.count(QStringLiteral("asked: ")), 1);
    QCOMPARE(Contents(file), saved);
}

// SIGTERM while the start-up says a file did not open: the program ends (no
// window is left behind holding the single-instance lock), and the next
// start runs.
void WholeProgramTest::terminateDuringAStartupMessageEndsTheProgram()
{
    QTemporaryDir home;
    const QString missing = home.filePath(QStringLiteral("missing.PVB"));
    const Run terminated = Drive(home, QStringLiteral("terminate"), { missing });
    QVERIFY2(terminated.output.contains(QStringLiteral("terminating")), qPrintable(terminated.output));
    QVERIFY2(terminated.exitCode == 0, qPrintable(terminated.output + terminated.errors));
    const Run next = Drive(home, QStringLiteral("unopenable"), { missing });
    QVERIFY2(next.exitCode == 0, qPrintable(next.output + next.errors));
    QVERIFY2(next.output.contains(QStringLiteral("running")), qPrintable(next.output));
}

// The files in a file's folder: a save that failed or was stopped leaves no
// temporary file there.
QStringList FilesBeside(const QString& file)
{
    return QFileInfo(file).dir().entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

// SIGTERM with a modified label opens the save question; SIGTERM again while
// it is up ends the program without another question: the file stays as it
// was, with no temporary file beside it, and the next start runs.
void WholeProgramTest::secondTerminateDuringTheSaveQuestionEndsTheProgram()
{
    QTemporaryDir home;
    const QString file = SavedLabel(home);
    QVERIFY(!file.isEmpty());
    const QByteArray saved = Contents(file);
    const Run run = Drive(home, QStringLiteral("terminate-twice"), { file });
    QVERIFY2(run.exitCode == 0, qPrintable(run.output + run.errors));
    QCOMPARE(run.output.count(QStringLiteral("terminating")), 2);
    QCOMPARE(run.output.count(QStringLiteral("asked: ")), 1);
    QCOMPARE(Contents(file), saved);
    QCOMPARE(FilesBeside(file), QStringList { QFileInfo(file).fileName() });
    const Run next = Drive(home, QStringLiteral("check"), { file });
    QVERIFY2(next.exitCode == 0, qPrintable(next.output + next.errors));
    QVERIFY2(next.output.contains(QStringLiteral("opened ") + file), qPrintable(next.output));
}

// A save past the process's file-size limit fails with EFBIG instead of the
// signal ending the program: "Saving failed!", the label still modified, the
// file as it was and no temporary file left; the program goes on to its save
// question.
void WholeProgramTest::saveBeyondTheFileSizeLimitIsAFailedSave()
{
    QTemporaryDir home;
    const QString file = SavedLabel(home);
    QVERIFY(!file.isEmpty());
    const QByteArray saved = Contents(file);
    const Run run = Drive(home, QStringLiteral("save-too-large"), { file });
    QVERIFY2(run.exitCode == 0, qPrintable(run.output + run.errors));
    QVERIFY2(run.output.contains(QStringLiteral("message: Saving failed!\n")), qPrintable(run.output));
    QVERIFY2(run.output.contains(QStringLiteral("modified 1\n")), qPrintable(run.output));
    QCOMPARE(run.output.count(QStringLiteral("asked: ")), 1);
    QCOMPARE(Contents(file), saved);
    QCOMPARE(FilesBeside(file), QStringList { QFileInfo(file).fileName() });
}

// A named pipe called UserImages.bmp in the folder the program starts in is
// no bitmap to wait for: the window shows and the label opens.
void WholeProgramTest::pipeNamedUserImagesDoesNotHoldUpTheStart()
{
    QTemporaryDir home;
    const QString file = SavedLabel(home);
    QVERIFY(!file.isEmpty());
    const QString folder = home.filePath(QStringLiteral("start"));
    QVERIFY(QDir().mkpath(folder));
    QCOMPARE(::mkfifo(QFile::encodeName(folder + QStringLiteral("/UserImages.bmp")).constData(), 0600), 0);
    const Run run = Drive(home, QStringLiteral("check"), { file }, {}, {}, folder);
    QVERIFY2(run.exitCode == 0, qPrintable(run.output + run.errors));
    QVERIFY2(run.output.contains(QStringLiteral("opened ") + file), qPrintable(run.output));
}

void WholeProgramTest::designedLabelReopensFieldForField_data()
{
    newLabelIsSavedAndReopened_data();
}

// The lines of a run's label dump.
QStringList DumpLines(const QString& output)
{
    QStringList lines;
    for (const QString& line : output.split(u'\n'))
        if (line.startsWith(QStringLiteral("dump ")))
            lines.append(line);
    return lines;
}

bool HasLine(const QStringList& lines, const QString& start, const QStringList& parts)
{
    for (const QString& line : lines)
        if (line.startsWith(start)
            && std::all_of(parts.begin(), parts.end(), [&line](const QString& part) { return line.contains(part); }))
            return true;
    return false;
}

// A label designed from nothing through the program's tools and dialogs (see
// tests/whole/design_paths.cpp): undo and redo of its last three steps show
// the label as it was at each point; saved, closed and started again without
// an argument, the program reopens it as the last file, equal field for field.
void WholeProgramTest::designedLabelReopensFieldForField()
{
    QFETCH(QString, locale);
    QFETCH(QString, language);
    const auto reset = InLanguage(locale, language);
    QTemporaryDir home;
    QDir().mkpath(home.filePath(QStringLiteral("labels")));
    const QString file = home.filePath(QStringLiteral("labels/designed.PVX"));
    const QString csv = home.filePath(QStringLiteral("codes.csv"));
    QFile codes(csv);
    QVERIFY(codes.open(QIODevice::WriteOnly));
    codes.write("name,code\napple,690123456789\npear,690123456796\nplum,690123456802\n");
    codes.close();
    const QString picture = home.filePath(QStringLiteral("logo.png"));
    QImage logo(48, 32, QImage::Format_RGB32);
    logo.fill(Qt::white);
    for (int x = 4; x < 44; ++x)
        for (int y = 4; y < 28; ++y)
            if ((x / 8 + y / 8) % 2 == 0)
                logo.setPixel(x, y, qRgb(0, 0, 0));
    QVERIFY(logo.save(picture));

    const Run designed = Drive(home, QStringLiteral("design"), {}, file,
        { { QStringLiteral("PELLANOR_DRIVE_CSV"), csv }, { QStringLiteral("PELLANOR_DRIVE_PICTURE"), picture } });
    QVERIFY2(designed.exitCode == 0, qPrintable(designed.output + designed.errors));
    // The field page shows the first record's code as its sample.
    QVERIFY2(designed.output.contains(QStringLiteral("sample: 690123456789\n")), qPrintable(designed.output));
    const QString three = QStringLiteral("text barcode:20 barcode:13");
    const QStringList undoRedo = {
        QStringLiteral("undo 1: %1 box picture(none)").arg(three),
        QStringLiteral("undo 2: %1 box").arg(three),
        QStringLiteral("undo 3: %1").arg(three),
        QStringLiteral("redo 1: %1 box").arg(three),
        QStringLiteral("redo 2: %1 box picture(none)").arg(three),
        QStringLiteral("redo 3: %1 box picture(image)").arg(three),
    };
    for (const QString& line : undoRedo)
        QVERIFY2(designed.output.contains(line + u'\n'), qPrintable(line + QStringLiteral(" in:\n") + designed.output));

    const QStringList saved = DumpLines(designed.output);
    QVERIFY2(HasLine(saved, QStringLiteral("dump page "), { QStringLiteral("label=72x76 ") }),
        qPrintable(saved.join(u'\n')));
    QVERIFY2(HasLine(saved, QStringLiteral("dump connection 0 "),
                 { QStringLiteral("name=\"codes\""), QStringLiteral("source=\"%1\"").arg(csv),
                     QStringLiteral("tables=\",\""), QStringLiteral("title=1") }),
        qPrintable(saved.join(u'\n')));
    QVERIFY2(HasLine(saved, QStringLiteral("dump component 0 text "), {}), qPrintable(saved.join(u'\n')));
    QVERIFY2(HasLine(saved, QStringLiteral("dump component 1 barcode "),
                 { QStringLiteral("symbology=20 "), QStringLiteral("content=\"1001\"") }),
        qPrintable(saved.join(u'\n')));
    QVERIFY2(
        HasLine(saved, QStringLiteral("dump source 1.0 kind=13 "), { QStringLiteral("serial=\"1001\" up=1 step=1") }),
        qPrintable(saved.join(u'\n')));
    QVERIFY2(HasLine(saved, QStringLiteral("dump component 2 barcode "),
                 { QStringLiteral("symbology=13 "), QStringLiteral("content=\"690123456789") }),
        qPrintable(saved.join(u'\n')));
    QVERIFY2(HasLine(saved, QStringLiteral("dump source 2.0 kind=8 "),
                 { QStringLiteral("database=\"codes\" field=\"code\"") }),
        qPrintable(saved.join(u'\n')));
    // The box spans the two clicks, as near as the screen's pixels allow.
    const QStringList box = saved.filter(QStringLiteral("dump component 3 box "));
    QCOMPARE(box.size(), 1);
    const QRegularExpressionMatch corners
        = QRegularExpression(QStringLiteral(" at=([-.\\d]+),([-.\\d]+) size=([-.\\d]+)x([-.\\d]+) "))
              .match(box.first());
    QVERIFY2(corners.hasMatch(), qPrintable(box.first()));
    const double expected[] = { 44, 6, 24, 14 };
    for (int i = 0; i < 4; ++i)
        QVERIFY2(std::abs(corners.captured(i + 1).toDouble() - expected[i]) < 0.5, qPrintable(box.first()));
    QVERIFY2(HasLine(saved, QStringLiteral("dump component 4 picture "),
                 { QStringLiteral("from=1 file=\"%1\"").arg(picture), QStringLiteral("original=48x32") }),
        qPrintable(saved.join(u'\n')));

    const Run reopened = Drive(home, QStringLiteral("dump"), {});
    QVERIFY2(reopened.exitCode == 0, qPrintable(reopened.output + reopened.errors));
    QVERIFY2(reopened.output.contains(QStringLiteral("opened %1\n").arg(file)), qPrintable(reopened.output));
    QCOMPARE(DumpLines(reopened.output), saved);
}

QTEST_MAIN(WholeProgramTest)
#include "whole_program_test.moc"
