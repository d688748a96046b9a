/*
 * Gives the numeric keys under which the print dialog, page setup and the send-file page look up
 * their wording, passed to Lang_Text by the code that builds a widget or shows a message. Each
 * group has its own number range, starting at 94200, 94250 and 94300.
 */
#pragma once
// Ids of the print dialog's and page setup's texts that have no id of the
// design's own.
namespace pellanor {

// Print dialog and its advanced settings.
inline constexpr int kTextStartRowTooSmall = 94200;
inline constexpr int kTextNothingSerialised = 94201;
inline constexpr int kTextRemember = 94202;
inline constexpr int kTextPrintWithFeedback = 94203;
inline constexpr int kTextBarcodePrintCheck = 94204;
inline constexpr int kTextSynchronousPrint = 94205;
inline constexpr int kTextPrintToFile = 94206;
inline constexpr int kTextWrongPassword = 94207;
inline constexpr int kTextSelfTestSent = 94215;
inline constexpr int kTextReadingCancelledNothingPrinted = 94216;
// Page setup.
inline constexpr int kTextPrintMethod = 94250;
inline constexpr int kTextGreyAreaNotPrinted = 94251;
inline constexpr int kTextTopMargin = 94252;
inline constexpr int kTextBottomMargin = 94253;
inline constexpr int kTextHeight = 94254;
inline constexpr int kTextTop = 94255;
inline constexpr int kTextBottom = 94256;
inline constexpr int kTextChoose = 94257;
inline constexpr int kTextPagePictureFilter = 94258;
inline constexpr int kTextCutByField = 94259;
inline constexpr int kTextCutterFieldTitle = 94260;
inline constexpr int kTextCutterDatabase = 94261;
inline constexpr int kTextCutterField = 94262;
inline constexpr int kTextCutterFieldNote = 94263;
// Send-file page.
inline constexpr int kTextChooseFile = 94300;
inline constexpr int kTextSendFile = 94301;
inline constexpr int kTextNetwork = 94302;
inline constexpr int kTextTimedSend = 94303;
inline constexpr int kTextEvery = 94304;
inline constexpr int kTextSecondsPerSend = 94305;
inline constexpr int kTextVariable = 94306;
// Shown when the repeat interval is not a whole number from 1 to kMaxInterval.
inline constexpr int kTextBadInterval = 94307;
// Also covers an empty path and a file too large to send in one piece.
inline constexpr int kTextFileOpenError = 94308;
inline constexpr int kTextConnectionFailed = 94309;
// The text takes one argument, the time of day the send succeeded.
inline constexpr int kTextFileSent = 94340;

} // namespace pellanor
