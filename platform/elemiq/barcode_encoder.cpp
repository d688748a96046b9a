#include "platform/elemiq/barcode_encoder.h"

#include "platform/elemiq/qr_mask.h"

#include <zint.h>

#include <QByteArray>

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>

namespace pellanor::elemiq {

namespace {

struct ZintDeleter {
    void operator()(zint_symbol* symbol) const { ZBarcode_Delete(symbol); }
};

bool InRange(int value, int low, int high)
{
    return value >= low && value <= high;
}

// Only the options each symbology understands, inside the ranges it takes;
// everything else stays at libzint's default.
void ApplyOptions(zint_symbol& symbol, const ZintSettings& settings)
{
    const int o1 = settings.option_1, o2 = settings.option_2, o3 = settings.option_3;
    switch (symbol.symbology) {
    case BARCODE_QRCODE:
        if (InRange(o1, 1, 4))
            symbol.option_1 = o1; // error correction L, M, Q, H
        if (InRange(o2, 1, 40))
            symbol.option_2 = o2; // version
        break;
    case BARCODE_MICROQR:
        if (InRange(o1, 1, 3))
            symbol.option_1 = o1;
        if (InRange(o2, 1, 4))
            symbol.option_2 = o2;
        break;
    case BARCODE_DATAMATRIX:
        if (InRange(o2, 1, 30))
            symbol.option_2 = o2; // symbol size
        // Square symbols unless rectangles are asked for: what printers draw too.
        symbol.option_3 = o3 == DM_DMRE ? DM_DMRE : DM_SQUARE;
        break;
    case BARCODE_PDF417:
        if (InRange(o1, 1, 8))
            symbol.option_1 = o1; // error correction level (0 = chosen by size)
        if (InRange(o2, 1, 30))
            symbol.option_2 = o2; // data columns
        break;
    case BARCODE_MICROPDF417:
        if (InRange(o2, 1, 4))
            symbol.option_2 = o2;
        break;
    case BARCODE_CODE39:
        if (o2 == 1)
            symbol.option_2 = 1; // modulo-43 check character
        break;
    default: break;
    }
}

// Row height of the stacked symbologies, in modules (their usual minimum).
int StackedRowModules(int zintId)
{
    return zintId == BARCODE_PDF417 ? 3 : 2;
}

// EAN and UPC take digits only, in the lengths of their symbols (with or
// without the check digit); libzint would pad other lengths with zeros (and
// does so for an EAN-8 with its check digit, see below).
bool AcceptedRetailLength(int zintId, const QString& content)
{
    if (zintId != BARCODE_EANX && zintId != BARCODE_UPCA && zintId != BARCODE_UPCE)
        return true;
    for (const QChar ch : content) {
        if (ch < QLatin1Char('0') || ch > QLatin1Char('9'))
            return false;
    }
    const auto length = content.size();
    switch (zintId) {
    case BARCODE_EANX: return length == 7 || length == 8 || length == 12 || length == 13;
    case BARCODE_UPCA: return length == 11 || length == 12;
    case BARCODE_UPCE: return length >= 6 && length <= 8;
    default: return false;
    }
}

// An EAN-8 given with its check digit. libzint 2.11 reads eight digits as
// the start of an EAN-13 and pads them with zeros; it is given the seven
// data digits instead.
bool IsEan8WithCheckDigit(int zintId, const QString& content)
{
    return zintId == BARCODE_EANX && content.size() == 8;
}

// libzint 2.11 quietly encodes another number for some EAN and UPC contents
// (a UPC-E number system other than 0 or 1 becomes 0). True when the digits
// it encoded (check digit included) begin with the ones given; a UPC-E of
// six digits has number system 0.
bool EncodedRetailDigitsMatch(int zintId, const QString& content, const unsigned char* encoded)
{
    if (zintId != BARCODE_EANX && zintId != BARCODE_UPCA && zintId != BARCODE_UPCE)
        return true;
    const QString given = zintId == BARCODE_UPCE && content.size() == 6 ? QLatin1Char('0') + content : content;
    return QString::fromLatin1(reinterpret_cast<const char*>(encoded)).startsWith(given);
}

// GS1 data: the check digit of each fixed-length identification key that
// ends with one (SSCC in AI 00, GTIN in AI 01 and 02), which libzint 2.11
// does not verify. True when every such key checks out. Only the brackets
// the content opens with mark its AIs: in square-bracket data a field may
// hold "(01)" as ordinary characters.
bool Gs1KeysCheck(const QString& content)
{
    const bool round = content.startsWith(QLatin1Char('('));
    const QChar open = round ? QLatin1Char('(') : QLatin1Char('[');
    const QChar close = round ? QLatin1Char(')') : QLatin1Char(']');
    const auto isDigit = [&](qsizetype i) { return content[i] >= QLatin1Char('0') && content[i] <= QLatin1Char('9'); };
    // Each AI 00, 01 or 02 in the content's brackets and the digits right
    // after it, left to right.
    for (qsizetype i = 0; i + 3 < content.size();) {
        if (content[i] != open || content[i + 1] != QLatin1Char('0') || content[i + 2] < QLatin1Char('0')
            || content[i + 2] > QLatin1Char('2') || content[i + 3] != close) {
            ++i;
            continue;
        }
        const qsizetype length = content[i + 2] == QLatin1Char('0') ? 18 : 14;
        const qsizetype first = i + 4;
        qsizetype end = first;
        while (end < content.size() && isDigit(end))
            ++end;
        i = end;
        if (end - first != length)
            return false;
        int sum = 0;
        for (qsizetype k = 0; k + 1 < length; ++k) {
            const int digit = content[first + k].unicode() - '0';
            sum += ((length - 1 - k) % 2 == 1) ? 3 * digit : digit; // 3 for the digit next to the check
        }
        if ((10 - sum % 10) % 10 != content[first + length - 1].unicode() - '0')
            return false;
    }
    return true;
}

// libzint's row of modules, eight to a byte with the first in the lowest bit,
// as one byte a module (1 = dark).
void UnpackRow(const unsigned char* packed, int columns, std::uint8_t* modules)
{
    // Each byte's eight modules, as eight bytes of 0 or 1 in the order of
    // their columns in memory.
    static const std::array<std::uint64_t, 256> kSpread = [] {
        std::array<std::uint64_t, 256> spread {};
        for (unsigned bits = 0; bits < 256; ++bits) {
            std::uint8_t bytes[8];
            for (unsigned bit = 0; bit < 8; ++bit)
                bytes[bit] = (bits >> bit) & 1;
            std::memcpy(&spread[bits], bytes, sizeof bytes);
        }
        return spread;
    }();
    int column = 0;
    for (; column + 8 <= columns; column += 8)
        std::memcpy(modules + column, &kSpread[packed[column >> 3]], 8);
    for (; column < columns; ++column)
        modules[column] = (packed[column >> 3] >> (column & 7)) & 1;
}

// ZBarcode_Encode. A QR symbol is drawn with mask pattern 0 and then given
// the pattern libzint would have chosen itself (see qr_mask.h), which spares
// libzint trying all eight; should that ever fail, libzint encodes it again
// and chooses by itself.
int EncodeWithZint(zint_symbol& symbol, const QByteArray& bytes)
{
    const auto encode = [&] {
        return ZBarcode_Encode(
            &symbol, reinterpret_cast<const unsigned char*>(bytes.constData()), static_cast<int>(bytes.size()));
    };
    if (symbol.symbology != BARCODE_QRCODE || !ChoosesQrMaskAsLibzint())
        return encode();
    const int option3 = symbol.option_3;
    symbol.option_3 = LibzintQrMaskOption(0);
    const int status = encode();
    if (status >= ZINT_ERROR)
        return status;
    const PackedQrSymbol packed { &symbol.encoded_data[0][0], static_cast<int>(sizeof symbol.encoded_data[0]),
        symbol.width };
    if (symbol.rows == symbol.width && RemaskQr(packed, 0, ChooseQrMask(packed, 0)))
        return status;
    ZBarcode_Clear(&symbol);
    symbol.option_3 = option3;
    return encode();
}

} // namespace

int EncodedSymbol::heightModules() const
{
    int total = 0;
    for (int h : rowModules)
        total += h;
    return total;
}

EncodeResult EncodeBarcode(const CodebarAttribBlock& record, const QString& content)
{
    const Symbology* symbology = FindSymbology(record.Zint.symbology);
    if (!symbology)
        return { nullptr, QStringLiteral("Symbology %1 is not supported").arg(record.Zint.symbology) };
    if (content.isEmpty())
        return { nullptr, QStringLiteral("No content") };
    if (content.size() > kMaxBarcodeContentChars)
        return { nullptr, QStringLiteral("Content too long") };

    if (!AcceptedRetailLength(symbology->zintId, content))
        return { nullptr, QStringLiteral("%1 takes digits only, in the lengths of its symbols").arg(symbology->name) };

    if (symbology->gs1 && !Gs1KeysCheck(content))
        return { nullptr, QStringLiteral("Invalid check digit in a GS1 key (00, 01 or 02)") };

    const std::unique_ptr<zint_symbol, ZintDeleter> symbol(ZBarcode_Create());
    if (!symbol)
        return { nullptr, QStringLiteral("Out of memory") };
    symbol->symbology = symbology->zintId;
    symbol->input_mode = UNICODE_MODE;
    if (symbology->gs1) {
        symbol->input_mode = GS1_MODE;
        if (content.startsWith(QLatin1Char('(')))
            symbol->input_mode |= GS1PARENS_MODE;
    }
    symbol->show_hrt = 1; // fills symbol->text; the line itself is drawn by the renderer
    ApplyOptions(*symbol, record.Zint);

    const bool ean8WithCheckDigit = IsEan8WithCheckDigit(symbology->zintId, content);
    const QByteArray bytes = (ean8WithCheckDigit ? content.left(7) : content).toUtf8();
    const int status = EncodeWithZint(*symbol, bytes);
    if (status >= ZINT_ERROR)
        return { nullptr, QString::fromUtf8(symbol->errtxt) };
    if (symbol->rows < 1 || symbol->width < 1 || symbol->rows > 200 || symbol->width > 144 * 8)
        return { nullptr, QStringLiteral("No symbol") };
    if (!EncodedRetailDigitsMatch(symbology->zintId, content, symbol->text))
        return { nullptr, QStringLiteral("Invalid number system or check digit") };

    auto encoded = std::make_shared<EncodedSymbol>();
    encoded->symbology = symbology;
    encoded->columns = symbol->width;
    encoded->modules.resize(static_cast<std::size_t>(symbol->rows) * symbol->width);
    for (int row = 0; row < symbol->rows; ++row)
        UnpackRow(symbol->encoded_data[row], symbol->width,
            encoded->modules.data() + static_cast<std::size_t>(row) * symbol->width);
    int height = 1;
    if (symbology->shape == SymbolShape::Linear)
        height = 0;
    else if (symbology->shape == SymbolShape::Stacked)
        height = StackedRowModules(symbol->symbology);
    encoded->rowModules.assign(static_cast<std::size_t>(symbol->rows), height);
    encoded->readable = QString::fromUtf8(reinterpret_cast<const char*>(symbol->text));
    if (encoded->readable.isEmpty() && symbology->shape != SymbolShape::Linear)
        encoded->readable = content;
    return { std::move(encoded), QString() };
}

} // namespace pellanor::elemiq
