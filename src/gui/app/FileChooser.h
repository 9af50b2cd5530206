// The file dialogs of the windows, behind one interface so that a test can
// answer them. Paths are widget texts (native paths as QString).
#pragma once

#include <QString>

class QWidget;

namespace ui {

class FileChooser {
 public:
  virtual ~FileChooser() = default;
  // An existing file chosen for reading; "" when cancelled. `filter` in Qt's
  // form ("All File (*.ipt *.tls *.rst);;IPT File (*.ipt)").
  virtual QString openFile(QWidget* parent, const QString& caption, const QString& folder,
                           const QString& filter) = 0;
  // A file to write; "" when cancelled. `proposed` is the name offered,
  // `defaultSuffix` is added when the typed name has none.
  virtual QString saveFile(QWidget* parent, const QString& caption, const QString& folder,
                           const QString& proposed, const QString& filter, const QString& defaultSuffix) = 0;
};

// The platform's dialogs (QFileDialog).
class DialogFileChooser : public FileChooser {
 public:
  QString openFile(QWidget* parent, const QString& caption, const QString& folder,
                   const QString& filter) override;
  QString saveFile(QWidget* parent, const QString& caption, const QString& folder, const QString& proposed,
                   const QString& filter, const QString& defaultSuffix) override;
};

}  // namespace ui
