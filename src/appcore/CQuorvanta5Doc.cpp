/*
 * Keeps the data files behind unique_ptr members and hands out plain pointers to them. Master
 * lists are loaded on demand with the context's folder and key, or put in place ready-made by the
 * install methods; current files start empty. The result file also drives rstGeneration_, which
 * lets a holder of older facts notice that the object behind them is gone.
 */
#include "appcore/CQuorvanta5Doc.h"

namespace {

template <typename List>
List* masterList(const ProgramContext& context, std::unique_ptr<List>& held) {
  if (held) return held.get();
  auto list = std::make_unique<List>();
  // The key has to be set before load, which decodes the stored list with it.
  list->setKey(context.masterKey);
  if (!list->load(context.folder + List::kFileName)) return nullptr;
  held = std::move(list);
  return held.get();
}

template <typename File>
File* currentFile(std::unique_ptr<File>& held) {
  if (!held) held = std::make_unique<File>();
  return held.get();
}

}  // namespace

CQuorvanta5Doc::CQuorvanta5Doc(const ProgramContext& context) : context_(context) {}

CQuorvanta5Doc::~CQuorvanta5Doc() {
  // Members go in the order of the table: master lists first.
  checklist_.reset();
  filter_.reset();
  package_.reset();
  ipt_.reset();
  tls_.reset();
  rst_.reset();
}

ChecklistFile* CQuorvanta5Doc::checklist() { return masterList(context_, checklist_); }
FilterFile* CQuorvanta5Doc::filter() { return masterList(context_, filter_); }
PackageFile* CQuorvanta5Doc::package() { return masterList(context_, package_); }
void CQuorvanta5Doc::releaseChecklist() { checklist_.reset(); }
void CQuorvanta5Doc::releaseFilter() { filter_.reset(); }
void CQuorvanta5Doc::releasePackage() { package_.reset(); }

void CQuorvanta5Doc::installChecklist(std::unique_ptr<ChecklistFile> list) {
  if (list) checklist_ = std::move(list);
}
void CQuorvanta5Doc::installFilter(std::unique_ptr<FilterFile> list) {
  if (list) filter_ = std::move(list);
}
void CQuorvanta5Doc::installPackage(std::unique_ptr<PackageFile> list) {
  if (list) package_ = std::move(list);
}

// A list the outcome does not carry is null, and its install call then leaves the held one in
// place.
void CQuorvanta5Doc::install(UpdateOutcome& outcome) {
  installChecklist(std::move(outcome.checklist));
  installPackage(std::move(outcome.package));
  installFilter(std::move(outcome.filter));
}

IptFile* CQuorvanta5Doc::ipt() { return currentFile(ipt_); }
void CQuorvanta5Doc::releaseIpt() { ipt_.reset(); }

TlsFile* CQuorvanta5Doc::tls() { return currentFile(tls_); }
void CQuorvanta5Doc::releaseTls() { tls_.reset(); }

// Counts before currentFile fills the member, since afterwards a new object looks like an old one.
// From 0, rst() gives 1, a second rst() still 1, releaseRst() 2 and the next rst() 3.
RstFile* CQuorvanta5Doc::rst() {
  if (!rst_) ++rstGeneration_;
  return currentFile(rst_);
}
void CQuorvanta5Doc::releaseRst() {
  // Releasing when nothing is held changes nothing, so it must not count.
  if (rst_) ++rstGeneration_;
  rst_.reset();
}

void CQuorvanta5Doc::installTls(std::unique_ptr<TlsFile> file) {
  if (file) tls_ = std::move(file);
}

void CQuorvanta5Doc::installRst(std::unique_ptr<RstFile> file) {
  if (!file) return;
  rst_ = std::move(file);
  ++rstGeneration_;
}
