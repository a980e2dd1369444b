// ZintuFx costs against references measured in the same run: a wrapper
// against the GLEW call it forwards, ShuffleString against the one allocation
// and copy it cannot avoid, streamFile against a bare fopen/fread/fclose.
// The counter "ratio" is library time over reference time.
#include <GL/glew.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "fx.h"
#include "gl_window.h"

namespace {

// Filled in by main before the benchmarks run, so both IsBuffer benchmarks query the same name.
GLuint buffer_name = 0;

void IsBuffer_Wrapper(benchmark::State &state) {
  for (auto _ : state) benchmark::DoNotOptimize(fx::glIsBufferObj(buffer_name));
}
void IsBuffer_Direct(benchmark::State &state) {
  for (auto _ : state) benchmark::DoNotOptimize(glIsBufferARB(buffer_name));
}

void Shuffle_Library(benchmark::State &state) {
  const std::string text(static_cast<std::size_t>(state.range(0)), 'q');
  for (auto _ : state) benchmark::DoNotOptimize(fx::ShuffleString(text.c_str()));
}
// Measure, allocate, copy, release: what any copy-returning call pays.
void Shuffle_CopyOnly(benchmark::State &state) {
  // The text holds no null byte, so strlen below finds exactly the length given as the argument.
  const std::string text(static_cast<std::size_t>(state.range(0)), 'q');
  char *last = nullptr;
  for (auto _ : state) {
    const std::size_t n = std::strlen(text.c_str());
    char *copy = static_cast<char *>(std::malloc(n + 1));
    std::memcpy(copy, text.c_str(), n + 1);
    // Frees the previous iteration's copy, so each pass pays for one malloc and one free. The
    // first pass frees null, which does nothing, and the last copy is freed after the loop.
    std::free(last);
    last = copy;
    benchmark::DoNotOptimize(copy);
  }
  std::free(last);
}

std::string data_file;

void Stream_Library(benchmark::State &state) {
  std::vector<char> buffer(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state)
    benchmark::DoNotOptimize(fx::streamFile(data_file.c_str(), reinterpret_cast<intptr_t>(buffer.data()),
                                            static_cast<int32_t>(buffer.size())));
}
void Stream_Direct(benchmark::State &state) {
  std::vector<char> buffer(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    // Reopening on every pass puts the read back at the start of the file; with an argument of
    // 4096, only the first 4096 bytes of the 1 MiB file are asked for.
    std::FILE *f = std::fopen(data_file.c_str(), "rb");
    benchmark::DoNotOptimize(std::fread(buffer.data(), 1, buffer.size(), f));
    std::fclose(f);
  }
}

}  // namespace

BENCHMARK(IsBuffer_Wrapper);
BENCHMARK(IsBuffer_Direct);
BENCHMARK(Shuffle_Library)->Arg(16)->Arg(1024)->Arg(65536);
BENCHMARK(Shuffle_CopyOnly)->Arg(16)->Arg(1024)->Arg(65536);
// The argument becomes part of the benchmark's name, 1 << 20 giving "Stream_Library/1048576", and
// Finalize looks the times up by these exact names. A changed argument needs the same change in
// its pairs.
BENCHMARK(Stream_Library)->Arg(4096)->Arg(1 << 20);
BENCHMARK(Stream_Direct)->Arg(4096)->Arg(1 << 20);

// Ratios of library time to reference time, one line per pair.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run> &runs) override {
    // Keeps the CPU time per iteration, not wall time; a later run with the same name replaces the
    // earlier one.
    for (const auto &r : runs) times_[r.benchmark_name()] = r.GetAdjustedCPUTime();
    ConsoleReporter::ReportRuns(runs);
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    const std::pair<const char *, const char *> pairs[] = {
        {"IsBuffer_Wrapper", "IsBuffer_Direct"},           {"Shuffle_Library/16", "Shuffle_CopyOnly/16"},
        {"Shuffle_Library/1024", "Shuffle_CopyOnly/1024"}, {"Shuffle_Library/65536", "Shuffle_CopyOnly/65536"},
        {"Stream_Library/4096", "Stream_Direct/4096"},     {"Stream_Library/1048576", "Stream_Direct/1048576"},
    };
    // A benchmark filter can leave out half of a pair. Without the count checks, operator[] would
    // insert a zero time for it and print a meaningless ratio. Times of 30 and 20 print 1.50.
    for (const auto &[lib, ref] : pairs)
      if (times_.count(lib) && times_.count(ref))
        std::printf("ratio %-24s / %-24s = %.2f\n", lib, ref, times_[lib] / times_[ref]);
  }

 private:
  std::map<std::string, double> times_;
};

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  if (!fx::load() || !fxtest::make_context()) return 1;
  if (fx::glInitExt() != 1) return 1;
  fx::glGenBuffersObj(1, reinterpret_cast<intptr_t>(&buffer_name));
  // A generated name becomes a buffer object only once it is bound; before that, GL answers false
  // for it.
  fx::glBindBufferObj(GL_ARRAY_BUFFER, buffer_name);

  const auto path =
      std::filesystem::temp_directory_path() / ("zintu-bench-" + std::to_string(std::random_device{}()) + ".bin");
  // The temporary stream closes at the end of this statement, so the whole file is written before
  // any benchmark opens it. Its 1048576 bytes fill the largest read buffer.
  std::ofstream(path, std::ios::binary) << std::string(1 << 20, 'z');
  data_file = path.string();

  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::filesystem::remove(path);
  fxtest::destroy_context();
  return 0;
}
