/*
 * Gives names to the numbers under which the host looks up its texts and recognises its menu
 * commands. HostStr ids are passed to CStringTable, while HostCmd ids identify actions, so one
 * entry can have a number in both groups and the two must not be mixed up. The numbers are shared
 * with the text table and partly with the component, so changing one here alone breaks the lookup.
 */
#pragma once
// Ids of the host's own texts (host/res/hoststrings.tsv). 53000, 53001, 53002, 53006, 53020, 53022,
// 53026, 53027, 53028, 53044 and 53046 are also looked up by the component.

#include <cstdint>

namespace HostStr {
inline constexpr std::uint32_t FileMenu = 53000;
inline constexpr std::uint32_t ToolsMenu = 53001;
inline constexpr std::uint32_t NewMenu = 53002;
// Several names, this one included, appear in both namespaces: HostStr::WorkOffline is the text
// and HostCmd::WorkOffline the command, so always write the qualifier.
inline constexpr std::uint32_t WorkOffline = 53003;
inline constexpr std::uint32_t SignOff = 53004;
inline constexpr std::uint32_t SwitchProfile = 53005;
inline constexpr std::uint32_t WriteMail = 53006;
inline constexpr std::uint32_t Exit = 53007;
inline constexpr std::uint32_t ViewMenu = 53008;
inline constexpr std::uint32_t WindowMenu = 53009;
inline constexpr std::uint32_t Cascade = 53010;
inline constexpr std::uint32_t Tile = 53011;
inline constexpr std::uint32_t CloseAll = 53012;
inline constexpr std::uint32_t HelpMenu = 53013;
inline constexpr std::uint32_t About = 53014;
inline constexpr std::uint32_t MailSettings = 53015;
inline constexpr std::uint32_t TitleSignedOn = 53016;
inline constexpr std::uint32_t TitleSignedOff = 53017;
inline constexpr std::uint32_t AboutText = 53018;
inline constexpr std::uint32_t Find = 53019;
inline constexpr std::uint32_t ShowLabels = 53020;
// Labels the name field in the switch dialog, which also uses the title, prompt and bad-name texts
// at 53023 to 53025.
inline constexpr std::uint32_t ProfileLabel = 53021;
inline constexpr std::uint32_t ShowToolbar = 53022;
inline constexpr std::uint32_t SwitchProfileTitle = 53023;
inline constexpr std::uint32_t SwitchProfilePrompt = 53024;
// The refused name is put into this text, so it needs a %1.
inline constexpr std::uint32_t BadProfileName = 53025;
inline constexpr std::uint32_t SmallButtons = 53026;
inline constexpr std::uint32_t LargeButtons = 53027;
inline constexpr std::uint32_t Caption = 53028;
inline constexpr std::uint32_t ComponentLoadFailed = 53029;
// Takes two values: %1 is the profile and %2 the reason, which is one of the texts that start at
// OpenResultFirst.
inline constexpr std::uint32_t ProfileOpenFailed = 53030;
inline constexpr std::uint32_t OpenResultFirst = 53031; // 53031..53035 describe results 0 and 2..5
// Numbering resumes after the block of results. 53032 to 53035 have no names here but are taken,
// because CSignOn::OpenResultText computes them.
inline constexpr std::uint32_t SettingsTitle = 53036;
inline constexpr std::uint32_t PasswordNotSaved = 53037;
inline constexpr std::uint32_t SettingsNotSaved = 53038;
inline constexpr std::uint32_t GeneralPage = 53039;
inline constexpr std::uint32_t IncomingPage = 53040;
inline constexpr std::uint32_t OutgoingPage = 53041;
inline constexpr std::uint32_t StateOffline = 53042;
inline constexpr std::uint32_t StateConnected = 53043;
inline constexpr std::uint32_t MailBox = 53044;
// Not next to StateConnected, as 53044 lies between, so the state texts cannot be reached by
// counting up from StateOffline.
inline constexpr std::uint32_t StateNotConnected = 53045;
inline constexpr std::uint32_t EditMenu = 53046;
inline constexpr std::uint32_t MakeDefaultMail = 53047;
inline constexpr std::uint32_t SaveAs = 53048;
inline constexpr std::uint32_t Cut = 53049;
inline constexpr std::uint32_t Copy = 53050;
inline constexpr std::uint32_t Paste = 53051;
inline constexpr std::uint32_t SelectAll = 53052;
// The highest text id in the list; a new text can continue from 53054.
inline constexpr std::uint32_t LinkTooLong = 53053;
} // namespace HostStr

// Command ids of the host's own menu entries (outside the component's 600..605).
namespace HostCmd {
// These five are the matching text id plus 200: 53003 gives 53203, and 53047 gives 53247. Keeping
// to that avoids clashes among them.
inline constexpr std::uint32_t WorkOffline = 53203;
inline constexpr std::uint32_t SignOff = 53204;
inline constexpr std::uint32_t SwitchProfile = 53205;
inline constexpr std::uint32_t MailSettings = 53215;
inline constexpr std::uint32_t MakeDefaultMail = 53247;
// The framework's Find command: the mailbox window puts its Find Next entry after it.
inline constexpr std::uint32_t EditFind = 57636;
// The framework's standard entries, carried out by the active document window.
inline constexpr std::uint32_t FileSaveAs = 57604;
// The plus 200 pattern does not hold for the framework's commands: the text for Copy is 53050, its
// command 57634. Find, at 57636, lies between Cut and Paste, so the edit commands are not one
// unbroken range.
inline constexpr std::uint32_t EditCopy = 57634;
inline constexpr std::uint32_t EditCut = 57635;
inline constexpr std::uint32_t EditPaste = 57637;
inline constexpr std::uint32_t EditSelectAll = 57642;
} // namespace HostCmd
