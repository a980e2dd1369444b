// The randomised call harness: random sequences of export calls made as a
// host makes them, against a model of what the host may pass, with checks of
// the GL state the libraries must leave and of the results the bad inputs get.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace fuzz {

// One argument as recorded: a plain value, or a reference to a handle (the
// index of the call that made it) or to an item the harness owns.
union Value {
  int32_t i;
  uint32_t u;
  float f;
  uint64_t ref;
};

// A reference: the key of a handle made by an earlier call ((call index << 16)
// | repetition), an item the harness owns (kPool | index), or null.
constexpr uint64_t kNull = ~0ull;
constexpr uint64_t kPool = 1ull << 62;

// One recorded call; `repeat` runs it several times in a row (filling the
// particle list or an entity takes tens of thousands of calls).
struct Call {
  uint16_t op;
  uint16_t pad = 0;
  uint32_t repeat = 1;
  Value a[7];
};

// Inputs the harness owns, made before the run: files, strings, arrays.
struct FileInput {
  std::string name;  // as printed
  std::string path;  // as passed
  int width = 0;     // of a readable image, else 0
  int height = 0;
  bool image = false;                // FreeImage can read it whole
  std::vector<unsigned char> bytes;  // contents (for streamFile), empty if missing
  bool exists = false;
  bool dir = false;
  bool regular = false;  // a plain file (not a folder, FIFO or device)
  bool damaged = false;  // cut or corrupted: FreeImage may or may not return a bitmap
};

struct Inputs {
  std::string dir;
  std::vector<FileInput> files;
};

// Makes the input files in a fresh temporary folder (FreeImage writes the
// images, then copies are truncated and corrupted).
Inputs make_inputs();
void remove_inputs(const Inputs &in);

// How a run ended.
struct Outcome {
  enum Kind { Pass, Invariant, Crash, Timeout, Error } kind = Pass;
  std::string signature;  // what must match for a reduced sequence to count
  std::string message;
  uint64_t calls = 0;      // export calls issued (repeats counted)
  uint32_t failed_at = 0;  // index of the failing recorded call
  // Replayed calls the model no longer let through (a handle not made, a
  // bracket not open): a saved sequence that skips calls no longer tests
  // what it was kept for.
  uint32_t skipped = 0;
  uint32_t first_skipped = 0;
  // The leak checker itself died at exit (its tracer thread crashes now and
  // then under load), so the run's leaks were never checked.
  bool leak_check_died = false;
};

struct RunOptions {
  uint64_t seed = 1;
  uint64_t budget = 10000;
  bool quiet_child = false;  // child stderr to /dev/null
  double timeout = 600;      // seconds
};

// Generates and runs a sequence in a child process. With `record` the calls
// are streamed to the parent as they are issued, so a crash still leaves the
// sequence that led to it.
Outcome run_generated(const Inputs &in, const RunOptions &opt, std::vector<Call> *record,
                      std::vector<uint64_t> *coverage);
// Replays recorded calls (those with keep[i]) in a child process.
Outcome run_replay(const Inputs &in, const std::vector<Call> &calls, const std::vector<bool> &keep, double timeout,
                   bool quiet);

// Rasterising is off unless asked for (GL_RASTERIZER_DISCARD in each child).
void set_rasterize(bool on);

// A sequence as text, one call a line: `tex#1 = Texture_Create2D(4, 4)`,
// `Texture_Activate(tex#1, 9)`. Operations are named, handles go by the name
// the line that made them gives, and harness-owned items by their contents,
// so a saved sequence keeps its meaning when operations are added. Lines
// starting with # are comments.
std::vector<std::string> describe(const Inputs &in, const std::vector<Call> &calls, const std::vector<bool> &keep);
bool parse_calls(const Inputs &in, const std::string &text, std::vector<Call> &calls, std::string &error);
bool read_calls(const Inputs &in, const std::string &file, std::vector<Call> &calls, std::string &error);
bool write_calls(const Inputs &in, const std::string &file, const std::string &header, const std::vector<Call> &calls,
                 const std::vector<bool> &keep);

// The export names, in op order, and whether each is bound.
std::vector<std::string> op_names();
std::vector<bool> op_available();

// The bad-input table: runs every case in a fresh process and prints Markdown.
int print_table(const Inputs &in, const std::string &check_file);

}  // namespace fuzz
