// The settings dialog (dialog 136): detailed audit and closing after a saved
// audit, read from the program context and saved into InsSetting.ini.
#pragma once

#include <QDialog>

struct ProgramContext;
class QCheckBox;

class CSettingsDialog : public QDialog {
  Q_OBJECT

 public:
  CSettingsDialog(ProgramContext& context, QWidget* parent = nullptr);

  QCheckBox* detailSearchBox() const { return detailSearch_; }
  QCheckBox* endCloseBox() const { return endClose_; }

 public slots:
  // "저 장": writes both settings and closes with Accepted. A file that
  // cannot be written leaves the old values in force.
  void save();

 private:
  ProgramContext& context_;
  QCheckBox* detailSearch_ = nullptr;
  QCheckBox* endClose_ = nullptr;
};
