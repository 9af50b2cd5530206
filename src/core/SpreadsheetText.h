// Cells of the spreadsheet text exports (tab-separated, opened directly by
// spreadsheet programs). A cell that a spreadsheet would take for a formula
// is written with a leading single quote, so that it shows as the text it
// is and nothing in it is evaluated.
#pragma once

#include <string>
#include <string_view>

namespace spreadsheet {

// True when `cell` needs the quote: it starts with "=", "+", "@" or "-"
// followed by more text and is not a plain decimal number, or it starts with
// a tab or a CR. A lone "-" (the empty marker) and numbers such as "12",
// "-3" or "+1.5" stay as they are.
bool needsQuote(std::string_view cell);

// Appends `cell` to `out`, quoted when needsQuote says so.
void appendCell(std::string& out, std::string_view cell);

}  // namespace spreadsheet
