// Call sequences as text: one call a line, the operation by its name and each
// argument as it reads (a number, a handle by the name the line that made it
// gave it, a harness-owned item by its contents). The same lines are printed
// for a reduced failure, written by --record and read by --replay, so a kept
// file means the same calls whatever the operation table's order.
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

#include "harness.h"
#include "ops.h"

namespace fuzz {
namespace {

// Nine significant digits are enough for a float to survive the trip through text and back, so
// 0.1f is written 0.100000001 and strtof returns the same bits. NaN and the infinities are spelled
// out by hand in forms strtof also reads; the sign of a NaN needs signbit because comparisons with
// NaN are false.
std::string fmt_float(float f) {
  if (std::isnan(f)) return std::signbit(f) ? "-nan" : "nan";
  if (std::isinf(f)) return f < 0 ? "-inf" : "inf";
  char b[32];
  std::snprintf(b, sizeof b, "%.9g", static_cast<double>(f));
  return b;
}

// The table is indexed by the enum value, so its order must follow HandleKind. HCount has no
// entry: callers test creates against it first.
const char *kind_name(HandleKind k) {
  static const char *names[] = {"tex", "kind", "live", "valve", "emitter", "entity", "surface", "scratch"};
  return names[k];
}

// A string as C would write it; long ones by their start and length, which
// tells every string the harness owns apart.
std::string quoted(const std::string &s) {
  if (s.size() > 40) return "\"" + s.substr(0, 12) + "...\" (" + std::to_string(s.size()) + " bytes)";
  std::string out = "\"";
  for (unsigned char ch : s) {
    // A quote is written \x22, never as a backslash and a quote, so split_args can take the next
    // '"' as the end of the string. Escaping control bytes keeps a call on one line.
    if (ch < 32 || ch > 126 || ch == '"' || ch == '\\') {
      char b[8];
      std::snprintf(b, sizeof b, "\\x%02x", ch);
      out += b;
    } else {
      out += static_cast<char>(ch);
    }
  }
  return out + "\"";
}

// The text of a harness-owned item (letters m B s F A I, and v from the pool);
// empty for a letter that names no item.
std::string item_text(const Inputs &in, char letter, uint64_t ref) {
  const Pools &p = pools();
  // Dropping the kPool flag leaves the item's index, which the cases below wrap to the size of
  // their pool.
  const size_t idx = static_cast<size_t>(ref & ~kPool);
  switch (letter) {
    case 'v': {
      const auto &a = p.vecs[idx % p.vecs.size()];
      return "&vec(" + fmt_float(a[0]) + ", " + fmt_float(a[1]) + ", " + fmt_float(a[2]) + ")";
    }
    case 'm': {
      const auto &a = p.mats[idx % p.mats.size()];
      std::string s = "&mat(";
      for (int j = 0; j < 9; ++j) s += (j ? ", " : "") + fmt_float(a[j]);
      return s + ")";
    }
    case 'B': return "bitmap:" + p.bitmap_tags[idx % p.bitmaps.size()];
    case 's':
      // This reference stands for a result known only at run time, so it is recognised before the
      // index is used.
      if (ref == kPreviousShuffle) return "<previous result>";
      return quoted(p.strings[idx % p.strings.size()]);
    case 'F': return "file " + quoted(in.files[idx % in.files.size()].name);
    case 'A': {
      const FloatArray &a = p.floats[idx % p.floats.size()];
      return "floats[" + std::to_string(a.n3) + "x3 " + a.tag + "]";
    }
    case 'I': {
      const IntArray &a = p.ints[idx % p.ints.size()];
      return "tris[" + std::to_string(a.ntri) + ", max index " + std::to_string(a.prefix_max.back()) + "]";
    }
    default: return std::string();
  }
}

// Lets parse_calls walk every item of a letter. It has to cover the same letters as item_text; a
// letter missing here has no items to match when a file is read.
size_t pool_size(const Inputs &in, char letter) {
  const Pools &p = pools();
  switch (letter) {
    case 'v': return p.vecs.size();
    case 'm': return p.mats.size();
    case 'B': return p.bitmaps.size();
    case 's': return p.strings.size();
    case 'F': return in.files.size();
    case 'A': return p.floats.size();
    case 'I': return p.ints.size();
    default: return 0;
  }
}

// What null reads as for each letter.
const char *null_text(char letter) { return letter == 's' || letter == 'F' ? "NULL" : "0"; }

// A reference to a handle whose maker is not in the sequence: it never
// resolves, so the call that names it is skipped, as in a reduced replay.
constexpr uint64_t kGone = 0xFFFFFFFFull << 16;

// Stripping \r as well lets a file with CRLF line ends parse like any other.
std::string trim(const std::string &s) {
  const size_t a = s.find_first_not_of(" \t\r");
  if (a == std::string::npos) return std::string();
  const size_t b = s.find_last_not_of(" \t\r");
  return s.substr(a, b - a + 1);
}

// Splits "a, b(c, d), "e, f"" at the top-level commas.
std::vector<std::string> split_args(const std::string &s) {
  std::vector<std::string> out;
  std::string cur;
  // Commas inside brackets belong to the argument: "&vec(1, 2, 3), 5" has two at depth 1 and
  // splits only at the last, into two arguments.
  int depth = 0;
  bool quote = false;
  for (char ch : s) {
    // Inside quotes brackets and commas are plain text, so they neither change the depth nor
    // split.
    if (quote) {
      cur += ch;
      if (ch == '"') quote = false;
      continue;
    }
    if (ch == '"') quote = true;
    else if (ch == '(' || ch == '[') ++depth;
    else if (ch == ')' || ch == ']') --depth;
    if (ch == ',' && depth == 0) {
      out.push_back(trim(cur));
      cur.clear();
      continue;
    }
    cur += ch;
  }
  // Empty text gives no arguments, which matches an empty signature. After a comma the last piece
  // counts even when empty, so "a," gives two and the mistake shows up in the caller's checks.
  if (!trim(cur).empty() || !out.empty()) out.push_back(trim(cur));
  return out;
}

// Accepts the string only if all of it is a number that fits: "12a" stops short of the end and an
// overflow sets errno, which is cleared first because strtoll does not reset it. Base 0 also takes
// 0x forms.
bool parse_int(const std::string &s, int base, long long &v) {
  if (s.empty()) return false;
  char *end = nullptr;
  errno = 0;
  v = std::strtoll(s.c_str(), &end, base);
  return errno == 0 && *end == '\0';
}

}  // namespace

// Gives one line per kept call, with keep indexed like calls. Handles are numbered by kind over
// the kept calls alone, so a reduced sequence counts from 1 again. What is written here must stay
// readable by parse_calls.
std::vector<std::string> describe(const Inputs &in, const std::vector<Call> &calls, const std::vector<bool> &keep) {
  std::vector<std::string> out;
  // Keyed by call index in the high bits and repetition in the low 16, the layout
  // Executor::execute gives its key.
  std::map<uint64_t, std::string> names;
  int counters[HCount] = {};
  for (uint32_t i = 0; i < calls.size(); ++i) {
    if (!keep[i]) continue;
    const Call &c = calls[i];
    const Op &o = ops()[c.op];
    std::string line;
    if (o.creates != HCount) {
      // With three textures already named, a call repeated six times names tex#4 to tex#9 and its
      // line starts "tex#4..#9 = ".
      const int first = counters[o.creates] + 1;
      for (uint32_t r = 0; r < c.repeat; ++r)
        names[(static_cast<uint64_t>(i) << 16) | r] =
            std::string(kind_name(o.creates)) + "#" + std::to_string(++counters[o.creates]);
      line = std::string(kind_name(o.creates)) + "#" + std::to_string(first);
      if (c.repeat > 1) line += "..#" + std::to_string(counters[o.creates]);
      line += " = ";
    }
    // An operation with no export behind it is marked for the reader; parse_calls drops the mark.
    if (o.fn == nullptr) line += "host: ";
    line += o.name;
    line += "(";
    for (int k = 0; o.sig[k]; ++k) {
      if (k) line += ", ";
      const Value v = c.a[k];
      const char letter = o.sig[k];
      switch (letter) {
        case 'i': line += std::to_string(v.i); break;
        case 'b': line += v.i ? "&buffer" : "NULL"; break;
        case 'u': {
          char b[16];
          // Values above 0xFFFF are written in hex, so 65535 stays decimal and 65536 becomes
          // 0x10000. The parser reads both by using base 0.
          std::snprintf(b, sizeof b, v.u > 0xFFFF ? "0x%x" : "%u", v.u);
          line += b;
          break;
        }
        case 'f': line += fmt_float(v.f); break;
        default:
          if (v.ref == kNull) {
            line += null_text(letter);
          } else if (v.ref & kPool) {
            line += item_text(in, letter, v.ref);
          } else {
            // Only kept calls met so far have names. A handle from a dropped call reads "<gone>",
            // which parses to kGone.
            auto it = names.find(v.ref);
            line += it != names.end() ? it->second : "<gone>";
          }
          break;
      }
    }
    line += ")";
    if (c.repeat > 1) line += " x" + std::to_string(c.repeat);
    out.push_back(line);
  }
  return out;
}

// The inverse of describe. It stops at the first bad line with the reason in error, leaving in
// calls those read before it, so the result is usable only when true is returned.
bool parse_calls(const Inputs &in, const std::string &text, std::vector<Call> &calls, std::string &error) {
  calls.clear();
  std::map<std::string, uint16_t> by_name;
  for (size_t k = 0; k < ops().size(); ++k) by_name[ops()[k].name] = static_cast<uint16_t>(k);
  // Each letter's items by their text.
  std::map<char, std::map<std::string, uint64_t>> items;
  for (char letter : std::string("vmBsFAI")) {
    auto &m = items[letter];
    // Items are found by rendering each one and comparing text. Changing item_text or the contents
    // of a pool can therefore stop saved files from being read. If two items render alike, the
    // later one is taken.
    for (size_t k = 0; k < pool_size(in, letter); ++k) m[item_text(in, letter, kPool | k)] = kPool | k;
    m[null_text(letter)] = kNull;
  }
  // Not an item of the string pool, so the loop above does not add it.
  items['s']["<previous result>"] = kPreviousShuffle;
  std::map<std::string, uint64_t> handles;  // "tex#3" -> key of the repetition that made it
  std::istringstream lines(text);
  std::string raw;
  for (int number = 1; std::getline(lines, raw); ++number) {
    const std::string line = trim(raw);
    if (line.empty() || line[0] == '#') continue;
    auto bad = [&](const std::string &why) {
      error = "line " + std::to_string(number) + ": " + why + ": " + line;
      return false;
    };
    std::string rest = line, made;
    const size_t eq = rest.find(" = ");
    const size_t paren = rest.find('(');
    // Only an " = " ahead of the argument list names a result; one after the parenthesis is part
    // of a string argument.
    if (eq != std::string::npos && eq < paren) {
      made = rest.substr(0, eq);
      rest = rest.substr(eq + 3);
    }
    if (rest.rfind("host: ", 0) == 0) rest = rest.substr(6);
    const size_t open = rest.find('(');
    // The last parenthesis closes the list, since arguments such as &vec(...) contain their own
    // and a repeat count has none.
    const size_t close = rest.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open) return bad("no argument list");
    const auto op_it = by_name.find(rest.substr(0, open));
    if (op_it == by_name.end()) return bad("no operation " + rest.substr(0, open));
    Call c;
    c.op = op_it->second;
    const Op &o = ops()[c.op];
    const std::string tail = trim(rest.substr(close + 1));
    if (!tail.empty()) {
      long long n = 0;
      if (tail[0] != 'x' || !parse_int(tail.substr(1), 10, n) || n < 1 || n > 0xFFFFFFFFll)
        return bad("a repeat is written x<count>");
      c.repeat = static_cast<uint32_t>(n);
    }
    const std::vector<std::string> args = split_args(rest.substr(open + 1, close - open - 1));
    if (args.size() != std::strlen(o.sig))
      return bad(std::to_string(std::strlen(o.sig)) + " arguments expected, " + std::to_string(args.size()) + " given");
    for (size_t k = 0; k < args.size(); ++k) {
      const std::string &a = args[k];
      const char letter = o.sig[k];
      long long n = 0;
      switch (letter) {
        case 'i':
          if (!parse_int(a, 10, n) || n < INT32_MIN || n > INT32_MAX) return bad("not an int: " + a);
          c.a[k].i = static_cast<int32_t>(n);
          break;
        case 'u':
          if (!parse_int(a, 0, n) || n < 0 || n > UINT32_MAX) return bad("not an unsigned: " + a);
          c.a[k].u = static_cast<uint32_t>(n);
          break;
        case 'b':
          if (a != "&buffer" && a != "NULL") return bad("&buffer or NULL expected: " + a);
          c.a[k].i = a == "&buffer" ? 1 : 0;
          break;
        case 'f': {
          char *end = nullptr;
          c.a[k].f = std::strtof(a.c_str(), &end);
          if (a.empty() || *end != '\0') return bad("not a float: " + a);
          break;
        }
        default: {
          // Pool items are tried first, then null, then handles. Letters without a pool get an
          // empty map here and fall through; 'v' can match either an item or a handle such as
          // "entity#2".
          const auto &pool = items[letter];
          const auto it = pool.find(a);
          if (it != pool.end()) {
            c.a[k].ref = it->second;
          } else if (a == "0" || a == "NULL") {
            c.a[k].ref = kNull;
          } else if (a == "<gone>") {
            c.a[k].ref = kGone;
          } else {
            const auto h = handles.find(a);
            // Names are entered after a line's arguments are read, so a call can refer only to
            // handles made on earlier lines.
            if (h == handles.end()) return bad("no handle or item " + a);
            c.a[k].ref = h->second;
          }
          break;
        }
      }
    }
    if (!made.empty()) {
      if (o.creates == HCount) return bad(o.name + std::string(" makes no handle"));
      // "tex#4" or, for a repeated call, "tex#4..#9".
      const std::string prefix = std::string(kind_name(o.creates)) + "#";
      if (made.rfind(prefix, 0) != 0) return bad("a " + prefix + "N name expected");
      const size_t dots = made.find("..#");
      long long first = 0, last = 0;
      // In "tex#4..#9" the prefix takes 4 characters and the dots start at 5, so first is "4" and
      // last is the text from 8, "9". That is six names, and the line must end in x6.
      if (!parse_int(made.substr(prefix.size(), dots == std::string::npos ? std::string::npos : dots - prefix.size()),
                     10, first))
        return bad("bad handle name " + made);
      last = first;
      if (dots != std::string::npos && !parse_int(made.substr(dots + 3), 10, last))
        return bad("bad handle name " + made);
      if (last - first + 1 != static_cast<long long>(c.repeat)) return bad("one name per repetition expected");
      // Taken before the push below, so it is this call's own position. The third repetition of
      // call 2 gets the key (2 << 16) | 2.
      const uint64_t index = calls.size();
      for (long long r = 0; r <= last - first; ++r)
        handles[prefix + std::to_string(first + r)] = (index << 16) | static_cast<uint64_t>(r);
    }
    calls.push_back(c);
  }
  return true;
}

// Reads the whole file before parsing and puts its name in front of any parse error, which already
// carries the line number.
bool read_calls(const Inputs &in, const std::string &file, std::vector<Call> &calls, std::string &error) {
  std::ifstream f(file);
  if (!f) {
    error = "cannot read " + file;
    return false;
  }
  std::stringstream ss;
  ss << f.rdbuf();
  if (!parse_calls(in, ss.str(), calls, error)) {
    error = file + ": " + error;
    return false;
  }
  return true;
}

bool write_calls(const Inputs &in, const std::string &file, const std::string &header, const std::vector<Call> &calls,
                 const std::vector<bool> &keep) {
  std::ofstream f(file);
  if (!header.empty()) {
    // Each header line gets its own mark. A failure message can span several lines, and an
    // unmarked one would be read back as a call.
    std::istringstream h(header);
    for (std::string l; std::getline(h, l);) f << "# " << l << "\n";
  }
  for (const std::string &l : describe(in, calls, keep)) f << l << "\n";
  // Flushing first brings out write errors still held in the buffer. A file that never opened also
  // ends here as false.
  return static_cast<bool>(f.flush());
}

}  // namespace fuzz
