// The tray program's own string table (English only) and its fixed texts.
#pragma once

#include <string>

namespace zel {

inline constexpr int kTrayStringPostpone = 133;
inline constexpr int kTrayStringPerformTrim = 134;
inline constexpr int kTrayStringCancelTrim = 135;
inline constexpr int kTrayStringAppName = 136;
inline constexpr int kTrayStringSsdOptimizationDone = 289;
inline constexpr int kTrayStringAppTitle = 57344;

// The text of a string id of the table; empty for an id it does not hold.
std::string TrayString(int id);

// The dialog's caption (its template's).
inline constexpr const char* kTrayDialogCaption = "ZelvaneSysTray";
// The OK command's message; no control of the dialog sends that command.
inline constexpr const char* kTrayScheduleDoneText = "Schedule Trim done!";
// Postpone with an hours text that is not a number.
inline constexpr const char* kTrayPostponeErrorText = "CZelvaneSysTrayDlg::OnBnClickedPostpone():error input";

}  // namespace zel
