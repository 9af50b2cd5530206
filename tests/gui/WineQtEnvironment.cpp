// Part of every Qt Test program of the Windows build, which runs under Wine:
// Wine passes no variable named QT_* from the build machine to a Windows
// program, so the offscreen platform's font folder comes as
// QUORVANTA_QPA_FONTDIR and is handed on to Qt before main() makes the
// application (the offscreen platform on Windows reads fonts only from
// there, and fails at the first text without them).
#include <QByteArray>
#include <QtGlobal>

namespace {

const bool fontFolderSet = [] {
  if (qEnvironmentVariableIsEmpty("QT_QPA_FONTDIR") && !qEnvironmentVariableIsEmpty("QUORVANTA_QPA_FONTDIR"))
    qputenv("QT_QPA_FONTDIR", qgetenv("QUORVANTA_QPA_FONTDIR"));
  return true;
}();

}  // namespace
