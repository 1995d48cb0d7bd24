// The PNG renderer of the picture, loaded only when a PNG is drawn: on
// Linux the module libvesk-plot.so (Qt), on Windows GDI+. Nothing else in
// the command loads Qt or GDI+.

#ifndef VESK_WRITERS_PLOT_LOADER_H_
#define VESK_WRITERS_PLOT_LOADER_H_

#include <string>

#include "plot/display_list.h"
#include "writers/picture.h"

namespace vesk {

// The bytes of a PNG file of `list`, or a one-line reason when the
// renderer is missing, does not load, or could not draw. Touches no file
// but the module.
//
// Linux: the module is looked for only in the folder of the executable (as
// in the build tree) and in VESK_PLOT_MODULE_DIR relative to it (as
// installed: ../lib/vesk from bin), never in a folder named by the
// environment or the current one. Before it is loaded, its ELF headers and
// every segment they name must lie within the file: a truncated module is
// refused with a message instead of faulting when its pages are touched.
DrawnPicture DrawPng(const plot::DisplayList& list);

// Loads the PNG renderer and starts it on the calling thread, where it
// stays for the life of the process (Qt's application, GDI+): called on the
// thread that lives longest before pictures are drawn on others. What goes
// wrong is DrawPng's to say.
void PreparePng();

// The reason a file that claims to be an ELF module of this platform
// cannot be one (truncated, or not ELF), or "" when its headers and
// segments lie within it. For the tests, and DrawPng's check.
std::string ModuleProblem(const std::string& path);

}  // namespace vesk

#endif  // VESK_WRITERS_PLOT_LOADER_H_
