// libFuzzer target: each input is an image file that Texture_Load reads from
// disk. The first byte picks the file's extension from the selected family's
// table (ORVANE_FUZZ_FAMILY, "all" by default), the rest is the file. The GL
// context is EGL's surfaceless Mesa platform, so no X server is needed, and
// the loader sees GL's real maximum texture size.
//
// Every input is held to a cost budget: 10 s of processor time and 1 GiB of
// peak heap (what the library, FreeImage, the codecs, GLU and Mesa hold at
// once while it runs).
// An input over either is a finding: the target aborts with "over budget",
// and libFuzzer keeps the input.
//
// Extra modes, handled before fuzzing starts:
//   fuzz_images --families                     the families the loader
//                                              decodes (all formats refused:
//                                              left out), one a line
//   fuzz_images --make-corpus OUT FILE...      seeds for the family from files
//                                              whose extension it has ("-"
//                                              reads more names from stdin)
//   fuzz_images --extract INPUT OUT-STEM       the file an input stands for,
//                                              written as OUT-STEM.<ext>
//   fuzz_images --load FILE...                 loads image files by their own
//                                              names, each measured to its end
//   fuzz_images --cost INPUT...                the same for fuzz inputs
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/glew.h>
#include <FreeImage.h>
#include <sanitizer/allocator_interface.h>
#include <sanitizer/common_interface_defs.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <ctime>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "OrvaneFx.h"
#include "image_bytes.h"
#include "texture/formats/table.h"
#include "texture/freeimage_format.h"
#include "texture/texture.h"

namespace {

// The budget per input: 10 s and 1 GiB unless ORVANE_FUZZ_BUDGET_S and
// ORVANE_FUZZ_BUDGET_MB say otherwise (a tighter budget finds the files that
// cost most for their size). A valid picture the loader accepts stays well
// under the default; an input over it is one whose data cannot back what its
// header says, or a decoder that works far beyond what the file holds.
constexpr double kMiB = 1024.0 * 1024.0;
double budget_seconds = 10.0;
int64_t budget_bytes = int64_t{1} << 30;

// --- Cost of one input ------------------------------------------------------
//
// The sanitizer allocator calls these hooks for every malloc and free in the
// process, uninstrumented libraries (codecs, Mesa, GLU) included; ASan's
// shadow and quarantine are not allocations and do not count. Bytes are
// counted from the start of the input, so what was allocated before it and
// freed during it only lowers the count.

std::atomic<bool> measuring{false};
std::atomic<int64_t> heap_now{0};
std::atomic<int64_t> heap_peak{0};
std::atomic<bool> crossed{false};
// Heap at which the input is stopped at once: the budget while fuzzing, so a
// bomb costs no more than that; higher when measuring a file to its end.
int64_t stop_bytes = budget_bytes;

void say(const char *text) {
  const ssize_t unused = write(STDERR_FILENO, text, std::strlen(text));
  (void)unused;
}

void on_malloc(const volatile void *, size_t size) {
  if (!measuring.load(std::memory_order_relaxed)) return;
  const int64_t now =
      heap_now.fetch_add(static_cast<int64_t>(size), std::memory_order_relaxed) + static_cast<int64_t>(size);
  int64_t peak = heap_peak.load(std::memory_order_relaxed);
  while (now > peak && !heap_peak.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
  }
  if (now <= budget_bytes) return;
  // No allocation here: this runs inside malloc.
  char line[200];
  if (!crossed.exchange(true)) {
    std::snprintf(line, sizeof line,
                  "fuzz_images: over budget: heap passed %.0f MiB (budget %.0f MiB) at an allocation of %.1f MiB:\n",
                  static_cast<double>(now) / kMiB, static_cast<double>(budget_bytes) / kMiB,
                  static_cast<double>(size) / kMiB);
    say(line);
    __sanitizer_print_stack_trace();
  }
  if (now > stop_bytes) {
    // libFuzzer's crash handler allocates as it saves the input: it must not
    // be stopped too.
    measuring.store(false);
    std::snprintf(line, sizeof line, "fuzz_images: over budget: stopped at %.0f MiB of heap\n",
                  static_cast<double>(now) / kMiB);
    say(line);
    std::abort();
  }
}

void on_free(const volatile void *p) {
  if (p == nullptr || !measuring.load(std::memory_order_relaxed)) return;
  // A pointer the allocator does not own (a double free, a wild free) is
  // left for ASan to report.
  if (!__sanitizer_get_ownership(p)) return;
  heap_now.fetch_sub(static_cast<int64_t>(__sanitizer_get_allocated_size(p)), std::memory_order_relaxed);
}

struct Cost {
  double seconds;
  int64_t peak_bytes;
  bool over() const { return seconds > budget_seconds || peak_bytes > budget_bytes; }
};

// The process's processor time: what a load costs whatever else the machine
// runs (wall time also holds the waits of a busy machine's other work).
double cpu_seconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}
double started = 0;

void begin_input() {
  heap_now.store(0);
  heap_peak.store(0);
  crossed.store(false);
  started = cpu_seconds();
  measuring.store(true);
}

Cost end_input() {
  measuring.store(false);
  return {cpu_seconds() - started, heap_peak.load()};
}

std::string describe(const Cost &c) {
  char text[120];
  std::snprintf(text, sizeof text, "%.3f s, %.1f MiB peak heap", c.seconds, static_cast<double>(c.peak_bytes) / kMiB);
  return text;
}

// The slowest input and the largest peak seen by this process. Each new
// record is printed (scripts/fuzz-images reports the last ones) and, when
// ORVANE_FUZZ_COST_DIR names a folder, the input is kept there as
// `slowest` or `largest-peak`.
Cost slowest{0, 0}, largest{0, 0};
const char *cost_dir = nullptr;

void keep_record(const char *name, const uint8_t *data, size_t size) {
  if (cost_dir == nullptr) return;
  const std::string path = std::string(cost_dir) + "/" + name;
  if (FILE *f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
}

void note_records(const Cost &c, const uint8_t *data, size_t size) {
  if (c.seconds > slowest.seconds) {
    slowest = c;
    std::fprintf(stderr, "fuzz_images: slowest input %.3f s (%.1f MiB peak heap, %zu bytes)\n", c.seconds,
                 static_cast<double>(c.peak_bytes) / kMiB, size);
    keep_record("slowest", data, size);
  }
  if (c.peak_bytes > largest.peak_bytes) {
    largest = c;
    std::fprintf(stderr, "fuzz_images: largest peak %.1f MiB heap (%.3f s, %zu bytes)\n",
                 static_cast<double>(c.peak_bytes) / kMiB, c.seconds, size);
    keep_record("largest-peak", data, size);
  }
}

// The time budget for a load that has not returned: libFuzzer's -timeout
// stops a fuzzing run; a measured replay has only this.
int watchdog_seconds = 0;
void on_watchdog(int) {
  say("fuzz_images: over budget: still running at the watchdog's limit\n");
  __sanitizer_print_stack_trace();
  std::abort();
}

// --- Families and files -----------------------------------------------------

struct Family {
  std::string name;
  std::vector<FREE_IMAGE_FORMAT> formats;
  bool decoded;  // some format of it is handed to a decoder
};

// The library's format table names each format's family, the decoder that
// reads it, and whether the loader refuses it.
const std::vector<Family> &families() {
  static const std::vector<Family> table = [] {
    std::vector<Family> out;
    for (const ofx::texture::FormatRow &row : ofx::texture::format_table()) {
      auto f = std::find_if(out.begin(), out.end(), [&](const Family &x) { return x.name == row.family; });
      if (f == out.end()) f = out.insert(out.end(), Family{row.family, {}, false});
      f->formats.push_back(ofx::texture::freeimage_format(row.format));
      f->decoded = f->decoded || !row.refused();
    }
    return out;
  }();
  return table;
}

std::vector<std::string> extensions;  // of the selected family, without duplicates
std::string work_dir;

void add_extensions(FREE_IMAGE_FORMAT fif) {
  const char *list = FreeImage_GetFIFExtensionList(fif);
  if (list == nullptr) return;
  std::string all = list;
  for (size_t at = 0; at <= all.size();) {
    size_t end = all.find(',', at);
    if (end == std::string::npos) end = all.size();
    const std::string ext = all.substr(at, end - at);
    bool seen = ext.empty();
    for (const std::string &e : extensions) seen = seen || e == ext;
    if (!seen) extensions.push_back(ext);
    at = end + 1;
  }
}

void select_family() {
  const char *env = std::getenv("ORVANE_FUZZ_FAMILY");
  const std::string wanted = env != nullptr && *env != '\0' ? env : "all";
  for (const Family &f : families())
    if (wanted == "all" || wanted == f.name)
      for (FREE_IMAGE_FORMAT fif : f.formats) add_extensions(fif);
  if (extensions.empty()) {
    std::fprintf(stderr, "fuzz_images: unknown family '%s' (--families lists them)\n", wanted.c_str());
    std::exit(2);
  }
}

const std::string &extension_of(const uint8_t *data) { return extensions[data[0] % extensions.size()]; }

std::string lower_extension(const std::string &path) {
  const size_t dot = path.rfind('.');
  std::string ext = dot == std::string::npos ? "" : path.substr(dot + 1);
  for (char &c : ext) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return ext;
}

std::vector<uint8_t> read_all(const char *path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool write_all(const std::string &path, const uint8_t *data, size_t size) {
  FILE *f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  const bool ok = std::fwrite(data, 1, size, f) == size;
  return std::fclose(f) == 0 && ok;
}

// Seeds: each file whose extension the family has, behind that extension's
// index. "-" among the names reads further names from stdin, one a line, for
// seed folders too large for a command line.
int make_corpus(int argc, char **argv, int first) {
  const std::string out = argv[first];
  std::vector<std::string> names(argv + first + 1, argv + argc);
  if (std::find(names.begin(), names.end(), "-") != names.end())
    for (std::string line; std::getline(std::cin, line);)
      if (!line.empty()) names.push_back(line);
  int made = 0;
  for (const std::string &name : names) {
    if (name == "-") continue;
    const std::string ext = lower_extension(name);
    for (size_t k = 0; k < extensions.size(); ++k) {
      if (extensions[k] != ext) continue;
      std::vector<uint8_t> bytes = read_all(name.c_str());
      bytes.insert(bytes.begin(), static_cast<uint8_t>(k));
      const std::string path = out + "/" + std::to_string(made++) + "." + ext;
      if (!write_all(path, bytes.data(), bytes.size())) return 1;
    }
  }
  std::printf("%d\n", made);
  return 0;
}

int extract(const char *input, const std::string &stem) {
  const std::vector<uint8_t> bytes = read_all(input);
  if (bytes.empty()) return 1;
  const std::string path = stem + "." + extension_of(bytes.data());
  if (!write_all(path, bytes.data() + 1, bytes.size() - 1)) return 1;
  std::printf("%s\n", path.c_str());
  return 0;
}

// --- Chunk streams ------------------------------------------------------------
//
// PNG, MNG and JNG files are an 8-byte signature and chunks: a 4-byte
// big-endian length, a 4-byte type, the data and a CRC-32 of type and data.
// A mutated byte breaks its chunk's CRC, and libpng then stops before the
// chunk's contents are read; the mutator writes the CRCs again so that the
// insides are reached.

constexpr uint8_t kSignatureTail[] = {'\r', '\n', 0x1a, '\n'};

uint32_t be32(const uint8_t *p) {
  return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | uint32_t{p[3]};
}

bool chunk_format(const std::string &ext) { return ext == "png" || ext == "mng" || ext == "jng"; }

// Offsets of the chunk boundaries from `at` on, as far as lengths fit.
std::vector<size_t> chunk_starts(const uint8_t *data, size_t size, size_t at) {
  std::vector<size_t> starts;
  while (at + 12 <= size && be32(data + at) <= size - at - 12) {
    starts.push_back(at);
    at += 12 + be32(data + at);
  }
  starts.push_back(at);
  return starts;
}

void fix_crcs_from(uint8_t *data, size_t size, size_t at) {
  const std::vector<size_t> starts = chunk_starts(data, size, at);
  for (size_t k = 0; k + 1 < starts.size(); ++k) {
    const size_t c = starts[k];
    const uint32_t length = be32(data + c);
    fxtest::store_be32(data + c + 8 + length, static_cast<uint32_t>(crc32(0, data + c + 4, 4 + length)));
  }
}

// Chunk streams follow the signature of a PNG, MNG or JNG file, and also a PNG
// signature anywhere inside another file (an icon's PNG images).
void fix_crcs(uint8_t *data, size_t size) {
  if (size < 1 + 8) return;
  if (chunk_format(extension_of(data))) {
    fix_crcs_from(data, size, 1 + 8);
    return;
  }
  for (size_t at = 1; at + 8 <= size; ++at) {
    const uint8_t *hit = static_cast<const uint8_t *>(std::memchr(data + at, 0x89, size - at));
    if (hit == nullptr) break;
    at = static_cast<size_t>(hit - data);
    if (at + 8 <= size && std::memcmp(hit + 1, "PNG", 3) == 0 && std::memcmp(hit + 4, kSignatureTail, 4) == 0)
      fix_crcs_from(data, size, at + 8);
  }
}

// --- GL and loading -----------------------------------------------------------

// A current GL context without a window system: Mesa's surfaceless platform.
// Nothing is drawn, so no framebuffer is needed; textures upload as usual.
void make_context() {
  auto get_display = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
  EGLDisplay display = get_display != nullptr ? get_display(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr)
                                              : EGL_NO_DISPLAY;
  EGLint major = 0, minor = 0, count = 0;
  EGLConfig config = nullptr;
  const EGLint attributes[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
  if (display == EGL_NO_DISPLAY || !eglInitialize(display, &major, &minor) || !eglBindAPI(EGL_OPENGL_API) ||
      !eglChooseConfig(display, attributes, &config, 1, &count) || count < 1) {
    std::fprintf(stderr, "fuzz_images: no EGL display or config\n");
    std::exit(2);
  }
  EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, nullptr);
  if (context == EGL_NO_CONTEXT || !eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context)) {
    std::fprintf(stderr, "fuzz_images: no EGL context\n");
    std::exit(2);
  }
  // Without an X display GLEW reports GLEW_ERROR_NO_GLX_DISPLAY, yet it has
  // loaded the entry points, which is all the loader needs.
  glewExperimental = GL_TRUE;
  glewInit();
}

// Textures live until the process ends by design; the harness releases
// what the loader made so that any memory still lost is a real leak.
void release(ofx_handle handle) {
  if (auto *t = reinterpret_cast<ofx::Texture *>(handle)) {
    glDeleteTextures(1, &t->glTexture);
    std::free(t->pixels);
    delete t;
  }
}

void remove_work_dir() {
  for (const std::string &ext : extensions) unlink((work_dir + "/in." + ext).c_str());
  rmdir(work_dir.c_str());
}

// Loads one file under the cost budget. The release is part of the input:
// GL frees the texture's levels there.
Cost load_measured(const char *path, int &width, int &height) {
  begin_input();
  const ofx_handle t = Texture_Load(path);
  width = t != 0 ? Texture_Width(t) : 0;
  height = t != 0 ? Texture_Height(t) : 0;
  release(t);
  return end_input();
}

// Files measured to their end: the heap may pass the budget (the crossing is
// printed with its stack) up to ORVANE_FUZZ_CEILING_MB, 8 GiB by default, and
// the time up to ORVANE_FUZZ_WATCHDOG_S, 600 s. Status 1 when any file is
// over budget.
// `names` label the lines (the inputs a --cost run was given), or are the
// paths themselves.
int load_files(const std::vector<std::string> &paths, const std::vector<std::string> &names) {
  const char *ceiling = std::getenv("ORVANE_FUZZ_CEILING_MB");
  stop_bytes = (ceiling != nullptr ? std::atoll(ceiling) : 8192) * (int64_t{1} << 20);
  const char *watchdog = std::getenv("ORVANE_FUZZ_WATCHDOG_S");
  watchdog_seconds = watchdog != nullptr ? std::atoi(watchdog) : 600;
  signal(SIGALRM, on_watchdog);
  int status = 0;
  for (size_t k = 0; k < paths.size(); ++k) {
    const std::string &path = paths[k];
    int w = 0, h = 0;
    alarm(static_cast<unsigned>(watchdog_seconds));
    const Cost c = load_measured(path.c_str(), w, h);
    alarm(0);
    std::string result = w > 0 ? "texture " + std::to_string(w) + "x" + std::to_string(h) : "0";
    std::fprintf(stderr, "%-40s %-20s %s%s\n", names[k].c_str(), result.c_str(), describe(c).c_str(),
                 c.over() ? "  OVER BUDGET" : "");
    if (c.over()) status = 1;
  }
  return status;
}

// Fuzz inputs measured as files: each is written under its extension first.
int cost_inputs(int argc, char **argv, int first) {
  std::vector<std::string> paths, names;
  for (int i = first; i < argc; ++i) {
    const std::vector<uint8_t> bytes = read_all(argv[i]);
    if (bytes.empty()) continue;
    const std::string path = work_dir + "/" + std::to_string(i) + "." + extension_of(bytes.data());
    if (!write_all(path, bytes.data() + 1, bytes.size() - 1)) return 2;
    paths.push_back(path);
    names.push_back(argv[i]);
  }
  const int status = load_files(paths, names);
  for (const std::string &p : paths) unlink(p.c_str());
  return status;
}

bool replaying_files = false;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
  FreeImage_Initialise(FALSE);
  for (int i = 1; i < *argc; ++i) {
    const std::string arg = (*argv)[i];
    if (arg == "--families") {
      for (const Family &f : families())
        if (f.decoded) std::printf("%s\n", f.name.c_str());
      std::exit(0);
    }
    if (arg == "--make-corpus" && i + 1 < *argc) {
      select_family();
      std::exit(make_corpus(*argc, *argv, i + 1));
    }
    if (arg == "--extract" && i + 2 < *argc) {
      select_family();
      std::exit(extract((*argv)[i + 1], (*argv)[i + 2]));
    }
    // libFuzzer runs inputs one by one when they are files, not folders:
    // each then prints its cost.
    struct stat st;
    if (arg[0] != '-' && stat(arg.c_str(), &st) == 0 && S_ISREG(st.st_mode)) replaying_files = true;
  }
  select_family();
  // A folder of this process's own in memory: the loader opens files by name.
  work_dir = (access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") + std::string("/orvane-fuzz-images.") +
             std::to_string(getpid());
  mkdir(work_dir.c_str(), 0700);
  std::atexit(remove_work_dir);
  if (const char *s = std::getenv("ORVANE_FUZZ_BUDGET_S")) budget_seconds = std::atof(s);
  if (const char *mb = std::getenv("ORVANE_FUZZ_BUDGET_MB")) budget_bytes = std::atoll(mb) * (int64_t{1} << 20);
  stop_bytes = budget_bytes;
  __sanitizer_install_malloc_and_free_hooks(on_malloc, on_free);
  cost_dir = std::getenv("ORVANE_FUZZ_COST_DIR");
  make_context();
  Texture_InitSystem();
  for (int i = 1; i + 1 < *argc; ++i) {
    const std::string arg = (*argv)[i];
    if (arg == "--load") {
      const std::vector<std::string> paths(*argv + i + 1, *argv + *argc);
      std::exit(load_files(paths, paths));
    }
    if (arg == "--cost") std::exit(cost_inputs(*argc, *argv, i + 1));
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1) return 0;
  const std::string path = work_dir + "/in." + extension_of(data);
  if (!write_all(path, data + 1, size - 1)) {
    std::fprintf(stderr, "fuzz_images: cannot write %s\n", path.c_str());
    std::abort();
  }
  int w = 0, h = 0;
  const Cost c = load_measured(path.c_str(), w, h);
  if (replaying_files) std::fprintf(stderr, "fuzz_images: cost %s\n", describe(c).c_str());
  if (c.over()) {
    std::fprintf(stderr, "fuzz_images: over budget: %s (budget %.0f s, %.0f MiB)\n", describe(c).c_str(),
                 budget_seconds, static_cast<double>(budget_bytes) / kMiB);
    std::abort();
  }
  note_records(c, data, size);
  return 0;
}

extern "C" size_t LLVMFuzzerMutate(uint8_t *data, size_t size, size_t max_size);

// libFuzzer's mutations, then the chunk CRCs written again. One mutation in
// eight keeps its broken CRCs, so the decoders' CRC checks still run too.
extern "C" size_t LLVMFuzzerCustomMutator(uint8_t *data, size_t size, size_t max_size, unsigned int seed) {
  size = LLVMFuzzerMutate(data, size, max_size);
  if (seed % 8 != 0) fix_crcs(data, size);
  return size;
}

// Crossing two inputs: the head of the first and the tail of the second, cut
// at chunk boundaries when both are chunk streams (so whole chunks move
// between files), at any byte otherwise. The first byte, the extension, comes
// from the first input.
extern "C" size_t LLVMFuzzerCustomCrossOver(const uint8_t *data1, size_t size1, const uint8_t *data2, size_t size2,
                                            uint8_t *out, size_t max_out, unsigned int seed) {
  if (size1 < 1 || size2 < 1 || max_out < 1) return 0;
  const bool chunks = size1 > 9 && size2 > 9 && chunk_format(extension_of(data1)) && chunk_format(extension_of(data2));
  size_t head = 1 + seed % size1, tail = 1 + (seed / 7) % size2;
  if (chunks) {
    const std::vector<size_t> a = chunk_starts(data1, size1, 9), b = chunk_starts(data2, size2, 9);
    head = a[seed % a.size()];
    tail = b[(seed / 7) % b.size()];
  }
  head = std::min(head, max_out);
  const size_t more = std::min(size2 - std::min(tail, size2), max_out - head);
  std::memcpy(out, data1, head);
  std::memcpy(out + head, data2 + tail, more);
  fix_crcs(out, head + more);
  return head + more;
}
