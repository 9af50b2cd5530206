#include <gtest/gtest.h>

#include "TestSupport.h"
#include "report/ReportPrintForm.h"

using testing_support::ko;

namespace {

TEST(ReportPrintForm, RewritesWhatRichTextWouldLose) {
  const struct {
    const char* page;
    const char* form;
  } cases[] = {
      // A cell's height becomes padding around a 20 px line; every cell is
      // centred vertically, also one that spans rows.
      {"<td width='8%' height='30' align='center'>1</td>",
       "<td width='8%' height='30' align='center' valign='middle' style='padding-top:5px; "
       "padding-bottom:5px;'>1</td>"},
      {"<td align='center' rowspan='3'>x</td>", "<td align='center' rowspan='3' valign='middle'>x</td>"},
      // The totals' line is 20pt (27 px).
      {"<td height='40' align='center' class='total'>t</td>",
       "<td height='40' align='center' class='total' valign='middle' style='padding-top:6px; "
       "padding-bottom:6px;'>t</td>"},
      // A style of its own keeps its declarations after the padding.
      {"<td width='10%' height='30' align='right' style='font-size:8pt'>1</td>",
       "<td width='10%' height='30' align='right' style='padding-top:5px; padding-bottom:5px; font-size:8pt' "
       "valign='middle'>1</td>"},
      // A height of a line adds nothing; a lower one (a spacer) makes its
      // text as small; a given valign stays.
      {"<td height='20' valign='top'>a</td>", "<td height='20' valign='top'>a</td>"},
      {"<td height='5' valign='top'> </td>",
       "<td height='5' valign='top' style='font-size:3px; line-height:5px;'> </td>"},
      // Frames and bordered tables.
      {"<table width='100%' cellspacing='0' cellpadding='0' style='border:1px solid #000000'>",
       "<table width='100%' cellspacing='0' cellpadding='0' border='1' bordercolor='#000000' "
       "style='border-style:solid'>"},
      // A table's height goes to its cells, by the line of the text they
      // hold (the title's inside the title's frame); not to an inner table's.
      {"<table width='100%' height='60' cellpadding='0'><tr><td align='center'><table border='0'><tr>"
       "<td class='title'>T</td></tr></table></td></tr></table>",
       "<table width='100%' cellpadding='0'><tr><td align='center' valign='middle' style='padding-top:13px; "
       "padding-bottom:13px;'><table border='0'><tr><td class='title' valign='middle'>T</td></tr></table>"
       "</td></tr></table>"},
      {"<table height='40'><tr><td>a</td></tr></table>",
       "<table><tr><td valign='middle' style='padding-top:10px; padding-bottom:10px;'>a</td></tr></table>"},
      {"<table width='100%' border='1' bordercolordark='white' bordercolorlight='black'>",
       "<table width='100%' border='1' bordercolordark='white' bordercolorlight='black' "
       "bordercolor='#000000' "
       "style='border-collapse:collapse'>"},
      {"<table border='0' cellspacing='0'>", "<table border='0' cellspacing='0'>"},
      // The background of a table goes to its cells (not to an inner
      // table's, nor over a cell's own).
      {"<table bgcolor='#E6E6FA'><tr><td>a</td><td bgcolor='red'>b</td><td><table><tr><td>c</td></tr></table>"
       "</td></tr></table>",
       "<table bgcolor='#E6E6FA'><tr><td valign='middle' bgcolor='#E6E6FA'>a</td><td bgcolor='red' "
       "valign='middle'>b</td><td valign='middle' bgcolor='#E6E6FA'><table><tr><td "
       "valign='middle'>c</td></tr>"
       "</table></td></tr></table>"},
      // So does a row's, before the table's and for that row only.
      {"<table bgcolor='white'><tr bgcolor='#E6E6FA'><td>a</td></tr><tr><td>b</td></tr></table>",
       "<table bgcolor='white'><tr bgcolor='#E6E6FA'><td valign='middle' "
       "bgcolor='#E6E6FA'>a</td></tr><tr><td "
       "valign='middle' bgcolor='white'>b</td></tr></table>"},
      // <center> goes; other tags and text stay as they are.
      {"<body><center><b>a</b></center></body>", "<body><b>a</b></body>"},
      // Line heights in points become pixels, only inside the style.
      {"<style>  td { font-size: 10pt; line-height: 15pt; }</style>line-height: 15pt td { x }",
       "<style>  body { font-size: 10pt; line-height: 20px; }</style>line-height: 15pt td { x }"},
      // So do font families there.
      {"<style>  .title { font-family: 'x'; font-size: 22pt; line-height: 25pt; }</style>",
       "<style>  .title { font-size: 22pt; line-height: 33px; }</style>"},
      // Columns of a full-width table that leave room: scaled to fill it,
      // in every row; nested tables and tables filled already as they are.
      {"<table width='100%'><tr><td width='10%'>a</td><td width='30%'>b</td></tr>"
       "<tr><td width='10%'>c</td><td>d</td></tr></table><table width='100%'><tr><td width='50%'></td>"
       "<td width='50%'></td></tr></table>",
       "<table width='100%'><tr><td width='25%' valign='middle'>a</td><td width='75%' "
       "valign='middle'>b</td></tr>"
       "<tr><td width='25%' valign='middle'>c</td><td valign='middle'>d</td></tr></table><table width='100%'>"
       "<tr><td width='50%' valign='middle'></td><td width='50%' valign='middle'></td></tr></table>"},
      {"<table width='100%'><tr><td width='10%'>a</td><td width='25%'>b</td><td width='35%'><table "
       "width='100%'>"
       "<tr><td width='10%'>x</td></tr></table></td></tr></table>",
       "<table width='100%'><tr><td width='10%' valign='middle'>a</td><td width='25%' valign='middle'>b</td>"
       "<td width='35%' valign='middle'><table width='100%'><tr><td width='100%' valign='middle'>x</td></tr>"
       "</table></td></tr></table>"},
      {"<table width='100%'><tr><td width='10%'>a</td><td>b</td></tr></table>",
       "<table width='100%'><tr><td width='10%' valign='middle'>a</td><td "
       "valign='middle'>b</td></tr></table>"},
      {"<table width='100%'><tr><td width='10%' height='30'>1</td><td width='30%'>2</td></tr></table>",
       "<table width='100%'><tr><td width='25%' height='30' valign='middle' style='padding-top:5px; "
       "padding-bottom:5px;'>1</td><td width='75%' valign='middle'>2</td></tr></table>"},
      {"<table width='100%'><tr><td width='10%'>a</td><td width='25%'>b</td><td "
       "width='35%'>c</td></tr></table>",
       "<table width='100%'><tr><td width='14.29%' valign='middle'>a</td><td width='35.71%' "
       "valign='middle'>b</td>"
       "<td width='50%' valign='middle'>c</td></tr></table>"},
      // An unterminated tag is kept.
      {"a<td height='30'", "a<td height='30'"},
  };
  for (const auto& c : cases) EXPECT_EQ(reportPrintForm(c.page), c.form) << c.page;
}

TEST(ReportPrintForm, IdeographicSpacesBecomeNonBreakingSpaces) {
  // The date line's gaps, in cp949 (U+3000 is A1 A1).
  EXPECT_EQ(reportPrintForm(ko("200　년　　　월")),
            ko("200") + "&nbsp;&nbsp;&nbsp;" + ko("년") +
                "&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;" + ko("월"));
  // A1 A1 across two characters is not one: "가" (B0 A1) before "、" (A1 A2)
  // and a lone trail byte A1 after a lead byte stay as they are.
  const std::string pair = "\xB0\xA1\xA1\xA2";
  EXPECT_EQ(reportPrintForm(pair), pair);
  const std::string last = "x\xB0\xA1";
  EXPECT_EQ(reportPrintForm(last), last);
}

}  // namespace
