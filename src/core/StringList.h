#pragma once

#include <string>
#include <vector>

// An ordered list of cp949 texts: a table header or a table row.
using StringList = std::vector<std::string>;
