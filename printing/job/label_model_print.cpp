/*
 * Presents a label model to a print job as pixels, as lists of barcodes and variables, and as
 * printer commands. For each image RenderForPrint asks SplitForBase which components can be kept
 * between records, redraws the base in m_base only when BaseMatches finds a difference, and paints
 * the remaining components on a copy of it. DrawForPrint keeps nothing and paints straight
 * through; both pick components with Drawn, so the same request leaves out the same ones.
 * AdvanceRecords changes the contents in place, and the engine's revision numbers then tell
 * whether the base still holds. The free functions at the end save the label and write its print
 * template through the same class.
 */
#include "printing/job/label_model_print.h"

#include "common/text/wide_field.h"
#include "model/label_drawing.h"
#include "model/label_file.h"
#include "model/label_stream.h"
#include "model/ui_prompts.h"
#include "platform/rowvane/record_cursor.h"
#include "platform/rowvane/rowvane.h"
#include "platform/vocabra/vocabra.h"

#include <QFileInfo>

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>
#include <memory>

namespace pellanor {

using namespace elemiq;

namespace {

// The component's bounds meet the rectangle (0, 0)-(width, height); edges count.
bool MeetsRectangle(ComponentHandle component, QSizeF rectangleMm)
{
    // Compared by hand because QRectF::intersects refuses rectangles without width or height and
    // ones that only touch, and a thin line at the edge must still count. On a label 100 mm wide,
    // bounds starting at exactly 100.0 meet it.
    const QRectF bounds = QVZ_GetCrisisRectMm(component);
    return bounds.left() <= rectangleMm.width() && bounds.right() >= 0.0 && bounds.top() <= rectangleMm.height()
        && bounds.bottom() >= 0.0;
}

// The engine's frame of a text or barcode: position, size and angle as drawn.
CommonHead EngineFrame(const CComponentManager& component)
{
    if (component.Kind() == KIND_TEXT) {
        auto record = std::make_unique<TextAttribBlock>();
        if (QVZ_GetTextAttrib(component.Component(), record.get()))
            return record->Common;
    } else if (component.Kind() == KIND_CODEBAR) {
        auto record = std::make_unique<CodebarAttribBlock>();
        if (QVZ_GetCodebarAttrib(component.Component(), record.get()))
            return record->Common;
    }
    // Reached for the other kinds and when the engine gives no record. Only position and angle are
    // known then; the size stays as the braces initialised it.
    CommonHead head {};
    head.Left = component.GetLeft();
    head.Top = component.GetTop();
    head.Angle = component.GetAngle();
    return head;
}

// Fills the unturned frame of a barcode or template variable.
template <typename PrintItem>
void SetFrameFromEngine(PrintItem& item, const CComponentManager& component)
{
    // Serves PrintBarcode and TemplateVariable alike, which need only share these five field
    // names.
    const CommonHead frame = EngineFrame(component);
    item.leftMm = frame.Left;
    item.topMm = frame.Top;
    item.widthMm = frame.Width;
    item.heightMm = frame.Height;
    item.angleRadians = frame.Angle;
}

bool Contains(const std::vector<int>& list, int value)
{
    return std::find(list.begin(), list.end(), value) != list.end();
}

// A text or barcode keeps its content from record to record when every
// source of it is fixed text; the other kinds have no content.
bool ContentCannotChange(const CComponentManager& component)
{
    // The other kinds can go into the base; an edit to one of them is caught by its revision
    // number in BaseMatches, not here.
    if (component.Kind() != KIND_TEXT && component.Kind() != KIND_CODEBAR)
        return true;
    // A component without any source counts as fixed too, since all_of is true for an empty list.
    const DataSourceList& sources = component.DataSources();
    return std::all_of(
        sources.begin(), sources.end(), [](const DataSource& source) { return source.Kind() == DSKIND_SCREEN; });
}

// Every pixel the component may set when printed at dotsPerMm (the engine's
// drawing extent, which holds its frame, glyphs, readable line and pens),
// with a dot to spare on each side.
QRect PrintArea(ComponentHandle component, int dotsPerMm)
{
    // With both areas widened, two components count as apart only when at least two free pixels
    // lie between them: one ending at pixel 10 and one starting at 13 become 11 and 12 and do not
    // meet, while a start at 12 would.
    const float dpm = static_cast<float>(dotsPerMm);
    return QVZ_GetDrawExtent(component, dpm, dpm).pixels.adjusted(-1, -1, 1, 1);
}

// Compared with the whole 32-bit pixel, top byte included, so it must be the same value the base
// is filled with; otherwise untouched paper would count as ink.
constexpr QRgb kWhite = 0xFFFFFFFFu;
// White gaps shorter than this many pixels are copied along with the pixels
// around them rather than starting a new span.
constexpr int kJoinedGap = 16;

// Spans come row by row, left to right, without overlap. In a row 40 wide with ink at 5, 6 and 20,
// the first span starts at 5; the 13 white pixels after 6 are fewer than kJoinedGap, so 20 joins
// it and end becomes 21. The scan stops at 37, giving left 5 and width 16.
std::vector<PrintBaseImage::Span> InkedSpans(const QImage& image)
{
    std::vector<PrintBaseImage::Span> spans;
    const int width = image.width();
    for (int row = 0; row < image.height(); ++row) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(row));
        int x = 0;
        while (x < width) {
            while (x < width && line[x] == kWhite)
                ++x;
            if (x == width)
                break;
            const int left = x;
            int end = x; // past the last pixel that is not white
            // x runs ahead of end by the length of the current white gap. Ink after 15 white
            // pixels still extends the span; after 16 the loop has ended and the outer loop opens
            // a new one. The trailing white is never part of the width.
            while (x < width && x - end < kJoinedGap) {
                if (line[x] != kWhite)
                    end = x + 1;
                ++x;
            }
            spans.push_back({ row, left, end - left });
        }
    }
    return spans;
}

// A white image with the base's pixels that are not white copied in: the
// base's pixels, each label an image of its own.
QImage CopyOfBase(const PrintBaseImage& base)
{
    QImage image(base.image.size(), QImage::Format_RGB32);
    if (image.isNull())
        return image;
    image.fill(kWhite);
    // Taken once, before the loop, since each call of bits() checks whether the image must be
    // detached. The base is read through constScanLine, which never detaches it from images
    // already handed out.
    uchar* const bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    for (const PrintBaseImage::Span& span : base.inked)
        std::memcpy(reinterpret_cast<QRgb*>(bits + span.row * stride) + span.left,
            reinterpret_cast<const QRgb*>(base.image.constScanLine(span.row)) + span.left,
            sizeof(QRgb) * std::size_t(span.width));
    return image;
}

} // namespace

void LabelModelPrintLabel::DrawForPrint(QPainter& painter, const PrintDrawRequest& request)
{
    if (request.drawBackground)
        DrawPageBackground(m_label, painter, request.dotsPerMm);
    // List order is drawing order: a later component covers an earlier one.
    for (int index = 0; index < m_label.ComponentCount(); ++index)
        if (Drawn(index, request))
            Print(painter, index, request.dotsPerMm);
}

QImage LabelModelPrintLabel::RenderForPrint(QSize size, const PrintDrawRequest& request)
{
    // Worked out afresh for every image, because a variable text may have grown over a fixed
    // component since the last record. The list of base components then differs and BaseMatches
    // asks for a new base.
    const BaseSplit split = SplitForBase(request);
    // The base would be plain white here, so nothing is gained by keeping one, and the one held is
    // left as it is.
    if (split.base.empty() && !request.drawBackground)
        return PrintJobLabel::RenderForPrint(size, request);
    PrintBaseImage& base = *m_base;
    if (!BaseMatches(size, request, split.base)) {
        // A new image rather than a repaint of the old one: images returned earlier share the old
        // pixels and keep them.
        base.image = QImage(size, QImage::Format_RGB32);
        // The fields below still describe the earlier base, but BaseMatches tests for a null image
        // first, so the next call draws again.
        if (base.image.isNull())
            return base.image;
        base.image.fill(kWhite);
        QPainter painter(&base.image);
        painter.setBackgroundMode(Qt::TransparentMode);
        if (request.drawBackground)
            DrawPageBackground(m_label, painter, request.dotsPerMm);
        for (int index : split.base)
            Print(painter, index, request.dotsPerMm);
        // Drawing must be finished before InkedSpans reads the pixels; ink missing from the spans
        // would be missing from each copy.
        painter.end();
        base.inked = InkedSpans(base.image);
        // From here on the base records what it was drawn from. BaseMatches compares these fields,
        // so anything new that affects the base's pixels has to be stored here and tested there.
        base.dotsPerMm = request.dotsPerMm;
        base.withBackground = request.drawBackground;
        base.components = split.base;
        // One revision per entry of components, in the same order; BaseMatches relies on the equal
        // length.
        base.revisions.clear();
        for (int index : split.base)
            base.revisions.push_back(QVZ_GetRevision(m_label.Component(index)->Component()));
        base.page = m_label.PageAttrib();
        base.pictures = request.drawBackground ? m_label.PageImages() : PageImageList {};
    }
    // Shares its pixels with the base until one of the two is written to, so no copy is made when
    // every component is fixed.
    if (split.eachLabel.empty())
        return base.image;
    QImage image = CopyOfBase(base);
    QPainter painter(&image);
    painter.setBackgroundMode(Qt::TransparentMode);
    for (int index : split.eachLabel)
        Print(painter, index, request.dotsPerMm);
    return image;
}

bool LabelModelPrintLabel::Drawn(int index, const PrintDrawRequest& request) const
{
    const CComponentManager* component = m_label.Component(index);
    if (component->Kind() == KIND_RFID)
        return false;
    if (request.leaveOutVariables && component->IsPrintVariant())
        return false;
    // A barcode the printer draws by its own command would otherwise appear twice; those listed in
    // drawnIntoImage are wanted as pixels after all.
    if (request.leaveOutPrinterDrawn && component->Kind() == KIND_CODEBAR && component->IsPrintAsInstruct()
        && !Contains(request.drawnIntoImage, index))
        return false;
    return !request.onlyMeetingRectangle || MeetsRectangle(component->Component(), request.rectangleMm);
}

void LabelModelPrintLabel::Print(QPainter& painter, int index, int dotsPerMm) const
{
    const float dpm = static_cast<float>(dotsPerMm);
    QVZ_Print(m_label.Component(index)->Component(), &painter, dpm, dpm);
}

LabelModelPrintLabel::BaseSplit LabelModelPrintLabel::SplitForBase(const PrintDrawRequest& request) const
{
    // Example: 0 is fixed, 1 variable, 2 fixed and clear of 1, 3 fixed across 1, 4 fixed across 3
    // only. The base gets 0 and 2. Component 3 must be drawn after 1, and 4 after 3, so eachLabel
    // becomes 1, 3, 4.
    BaseSplit split;
    // Where the components drawn for each label may set pixels, found only
    // once a fixed component comes after them: a fixed component that meets
    // none of them can be drawn before them.
    std::vector<QRect> eachLabelAreas;
    for (int index = 0; index < m_label.ComponentCount(); ++index) {
        if (!Drawn(index, request))
            continue;
        const CComponentManager& component = *m_label.Component(index);
        if (!ContentCannotChange(component)) {
            split.eachLabel.push_back(index);
            continue;
        }
        if (split.eachLabel.empty()) {
            split.base.push_back(index);
            continue;
        }
        // Entry i of eachLabelAreas belongs to entry i of eachLabel. The loop measures only those
        // added since the last fixed component, so a label whose variables all come last measures
        // none.
        for (std::size_t below = eachLabelAreas.size(); below < split.eachLabel.size(); ++below)
            eachLabelAreas.push_back(
                PrintArea(m_label.Component(split.eachLabel[below])->Component(), request.dotsPerMm));
        const QRect area = PrintArea(component.Component(), request.dotsPerMm);
        if (std::none_of(eachLabelAreas.begin(), eachLabelAreas.end(),
                [&area](const QRect& below) { return below.intersects(area); })) {
            split.base.push_back(index);
        } else {
            split.eachLabel.push_back(index);
            // A fixed component drawn for each label blocks later ones just as a variable does.
            // The loop above has levelled both lists, so this push keeps them in step.
            eachLabelAreas.push_back(area);
        }
    }
    return split;
}

bool LabelModelPrintLabel::BaseMatches(
    QSize size, const PrintDrawRequest& request, const std::vector<int>& components) const
{
    const PrintBaseImage& base = *m_base;
    // The null test comes first and covers a base never drawn. Equal component lists also
    // guarantee that revisions has an entry for each index read below.
    if (base.image.isNull() || base.image.size() != size || base.dotsPerMm != request.dotsPerMm
        || base.withBackground != request.drawBackground || base.components != components)
        return false;
    // Page and pictures reach the image only through the background, so without it their changes
    // do not matter. The byte comparison may also see differences in padding, which cost no more
    // than a redraw.
    if (request.drawBackground
        && (std::memcmp(&base.page, &m_label.PageAttrib(), sizeof base.page) != 0
            || base.pictures != m_label.PageImages()))
        return false;
    for (std::size_t i = 0; i < components.size(); ++i)
        if (base.revisions[i] != QVZ_GetRevision(m_label.Component(components[i])->Component()))
            return false;
    return true;
}

std::vector<PrintBarcode> LabelModelPrintLabel::Barcodes()
{
    std::vector<PrintBarcode> barcodes;
    for (int index = 0; index < m_label.ComponentCount(); ++index) {
        const CComponentManager* component = m_label.Component(index);
        if (component->Kind() != KIND_CODEBAR)
            continue;
        PrintBarcode barcode;
        // The position in the label's list, the same number that GeneratePrintInstruct takes and
        // drawnIntoImage holds.
        barcode.component = index;
        component->GetContent(barcode.content);
        barcode.printAsInstruct = component->IsPrintAsInstruct() != 0;
        SetFrameFromEngine(barcode, *component);
        barcodes.push_back(barcode);
    }
    return barcodes;
}

QString LabelModelPrintLabel::PrintRefusal()
{
    for (const CComponentManager* component : m_label.Components()) {
        if (component->Kind() != KIND_CODEBAR)
            continue;
        // An empty barcode is left blank on the label; only a content the
        // barcode cannot carry stops the print.
        QString content;
        component->GetContent(content);
        if (content.isEmpty())
            continue;
        // An empty text means the content can be encoded. The first barcode with an error ends the
        // search; an empty result of the whole method lets the print go on.
        const QString error = QVZ_GetEncodeError(component->Component());
        if (!error.isEmpty())
            return component->GetName() + QStringLiteral(": ") + error;
    }
    return {};
}

std::vector<TemplateVariable> LabelModelPrintLabel::TemplateVariables()
{
    // Components of any kind may be variables, and they are listed in drawing order; their own
    // order number is only passed on.
    std::vector<TemplateVariable> variables;
    for (int index = 0; index < m_label.ComponentCount(); ++index) {
        const CComponentManager* component = m_label.Component(index);
        if (!component->IsPrintVariant())
            continue;
        TemplateVariable variable;
        variable.component = index;
        variable.variantKind = component->GetPrintVariantKind();
        variable.shiftDir = component->GetDtVariantShiftDir();
        variable.yearShift = component->GetDtVariantYearShift();
        variable.monthShift = component->GetDtVariantMonthShift();
        variable.dayShift = component->GetDtVariantDayShift();
        variable.order = component->GetVariantOrder();
        variable.isCutVar = component->IsCutVar() != 0;
        variable.startBit = component->GetVarStartBit();
        variable.length = component->GetVarLength();
        variable.useUtf8 = component->GetVariantUseUtf8() != 0;
        SetFrameFromEngine(variable, *component);
        variables.push_back(variable);
    }
    return variables;
}

std::optional<QByteArray> LabelModelPrintLabel::GeneratePrintInstruct(
    int component, int mode, const QString& text, float xMm, float yMm, int rotationDegrees)
{
    // An index outside the list gives the same empty result as a component without a command, so
    // callers have one case to handle.
    if (component < 0 || component >= m_label.ComponentCount())
        return std::nullopt;
    std::optional<std::string> command
        = m_label.Component(component)->GeneratePrintInstruct(mode, text, xMm, yMm, rotationDegrees);
    if (!command)
        return std::nullopt;
    // Copied by length, so zero bytes inside a command survive.
    return QByteArray::fromStdString(*command);
}

void LabelModelPrintLabel::AdvanceRecords()
{
    // The records must move first: contents evaluated before the step would still show the old
    // record.
    m_label.AdvanceRecords();
    m_label.RefreshContents();
}

QString CutterFieldText(const CLabelModel& label)
{
    QString text;
    for (const DbConnectionRecord& connection : label.Connections()) {
        // Fresh and zeroed for each connection, so nothing of one connection's value is left over
        // for the next.
        std::array<char16_t, 1024> value {};
        const std::u16string field = ReadWideFieldU16(connection.DbField, std::size(connection.DbField));
        Ado_GetFieldValue(connection.AdoHandle, field.c_str(), value.data(), value.size());
        // Without a record or such a field the read failed: the text stays.
        if (std::u16string_view(value.data()) != rowvane::kNoValue)
            text = QString::fromUtf16(value.data());
    }
    return text;
}

QString SingleLabelExtension(bool printTemplate)
{
    return printTemplate ? QStringLiteral(".PWB") : QStringLiteral(".PVB");
}

SingleLabelSave SaveSingleLabel(CLabelModel& label, bool saveAs, const QString& chosenPath, bool printTemplate)
{
    QString path = label.FilePath();
    if (path.isEmpty() || saveAs) {
        if (chosenPath.isEmpty())
            return SingleLabelSave::Cancelled;
        path = chosenPath;
        // For a template "label" becomes "label.PWB" and "label.pwb" stays, but "label.PVB"
        // becomes "label.PVB.PWB".
        const QString extension = SingleLabelExtension(printTemplate);
        if (!path.contains(extension, Qt::CaseInsensitive))
            path += extension;
        // Asked only for a path chosen just now, and after the extension is added, so the question
        // names the file really written. The label's own file is overwritten without asking.
        if (QFileInfo::exists(path)
            && !Prompts().AskYesNo(Lang_Text(kTextReplaceQuestion).arg(path), Lang_Text(kTextReplaceCaption)))
            return SingleLabelSave::Cancelled;
    }
    SaveLabelFile(label, path); // a failed write has said so
    label.SetFilePath(path);
    return SingleLabelSave::Saved;
}

TemplateWriteResult GeneratePrintTemplate(CLabelModel& label, const QString& chosenPath, bool printTemplate)
{
    SaveSingleLabel(label, false, chosenPath, printTemplate);
    LabelModelPrintLabel printLabel(label);
    // A copy, since the template writer may change it; the label takes it back below, even when
    // the write failed.
    PageAttribBlock page = label.PageAttrib();
    // The connections are read for the cutter text only in this one cutter mode; in the others the
    // writer gets an empty string.
    const TemplateWriteResult result = WritePrintTemplateFile(PrintTemplatePath(label.FilePath()), printLabel, page,
        label.PrintSettings(), label.DotsPerMm(), page.CutterMode == 3 ? CutterFieldText(label) : QString());
    label.SetPageAttrib(page); // with the orientation type the template was made for
    if (result == TemplateWriteResult::Failed)
        Prompts().ShowMessage(Lang_Text(kTextTemplateWriteFailed));
    return result;
}

} // namespace pellanor
