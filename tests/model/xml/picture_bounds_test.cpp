// Pictures of a label file are decoded within bounds: a picture announcing
// more pixels than one may have, and pictures past what a label may hold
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

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace pellanor;
using Bytes = std::vector<std::uint8_t>;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kCapMemory = false; // the address sanitizer reserves far more address space than it uses
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kCapMemory = false;
#else
constexpr bool kCapMemory = true;
#endif
#else
constexpr bool kCapMemory = true;
#endif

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

std::int64_t AddressSpaceInUse()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    return statm.readAll().split(' ').value(0).toLongLong() * sysconf(_SC_PAGESIZE);
}

// Runs fn in a child process whose address space may grow by at most
// extraBytes; what fn returns comes back as text. A child that dies (out of
// memory) gives its status.
std::string InCappedChild(std::int64_t extraBytes, const std::function<std::string()>& fn)
{
    int fds[2];
    if (pipe(fds) != 0)
        return "no pipe";
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        if (kCapMemory) {
            const rlimit cap { rlim_t(AddressSpaceInUse() + extraBytes), rlim_t(AddressSpaceInUse() + extraBytes) };
            setrlimit(RLIMIT_AS, &cap);
        }
        std::string result;
        try {
            result = fn();
        } catch (const std::bad_alloc&) {
            result = "out of memory";
        }
        (void)!write(fds[1], result.data(), result.size());
        _exit(0);
    }
    close(fds[1]);
    std::string result;
    char chunk[256];
    for (ssize_t n; (n = read(fds[0], chunk, sizeof chunk)) > 0;)
        result.append(chunk, static_cast<std::size_t>(n));
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status))
        result += " (child ended by signal " + std::to_string(WTERMSIG(status)) + ")";
    return result;
}

class PictureBoundsTest : public model_test::LabelFixture {
protected:
    // A picture announcing twice the pixels one may have (which the image
    // decoder alone would still decode), then pictures
    // of 64 MB decoded each, two more than a label has room for.
    void SetUp() override
    {
        LabelFixture::SetUp();
        pictures_.push_back(MonoPng(8000, 8000));
        ASSERT_GT(PictureDecodedBytes(pictures_.back()), kMaxPictureDecodedBytes);
        const Bytes large = MonoPng(4096, 4096);
        const std::int64_t fitting = kMaxLabelPictureDecodedBytes / PictureDecodedBytes(large);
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
