// Typeshelf: the font library. Each export registers one of the TrueType fonts
// the library carries, for this process only, and returns the font's face name
// for QFont. All exports share one face-name buffer: a returned pointer stays
// valid, and its text unchanged, only until the next call of any export. An
// empty string means no font (its file is not carried, or was not accepted).
//
// Needs a live QGuiApplication; call from the user-interface thread only.
#pragma once

#if defined(TYPESHELF_BUILDING)
#define TYPESHELF_EXPORT __attribute__((visibility("default")))
#else
#define TYPESHELF_EXPORT
#endif

extern "C" {
TYPESHELF_EXPORT const char16_t* Font_GetCityWolfFont();
TYPESHELF_EXPORT const char16_t* Font_GetUpRightFont();
TYPESHELF_EXPORT const char16_t* Font_GetXperiaFont();
TYPESHELF_EXPORT const char16_t* Font_GetCornDemoFont();
TYPESHELF_EXPORT const char16_t* Font_GetVinetaBtFont();
TYPESHELF_EXPORT const char16_t* Font_GetAspergltItalicFont();
TYPESHELF_EXPORT const char16_t* Font_GetMichromaFont();
TYPESHELF_EXPORT const char16_t* Font_GetJingDianFanXingShuFont();
TYPESHELF_EXPORT const char16_t* Font_GetBoYangXingShuFont();
TYPESHELF_EXPORT const char16_t* Font_GetStagsans_LightFont();
}
