// The PNG renderer on Windows: GDI+, which comes with Windows. See
// plot_loader.h.

#include "writers/plot_loader.h"
#include "plot/gdiplus_png.h"

namespace vesk {

DrawnPicture DrawPng(const plot::DisplayList& list) {
  DrawnPicture drawn;
  std::string png;
  if (plot::GdiplusPng(list.View(), png, drawn.problem)) drawn.bytes = std::move(png);
  return drawn;
}

void PreparePng() { plot::GdiplusStart(); }

std::string ModuleProblem(const std::string&) { return ""; }

}  // namespace vesk
