#pragma once
// Encoding of a barcode's content with libzint into a grid of modules, which
// the renderer draws at whole dots and the printer commands size from.
#include "common/records/attrib_records.h"
#include "platform/elemiq/barcode_symbology.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

namespace pellanor::elemiq {

// Contents longer than this are refused before libzint sees them (the data
// sources never yield more than 2047 characters).
inline constexpr int kMaxBarcodeContentChars = 2048;

struct EncodedSymbol {
    const Symbology* symbology = nullptr;
    int columns = 0; // modules across
    std::vector<int> rowModules; // height of each row in modules; a linear symbol's one row is 0 (fills)
    std::vector<std::uint8_t> modules; // rows x columns, 1 = dark
    QString readable; // the human-readable line

    int rows() const { return static_cast<int>(rowModules.size()); }
    bool dark(int row, int column) const { return modules[static_cast<std::size_t>(row) * columns + column] != 0; }
    // Height in modules of the rows that have one (0 for a linear symbol).
    int heightModules() const;
};

struct EncodeResult {
    std::shared_ptr<const EncodedSymbol> symbol; // null when refused
    QString error; // why it was refused
};

// Encodes the content in the record's symbology with the options that
// symbology supports; any other option in the record is not passed on.
EncodeResult EncodeBarcode(const CodebarAttribBlock& record, const QString& content);

} // namespace pellanor::elemiq
