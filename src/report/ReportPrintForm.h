// The print form of a report page: the same page (cp949 HTML as the writers
// make it) rewritten for Qt's rich text, which lays a page out by a smaller
// set of rules than a web browser. The page's file is never changed; the
// desktop program shows and prints this form where it has no web engine.
//
// What the rich text would lose, and how the form keeps it:
// - cell heights (height='30') and table heights (the title's frame): the
//   rows' height, as padding above and below the cell's text (a spacer
//   lower than a line: its text as small as it);
// - line-height in points: given in pixels, which it reads;
// - font families: left out, so that the view's font (one that the system
//   has, with Hangul) sets the whole page;
// - the rule for td, which would also size the bold text of a cell whose
//   class has a size of its own ("비 율", the confirmation line): a rule for
//   the body;
// - the background of a table with collapsed borders and of a row, which it
//   drops: given to each of their cells;
// - runs of ideographic spaces (U+3000, the date line's gaps), which it
//   collapses: each one as three non-breaking spaces (about its width);
// - vertical centring of a row's cells, a row-spanning cell included (it
//   puts them at the top): every cell centred unless it says otherwise;
// - a table framed by a style border ("border:1px solid"): a table border;
// - bordered tables (border='1' with light and dark colours): single black
//   lines around every cell;
// - column widths in percent that add up to less than a full-width table
//   (10, 10, 25 and 35 on the usage per PC), which it leaves unfilled:
//   scaled to fill it, as a browser does;
// - <center>, which narrows the full-width tables inside it: left out (the
//   tables are full width, their cells say their own alignment).
#pragma once

#include <string>
#include <string_view>

std::string reportPrintForm(std::string_view page);
