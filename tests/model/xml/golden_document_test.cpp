// The label XML document text of a few fixed labels, kept as files: writing
// must give exactly these texts, and reading them and writing again must
// give them back. Files that this program saved before stay the same when
// they are opened and saved now.
//
// To write the files anew (only when the document form is meant to change):
// PELLANOR_WRITE_GOLDEN=1 labelxml_tests --gtest_filter='GoldenDocument*'
#include "model/xml/label_xml_document.h"
#include "model/xml/pvx_file.h"
#include "tests/model/xml/label_fixtures.h"
#include "tests/model/xml/xml_doc_holder.h"

#include <QFile>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using namespace pellanor;
using labelxml_test::Doc;

struct GoldenCase {
    const char* file;
    std::function<std::vector<LabelXmlData>()> labels;
};

// Two labels: the first as an older writer left it (no print settings), with
// a one-dimensional barcode before a text; the second only a page.
std::vector<LabelXmlData> TwoLabels()
{
    LabelXmlData first = labelxml_test::SampleLabel();
    first.printSettings.reset();
    first.components = { labelxml_test::SampleCodebar(20), labelxml_test::SampleText() };
    LabelXmlData second;
    second.page = first.page;
    second.page.DPI = 203;
    return { first, second };
}

// More components than one digit numbers, every kind in turn, so that
// "Component1" and "Component10" to "Component19" stand side by side.
std::vector<LabelXmlData> TwentyFiveComponents()
{
    const LabelXmlData sample = labelxml_test::SampleLabel();
    LabelXmlData label = sample;
    label.components.clear();
    for (std::size_t i = 0; i < 25; ++i)
        label.components.push_back(sample.components[i % sample.components.size()]);
    return { label };
}

const GoldenCase kCases[] = {
    { "every_kind.xml", [] { return std::vector<LabelXmlData> { labelxml_test::SampleLabel() }; } },
    { "two_labels.xml", TwoLabels },
    { "twenty_five_components.xml", TwentyFiveComponents },
};

std::string GoldenPath(const GoldenCase& c)
{
    return std::string(LABELXML_GOLDEN_DIR "/") + c.file;
}

std::string ReadGolden(const GoldenCase& c)
{
    QFile file(QString::fromStdString(GoldenPath(c)));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    return bytes.toStdString();
}

std::string WrittenText(const std::vector<LabelXmlData>& labels)
{
    Doc doc;
    for (std::size_t i = 0; i < labels.size(); ++i)
        WriteLabelXml(doc, static_cast<int>(i + 1), labels[i]);
    return labelxml_test::Printed(doc);
}

// The same labels written as the file writer writes them, into a text tree.
std::string TreeText(const std::vector<LabelXmlData>& labels)
{
    XmlTextTree tree;
    for (std::size_t i = 0; i < labels.size(); ++i)
        WriteLabelXml(tree, static_cast<int>(i + 1), labels[i]);
    std::string text;
    tree.Print(&text);
    return text;
}

std::vector<LabelXmlData> ReadAll(XmlDoc doc)
{
    std::vector<LabelXmlData> labels;
    for (;;) {
        LabelXmlData label;
        if (ReadLabelXml(doc, static_cast<int>(labels.size() + 1), &label) != 0)
            return labels;
        labels.push_back(std::move(label));
    }
}

// Contents are written, not read back: the label model evaluates them anew
// before it saves. The read labels take them from the labels written.
std::vector<LabelXmlData> WithContentsOf(std::vector<LabelXmlData> read, const std::vector<LabelXmlData>& written)
{
    for (std::size_t i = 0; i < read.size() && i < written.size(); ++i)
        for (std::size_t k = 0; k < read[i].components.size() && k < written[i].components.size(); ++k)
            read[i].components[k].content = written[i].components[k].content;
    return read;
}

class GoldenDocument : public testing::TestWithParam<GoldenCase> { };

TEST_P(GoldenDocument, WritingGivesTheKeptText)
{
    const std::string written = WrittenText(GetParam().labels());
    if (qEnvironmentVariableIsSet("PELLANOR_WRITE_GOLDEN")) {
        QFile file(QString::fromStdString(GoldenPath(GetParam())));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(written.data(), static_cast<qint64>(written.size()));
    }
    const std::string golden = ReadGolden(GetParam());
    ASSERT_FALSE(golden.empty()) << GoldenPath(GetParam());
    EXPECT_TRUE(written == golden) << "the document text differs from " << GetParam().file;
    EXPECT_TRUE(TreeText(GetParam().labels()) == golden) << "the text tree differs from " << GetParam().file;
}

TEST_P(GoldenDocument, ReadingAndWritingAgainGivesTheKeptText)
{
    const std::string golden = ReadGolden(GetParam());
    ASSERT_FALSE(golden.empty()) << GoldenPath(GetParam());
    const Doc doc(xml_load_buf(golden.data(), golden.size()));
    ASSERT_NE(XmlDoc(doc), 0u);
    const std::vector<LabelXmlData> labels = ReadAll(doc);
    ASSERT_EQ(labels.size(), GetParam().labels().size());
    EXPECT_TRUE(WrittenText(WithContentsOf(labels, GetParam().labels())) == golden)
        << "a read-write round trip changed " << GetParam().file;
    EXPECT_TRUE(TreeText(WithContentsOf(labels, GetParam().labels())) == golden)
        << "a read-write round trip through the text tree changed " << GetParam().file;
}

TEST_P(GoldenDocument, ASavedFileOpensAndSavesToTheSameBytes)
{
    const std::vector<LabelXmlData> labels = GetParam().labels();
    const std::vector<std::uint8_t> preview { 0xFF, 0xD8, 0xFF, 0xD9 };
    std::vector<std::uint8_t> saved;
    ASSERT_EQ(BuildPvxFile(labels, preview, &saved), PvxWriteResult::Ok);
    const std::vector<LabelXmlData> opened = ReadPvxFile(saved);
    ASSERT_EQ(opened.size(), labels.size());
    std::vector<std::uint8_t> savedAgain;
    ASSERT_EQ(BuildPvxFile(WithContentsOf(opened, labels), preview, &savedAgain), PvxWriteResult::Ok);
    EXPECT_TRUE(savedAgain == saved);
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, GoldenDocument, testing::ValuesIn(kCases), [](const testing::TestParamInfo<GoldenCase>& info) {
        std::string name = info.param.file;
        name.resize(name.find('.'));
        std::erase(name, '_');
        return name;
    });

} // namespace
