/*
 * Goes through a byte range in batches of line-aligned pieces, one piece per thread, and holds
 * later passes to the fingerprints of the first. open() cuts the range and prints the bytes around
 * it; pass() lets readPiece() load a piece for each slot, joins the batch and then reports the
 * slots in file order. The cuts come from open() and the piece prints from the first pass that
 * completes, so open() must succeed before pass() is called.
 */
#include "core/SectionPieces.h"

#include <algorithm>
#include <cstring>
#include <thread>

#include "core/DataInput.h"
#include "core/PieceLines.h"
#include "platform/Platform.h"

namespace sectioned {

namespace {

constexpr size_t kPieceBytes = 8 << 20;
constexpr unsigned kMaxSlots = 8;

size_t pieceBytesForTesting = 0;
unsigned threadsForTesting = 0;

const char* const kChanged = "the file changed while it was read";

// A fingerprint of bytes (not a secure hash: it tells a changed file from
// the one read before).
uint64_t fingerprint(std::string_view bytes, uint64_t seed) {
  // The length goes into the seed because the tail is padded with zeros: without it, a final "a"
  // and a final "a" plus a zero byte would print alike.
  uint64_t h = seed ^ (bytes.size() * 0x9E3779B97F4A7C15ull);
  size_t i = 0;
  for (; i + 8 <= bytes.size(); i += 8) {
    uint64_t w;
    std::memcpy(&w, bytes.data() + i, 8);
    h = (h ^ w) * 0xFF51AFD7ED558CCDull;
    h ^= h >> 29;
  }
  uint64_t last = 0;
  if (i < bytes.size()) std::memcpy(&last, bytes.data() + i, bytes.size() - i);
  h = (h ^ last) * 0xC4CEB9FE1A85EC53ull;
  return h ^ (h >> 31);
}

}  // namespace

void LinePieces::setPieceBytesForTesting(size_t bytes) { pieceBytesForTesting = bytes; }
void LinePieces::setThreadsForTesting(unsigned threads) { threadsForTesting = threads; }

LinePieces::LinePieces() = default;
LinePieces::~LinePieces() = default;

bool LinePieces::open(const std::string& path, int64_t from, int64_t to, int64_t end) {
  error_.clear();
  prints_.clear();
  firstPassDone_ = false;
  int err = 0;
  if (!datainput::openDataFile(path, file_, err)) {
    error_ = datainput::failureText(err);
    return false;
  }
  // These three lines ensure 0 <= from_ <= to_ <= end_, which the casts to unsigned below depend
  // on.
  from_ = std::max<int64_t>(from, 0);
  to_ = std::max(to, from_);
  end_ = std::max(end, to_);
  pieceBytes_ = pieceBytesForTesting != 0 ? pieceBytesForTesting : kPieceBytes;
  const unsigned usable = threadsForTesting != 0 ? threadsForTesting : platform::usableProcessors();
  // At least one slot is needed, since pass() advances by slots_ and would never end with 0.
  slots_ = std::clamp(usable, 1u, kMaxSlots);
  if (file_.size() < static_cast<uint64_t>(end_)) {
    error_ = kChanged;
    return false;
  }
  // The pieces: runs of whole lines of about pieceBytes_ each.
  const uint64_t rows = static_cast<uint64_t>(to_ - from_);
  // The division rounds up: 20 MiB of rows in pieces of 8 MiB ask for 3 parts. Long lines can make
  // the cuts fewer.
  if (!cutAtLines(file_, static_cast<uint64_t>(from_), static_cast<uint64_t>(to_),
                  static_cast<size_t>((rows + pieceBytes_ - 1) / pieceBytes_), cuts_)) {
    error_ = kChanged;
    return false;
  }
  return aroundPrint(around_);
}

bool LinePieces::aroundPrint(uint64_t& print) {
  // The bytes before the rows and after them, up to the section's end.
  std::string bytes;
  print = 0;
  for (auto [lo, hi] : {std::pair<int64_t, int64_t>{0, from_}, {to_, end_}}) {
    for (int64_t at = lo; at < hi;) {
      const size_t n = static_cast<size_t>(std::min<int64_t>(hi - at, static_cast<int64_t>(kPieceBytes)));
      bytes.resize(n);
      int err = 0;
      const size_t got = file_.readUpTo(static_cast<uint64_t>(at), bytes.data(), n, err);
      if (got != n) {
        error_ = err != 0 ? datainput::failureText(err) : kChanged;
        return false;
      }
      // Each block's print seeds the next, so the final value depends on all blocks and their
      // order.
      print = fingerprint(bytes, print + 1);
      at += static_cast<int64_t>(n);
    }
  }
  return true;
}

bool LinePieces::readPiece(size_t index, Piece& piece, uint64_t& print, std::string& failure) const {
  const uint64_t a = cuts_[index], b = cuts_[index + 1];
  auto buffer = std::make_shared<std::string>();
  buffer->resize(static_cast<size_t>(b - a) + 1);
  int err = 0;
  const size_t got = file_.readUpTo(a, buffer->data(), static_cast<size_t>(b - a), err);
  // The run ends after a LF, as it did when it was cut.
  if (got != b - a || (b > a && (*buffer)[got - 1] != '\n')) {
    failure = err != 0 ? datainput::failureText(err) : kChanged;
    return false;
  }
  // The extra byte lies outside piece.lines, so it is not part of the fingerprint.
  buffer->back() = '\n';
  piece.buffer = buffer;
  piece.lines = std::string_view(*buffer).substr(0, got);
  print = fingerprint(piece.lines, index);
  return true;
}

bool LinePieces::pass(const Work& work, const Done& done) {
  error_.clear();
  if (!file_.isOpen()) {
    error_ = kChanged;
    return false;
  }
  // Four cuts make three pieces. Without rows there are none, but the bytes around them are still
  // checked below.
  const size_t pieces = to_ > from_ && cuts_.size() > 1 ? cuts_.size() - 1 : 0;
  std::vector<uint64_t> prints(pieces, 0);
  std::vector<std::string> failures(slots_);
  // Plain chars, because threads write neighbouring elements at once and vector<bool> would pack
  // them into shared bytes.
  std::vector<char> ok(slots_, 0);
  // Ten pieces on 4 slots run as batches of 4, 4 and 2.
  for (size_t first = 0; first < pieces; first += slots_) {
    const unsigned n = static_cast<unsigned>(std::min<size_t>(slots_, pieces - first));
    auto run = [&](unsigned slot) {
      Piece piece;
      failures[slot].clear();
      ok[slot] = readPiece(first + slot, piece, prints[first + slot], failures[slot]) ? 1 : 0;
      // Compared before work() runs, so that a later pass never hands over a piece whose print
      // differs.
      if (ok[slot] && firstPassDone_ && prints[first + slot] != prints_[first + slot]) {
        failures[slot] = kChanged;
        ok[slot] = 0;
      }
      if (ok[slot]) work(slot, piece);
    };
    std::vector<std::thread> others;
    for (unsigned slot = 1; slot < n; ++slot) others.emplace_back(run, slot);
    // Slot 0 uses the calling thread, so a batch of n pieces starts n - 1 threads.
    run(0);
    for (std::thread& t : others) t.join();
    // No work() is running any more when done() is called. A failed slot also withholds done()
    // from the slots after it, although their work() may have run.
    for (unsigned slot = 0; slot < n; ++slot) {
      if (!ok[slot]) {
        error_ = failures[slot];
        return false;
      }
      done(slot);
    }
  }
  // This check comes after the last done(), so a pass can still fail when every piece has been
  // reported; the caller must not treat its results as final before true is returned.
  uint64_t around = 0;
  if (!aroundPrint(around)) return false;
  if (around != around_) {
    error_ = kChanged;
    return false;
  }
  // A failed first pass records nothing, and the next one counts as the first again.
  if (!firstPassDone_) {
    prints_ = std::move(prints);
    firstPassDone_ = true;
  }
  return true;
}

}  // namespace sectioned
