// Fonts of texts and of a barcode's human-readable line.
#include "platform/elemiq/elemiq.h"

#include "common/text/wide_field.h"
#include "platform/elemiq/engine_internal.h"
#include "platform/elemiq/text_layout.h"

#include <cstring>

namespace pellanor::elemiq {

// The three fields are set together so they agree: 10.5 points puts 10.5 in FontSize and 11 in
// both heights. Nothing is measured here, so callers lay the text out afterwards.
void SetTextFontSize(TextAttribBlock& text, double points)
{
    points = std::clamp(points, kMinFontPoints, kMaxFontPoints);
    text.FontSize = static_cast<float>(points);
    text.LogFont.lfHeight = static_cast<std::int32_t>(std::lround(points));
    text.FontHeight = text.LogFont.lfHeight;
}

namespace {

// Applies a change to the font of a text (laid out again) or a barcode's
// human-readable line.
template <typename Fn>
void EditFont(ComponentHandle handle, Fn&& fn)
{
    Edit(handle, [&](Component& c) {
        if (auto* text = std::get_if<TextAttribBlock>(&c.record)) {
            fn(text->LogFont);
            Relayout(c);
        } else if (auto* codebar = std::get_if<CodebarAttribBlock>(&c.record)) {
            // The content has not changed, so the frame is fitted to the symbol already there
            // without encoding again.
            fn(codebar->LogFont);
            FitBarcodeFrame(c);
        }
    });
}

} // namespace

LOGFONTW QVZ_GetLogFont(ComponentHandle handle)
{
    LOGFONTW none;
    // This zeroed record is the answer for a handle that is not alive and for a kind that has no
    // font.
    std::memset(&none, 0, sizeof none);
    return Query(handle, none, [&](const Component& c) {
        if (const auto* text = std::get_if<TextAttribBlock>(&c.record))
            return text->LogFont;
        if (const auto* codebar = std::get_if<CodebarAttribBlock>(&c.record))
            return codebar->LogFont;
        return none;
    });
}

void QVZ_SetFontName(
    ComponentHandle handle, const QString& face, const QString& printerFontFile, int bitmapFont, int heightDots)
{
    Edit(handle, [&](Component& c) {
        if (auto* text = std::get_if<TextAttribBlock>(&c.record)) {
            WriteWideField(text->LogFont.lfFaceName, face);
            text->IsBitmapFont = bitmapFont ? 1 : 0;
            // Going back to an ordinary font drops the printer's font file, so an old one does not
            // stay with the text.
            c.printerFontFile = bitmapFont ? DetachedCopy(printerFontFile) : QString();
            // Without a positive height only the face changes; the earlier dots, bitmap font name
            // and size stay. With one, dots become millimetres and then points: 24 dots at 8 per
            // millimetre are 3 mm, divided by the em of one point.
            if (bitmapFont && heightDots > 0) {
                text->BitmapDots = heightDots;
                WriteWideField(text->BitmapFontName, face);
                // Shown at the height it prints with.
                SetTextFontSize(*text, heightDots / static_cast<double>(c.dotsPerMm) / EmMillimetres(1.0));
            }
            Relayout(c);
        } else if (auto* codebar = std::get_if<CodebarAttribBlock>(&c.record)) {
            // A barcode keeps the face in two fields, written together; bitmapFont and heightDots
            // have no effect on it.
            WriteWideField(codebar->LogFont.lfFaceName, face);
            WriteWideField(codebar->FontName, face);
            FitBarcodeFrame(c);
        }
    });
}

void QVZ_SetFontSize(ComponentHandle handle, int size)
{
    if (size < 1)
        return;
    Edit(handle, [&](Component& c) {
        if (auto* text = std::get_if<TextAttribBlock>(&c.record)) {
            // Texts go through the shared setter, so a size of 2000 is stored as 1000.
            SetTextFontSize(*text, size);
            Relayout(c);
        } else if (auto* codebar = std::get_if<CodebarAttribBlock>(&c.record)) {
            codebar->FontSize = size;
            codebar->LogFont.lfHeight = size;
            FitBarcodeFrame(c);
        }
    });
}

void QVZ_SetFontBold(ComponentHandle handle, int bold)
{
    // 700 and 400 are the Windows weights for bold and normal; any non-zero argument means bold.
    EditFont(handle, [&](LOGFONTW& font) { font.lfWeight = bold ? 700 : 400; });
}

void QVZ_SetFontItalic(ComponentHandle handle, int italic)
{
    EditFont(handle, [&](LOGFONTW& font) { font.lfItalic = italic ? 1 : 0; });
}

void QVZ_SetFontUnderLine(ComponentHandle handle, int underline)
{
    EditFont(handle, [&](LOGFONTW& font) { font.lfUnderline = underline ? 1 : 0; });
}

} // namespace pellanor::elemiq
