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
      // A height no taller than the line adds nothing; a given valign stays.
      {"<td height='5' valign='top'> </td>", "<td height='5' valign='top'> </td>"},
      // Frames and bordered tables.
      {"<table width='100%' height='60' cellspacing='0' cellpadding='0' style='border:1px solid #000000'>",
       "<table width='100%' height='60' cellspacing='0' cellpadding='0' border='1' bordercolor='#000000' "
       "style='border-style:solid'>"},
      {"<table width='100%' border='1' bordercolordark='white' bordercolorlight='black'>",
       "<table width='100%' border='1' bordercolordark='white' bordercolorlight='black' "
       "bordercolor='#000000' "
       "style='border-collapse:collapse'>"},
      {"<table border='0' cellspacing='0'>", "<table border='0' cellspacing='0'>"},
      // <center> goes; other tags and text stay as they are.
      {"<body><center><b>a</b></center></body>", "<body><b>a</b></body>"},
      // Line heights in points become pixels, only inside the style.
      {"<style>  td { font-size: 10pt; line-height: 15pt; }</style>line-height: 15pt",
       "<style>  td { font-size: 10pt; line-height: 20px; }</style>line-height: 15pt"},
      // An unterminated tag is kept.
      {"a<td height='30'", "a<td height='30'"},
  };
  for (const auto& c : cases) EXPECT_EQ(reportPrintForm(c.page), c.form) << c.page;
}

TEST(ReportPrintForm, IdeographicSpacesBecomeNonBreakingSpaces) {
  // The date line's gaps, in cp949 (U+3000 is A1 A1).
  EXPECT_EQ(reportPrintForm(ko("200　년　　　월")),
            ko("200") + "&nbsp;&nbsp;" + ko("년") + "&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;" + ko("월"));
  // A1 A1 across two characters is not one: "가" (B0 A1) before "、" (A1 A2)
  // and a lone trail byte A1 after a lead byte stay as they are.
  const std::string pair = "\xB0\xA1\xA1\xA2";
  EXPECT_EQ(reportPrintForm(pair), pair);
  const std::string last = "x\xB0\xA1";
  EXPECT_EQ(reportPrintForm(last), last);
}

}  // namespace
