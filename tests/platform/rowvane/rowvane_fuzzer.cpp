// Any bytes as a text file (each delimiter form) or as a workbook: readers
// stop cleanly, never crash, hang or allocate without bound. As the program
// does, only bytes that begin with the compound file signature are read as
// an .xls: the whole reading the file reader does (the compound file, the
// BIFF records, the cells' texts), then the tables the program makes of its
// frames. The program reads anything else as an .xlsx.
#include "platform/rowvane/source_table.h"
#include "platform/rowvane/xls_workbook.h"

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

// Bounds of cells, text and unpacked parts that the size of a fuzz input can
// reach, as the program's are for the files it reads: what passes them is
// refused, and no input may make the readers allocate far beyond them.
constexpr std::size_t kCells = 1 << 16;
constexpr std::size_t kTextBytes = 1 << 20;
constexpr std::size_t kPartBytes = 1 << 22;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
    QString error;
    switch (data[0] % 3) {
    case 0: {
        const QString delimiters[] = { QStringLiteral(",\""), QStringLiteral(","), QString(), QStringLiteral("||") };
        const auto rows
            = rowvane::SplitDelimitedText(rowvane::DecodeTextFile(bytes), delimiters[(data[0] / 3) % 4], 1000, &error);
        // Every cell lies within the text the rows keep.
        std::size_t characters = 0;
        for (std::size_t row = 0; rows && row < rows->RowCount(); ++row)
            for (std::size_t column = 0; column < rows->CellCount(row); ++column)
                for (const char16_t c : rows->Cell(row, column))
                    characters += c != 0;
        if (characters > static_cast<std::size_t>(bytes.size()))
            __builtin_trap();
        break;
    }
    case 1:
        (void)rowvane::ReadXlsxWorkbook(bytes, QStringLiteral("book"), 1000, &error, kCells, kTextBytes, kPartBytes);
        break;
    default: {
        if (!bytes.startsWith("\xD0\xCF\x11\xE0"))
            break;
        std::vector<std::pair<char, QByteArray>> frames;
        rowvane::ReadXlsFrames(bytes, { kCells, kTextBytes }, [&](char kind, const std::string& payload) {
            frames.emplace_back(kind, QByteArray::fromStdString(payload));
        });
        (void)rowvane::XlsTablesOfFrames(frames, QStringLiteral("book"), 1000, &error, kCells, kTextBytes);
        break;
    }
    }
    return 0;
}
