// The audit view (dialog 101): "점검시작" runs the user-information dialog,
// the scan under its progress dialog and the save; "목록추가" adds a program
// file by hand to the saved audit file; the list shows the current audit
// file, sorts by a header click and opens an item's folder on a double click.
#pragma once

#include <QWidget>

#include "gui/app/WindowContext.h"

class AuditListModel;
class CQuorvanta5Doc;
class CSearchProgressDialog;
class QPushButton;
class QTableView;

class CSearchView : public QWidget {
  Q_OBJECT

 public:
  CSearchView(ui::WindowContext& context, CQuorvanta5Doc& document, QWidget* parent = nullptr);

  // Empties the list and fills it from the document's audit file.
  void fillList();
  // Stops a running scan and waits for its worker (the main window closes).
  void stopScan();
  bool scanning() const { return progress_ != nullptr; }

  AuditListModel* model() const { return model_; }
  QTableView* list() const { return list_; }
  QPushButton* startButton() const { return start_; }
  QPushButton* addButton() const { return add_; }
  // The progress dialog while a scan runs, else nullptr.
  CSearchProgressDialog* progressDialog() const { return progress_; }

 public slots:
  void onStartAudit();
  void onListAdd();

 signals:
  // The window title's file part ("" for none).
  void titleRequested(const QString& name);
  // The audit was saved and the setting "EndClose" is on.
  void closeRequested();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void onHeaderClicked(int column);
  void onDoubleClicked(const QModelIndex& index);
  void selectRow(int row);
  // The folder where "목록추가"'s file dialog starts.
  QString addFolder() const;

  ui::WindowContext& context_;
  CQuorvanta5Doc& document_;
  AuditListModel* model_ = nullptr;
  QTableView* list_ = nullptr;
  QPushButton* start_ = nullptr;
  QPushButton* add_ = nullptr;
  CSearchProgressDialog* progress_ = nullptr;
  bool closing_ = false;
};
