// The one table of image formats: per FreeImage format its family (the
// decoder that reads it, and the fuzz family), whether the loader refuses it,
// its signature and the reader that plans its decoding. The loader, the fuzz
// target and the tests all take their format facts from here.
#pragma once

#include <FreeImage.h>

#include <cstddef>
#include <cstdint>
#include <span>

#include "texture/formats/format.h"

namespace ofx::texture {

struct FormatRow {
  FREE_IMAGE_FORMAT format;
  const char *family;
  bool refused;  // never handed to a decoder (table.cpp says why)
  // Whether the file begins as a file of this format does.
  bool (*signature)(const Bytes &file);
  Reader read;  // null for refused formats
};

std::span<const FormatRow> format_table();
// The row of `format`, null for formats the table does not hold.
const FormatRow *format_row(FREE_IMAGE_FORMAT format);

// Whether the format's structure marks where its picture ends and its reader
// never looks past that end, nor at where the file ends: the start of a file
// that the reader accepts is then all of the picture that matters.
bool ends_itself(FREE_IMAGE_FORMAT format);

// Whether the plan's picture fits GL's largest side `max_side` and the
// budget.
bool within_budget(const Plan &plan, int32_t max_side);

// The plan for a file named as `format`: false when the format is refused,
// the bytes are not that format's, or its reader refuses them. No GL call.
bool plan_image(FREE_IMAGE_FORMAT format, const Bytes &file, Plan &plan);

}  // namespace ofx::texture
