// Records the GL calls the libraries make, so tests can state expected call
// sequences as short tables:
//
//   rec::start();
//   fx::Render_BlendMode(3);
//   EXPECT_EQ(rec::take(), rec::calls({rec::call("glEnable", GL_BLEND),
//                                      rec::call("glBlendFunc", GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA)}));
//
// Every call is one string, "name(arg, arg, ...)": integers in decimal, floats
// with 9 significant digits, pointers as "ptr" or "null". GL 1.1 and GLU entry
// points are caught where the library calls them (on Linux the test executable
// defines them and forwards to the real ones); the loader's entry points are
// caught by rec::wrap_loader(), which must run again after every glewInit
// (glInitExt included), since glewInit refills those variables.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace rec {

using Calls = std::vector<std::string>;

void start();  // clears the record and starts recording
void stop();   // stops recording, keeps the record
Calls take();  // stops recording and returns the record
bool active();
void wrap_loader();  // wraps GLEW's entry-point variables with recorders

// Only the calls whose name is one of `names`.
Calls only(const Calls &calls, std::initializer_list<const char *> names);

struct Pointer {
  bool set;
};
inline constexpr Pointer ptr{true};  // any non-null pointer
inline constexpr Pointer null{false};

inline std::string arg(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.9g", v);
  return buf;
}
inline std::string arg(float v) { return arg(static_cast<double>(v)); }
inline std::string arg(int v) { return std::to_string(v); }
inline std::string arg(unsigned v) { return std::to_string(v); }
inline std::string arg(long v) { return std::to_string(v); }
inline std::string arg(unsigned long v) { return std::to_string(v); }
inline std::string arg(long long v) { return std::to_string(v); }
inline std::string arg(unsigned long long v) { return std::to_string(v); }
inline std::string arg(unsigned char v) { return std::to_string(v); }
inline std::string arg(Pointer v) { return v.set ? "ptr" : "null"; }
inline std::string arg(const void *v) { return v ? "ptr" : "null"; }

template <class... A>
std::string call(const char *name, A... a) {
  std::string s = name;
  s += '(';
  [[maybe_unused]] const char *sep = "";
  ((s += sep, s += arg(a), sep = ", "), ...);
  return s + ')';
}

inline Calls calls(std::initializer_list<std::string> list) { return Calls(list); }

namespace detail {
void append(std::string call);
// Makes sure the libraries' GL calls reach the recorder (platform backend;
// start() calls it).
void install_hooks();

// Builds one record entry: Rec("glBegin")(mode).
struct Rec {
  const char *name;
  template <class... A>
  void operator()(A... a) const {
    if (active()) append(call(name, a...));
  }
};
}  // namespace detail

}  // namespace rec
