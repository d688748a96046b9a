/*
 * Turns a list of labels into the bytes of a binary label file and such bytes back into labels.
 * Saving builds the preview chunk and the label streams in memory, then writes them in one atomic
 * step. Opening goes through ParseLabelFile, ReportOpenedLabelFile and RecordOpenedLabelFile in
 * that order, with one OpenedLabelFile carrying labels, status and problems between them. Parsing
 * shows no message itself, so what the user should hear must be put into that struct for the
 * report step.
 */
#include "model/label_file.h"

#include "common/app_folder.h"
#include "common/io/regular_file.h"
#include "config/config_store.h"
#include "model/label_drawing.h"
#include "model/label_limits.h"
#include "model/label_stream.h"
#include "model/ui_prompts.h"
#include "platform/vocabra/vocabra.h"

#include <QBuffer>
#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace pellanor {

using namespace elemiq;

namespace {

// 512 MiB, or 536,870,912 bytes; ReadLabelFileBytes passes it as the limit, since the file is held
// in memory while it is parsed.
constexpr qint64 kMaxLabelFileSize = qint64(512) << 20;

// Whole millimetres, truncated toward zero (0 for a damaged value).
std::int32_t WholeMillimetres(float millimetres)
{
    // Tested before the cast, because converting NaN or a float outside the int32 range is
    // undefined. 100.7 gives 100 and -3.9 gives -3.
    if (!std::isfinite(millimetres) || std::fabs(millimetres) > 1.0e6f)
        return 0;
    return static_cast<std::int32_t>(millimetres);
}

// Gives no bytes for a null image or a failed encoding. BuildPreviewChunk then writes a chunk of
// length 0, so a missing picture does not stop the save.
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

// A binary label file starts with its preview chunk or, without one, with
// its first label's page record.
bool HasLabelFileHeader(const std::vector<std::uint8_t>& bytes)
{
    // The size test comes first so that the comparison cannot run past the end of a short file.
    if (bytes.size() >= 4 && std::equal(bytes.begin(), bytes.begin() + 4, "JPEG"))
        return true;
    ByteReader in(bytes);
    std::uint32_t tag = 0;
    return in.ReadU32(tag) && tag == TAG_PAGE;
}

} // namespace

// Works in two passes: the sizes of at most kPreviewMaxLabels labels are measured first, as the
// image must have its full size before the first label is drawn.
QImage RenderPreview(const std::vector<CLabelModel*>& labels, int dotsPerMm)
{
    std::vector<QSize> sizes;
    for (CLabelModel* label : labels) {
        if (static_cast<int>(sizes.size()) == kPreviewMaxLabels)
            break;
        sizes.push_back(FixedImageSize(label->PageAttrib(), dotsPerMm));
    }
    if (sizes.empty())
        return {};
    int width = 0;
    int height = 0;
    for (const QSize size : sizes) {
        width += size.width();
        height = std::max(height, size.height());
    }
    // n labels have n - 1 gaps; the empty case has returned above, so the subtraction cannot wrap.
    // Widths of 60, 40 and 50 pixels give 150 + 2 * 10 = 170.
    width += kPreviewGap * static_cast<int>(sizes.size() - 1);
    QImage preview(width, height, QImage::Format_RGB32);
    if (preview.isNull())
        return {};
    // A new QImage holds undefined pixels, and DrawFixedImage expects white. The fill also covers
    // the gaps and the space under lower labels.
    preview.fill(Qt::white);
    // Each label is drawn straight into its place: no image of its own to
    // fill and copy.
    int x = 0;
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        // This QImage owns no pixels: it is a window into preview's memory, which must outlive it.
        // The offset is x * 4 as RGB32 has four bytes per pixel, and the stride is that of the
        // whole preview, so that each row lands below the one before.
        QImage place(preview.bits() + static_cast<qsizetype>(x) * 4, sizes[i].width(), sizes[i].height(),
            preview.bytesPerLine(), QImage::Format_RGB32);
        DrawFixedImage(*labels[i], place, dotsPerMm);
        x += sizes[i].width() + kPreviewGap;
    }
    return preview;
}

// The list must not be empty, since the last label is read through back(); BuildBinaryLabelFile
// returns before calling it without labels.
std::vector<std::uint8_t> BuildPreviewChunk(const std::vector<CLabelModel*>& labels)
{
    const std::vector<std::uint8_t> jpeg = EncodeJpeg(RenderPreview(labels, 1));
    ByteWriter out;
    out.WriteBytes("JPEG", 4);
    // The length counts the JPEG bytes alone, not the two sizes written between it and them.
    out.WriteU32(static_cast<std::uint32_t>(jpeg.size()));
    const PageAttribBlock& last = labels.back()->PageAttrib();
    out.WriteI32(WholeMillimetres(last.LabelSizeWidth));
    out.WriteI32(WholeMillimetres(last.LabelSizeHeight));
    out.WriteBytes(jpeg.data(), jpeg.size());
    return out.TakeBytes();
}

// The label streams follow the preview in list order, and reading gives them back in that order.
// Without labels the result is empty, with no preview chunk either.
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

// The complete file is built before the disk is touched. On false the user has already been told
// why, so a caller need not show a message of its own.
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

// Reads labels until a stream's result is something other than 1 or the stream is damaged. One
// budget serves the whole loop, so the bounds on components, sources and pictures hold for the
// file and not for each label.
OpenedLabelFile ReadBinaryLabelFile(const std::vector<std::uint8_t>& bytes, const LabelReadOptions& options)
{
    OpenedLabelFile opened;
    ByteReader in(bytes);
    LabelFileBudget budget;
    for (;;) {
        auto label = std::make_unique<CLabelModel>();
        const LabelReadResult read = ReadLabelStream(*label, in, options, &budget);
        // Kept before the result is looked at, so a label that broke is still the last in the
        // list. WholeLabelCount relies on this.
        opened.labels.push_back(std::move(label));
        opened.missingDatabases += read.missingDatabase ? 1 : 0;
        opened.failedConnections += read.failedConnections;
        opened.unreadConnections += read.unreadConnections;
        opened.picturesHidden = opened.picturesHidden || read.picturesHidden;
        opened.loopsBroken = opened.loopsBroken || read.loopsBroken;
        if (read.damaged)
            opened.damaged = true;
        if (read.result != 1 || read.damaged)
            break;
    }
    return opened;
}

std::size_t WholeLabelCount(const OpenedLabelFile& opened)
{
    const std::size_t count = opened.labels.size();
    // With three labels and damage, the third is the broken one and 2 is returned. The test for an
    // empty list keeps the unsigned subtraction from wrapping.
    return opened.damaged && count > 0 ? count - 1 : count;
}

QString LabelFileExtension(const QString& path)
{
    // Taken from the file name alone, so a dot in a folder's name is not mistaken for an
    // extension: "a.b/label" gives a null string, "a.b/label.pvb" gives "PVB".
    const QString name = QFileInfo(path).fileName();
    const int dot = name.lastIndexOf(u'.');
    return dot < 0 ? QString() : name.mid(dot + 1).toUpper();
}

void ReportUnreadableLabelFile(const QString& path)
{
    Prompts().ShowMessage(Lang_Text(kTextOpenLabelFileFailed).arg(path));
}

// Gathers the RFID contents of all the labels first, so that one question covers them together.
// WriteBinaryContainer does not ask it itself.
bool AcceptRfidNotSaved(const std::vector<CLabelModel*>& labels)
{
    QStringList contents;
    for (const CLabelModel* label : labels)
        for (CComponentManager* component : label->Components())
            if (component->Kind() == KIND_RFID) {
                QString content;
                component->GetContent(content);
                contents.append(content);
            }
    if (contents.isEmpty())
        return true;
    const QString names = contents.join(Lang_Text(kTextConnectionNameSeparator));
    return Prompts().AskYesNo(Lang_Text(kTextRfidNotSaved).arg(names), QStringLiteral("Pellanor"));
}

void ReportDamagedLabelFile(const QString& path)
{
    Prompts().ShowMessage(Lang_Text(kTextLabelFileDamaged).arg(path));
}

std::optional<std::vector<std::uint8_t>> ReadLabelFileBytes(const QString& path)
{
    QByteArray data;
    if (ReadRegularFile(path, kMaxLabelFileSize, &data) != RegularFileRead::Ok)
        return std::nullopt;
    return std::vector<std::uint8_t>(data.begin(), data.end());
}

// The checks run from cheap to costly: extension, then reading the bytes, then their header, then
// the labels. A name with another extension is turned away without touching the disk.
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
    if (!HasLabelFileHeader(*bytes)) {
        opened.status = LabelFileStatus::NotLabelFile;
        return opened;
    }
    opened = ReadBinaryLabelFile(*bytes, options);
    // Set after the assignment above, which replaces the whole struct and would reset it.
    opened.printTemplate = extension == u"PWB";
    return opened;
}

void RecordOpenedLabelFile(const QString& path, const OpenedLabelFile& opened)
{
    // A damaged file or one without labels is not opened, so the next start
    // does not try it again.
    const bool opens = opened.status == LabelFileStatus::Read && !opened.damaged && !opened.labels.empty();
    // OtherFile says only that the extension is not one read here, so its path is recorded without
    // the file having been looked at.
    if (opens || opened.status == LabelFileStatus::OtherFile)
        Cfg_SetLastOpenFile(path);
}

// A status other than Read ends with at most one message. For a file that was read, the problems
// met on the way come first and the outcome of the whole file last.
void ReportOpenedLabelFile(const QString& path, const OpenedLabelFile& opened)
{
    switch (opened.status) {
    case LabelFileStatus::NoExtension: Prompts().ShowMessage(Lang_Text(kTextUnknownFile)); return;
    case LabelFileStatus::Unreadable: ReportUnreadableLabelFile(path); return;
    case LabelFileStatus::NotLabelFile: Prompts().ShowMessage(Lang_Text(kTextNotLabelFile).arg(path)); return;
    case LabelFileStatus::OtherFile: return;
    case LabelFileStatus::Read: break;
    }
    // One message for each label concerned, unlike the problems below, which are gathered into one
    // message each.
    for (int i = 0; i < opened.missingDatabases; ++i)
        Prompts().ShowMessage(Lang_Text(kTextMissingDatabase));
    if (!opened.failedConnections.isEmpty()) {
        // One line each for the first ones, so that the message fits the
        // screen however many failed.
        QStringList lines = opened.failedConnections.mid(0, kListedConnections);
        // With 13 failed connections, ten are listed and an eleventh line counts the other 3.
        if (opened.failedConnections.size() > kListedConnections)
            lines.append(Lang_Text(kTextAndMore).arg(opened.failedConnections.size() - kListedConnections));
        Prompts().ShowMessage(Lang_Text(kTextConnectionsFailed).arg(lines.join(u'\n')));
    }
    if (!opened.unreadConnections.isEmpty())
        Prompts().ShowMessage(Lang_Text(kTextConnectionsNotRead)
                                  .arg(opened.unreadConnections.join(Lang_Text(kTextConnectionNameSeparator))));
    if (opened.picturesHidden)
        Prompts().ShowMessage(Lang_Text(kTextPictureTooLarge));
    if (opened.loopsBroken)
        Prompts().ShowMessage(Lang_Text(kTextContentLoopBroken));
    // Damage is judged by the labels read whole: three labels with the last one broken give 2 and
    // the text with a number. A single broken label gives 0, and the file is reported as not
    // opened.
    const std::size_t whole = WholeLabelCount(opened);
    if (opened.damaged && whole == 0)
        ReportDamagedLabelFile(path);
    else if (opened.damaged && whole == 1)
        Prompts().ShowMessage(Lang_Text(kTextDamagedFirstLabelOpened).arg(path));
    else if (opened.damaged)
        Prompts().ShowMessage(Lang_Text(kTextDamagedFirstLabelsOpened).arg(path, QString::number(whole)));
    else if (opened.labels.empty())
        Prompts().ShowMessage(Lang_Text(kTextNoLabelInFile).arg(path));
}

// The labels are returned whatever was reported, so a caller must look at status and damaged
// before using them; the last label of a damaged file is the broken one.
OpenedLabelFile OpenLabelFile(const QString& path)
{
    OpenedLabelFile opened = ParseLabelFile(path, ConfiguredReadOptions());
    ReportOpenedLabelFile(path, opened);
    RecordOpenedLabelFile(path, opened);
    return opened;
}

} // namespace pellanor
