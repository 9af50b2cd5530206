// The organisation's result rolled up from department results: each
// department's result built from its own totals with its licences entered
// there. Installs and licensed counts add up per program (matched by the
// totals' identity); the PCs and their installations are kept, each
// department's group names staying on its PCs. Beside the organisation's
// result each department's licences are kept by group (GroupCounts.h), so
// that the departments page shows each department's illegal copies.
#pragma once

#include <string>
#include <vector>

struct RollupOutcome {
  bool ok = false;
  std::string error;                  // cp949, naming the file; "" when the log lines say it
  std::string failedPath;             // native path of the department at fault
  std::vector<std::string> warnings;  // cp949: programs whose names or prices differ
};

// Rolls the results at `departments` (native paths, in order) up into
// `target` (native) and its group licences file. A PC (by PC_NAME) found in
// two departments is refused with its name; nothing is written on failure.
// The calling thread only.
RollupOutcome rollUpResults(const std::vector<std::string>& departments, const std::string& target);
