/*
 * Fills the process's GDI handle quota with brushes, frees a chosen number of them, and later
 * measures what is free by making brushes until creation fails and deleting them again.
 */
#include "gdi_headroom.h"

namespace {

// Far above both ceilings: making this many brushes means there is none.
constexpr size_t kNoCeiling = 1 << 20;

HGDIOBJ MakeBrush() { return CreateSolidBrush(RGB(12, 34, 56)); }

}  // namespace

GdiHeadroom::GdiHeadroom(int spare) {
  while (held_.size() < kNoCeiling) {
    const HGDIOBJ brush = MakeBrush();
    if (brush == nullptr) break;
    held_.push_back(brush);
  }
  // Reaching the cap means no ceiling was met; holding fewer than `spare` would run pop_back on an
  // empty vector.
  if (held_.size() >= kNoCeiling || held_.size() < static_cast<size_t>(spare)) return;
  for (int i = 0; i < spare; ++i) {
    DeleteObject(held_.back());
    held_.pop_back();
  }
  filled_ = true;
}

GdiHeadroom::~GdiHeadroom() {
  for (const HGDIOBJ brush : held_) DeleteObject(brush);
}

int GdiHeadroom::Spare() const {
  std::vector<HGDIOBJ> made;
  while (made.size() < kNoCeiling) {
    const HGDIOBJ brush = MakeBrush();
    if (brush == nullptr) break;
    made.push_back(brush);
  }
  for (const HGDIOBJ brush : made) DeleteObject(brush);
  return static_cast<int>(made.size());
}
