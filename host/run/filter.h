// The plug-in as the run uses it: one picture at a time, always on the
// thread that loaded it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "host/images/image.h"

class Filter {
 public:
  virtual ~Filter() = default;

  // Hears the number of rows done after each row the plug-in hands back.
  using RowsDone = std::function<void(int32_t rows)>;

  // Filters `image` in place; false when the plug-in found no memory for
  // its row, or when *why (left empty otherwise) says what else went wrong
  // (a sentence that follows "cannot filter NAME: ").
  // `rowsDone` may be empty.
  virtual bool Apply(Image* image, const RowsDone& rowsDone, std::string* why) = 0;
};
