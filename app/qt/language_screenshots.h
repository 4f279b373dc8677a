// Pictures of the window in another language than the one it runs in: a
// second main dialog on the same application state, built in that language,
// rendered into its own window and saved.
#pragma once

#include <cstdint>
#include <string>

#include "app/startup.h"

namespace zel::qt {

// Saves the Drive Info page of the drive at table position `drive` in
// language `languageId` as `dir`/`name`. The running dialog's state is left
// as it was (language, tag and page names). False with `error` set when the
// window could not be built or the file written.
bool SaveDriveInfoInLanguage(CQuarn_SSDZelvDlg& dialog, uint16_t languageId, int32_t drive,
                             const std::string& dir, const std::string& name, std::string* error);

}  // namespace zel::qt
