// Runs a program with CreateProcessW, its output collected from files.
#include <windows.h>

#include "io/wide_names.h"
#include "support/fixture.h"
#include "support/run.h"

namespace kalvero::test {

namespace {

// One argument as the C runtime's command-line parser reads it back:
// quoted when it holds a blank or a quote, backslashes doubled only where
// they come before a quote.
std::wstring quote(const std::wstring& arg) {
  if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) return arg;
  std::wstring q = L"\"";
  std::size_t backslashes = 0;
  for (const wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    q.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
    backslashes = 0;
    q += c;
  }
  q.append(2 * backslashes, L'\\');
  return q + L"\"";
}

HANDLE inheritable(const std::string& path, DWORD access, DWORD disposition) {
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  return CreateFileW(widen(path).c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa, disposition,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

RunResult run_executable(const std::string& program, const std::vector<std::string>& args,
                         const std::string& directory) {
  TempDir capture;
  const std::string out = (capture.path() / "out").string(), err = (capture.path() / "err").string();
  std::wstring cmd = quote(widen(program));
  for (const std::string& a : args) cmd += L" " + quote(widen(a));

  // Under Wine on a loaded machine a process now and then fails to start,
  // or ends with status -1 before it has written a byte. The program always
  // writes something, so such a run never got going: it is started again.
  RunResult r;
  for (int attempt = 0; attempt < 5; ++attempt) {
    if (attempt > 0) Sleep(200);
    r = RunResult{};
    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = inheritable("NUL", GENERIC_READ, OPEN_EXISTING);
    si.hStdOutput = inheritable(out, GENERIC_WRITE, CREATE_ALWAYS);
    si.hStdError = inheritable(err, GENERIC_WRITE, CREATE_ALWAYS);
    PROCESS_INFORMATION pi{};
    const std::wstring dir = widen(directory);
    std::wstring line = cmd;
    const bool started = CreateProcessW(widen(program).c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                        directory.empty() ? nullptr : dir.c_str(), &si, &pi) != 0;
    if (started) {
      WaitForSingleObject(pi.hProcess, INFINITE);
      DWORD code = 0;
      if (GetExitCodeProcess(pi.hProcess, &code)) r.status = static_cast<int>(code);
      CloseHandle(pi.hThread);
      CloseHandle(pi.hProcess);
    }
    for (const HANDLE h : {si.hStdInput, si.hStdOutput, si.hStdError}) {
      if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    }
    r.out = read_text_file(out);
    r.err = read_text_file(err);
    if (started && !(r.status == -1 && r.out.empty() && r.err.empty())) break;
  }
  return r;
}

}  // namespace kalvero::test
