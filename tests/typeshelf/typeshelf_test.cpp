// Typeshelf on the offscreen platform: the carried Michroma font is usable by
// family name after its export is called; fonts we do not carry give no name.
#include "typeshelf/typeshelf.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QImage>
#include <QPainter>
#include <QString>

#include <dlfcn.h>
#include <gtest/gtest.h>

namespace {

// Copies up to the terminating zero, so the result keeps its text when a later export call
// rewrites the buffer behind s.
QString Text(const char16_t* s)
{
    return QString::fromUtf16(s);
}

// Size, text and colours are fixed, so two images can differ only through the font. Qt substitutes
// another font for a family it does not know.
QImage DrawText(const QString& family)
{
    QImage image(240, 60, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    QFont font(family);
    font.setPixelSize(32);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(image.rect(), Qt::AlignCenter, QStringLiteral("0123 mm"));
    return image;
}

using FontExport = const char16_t* (*)();

TEST(Typeshelf, MichromaIsRegisteredUnderItsFaceName)
{
    const char16_t* first = Font_GetMichromaFont();
    ASSERT_EQ(Text(first), "Michroma");
    EXPECT_TRUE(QFontDatabase::families().contains("Michroma"));
    EXPECT_EQ(QFontInfo(QFont("Michroma")).family(), "Michroma");

    // A repeated call must give the same address as well as the same name.
    const char16_t* second = Font_GetMichromaFont();
    EXPECT_EQ(first, second);
    EXPECT_EQ(Text(second), "Michroma");
}

// Looks for one pixel darker than mid-grey (below 128 of 255) on the white ground, which shows
// that some glyph was drawn.
bool HasInk(const QImage& image)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128)
                return true;
    return false;
}

TEST(Typeshelf, MichromaDrawsDifferentlyFromTheFallbackFont)
{
    ASSERT_EQ(Text(Font_GetMichromaFont()), "Michroma");
    const QImage michroma = DrawText("Michroma");
    const QImage fallback = DrawText("No Such Family Anywhere");
    // Both images must hold text first, since a blank one would also differ from the other and
    // pass the comparison below.
    ASSERT_TRUE(HasInk(michroma));
    ASSERT_TRUE(HasInk(fallback));
    EXPECT_NE(michroma, fallback);
    EXPECT_NE(michroma, DrawText("DejaVu Sans"));
}

TEST(Typeshelf, FontsNotCarriedGiveTheSharedEmptyName)
{
    const FontExport notCarried[] = { Font_GetCityWolfFont, Font_GetUpRightFont, Font_GetXperiaFont,
        Font_GetCornDemoFont, Font_GetVinetaBtFont, Font_GetAspergltItalicFont, Font_GetJingDianFanXingShuFont,
        Font_GetBoYangXingShuFont, Font_GetStagsans_LightFont };
    const char16_t* shared = Font_GetStagsans_LightFont();
    for (FontExport fontExport : notCarried) {
        const char16_t* name = fontExport();
        // Compares addresses, not text: each of these exports must return the very same buffer.
        // The next check reads what it holds.
        EXPECT_EQ(name, shared);
        EXPECT_EQ(Text(name), "");
    }
}

// The pointer from the first call is kept and read again after each later one, so the test sees
// the buffer change in place. A caller that needs the name for longer must copy it before calling
// another export.
TEST(Typeshelf, EveryCallRewritesTheSharedFaceName)
{
    const char16_t* michroma = Font_GetMichromaFont();
    ASSERT_EQ(Text(michroma), "Michroma");

    // Stagsans registers nothing and leaves the buffer alone.
    Font_GetStagsans_LightFont();
    EXPECT_EQ(Text(michroma), "Michroma");

    // Any other export clears it, even when its font is missing.
    Font_GetXperiaFont();
    EXPECT_EQ(Text(michroma), "");
    EXPECT_EQ(Text(Font_GetMichromaFont()), "Michroma");
}

TEST(Typeshelf, ExportsAreFoundByTheirPlainNames)
{
    // With RTLD_NOLOAD this gives a handle only if the library is already in the process, so the
    // test checks the copy it runs with and loads no other. The handle still counts as a
    // reference, which dlclose gives back.
    void* self = dlopen("libtypeshelf.so", RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(self, nullptr) << dlerror();
    const char* names[] = { "Font_GetCityWolfFont", "Font_GetUpRightFont", "Font_GetXperiaFont", "Font_GetCornDemoFont",
        "Font_GetVinetaBtFont", "Font_GetAspergltItalicFont", "Font_GetMichromaFont", "Font_GetJingDianFanXingShuFont",
        "Font_GetBoYangXingShuFont", "Font_GetStagsans_LightFont" };
    for (const char* name : names)
        EXPECT_NE(dlsym(self, name), nullptr) << name;
    // A mangled name from an unnamed namespace: the helper must stay out of the library's dynamic
    // symbols.
    EXPECT_EQ(dlsym(self, "_ZN12_GLOBAL__N_120RegisterFontResourceEiPKDs"), nullptr);
    auto michroma = reinterpret_cast<FontExport>(dlsym(self, "Font_GetMichromaFont"));
    ASSERT_NE(michroma, nullptr);
    // Calling through the looked-up address shows that it leads to the working export, beyond the
    // name being present.
    EXPECT_EQ(Text(michroma()), "Michroma");
    dlclose(self);
}

} // namespace
