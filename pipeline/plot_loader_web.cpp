// The PNG renderer in the browser page (web/): none in the module. The page
// asks for the SVG picture and draws its PNG from it in the browser. See
// plot_loader.h.

#include "pipeline/plot_loader.h"

namespace vesk {

bool DrawPng(const plot::DisplayList&, std::string&, std::string& error) {
  error = "the page draws its PNG pictures from the SVG: name the picture FILE.svg";
  return false;
}

std::string ModuleProblem(const std::string&) { return ""; }

}  // namespace vesk
