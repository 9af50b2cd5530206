// The comparison of two audit rounds in a window of its own: the program
// table and the PC table of the core's RoundComparison, each sortable by a
// click on a column title (counts as numbers), "내보내기" writing both as a
// spreadsheet (.xls text or .xlsx workbook) and "인쇄" showing the page
// "점검결과 비교" in the print dialog. A comparison whose PC rows are made
// from its rounds keeps them: the window holds its first kWindowRows rows.
#pragma once

#include <QDialog>

#include "gui/app/WindowContext.h"
#include "report/RoundCompare.h"

class CQuorvanta5Doc;
class QPrinter;
class QPushButton;
class QStandardItemModel;
class QTableView;

class CCompareDialog : public QDialog {
  Q_OBJECT

 public:
  // The most PC rows the window shows (a notice says when there are more).
  static constexpr size_t kWindowRows = 100000;

  // `beforeName` and `afterName` are the two files' native paths.
  CCompareDialog(ui::WindowContext& context, CQuorvanta5Doc& document, QPrinter& printer,
                 RoundComparison comparison, const QString& beforeName, const QString& afterName,
                 QWidget* parent = nullptr);

  QTableView* programTable() const { return programs_; }
  QTableView* pcTable() const { return pcs_; }
  QPushButton* exportButton() const { return export_; }
  QPushButton* printButton() const { return print_; }

  // Asks for a file and writes both tables to it; false when cancelled or
  // not written (the user has been told).
  bool exportTables();
  // Writes the page into CheckOut/RST and shows it in the print dialog.
  void printPage();

  // Chooses the two files, compares them and shows the window; a file of
  // another kind, two kinds, or a file that does not load is said.
  static void compareFiles(ui::WindowContext& context, CQuorvanta5Doc& document, QPrinter& printer,
                           QWidget* parent);

 private:
  ui::WindowContext& context_;
  CQuorvanta5Doc& document_;
  QPrinter& printer_;
  RoundComparison comparison_;
  QString beforeName_, afterName_;
  QTableView* programs_ = nullptr;
  QTableView* pcs_ = nullptr;
  QPushButton* export_ = nullptr;
  QPushButton* print_ = nullptr;
};
