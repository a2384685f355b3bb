#include "app/fleet.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#if defined(__linux__)
#include <sched.h>
#endif

namespace kalvero {

unsigned usable_cores() {
#if defined(__linux__)
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return static_cast<unsigned>(CPU_COUNT(&set));
#endif
  const unsigned n = std::thread::hardware_concurrency();
  return n > 0 ? n : 1;
}

namespace {

// The line "N of M files, K with problems", drawn again in place at most ten
// times a second, and cleared at the end.
class Progress {
 public:
  Progress(OutputSink& err, bool shown, std::size_t files) : err_(err), shown_(shown), files_(files) {}
  void update(std::size_t done, std::size_t with_problems, bool force) {
    if (!shown_) return;
    const auto now = std::chrono::steady_clock::now();
    if (!force && drawn_ != 0 && now - last_ < std::chrono::milliseconds(100)) return;
    last_ = now;
    char line[96];
    const int n = std::snprintf(line, sizeof line, "\r%zu of %zu files, %zu with problems", done, files_, with_problems);
    if (n <= 0) return;
    std::string text(line, static_cast<std::size_t>(n));
    const std::size_t width = text.size() - 1;
    if (width < drawn_) text.append(drawn_ - width, ' ');
    drawn_ = width;
    err_.write(text.data(), text.size());
    err_.flush();
  }
  // Takes the line away, for other words on standard error or at the end.
  void clear() {
    if (!shown_ || drawn_ == 0) return;
    std::string text(drawn_ + 2, ' ');
    text.front() = '\r';
    text.back() = '\r';
    err_.write(text.data(), text.size());
    err_.flush();
    drawn_ = 0;
  }

 private:
  OutputSink& err_;
  bool shown_;
  std::size_t files_;
  std::size_t drawn_ = 0;
  std::chrono::steady_clock::time_point last_{};
};

class Fleet;

// One file's output, gathered until its turn, or written as it goes once it
// has waited for its turn.
class Gathered final : public OutputSink {
 public:
  Gathered(Fleet& fleet, std::size_t index) : fleet_(fleet), index_(index) {}
  bool write(const char* data, std::size_t size) override;
  bool flush() override { return true; }
  bool close() override { return true; }
  std::string held;
  bool streaming = false;

 private:
  Fleet& fleet_;
  std::size_t index_;
};

class Fleet {
 public:
  Fleet(const FleetPlan& plan, Output& out, OutputSink& err)
      : plan_(plan),
        out_(out),
        err_(err),
        progress_(err, plan.progress, plan.files),
        reports_on_terminal_(plan.progress && out.sink() != nullptr && out.sink()->is_terminal()),
        slots_(plan.files) {}

  void run_one(const FileRun& run, std::size_t index) {
    Gathered gathered(*this, index);
    StringSink err;
    const int status = run(index, gathered, err);
    finish(index, gathered, err.text, status);
  }

  // Waits until every file before `index` is written, then writes what the
  // file holds so far.
  void take_turn(Gathered& file, std::size_t index) {
    std::unique_lock<std::mutex> lock(mutex_);
    turn_changed_.wait(lock, [&] { return turn_ == index; });
    begin_report();
    write(file.held);
    held_ -= file.held.size();
    file.held.clear();
    file.held.shrink_to_fit();
    file.streaming = true;
  }

  // The file whose turn it is, once it has taken it, writes as it goes: no
  // other file's report is written until it is done.
  void write_through(const char* data, std::size_t size) { write(std::string_view(data, size)); }

  // True when what is held reaches the limit of the whole run.
  bool over_budget(std::size_t added) {
    const std::size_t now = held_.fetch_add(added) + added;
    return now >= kGatheredLimit * plan_.jobs;
  }

  std::vector<int> statuses() const {
    std::vector<int> all;
    for (const Slot& s : slots_) all.push_back(s.status);
    return all;
  }

  void end() {
    std::lock_guard<std::mutex> lock(mutex_);
    progress_.clear();
  }

 private:
  struct Slot {
    bool done = false;
    bool streamed = false;
    int status = 0;
    std::string out;
    std::string err;
  };

  // What stands between two reports is a line of its own: a report whose
  // last line is not ended (a listing ends with a form feed) has it ended.
  // A file with no report (one a signal to end left alone) has none.
  void begin_report() {
    if (reports_++ == 0 || *plan_.between == '\0') return;
    if (last_ != '\n') out_.put('\n');
    write(plan_.between);
  }

  void write(std::string_view text) {
    if (text.empty()) return;
    // The progress line shares the terminal with the reports: it is taken
    // away before a report's lines reach it, and drawn again below them.
    if (reports_on_terminal_) progress_.clear();
    out_.write(text);
    last_ = text.back();
  }

  void finish(std::size_t index, Gathered& file, std::string& err, int status) {
    std::lock_guard<std::mutex> lock(mutex_);
    Slot& slot = slots_[index];
    slot.done = true;
    slot.status = status;
    slot.streamed = file.streaming;
    slot.out = std::move(file.held);
    slot.err = std::move(err);
    bool advanced = false;
    while (turn_ < slots_.size() && slots_[turn_].done) {
      Slot& next = slots_[turn_];
      if (!next.streamed && !next.out.empty()) begin_report();
      write(next.out);
      held_ -= next.out.size();
      if (!next.err.empty()) {
        // Standard error is written when the file's turn comes, so that its
        // lines come in the order of the files too.
        out_.flush();
        progress_.clear();
        err_.write(next.err.data(), next.err.size());
        err_.flush();
      }
      if (next.status == 1) ++with_problems_;
      next = Slot{true, true, next.status, {}, {}};
      ++turn_;
      advanced = true;
    }
    if (advanced && plan_.flush_each) out_.flush();
    if (advanced) {
      // What the reports hold so far reaches the terminal before the line
      // is drawn, so that the two never share a line.
      if (reports_on_terminal_) out_.flush();
      progress_.update(turn_, with_problems_, false);
      turn_changed_.notify_all();
    }
  }

  const FleetPlan& plan_;
  Output& out_;
  OutputSink& err_;
  Progress progress_;
  bool reports_on_terminal_;  // standard output and the progress line share a terminal
  std::mutex mutex_;
  std::condition_variable turn_changed_;
  std::vector<Slot> slots_;
  std::size_t turn_ = 0;  // the file whose report is written next
  std::size_t reports_ = 0;  // the reports begun
  std::size_t with_problems_ = 0;
  char last_ = '\n';  // the last byte of the reports written
  std::atomic<std::size_t> held_{0};
};

bool Gathered::write(const char* data, std::size_t size) {
  if (streaming) {
    fleet_.write_through(data, size);
    return true;
  }
  held.append(data, size);
  if (fleet_.over_budget(size) || held.size() >= kGatheredLimit) fleet_.take_turn(*this, index_);
  return true;
}

}  // namespace

std::vector<int> run_files(const FleetPlan& plan, const FileRun& run, Output& out, OutputSink& err) {
  Fleet fleet(plan, out, err);
  const unsigned jobs = plan.files < plan.jobs ? static_cast<unsigned>(plan.files) : plan.jobs;
  if (jobs <= 1) {
    for (std::size_t i = 0; i < plan.files; ++i) fleet.run_one(run, i);
  } else {
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
      for (std::size_t i = next++; i < plan.files; i = next++) fleet.run_one(run, i);
    };
    std::vector<std::thread> workers;
    // The system may give fewer threads than asked for: those it gives,
    // and this one, do the work.
    try {
      for (unsigned j = 1; j < jobs; ++j) workers.emplace_back(work);
    } catch (const std::system_error&) {
    }
    work();
    for (std::thread& t : workers) t.join();
  }
  fleet.end();
  return fleet.statuses();
}

}  // namespace kalvero
