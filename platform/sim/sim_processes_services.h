// The service commands on the simulated machine: "net stop NAME" stops the
// machine's service NAME, and "sc config NAME start= TYPE" changes its start
// type, both through the machine's service manager. Like the platform's
// service manager, which keeps each service's start type as the `Start`
// value of "SYSTEM\CurrentControlSet\services\NAME", "sc config" also writes
// that value when the machine's registry has the key.
#pragma once

#include <string>
#include <vector>

namespace zel::sim {

class SimMachine;

// Whether the words are one of the two service commands.
bool IsServiceCommand(const std::vector<std::string>& words);
// Carries one out; true (the program ran) with what it printed in `output`.
bool RunServiceCommand(SimMachine& machine, const std::vector<std::string>& words, std::string* output);

}  // namespace zel::sim
