// Contents: laying texts out, encoding barcodes and fitting their frames,
// done again only when the content or the record changed; the printer
// commands of printer-drawn barcodes and template variables.
#include "platform/elemiq/elemiq.h"

#include "platform/elemiq/barcode_commands.h"
#include "platform/elemiq/barcode_renderer.h"
#include "platform/elemiq/engine_internal.h"
#include "platform/elemiq/text_commands.h"
#include "platform/elemiq/text_layout.h"

#include <cstring>
#include <utility>

namespace pellanor::elemiq {

namespace {

// Laying out or encoding the content again would change nothing: neither
// content nor record changed since it was last done, and no gesture is
// showing a frame of its own.
bool Settled(const Component& c)
{
    return !c.pending && c.content == c.settledContent && c.settledRecord.Same(c.record);
}

void MarkSettled(Component& c)
{
    c.settledContent = c.content;
    c.settledRecord.Keep(c.record);
}

} // namespace

void Relayout(Component& c)
{
    auto* text = std::get_if<TextAttribBlock>(&c.record);
    if (!text)
        return;
    if (!c.fontCache)
        c.fontCache = std::make_shared<ReferenceFontCache>();
    c.layout = c.fontCache->LaidOut(*text, c.content);
    const QSizeF size = TextFrameSize(c.layout, text->FontSize);
    const CommonHead& head = text->Common;
    Frame frame;
    frame.width = size.width();
    frame.height = size.height();
    frame.cx = head.Left + frame.width / 2;
    frame.cy = head.Top + frame.height / 2;
    frame.angle = head.Angle;
    const double mmPerUnit = EmMillimetres(text->FontSize) / kTextReferencePixels;
    text->AveCharWidth = static_cast<float>(c.layout.averageCharWidth * mmPerUnit);
    text->StandardWidth = text->AveCharWidth;
    CommitFrame(c, frame);
    c.shown = frame;
    c.shownFontSize = text->FontSize;
    c.pending = false;
    MarkSettled(c);
}

void ShowRecord(Component& c)
{
    c.shown = FrameOfRecord(c);
    if (const auto* text = std::get_if<TextAttribBlock>(&c.record))
        c.shownFontSize = text->FontSize;
    c.pending = false;
}

void CommitAndShow(Component& c, const Frame& frame)
{
    CommitFrame(c, frame);
    ShowRecord(c);
}

void FitBarcodeFrame(Component& c)
{
    const auto* record = std::get_if<CodebarAttribBlock>(&c.record);
    if (!record || !c.barcode) {
        ShowRecord(c);
        return;
    }
    const CommonHead& head = record->Common;
    const QSizeF size = BarcodeFrameMm(*record, *c.barcode, head.Height);
    Frame frame = FrameOfRecord(c);
    frame.width = size.width();
    frame.height = size.height();
    frame.cx = head.Left + frame.width / 2;
    frame.cy = head.Top + frame.height / 2;
    CommitAndShow(c, frame);
}

namespace {

// The symbol the engine encoded last and what from. Barcodes made one after
// another mostly start from the same content and settings (every one a
// file's reader makes does): they take it instead of encoding it again.
// Touched under the engine's mutex only; the symbol is shared read-only.
struct LastEncoded {
    QString content;
    ZintSettings zint {};
    EncodeResult result;
    bool held = false;
};

const EncodeResult& EncodedSymbolOf(const CodebarAttribBlock& record, const QString& content)
{
    static LastEncoded last;
    if (!last.held || content != last.content || std::memcmp(&record.Zint, &last.zint, sizeof(ZintSettings)) != 0) {
        last.result = EncodeBarcode(record, content); // reads only the content and the symbology settings
        last.content = content;
        last.zint = record.Zint;
        last.held = true;
    }
    return last.result;
}

} // namespace

void EncodeBarcodeOf(Component& c)
{
    const auto* record = std::get_if<CodebarAttribBlock>(&c.record);
    if (!record)
        return;
    const bool sameInput = c.barcodeEncoded && c.content == c.encodedContent
        && std::memcmp(&record->Zint, &c.encodedZint, sizeof(ZintSettings)) == 0;
    if (!sameInput) {
        const EncodeResult& result = EncodedSymbolOf(*record, c.content);
        c.barcode = result.symbol;
        c.barcodeError = result.error;
        c.barcodeEncoded = true;
        c.encodedContent = c.content;
        c.encodedZint = record->Zint;
        ++c.encodeCount;
    }
    FitBarcodeFrame(c);
    MarkSettled(c);
}

void QVZ_SetContent(ComponentHandle handle, const QString& content)
{
    Edit(handle, [&](Component& c) {
        if (!c.hasContent || (content == c.content && Settled(c)))
            return false;
        c.content = DetachedCopy(content);
        Relayout(c);
        return true;
    });
}

void QVZ_Encode(ComponentHandle handle)
{
    Edit(handle, [](Component& c) {
        // Only texts and barcodes have anything to lay out or encode; a
        // record step that left the content as it was changes nothing either.
        if ((c.kind != KIND_TEXT && c.kind != KIND_CODEBAR) || Settled(c))
            return false;
        if (c.kind == KIND_CODEBAR)
            EncodeBarcodeOf(c);
        else
            Relayout(c);
        return true;
    });
}

std::optional<QString> QVZ_GetContent(ComponentHandle handle)
{
    return Query(handle, std::optional<QString>(), [](const Component& c) {
        return c.hasContent ? std::optional<QString>(DetachedCopy(c.content)) : std::nullopt;
    });
}

QString QVZ_GetEncodeError(ComponentHandle handle)
{
    return Query(handle, QString(), [](const Component& c) {
        if (c.kind != KIND_CODEBAR || c.barcode)
            return QString();
        return c.barcodeEncoded ? DetachedCopy(c.barcodeError) : QStringLiteral("Not encoded");
    });
}

int QVZ_GeneratePrintInstruct(ComponentHandle handle, std::string* command, int mode, const QString& content, float x,
    float y, int rotationDegrees)
{
    if (command)
        command->clear();
    if (!command || (mode != PRINT_JOB && mode != PRINT_TEMPLATE) || !Finite(x) || !Finite(y))
        return INSTRUCT_NOT_SUPPORTED;
    // Work on a copy, so that encoding the printed content runs outside the
    // engine's lock.
    const std::optional<Component> component = Snapshot(handle);
    if (!component)
        return INSTRUCT_NOT_SUPPORTED;
    CommandPlacement placement;
    placement.leftMm = x;
    placement.topMm = y;
    placement.rotationDegrees = rotationDegrees;
    placement.dotsPerMm = component->dotsPerMm;
    if (const auto* text = std::get_if<TextAttribBlock>(&component->record))
        return TextPrinterCommand(*text, static_cast<PrintInstructMode>(mode), content, placement, *command);
    if (component->kind != KIND_CODEBAR)
        return INSTRUCT_NOT_SUPPORTED;
    const auto& record = std::get<CodebarAttribBlock>(component->record);
    const Symbology* symbology = FindSymbology(record.Zint.symbology);
    if (!symbology || symbology->printer == PrinterSymbol::None)
        return INSTRUCT_NOT_SUPPORTED;
    std::shared_ptr<const EncodedSymbol> symbol = component->barcode;
    // The component's symbol serves when it was encoded from the printed
    // content with these settings (a print job usually prints what it shows).
    const bool shownContent = component->barcodeEncoded && content == component->encodedContent
        && std::memcmp(&record.Zint, &component->encodedZint, sizeof(ZintSettings)) == 0;
    if (mode == PRINT_JOB && !shownContent) {
        EncodeResult printed = EncodeBarcode(record, content);
        if (!printed.symbol)
            return INSTRUCT_REFUSED;
        symbol = std::move(printed.symbol);
    }
    if (!symbol)
        return INSTRUCT_REFUSED;
    return BarcodePrinterCommand(record, *symbol, static_cast<PrintInstructMode>(mode), content, placement, *command);
}

std::uint64_t QVZ_GetEncodeCount(ComponentHandle handle)
{
    return Query(handle, std::uint64_t(0), [](const Component& c) { return c.encodeCount; });
}

} // namespace pellanor::elemiq
