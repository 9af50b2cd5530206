/*
 * Asks for a file to open or save through Qt's file dialog and returns the chosen path. Each call
 * builds its own dialog and blocks until it closes; an empty string means that nothing was chosen,
 * so callers must test for it.
 */
#include "gui/app/FileChooser.h"

#include <QDir>
#include <QFileDialog>
#include <QRegularExpression>

namespace ui {

QString DialogFileChooser::openFile(QWidget* parent, const QString& caption, const QString& folder,
                                    const QString& filter) {
  QFileDialog dialog(parent, caption, folder, filter);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFile);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().first();
}

QString DialogFileChooser::saveFile(QWidget* parent, const QString& caption, const QString& folder,
                                    const QString& proposed, const QString& filter,
                                    const QString& defaultSuffix) {
  QFileDialog dialog(parent, caption, folder, filter);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setDefaultSuffix(defaultSuffix);
  // A name typed without an extension gets the one of the file type chosen
  // (".xlsx" under "Excel 통합 문서 (*.xlsx)"), the default one until then.
  QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog](const QString& chosen) {
    // Takes the first plain extension in the filter text; a filter such as "*.*" does not match
    // and leaves the suffix as it was.
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("\\*\\.([A-Za-z0-9]+)")).match(chosen);
    if (m.hasMatch()) dialog.setDefaultSuffix(m.captured(1));
  });
  // Joins the proposed name to the folder, so the dialog starts there with the name filled in.
  dialog.selectFile(QDir(folder).filePath(proposed));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().first();
}

}  // namespace ui
