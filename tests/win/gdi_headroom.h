// Catching GDI objects that are made and never deleted, where the process's
// object count cannot be read: under Wine GetGuiResources(GR_GDIOBJECTS)
// always gives 0.
//
// What both Wine and Windows do enforce is a ceiling on the GDI handles of a
// process (Wine's handle table holds 65536, Windows' default quota is 10000):
// once it is reached, every Create... call fails. GdiHeadroom takes all the
// handles the process can still get but a few spares. Code that gives back
// everything it makes leaves the spares as they were after any number of
// runs; code that leaks one brush, pen, region or device context a run has
// used one up after its first run, and all of them within `spare` runs.
//
//   GdiHeadroom headroom(64);
//   ASSERT_TRUE(headroom.Filled());
//   for (int k = 0; k < 1000; ++k) {
//     PaintSomething();
//     ASSERT_EQ(headroom.Spare(), 64) << "after run " << k;
//   }
//
// Anything the code under test makes once and keeps (a cache of device
// contexts, a font) must have been made before the headroom is taken: run the
// code once first.
#pragma once

#include <windows.h>

#include <vector>

class GdiHeadroom {
 public:
  // Makes brushes until the process can make no more, then deletes `spare`
  // of them again.
  explicit GdiHeadroom(int spare);
  // Deletes every brush it holds.
  ~GdiHeadroom();
  GdiHeadroom(const GdiHeadroom&) = delete;
  GdiHeadroom& operator=(const GdiHeadroom&) = delete;

  // Whether a ceiling was found and `spare` handles were left below it (false
  // when brushes could be made without end, as far as it tried).
  bool Filled() const { return filled_; }

  // How many GDI objects the process can make now, counted by making them
  // and deleting them again.
  int Spare() const;

 private:
  std::vector<HGDIOBJ> held_;
  bool filled_ = false;
};
