// Reading a label file and opening it: the readers only read (no
// configuration, no connection, no message, no recent file); the open steps
// apply the configured printer values, connect the databases, tell the user
// and record the file. Both file forms, as a table.
#include "model/xml/xml_label_file.h"

#include "common/text/wide_field.h"
#include "model/label_stream.h"
#include "platform/squeezra/squeezra.h"
#include "platform/vocabra/vocabra.h"
#include "config/config_store.h"
#include "tests/model/model_test_support.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using namespace pellanor;
using model_test::Content;

constexpr const char* kForms[] = { "label.PVB", "label.PVX" };

class LabelOpenTest : public model_test::LabelFixture {
protected:
    void SetUp() override
    {
        LabelFixture::SetUp();
        Cfg_Open(QStringLiteral("tester"), dir_.filePath(QStringLiteral("Pellanor.xml")));
        Cfg_SetSpeed(5);
    }
    void TearDown() override
    {
        Cfg_Close();
        LabelFixture::TearDown();
    }

    // A label at speed 2 whose text shows the field Name of the connection
    // "items" to source.
    std::unique_ptr<CLabelModel> DatabaseLabel(const QString& source)
    {
        auto label = std::make_unique<CLabelModel>();
        model_test::EditPage(*label, [](PageAttribBlock& page) { page.Speed = 2; });
        CComponentManager* text = label->AddText(1, 1);
        model_test::SetSources(text, { model_test::DatabaseSource(QStringLiteral("items"), QStringLiteral("Name")) });
        DbConnectionRecord connection = NewDbConnectionRecord();
        connection.DbType = DbKindText;
        WriteWideField(connection.DbAlias, QStringLiteral("items"));
        WriteWideField(connection.Source, source);
        WriteWideField(connection.UsedTables, QStringLiteral(","));
        connection.Hdr = 1;
        label->AddConnection(connection);
        return label;
    }

    QString WriteFile(const char* name, const QByteArray& bytes)
    {
        const QString path = dir_.filePath(QString::fromLatin1(name));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    QStringList LastOpened()
    {
        QStringList last;
        Cfg_GetLastOpenFile(&last);
        return last;
    }

    QTemporaryDir dir_;
};

TEST_F(LabelOpenTest, TheReaderOnlyReadsAndOpeningConnects)
{
    const QString csv = WriteFile("items.csv", "Name\nbolt\nnut\n");
    auto label = DatabaseLabel(csv);
    for (const char* form : kForms) {
        SCOPED_TRACE(form);
        const QString path = dir_.filePath(QString::fromLatin1(form));
        ASSERT_TRUE(SaveWorkAreaFile({ label.get() }, path));
        const QStringList lastBefore = LastOpened();

        const OpenedLabelFile parsed = ParseWorkAreaFile(path);
        ASSERT_EQ(parsed.labels.size(), 1u);
        const CLabelModel& read = *parsed.labels[0];
        ASSERT_EQ(read.Connections().size(), 1u);
        EXPECT_EQ(read.Connections()[0].AdoHandle, 0) << "not connected";
        EXPECT_NE(Content(read.Component(0)), QStringLiteral("bolt"));
        EXPECT_EQ(read.PageAttrib().Speed, 2) << "the file's value";
        EXPECT_EQ(LastOpened(), lastBefore);
        EXPECT_TRUE(prompts_.shown.isEmpty());

        const OpenedLabelFile opened = OpenWorkAreaFile(path);
        ASSERT_EQ(opened.labels.size(), 1u);
        const CLabelModel& open = *opened.labels[0];
        ASSERT_EQ(open.Connections().size(), 1u);
        EXPECT_NE(open.Connections()[0].AdoHandle, 0);
        EXPECT_EQ(Content(open.Component(0)), QStringLiteral("bolt"));
        EXPECT_EQ(open.PageAttrib().Speed, 5) << "the configured value";
        EXPECT_EQ(LastOpened().value(0), path);
        EXPECT_TRUE(prompts_.shown.isEmpty()) << prompts_.shown.join(u'|').toStdString();
    }
}

// A database that exists but will not connect (its source is a folder): the
// label opens and the user is told which connection failed. The reader
// itself connects only when asked to, and then reports without showing.
TEST_F(LabelOpenTest, AConnectionThatFailsIsToldAndTheLabelOpens)
{
    const QString folder = dir_.filePath(QStringLiteral("folder.csv"));
    ASSERT_TRUE(QDir().mkpath(folder));
    auto label = DatabaseLabel(folder);
    for (const char* form : kForms) {
        SCOPED_TRACE(form);
        prompts_.shown.clear();
        const QString path = dir_.filePath(QString::fromLatin1(form));
        ASSERT_TRUE(SaveWorkAreaFile({ label.get() }, path));

        const QString failed
            = Lang_Text(kTextConnectionFailedBecause)
                  .arg(QStringLiteral("items"),
                      QStringLiteral("The database %1 is not an ordinary file and cannot be read.").arg(folder));
        const OpenedLabelFile parsed = ParseWorkAreaFile(path, { .printer = {}, .reconnectDatabases = true });
        EXPECT_EQ(parsed.failedConnections, QStringList { failed });
        EXPECT_TRUE(prompts_.shown.isEmpty());

        const OpenedLabelFile opened = OpenWorkAreaFile(path);
        ASSERT_EQ(opened.labels.size(), 1u);
        EXPECT_EQ(opened.labels[0]->ComponentCount(), 1);
        EXPECT_EQ(prompts_.shown, QStringList { Lang_Text(kTextConnectionsFailed).arg(failed) });
    }
}

// A label file that holds no label opens nothing and says so; a damaged one
// says that instead.
TEST_F(LabelOpenTest, AFileWithoutLabelsIsTold)
{
    const std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Tovik><Pellanor><Label/></Pellanor></Tovik>";
    std::vector<std::uint8_t> packed;
    ASSERT_EQ(LzmaCompress(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()), &packed),
        LZMA_RESULT_OK);
    QByteArray file("pvx");
    file.append(QByteArray(397, '\0'));
    const auto word = [](std::uint32_t value) { return QByteArray(reinterpret_cast<const char*>(&value), 4); };
    file += "JPEG" + word(0) + "XDAR" + word(std::uint32_t(packed.size()));
    file.append(reinterpret_cast<const char*>(packed.data()), qsizetype(packed.size()));
    const QString path = WriteFile("empty.PVX", file);

    const OpenedLabelFile parsed = ParseWorkAreaFile(path);
    EXPECT_TRUE(parsed.labels.empty());
    EXPECT_FALSE(parsed.damaged);
    EXPECT_TRUE(prompts_.shown.isEmpty());

    EXPECT_TRUE(OpenWorkAreaFile(path).labels.empty());
    EXPECT_EQ(prompts_.shown, QStringList { Lang_Text(kTextNoLabelInFile).arg(path) });
    EXPECT_TRUE(LastOpened().isEmpty()) << "a file that opens nothing is not opened again at the next start";

    prompts_.shown.clear();
    const QString damaged = WriteFile("damaged.PVX", file.left(file.size() - 3));
    EXPECT_TRUE(OpenWorkAreaFile(damaged).labels.empty());
    ASSERT_EQ(prompts_.shown.size(), 1);
    EXPECT_TRUE(prompts_.shown[0].contains(QStringLiteral("is damaged")));
}

// An empty file, or one that does not start as a label file, is not called
// damaged: it is not a label file at all. A label file cut short still is.
TEST_F(LabelOpenTest, AnEmptyOrForeignFileIsNotALabelFile)
{
    CLabelModel label;
    label.AddText(1, 1);
    const QString saved = dir_.filePath(QStringLiteral("saved.PVB"));
    ASSERT_TRUE(SaveWorkAreaFile({ &label }, saved));
    QFile savedFile(saved);
    ASSERT_TRUE(savedFile.open(QIODevice::ReadOnly));
    const QByteArray whole = savedFile.readAll();

    struct Case {
        const char* name;
        QByteArray bytes;
        int message;
    };
    static constexpr char kZipStart[] = "PK\x03\x04 not a label at all";
    const Case cases[] = {
        { "empty.PVB", {}, kTextNotLabelFile },
        { "empty.PVX", {}, kTextNotLabelFile },
        { "zip.PVB", QByteArray(kZipStart, sizeof kZipStart - 1), kTextNotLabelFile },
        { "cut.PVB", whole.left(whole.size() - 3), kTextLabelFileDamaged },
    };
    for (const Case& one : cases) {
        SCOPED_TRACE(one.name);
        prompts_.shown.clear();
        const QString path = WriteFile(one.name, one.bytes);
        OpenWorkAreaFile(path);
        EXPECT_EQ(prompts_.shown, QStringList { Lang_Text(one.message).arg(path) });
        EXPECT_TRUE(LastOpened().isEmpty());
    }
}

} // namespace
