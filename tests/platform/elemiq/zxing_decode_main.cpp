// Decodes one barcode from a binary PGM image with zxing-cpp and prints its
// text and symbology identifier, one per line. Run as its own process by the
// barcode tests, since zxing-cpp 1.4 can abort on some images.
//   zxing_decode <image.pgm> <format name, e.g. Code128>
#define ZX_USE_UTF8
#include <ZXing/BarcodeFormat.h>
#include <ZXing/ReadBarcode.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    std::ifstream in(argv[1], std::ios::binary);
    std::string magic;
    int width = 0, height = 0, maxValue = 0;
    in >> magic >> width >> height >> maxValue;
    in.get();
    if (magic != "P5" || width <= 0 || height <= 0 || width > 20000 || height > 20000 || maxValue != 255)
        return 2;
    std::vector<unsigned char> pixels(static_cast<std::size_t>(width) * height);
    if (!in.read(reinterpret_cast<char*>(pixels.data()), static_cast<std::streamsize>(pixels.size())))
        return 2;

    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormatFromString(argv[2]));
    hints.setTryHarder(true);
    hints.setTryRotate(true);
    const ZXing::Result result
        = ZXing::ReadBarcode(ZXing::ImageView(pixels.data(), width, height, ZXing::ImageFormat::Lum), hints);
    if (!result.isValid())
        return 1;
    std::cout << result.text() << '\n' << result.symbologyIdentifier() << '\n';
    return 0;
}
