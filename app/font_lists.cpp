// The font lists behind the font boxes, and what the USB printer reports
// change in the interface.
#include "platform/vocabra/vocabra.h"
#include "printing/job/usb_printers.h"
#include "app/main_frame.h"
#include "app/skelvane_app.h"

#include <QComboBox>
#include <QFontDatabase>

#include <algorithm>
#include <cmath>

namespace pellanor {

namespace {

constexpr float kStandardSizes[] = { 4, 5, 6, 7, 8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72 };

QString WithoutFoundry(const QString& family)
{
    // Qt names a family that several foundries make "Family [Foundry]".
    const qsizetype bracket = family.lastIndexOf(QStringLiteral(" ["));
    // A bracket that is missing (-1) or opens the name (0) leaves the name whole, as does text
    // after the closing bracket: "Courier [Foundry]" becomes "Courier", but "Courier [Foundry]
    // Bold" stays.
    return bracket > 0 && family.endsWith(u']') ? family.left(bracket) : family;
}

// Plain, readable faces, most wanted first.
constexpr QStringView kCjkSansFamilies[] = { u"Noto Sans CJK SC", u"Source Han Sans SC", u"WenQuanYi Micro Hei",
    u"文泉驿微米黑", u"WenQuanYi Zen Hei", u"文泉驿正黑", u"Microsoft YaHei", u"SimHei", u"Droid Sans Fallback" };
constexpr QStringView kPlainSansFamilies[]
    = { u"DejaVu Sans", u"Noto Sans", u"Liberation Sans", u"Arial", u"Helvetica", u"FreeSans" };

} // namespace

// Picks by falling through three tiers: for Chinese the first installed CJK face, then the
// interface's own font, then the first installed plain face. Only names in families can be
// returned, so the result can be looked up in that same list.
QString DefaultFontFamily(const QStringList& families, const QString& interfaceFamily, bool chinese)
{
    if (chinese)
        for (QStringView family : kCjkSansFamilies)
            if (families.contains(family))
                return family.toString();
    if (!interfaceFamily.isEmpty() && families.contains(interfaceFamily))
        return interfaceFamily;
    for (QStringView family : kPlainSansFamilies)
        if (families.contains(family))
            return family.toString();
    // With none of the wanted faces installed the first family has to do; an empty list gives an
    // empty string.
    return families.value(0);
}

QStringList SortedFontFamilies(const QStringList& families)
{
    QStringList names;
    for (const QString& family : families)
        names.append(WithoutFoundry(family));
    // Descending by UTF-16 code unit: CJK names first, then lower case, then
    // upper case.
    std::sort(names.begin(), names.end(),
        [](const QString& a, const QString& b) { return QString::compare(a, b, Qt::CaseSensitive) > 0; });
    // Stripping the foundry can leave the same name several times. std::unique drops only
    // neighbours, so this must follow the sort.
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

// Returns the sizes to offer for a font. A bitmap font exists in one dot height, so it gets ten
// whole multiples of that height, converted to points; other fonts, and a height or resolution
// that is not positive, get the standard list.
std::vector<float> SizesForFont(int bitmapFont, int fontHeight, int dpi, const std::vector<float>& standard)
{
    if (bitmapFont == 0 || fontHeight <= 0 || dpi <= 0)
        return standard;
    // Dots per millimetre are rounded up to a whole number and a point is taken as 0.3527 mm. At
    // 203 dpi, 7.99 becomes 8, so a 24-dot font gives 24 / (8 * 0.3527) = 8.51 for the first size
    // and 17.01 for the second.
    const float dotsPerMm = std::ceil(static_cast<float>(dpi / 25.4));
    std::vector<float> sizes;
    for (int i = 1; i <= 10; ++i)
        sizes.push_back(static_cast<float>(static_cast<double>(fontHeight) * i / (dotsPerMm * 0.3527)));
    return sizes;
}

// A font family source, when set, replaces the system's font database. The names and sizes kept
// here feed FillFontNameCombo and FillSizeCombo, so this has to run before them.
void CSkelvaneApp::LoadSystemFonts()
{
    m_fontNames = SortedFontFamilies(m_fontFamilySource ? m_fontFamilySource() : QFontDatabase::families());
    m_standardSizes.assign(std::begin(kStandardSizes), std::end(kStandardSizes));
}

void CSkelvaneApp::LoadBitmapFonts()
{
    // Clearing the list invalidates the pointers FindBitmapFont has handed out, so none may be
    // kept across a reload.
    m_bitmapFonts.clear();
    BmpFont_Initialize();
    BmpFont_GetSupportFontList(m_bitmapFonts);
}

void CSkelvaneApp::FillFontNameCombo(int withBitmapFonts)
{
    if (!m_frame)
        return;
    m_frame->ClearFontNames();
    m_frame->AddFontNames(m_fontNames);
    // The list keeps its order; a new text starts in a plain face, not in
    // whatever face sorts first.
    const QString plain = DefaultFontFamily(m_fontNames, QFontDatabase::systemFont(QFontDatabase::GeneralFont).family(),
        Lang_CurrentLanguage() == u"Chinese");
    // The row is an index into m_fontNames, so it fits the box only while that list starts at its
    // first row; the bitmap fonts therefore come after. An empty font list gives -1, which selects
    // nothing.
    m_frame->FontNameCombo()->setCurrentIndex(static_cast<int>(m_fontNames.indexOf(plain)));
    if (withBitmapFonts != 1)
        return;
    QStringList names;
    for (const BitmapFontInfo& font : m_bitmapFonts)
        names.append(font.displayName);
    m_frame->AddFontNames(names);
}

void CSkelvaneApp::FillSizeCombo(int bitmapFont, int fontHeight, int dpi)
{
    if (!m_frame)
        return;
    m_frame->ClearFontSizes();
    m_frame->SetFontSizes(SizesForFont(bitmapFont, fontHeight, dpi, m_standardSizes));
}

// An unknown bitmap font name, or a bitmapFont other than 0 and 1, leaves the sizes shown as they
// are.
void CSkelvaneApp::ShowSizesForFont(int bitmapFont, const QString& name, int dpi)
{
    if (bitmapFont == 0)
        FillSizeCombo(0, 0, 0);
    else if (bitmapFont == 1) {
        if (const BitmapFontInfo* font = FindBitmapFont(name))
            FillSizeCombo(1, font->height, dpi);
    }
}

const BitmapFontInfo* CSkelvaneApp::FindBitmapFont(const QString& name) const
{
    const auto found = std::find_if(m_bitmapFonts.begin(), m_bitmapFonts.end(),
        [&](const BitmapFontInfo& font) { return font.displayName == name; });
    return found == m_bitmapFonts.end() ? nullptr : &*found;
}

// The out parameters are written only when the font is found; on false they keep what the caller
// put in them.
bool CSkelvaneApp::FindPrinterFont(const QString& name, QString* engineName, int* heightDots) const
{
    const BitmapFontInfo* font = FindBitmapFont(name);
    if (!font)
        return false;
    *engineName = font->engineFontName;
    *heightDots = font->height;
    return true;
}

// Three cases: 0 disables the font controls, 1 enables them and shows the values of font, and
// another value enables them with the style buttons unchecked and the boxes' contents untouched.
void CSkelvaneApp::UpdateFontControls(int enable, const LOGFONTW& font, int dpi)
{
    const bool on = enable != 0;
    m_flags.boldEnabled = m_flags.italicEnabled = m_flags.underlineEnabled = on;
    m_flags.fontNameBox = m_flags.fontSizeBox = on;
    // Any weight other than 400 counts as bold, lighter ones included.
    m_flags.boldChecked = enable == 1 && font.lfWeight != 400;
    m_flags.italicChecked = enable == 1 && font.lfItalic != 0;
    m_flags.underlineChecked = enable == 1 && font.lfUnderline != 0;
    if (enable == 1 && m_frame) {
        // The face name is a fixed array of 32 units, so the scan stops at its end even when no
        // terminator is found.
        qsizetype length = 0;
        while (length < 32 && font.lfFaceName[length] != u'\0')
            ++length;
        if (const BitmapFontInfo* bitmap = FindBitmapFont(QString::fromUtf16(font.lfFaceName, length)))
            FillSizeCombo(1, bitmap->height, dpi);
        else
            FillSizeCombo(0, 0, 0);
        // The size list is refilled first, so that the font's size is shown against the list that
        // belongs to its face.
        m_frame->ShowFontInCombos(font);
    }
    RefreshCommandStates();
}

void CSkelvaneApp::OnUsbPrintersChanged(const UsbPrinterArray& printers)
{
    CWorkAreaBase* area = m_frame ? GetActiveWorkArea() : nullptr;
    if (!area)
        return;
    // This comes before the check for an empty list, so that unplugging the last printer also
    // reaches the work area.
    area->ShowPrinterModels(printers.Entries());
    if (printers.GetSize() == 0)
        return;
    // One way only: nothing here turns the interface back to English.
    const QString model = QString::fromUtf16(printers.GetAt(0).model);
    // Only the first printer's model is compared, and the whole name must match.
    for (const QString& switching : { QStringLiteral("RV6318"), QStringLiteral("RV6319") }) {
        if (model == switching && m_frame->LanguageName() == QLatin1String("English"))
            m_frame->OnLanguageChinese();
    }
}

} // namespace pellanor
