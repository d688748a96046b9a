// Print templates: the variable texts, the template body and the whole .FRM
// file, parsed back by the printer-language decoder.
#include "printing/job/print_job.h"
#include "printing/job/print_template.h"
#include "tests/printing/job/fake_label.h"
#include "tests/support/printer_language/printer_language.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>

namespace pellanor {
namespace {

namespace pl = printer_language;
using testing::FakeLabel;

TEST(PrintTemplate, VariableTexts)
{
    struct Case {
        TemplateVariable variable;
        const char* text;
    };
    const std::vector<Case> cases = {
        { { .variantKind = 1, .shiftDir = 1, .yearShift = 1, .monthShift = 2, .dayShift = 3 }, "VD+1/2/3" },
        { { .variantKind = 1, .shiftDir = -1, .yearShift = 0, .monthShift = 0, .dayShift = 10 }, "VD-0/0/10" },
        { { .variantKind = 1, .shiftDir = 0, .yearShift = 4 }, "VD" },
        { { .variantKind = 2, .order = 3 }, "VT" },
        { { .variantKind = 0, .order = 2, .isCutVar = true, .startBit = 1, .length = 4 }, "V2:1_4" },
        { { .variantKind = 0, .order = 7 }, "V7" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(TemplateVariableText(c.variable), QString::fromLatin1(c.text));
}

// The reader of TEXT lines the template tests rely on: it must not take a
// damaged line for a command.
TEST(PrintTemplate, TextLinesReadBack)
{
    const auto text = pl::ParseTextCommand(R"(TEXT 12,-3,"TSS24.BF2",90,2,3,"say \["]hi\["], now")");
    ASSERT_TRUE(text);
    EXPECT_EQ(text->x, 12);
    EXPECT_EQ(text->y, -3);
    EXPECT_EQ(text->font, "TSS24.BF2");
    EXPECT_EQ(text->rotation, 90);
    EXPECT_EQ(text->xMultiplication, 2);
    EXPECT_EQ(text->yMultiplication, 3);
    EXPECT_EQ(text->content, "say \"hi\", now");
    EXPECT_TRUE(text->quoted);

    const auto variable = pl::ParseTextCommand("TEXT 1,2,\"0\",0,12,12,VD+1/0/0");
    ASSERT_TRUE(variable);
    EXPECT_EQ(variable->content, "VD+1/0/0");
    EXPECT_FALSE(variable->quoted);

    for (const char* damaged : {
             "TEXT 1,2,\"0\",0,12,V1", // a multiplication missing
             "TEXT 1,2,0,0,12,12,V1", // the font not quoted
             "TEXT 1,2,\"0,0,12,12,V1", // the font's quote not closed
             "TEXT 1,2,\"0\",0,12,12,\"open", // the content's quote not closed
             "TEXT 1,2,\"0\",0,12,12,\"a\" trailing", // more after the content
             "TEXT 1,2,\"a\\[b\",0,12,12,V1", // an escape that is none
             "TEXT 1,2,\"0\",0,12,12,V1,V2", // a bare content with a comma
             "TEXT 1,2,\"0\",0,12,12,", // no content
             "TEXTX 1,2,\"0\",0,12,12,V1",
         }) {
        SCOPED_TRACE(damaged);
        EXPECT_FALSE(pl::ParseTextCommand(damaged));
    }
}

TEST(PrintTemplate, TemplatePath)
{
    EXPECT_EQ(PrintTemplatePath(QStringLiteral("/a/label.PWB")), QStringLiteral("/a/label.FRM"));
    EXPECT_EQ(PrintTemplatePath(QStringLiteral("/a.b/label")), QStringLiteral("/a.FRM"));
    EXPECT_EQ(PrintTemplatePath(QStringLiteral("label")), QStringLiteral("labelFRM"));
    EXPECT_EQ(PrintTemplatePath(QString()), QStringLiteral("FRM"));
}

FakeLabel TemplateLabel()
{
    FakeLabel label;
    label.variables = {
        { .component = 2, .variantKind = 0, .order = 1, .leftMm = 10.7f, .topMm = 20.2f },
        { .component = 4,
            .variantKind = 1,
            .shiftDir = 1,
            .yearShift = 0,
            .monthShift = 1,
            .dayShift = 0,
            .useUtf8 = true,
            .leftMm = 30.0f,
            .topMm = 5.0f },
        { .component = -1, .variantKind = 2 }, // the engine gives no command
    };
    return label;
}

TEST(PrintTemplate, FileParsedBackByThePrinter)
{
    FakeLabel label = TemplateLabel();
    PageAttribBlock page = CPage().Attrib();
    page.PageDir = 0; // turned a quarter: positions and angle follow
    PrintSettingsBlock settings = MakeDefaultPrintSettings();
    settings.copies = 3;
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = PrintTemplatePath(folder.filePath(QStringLiteral("label.PWB")));

    ASSERT_EQ(WritePrintTemplateFile(path, label, page, settings, 8), TemplateWriteResult::Written);
    EXPECT_EQ(label.advances, 1);
    EXPECT_EQ(page.PrintDir, 1);

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const std::string bytes = file.readAll().toStdString();
    EXPECT_TRUE(bytes.starts_with("DOWNLOAD \"label.FRM\"\r\nSIZE 76 mm,72 mm\r\n"));
    EXPECT_TRUE(bytes.ends_with("PRINT 1,3\r\nEOP\r\n"));

    const pl::Stream stream = pl::Decode(bytes);
    ASSERT_TRUE(stream.Complete()) << stream.error;
    const std::optional<pl::Template> stored = pl::FindTemplate(stream.items);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->name, "label.FRM");

    std::vector<std::string> lines;
    std::vector<pl::Image> images;
    for (const pl::Item& item : stored->items) {
        if (item.kind == pl::Item::Kind::Image)
            images.push_back(item.image);
        else
            lines.push_back(item.line);
    }
    ASSERT_EQ(images.size(), 1u);
    const pl::Image& fixed = images[0];
    EXPECT_EQ(fixed.word, "GRAPH");
    EXPECT_TRUE(fixed.lineEnd);
    EXPECT_EQ(fixed.widthDots, 76 * 8);
    EXPECT_EQ(fixed.rowCount, 72 * 8);
    // The record bar (fixed) is there, turned: image dot (0, 0) is the last
    // dot of the first row. The variables' boxes are not.
    EXPECT_TRUE(fixed.Black(76 * 8 - 1, 0));
    EXPECT_FALSE(fixed.Black(76 * 8 - 1 - 20 * 8 - 8, 10 * 8 + 8));

    // After the header: the variables, each placed on the turned label in
    // millimetres, the quarter turn clockwise of the rows as 270 degrees
    // counter-clockwise.
    const std::vector<std::string> variableLines(lines.end() - 4, lines.end());
    EXPECT_EQ(variableLines,
        (std::vector<std::string> {
            "CMD 2,1,55.8,10.7,270,\"V1\"",
            "CODEPAGE UTF-8",
            "CMD 4,1,71,30,270,\"VD+0/1/0\"",
            "PRINT 1,3",
        }));
    EXPECT_EQ(lines.front(), "SIZE 76 mm,72 mm");
    EXPECT_EQ(lines[lines.size() - 5], "CLS");
}

TEST(PrintTemplate, BodyPiecesInOrder)
{
    FakeLabel label = TemplateLabel();
    PageAttribBlock page = CPage().Attrib();
    const auto body = BuildTemplateBody(label, page, 8);
    ASSERT_TRUE(body);
    ASSERT_EQ(body->size(), 4u);
    EXPECT_TRUE((*body)[0].startsWith("GRAPH 0,0,576,608,"));
    EXPECT_TRUE((*body)[0].endsWith("\r\n"));
    EXPECT_EQ((*body)[1], QByteArray("CMD 2,1,10.7,20.2,0,\"V1\"\r\n"));
    EXPECT_EQ((*body)[2], QByteArray("CODEPAGE UTF-8\r\n"));
    EXPECT_EQ((*body)[3], QByteArray("CMD 4,1,30,5,0,\"VD+0/1/0\"\r\n"));
    // The fixed part: no background, every component, variables left out.
    ASSERT_FALSE(label.requests.empty());
    EXPECT_FALSE(label.requests.back().drawBackground);
    EXPECT_FALSE(label.requests.back().onlyMeetingRectangle);
    EXPECT_TRUE(label.requests.back().leaveOutVariables);
}

TEST(PrintTemplate, FailuresWriteNothingAndKeepTheRecords)
{
    FakeLabel label = TemplateLabel();
    PageAttribBlock page = CPage().Attrib();
    const PrintSettingsBlock settings = MakeDefaultPrintSettings();
    EXPECT_EQ(WritePrintTemplateFile(QStringLiteral("FRM"), label, page, settings, 8), TemplateWriteResult::NoFolder);
    EXPECT_EQ(WritePrintTemplateFile(QStringLiteral("/nonexistent-folder-of-pellanor/x.FRM"), label, page, settings, 8),
        TemplateWriteResult::Failed);
    // A file name that would end the DOWNLOAD line's quotes or the line
    // itself would put its own commands into the template.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    for (const char* name : { "a\"b.FRM", "a\r\nPRINT 1,9\r\nb.FRM", "a\nb.FRM", "a\tb.FRM" }) {
        const QString path = folder.filePath(QString::fromUtf8(name));
        EXPECT_EQ(WritePrintTemplateFile(path, label, page, settings, 8), TemplateWriteResult::Failed) << name;
        EXPECT_FALSE(QFile::exists(path)) << name;
        EXPECT_FALSE(BuildPrintTemplateFile(QString::fromUtf8(name), label, page, settings, 8)) << name;
    }
    EXPECT_EQ(label.advances, 0);

    // A copies value below 1 prints one copy.
    PrintSettingsBlock none = settings;
    none.copies = 0;
    const auto file = BuildPrintTemplateFile(QStringLiteral("x.FRM"), label, page, none, 8);
    ASSERT_TRUE(file);
    EXPECT_TRUE(file->endsWith("PRINT 1,1\r\nEOP\r\n"));
}

} // namespace
} // namespace pellanor
