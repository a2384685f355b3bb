#include "store/delete.h"

#include <unordered_map>
#include <vector>

#include "store/chain.h"

namespace kalvero {

namespace {

template <typename Bytes>
JournalRegion region(std::uint32_t offset, const Bytes& before, const Bytes& after) {
  return {offset, std::vector<std::uint8_t>(before.begin(), before.end()),
          std::vector<std::uint8_t>(after.begin(), after.end())};
}

std::optional<std::uint64_t> file_size(File* handle) {
  if (!handle->seek_end()) return std::nullopt;
  return handle->tell();
}

bool overlap(std::uint64_t a, std::uint64_t a_size, std::uint64_t b, std::uint64_t b_size) {
  return a < b + b_size && b < a + a_size;
}

// Whether a record header at `offset` can be one: wholly inside the file,
// clear of the file header and of every table the header names.
bool record_header_fits(std::uint32_t offset, std::uint64_t size, const FileHeader& header) {
  if (as_signed(offset) <= 0 || std::uint64_t{offset} + RECORD_HEADER_SIZE > size) return false;
  if (overlap(offset, RECORD_HEADER_SIZE, 0, FILE_HEADER_SIZE)) return false;
  for (const std::uint32_t at : header.group_index) {
    if (as_signed(at) > 0 && overlap(offset, RECORD_HEADER_SIZE, at, GROUP_TABLE_SIZE)) return false;
  }
  return true;
}

enum class OnChain { Yes, No, Unreadable };

// Whether the walk of the chain from the first record meets `offset`, whose
// header `record` is read already. Each header is read once; Unreadable
// when the walk did not meet it and a header inside the file could not be
// read on the way.
OnChain on_chain(File* handle, const FileHeader& header, std::uint64_t size, std::uint32_t offset,
                 const RecordHeader& record) {
  std::unordered_map<std::uint32_t, std::optional<RecordHeader>> headers{{offset, record}};
  bool unreadable = false;
  const auto header_at = [&](std::uint32_t at) -> std::optional<RecordHeader> {
    if (as_signed(at) <= 0 || std::uint64_t{at} + RECORD_HEADER_SIZE > size) return std::nullopt;
    const auto [it, first_time] = headers.try_emplace(at);
    if (first_time) {
      const RecordHeaderRead read = read_record_header(handle, at);
      if (read.header_whole()) {
        it->second = read.header;
      } else {
        unreadable = true;
      }
    }
    return it->second;
  };
  bool met = false;
  const auto visit = [&](std::uint32_t position, const RecordHeader&) {
    met = position == offset;
    return !met;
  };
  walk_chain(header.first_record, size, header_at, visit);
  if (met) return OnChain::Yes;
  return unreadable ? OnChain::Unreadable : OnChain::No;
}

}  // namespace

Deletion delete_record(Store& store, File* handle, RecordId id) {
  Deletion d;
  if (handle == nullptr) return d;
  const int table = record_id_table(id);
  const int slot = record_id_slot(id);

  // Everything is read and checked before anything is written.
  std::uint32_t offset = 0;
  std::uint16_t length = 0;
  if (!store.find_record(handle, id, &offset, &length)) return d;
  d.slot = TypeSlot{offset, length};
  d.result = DeleteResult::NotUpdated;
  const std::optional<GroupTable> table_before = store.group_table(handle, table);
  const std::optional<std::uint64_t> size = file_size(handle);
  if (!table_before || !size) return d;
  const FileHeader header_before = store.header();
  const std::uint32_t table_at = header_before.group_index[table];

  // The slot's offset holds the record: a whole header where one can lie,
  // with the record's ID (a header of zeros, which any record's data may
  // hold, has the ID of table 0, slot 0), on the chain.
  d.result = DeleteResult::NoSuchRecord;
  if (!record_header_fits(offset, *size, header_before)) return d;
  const RecordHeaderRead record = read_record_header(handle, offset);
  if (!record.header_whole()) {
    d.result = DeleteResult::NotUpdated;
    return d;
  }
  if (record.header.record_id != make_record_id(table, slot)) return d;
  switch (on_chain(handle, header_before, *size, offset, record.header)) {
    case OnChain::Yes:
      break;
    case OnChain::No:
      return d;
    case OnChain::Unreadable:
      d.result = DeleteResult::NotUpdated;
      return d;
  }

  // The bytes as they are in the file now, and as they will be.
  const std::array<std::uint8_t, 2> status_before = {record.header_bytes[6], record.header_bytes[7]};
  const std::array<std::uint8_t, 2> status_after = {0xFF, 0xFF};

  FileHeader header_after = header_before;
  if (header_after.first_deleted == 0) header_after.first_deleted = offset;
  header_after.deleted_size = header_after.deleted_size + length + static_cast<std::uint32_t>(RECORD_HEADER_SIZE);
  header_after.crc = header_after.compute_crc();

  GroupTable table_after = *table_before;
  table_after.slots[slot] = TypeSlot{};
  table_after.crc = table_after.compute_crc();

  // The record's status word, the table, then the header.
  Journal journal;
  journal.size_before = journal.size_after = *size;
  journal.regions = {region(offset + 6, status_before, status_after),
                     region(table_at, table_before->encode(), table_after.encode()),
                     region(0, header_before.encode(), header_after.encode())};
  switch (write_journaled(store.files(), store.config_path(), *handle, journal, &d.journal_not_created)) {
    case JournaledWrite::Written:
      store.written(header_after);
      store.written(table, table_after);
      d.result = DeleteResult::Deleted;
      return d;
    case JournaledWrite::NotWritten:
      d.result = DeleteResult::NotUpdated;
      break;
    case JournaledWrite::HalfChanged:
      d.result = DeleteResult::HalfChanged;
      break;
  }
  store.forget(table);
  return d;
}

Deletion delete_record_by_id(Store& store, RecordId id, Recovery* recovery) {
  Guarded guarded = open_guarded(store.files(), store.config_path(), OpenMode::ReadWrite);
  if (recovery != nullptr) *recovery = guarded.recovery;
  Deletion d;
  switch (guarded.recovery) {
    case Recovery::Busy: d.result = DeleteResult::Busy; return d;
    case Recovery::InTheWay: d.result = DeleteResult::InTheWay; return d;
    case Recovery::Mismatch: d.result = DeleteResult::Mismatch; return d;
    case Recovery::ReadOnly: d.result = DeleteResult::ReadOnly; return d;
    default: break;
  }
  std::unique_ptr<File> handle = store.store_accept(std::move(guarded.file), std::move(guarded.reason));
  if (!handle) {
    d.result = DeleteResult::OpenFailed;
    return d;
  }
  d = delete_record(store, handle.get(), id);
  handle->close();
  return d;
}

}  // namespace kalvero
