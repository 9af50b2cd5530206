/*
 * An editable result grid with one line editor that is laid over the cell being edited, instead of
 * Qt's item delegates. The keyboard path stores a cell through store() and then moves or closes
 * the editor. The mouse path takes three steps: losing the focus saves the text in the lost
 * fields, the press decides whether it becomes the pending edit, and the release validates that
 * edit before another cell opens. Both paths validate through ResultGrid, and a refused text
 * returns to its own cell for correction.
 */
#include "gui/result/CEditListCtrl.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QRegularExpressionValidator>
#include <QTimer>

#include "core/AppUtil.h"
#include "gui/app/ColumnFit.h"
#include "gui/app/Prompter.h"
#include "gui/app/QtText.h"
#include "gui/result/ResultGridModel.h"

// The parent is the viewport, not the grid, because visualRect gives cell positions in viewport
// coordinates; the viewport also deletes the editor.
CCellEdit::CCellEdit(CEditListCtrl* grid) : QLineEdit(grid->viewport()), ownerGrid_(grid) {
  setObjectName(QStringLiteral("1004"));
  setAccessibleName(QStringLiteral("수량"));
  setFont(grid->font());
  setFrame(true);
  hide();
}

// The cell must be scrolled into view beforehand, since its rectangle is read once, here.
void CCellEdit::showAt(int row, int column, const QString& text, bool numericOnly) {
  const QRect cell = ownerGrid_->visualRect(ownerGrid_->model()->index(row, column));
  setGeometry(cell);
  const QVariant alignment = ownerGrid_->model()->headerData(column, Qt::Horizontal, Qt::TextAlignmentRole);
  setAlignment(alignment.isValid() ? Qt::Alignment(alignment.toInt()) : Qt::AlignLeft | Qt::AlignVCenter);
  if (numericOnly) {
    // The pattern also accepts empty text, so the box can be cleared while typing;
    // validateAndStore judges the final value.
    if (validator() == nullptr)
      setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this));
  } else {
    setValidator(nullptr);
  }
  editRow_ = row;
  editColumn_ = column;
  // Assistive technology names the editor after the program and the count
  // it edits ("Photoshop CS6 — 정품수량").
  const QString program =
      ownerGrid_->model()->index(row, ResultGrid::kProduct).data(Qt::DisplayRole).toString();
  const QString count = ownerGrid_->model()->headerData(column, Qt::Horizontal).toString();
  setAccessibleName(program.isEmpty() ? count : program + QStringLiteral(" — ") + count);
  setText(text);
  show();
  raise();
  setFocus(Qt::OtherFocusReason);
  selectAll();
}

// Discards the text without storing it. The row is reset before hide(), because hiding a focused
// editor raises focusOutEvent, which must find no edit to handle.
void CCellEdit::close() {
  editRow_ = -1;
  editColumn_ = -1;
  hide();
}

bool CCellEdit::event(QEvent* event) {
  // Tab and Shift+Tab move between the editable cells, not the focus.
  if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
      // QWidget's own event handling would turn Tab into a focus change before keyPressEvent saw
      // it, so it is passed on by hand here.
      keyPressEvent(key);
      return true;
    }
  }
  return QLineEdit::event(event);
}

void CCellEdit::keyPressEvent(QKeyEvent* event) {
  const int row = editRow_;
  const int column = editColumn_;
  ResultGrid& grid = ownerGrid_->model_.grid();
  switch (event->key()) {
    case Qt::Key_Escape:
      close();
      ownerGrid_->setFocus(Qt::OtherFocusReason);
      return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      // On refusal, store() has already reopened the editor with the typed text, so there is
      // nothing to close.
      if (ownerGrid_->store(row, column, text())) {
        close();
        ownerGrid_->setFocus(Qt::OtherFocusReason);
      }
      return;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: {
      int target = -1;
      if (event->key() == Qt::Key_Tab && !(event->modifiers() & Qt::ShiftModifier)) {
        // Tab stays in its row. Going backwards with columns 4 and 5 editable, for example, 5
        // leads to 4, and 4 finds nothing on its left and wraps to 5.
        target = grid.nextEditableColumn(column);
      } else {
        // The mirror of Tab: the nearest editable column to the left, else
        // the rightmost one to the right.
        for (int c = column - 1; c >= 0 && target < 0; --c)
          if (grid.isEditableColumn(c)) target = c;
        for (int c = ResultGrid::kColumns - 1; c > column && target < 0; --c)
          if (grid.isEditableColumn(c)) target = c;
      }
      ownerGrid_->moveEditor(row, target);
      return;
    }
    case Qt::Key_Up:
      // In row 0 the target is the cell itself, so moveEditor returns at once and the text stays
      // unstored in the open editor; Down does the same in the last row.
      ownerGrid_->moveEditor(row > 0 ? row - 1 : row, column);
      return;
    case Qt::Key_Down:
      ownerGrid_->moveEditor(row + 1 < grid.rowCount() ? row + 1 : row, column);
      return;
    default:
      QLineEdit::keyPressEvent(event);
  }
}

void CCellEdit::focusOutEvent(QFocusEvent* event) {
  QLineEdit::focusOutEvent(event);
  // This is close() hiding the editor, not a user leaving it.
  if (editRow_ < 0) return;
  // A click elsewhere in the grid: the click decides what becomes of the
  // text (CEditListCtrl::mousePressEvent).
  if (event->reason() == Qt::MouseFocusReason) {
    ownerGrid_->lostRow_ = editRow_;
    ownerGrid_->lostColumn_ = editColumn_;
    ownerGrid_->lostText_ = text();
    // Kept only for the click being delivered now; a click elsewhere (a
    // button) leaves nothing behind.
    QTimer::singleShot(0, ownerGrid_, [grid = ownerGrid_] {
      grid->lostRow_ = grid->lostColumn_ = -1;
      grid->lostText_.clear();
    });
  }
  // Nothing is stored here: after a loss of focus not caused by the mouse, the typed text is gone.
  close();
}

CEditListCtrl::CEditListCtrl(ui::WindowContext& context, ResultGridModel& model, QWidget* parent)
    : QTableView(parent), context_(context), model_(model) {
  setModel(&model_);
  setShowGrid(true);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::SingleSelection);
  // Qt's own editors stay off; cells are edited through CCellEdit only.
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setWordWrap(false);
  setTextElideMode(Qt::ElideRight);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  verticalHeader()->setVisible(false);
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 8);
  horizontalHeader()->setHighlightSections(false);
  horizontalHeader()->setStretchLastSection(false);
  horizontalHeader()->setSectionsClickable(true);
  for (int c = 0; c < ResultGrid::kColumns; ++c) setColumnWidth(c, ResultGridModel::columnWidth(c));
  // Must come after setModel, which creates the selection model connected here.
  connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          &CEditListCtrl::onCurrentRowChanged);
}

void CEditListCtrl::fitTextColumns() {
  ui::fitColumnsToText(
      *this, {{ResultGrid::kCompany, 100}, {ResultGrid::kProduct, 170}, {ResultGrid::kOriginalFile, 100}},
      &ResultGridModel::columnWidth);
}

// True when no editor is open or its text was stored. False means the editor is open again on the
// refused cell, so the caller should not go on.
bool CEditListCtrl::commitEdit() {
  if (!editing()) return true;
  if (!store(editor_->editRow(), editor_->editColumn(), editor_->text())) return false;
  editor_->close();
  setFocus(Qt::OtherFocusReason);
  return true;
}

void CEditListCtrl::selectRow(int row) {
  // The grid moves the selection itself: the pending edit stays as it is.
  const QModelIndex index = model_.index(row, 0);
  // Silences onCurrentRowChanged, which would otherwise clear the pending edit. Callers that want
  // the install information shown must therefore ask for it themselves.
  selecting_ = true;
  selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  selecting_ = false;
  scrollTo(index);
}

void CEditListCtrl::openEditor(int row, int column, const QString& text) {
  if (editor_ == nullptr) editor_ = new CCellEdit(this);
  // Scrolling comes first because showAt reads the cell's position. It may also close an open
  // editor, so the text is passed in rather than read from the editor.
  scrollTo(model_.index(row, column));
  editor_->showAt(row, column, text, model_.grid().isNumericOnly(column));
}

// A message window that takes the focus closes the editor, so the cell and its text come as
// arguments and the editor is opened anew. An empty message reopens it silently.
void CEditListCtrl::refuse(int row, int column, const QString& text, const std::string& message) {
  if (!message.empty()) context_.prompter->inform(this, ui::toQ(message));
  openEditor(row, column, text);
}

bool CEditListCtrl::store(int row, int column, const QString& text) {
  std::string message;
  if (!model_.grid().validateAndStore(row, column, ui::fromQ(text), message)) {
    refuse(row, column, text, message);
    return false;
  }
  model_.rowChanged(row);
  emit countsChanged();
  return true;
}

void CEditListCtrl::moveEditor(int row, int column) {
  if (editor_ == nullptr) return;
  const int fromRow = editor_->editRow();
  const int fromColumn = editor_->editColumn();
  if (row == fromRow && column == fromColumn) return;
  if (!model_.grid().isEditableColumn(column)) return;
  pendingRow_ = fromRow;
  pendingColumn_ = fromColumn;
  pendingText_ = editor_->text();
  // Storing precedes any change of selection, so a refused value keeps both the selection and the
  // editor on the cell being left.
  if (!store(fromRow, fromColumn, pendingText_)) return;
  selectRow(row);
  openEditor(row, column, ui::toQ(model_.grid().text(row, column)));
  model_.grid().showInstallInfo(row);
}

// An out-of-range row or a column that is not editable is ignored. Text still open in another cell
// is not stored here; commitEdit does that.
void CEditListCtrl::editCell(int row, int column) {
  if (row < 0 || row >= model_.rowCount() || !model_.grid().isEditableColumn(column)) return;
  selectRow(row);
  openEditor(row, column, ui::toQ(model_.grid().text(row, column)));
  model_.grid().showInstallInfo(row);
}

void CEditListCtrl::onCurrentRowChanged(const QModelIndex& current, const QModelIndex&) {
  if (selecting_) return;
  if (editing()) {
    pendingRow_ = editor_->editRow();
    pendingColumn_ = editor_->editColumn();
    pendingText_ = editor_->text();
    return;
  }
  // The pending edit must survive the row change that the click itself causes.
  if (lostRow_ >= 0) return;  // a click in the grid: mousePressEvent decides
  pendingRow_ = pendingColumn_ = -1;
  pendingText_.clear();
  model_.grid().showInstallInfo(current.isValid() ? current.row() : -1);
}

void CEditListCtrl::mousePressEvent(QMouseEvent* event) {
  const QModelIndex hit = indexAt(event->position().toPoint());
  // The editor lost the focus to this click: leaving its row keeps its
  // text as the pending edit, staying in it drops the edit.
  if (lostRow_ >= 0) {
    // With "12" open in row 3, a click in row 5 makes it pending for row 3, to be stored on
    // release; a click in another cell of row 3 drops it.
    if (!hit.isValid() || hit.row() != lostRow_) {
      pendingRow_ = lostRow_;
      pendingColumn_ = lostColumn_;
      pendingText_ = lostText_;
    }
  } else if (hit.isValid() && hit.row() != currentIndex().row()) {
    pendingRow_ = pendingColumn_ = -1;
    pendingText_.clear();
  }
  QTableView::mousePressEvent(event);
  // Cleared only after the base class has moved the current row, because onCurrentRowChanged tests
  // lostRow_ during that call.
  lostRow_ = lostColumn_ = -1;
  lostText_.clear();
}

void CEditListCtrl::mouseReleaseEvent(QMouseEvent* event) {
  QTableView::mouseReleaseEvent(event);
  if (event->button() != Qt::LeftButton) return;
  // The cell under the release counts, so a drag that ends on another cell opens that one.
  const QModelIndex hit = indexAt(event->position().toPoint());
  if (pendingRow_ != -1 && pendingColumn_ != -1) {
    std::string message;
    if (!model_.grid().validateAndStore(pendingRow_, pendingColumn_, ui::fromQ(pendingText_), message)) {
      // Copies, because refuse() takes the text by reference and event handlers may rewrite the
      // pending members while a message is up.
      const int row = pendingRow_, column = pendingColumn_;
      const QString text = pendingText_;
      selectRow(row);
      refuse(row, column, text, message);
      return;
    }
    model_.rowChanged(pendingRow_);
    emit countsChanged();
  }
  if (!hit.isValid() || !model_.grid().isEditableColumn(hit.column())) {
    model_.grid().showInstallInfo(hit.isValid() ? hit.row() : -1);
    return;
  }
  selectRow(hit.row());
  openEditor(hit.row(), hit.column(), ui::toQ(model_.grid().text(hit.row(), hit.column())));
  model_.grid().showInstallInfo(hit.row());
}

void CEditListCtrl::keyPressEvent(QKeyEvent* event) {
  // F2 or Enter on a row opens the editor on its install count, so the
  // counts can be edited without a mouse.
  if ((event->key() == Qt::Key_F2 || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
      currentIndex().isValid()) {
    // selectRow leaves the current cell in column 0, so a column that is not editable falls back
    // to a search starting before the first column.
    const int column = model_.grid().isEditableColumn(currentIndex().column())
                           ? currentIndex().column()
                           : model_.grid().nextEditableColumn(-1);
    editCell(currentIndex().row(), column);
    return;
  }
  QTableView::keyPressEvent(event);
}

void CEditListCtrl::wheelEvent(QWheelEvent* event) {
  // Taking the focus closes the editor through focusOutEvent before the rows move; its text is not
  // stored.
  if (editing()) setFocus(Qt::MouseFocusReason);
  QTableView::wheelEvent(event);
}

void CEditListCtrl::scrollContentsBy(int dx, int dy) {
  // Covers scrolling without the wheel too, such as the scroll bars and scrollTo.
  if (editing()) setFocus(Qt::MouseFocusReason);
  QTableView::scrollContentsBy(dx, dy);
}
