// The result view (dialog 103): the company panel at the top, the program
// list as the editable grid with the illegal-copy chart beside it (below it
// where the grid's counts, up to the rate, would not stay in view), the
// installation list of the selected program below it on request, and the
// buttons "목록삭제", "저장", "확장(▲)" and "설치정보 보이기". The count rules
// are the core's ResultGrid; the particulars are the core's CompanyInfo.
#pragma once

#include <QWidget>
#include <memory>

#include "gui/app/WindowContext.h"
#include "gui/result/ResultGridModel.h"
#include "result/ResultGrid.h"

class CCompanyInfoDlg;
class CEditListCtrl;
class CQuorvanta5Doc;
class IllegalCopyChart;
class InstallListModel;
class QComboBox;
class QBoxLayout;
class QGroupBox;
class QPushButton;
class QTableView;
class ResultGridModel;

class CResultView : public QWidget, public ResultGrid::Owner {
  Q_OBJECT

 public:
  CResultView(ui::WindowContext& context, CQuorvanta5Doc& document, QWidget* parent = nullptr);
  ~CResultView() override;

  // Rebuilds the program list (and the chart) from the current result; the
  // installation list is emptied.
  void fillProgramList();
  // Takes the index of the current result's history made on the thread
  // that loaded it, so that filling the list does not make it again; false
  // when it is not the current result's.
  bool adoptIndex(ResultIndex&& index);
  // Fills the company panel from the current result.
  void fillBaseInfo();
  // Asks for a file name and saves the current result; true when written.
  bool saveResult();
  // The four names are filled (the first empty one is said and focused).
  bool checkRequired();

  // ResultGrid::Owner
  void showInstallations(int programIndex) override;
  void forgetShownProgram() override { shownProgram_ = -1; }

  CEditListCtrl* programList() const { return programList_; }
  ResultGridModel* model() const { return model_; }
  QTableView* installList() const { return installList_; }
  InstallListModel* installModel() const { return installModel_; }
  CCompanyInfoDlg* companyPanel() const { return companyPanel_; }
  IllegalCopyChart* chart() const { return chart_; }
  QPushButton* saveButton() const { return saveButton_; }
  QPushButton* deleteButton() const { return deleteButton_; }
  QPushButton* expandButton() const { return expandButton_; }
  QPushButton* installInfoButton() const { return installInfoButton_; }
  int shownProgram() const { return shownProgram_; }
  // "전체" and the result's groups; a group shows only the programs installed
  // on its PCs.
  QComboBox* groupFilter() const { return groupFilter_; }
  // Whether the chart is below the grid (else beside it).
  bool chartBelow() const { return chartBelow_; }

 public slots:
  void onSave();
  void onDelete();
  void onExpand();
  void onInstallInfo();

 signals:
  void titleRequested(const QString& name);
  // A save (and its reading back) holds the document on a worker from
  // true until false: nothing may replace it meanwhile.
  void busyChanged(bool busy);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  RstFile* currentResult();
  void updateChart();
  void fillGroupFilter();
  void applyGroupFilter();
  // Beside the grid when the grid keeps room for its columns up to the
  // rate, else below it; the name columns narrower than fitted where the
  // counts would not stay in view otherwise.
  void placeChart();

  ui::WindowContext& context_;
  CQuorvanta5Doc& document_;
  ResultGrid grid_;
  QPushButton* saveButton_ = nullptr;         // 1023
  QPushButton* deleteButton_ = nullptr;       // 4
  QPushButton* expandButton_ = nullptr;       // 1002
  QPushButton* installInfoButton_ = nullptr;  // 1011
  QTableView* installList_ = nullptr;         // 1001
  InstallListModel* installModel_ = nullptr;
  CEditListCtrl* programList_ = nullptr;  // 1009
  ResultGridModel* model_ = nullptr;
  CCompanyInfoDlg* companyPanel_ = nullptr;  // dialog 131
  IllegalCopyChart* chart_ = nullptr;
  QGroupBox* programBox_ = nullptr;  // 1026
  QComboBox* groupFilter_ = nullptr;
  QBoxLayout* upper_ = nullptr;  // the grid and the chart
  bool chartBelow_ = false;
  // The name columns (company, product, original file) as fitted to their
  // text, before placeChart narrows them.
  int fittedWidths_[3] = {ResultGridModel::columnWidth(ResultGrid::kCompany),
                          ResultGridModel::columnWidth(ResultGrid::kProduct),
                          ResultGridModel::columnWidth(ResultGrid::kOriginalFile)};
  int shownProgram_ = -1;
  // The document's result generation the grid's index was made for.
  uint64_t indexedGeneration_ = ~uint64_t{0};
  // ... and the one the installation list was filled from.
  uint64_t installGeneration_ = ~uint64_t{0};
};
