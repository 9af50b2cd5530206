/*
 * Turns a path into a Round: the name picks the kind, makeFile the object, and roundOf reads it
 * once loaded.
 */
#include "app/RoundFiles.h"

#include "collect/TlsFile.h"
#include "data/IptFile.h"
#include "result/RstFile.h"

using filekinds::FileKind;

bool comparableKind(FileKind kind) {
  return kind == FileKind::kIpt || kind == FileKind::kTls || kind == FileKind::kRst;
}

bool loadRound(const std::string& path, LoadedRound& out) {
  out.kind = filekinds::kindOf(path);
  if (!comparableKind(out.kind)) return false;
  out.file = filekinds::makeFile(out.kind);
  // After a failed load `out.file` still holds the object, but `out.round` is left untouched.
  if (!out.file->load(path)) return false;
  if (out.kind == FileKind::kIpt) out.round = roundOf(static_cast<IptFile&>(*out.file));
  if (out.kind == FileKind::kTls) out.round = roundOf(static_cast<TlsFile&>(*out.file));
  if (out.kind == FileKind::kRst) out.round = roundOf(static_cast<RstFile&>(*out.file));
  return true;
}
