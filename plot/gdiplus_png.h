// The GDI+ renderer (Windows): the display list drawn into a PNG image.
//
// gdiplus.dll and ole32.dll (for the memory stream the PNG is written to)
// come with every Windows; they are loaded when the first picture is drawn,
// so the program's other runs never load them, and it imports neither. The
// texts are drawn with the DejaVu Sans that the program carries
// (embedded_fonts.h), the characters it lacks with a Japanese system font.

#ifndef VESK_PLOT_GDIPLUS_PNG_H_
#define VESK_PLOT_GDIPLUS_PNG_H_

#include <cstdint>
#include <string>
#include <vector>

#include "plot/vesk_plot.h"

namespace vesk::plot {

// Loads and starts GDI+ on the calling thread, for the life of the
// process, so that pictures may then be drawn on several threads at once;
// the first drawing does it where this was not called. What went wrong is
// GdiplusPng's to say.
void GdiplusStart();

// Draws `list` into the bytes of a PNG file. Returns false and a one-line
// reason in `error` when GDI+ is missing or failed.
bool GdiplusPng(const VeskPlotList& list, std::string& png, std::string& error);

// For the tests: decodes PNG bytes with GDI+ into rows of 0xAARRGGBB.
bool GdiplusDecode(const std::string& png, int& width, int& height,
                   std::vector<std::uint32_t>& pixels, std::string& error);

}  // namespace vesk::plot

#endif  // VESK_PLOT_GDIPLUS_PNG_H_
