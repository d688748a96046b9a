/*
 * Turns a label into a file of printer commands that the printer can store and fill in later. The
 * writer takes the file name from the path, the file builder frames the commands under that name,
 * and the body builder draws the fixed part as one image and adds a command per variable. An
 * unusable page or name travels back up as an empty optional, so nothing is written. The page is
 * shared along the way: the body stores the orientation in it before the header is made from it.
 */
#include "printing/job/print_template.h"

#include "common/app_folder.h"
#include "common/text/code_page.h"
#include "printing/job/print_image.h"
#include "printing/job/print_job.h"

#include <QPainter>

#include <algorithm>
#include <string>

namespace pellanor {

namespace {

QByteArray CodePageBytes(const QString& text)
{
    // The view reads the string's own buffer with an explicit length; the returned array copies
    // the bytes, so it outlives the local string.
    const std::string bytes = WideToAnsiDup(
        std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())));
    return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

} // namespace

QString TemplateVariableText(const TemplateVariable& variable)
{
    switch (variable.variantKind) {
    case 1:
        // Only a direction of 1 or -1 yields a shifted date: -1 with shifts 0, 1 and 0 gives
        // "VD-0/1/0". Other values fall through to the plain date.
        if (variable.shiftDir == 1 || variable.shiftDir == -1) {
            return QStringLiteral("VD%1%2/%3/%4")
                .arg(variable.shiftDir == 1 ? QLatin1Char('+') : QLatin1Char('-'))
                .arg(variable.yearShift)
                .arg(variable.monthShift)
                .arg(variable.dayShift);
        }
        return QStringLiteral("VD");
    case 2: return QStringLiteral("VT");
    default:
        // Order 3, start 2 and length 5 give "V3:2_5"; uncut, the same variable is "V3".
        if (variable.isCutVar)
            return QStringLiteral("V%1:%2_%3").arg(variable.order).arg(variable.startBit).arg(variable.length);
        return QStringLiteral("V%1").arg(variable.order);
    }
}

std::optional<std::vector<QByteArray>> BuildTemplateBody(PrintJobLabel& label, PageAttribBlock& page, int dotsPerMm)
{
    // Widened to 64 bits before multiplying, so an oversized page reaches the limit check below
    // instead of overflowing.
    const std::int64_t width = static_cast<std::int64_t>(TruncToInt(page.PageSizeWidth)) * dotsPerMm;
    const std::int64_t height = static_cast<std::int64_t>(TruncToInt(page.PageSizeHeight)) * dotsPerMm;
    // Must come before the casts to int and the division by dotsPerMm. The resolution is tested by
    // itself because two negative factors would give a positive size.
    if (dotsPerMm <= 0 || width <= 0 || height <= 0 || width > kMaxImageDots || height > kMaxImageDots)
        return std::nullopt;
    const OrientationType type = PrintOrientationType(page);
    page.PrintDir = type;

    QImage fixedPart(static_cast<int>(width), static_cast<int>(height), QImage::Format_RGB32);
    if (fixedPart.isNull())
        return std::nullopt;
    // A new QImage holds uninitialised pixels, and the label draws no background of its own here.
    fixedPart.fill(Qt::white);
    {
        // The inner scope ends the painter before the image is encoded.
        QPainter painter(&fixedPart);
        painter.setBackgroundMode(Qt::TransparentMode);
        PrintDrawRequest request;
        request.dotsPerMm = dotsPerMm;
        request.rectangleMm = QSizeF(page.PageSizeWidth, page.PageSizeHeight);
        request.drawBackground = false;
        request.onlyMeetingRectangle = false;
        // Variables drawn here would be baked into the image as well as printed by their own
        // commands.
        request.leaveOutVariables = true;
        label.DrawForPrint(painter, request);
    }

    std::vector<QByteArray> pieces;
    ImageCommandOptions imageOptions;
    imageOptions.compressed = true;
    imageOptions.lineEndAfterGraph = true;
    pieces.push_back(EncodeImageCommand(fixedPart, type, imageOptions));

    // Taken back from the image's dots, so variables are placed on the same area as the image: 320
    // dots at 8 per mm give 40 mm.
    const QSizeF labelMm(fixedPart.width() / double(dotsPerMm), fixedPart.height() / double(dotsPerMm));
    for (const TemplateVariable& variable : label.TemplateVariables()) {
        const PrinterPlacement at
            = PlaceForPrinter(type, QRectF(variable.leftMm, variable.topMm, variable.widthMm, variable.heightMm),
                variable.angleRadians, labelMm);
        if (variable.useUtf8)
            pieces.emplace_back("CODEPAGE UTF-8\r\n");
        std::optional<QByteArray> command = label.GeneratePrintInstruct(
            variable.component, 1, TemplateVariableText(variable), at.xMm, at.yMm, at.degrees);
        // A variable that yields no command is left out without failing the template.
        if (command && !command->isEmpty())
            pieces.push_back(*command);
    }
    return pieces;
}

std::optional<QByteArray> BuildPrintTemplateFile(const QString& fileName, PrintJobLabel& label, PageAttribBlock& page,
    const PrintSettingsBlock& settings, int dotsPerMm, const QString& cutterFieldText)
{
    // The name goes between the quotes of the DOWNLOAD line: a quote or a
    // control character in it would end the name or the line early and let
    // the rest of the name run as printer commands.
    const bool nameFitsLine = std::none_of(
        fileName.cbegin(), fileName.cend(), [](QChar ch) { return ch == QLatin1Char('"') || ch.unicode() < 0x20; });
    if (!nameFitsLine)
        return std::nullopt;
    std::optional<std::vector<QByteArray>> body = BuildTemplateBody(label, page, dotsPerMm);
    if (!body)
        return std::nullopt;
    QByteArray file = CodePageBytes(QStringLiteral("DOWNLOAD \"%1\"\r\n").arg(fileName));
    file.append(BuildJobHeader(page, dotsPerMm, cutterFieldText));
    for (const QByteArray& piece : *body)
        file.append(piece);
    // A copies value below 1 (an old or damaged record) prints one copy.
    file.append(FormatPrintCommand(std::max(settings.copies, 1), 1));
    file.append("EOP\r\n");
    return file;
}

QString PrintTemplatePath(const QString& labelPath)
{
    // The dot itself is kept: "box.v2.lbl" becomes "box.v2.FRM", while "box" becomes "boxFRM".
    const qsizetype dot = labelPath.lastIndexOf(QLatin1Char('.'));
    return (dot < 0 ? labelPath : labelPath.left(dot + 1)) + QStringLiteral("FRM");
}

TemplateWriteResult WritePrintTemplateFile(const QString& path, PrintJobLabel& label, PageAttribBlock& page,
    const PrintSettingsBlock& settings, int dotsPerMm, const QString& cutterFieldText)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return TemplateWriteResult::NoFolder;
    const std::optional<QByteArray> file
        = BuildPrintTemplateFile(path.mid(slash + 1), label, page, settings, dotsPerMm, cutterFieldText);
    if (!file || !WriteFileAtomically(path, *file))
        return TemplateWriteResult::Failed;
    // Reached only after a successful write, so a failed attempt can be repeated with the same
    // record data.
    label.AdvanceRecords();
    return TemplateWriteResult::Written;
}

} // namespace pellanor
