#pragma once
// Ids of the texts of our own that printer maintenance shows (the Vocabra
// table in resources/texts/texts.tsv holds them in both languages).
namespace pellanor {

inline constexpr int kTextNoUpgradeServer = 91600;
inline constexpr int kTextServerNotAllowed = 91601;
inline constexpr int kTextServerUnreachable = 91602;
inline constexpr int kTextServerFileTooLarge = 91603;
inline constexpr int kTextReportNamesNoFile = 91604;
inline constexpr int kTextReportWrongLength = 91605;
inline constexpr int kTextNoRestart = 91606;
// Window captions.
inline constexpr int kTextPasswordCaption = 91610;

} // namespace pellanor
