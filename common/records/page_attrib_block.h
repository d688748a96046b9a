#pragma once
// The page record of a label: sheet and cell sizes, printer resolution and
// paper settings, the layout of several labels on one sheet, the five
// decorative pictures and the network printer. Binary label files store it
// byte for byte, so its layout is a file format.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <limits>

namespace pellanor {

static_assert(std::endian::native == std::endian::little, "records are stored as they lie in memory");
static_assert(sizeof(float) == 4 && std::numeric_limits<float>::is_iec559);

// Lengths are millimetres unless said otherwise. The five picture words are
// 32-bit slots that stand for the original's pointers: they are kept 0 here;
// the picture bytes live with whoever holds the record.
struct PageAttribBlock {
    float LabelSizeWidth; // whole sheet
    float LabelSizeHeight;
    float PageSizeWidth; // one label cell, see CalcPageSize
    float PageSizeHeight;
    std::int32_t DPI;
    std::int32_t PageType; // 0 continuous, 1 gaps, 2 black marks
    std::int32_t Speed;
    std::int32_t Density;
    std::int32_t GapSize; // whole millimetres
    float Offset;
    float ReferenceX;
    float ReferenceY;
    std::int32_t RibbonOn;
    std::int32_t PeelOn;
    std::int32_t CutterMode; // 0 off, 1 every CutterNum labels, 2 per batch, 3 on a database field change
    std::int32_t PartialCutterOn;
    std::int32_t TearOn;
    std::int32_t DirectionX;
    std::int32_t DirectionY;
    std::int32_t Shift;
    float Radius;
    std::int32_t Shape;
    std::int32_t PrintFrame;
    std::int32_t PrintDir;
    std::int32_t PrintBoth;
    std::int32_t Rows;
    std::int32_t Cols;
    float RowsSpace;
    float ColsSpace;
    float LeftDis;
    float TopDis;
    float RightDis;
    float BottomDis;
    std::int32_t PrintMode1; // 0 with ribbon, 1 without
    std::int32_t PrintAsPageMode;
    std::int32_t HaveBackgroundImage;
    std::int32_t HaveLeftLace;
    std::int32_t HaveRightLace;
    std::int32_t HaveTopLace;
    std::int32_t HaveBottomLace;
    std::int32_t BackgroundImageSize; // byte lengths of the picture files
    std::int32_t LeftLaceSize;
    std::int32_t RightLaceSize;
    std::int32_t TopLaceSize;
    std::int32_t BottomLaceSize;
    float BkImageLeftMargin;
    float BkImageRightMargin;
    float BkImageTopMargin;
    float BkImageBottomMargin;
    float LeftLaceMargin;
    float LeftLaceWidth;
    float RightLaceMargin;
    float RightLaceWidth;
    float TopLaceMargin;
    float TopLaceHeight;
    float BottomLaceMargin;
    float BottomLaceHeight;
    std::uint32_t BackgroungImageDate; // pointer slot
    std::uint32_t Reserved232;
    std::uint32_t LeftLaceImageDate; // pointer slot
    std::uint32_t RightLaceImageDate; // pointer slot
    std::uint32_t TopLaceImageDate; // pointer slot
    std::uint32_t BottomLaceImageDate; // pointer slot
    // 1: the whole sheet of rows x columns is designed and printed as one
    // image; 0: one cell is designed and printing composes the sheet. Page
    // setup and printing call it IndividualSubLabels.
    std::int32_t MultiLabel;
    std::int32_t TwoPart; // 1: the label is edited as an upper and a lower part
    std::int32_t PageDir; // 0 portrait, 1 landscape
    float PageSizeWidthPI; // the paper
    float PageSizeHeightPI;
    std::int32_t CutterNum; // labels between two cuts when CutterMode is 1
    std::int32_t Reserved276;
    std::int32_t NotPrintBackgroundImage;
    std::int32_t Rotate180;
    std::int32_t PrintWay; // 0 USB, 1 network, 2 serial
    std::int32_t NetPrintIp1; // first byte of the IPv4 address
    std::int32_t NetPrintIp2;
    std::int32_t NetPrintIp3;
    std::int32_t NetPrintIp4;
    std::int32_t NetPrintPort;
    std::uint8_t ReservedTail[1352]; // kept and copied whole, read by nothing
};

static_assert(sizeof(PageAttribBlock) == 1664);
static_assert(offsetof(PageAttribBlock, LabelSizeWidth) == 0);
static_assert(offsetof(PageAttribBlock, LabelSizeHeight) == 4);
static_assert(offsetof(PageAttribBlock, PageSizeWidth) == 8);
static_assert(offsetof(PageAttribBlock, PageSizeHeight) == 12);
static_assert(offsetof(PageAttribBlock, DPI) == 16);
static_assert(offsetof(PageAttribBlock, PageType) == 20);
static_assert(offsetof(PageAttribBlock, Speed) == 24);
static_assert(offsetof(PageAttribBlock, Density) == 28);
static_assert(offsetof(PageAttribBlock, GapSize) == 32);
static_assert(offsetof(PageAttribBlock, Offset) == 36);
static_assert(offsetof(PageAttribBlock, ReferenceX) == 40);
static_assert(offsetof(PageAttribBlock, ReferenceY) == 44);
static_assert(offsetof(PageAttribBlock, RibbonOn) == 48);
static_assert(offsetof(PageAttribBlock, PeelOn) == 52);
static_assert(offsetof(PageAttribBlock, CutterMode) == 56);
static_assert(offsetof(PageAttribBlock, PartialCutterOn) == 60);
static_assert(offsetof(PageAttribBlock, TearOn) == 64);
static_assert(offsetof(PageAttribBlock, DirectionX) == 68);
static_assert(offsetof(PageAttribBlock, DirectionY) == 72);
static_assert(offsetof(PageAttribBlock, Shift) == 76);
static_assert(offsetof(PageAttribBlock, Radius) == 80);
static_assert(offsetof(PageAttribBlock, Shape) == 84);
static_assert(offsetof(PageAttribBlock, PrintFrame) == 88);
static_assert(offsetof(PageAttribBlock, PrintDir) == 92);
static_assert(offsetof(PageAttribBlock, PrintBoth) == 96);
static_assert(offsetof(PageAttribBlock, Rows) == 100);
static_assert(offsetof(PageAttribBlock, Cols) == 104);
static_assert(offsetof(PageAttribBlock, RowsSpace) == 108);
static_assert(offsetof(PageAttribBlock, ColsSpace) == 112);
static_assert(offsetof(PageAttribBlock, LeftDis) == 116);
static_assert(offsetof(PageAttribBlock, TopDis) == 120);
static_assert(offsetof(PageAttribBlock, RightDis) == 124);
static_assert(offsetof(PageAttribBlock, BottomDis) == 128);
static_assert(offsetof(PageAttribBlock, PrintMode1) == 132);
static_assert(offsetof(PageAttribBlock, PrintAsPageMode) == 136);
static_assert(offsetof(PageAttribBlock, HaveBackgroundImage) == 140);
static_assert(offsetof(PageAttribBlock, HaveLeftLace) == 144);
static_assert(offsetof(PageAttribBlock, HaveRightLace) == 148);
static_assert(offsetof(PageAttribBlock, HaveTopLace) == 152);
static_assert(offsetof(PageAttribBlock, HaveBottomLace) == 156);
static_assert(offsetof(PageAttribBlock, BackgroundImageSize) == 160);
static_assert(offsetof(PageAttribBlock, LeftLaceSize) == 164);
static_assert(offsetof(PageAttribBlock, RightLaceSize) == 168);
static_assert(offsetof(PageAttribBlock, TopLaceSize) == 172);
static_assert(offsetof(PageAttribBlock, BottomLaceSize) == 176);
static_assert(offsetof(PageAttribBlock, BkImageLeftMargin) == 180);
static_assert(offsetof(PageAttribBlock, BkImageRightMargin) == 184);
static_assert(offsetof(PageAttribBlock, BkImageTopMargin) == 188);
static_assert(offsetof(PageAttribBlock, BkImageBottomMargin) == 192);
static_assert(offsetof(PageAttribBlock, LeftLaceMargin) == 196);
static_assert(offsetof(PageAttribBlock, LeftLaceWidth) == 200);
static_assert(offsetof(PageAttribBlock, RightLaceMargin) == 204);
static_assert(offsetof(PageAttribBlock, RightLaceWidth) == 208);
static_assert(offsetof(PageAttribBlock, TopLaceMargin) == 212);
static_assert(offsetof(PageAttribBlock, TopLaceHeight) == 216);
static_assert(offsetof(PageAttribBlock, BottomLaceMargin) == 220);
static_assert(offsetof(PageAttribBlock, BottomLaceHeight) == 224);
static_assert(offsetof(PageAttribBlock, BackgroungImageDate) == 228);
static_assert(offsetof(PageAttribBlock, Reserved232) == 232);
static_assert(offsetof(PageAttribBlock, LeftLaceImageDate) == 236);
static_assert(offsetof(PageAttribBlock, RightLaceImageDate) == 240);
static_assert(offsetof(PageAttribBlock, TopLaceImageDate) == 244);
static_assert(offsetof(PageAttribBlock, BottomLaceImageDate) == 248);
static_assert(offsetof(PageAttribBlock, MultiLabel) == 252);
static_assert(offsetof(PageAttribBlock, TwoPart) == 256);
static_assert(offsetof(PageAttribBlock, PageDir) == 260);
static_assert(offsetof(PageAttribBlock, PageSizeWidthPI) == 264);
static_assert(offsetof(PageAttribBlock, PageSizeHeightPI) == 268);
static_assert(offsetof(PageAttribBlock, CutterNum) == 272);
static_assert(offsetof(PageAttribBlock, Reserved276) == 276);
static_assert(offsetof(PageAttribBlock, NotPrintBackgroundImage) == 280);
static_assert(offsetof(PageAttribBlock, Rotate180) == 284);
static_assert(offsetof(PageAttribBlock, PrintWay) == 288);
static_assert(offsetof(PageAttribBlock, NetPrintIp1) == 292);
static_assert(offsetof(PageAttribBlock, NetPrintIp2) == 296);
static_assert(offsetof(PageAttribBlock, NetPrintIp3) == 300);
static_assert(offsetof(PageAttribBlock, NetPrintIp4) == 304);
static_assert(offsetof(PageAttribBlock, NetPrintPort) == 308);
static_assert(offsetof(PageAttribBlock, ReservedTail) == 312);

// Recomputes the label cell size (PageSizeWidth, PageSizeHeight) from the
// sheet size, margins, spaces and the row and column counts, in single
// precision. A row or column count below 1 (a damaged file) counts as 1.
void CalcPageSize(PageAttribBlock& page);

// The label's whole dots per millimetre: DPI / 25.4 rounded up. A DPI that is
// not positive (a damaged file) counts as the default 203; the field itself is
// left as it is.
int PageDotsPerMm(const PageAttribBlock& page);

// Whether a label may take dpi from a printer as its DPI: the resolutions page
// setup offers (200, 300 and 600) and 203, which a new label starts with and
// page setup shows as 200.
constexpr bool IsPrinterResolution(int dpi)
{
    return dpi == 200 || dpi == 203 || dpi == 300 || dpi == 600;
}

// Holds the page record of one label and gives a new label its defaults. It
// never owns the picture bytes: the label's holder keeps them.
class CPage {
public:
    // A zeroed record with the defaults of a new label (72 x 76 mm sheet,
    // 203 dpi, paper with gaps, speed 2, density 8, one row and one column,
    // PageDir 1) and its computed cell size.
    CPage();

    void CalcPageSize() { pellanor::CalcPageSize(m_attrib); }

    PageAttribBlock& Attrib() { return m_attrib; }
    const PageAttribBlock& Attrib() const { return m_attrib; }

private:
    PageAttribBlock m_attrib;
};

} // namespace pellanor
