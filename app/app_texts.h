#pragma once
// Ids of the shell windows' own texts in the Vocabra table.
namespace pellanor {

inline constexpr int kTextWelcomeTitle = 94000;
inline constexpr int kTextPreviewOpenFailed = 94001;
inline constexpr int kTextNewTemplateTitle = 94002; // "%1" is the template's number

} // namespace pellanor
