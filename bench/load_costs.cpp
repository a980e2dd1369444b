// What one Texture_Load costs, per file: each file is loaded in a fresh child
// process of this program with a real GL context (both libraries bound by
// name, glInitExt and Texture_InitSystem first, as a host starts them), and
// the child's peak memory is read when the load has returned. A first child
// that starts the same way and loads nothing gives the baseline, so that the
// table shows what the load itself added.
//
//   load_costs [--timeout S] FILE...
//
// prints one tab-separated line per child, the baseline first:
//   name  bytes  result  load_ms  peak_kib  virtual_kib  commit_kib  status
// result is the texture's WxH, 0 for a refused file, - for the baseline;
// load_ms is the wall time of the Texture_Load call alone; peak_kib is the
// child's peak resident set (Linux: getrusage of the child, ru_maxrss;
// Windows: PeakWorkingSetSize, which wine takes from the same kernel count),
// virtual_kib its peak address space (VmPeak; PeakVirtualSize, which under
// wine also counts the address space wine reserves for itself) and
// commit_kib its committed private memory (Windows: PeakPagefileUsage, which
// wine reports as the current value, not the peak; Linux: -). status is ok,
// or what ended a child that did not report (a signal, an exit code, the
// timeout).
//
// The child side, which the parent runs itself:
//   load_costs --child FILE | --child-baseline
// prints "result W H LOAD_MS HWM_KIB PEAK_VIRTUAL_KIB PEAK_COMMIT_KIB".
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#ifdef _WIN32
#  define WIN32_LEAN_AND_MEAN
#  include <windows.h>
#  include <psapi.h>
#else
#  include <fcntl.h>
#  include <signal.h>
#  include <sys/resource.h>
#  include <sys/stat.h>
#  include <sys/wait.h>
#  include <unistd.h>
#endif

#include "fx.h"
#include "gl_window.h"

namespace {

struct Peaks {
  uint64_t resident_kib = 0, virtual_kib = 0, commit_kib = 0;
};

#ifdef _WIN32
// VM_COUNTERS as NtQueryInformationProcess(ProcessVmCounters) fills it: the
// only place Windows keeps the peak address space.
struct VmCounters {
  SIZE_T PeakVirtualSize, VirtualSize;
  ULONG PageFaultCount;
  SIZE_T PeakWorkingSetSize, WorkingSetSize, QuotaPeakPagedPoolUsage, QuotaPagedPoolUsage, QuotaPeakNonPagedPoolUsage,
      QuotaNonPagedPoolUsage, PagefileUsage, PeakPagefileUsage;
};
using QueryProcess = LONG(WINAPI *)(HANDLE, int, void *, ULONG, ULONG *);

Peaks own_peaks() {
  Peaks p;
  PROCESS_MEMORY_COUNTERS counters{};
  counters.cb = sizeof counters;
  if (GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters)) {
    p.resident_kib = counters.PeakWorkingSetSize / 1024;
    p.commit_kib = counters.PeakPagefileUsage / 1024;
  }
  const auto query = reinterpret_cast<QueryProcess>(
      reinterpret_cast<void *>(GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtQueryInformationProcess")));
  VmCounters vm{};
  if (query != nullptr && query(GetCurrentProcess(), 3 /* ProcessVmCounters */, &vm, sizeof vm, nullptr) == 0)
    p.virtual_kib = vm.PeakVirtualSize / 1024;
  return p;
}
#else
// VmHWM (peak resident) and VmPeak (peak address space) of this process.
Peaks own_peaks() {
  Peaks p;
  FILE *f = std::fopen("/proc/self/status", "r");
  if (f == nullptr) return p;
  char line[256];
  unsigned long long v = 0;
  while (std::fgets(line, sizeof line, f) != nullptr) {
    if (std::sscanf(line, "VmHWM: %llu kB", &v) == 1) p.resident_kib = v;
    if (std::sscanf(line, "VmPeak: %llu kB", &v) == 1) p.virtual_kib = v;
  }
  std::fclose(f);
  return p;
}
#endif

double now_ms() {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// One child: start as a host does, load the file (or nothing), report.
int child(const char *file) {
  if (!fx::load() || !fxtest::make_context()) return 3;
  fx::glInitExt();
  fx::Texture_InitSystem();
  int32_t width = 0, height = 0;
  double ms = 0;
  if (file != nullptr) {
    const double start = now_ms();
    const ofx_handle t = fx::Texture_Load(file);
    ms = now_ms() - start;
    if (t != 0) width = fx::Texture_Width(t), height = fx::Texture_Height(t);
  }
  const Peaks p = own_peaks();
  std::printf("result %d %d %.1f %llu %llu %llu\n", width, height, ms, static_cast<unsigned long long>(p.resident_kib),
              static_cast<unsigned long long>(p.virtual_kib), static_cast<unsigned long long>(p.commit_kib));
  std::fflush(stdout);
  fxtest::destroy_context();
  return 0;
}

struct Outcome {
  std::string output;  // what the child printed
  std::string status = "ok";
  uint64_t rusage_kib = 0;  // Linux: the child's ru_maxrss
};

#ifdef _WIN32
std::string quoted(const std::string &s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"') out += '\\';
    out += c;
  }
  return out + "\"";
}

// CreateProcess of this program with the file, its stdout on a pipe.
Outcome run_child(const std::vector<std::string> &args, unsigned timeout_s) {
  Outcome o;
  char self[MAX_PATH];
  GetModuleFileNameA(nullptr, self, sizeof self);
  std::string command = quoted(self);
  for (const std::string &a : args) command += " " + quoted(a);
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE read_end = nullptr, write_end = nullptr;
  if (!CreatePipe(&read_end, &write_end, &inherit, 0)) return o.status = "no pipe", o;
  SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOA si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  si.hStdOutput = write_end;
  si.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION pi{};
  std::vector<char> line(command.begin(), command.end());
  line.push_back('\0');
  const bool started = CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi);
  CloseHandle(write_end);
  if (!started) {
    CloseHandle(read_end);
    return o.status = "not started", o;
  }
  // The pipe is drained while the child runs, so that a child printing
  // more than the pipe holds is not left waiting on it.
  char buffer[512];
  DWORD got = 0, waiting = 0;
  auto drain = [&] {
    while (PeekNamedPipe(read_end, nullptr, 0, nullptr, &waiting, nullptr) && waiting > 0 &&
           ReadFile(read_end, buffer, sizeof buffer, &got, nullptr) && got > 0)
      o.output.append(buffer, got);
  };
  const double deadline = now_ms() + timeout_s * 1000.0;
  while (WaitForSingleObject(pi.hProcess, 20) == WAIT_TIMEOUT) {
    drain();
    if (now_ms() > deadline) {
      TerminateProcess(pi.hProcess, 124);
      WaitForSingleObject(pi.hProcess, INFINITE);
      o.status = "timeout";
      break;
    }
  }
  while (ReadFile(read_end, buffer, sizeof buffer, &got, nullptr) && got > 0) o.output.append(buffer, got);
  DWORD code = 0;
  GetExitCodeProcess(pi.hProcess, &code);
  if (o.status == "ok" && code != 0) {
    char text[32];
    std::snprintf(text, sizeof text, "exit 0x%lx", static_cast<unsigned long>(code));
    o.status = text;
  }
  CloseHandle(read_end);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return o;
}
#else
// fork, then exec this program afresh: the child starts as any host does,
// with nothing of the parent mapped.
Outcome run_child(const std::vector<std::string> &args, unsigned timeout_s) {
  Outcome o;
  int out[2];
  if (pipe(out) != 0) return o.status = "no pipe", o;
  const pid_t pid = fork();
  if (pid < 0) return o.status = "no fork", o;
  if (pid == 0) {
    dup2(out[1], 1);
    close(out[0]);
    close(out[1]);
    std::vector<char *> argv{const_cast<char *>("load_costs")};
    for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    execv("/proc/self/exe", argv.data());
    _exit(127);
  }
  close(out[1]);
  // The child's line is read as it comes; the timeout is a deadline on the
  // child as a whole.
  fcntl(out[0], F_SETFL, fcntl(out[0], F_GETFL) | O_NONBLOCK);
  const double deadline = now_ms() + timeout_s * 1000.0;
  int status = 0;
  struct rusage usage {};
  for (;;) {
    char buffer[512];
    ssize_t got = 0;
    while ((got = read(out[0], buffer, sizeof buffer)) > 0) o.output.append(buffer, static_cast<size_t>(got));
    const pid_t done = wait4(pid, &status, WNOHANG, &usage);
    if (done == pid) break;
    if (now_ms() > deadline) {
      kill(pid, SIGKILL);
      wait4(pid, &status, 0, &usage);
      o.status = "timeout";
      break;
    }
    usleep(2000);
  }
  char buffer[512];
  ssize_t got = 0;
  while ((got = read(out[0], buffer, sizeof buffer)) > 0) o.output.append(buffer, static_cast<size_t>(got));
  close(out[0]);
  o.rusage_kib = static_cast<uint64_t>(usage.ru_maxrss);
  if (o.status == "ok") {
    char text[32] = "";
    if (WIFSIGNALED(status)) std::snprintf(text, sizeof text, "signal %d", WTERMSIG(status));
    else if (WEXITSTATUS(status) != 0) std::snprintf(text, sizeof text, "exit %d", WEXITSTATUS(status));
    if (text[0] != '\0') o.status = text;
  }
  return o;
}
#endif

long long file_size(const char *path) {
  FILE *f = std::fopen(path, "rb");
  if (f == nullptr) return -1;
  std::fseek(f, 0, SEEK_END);
  const long long size = std::ftell(f);
  std::fclose(f);
  return size;
}

void report(const std::string &name, long long bytes, const std::vector<std::string> &args, unsigned timeout_s) {
  Outcome o = run_child(args, timeout_s);
  int w = 0, h = 0;
  double ms = 0;
  unsigned long long hwm = 0, peak_virtual = 0, commit = 0;
  const size_t at = o.output.find("result ");
  const bool reported = at != std::string::npos && std::sscanf(o.output.c_str() + at, "result %d %d %lf %llu %llu %llu",
                                                               &w, &h, &ms, &hwm, &peak_virtual, &commit) == 6;
  if (!reported && o.status == "ok") o.status = "no report";
#ifdef _WIN32
  const unsigned long long peak = hwm;
  const std::string commit_text = reported ? std::to_string(commit) : "-";
#else
  // The kernel's count covers the whole child, up to its exit.
  const unsigned long long peak = o.rusage_kib != 0 ? o.rusage_kib : hwm;
  const std::string commit_text = "-";
#endif
  std::string result = "-";
  if (args[0] == "--child") result = !reported ? "?" : w == 0 ? "0" : std::to_string(w) + "x" + std::to_string(h);
  char ms_text[32] = "-";
  if (reported) std::snprintf(ms_text, sizeof ms_text, "%.1f", ms);
  std::printf("%s\t%lld\t%s\t%s\t%llu\t%s\t%s\t%s\n", name.c_str(), bytes, result.c_str(), ms_text, peak,
              reported ? std::to_string(peak_virtual).c_str() : "-", commit_text.c_str(), o.status.c_str());
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char **argv) {
  if (argc == 3 && std::strcmp(argv[1], "--child") == 0) return child(argv[2]);
  if (argc == 2 && std::strcmp(argv[1], "--child-baseline") == 0) return child(nullptr);
  unsigned timeout_s = 120;
  std::vector<const char *> files;
  bool usage = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--timeout") == 0 && i + 1 < argc) timeout_s = static_cast<unsigned>(std::atoi(argv[++i]));
    else if (std::strncmp(argv[i], "--", 2) == 0) usage = true;
    else files.push_back(argv[i]);
  }
  if (usage || files.empty()) {
    std::fprintf(stderr, "usage: load_costs [--timeout S] FILE...\n");
    return 2;
  }
  std::printf("name\tbytes\tresult\tload_ms\tpeak_kib\tvirtual_kib\tcommit_kib\tstatus\n");
  report("(baseline: nothing loaded)", 0, {"--child-baseline"}, timeout_s);
  for (const char *file : files) {
    const char *name = file;
    for (const char *c = file; *c != '\0'; ++c)
      if (*c == '/' || *c == '\\') name = c + 1;
    report(name, file_size(file), {"--child", file}, timeout_s);
  }
  return 0;
}
