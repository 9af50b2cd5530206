// The two about dialogs: the program's (dialog 100) and the maker's
// (dialog 143), each closed with "확인".
#pragma once

#include <QDialog>

class CAboutDialog : public QDialog {
  Q_OBJECT

 public:
  explicit CAboutDialog(QWidget* parent = nullptr);
};

class CMakerDialog : public QDialog {
  Q_OBJECT

 public:
  explicit CMakerDialog(QWidget* parent = nullptr);
};
