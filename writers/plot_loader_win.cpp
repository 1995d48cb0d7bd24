// The PNG renderer on Windows: GDI+, which comes with Windows. See
// plot_loader.h.

#include "writers/plot_loader.h"
#include "plot/gdiplus_png.h"

namespace vesk {

bool DrawPng(const plot::DisplayList& list, std::string& png, std::string& error) {
  return plot::GdiplusPng(list.View(), png, error);
}

std::string ModuleProblem(const std::string&) { return ""; }

}  // namespace vesk
