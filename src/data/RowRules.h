// Rules about software rows shared by the audit, totals and result files and
// the lists that show them.
#pragma once

#include <string_view>

class MultiTable;

// Moves the rows whose DISP_COMPANY names one of the ten listed vendors to the
// top, in the order they were met (compared without regard to letter case).
void orderByVendor(MultiTable& table);

// True when `company` is one of the listed vendors.
bool isListedVendor(std::string_view company);
