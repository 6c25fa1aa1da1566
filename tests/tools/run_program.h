/*
 * Starts a program, waits for it and returns its exit status with all it wrote, with one
 * RunProgram for Windows and one for POSIX. Both build the argument list and the environment,
 * point standard input at the null device, send the two outputs to files in the scratch folder,
 * and read those files once the program has ended. Files rather than pipes mean that a program
 * with much output cannot block on a full pipe. The file names are fixed, so runs at the same time
 * need separate scratch folders.
 */
#pragma once

// Runs a program with arguments and extra environment variables, capturing stdout, stderr and
// the exit status (header-only because the folder's test program is built from its *_test.cpp
// files). Arguments, variables and paths are UTF-8 on every platform.

#ifdef _WIN32
#include "platform/win32.h"
#else
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <cwchar>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/utf8_path.h"

#ifndef _WIN32
// POSIX leaves it to the program to declare this variable; no header is required to do so.
extern char** environ;
#endif

namespace vavazav::test {

// A program that could not be started leaves the defaults: status -1 and both texts empty.
struct ProgramResult {
  int exit_status = -1;  // -1 when the program did not exit normally
  std::string out;
  std::string err;
};

namespace run_program_detail {

// Binary mode keeps CRLF as written on Windows, so tests can compare exact bytes. A file that
// cannot be opened reads as an empty string.
inline std::string Slurp(const std::string& path) {
  std::ifstream file(platform::PathFromUtf8(path), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

#ifdef _WIN32
// One argument as CommandLineToArgvW reads it back: quoted when it holds blanks or quotes (or is
// empty), backslashes doubled only where a quote follows them.
inline void AppendQuoted(std::wstring& line, const std::wstring& arg) {
  // Backslashes need no doubling here, as no quote can follow them.
  if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
    line += arg;
    return;
  }
  line += L'"';
  size_t backslashes = 0;
  for (wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // Before a quote the pending backslashes are doubled and one more escapes the quote itself:
    // one backslash and a quote become three backslashes and a quote. Before other characters they
    // stay as they are.
    line.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
    backslashes = 0;
    line += c;
  }
  // The closing quote follows these, so they are doubled; otherwise an argument ending in a
  // backslash would escape that quote and run into the next argument.
  line.append(2 * backslashes, L'\\');
  line += L'"';
}

inline HANDLE CreateOutputFile(const std::string& path) {
  // TRUE makes the handle inheritable, without which the child could not use it as its standard
  // output or error.
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  return ::CreateFileW(platform::Wide(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                       CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
}
#endif

}  // namespace run_program_detail

// `env` entries are NAME=VALUE and replace the variables of the same name. stdout and stderr go
// to files under `scratch_dir` (an existing folder).
#ifdef _WIN32
inline ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                                const std::string& scratch_dir,
                                const std::vector<std::string>& env = {}) {
  using namespace run_program_detail;
  std::wstring line;
  AppendQuoted(line, platform::Wide(program));
  for (const std::string& arg : args) {
    line += L' ';
    AppendQuoted(line, platform::Wide(arg));
  }
  // The block of the variables: ours first, then the process's own that they do not replace.
  std::wstring block;
  for (const std::string& e : env) block += platform::Wide(e) + L'\0';
  if (wchar_t* own = ::GetEnvironmentStringsW()) {
    for (const wchar_t* e = own; *e != L'\0'; e += std::wcslen(e) + 1) {
      const std::wstring entry = e;
      // The search starts at 1 because Windows keeps hidden entries such as "=C:=C:\dir", whose
      // names begin with an equals sign.
      const std::wstring name = entry.substr(0, entry.find(L'=', 1));
      bool replaced = false;
      for (const std::string& extra : env) {
        const std::wstring wide = platform::Wide(extra);
        // Windows ignores case in variable names, so an entry for PATH also replaces the process's
        // own Path.
        replaced |=
            ::CompareStringOrdinal(wide.c_str(), static_cast<int>(wide.find(L'=')), name.c_str(),
                                   static_cast<int>(name.size()), TRUE) == CSTR_EQUAL;
      }
      if (!replaced) block += entry + L'\0';
    }
    ::FreeEnvironmentStringsW(own);
  }
  // Each entry ends with a null; this extra one ends the whole block.
  block += L'\0';

  const std::string out_path = scratch_dir + "/stdout";
  const std::string err_path = scratch_dir + "/stderr";
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  HANDLE in = ::CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                            OPEN_EXISTING, 0, nullptr);
  HANDLE out = CreateOutputFile(out_path);
  HANDLE err = CreateOutputFile(err_path);
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = in;
  startup.hStdOutput = out;
  startup.hStdError = err;
  PROCESS_INFORMATION process = {};
  // CreateProcessW may write into the command line, hence the mutable buffer. Handle inheritance
  // must be on for the three standard handles, and the flag says that the block is UTF-16.
  const BOOL started =
      ::CreateProcessW(platform::Wide(program).c_str(), line.data(), nullptr, nullptr, TRUE,
                       CREATE_UNICODE_ENVIRONMENT, block.data(), nullptr, &startup, &process);
  // The child holds its own copies, so these are closed whether or not it started.
  for (HANDLE h : {in, out, err}) {
    if (h != INVALID_HANDLE_VALUE) ::CloseHandle(h);
  }
  ProgramResult result;
  if (!started) return result;
  ::WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 0;
  // The code is a DWORD, so a crash such as 0xC0000005 shows up as a negative status.
  if (::GetExitCodeProcess(process.hProcess, &code)) result.exit_status = static_cast<int>(code);
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  result.out = Slurp(out_path);
  result.err = Slurp(err_path);
  return result;
}
#else
inline ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                                const std::string& scratch_dir,
                                const std::vector<std::string>& env = {}) {
  std::vector<std::string> environment = env;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    const std::string name = entry.substr(0, entry.find('='));
    bool replaced = false;
    // Names are compared with their case here, as POSIX environments do.
    for (const std::string& extra : env) replaced |= extra.substr(0, extra.find('=')) == name;
    if (!replaced) environment.push_back(entry);
  }
  std::vector<char*> envp;
  // The pointers are taken only after the vector is complete, since growing it could move the
  // strings and leave them dangling. The same holds for argv below.
  for (std::string& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);

  std::vector<std::string> argv_storage = {program};
  argv_storage.insert(argv_storage.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : argv_storage) argv.push_back(a.data());
  argv.push_back(nullptr);

  const std::string out_path = scratch_dir + "/stdout";
  const std::string err_path = scratch_dir + "/stderr";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  ProgramResult result;
  pid_t pid = 0;
  // posix_spawn does not search PATH, so the program must be given as a path.
  const int spawned =
      posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return result;
  int status = 0;
  // A signal can interrupt the wait, which is then simply repeated.
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return result;
  }
  // A program killed by a signal keeps -1, but what it wrote before is still read.
  if (WIFEXITED(status)) result.exit_status = WEXITSTATUS(status);
  result.out = run_program_detail::Slurp(out_path);
  result.err = run_program_detail::Slurp(err_path);
  return result;
}
#endif

}  // namespace vavazav::test
