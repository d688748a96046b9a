// Pictures of a label file are decoded within bounds: a picture taking
// more decoded than one may, and pictures past what a file may hold
// decoded, are shown as missing; the label opens, its bytes are kept, and
// the reader only says so: the open step tells the user, once. Reading runs in a child process with its memory
// capped, so a reader that decodes everything fails there instead of taking
// the machine's memory.
#include "model/component_records.h"
#include "model/label_drawing.h"
#include "model/label_file.h"
#include "model/label_limits.h"
#include "model/label_stream.h"
#include "model/managers.h"
#include "model/xml/pvx_file.h"
#include "model/xml/xml_label_file.h"
#include "tests/model/xml/label_fixtures.h"
#include "tests/model/model_test_support.h"
#include "platform/vocabra/vocabra.h"
#include "tests/support/capped_child.h"
#include "tests/support/crafted_images.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

namespace {

using namespace pellanor;
using Bytes = std::vector<std::uint8_t>;
using test::InCappedChild;

// A one-bit PNG: a few kilobytes of file for any number of pixels.
Bytes MonoPng(int width, int height)
{
    QImage image(width, height, QImage::Format_Mono);
    image.setColorTable({ qRgb(0, 0, 0), qRgb(0, 0, 0) });
    image.fill(0);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, "PNG"));
    return { bytes.begin(), bytes.end() };
}

class PictureBoundsTest : public model_test::LabelFixture {
protected:
    // A picture announcing twice the pixels one may have (which the image
    // decoder alone would still decode), then pictures
    // of 64 MB decoded each, two more than a file has room for.
    void SetUp() override
    {
        LabelFixture::SetUp();
        pictures_.push_back(MonoPng(8000, 8000));
        ASSERT_GT(MeasurePicture(pictures_.back()), kMaxPictureDecodedBytes);
        const Bytes large = MonoPng(4096, 4096);
        const std::int64_t fitting = kMaxFilePictureDecodedBytes / MeasurePicture(large);
        for (std::int64_t i = 0; i < fitting + 2; ++i) {
            Bytes copy = large;
            copy.push_back(static_cast<std::uint8_t>(i)); // after the image's end: each copy is told apart
            pictures_.push_back(copy);
        }
        shown_ = static_cast<int>(fitting);
    }

    // What the child reports of the label it read: pictures shown and kept
    // whole, whether saving writes every picture back, and the messages
    // shown while reading and then by the open step.
    std::string Summary(const OpenedLabelFile& opened, const std::function<Bytes(CLabelModel&)>& save)
    {
        if (opened.labels.size() != 1)
            return "labels: " + std::to_string(opened.labels.size());
        const std::string whileReading = prompts_.shown.join(u'|').toStdString();
        prompts_.shown.clear();
        ReportOpenedLabelFile(QStringLiteral("pictures.PVB"), opened);
        const std::string onOpening = prompts_.shown.join(u'|').toStdString();
        CLabelModel& label = *opened.labels[0];
        int shown = 0;
        int kept = 0;
        std::size_t index = 0;
        for (CComponentManager* m : label.Components()) {
            auto* picture = dynamic_cast<CPictureManager*>(m);
            if (!picture || index >= pictures_.size())
                continue;
            shown += picture->ImageShown() ? 1 : 0;
            kept += picture->Image() == pictures_[index++] ? 1 : 0;
        }
        const Bytes saved = save(label);
        int written = 0;
        for (const Bytes& bytes : pictures_)
            written += std::search(saved.begin(), saved.end(), bytes.begin(), bytes.end()) != saved.end() ? 1 : 0;
        return "damaged " + std::to_string(opened.damaged) + ", shown " + std::to_string(shown) + ", kept "
            + std::to_string(kept) + ", written " + std::to_string(written) + ", messages while reading ["
            + whileReading + "], on opening [" + onOpening + "]";
    }

    std::string Expected() const
    {
        const int all = static_cast<int>(pictures_.size());
        return "damaged 0, shown " + std::to_string(shown_) + ", kept " + std::to_string(all) + ", written "
            + std::to_string(all) + ", messages while reading [], on opening ["
            + Lang_Text(kTextPictureTooLarge).toStdString() + "]";
    }

    static constexpr std::int64_t kChildRoom = std::int64_t(1024) << 20;
    std::vector<Bytes> pictures_;
    int shown_ = 0;
};

TEST_F(PictureBoundsTest, BinaryFile)
{
    // Written without handing the pictures to the engine, so nothing is decoded here.
    auto label = std::make_unique<CLabelModel>();
    model_test::EditPage(*label, ApplyConfiguredPrinterSettings);
    for (const Bytes& bytes : pictures_)
        static_cast<CPictureManager*>(label->AddPicture(1, 1))->SetImage(bytes);
    const Bytes file = BuildLabelStream(*label);
    label.reset();

    const std::string summary = InCappedChild(kChildRoom,
        [&] { return Summary(ReadBinaryLabelFile(file), [](CLabelModel& read) { return BuildLabelStream(read); }); });
    EXPECT_EQ(summary, Expected());
}

TEST_F(PictureBoundsTest, XmlFile)
{
    std::vector<LabelXmlData> labels(1);
    labels[0].page = CPage().Attrib();
    for (const Bytes& bytes : pictures_) {
        LabelXmlComponent item = labelxml_test::SamplePicture();
        item.image = bytes;
        labels[0].components.push_back(std::move(item));
    }
    Bytes file;
    ASSERT_EQ(BuildPvxFile(labels, {}, &file), PvxWriteResult::Ok);

    const std::string summary = InCappedChild(kChildRoom, [&] {
        return Summary(ReadXmlLabelFile(file), [](CLabelModel& read) {
            std::vector<LabelXmlData> data { LabelXmlDataFromModel(read) };
            Bytes saved;
            (void)BuildPvxFile(data, {}, &saved);
            // The document is compressed: read it back to find the pictures.
            const std::vector<LabelXmlData> back = ReadPvxFile(saved);
            Bytes all;
            for (const LabelXmlComponent& item : back.empty() ? std::vector<LabelXmlComponent> {} : back[0].components)
                all.insert(all.end(), item.image.begin(), item.image.end()), all.push_back(0xFF);
            return all;
        });
    });
    EXPECT_EQ(summary, Expected());
}

// A header can announce less than its picture decodes to (an icon's
// directory entry): pictures are counted by what they decode to, and over
// the whole file. Ten icons of a few kilobytes that take 128 MB each
// decoded, one to a label: four are shown, the others drawn as missing (and
// kept), and the user is told once.
TEST_F(PictureBoundsTest, PicturesCountAsWhatTheyDecodeToOverTheWholeFile)
{
    constexpr int kIcons = 10;
    const QByteArray icon = test::IconWithLargerFrame({ 1, 1 }, { 8000, 4000 });
    ASSERT_LT(icon.size(), 8192);
    const Bytes iconBytes(icon.begin(), icon.end());
    const std::int64_t fitting = kMaxFilePictureDecodedBytes / (std::int64_t(8000) * 4000 * 4);
    ASSERT_LT(fitting, kIcons);

    // Written without decoding in this process.
    std::vector<LabelXmlData> xmlLabels(kIcons);
    for (LabelXmlData& label : xmlLabels) {
        label.page = CPage().Attrib();
        LabelXmlComponent item = labelxml_test::SamplePicture();
        item.image = iconBytes;
        label.components.push_back(std::move(item));
    }
    Bytes xmlFile;
    ASSERT_EQ(BuildPvxFile(xmlLabels, {}, &xmlFile), PvxWriteResult::Ok);
    ByteWriter binaryFile;
    for (int i = 0; i < kIcons; ++i) {
        CLabelModel label;
        model_test::EditPage(label, ApplyConfiguredPrinterSettings);
        auto* picture = static_cast<CPictureManager*>(label.AddComponentOfKind(KIND_PICTURE));
        picture->SetImage(iconBytes);
        picture->HideImage(); // not decoded by the engine here
        WriteLabelStream(label, binaryFile);
    }

    struct Form {
        const char* name;
        Bytes file;
        std::function<OpenedLabelFile(const Bytes&)> read;
    };
    const Form forms[] = {
        { "icons.PVB", binaryFile.TakeBytes(), [](const Bytes& file) { return ReadBinaryLabelFile(file); } },
        { "icons.PVX", xmlFile, [](const Bytes& file) { return ReadXmlLabelFile(file); } },
    };
    for (const Form& form : forms) {
        SCOPED_TRACE(form.name);
        const std::string summary = InCappedChild(kChildRoom, [&] {
            const OpenedLabelFile opened = form.read(form.file);
            int shown = 0;
            int kept = 0;
            for (const auto& label : opened.labels)
                for (CComponentManager* m : label->Components())
                    if (auto* picture = dynamic_cast<CPictureManager*>(m)) {
                        shown += picture->ImageShown() ? 1 : 0;
                        kept += picture->Image() == iconBytes ? 1 : 0;
                    }
            ReportOpenedLabelFile(QString::fromLatin1(form.name), opened);
            return "labels " + std::to_string(opened.labels.size()) + ", shown " + std::to_string(shown) + ", kept "
                + std::to_string(kept) + ", messages [" + prompts_.shown.join(u'|').toStdString() + "]";
        });
        EXPECT_EQ(summary,
            "labels " + std::to_string(kIcons) + ", shown " + std::to_string(fitting) + ", kept "
                + std::to_string(kIcons) + ", messages [" + Lang_Text(kTextPictureTooLarge).toStdString() + "]");
    }
}

// Page pictures are decoded each time they are drawn: one announcing more
// pixels than a picture may have is drawn as missing, the label drawn.
TEST_F(PictureBoundsTest, PagePictureDecompressionBomb)
{
    auto label = std::make_unique<CLabelModel>();
    PageAttribBlock page = label->PageAttrib();
    page.LabelSizeWidth = 20;
    page.LabelSizeHeight = 10;
    CalcPageSize(page);
    page.HaveBackgroundImage = 1;
    label->SetPageImage(PAGE_IMAGE_BACKGROUND, pictures_.front());
    page.BackgroundImageSize = static_cast<std::int32_t>(pictures_.front().size());
    label->SetPageAttrib(page);
    const std::string summary = InCappedChild(kChildRoom, [&] {
        const QImage image = RenderFixedImage(*label, 8);
        return std::to_string(image.width()) + "x" + std::to_string(image.height()) + " "
            + (image.pixelColor(80, 40) == QColor(Qt::white) ? "white" : "drawn");
    });
    EXPECT_EQ(summary, "160x80 white");
}

} // namespace
