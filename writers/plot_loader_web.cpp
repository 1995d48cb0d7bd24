// The PNG renderer in the browser page (web/): none in the module. The page
// asks for the SVG picture and draws its PNG from it in the browser. See
// plot_loader.h.

#include "writers/plot_loader.h"

namespace vesk {

DrawnPicture DrawPng(const plot::DisplayList&) {
  DrawnPicture drawn;
  drawn.problem = "the page draws its PNG pictures from the SVG: name the picture FILE.svg";
  return drawn;
}

void PreparePng() {}

std::string ModuleProblem(const std::string&) { return ""; }

}  // namespace vesk
