/*
 * Gives the desktop tests a real program folder on disk, a started application and a file system
 * whose scan can be held. ProgramFolder's constructor writes the master lists and the tree to
 * audit into a temporary folder, and Desktop::start points the application's home and its scan at
 * that folder. A GatedFileSystem passed to ProgramFolder::sources takes the place of the local
 * file system: the scanning thread then blocks in pass() until the test calls open().
 * isolateRuntimeFolder changes the environment, so it has to run before an application starts.
 */
#include "GuiTestSupport.h"

#include <cstdlib>
#include <filesystem>

#include "PeBuilder.h"
#include "core/MasterFile.h"
#include "gui/app/Pictures.h"

namespace guitest {

// A listing whose folder listings pass the gate too.
class GatedFileSystem::Finder : public platform::FileFinder {
 public:
  // Takes over `inner` but keeps a plain reference to the gate, so the GatedFileSystem must
  // outlive the finders it hands out.
  Finder(GatedFileSystem& gate, std::unique_ptr<platform::FileFinder> inner)
      : gate_(gate), inner_(std::move(inner)) {}
  bool next() override { return inner_->next(); }
  const std::string& name() const override { return inner_->name(); }
  bool isDots() const override { return inner_->isDots(); }
  bool isFolder() const override { return inner_->isFolder(); }
  bool isFile() const override { return inner_->isFile(); }
  bool isCompressed() const override { return inner_->isCompressed(); }
  bool isTemporary() const override { return inner_->isTemporary(); }
  bool isSystem() const override { return inner_->isSystem(); }
  int openFolderError() const override { return inner_->openFolderError(); }
  std::string openablePath(const std::string& fullPath) const override {
    return inner_->openablePath(fullPath);
  }
  // Wraps the subfolder's finder again, so the gate holds at any depth of the walk. The listing is
  // counted before it is tried, even when it then fails. On failure openFolderError() still
  // answers from inner_, the finder whose openFolder failed.
  std::unique_ptr<platform::FileFinder> openFolder() override {
    gate_.pass();
    auto inner = inner_->openFolder();
    if (!inner) return nullptr;
    return std::make_unique<Finder>(gate_, std::move(inner));
  }

 private:
  GatedFileSystem& gate_;
  std::unique_ptr<platform::FileFinder> inner_;
};

void GatedFileSystem::pass() {
  std::unique_lock<std::mutex> lock(mutex_);
  // The count is compared before it is raised: with free_ = 1 the first call tests 0 < 1 and
  // passes, the second tests 1 < 1 and goes on to the gate.
  if (listings_++ < free_) return;
  // Set under the mutex, which the wait releases, so waiting() can report true while this thread
  // is blocked. With the gate already open the wait returns at once and no other thread sees the
  // flag set.
  waiting_ = true;
  cv_.wait(lock, [this] { return open_; });
  waiting_ = false;
}

std::unique_ptr<platform::FileFinder> GatedFileSystem::openFolder(const std::string& folder) {
  pass();
  auto inner = platform::localFileSystem().openFolder(folder);
  if (!inner) return nullptr;
  return std::make_unique<Finder>(*this, std::move(inner));
}

// A lookup of one path is neither counted nor held; the gate concerns folder listings alone.
bool GatedFileSystem::findFile(const std::string& path, platform::FoundFile& found) {
  return platform::localFileSystem().findFile(path, found);
}

void GatedFileSystem::open() {
  std::lock_guard<std::mutex> lock(mutex_);
  // Nothing sets this back to false, so later listings pass without blocking.
  open_ = true;
  cv_.notify_all();
}

bool GatedFileSystem::waiting() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return waiting_;
}

namespace {

// DB_ID, COMPANY, PRODUCT, VERSION, ORIGINAL_FILE, EXE_FILE, DISP_COMPANY,
// DISP_PRODUCT, PRICE.
const char* const kChecklistRows[] = {
    "2001\tACME Corp\tRocket\t5\tROCKET.EXE\trocket.exe\t에이크미\t로켓 5\t1000",
    "2002\tBeta Soft\tEditor\t2\tEDITOR.EXE\tedit.exe\t베타소프트\t편집기 2\t2000",
};

void writeMaster(const std::string& path, const std::string& plainUtf8) {
  testing_support::writeFile(
      path, MasterFile::scramble(testing_support::ko(plainUtf8), std::string(MasterFile::kDefaultKey)));
}

}  // namespace

ProgramFolder::ProgramFolder() {
  std::string checklist = "#HEADER_START\r\n2026122301\r\n#HEADER_END\r\n#CHECKLIST_START\r\n";
  for (const char* row : kChecklistRows) checklist += std::string(row) + "\r\n";
  checklist += "#CHECKLIST_END\r\n";
  writeMaster(file("checklist.dat"), checklist);
  // copy_file throws when its source is missing, so the build must have put package.dat in its bin
  // folder before a test makes a ProgramFolder.
  std::filesystem::copy_file(std::string(QUORVANTA_BINARY_DIR) + "/bin/package.dat", file("package.dat"));
  writeMaster(file("filter.dat"), "#HEADER_START\r\n1\r\n#HEADER_END\r\n#SWLIST_START\r\n#SWLIST_END\r\n");
  // Company, product and original file name equal the first checklist row; the version is longer,
  // 5.1.0 against the row's 5.
  writeProgram(root() + "/Rocket/rocket.exe", "ACME Corp", "Rocket", "5.1.0", "ROCKET.EXE");
  writeProgram(root() + "/Beta/Editor/edit.exe", "Beta Soft", "Editor", "2.0", "EDITOR.EXE");
  std::filesystem::create_directories(root() + "/Docs");
  testing_support::writeFile(root() + "/Docs/readme.txt", "not a program");
}

void ProgramFolder::writeProgram(const std::string& path, const std::string& company,
                                 const std::string& product, const std::string& version,
                                 const std::string& original) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  testing_support::writeFile(path, pebuild::programFile(company, product, version, original));
}

ScanSources ProgramFolder::sources(platform::FileSystem* fileSystem) {
  ScanSources s;
  s.drives = {{root(), platform::DriveType::Fixed}};
  // A file system passed in stays the caller's and has to live as long as the scan. The same goes
  // for this ProgramFolder, since the sources point at its apps_.
  s.fileSystem = fileSystem != nullptr ? fileSystem : &platform::localFileSystem();
  s.registeredApps = &apps_;
  return s;
}

// The application uses the recording members, which are declared before `app` and so are built
// before it and destroyed after it.
Desktop::Desktop() : app(std::make_unique<CQuorvanta5App>(prompter, files, desktop)) { ui::loadPictures(); }

Desktop::~Desktop() = default;

bool Desktop::start(const QStringList& arguments) {
  DesktopOptions options;
  QString error;
  QStringList all{QStringLiteral("--home"), QString::fromStdString(folder.path())};
  all << arguments;
  if (!DesktopOptions::parse(all, options, error)) return false;
  if (!app->initInstance(options)) return false;
  // Sources that a test has set before start(), such as gated ones, are kept. The fallback
  // captures `this`, so the Desktop must stay where it is while the application lives.
  if (!app->windowContext().scanSources)
    app->windowContext().scanSources = [this] { return folder.sources(); };
  return true;
}

std::string auditWithCli(const ProgramFolder& folder, const std::string& group, const std::string& name) {
  const auto run = testing_support::runCli({"audit", "--home", folder.path(), "--group", group, "--pc-kind",
                                            "brand", "--name", name, "--root", folder.root()});
  // The path is put together from the names rather than read from the output: HQ and PC01 give
  // CheckOut/IPT/HQ_PC01.ipt.
  if (run.exitCode != 0) return "";
  return folder.file("CheckOut/IPT/" + group + "_" + name + ".ipt");
}

void isolateRuntimeFolder() {
#ifdef _WIN32
  // The instance lock is a named mutex of the session: the Windows build's
  // test programs run one at a time (tests/gui/CMakeLists.txt).
#else
  static testing_support::TempDir runtime;
  // A runtime folder is expected to be accessible to its owner alone. The folder is static, so it
  // lasts until the test program ends.
  std::filesystem::permissions(runtime.path(), std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::replace);
  setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
#endif
}

}  // namespace guitest
