#include "typeshelf/typeshelf.h"

#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHash>
#include <QString>

#include <algorithm>
#include <iterator>
#include <string_view>

namespace {

constexpr int kFaceNameLength = 32;
char16_t g_FaceName[kFaceNameLength] = {};
const char16_t kNoFaceName[1] = { u'\0' };

// Font files are carried as Qt resources named by their numeric id; an id
// whose file we may not ship is simply absent.
QString FontResourcePath(int id)
{
    return QStringLiteral(":/typeshelf/TTF/%1").arg(id);
}

// Qt keeps every registration until the process ends, so a font is added
// once; later calls of its export reuse that registration.
bool RegisterFontOnce(int id)
{
    static QHash<int, int> registered; // resource id -> Qt's font id
    if (registered.contains(id))
        return true;
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return false;
    QFile file(FontResourcePath(id));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const int fontId = QFontDatabase::addApplicationFontFromData(file.readAll());
    if (fontId < 0)
        return false;
    registered.insert(id, fontId);
    return true;
}

// Clears the shared face name, registers the font and, when that worked,
// copies faceName (may be empty) into the shared buffer and returns it.
const char16_t* RegisterFontResource(int id, const char16_t* faceName)
{
    std::fill(std::begin(g_FaceName), std::end(g_FaceName), u'\0');
    if (!RegisterFontOnce(id))
        return kNoFaceName;
    const std::u16string_view name(faceName);
    std::copy_n(name.begin(), std::min<size_t>(name.size(), kFaceNameLength - 1), g_FaceName);
    return g_FaceName;
}

} // namespace

extern "C" {

const char16_t* Font_GetCityWolfFont()
{
    return RegisterFontResource(105, u"Wolf in the City");
}
const char16_t* Font_GetUpRightFont()
{
    return RegisterFontResource(106, u"Typo Upright BT");
}
const char16_t* Font_GetXperiaFont()
{
    return RegisterFontResource(107, u"Xperia");
}
const char16_t* Font_GetCornDemoFont()
{
    return RegisterFontResource(110, u"");
}
const char16_t* Font_GetVinetaBtFont()
{
    return RegisterFontResource(111, u"Vineta BT");
}
const char16_t* Font_GetAspergltItalicFont()
{
    return RegisterFontResource(112, u"Aspergit");
}
const char16_t* Font_GetMichromaFont()
{
    return RegisterFontResource(113, u"Michroma");
}
const char16_t* Font_GetJingDianFanXingShuFont()
{
    return RegisterFontResource(114, u"经典繁行书");
}
const char16_t* Font_GetBoYangXingShuFont()
{
    return RegisterFontResource(115, u"HAKUYOXingShu7000");
}
const char16_t* Font_GetStagsans_LightFont()
{
    return kNoFaceName;
}
}
