// The editable grid of the result view: a table over ResultGridModel whose
// install and licensed counts are edited in place by a CCellEdit floating
// over the cell. The checks and the stores are the core's
// (ResultGrid::validateAndStore); the grid opens and closes the editor,
// keeps the pending edit that the next click validates, and shows refusals.
#pragma once

#include <QLineEdit>
#include <QTableView>
#include <string>

#include "gui/app/WindowContext.h"

class CEditListCtrl;
class ResultGridModel;

class CCellEdit : public QLineEdit {
  Q_OBJECT

 public:
  explicit CCellEdit(CEditListCtrl* grid);

  // Opens over a cell with `text`, all of it selected.
  void showAt(int row, int column, const QString& text, bool numericOnly);
  void close();
  int editRow() const { return editRow_; }
  int editColumn() const { return editColumn_; }

 protected:
  bool event(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  CEditListCtrl* ownerGrid_;
  int editColumn_ = -1;
  int editRow_ = -1;
};

class CEditListCtrl : public QTableView {
  Q_OBJECT

 public:
  CEditListCtrl(ui::WindowContext& context, ResultGridModel& model, QWidget* parent = nullptr);

  // The editor, once the first click on an editable cell has made it.
  CCellEdit* editor() const { return editor_; }
  bool editing() const { return editor_ != nullptr && editor_->isVisible(); }
  int pendingRow() const { return pendingRow_; }
  int pendingColumn() const { return pendingColumn_; }
  // Opens the editor on a cell as a click on it does (tests, keyboard).
  void editCell(int row, int column);
  // Stores the open editor's text and closes it, as Enter does; false (the
  // refusal said, the editor kept) when the count is refused. True when no
  // editor is open.
  bool commitEdit();
  // Widens the maker, program and file name columns to their longest text
  // (within a limit each), never below their own width.
  void fitTextColumns();

 signals:
  // A count was stored: the chart and the installation list follow.
  void countsChanged();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;

 private:
  friend class CCellEdit;

  // Validates and stores a text for a cell; a refusal is shown and the
  // editor reopened on the cell with the text selected. True when stored.
  bool store(int row, int column, const QString& text);
  void refuse(int row, int column, const QString& text, const std::string& message);
  void openEditor(int row, int column, const QString& text);
  void selectRow(int row);
  // Tab, Shift+Tab and the arrows from the editor.
  void moveEditor(int row, int column);
  void onCurrentRowChanged(const QModelIndex& current, const QModelIndex& previous);
  void onEditorClosedByFocus();

  ui::WindowContext& context_;
  ResultGridModel& model_;
  CCellEdit* editor_ = nullptr;
  int pendingRow_ = -1;
  int pendingColumn_ = -1;
  QString pendingText_;
  // The editor's cell and text when it last lost the focus to the grid
  // itself (a click in the grid), so that the click can keep them pending.
  int lostRow_ = -1;
  int lostColumn_ = -1;
  QString lostText_;
  bool selecting_ = false;
};
