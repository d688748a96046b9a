// Label files made to exhaust the reader: a few kilobytes of compressed XML
// that name more data sources than a file may hold, and long chains and
// loops of texts taking their content from one another. Each ends with what
// a file may hold and a message the user understands, in bounded memory and
// a bounded number of evaluations.
#include "model/component_records.h"
#include "model/label_file.h"
#include "model/label_limits.h"
#include "model/xml/pvx_file.h"
#include "model/xml/xml_label_file.h"
#include "platform/feedwel/feedwel.h"
#include "platform/squeezra/squeezra.h"
#include "platform/vocabra/vocabra.h"
#include "tests/model/model_test_support.h"
#include "tests/support/capped_child.h"

#include <QByteArray>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace pellanor;
using Bytes = std::vector<std::uint8_t>;

std::string Value(const std::string& value)
{
    return "&lt;" + value + "&gt;";
}

// A text's name or a fixed text as the document holds it.
std::string TextValue(const std::string& ascii)
{
    return Value(QByteArray::fromStdString(ascii).toBase64().toStdString());
}

std::string ScreenNode(const std::string& text)
{
    return "<Screen><String>" + TextValue(text) + "</String><DsKind>" + Value("7") + "</DsKind></Screen>";
}

std::string ObjectNode(const std::string& component)
{
    return "<Object><ObjectName>" + TextValue(component) + "</ObjectName><DsKind>" + Value("11") + "</DsKind></Object>";
}

std::string TextNode(int number, const std::string& name, const std::vector<std::string>& sources)
{
    std::string node = "<Component" + std::to_string(number) + "><Text><Common><TextName>" + TextValue(name)
        + "</TextName></Common></Text><DataSource>";
    for (std::size_t i = 1; i <= sources.size(); ++i)
        node += "<Datasource" + std::to_string(i) + ">" + sources[i - 1] + "</Datasource" + std::to_string(i) + ">";
    return node + "</DataSource></Component" + std::to_string(number) + ">";
}

// An XML label file of labels, each given by its component nodes.
Bytes PvxFile(const std::vector<std::string>& labels)
{
    std::string document = "<?xml version=\"1.0\"?><Tovik><Pellanor><Label>";
    for (std::size_t i = 1; i <= labels.size(); ++i) {
        const std::string tag = "Label" + std::to_string(i);
        document += "<" + tag + "><PageAttribute><LabelSizeWidth>" + Value("40.0")
            + "</LabelSizeWidth><LabelSizeHeight>" + Value("30.0") + "</LabelSizeHeight><DPI>" + Value("203")
            + "</DPI></PageAttribute><Component>" + labels[i - 1] + "</Component></" + tag + ">";
    }
    document += "</Label></Pellanor></Tovik>";
    Bytes packed;
    EXPECT_EQ(LzmaCompress(std::span(reinterpret_cast<const std::uint8_t*>(document.data()), document.size()), &packed),
        LZMA_RESULT_OK);
    Bytes file(kPvxHeaderSize, 0);
    file[0] = 'p', file[1] = 'v', file[2] = 'x';
    const auto append = [&file](const char* magic, std::uint32_t length) {
        file.insert(file.end(), magic, magic + 4);
        for (int i = 0; i < 4; ++i)
            file.push_back(static_cast<std::uint8_t>(length >> (8 * i)));
    };
    append("JPEG", 0);
    append("XDAR", static_cast<std::uint32_t>(packed.size()));
    file.insert(file.end(), packed.begin(), packed.end());
    return file;
}

// One label of `texts` texts with `perText` fixed-text sources each, the
// last text with `extra` more.
std::string TextsWithSources(int texts, int perText, int extra = 0)
{
    std::string label;
    for (int t = 1; t <= texts; ++t)
        label += TextNode(
            t, "", std::vector<std::string>(std::size_t(perText + (t == texts ? extra : 0)), ScreenNode("x")));
    return label;
}

class HostileFileTest : public model_test::LabelFixture {
protected:
    // Reads the file and has the open step tell the user: the labels and
    // data sources read, and how many messages were shown.
    std::string Opened(const Bytes& file)
    {
        const OpenedLabelFile opened = ReadXmlLabelFile(file);
        std::size_t sources = 0;
        for (const auto& label : opened.labels)
            for (CComponentManager* m : label->Components())
                sources += m->GetDataSourceList().size();
        prompts_.shown.clear();
        ReportOpenedLabelFile(QStringLiteral("hostile.PVX"), opened);
        return "labels " + std::to_string(opened.labels.size()) + ", sources " + std::to_string(sources) + ", damaged "
            + std::to_string(opened.damaged) + ", messages " + std::to_string(prompts_.shown.size());
    }
};

// Data sources are counted over the whole file, and a file that names more
// than it may hold is damaged, its reading ended before the sources past the
// bound are made: it stays within the memory the largest file accepted takes.
TEST_F(HostileFileTest, DataSourcesAreCountedOverTheWholeFile)
{
    constexpr int kPerText = 10;
    constexpr int kTexts = static_cast<int>(kMaxFileDataSources) / kPerText;
    static_assert(kTexts * kPerText == static_cast<int>(kMaxFileDataSources));
    const std::string bound = std::to_string(kMaxFileDataSources);
    const std::string third = TextsWithSources(kTexts / 3 + 1, kPerText);
    struct Case {
        const char* name;
        std::vector<std::string> labels;
        std::string expected;
    };
    const Case cases[] = {
        { "as many as a file may hold", { TextsWithSources(kTexts, kPerText) },
            "labels 1, sources " + bound + ", damaged 0, messages 0" },
        { "one more", { TextsWithSources(kTexts, kPerText, 1) },
            "labels 1, sources " + bound + ", damaged 1, messages 1" },
        { "three labels, each within the bound", { third, third, third },
            "labels 3, sources " + bound + ", damaged 1, messages 1" },
        { "ten times as many, in a file of some 30 KB", { TextsWithSources(kTexts * 10, kPerText) },
            "labels 1, sources " + bound + ", damaged 1, messages 1" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes file = PvxFile(c.labels);
        // A source read takes some 30 KB: the file at the bound opens within
        // this room, and reading all of the last file would take 3 GB.
        const std::string summary = test::InCappedChild(std::int64_t(1) << 30, [&] { return Opened(file); });
        EXPECT_EQ(summary, c.expected) << file.size() << " bytes";
    }
}

// The binary form stores each source whole, so its count is checked before
// any source of a list is made.
TEST_F(HostileFileTest, BinarySourceListsTakeTheirRoomBeforeTheyAreMade)
{
    ByteWriter out;
    WriteDataSources({ model_test::ScreenSource(QStringLiteral("a")), model_test::ScreenSource(QStringLiteral("b")),
                         model_test::ScreenSource(QStringLiteral("c")) },
        out);
    const Bytes bytes = out.TakeBytes();
    for (const std::size_t room : { 3u, 2u }) {
        SCOPED_TRACE(room);
        CountBudget budget(room);
        DataSourceList sources;
        ByteReader in(bytes);
        EXPECT_EQ(ReadDataSources(sources, in, &budget), room == 3);
        EXPECT_EQ(sources.size(), room == 3 ? 3u : 0u);
        EXPECT_EQ(budget.Exceeded(), room < 3);
    }
}

// Texts that take their content from the next one are linked and evaluated
// in one pass, each once, after the text it takes from (the file lists them
// the other way round); a loop loses one link, and the user hears of it once.
TEST_F(HostileFileTest, ChainsAndLoopsOfLinkedTextsOpenInOnePass)
{
    constexpr int kChain = 5000;
    // T1 shows "a", every other text what the one before it shows.
    const auto chain = [](bool loop) {
        std::string label;
        int number = 0;
        for (int t = kChain; t >= 1; --t) {
            const std::string previous = "T" + std::to_string(t == 1 ? kChain : t - 1);
            const std::vector<std::string> sources = t > 1 ? std::vector { ObjectNode(previous) }
                : loop                                     ? std::vector { ObjectNode(previous), ScreenNode("a") }
                                                           : std::vector { ScreenNode("a") };
            label += TextNode(++number, "T" + std::to_string(t), sources);
        }
        return label;
    };
    // Two loops in one label: A and B take from each other, C from itself.
    const std::string twoLoops = TextNode(1, "A", { ObjectNode("B"), ScreenNode("a") })
        + TextNode(2, "B", { ObjectNode("A"), ScreenNode("b") })
        + TextNode(3, "C", { ObjectNode("C"), ScreenNode("c") });
    const QStringList loopMessage { Lang_Text(kTextContentLoopBroken) };
    struct Case {
        const char* name;
        std::string label;
        QStringList messages;
        QStringList contents; // of the texts in list order; one for all of them
    };
    const Case cases[] = {
        { "chain", chain(false), {}, { QStringLiteral("a") } },
        // The walk along the links starts at the first text listed, T5000,
        // and breaks T1's link back to it.
        { "chain closed into a loop", chain(true), loopMessage, { QStringLiteral("a") } },
        { "two loops", twoLoops, loopMessage, { QStringLiteral("ba"), QStringLiteral("b"), QStringLiteral("c") } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const OpenedLabelFile opened = ReadXmlLabelFile(PvxFile({ c.label }));
        ASSERT_EQ(opened.labels.size(), 1u);
        const std::vector<CComponentManager*> texts = opened.labels[0]->Components();
        std::uint64_t evaluations = 0;
        QStringList contents;
        for (CComponentManager* text : texts) {
            evaluations += DS_GetUpdateCount(text->DataSourceHandle());
            const QString content = model_test::Content(text);
            if (c.contents.size() > 1 || contents.isEmpty() || content != contents.back())
                contents.append(content);
        }
        EXPECT_LE(evaluations, 2 * texts.size()) << "each text is evaluated once or twice, not once for every link";
        EXPECT_EQ(contents, c.contents);
        prompts_.shown.clear();
        ReportOpenedLabelFile(QStringLiteral("links.PVX"), opened);
        EXPECT_EQ(prompts_.shown, c.messages);
    }
}

} // namespace
