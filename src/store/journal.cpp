#include "store/journal.h"

#include <algorithm>
#include <cstring>

#include "format/format.h"
#include "io/signal_guard.h"

namespace kalvero {

std::string journal_path(const std::string& config_path) { return config_path + "-journal"; }

std::vector<std::uint8_t> encode_journal(const Journal& journal) {
  const bool named = journal.version != JOURNAL_VERSION_1;
  std::size_t total = JOURNAL_HEAD_SIZE + 4 + (named ? 1 + journal.operation.size() : 0);
  for (const JournalRegion& r : journal.regions) total += 8 + 2 * r.original.size();
  std::vector<std::uint8_t> out(total, 0);
  std::copy(JOURNAL_MAGIC.begin(), JOURNAL_MAGIC.end(), out.begin());
  put_u16(&out[8], journal.version);
  put_u16(&out[10], static_cast<std::uint16_t>(journal.regions.size()));
  put_u32(&out[12], static_cast<std::uint32_t>(total));
  put_u32(&out[16], static_cast<std::uint32_t>(journal.size_before));
  put_u32(&out[20], static_cast<std::uint32_t>(journal.size_before >> 32));
  put_u32(&out[24], static_cast<std::uint32_t>(journal.size_after));
  put_u32(&out[28], static_cast<std::uint32_t>(journal.size_after >> 32));
  std::size_t at = JOURNAL_HEAD_SIZE;
  for (const JournalRegion& r : journal.regions) {
    const std::size_t n = r.original.size();
    put_u32(&out[at], r.offset);
    put_u32(&out[at + 4], static_cast<std::uint32_t>(n));
    std::copy(r.original.begin(), r.original.end(), out.begin() + static_cast<std::ptrdiff_t>(at + 8));
    std::copy(r.updated.begin(), r.updated.begin() + static_cast<std::ptrdiff_t>(n),
              out.begin() + static_cast<std::ptrdiff_t>(at + 8 + n));
    at += 8 + 2 * n;
  }
  if (named) {
    out[at++] = static_cast<std::uint8_t>(journal.operation.size());
    std::copy(journal.operation.begin(), journal.operation.end(), out.begin() + static_cast<std::ptrdiff_t>(at));
    at += journal.operation.size();
  }
  put_u32(&out[at], crc32_update(out.data(), at, 0));
  return out;
}

JournalState parse_journal(const std::uint8_t* data, std::size_t size, Journal* journal) {
  const std::size_t magic = JOURNAL_MAGIC.size();
  if (size < magic) {
    // Nothing, or the start of our magic: the journal's first write was cut.
    return size == 0 || std::memcmp(data, JOURNAL_MAGIC.data(), size) == 0 ? JournalState::CutShort
                                                                           : JournalState::Foreign;
  }
  if (std::memcmp(data, JOURNAL_MAGIC.data(), magic) != 0) return JournalState::Foreign;
  if (size < JOURNAL_HEAD_SIZE) return JournalState::CutShort;
  const std::uint32_t total = get_u32(data + 12);
  if (total < JOURNAL_HEAD_SIZE + 4 || total > JOURNAL_MAX_SIZE) return JournalState::Damaged;
  if (size < total) return JournalState::CutShort;
  if (size > total) return JournalState::Damaged;
  const std::size_t end = total - 4;
  if (get_u32(data + end) != crc32_update(data, end, 0)) return JournalState::Damaged;
  const std::uint16_t count = get_u16(data + 10);
  const std::uint16_t version = get_u16(data + 8);
  // A count of regions is at most JOURNAL_MAX_REGIONS by its width.
  if ((version != JOURNAL_VERSION && version != JOURNAL_VERSION_1) || count == 0) return JournalState::Damaged;

  Journal j;
  j.version = version;
  j.size_before = get_u32(data + 16) | (std::uint64_t{get_u32(data + 20)} << 32);
  j.size_after = get_u32(data + 24) | (std::uint64_t{get_u32(data + 28)} << 32);
  std::size_t at = JOURNAL_HEAD_SIZE;
  for (std::uint16_t i = 0; i < count; ++i) {
    if (end - at < 8) return JournalState::Damaged;
    JournalRegion r;
    r.offset = get_u32(data + at);
    const std::uint32_t n = get_u32(data + at + 4);
    at += 8;
    if (n == 0 || (end - at) / 2 < n) return JournalState::Damaged;
    r.original.assign(data + at, data + at + n);
    r.updated.assign(data + at + n, data + at + 2 * n);
    at += 2 * std::size_t{n};
    j.regions.push_back(std::move(r));
  }
  if (version != JOURNAL_VERSION_1) {
    if (at == end) return JournalState::Damaged;
    const std::size_t n = data[at++];
    if (n == 0 || n > JOURNAL_MAX_OPERATION || end - at < n) return JournalState::Damaged;
    j.operation.assign(reinterpret_cast<const char*>(data + at), n);
    at += n;
  }
  if (at != end) return JournalState::Damaged;
  if (journal != nullptr) *journal = std::move(j);
  return JournalState::Complete;
}

namespace {

// The part of a region that lies inside the file as it was before.
std::size_t bytes_before(const Journal& j, const JournalRegion& r) {
  if (r.offset >= j.size_before) return 0;
  return static_cast<std::size_t>(std::min<std::uint64_t>(r.original.size(), j.size_before - r.offset));
}

}  // namespace

Operation journal_operation(const Journal& j) {
  return j.version == JOURNAL_VERSION_1 ? Operation::Delete : operation_named(j.operation);
}

WritePlan journal_plan(const Journal& j) {
  WritePlan plan;
  plan.size_before = j.size_before;
  plan.size_after = j.size_after;
  const Operation operation = journal_operation(j);
  plan.changes.reserve(j.regions.size());
  for (const JournalRegion& r : j.regions) {
    plan.changes.push_back({.offset = r.offset,
                            .old_bytes = r.original,
                            .new_bytes = r.updated,
                            .operation = operation,
                            .code = {},
                            .record = {}});
  }
  return plan;
}

bool journal_keeps_rules(const Journal& journal, File& file) {
  return static_cast<bool>(plan_keeps_rules(journal_plan(journal), file, PlanOf::Journal));
}

namespace {

// The system's reason for the first step of a write that failed.
class FirstReason {
 public:
  // Whether the step is done; the reason of a failed one is kept unless an
  // earlier step's came first.
  bool done(const FileStatus& status) {
    if (!status && reason_.empty()) reason_ = status.reason;
    return static_cast<bool>(status);
  }
  std::string take() { return std::move(reason_); }

 private:
  std::string reason_;
};

bool fits(const Journal& j, File& file, std::uint64_t size) {
  if (size < std::min(j.size_before, j.size_after) || size > std::max(j.size_before, j.size_after)) return false;
  std::vector<std::uint8_t> now;
  for (const JournalRegion& r : j.regions) {
    const std::size_t n = bytes_before(j, r);
    if (n == 0) continue;
    now.assign(n, 0);
    if (!file.seek(r.offset) || file.read(now.data(), n) != n) return false;
    for (std::size_t i = 0; i < n; ++i) {
      if (now[i] != r.original[i] && now[i] != r.updated[i]) return false;
    }
  }
  return true;
}

// Writes every region's original bytes back, newest first, gives the file
// its old size when `cut`, and pushes that to the device. Every step is
// tried, whatever failed before.
bool put_back(File& file, const Journal& j, bool cut, FirstReason& why) {
  bool ok = true;
  for (auto it = j.regions.rbegin(); it != j.regions.rend(); ++it) {
    const std::size_t n = bytes_before(j, *it);
    if (n == 0) continue;
    ok = why.done(file.write_at(it->offset, it->original.data(), n)) && ok;
  }
  if (cut) ok = why.done(file.truncate(j.size_before)) && ok;
  return why.done(file.sync()) && ok;
}

enum class Made { Written, NotWritten, NotCreated };

// Creates the file anew and writes the bytes to it, durable; *reason says
// why it could not be created, `why` why it could not be written.
Made write_file(FileSystem& files, const std::string& path, const std::vector<std::uint8_t>& bytes,
                std::string* reason, FirstReason& why) {
  OpenResult created = files.create_file(path);
  if (!created.file) {
    if (reason != nullptr) *reason = std::move(created.reason);
    return Made::NotCreated;
  }
  File& f = *created.file;
  const bool written = why.done(f.write_at(0, bytes.data(), bytes.size())) && why.done(f.sync());
  return f.close() && written ? Made::Written : Made::NotWritten;
}

}  // namespace

bool journal_fits(const Journal& journal, File& file) {
  const std::optional<std::uint64_t> size = file.size();
  return size && fits(journal, file, *size);
}

JournaledWrite write_journaled(FileSystem& files, const std::string& config_path, File& file,
                               const Journal& journal, std::string* not_created, std::string* not_updated) {
  // Never a journal the next run would not roll back, nor the file under it.
  if (journal.version != JOURNAL_VERSION || journal.operation.empty() || journal.regions.size() > JOURNAL_MAX_REGIONS) {
    return JournaledWrite::NotWritten;
  }
  // The rules hold every region to the size of a structure.
  if (!journal_keeps_rules(journal, file)) return JournaledWrite::NotWritten;
  const std::vector<std::uint8_t> bytes = encode_journal(journal);
  if (bytes.size() > JOURNAL_MAX_SIZE) return JournaledWrite::NotWritten;
  const std::string jpath = journal_path(config_path);
  FirstReason why;
  const auto ended = [&](JournaledWrite w) {
    if (not_updated != nullptr && w != JournaledWrite::Written) *not_updated = why.take();
    return w;
  };
  // 1. The journal, durable, before the file is touched. A file of its name
  // that this run did not create is not its to remove.
  const Made made = write_file(files, jpath, bytes, not_created, why);
  if (made == Made::NotCreated) return JournaledWrite::NotWritten;
  if (made != Made::Written || !files.sync_directory(jpath)) {
    files.remove(jpath);
    return ended(JournaledWrite::NotWritten);
  }
  // A signal to end that came before the journal was durable stops the
  // write here, the file untouched; one that comes later waits until the
  // journal is gone, so that the write stands.
  if (!hold_end_signals_unless_caught()) {
    if (files.remove(jpath)) files.sync_directory(jpath);
    return JournaledWrite::NotWritten;
  }
  const SignalsHeld held;
  // 2. The file in place, durable. Putting it back gives a file that grew
  // its old size again.
  const bool grows = journal.size_after != journal.size_before;
  bool written = true;
  for (const JournalRegion& r : journal.regions) {
    written = written && why.done(file.write_at(r.offset, r.updated.data(), r.updated.size()));
  }
  written = written && why.done(file.sync());
  // 3. The journal's removal, durable: from here on the write stands.
  if (written && files.remove(jpath)) {
    if (files.sync_directory(jpath)) return JournaledWrite::Written;
    // The removal may not last; a journal that came back would undo the
    // write, so it is undone now (a journal that came back still fits).
    return ended(put_back(file, journal, grows, why) ? JournaledWrite::NotWritten : JournaledWrite::HalfChanged);
  }
  if (!put_back(file, journal, grows, why)) return ended(JournaledWrite::HalfChanged);
  // The file is as it was; a journal that stays fits it and rolls back to it.
  if (files.remove(jpath)) files.sync_directory(jpath);
  return ended(JournaledWrite::NotWritten);
}

namespace {

Recovery recover(FileSystem& files, const std::string& config_path, const std::string& jpath, File& file,
                 bool writable, bool surely_there, Operation& rolled_back) {
  // A directory, a FIFO or a device of the journal's name is no journal, and
  // opening a FIFO would wait for a writer that never comes.
  if (surely_there && !files.is_regular_file(jpath)) return Recovery::InTheWay;
  std::vector<std::uint8_t> bytes(JOURNAL_HEAD_SIZE);
  std::size_t n = 0;
  {
    std::unique_ptr<File> jf = files.open(jpath, OpenMode::ReadOnly);
    if (!jf) return surely_there ? Recovery::RollBackUnwritten : Recovery::None;
    const auto read_up_to = [&](std::size_t limit) {
      for (std::size_t got = 1; got != 0 && n < limit; n += got) got = jf->read(bytes.data() + n, limit - n);
    };
    // The magic first: a file that does not begin with it is read no further.
    // Then the head, and when the length it declares is one a journal may
    // have, one byte more than that, to tell a journal longer than it says.
    read_up_to(JOURNAL_MAGIC.size());
    if (n == JOURNAL_MAGIC.size() && std::memcmp(bytes.data(), JOURNAL_MAGIC.data(), n) == 0) {
      read_up_to(JOURNAL_HEAD_SIZE);
      const std::uint32_t total = n == JOURNAL_HEAD_SIZE ? get_u32(bytes.data() + 12) : 0;
      if (total > JOURNAL_HEAD_SIZE && total <= JOURNAL_MAX_SIZE) {
        bytes.resize(std::size_t{total} + 1);
        read_up_to(bytes.size());
      }
    }
    jf->close();
  }
  Journal journal;
  switch (parse_journal(bytes.data(), n, &journal)) {
    case JournalState::Foreign:
      return Recovery::InTheWay;
    case JournalState::CutShort:
      // Cut before it was durable, so before the file was written.
      if (files.remove(jpath)) {
        files.sync_directory(jpath);
        return Recovery::Removed;
      }
      return Recovery::None;
    case JournalState::Damaged:
      return Recovery::Mismatch;
    case JournalState::Complete:
      break;
  }
  const std::optional<std::uint64_t> size = file.size();
  if (!size || !fits(journal, file, *size) || !journal_keeps_rules(journal, file)) return Recovery::Mismatch;
  // What was interrupted, for the line that tells of the roll-back or of a
  // file it could not put back.
  rolled_back = journal_operation(journal);

  // A roll-back once begun is finished whatever signal comes.
  hold_end_signals();
  const SignalsHeld held;
  std::unique_ptr<File> own;
  File* target = &file;
  if (!writable) {
    // A second handle for the writes; the lock stays on the first.
    own = files.open(config_path, OpenMode::ReadWrite);
    if (!own) return Recovery::RollBackUnwritten;
    target = own.get();
  }
  FirstReason why;  // a roll-back that fails is told by its outcome alone
  const bool restored = put_back(*target, journal, *size != journal.size_before, why);
  if (own && !own->close()) return Recovery::RollBackUnwritten;
  if (!restored || !files.remove(jpath)) return Recovery::RollBackUnwritten;
  files.sync_directory(jpath);
  return Recovery::RolledBack;
}

}  // namespace

namespace {

Guarded open_locked(FileSystem& files, const std::string& config_path, OpenMode mode, bool again) {
  Guarded g;
  OpenResult opened = files.open_file(config_path, mode);
  g.file = std::move(opened.file);
  g.reason = std::move(opened.reason);
  if (!g.file) return g;
  const bool exclusive = mode == OpenMode::ReadWrite;
  // A file system without locks (Failed) is worked on without them.
  if (g.file->lock(exclusive ? LockKind::Exclusive : LockKind::Shared, LOCK_WAIT_MS) == LockResult::Busy) {
    g.file.reset();
    g.recovery = Recovery::Busy;
    return g;
  }
  const std::string jpath = journal_path(config_path);
  std::optional<bool> there = files.exists(jpath);
  if (there && !*there) return g;
  if (!exclusive) {
    // Only the holder of the exclusive lock deals with a journal; another run
    // may have dealt with it meanwhile, so look again once it is held.
    g.file->unlock();
    if (g.file->lock(LockKind::Exclusive, LOCK_WAIT_MS) == LockResult::Busy) {
      g.file.reset();
      g.recovery = Recovery::Busy;
      return g;
    }
    there = files.exists(jpath);
    if (there && !*there) return g;
  }
  g.recovery = recover(files, config_path, jpath, *g.file, exclusive, there.has_value(), g.rolled_back);
  // The caller reads from the start, as from a file just opened.
  if (!g.file->seek(0)) g.file.reset();
  if (exclusive || !g.file) return g;
  if (g.recovery == Recovery::RolledBack && !again) {
    // The roll-back went through another handle; read the file afresh, under
    // the shared lock again.
    g.file.reset();
    Guarded fresh = open_locked(files, config_path, mode, true);
    if (fresh.recovery == Recovery::None || fresh.recovery == Recovery::Removed) {
      fresh.recovery = Recovery::RolledBack;
      fresh.rolled_back = g.rolled_back;
    }
    return fresh;
  }
  // A view goes back to the shared lock, so other views need not wait for
  // it; taking the lock also lets go of what the handle read before.
  if (g.file->lock(LockKind::Shared, LOCK_WAIT_MS) == LockResult::Busy) {
    g.file.reset();
    g.recovery = Recovery::Busy;
  }
  return g;
}

}  // namespace

Guarded open_guarded(FileSystem& files, const std::string& config_path, OpenMode mode) {
  return open_locked(files, config_path, mode, false);
}

}  // namespace kalvero
