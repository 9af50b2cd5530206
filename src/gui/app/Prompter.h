// Message boxes: every box the windows show goes through one Prompter, so a
// test can answer them without a window blocking.
#pragma once

#include <QString>

class QWidget;

namespace ui {

class Prompter {
 public:
  virtual ~Prompter() = default;
  // A message with an OK button; returns when it is answered.
  virtual void inform(QWidget* parent, const QString& text) = 0;
  // A question with Yes and No; true for Yes.
  virtual bool ask(QWidget* parent, const QString& text) = 0;
};

// The real boxes (QMessageBox, caption "Quorvanta4").
class MessageBoxPrompter : public Prompter {
 public:
  void inform(QWidget* parent, const QString& text) override;
  bool ask(QWidget* parent, const QString& text) override;
};

}  // namespace ui
