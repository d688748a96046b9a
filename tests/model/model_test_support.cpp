/*
 * Builds data-source records by hand, gives them to a label component and reads the evaluated text
 * back, so that tests can compare it with what they expect. Each single-source builder picks a
 * kind and fills the fields of that kind's sub-record. The fixture brackets a test: set-up
 * installs prompts and a clock and notes the engine's component count, tear-down takes both away
 * and compares the count.
 */
#include "tests/model/model_test_support.h"

#include "common/text/wide_field.h"
#include "platform/elemiq/elemiq.h"
#include "platform/feedwel/feedwel.h"

#include <QBuffer>
#include <QDateTime>
#include <QImage>

namespace model_test {

using namespace pellanor;

DataSource ScreenSource(const QString& text)
{
    DataSource source(DSKIND_SCREEN);
    WriteWideField(source.Get<ScreenStruct>()->String, text);
    return source;
}

DataSource SerialSource(const QString& first, int changeEvery)
{
    DataSource source(DSKIND_SERIAL);
    SerialStruct* serial = source.Get<SerialStruct>();
    WriteWideField(serial->CurValue, first);
    serial->IncreaseDir = 1;
    serial->IncreaseStep = 1;
    serial->ChangeFreq = changeEvery;
    return source;
}

DataSource DateSource(const QString& format)
{
    DataSource source(DSKIND_DATE);
    WriteWideField(source.Get<DateStruct>()->DateType, format);
    return source;
}

DataSource TimeSource(const QString& format)
{
    DataSource source(DSKIND_TIME);
    WriteWideField(source.Get<TimeStruct>()->TimeType, format);
    return source;
}

DataSource ObjectSource(const QString& componentName)
{
    DataSource source(DSKIND_OBJECT);
    WriteWideField(source.Get<ObjectStruct>()->ObjectName, componentName);
    return source;
}

DataSource DatabaseSource(const QString& alias, const QString& field)
{
    DataSource source(DSKIND_DATABASE);
    WriteWideField(source.Get<DatabaseStruct>()->DbAlias, alias);
    WriteWideField(source.Get<DatabaseStruct>()->DbField, field);
    return source;
}

DataSourceList EveryKindOfSource()
{
    DataSourceList list;
    for (int32_t kind = kFirstDsKind; kind <= kLastDsKind; ++kind) {
        DataSource source(kind);
        WriteWideField(source.Record().Prefix, QStringLiteral("k%1").arg(kind));
        auto bytes = source.SubRecordBytes();
        // The mark is the kind number, 7 to 16 and so never zero, which lets a copy that stops one
        // byte short show up.
        bytes[bytes.size() - 1] = std::byte(kind); // last byte of every sub-record
        list.push_back(std::move(source));
    }
    return list;
}

void SetSources(CComponentManager* m, DataSourceList sources)
{
    m->GetDataSourceList() = std::move(sources);
    // The push must follow the assignment, which changes the list in place; pushed first, the old
    // list would go over.
    m->PushAttrib();
}

QString Content(CComponentManager* m)
{
    QString content;
    m->GetContent(content);
    return content;
}

std::uint32_t FirstObjectLink(CComponentManager* m)
{
    // Get gives null for a source of another kind, so those are passed over.
    for (DataSource& source : m->GetDataSourceList())
        if (ObjectStruct* object = source.Get<ObjectStruct>())
            return object->ManagerLink;
    return 0;
}

std::vector<std::uint8_t> PngBytes(int width, int height, QColor colour)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    // The buffer writes into bytes through a pointer, so bytes is declared first and outlives it.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return { bytes.begin(), bytes.end() };
}

void LabelFixture::SetUp()
{
    SetUiPrompts(&prompts_);
    // Day, month, minute and second have one digit, so padded and unpadded formats give different
    // texts; hour 15 tells 24-hour from 12-hour forms.
    SetFeedwelClock([] { return QDateTime(QDate(2024, 3, 5), QTime(15, 5, 9)); });
    componentsBefore_ = elemiq::QVZ_ComponentCount();
}

void LabelFixture::TearDown()
{
    // The prompts are a member of the fixture, so the pointer to them is cleared before they are
    // destroyed.
    SetUiPrompts(nullptr);
    SetFeedwelClock({});
    EXPECT_EQ(elemiq::QVZ_ComponentCount(), componentsBefore_) << "engine components leaked";
}

} // namespace model_test
