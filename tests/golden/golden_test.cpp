// Label files and their print jobs kept as files (tests/golden/files): each
// file is opened, written again and printed, and the results compared byte
// for byte with the files. The document chunk of an XML label file is
// compared unpacked. Dates and times come from the clock the tests set.
// PELLANOR_WRITE_GOLDEN=1 writes the files anew from the
// labels of golden_labels.cpp; look at what changed before committing them.
#include "tests/golden/golden_labels.h"

#include "common/text/wide_field.h"
#include "model/label_file.h"
#include "model/xml/xml_label_file.h"
#include "platform/feedwel/feedwel.h"
#include "tests/model/model_test_support.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using namespace pellanor;
using namespace golden;

constexpr int kRecordsPrinted = 2;

struct GoldenFile {
    const char* name;
    bool xml;
};
constexpr GoldenFile kGoldenFiles[] = {
    { "every-kind.PVB", false },
    { "every-kind.PVX", true },
};

QString JobName(const char* file, std::size_t label)
{
    return QStringLiteral("%1.label%2.prn").arg(QString::fromLatin1(file)).arg(label + 1);
}

std::vector<CLabelModel*> Pointers(const std::vector<std::unique_ptr<CLabelModel>>& labels)
{
    std::vector<CLabelModel*> list;
    for (const auto& label : labels)
        list.push_back(label.get());
    return list;
}

QByteArray FileBytesOf(const std::vector<CLabelModel*>& labels, bool xml)
{
    const std::vector<std::uint8_t> bytes = xml ? BuildXmlLabelFile(labels) : BuildBinaryLabelFile(labels);
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
}

QByteArray Comparable(const QByteArray& file, bool xml)
{
    return xml ? UnpackedPvx(file) : file;
}

// Where two byte strings first differ, for the failure message.
std::string FirstDifference(const QByteArray& a, const QByteArray& b)
{
    qsizetype at = 0;
    while (at < a.size() && at < b.size() && a[at] == b[at])
        ++at;
    return "sizes " + std::to_string(a.size()) + " and " + std::to_string(b.size()) + ", first difference at "
        + std::to_string(at);
}

bool WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

class GoldenTest : public model_test::LabelFixture {
protected:
    void SetUp() override
    {
        LabelFixture::SetUp();
        SetFeedwelClock([] { return GoldenClock(); });
        previous_ = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(GoldenDir()));
    }
    void TearDown() override
    {
        QDir::setCurrent(previous_);
        LabelFixture::TearDown();
    }

private:
    QString previous_;
};

TEST_F(GoldenTest, FilesReadWriteAndPrintAsKept)
{
    for (const GoldenFile& golden : kGoldenFiles) {
        SCOPED_TRACE(golden.name);
        const QString path = GoldenPath(QString::fromLatin1(golden.name));
        const QByteArray kept = ReadBytes(path);
        ASSERT_FALSE(kept.isEmpty());

        OpenedLabelFile opened = OpenWorkAreaFile(path);
        ASSERT_FALSE(opened.damaged);
        ASSERT_EQ(opened.labels.size(), 2u);
        const QByteArray written = FileBytesOf(Pointers(opened.labels), golden.xml);
        const QByteArray again = Comparable(written, golden.xml);
        const QByteArray expected = Comparable(kept, golden.xml);
        EXPECT_TRUE(again == expected) << "written again differs: " << FirstDifference(again, expected);

        for (std::size_t i = 0; i < opened.labels.size(); ++i) {
            SCOPED_TRACE(i);
            const QByteArray job = ReadBytes(GoldenPath(JobName(golden.name, i)));
            ASSERT_FALSE(job.isEmpty());
            const QByteArray printed = PrintRecords(*opened.labels[i], kRecordsPrinted);
            EXPECT_TRUE(printed == job) << "print job differs: " << FirstDifference(printed, job);
        }
    }
    EXPECT_TRUE(prompts_.shown.isEmpty()) << prompts_.shown.join(u'\n').toStdString();
}

// One to seven stray bytes after the last label (fewer than four, or an
// unknown word and fewer than four) are no damage: the file opens whole,
// without a message, and written again it is the golden file.
TEST_F(GoldenTest, StrayBytesAfterTheLastLabelOpenWhole)
{
    const QByteArray kept = ReadBytes(GoldenPath(QStringLiteral("every-kind.PVB")));
    ASSERT_FALSE(kept.isEmpty());
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("padded.PVB"));
    for (int stray = 1; stray <= 7; ++stray) {
        for (const char fill : { '\0', '\xAB' }) {
            SCOPED_TRACE(std::to_string(stray) + " bytes of " + std::to_string(int(static_cast<unsigned char>(fill))));
            ASSERT_TRUE(WriteBytes(path, kept + QByteArray(stray, fill)));
            OpenedLabelFile opened = OpenWorkAreaFile(path);
            EXPECT_FALSE(opened.damaged);
            ASSERT_EQ(opened.labels.size(), 2u);
            const QByteArray written = FileBytesOf(Pointers(opened.labels), false);
            EXPECT_TRUE(written == kept) << "written again differs: " << FirstDifference(written, kept);
        }
    }
    EXPECT_TRUE(prompts_.shown.isEmpty()) << prompts_.shown.join(u'\n').toStdString();
}

// The golden labels are labels the program could make: every database
// source reads a connection of its own label, and the date and time are
// printed from the clock, not from a text kept in the file.
TEST_F(GoldenTest, SourcesReadTheLabelsConnectionsAndClock)
{
    struct Moment {
        QDateTime clock;
        const char* when; // the content of the component "When"
    };
    const Moment moments[] = {
        { GoldenClock(), "2024-03-05 15:05:09 PM" },
        { QDateTime(QDate(2031, 12, 24), QTime(8, 30, 0)), "2031-12-24 08:30:00 AM" },
    };
    for (const GoldenFile& golden : kGoldenFiles) {
        SCOPED_TRACE(golden.name);
        for (const Moment& moment : moments) {
            SCOPED_TRACE(moment.when);
            SetFeedwelClock([clock = moment.clock] { return clock; });
            OpenedLabelFile opened = OpenWorkAreaFile(GoldenPath(QString::fromLatin1(golden.name)));
            ASSERT_EQ(opened.labels.size(), 2u);
            int databaseSources = 0;
            QStringList when;
            for (const auto& label : opened.labels) {
                QStringList aliases;
                for (const DbConnectionRecord& connection : label->Connections())
                    aliases << ReadWideField(connection.DbAlias);
                for (CComponentManager* m : label->Components()) {
                    if (m->GetName() == QStringLiteral("When"))
                        when << model_test::Content(m);
                    for (DataSource& source : m->GetDataSourceList()) {
                        const DatabaseStruct* database = source.Get<DatabaseStruct>();
                        if (!database)
                            continue;
                        ++databaseSources;
                        EXPECT_TRUE(aliases.contains(ReadWideField(database->DbAlias)))
                            << m->GetName().toStdString() << " reads a connection its label does not hold";
                        EXPECT_NE(model_test::Content(m), QString::fromUtf16(kNoRecordValue))
                            << m->GetName().toStdString();
                    }
                }
            }
            EXPECT_EQ(databaseSources, 2);
            EXPECT_EQ(when, QStringList { QString::fromLatin1(moment.when) });
        }
    }
}

// Not a check: writes the golden files when asked to.
TEST_F(GoldenTest, WriteGoldenFiles)
{
    if (qgetenv("PELLANOR_WRITE_GOLDEN") != "1")
        GTEST_SKIP() << "PELLANOR_WRITE_GOLDEN=1 writes the golden files";
    const auto labels = MakeGoldenLabels();
    for (const GoldenFile& golden : kGoldenFiles) {
        const QString path = GoldenPath(QString::fromLatin1(golden.name));
        ASSERT_TRUE(WriteBytes(path, FileBytesOf(Pointers(labels), golden.xml)));
        // Kept as a label read from a file writes it: the labels made here
        // hold what only reading gives (pictures handed to the engine).
        ASSERT_TRUE(WriteBytes(path, FileBytesOf(Pointers(OpenWorkAreaFile(path).labels), golden.xml)));
        // The jobs of the labels as the file gives them back.
        OpenedLabelFile opened = OpenWorkAreaFile(path);
        ASSERT_EQ(opened.labels.size(), labels.size());
        for (std::size_t i = 0; i < opened.labels.size(); ++i)
            ASSERT_TRUE(
                WriteBytes(GoldenPath(JobName(golden.name, i)), PrintRecords(*opened.labels[i], kRecordsPrinted)));
    }
}

} // namespace
