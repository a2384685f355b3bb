// Runs commands in turn, A B C A B C ..., each `reps` times, with standard
// output sent to a file (normally /dev/null), and prints per command the
// median wall time, the median CPU time (user + system) of the child, and
// the largest peak resident memory of its runs:
//   measure <reps> <output path> -- <command A...> [-- <command B...>]...
// One line per command: "<wall seconds> <cpu seconds> <peak KiB>". A command
// that fails ends the measurement with exit status 1.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Sample {
  double wall;
  double cpu;
  long peak_kib;
};

double now() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

bool run_once(std::vector<char*>& argv, const char* output, Sample& s) {
  const double t0 = now();
  const pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    const int fd = open(output, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || dup2(fd, 1) < 0) _exit(127);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  rusage use{};
  if (wait4(pid, &status, 0, &use) != pid) return false;
  s.wall = now() - t0;
  s.cpu = static_cast<double>(use.ru_utime.tv_sec + use.ru_stime.tv_sec) +
          static_cast<double>(use.ru_utime.tv_usec + use.ru_stime.tv_usec) * 1e-6;
  s.peak_kib = use.ru_maxrss;
  if (!WIFEXITED(status)) return false;
  // Status 1 (a record not found, problems found) is a result, not a failure.
  return WEXITSTATUS(status) <= 1;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[(v.size() - 1) / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5 || std::strcmp(argv[3], "--") != 0) {
    std::fprintf(stderr, "usage: measure <reps> <output> -- <command...> [-- <command...>]...\n");
    return 2;
  }
  const int reps = std::atoi(argv[1]);
  const char* output = argv[2];
  std::vector<std::vector<char*>> commands;
  for (int i = 3; i < argc; ++i) {
    if (std::strcmp(argv[i], "--") == 0) {
      commands.emplace_back();
    } else {
      commands.back().push_back(argv[i]);
    }
  }
  for (auto& c : commands) {
    if (c.empty()) return 2;
    c.push_back(nullptr);
  }
  std::vector<std::vector<Sample>> samples(commands.size());
  for (int r = 0; r < reps; ++r) {
    for (std::size_t c = 0; c < commands.size(); ++c) {
      Sample s{};
      if (!run_once(commands[c], output, s)) {
        std::fprintf(stderr, "measure: %s failed\n", commands[c][0]);
        return 1;
      }
      samples[c].push_back(s);
    }
  }
  for (const auto& runs : samples) {
    std::vector<double> wall, cpu;
    long peak = 0;
    for (const Sample& s : runs) {
      wall.push_back(s.wall);
      cpu.push_back(s.cpu);
      peak = std::max(peak, s.peak_kib);
    }
    std::printf("%.6f %.6f %ld\n", median(wall), median(cpu), peak);
  }
  return 0;
}
