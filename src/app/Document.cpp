/*
 * Hands out the program's data files as plain pointers while the unique_ptr members keep
 * ownership. Master lists go through masterList, which reads them from disk, and current files
 * through currentFile, which only makes an empty object. A pointer stays good until the matching
 * release or the end of the document.
 */
#include "app/Document.h"

#include "core/AppUtil.h"

namespace {

template <typename List>
List* masterList(std::unique_ptr<List>& held) {
  if (held) return held.get();
  auto list = std::make_unique<List>();
  // The load runs on a local object, so a failed one is destroyed here and `held` stays null
  // instead of caching a half-read list.
  if (!list->load(AppUtil::instance().appFolder() + List::kFileName)) return nullptr;
  held = std::move(list);
  return held.get();
}

template <typename File>
File* currentFile(std::unique_ptr<File>& held) {
  if (!held) held = std::make_unique<File>();
  return held.get();
}

}  // namespace

CQuorvanta5Doc::CQuorvanta5Doc() = default;

CQuorvanta5Doc::~CQuorvanta5Doc() {
  // Members go in the order of the table: master lists first.
  checklist_.reset();
  filter_.reset();
  package_.reset();
  ipt_.reset();
  tls_.reset();
  rst_.reset();
}

ChecklistFile* CQuorvanta5Doc::checklist() { return masterList(checklist_); }
FilterFile* CQuorvanta5Doc::filter() { return masterList(filter_); }
PackageFile* CQuorvanta5Doc::package() { return masterList(package_); }
void CQuorvanta5Doc::releaseChecklist() { checklist_.reset(); }
void CQuorvanta5Doc::releaseFilter() { filter_.reset(); }
void CQuorvanta5Doc::releasePackage() { package_.reset(); }

IptFile* CQuorvanta5Doc::ipt() { return currentFile(ipt_); }
void CQuorvanta5Doc::releaseIpt() { ipt_.reset(); }

TlsFile* CQuorvanta5Doc::tls() { return currentFile(tls_); }
void CQuorvanta5Doc::releaseTls() { tls_.reset(); }

RstFile* CQuorvanta5Doc::rst() { return currentFile(rst_); }
void CQuorvanta5Doc::releaseRst() { rst_.reset(); }
