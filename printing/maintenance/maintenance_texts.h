/*
 * Gives names to the text numbers that printer maintenance passes to Lang_Text, grouped by window
 * and purpose. A number here must match its row in the text table, so changing one means changing
 * both. Some texts are shown as they stand, while others get dots added as long as a wait lasts.
 */
#pragma once
// Ids of the texts of our own that printer maintenance shows (the Vocabra
// table in resources/texts/texts.tsv holds them in both languages).
namespace pellanor {

inline constexpr int kTextNoUpgradeServer = 91600;
// Covers an address that does not parse, one without a host, and a scheme or plain http host that
// the rules do not permit.
inline constexpr int kTextServerNotAllowed = 91601;
// Also shown when the body's length differs from the length the server announced.
inline constexpr int kTextServerUnreachable = 91602;
inline constexpr int kTextServerFileTooLarge = 91603;
inline constexpr int kTextReportNamesNoFile = 91604;
inline constexpr int kTextReportWrongLength = 91605;
inline constexpr int kTextNoRestart = 91606;
// Window captions.
inline constexpr int kTextPasswordCaption = 91610;

// Checks of the connected printers, shared with the send-file page.
inline constexpr int kTextConnectPrinter = 94310;
// Shown when two or more USB printers are listed; the upgrade takes the sole entry of the list and
// does not choose.
inline constexpr int kTextOnlyOnePrinter = 94311;
inline constexpr int kTextCheckUsbCable = 94312;
// Template download.
inline constexpr int kTextDownloadTitle = 94350;
inline constexpr int kTextFileToDownload = 94351;
inline constexpr int kTextBrowse = 94352;
inline constexpr int kTextDownload = 94353;
inline constexpr int kTextTemplateFilter = 94354;
// Used for a folder, a file that cannot be opened and one whose reading fails.
inline constexpr int kTextOpenFileFailed = 94355;
inline constexpr int kTextTemplateTooLarge = 94356;
inline constexpr int kTextDownloadDone = 94357;
inline constexpr int kTextDownloadFailed = 94358;
inline constexpr int kTextDownloadTimedOut = 94359;
// Printer upgrade.
inline constexpr int kTextUpgradeTitle = 94400;
inline constexpr int kTextUpgradeMethod = 94401;
inline constexpr int kTextLocalUpgrade = 94402;
inline constexpr int kTextOnlineUpgrade = 94403;
inline constexpr int kTextUpgrade = 94404;
inline constexpr int kTextUpgradeFilter = 94405;
inline constexpr int kTextEnterPassword = 94406;
inline constexpr int kTextIncorrectPassword = 94407;
inline constexpr int kTextChooseUpgradeFile = 94408;
inline constexpr int kTextConfirmUpgrade = 94409;
inline constexpr int kTextRestartNotice = 94410;
inline constexpr int kTextConnecting = 94411;
inline constexpr int kTextConnectFailed = 94412;
inline constexpr int kTextReadingState = 94413;
inline constexpr int kTextVersionTimedOut = 94414;
inline constexpr int kTextVersionRead = 94415;
inline constexpr int kTextRestartingFromApp = 94416;
inline constexpr int kTextReadingVersionInBoot = 94417;
// Shown for a run state other than "App" or "Boot", a timed-out one included.
inline constexpr int kTextNotSupported = 94418;
inline constexpr int kTextRestarting = 94419;
inline constexpr int kTextRestartedReconnecting = 94420;
inline constexpr int kTextRestartedReadingState = 94421;
// Followed by none to six dots while the download runs.
inline constexpr int kTextUpgrading = 94422;
inline constexpr int kTextUpgradeDone = 94423;
inline constexpr int kTextUpgradeFailed = 94424;
inline constexpr int kTextUpgradeTimedOut = 94425;
inline constexpr int kTextImageOlder = 94426;
inline constexpr int kTextImageSame = 94427;
inline constexpr int kTextImageTooShort = 94428;
inline constexpr int kTextImageNoModel = 94429;
inline constexpr int kTextImageOtherModel = 94430;
inline constexpr int kTextImageUnknownFile = 94431;
inline constexpr int kTextImageOpenFailed = 94432;
inline constexpr int kTextImageInvalid = 94433;

} // namespace pellanor
