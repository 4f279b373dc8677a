#include "tray/tray_strings.h"

namespace zel {

std::string TrayString(int id) {
  switch (id) {
    case kTrayStringPostpone: return "Postpone";
    case kTrayStringPerformTrim: return "Perform Trim";
    case kTrayStringCancelTrim: return "Cancel Trim";
    case kTrayStringAppName:
    case kTrayStringAppTitle: return "QUARN SSD Zelvane Scheduled Trim";
    case kTrayStringSsdOptimizationDone: return "SSD Optimization is done!";
    default: return std::string();
  }
}

}  // namespace zel
