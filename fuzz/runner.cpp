// Running sequences in child processes: each child makes its own GL context,
// runs its calls and reports through a shared page, so a crash or a
// sanitizer report ends only the child. The parent reads what happened.
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

#include <GL/glew.h>

#include "fx.h"
#include "gl_window.h"
#include "harness.h"
#include "ops.h"

namespace fuzz {
namespace {

// Set this before a run starts: a child reads the copy it got at the fork, so a later change does
// not reach it.
bool raster = false;

// Plain fixed-size arrays, because a std::string would keep its text in the child's own heap,
// where the parent cannot read it. coverage and nanos are indexed by a call's op, so there may be
// at most 512 ops.
struct Shared {
  int kind;
  uint32_t failed_at;
  uint64_t calls;
  uint32_t skipped;
  uint32_t first_skipped;
  char tag[256];
  char message[4096];
  uint64_t coverage[512];
  uint64_t nanos[512];
};

// Mapped once, on the first call. That call must come from the parent, as run_child's does before
// it forks; a mapping first made in a child would be invisible to the parent.
Shared *shared() {
  static Shared *s = [] {
    void *p = mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) {
      std::perror("mmap");
      std::exit(4);
    }
    return static_cast<Shared *>(p);
  }();
  return s;
}

void copy(char *dst, size_t n, const std::string &s) { std::snprintf(dst, n, "%s", s.c_str()); }

void write_all(int fd, const void *p, size_t n) {
  const char *c = static_cast<const char *>(p);
  while (n > 0) {
    const ssize_t k = ::write(fd, c, n);
    if (k < 0 && errno == EINTR) continue;
    if (k <= 0) return;
    c += k;
    n -= static_cast<size_t>(k);
  }
}

// The child's side of a run: generated (calls == nullptr) or replayed.
[[noreturn]] void child(const Inputs &in, const RunOptions *gen, const std::vector<Call> *calls,
                        const std::vector<bool> *keep, int record_fd, double timeout) {
  Shared *sh = shared();
  // Rounded up to whole seconds, so 0.5 becomes 1 rather than 0, which would arm no alarm. SIGALRM
  // kills the child, and run_child reads that signal as a timeout.
  alarm(static_cast<unsigned>(std::ceil(timeout)));
  if (!fxtest::make_context()) {
    sh->kind = Outcome::Error;
    copy(sh->message, sizeof sh->message, "no GL context");
    _exit(4);
  }
  fxtest::ortho_host_pixels();
  // The checks are about the libraries' calls and the state they leave, not
  // pixels; without rasterising, the software renderer compiles far fewer
  // shader variants and a run is several times faster.
  if (!raster) glEnable(GL_RASTERIZER_DISCARD);
  make_pools();
  Executor x(in);
  try {
    if (gen != nullptr) {
      Generator g(gen->seed, x.m, in);
      uint64_t issued = 0;
      int idle = 0;
      // The budget is spent by what execute returns, not by turns of the loop; a call that returns
      // 0 uses none of it.
      for (uint32_t i = 0; issued < gen->budget; ++i) {
        g.index = i;
        Call c;
        if (!g.next(c)) {
          // The count is not reset by a successful turn, so the 1001st empty turn of the whole run
          // ends it.
          if (++idle > 1000) break;
          continue;
        }
        // Sent before the call runs, so a call that kills the child is already in the parent's
        // record.
        if (record_fd >= 0) write_all(record_fd, &c, sizeof c);
        sh->failed_at = i;
        const auto t0 = std::chrono::steady_clock::now();
        const uint64_t n = x.execute(i, c);
        sh->nanos[c.op] += static_cast<uint64_t>(
            std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - t0).count());
        issued += n;
        sh->coverage[c.op] += n;
        sh->calls = issued;
      }
    } else {
      uint64_t issued = 0;
      for (uint32_t i = 0; i < calls->size(); ++i) {
        // Dropped calls keep their place in the numbering: failed_at and first_skipped are
        // positions in the full list. keep must be as long as calls.
        if (!(*keep)[i]) continue;
        sh->failed_at = i;
        const uint64_t n = x.execute(i, (*calls)[i]);
        if (n == 0 && sh->skipped++ == 0) sh->first_skipped = i;
        issued += n;
        sh->calls = issued;
      }
    }
    // The closing checks stay inside the try, so a Failure they throw is reported like one from a
    // call, with failed_at still at the last call run.
    x.finish();
    x.gl_checks();
  } catch (const Failure &f) {
    sh->kind = Outcome::Invariant;
    copy(sh->tag, sizeof sh->tag, f.tag);
    copy(sh->message, sizeof sh->message, f.message);
    _exit(3);
  }
  if (record_fd >= 0) ::close(record_fd);
  fxtest::destroy_context();
  // Set before the exit handlers run: if the leak check then changes the exit status, Pass no
  // longer agrees with it and run_child falls through to Crash.
  sh->kind = Outcome::Pass;
  std::exit(0);  // normal exit: the leak check runs here in the sanitizer build
}

// A sanitizer's SUMMARY line with its numbers blanked, or empty.
std::string sanitizer_summary(const std::string &err) {
  std::istringstream s(err);
  std::string line, found;
  while (std::getline(s, line))
    if (line.rfind("SUMMARY: ", 0) == 0) {
      found = line;
      break;
    }
  std::string out;
  for (size_t i = 0; i < found.size(); ++i) {
    if (std::isdigit(static_cast<unsigned char>(found[i]))) {
      // A run of digits becomes one '#', so "a.cpp:120:7" and "a.cpp:98:12" both give "a.cpp:#:#"
      // and count as the same finding.
      if (out.empty() || out.back() != '#') out += '#';
    } else {
      out += found[i];
    }
  }
  return out;
}

Outcome run_child(const Inputs &in, const RunOptions *gen, const std::vector<Call> *calls,
                  const std::vector<bool> *keep, std::vector<Call> *record, std::vector<uint64_t> *coverage,
                  double timeout, bool quiet) {
  static int serial = 0;
  Shared *sh = shared();
  std::memset(sh, 0, sizeof *sh);
  // Crash is the verdict until the child reaches an end it knows and overwrites it.
  sh->kind = Outcome::Crash;
  const std::string err_path = in.dir + "/child" + std::to_string(::getpid()) + "-" + std::to_string(++serial) + ".err";
  int fds[2] = {-1, -1};
  if (record != nullptr && ::pipe(fds) != 0) {
    std::perror("pipe");
    std::exit(4);
  }
  // Text still in stdio buffers would be copied into the child and flushed a second time by its
  // std::exit.
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid < 0) {
    std::perror("fork");
    std::exit(4);
  }
  if (pid == 0) {
    const int fd = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd >= 0) {
      ::dup2(fd, 2);
      ::close(fd);
    }
    const int devnull = ::open("/dev/null", O_WRONLY);
    if (devnull >= 0) ::dup2(devnull, 1);
    if (fds[0] >= 0) ::close(fds[0]);
    child(in, gen, calls, keep, fds[1], timeout);
  }
  // The pipe is drained before waitpid, since a child blocked on a full pipe would not exit. The
  // parent must first close its own write end, or read would not see the end of the data.
  if (record != nullptr) {
    ::close(fds[1]);
    record->clear();
    Call c;
    size_t have = 0;
    char *p = reinterpret_cast<char *>(&c);
    for (;;) {
      const ssize_t k = ::read(fds[0], p + have, sizeof c - have);
      if (k < 0 && errno == EINTR) continue;
      if (k <= 0) break;
      have += static_cast<size_t>(k);
      // A read may stop inside a Call, so bytes are gathered until one is whole; a piece left by a
      // dying child is dropped.
      if (have == sizeof c) {
        record->push_back(c);
        have = 0;
      }
    }
    ::close(fds[0]);
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  std::string err;
  {
    std::ifstream f(err_path);
    std::stringstream ss;
    ss << f.rdbuf();
    err = ss.str();
  }
  ::unlink(err_path.c_str());

  Outcome o;
  o.calls = sh->calls;
  o.failed_at = sh->failed_at;
  o.skipped = sh->skipped;
  o.first_skipped = sh->first_skipped;
  if (coverage != nullptr) {
    // Counts first, then times: with 3 ops, entry 1 is the count of op 1 and entry 4 its
    // nanoseconds.
    coverage->assign(sh->coverage, sh->coverage + ops().size());
    coverage->insert(coverage->end(), sh->nanos, sh->nanos + ops().size());
  }
  // Exit status and reported kind must agree. A library that calls exit(0) midway leaves kind at
  // Crash and so does not pass.
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0 && sh->kind == Outcome::Pass) {
    o.kind = Outcome::Pass;
  } else if (WIFEXITED(status) && WEXITSTATUS(status) == 3 && sh->kind == Outcome::Invariant) {
    o.kind = Outcome::Invariant;
    o.signature = sh->tag;
    o.message = sh->message;
  } else if (WIFEXITED(status) && WEXITSTATUS(status) == 4) {
    o.kind = Outcome::Error;
    o.message = sh->message;
  } else if (WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM) {
    o.kind = Outcome::Timeout;
    o.signature = "timeout";
    o.message = "no progress within the time limit";
  } else {
    o.kind = Outcome::Crash;
    o.signature = sanitizer_summary(err);
    if (o.signature.empty())
      o.signature = WIFSIGNALED(status) ? "signal " + std::to_string(WTERMSIG(status))
                                        : "exit status " + std::to_string(WEXITSTATUS(status));
    o.message = o.signature;
    o.leak_check_died = o.signature.rfind("exit status", 0) == 0 &&
                        err.find("LeakSanitizer has encountered a fatal error") != std::string::npos;
  }
  if (!quiet && o.kind != Outcome::Pass && !err.empty()) std::fputs(err.c_str(), stderr);
  return o;
}

}  // namespace

void set_rasterize(bool on) { raster = on; }

Outcome run_generated(const Inputs &in, const RunOptions &opt, std::vector<Call> *record,
                      std::vector<uint64_t> *coverage) {
  return run_child(in, &opt, nullptr, nullptr, record, coverage, opt.timeout, opt.quiet_child);
}

Outcome run_replay(const Inputs &in, const std::vector<Call> &calls, const std::vector<bool> &keep, double timeout,
                   bool quiet) {
  return run_child(in, nullptr, &calls, &keep, nullptr, nullptr, timeout, quiet);
}

std::vector<std::string> op_names() {
  std::vector<std::string> out;
  for (const Op &o : ops()) out.push_back(o.name);
  return out;
}

std::vector<bool> op_available() {
  std::vector<bool> out;
  // An op without a function pointer counts as available; otherwise the pointer it refers to must
  // have been filled in.
  for (const Op &o : ops()) out.push_back(o.fn == nullptr || *o.fn != nullptr);
  return out;
}

}  // namespace fuzz
