#pragma once
// Image files whose header announces less than their frames hold, as a
// hostile label file may carry them: a few bytes each, yet large decoded.
#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QSize>

#include <cstdint>

namespace pellanor::test {

namespace crafted_detail {

inline void AppendLittleEndian(QByteArray& bytes, std::uint32_t value, int size)
{
    for (int i = 0; i < size; ++i)
        bytes.append(char((value >> (8 * i)) & 0xFF));
}

} // namespace crafted_detail

// An icon whose one directory entry announces `announced` pixels (at most
// 255 each way) while the PNG it holds is a one-bit image of `frame`.
inline QByteArray IconWithLargerFrame(QSize announced, QSize frame)
{
    using crafted_detail::AppendLittleEndian;
    QImage image(frame, QImage::Format_Mono);
    image.setColorTable({ qRgb(0, 0, 0), qRgb(255, 255, 255) });
    image.fill(0);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    QByteArray icon;
    AppendLittleEndian(icon, 0, 2); // reserved
    AppendLittleEndian(icon, 1, 2); // an icon
    AppendLittleEndian(icon, 1, 2); // one entry
    icon.append(char(announced.width()));
    icon.append(char(announced.height()));
    AppendLittleEndian(icon, 0, 2); // no palette, reserved
    AppendLittleEndian(icon, 1, 2); // planes
    AppendLittleEndian(icon, 32, 2); // bits per pixel
    AppendLittleEndian(icon, std::uint32_t(png.size()), 4);
    AppendLittleEndian(icon, 22, 4); // the PNG follows the directory
    return icon + png;
}

// A GIF whose logical screen is `screen` and whose one frame, at the top
// left, is `frame` (its pixel data one clear code and the end code): some
// thirty-five bytes.
inline QByteArray GifWithFrame(QSize screen, QSize frame)
{
    using crafted_detail::AppendLittleEndian;
    QByteArray gif("GIF89a");
    AppendLittleEndian(gif, std::uint32_t(screen.width()), 2);
    AppendLittleEndian(gif, std::uint32_t(screen.height()), 2);
    gif.append(QByteArray(3, '\0')); // no global colour table
    gif.append(char(0x2C)); // image descriptor
    AppendLittleEndian(gif, 0, 4); // left, top
    AppendLittleEndian(gif, std::uint32_t(frame.width()), 2);
    AppendLittleEndian(gif, std::uint32_t(frame.height()), 2);
    gif.append(char(0x80)); // a local colour table of two colours
    gif.append(QByteArray(6, '\0'));
    gif.append(QByteArray::fromHex("02024401003B")); // code size 2, one block: clear, end; trailer
    return gif;
}

} // namespace pellanor::test
