// Writes the loader's format table (effects/texture/formats/table.cpp) as
// JSON, one object a format and one line each: docs/formats.json, from which
// the docs' format lists, the zip's README and the conformance lane's
// expectations are made.
//
//     format_table OUT
#include <cstdio>
#include <string>

#include "texture/formats/table.h"

namespace {

std::string quoted(const char *s) {
  std::string out = "\"";
  for (; *s != '\0'; ++s) {
    if (*s == '"' || *s == '\\') out += '\\';
    out += *s;
  }
  return out + "\"";
}

// A comma-separated list as a JSON list of strings.
std::string list(const char *items) {
  std::string out = "[", item;
  for (const char *p = items;; ++p) {
    if (*p == ',' || *p == '\0') {
      out += (out.size() > 1 ? ", " : "") + quoted(item.c_str());
      item.clear();
      if (*p == '\0') break;
    } else {
      item += *p;
    }
  }
  return out + "]";
}

std::string row_json(const ofx::texture::FormatRow &row) {
  using ofx::texture::kLinux;
  using ofx::texture::kWindows;
  std::string platforms = "[";
  if (row.decodes_on & kLinux) platforms += "\"linux\"";
  if (row.decodes_on & kWindows) platforms += std::string(platforms.size() > 1 ? ", " : "") + "\"windows\"";
  platforms += "]";
  std::string magic = "[";
  for (std::string_view m : row.magic) {
    if (m.empty()) continue;
    std::string hex;
    for (unsigned char c : m) {
      char two[3];
      std::snprintf(two, sizeof two, "%02x", c);
      hex += two;
    }
    magic += (magic.size() > 1 ? ", \"" : "\"") + hex + "\"";
  }
  magic += "]";
  return "{\"format\": " + quoted(row.name) + ", \"family\": " + quoted(row.family) +
         ", \"extensions\": " + list(row.extensions) + ", \"decodes_on\": " + platforms +
         ", \"refused\": " + (row.refused() ? quoted(row.refusal) : std::string("null")) + ", \"magic\": " + magic +
         "}";
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: format_table OUT\n");
    return 2;
  }
  std::string text = "[\n";
  const auto table = ofx::texture::format_table();
  for (size_t i = 0; i < table.size(); ++i) text += row_json(table[i]) + (i + 1 < table.size() ? ",\n" : "\n");
  text += "]\n";
  std::FILE *out = std::fopen(argv[1], "wb");
  if (out == nullptr || std::fwrite(text.data(), 1, text.size(), out) != text.size() || std::fclose(out) != 0) {
    std::fprintf(stderr, "format_table: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
