#include "model/label_file.h"

#include "common/app_folder.h"
#include "common/io/regular_file.h"
#include "config/config_store.h"
#include "model/label_limits.h"
#include "model/label_stream.h"
#include "model/ui_prompts.h"
#include "platform/vocabra/vocabra.h"

#include <QBuffer>
#include <QFileInfo>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace pellanor {

using namespace elemiq;

namespace {

constexpr qint64 kMaxLabelFileSize = qint64(512) << 20;

// Whole millimetres times dotsPerMm: the millimetres are truncated first.
// At least one pixel, and no more than an image may have.
int WholeMillimetrePixels(float millimetres, int dotsPerMm)
{
    constexpr int kMaxPixels = 20000;
    if (!std::isfinite(millimetres) || millimetres < 1.0f)
        return 1;
    const double pixels = std::trunc(std::min(millimetres, 1.0e6f)) * dotsPerMm;
    return static_cast<int>(std::clamp(pixels, 1.0, double(kMaxPixels)));
}

// The fixed image shows one label cell; a sheet of several cells designed
// as one picture is shown whole.
QSize FixedImageSize(const PageAttribBlock& page, int dotsPerMm)
{
    const std::int64_t cells = std::int64_t(std::max(page.Rows, 1)) * std::max(page.Cols, 1);
    const bool wholeSheet = cells >= 2 && page.MultiLabel == 1;
    return { WholeMillimetrePixels(wholeSheet ? page.LabelSizeWidth : page.PageSizeWidth, dotsPerMm),
        WholeMillimetrePixels(wholeSheet ? page.LabelSizeHeight : page.PageSizeHeight, dotsPerMm) };
}

// Whole millimetres, truncated toward zero (0 for a damaged value).
std::int32_t WholeMillimetres(float millimetres)
{
    if (!std::isfinite(millimetres) || std::fabs(millimetres) > 1.0e6f)
        return 0;
    return static_cast<std::int32_t>(millimetres);
}

std::vector<std::uint8_t> EncodeJpeg(const QImage& image)
{
    if (image.isNull())
        return {};
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "JPG"))
        return {};
    return { bytes.begin(), bytes.end() };
}

} // namespace

namespace {

// A page picture is shown when its switch is on, its length is above 0 and
// the label holds its bytes, and the bytes decode.
QImage PagePicture(const CLabelModel& label, PageImageIndex index, std::int32_t shown, std::int32_t size)
{
    const auto& bytes = label.PageImages()[index];
    if (shown == 1 && size > 0)
        return DecodeBoundedPicture(bytes);
    return {};
}

// A lace: the picture as wide as the lace, its height following the
// picture's aspect, repeated from the top of the label down to the label's
// height in whole millimetres, the last copy cut there.
void DrawLace(QPainter& painter, const QImage& picture, float leftMm, float widthMm, float labelHeightMm, int dotsPerMm)
{
    if (picture.isNull() || !(widthMm > 0) || !std::isfinite(leftMm) || !std::isfinite(labelHeightMm))
        return;
    const double width = double(widthMm) * dotsPerMm;
    const double tileHeight = width * picture.height() / picture.width();
    const double bottom = std::trunc(std::clamp(labelHeightMm, 0.0f, 10000.0f)) * dotsPerMm;
    if (!(tileHeight >= 1.0))
        return;
    painter.save();
    painter.setClipRect(QRectF(double(leftMm) * dotsPerMm, 0, width, bottom));
    for (double top = 0; top < bottom; top += tileHeight)
        painter.drawImage(QRectF(double(leftMm) * dotsPerMm, top, width, tileHeight), picture);
    painter.restore();
}

} // namespace

void DrawPageBackground(const CLabelModel& label, QPainter& painter, int dotsPerMm)
{
    const PageAttribBlock& page = label.PageAttrib();
    const QImage background
        = PagePicture(label, PAGE_IMAGE_BACKGROUND, page.HaveBackgroundImage, page.BackgroundImageSize);
    if (!background.isNull()) {
        const QRectF area(page.BkImageLeftMargin * dotsPerMm, page.BkImageTopMargin * dotsPerMm,
            (page.LabelSizeWidth - page.BkImageLeftMargin - page.BkImageRightMargin) * dotsPerMm,
            (page.LabelSizeHeight - page.BkImageTopMargin - page.BkImageBottomMargin) * dotsPerMm);
        if (area.isValid())
            painter.drawImage(area, background);
    }
    DrawLace(painter, PagePicture(label, PAGE_IMAGE_LEFT_LACE, page.HaveLeftLace, page.LeftLaceSize),
        page.LeftLaceMargin, page.LeftLaceWidth, page.LabelSizeHeight, dotsPerMm);
    DrawLace(painter, PagePicture(label, PAGE_IMAGE_RIGHT_LACE, page.HaveRightLace, page.RightLaceSize),
        page.PageSizeWidth - page.RightLaceWidth - page.RightLaceMargin, page.RightLaceWidth, page.LabelSizeHeight,
        dotsPerMm);
}

QImage RenderFixedImage(CLabelModel& label, int dotsPerMm)
{
    const PageAttribBlock& page = label.PageAttrib();
    QImage image(FixedImageSize(page, dotsPerMm), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    DrawPageBackground(label, painter, dotsPerMm);
    for (CComponentManager* component : label.Components())
        if (component->Kind() != KIND_RFID && !component->IsPrintVariant())
            QVZ_Print(component->Component(), &painter, float(dotsPerMm), float(dotsPerMm));
    return image;
}

QImage RenderPreview(const std::vector<CLabelModel*>& labels, int dotsPerMm)
{
    std::vector<QImage> images;
    for (CLabelModel* label : labels) {
        if (static_cast<int>(images.size()) == kPreviewMaxLabels)
            break;
        images.push_back(RenderFixedImage(*label, dotsPerMm));
    }
    if (images.empty())
        return {};
    int width = 0;
    int height = 0;
    for (const QImage& image : images) {
        width += image.width();
        height = std::max(height, image.height());
    }
    width += kPreviewGap * static_cast<int>(images.size() - 1);
    QImage preview(width, height, images.front().format());
    preview.fill(Qt::white);
    QPainter painter(&preview);
    int x = 0;
    for (const QImage& image : images) {
        painter.drawImage(x, 0, image);
        x += image.width() + kPreviewGap;
    }
    return preview;
}

std::vector<std::uint8_t> BuildPreviewChunk(const std::vector<CLabelModel*>& labels)
{
    const std::vector<std::uint8_t> jpeg = EncodeJpeg(RenderPreview(labels, 1));
    ByteWriter out;
    out.WriteBytes("JPEG", 4);
    out.WriteU32(static_cast<std::uint32_t>(jpeg.size()));
    const PageAttribBlock& last = labels.back()->PageAttrib();
    out.WriteI32(WholeMillimetres(last.LabelSizeWidth));
    out.WriteI32(WholeMillimetres(last.LabelSizeHeight));
    out.WriteBytes(jpeg.data(), jpeg.size());
    return out.TakeBytes();
}

std::vector<std::uint8_t> BuildBinaryLabelFile(const std::vector<CLabelModel*>& labels)
{
    if (labels.empty())
        return {};
    ByteWriter out;
    out.WriteBytes(BuildPreviewChunk(labels));
    for (CLabelModel* label : labels)
        WriteLabelStream(*label, out);
    return out.TakeBytes();
}

bool WriteBinaryContainer(const std::vector<CLabelModel*>& labels, const QString& path)
{
    if (labels.empty()) {
        Prompts().ShowMessage(Lang_Text(kTextNoLabelToSave));
        return false;
    }
    const std::vector<std::uint8_t> bytes = BuildBinaryLabelFile(labels);
    const QByteArray data(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
    if (!WriteFileAtomically(path, data)) {
        Prompts().ShowMessage(Lang_Text(kTextSaveFailed));
        return false;
    }
    return true;
}

LabelReadOptions ConfiguredReadOptions()
{
    return LabelReadOptions { .printer = ConfiguredPrinterDefaults(), .reconnectDatabases = true };
}

OpenedLabelFile ReadBinaryLabelFile(const std::vector<std::uint8_t>& bytes, const LabelReadOptions& options)
{
    OpenedLabelFile opened;
    ByteReader in(bytes);
    for (;;) {
        auto label = std::make_unique<CLabelModel>();
        const LabelReadResult read = ReadLabelStream(*label, in, options);
        opened.labels.push_back(std::move(label));
        opened.missingDatabases += read.missingDatabase ? 1 : 0;
        opened.failedConnections += read.failedConnections;
        opened.picturesHidden = opened.picturesHidden || read.picturesHidden;
        if (read.damaged)
            opened.damaged = true;
        if (read.result != 1 || read.damaged)
            break;
    }
    return opened;
}

QString LabelFileExtension(const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    const int dot = name.lastIndexOf(u'.');
    return dot < 0 ? QString() : name.mid(dot + 1).toUpper();
}

void ReportUnreadableLabelFile(const QString& path)
{
    Prompts().ShowMessage(Lang_Text(kTextOpenLabelFileFailed).arg(path));
}

void ReportDamagedLabelFile(const QString& path, std::size_t labelsKept)
{
    Prompts().ShowMessage(Lang_Text(kTextLabelFileDamaged).arg(path, QString::number(labelsKept)));
}

std::optional<std::vector<std::uint8_t>> ReadLabelFileBytes(const QString& path)
{
    QByteArray data;
    if (ReadRegularFile(path, kMaxLabelFileSize, &data) != RegularFileRead::Ok)
        return std::nullopt;
    return std::vector<std::uint8_t>(data.begin(), data.end());
}

OpenedLabelFile ParseLabelFile(const QString& path, const LabelReadOptions& options)
{
    OpenedLabelFile opened;
    const QString extension = LabelFileExtension(path);
    if (extension.isNull()) {
        opened.status = LabelFileStatus::NoExtension;
        return opened;
    }
    if (extension != u"PVB" && extension != u"PWB") {
        opened.status = LabelFileStatus::OtherFile;
        return opened;
    }
    const std::optional<std::vector<std::uint8_t>> bytes = ReadLabelFileBytes(path);
    if (!bytes) {
        opened.status = LabelFileStatus::Unreadable;
        return opened;
    }
    opened = ReadBinaryLabelFile(*bytes, options);
    opened.printTemplate = extension == u"PWB";
    return opened;
}

void ReportOpenedLabelFile(const QString& path, const OpenedLabelFile& opened)
{
    switch (opened.status) {
    case LabelFileStatus::NoExtension: Prompts().ShowMessage(Lang_Text(kTextUnknownFile)); return;
    case LabelFileStatus::Unreadable: ReportUnreadableLabelFile(path); return;
    case LabelFileStatus::OtherFile: Cfg_SetLastOpenFile(path); return;
    case LabelFileStatus::Read: break;
    }
    Cfg_SetLastOpenFile(path);
    for (int i = 0; i < opened.missingDatabases; ++i)
        Prompts().ShowMessage(Lang_Text(kTextMissingDatabase));
    if (!opened.failedConnections.isEmpty())
        Prompts().ShowMessage(Lang_Text(kTextConnectionsFailed)
                                  .arg(opened.failedConnections.join(Lang_Text(kTextConnectionNameSeparator))));
    if (opened.picturesHidden)
        Prompts().ShowMessage(Lang_Text(kTextPictureTooLarge));
    if (opened.damaged)
        ReportDamagedLabelFile(path, opened.labels.size());
    else if (opened.labels.empty())
        Prompts().ShowMessage(Lang_Text(kTextNoLabelInFile).arg(path));
}

OpenedLabelFile OpenLabelFile(const QString& path)
{
    OpenedLabelFile opened = ParseLabelFile(path, ConfiguredReadOptions());
    ReportOpenedLabelFile(path, opened);
    return opened;
}

} // namespace pellanor
