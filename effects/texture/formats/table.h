// The one table of image formats: per format its name, file extensions and
// family (the reader file that plans it, and the fuzz family), which shipped
// FreeImage decodes it, whether and why the loader refuses it, its signature
// and its reader. The loader, the fuzz target, the tests and the generated
// docs (docs/formats.json) all take their format facts from here.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "texture/formats/format.h"

namespace ofx::texture {

// The builds this project ships, as bits: which of them decode a format.
enum Platform : uint8_t { kLinux = 1, kWindows = 2 };

struct FormatRow {
  ImageFormat format;
  const char *name;        // FreeImage's name for it ("TIFF", "JPEG-XR")
  const char *family;      // its reader's family
  const char *extensions;  // the names FreeImage gives it by, comma-separated
  uint8_t decodes_on;      // Platform bits: the FreeImage builds that decode it
  // Why the loader refuses it whatever the file holds; null when it is read.
  const char *refusal;
  // First bytes only this format's files begin with, long enough that a file
  // of a format without a signature does not carry them by chance.
  std::array<std::string_view, 4> magic;
  // Whether the file begins as a file of this format does: the gate in front
  // of the reader, which walks the rest. Null: it begins with the magic.
  bool (*signature)(const Bytes &file);
  Reader read;  // null for refused formats

  bool refused() const { return refusal != nullptr; }
};

std::span<const FormatRow> format_table();
// The row of `format`, null for formats the table does not hold.
const FormatRow *format_row(ImageFormat format);

// Whether the file begins as a file of the row's format does: its signature
// function where it has one, else one of its magics.
bool begins_as(const FormatRow &row, const Bytes &file);

// Whether the file begins with another format's magic (any row's): formats
// without a signature of their own take only files that do not.
bool carries_a_magic(const Bytes &file);

// Whether the format's structure marks where its picture ends and its reader
// never looks past that end, nor at where the file ends: the start of a file
// that the reader accepts is then all of the picture that matters.
bool ends_itself(ImageFormat format);

// Whether the plan's picture fits GL's largest side `max_side` and the
// budget.
bool within_budget(const Plan &plan, int32_t max_side);

// The plan for a file named as `format`: false when the format is refused,
// the bytes are not that format's, or its reader refuses them. No GL call.
bool plan_image(ImageFormat format, const Bytes &file, Plan &plan);

}  // namespace ofx::texture
