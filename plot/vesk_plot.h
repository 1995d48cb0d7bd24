/* The picture as a list of things to draw, and the C interface of the
 * module libvesk-plot that draws such a list into a PNG image with Qt.
 *
 * The layout (plot/layout.h) computes the list once, in portable code; the
 * renderers only draw it: the SVG writer (plot/svg.h), the Qt module on
 * Linux (plot_module.cpp, loaded with dlopen only when a PNG is asked for,
 * so that the command's other runs never load Qt) and GDI+ on Windows
 * (plot/gdiplus_png.h). Every coordinate, size and width is a whole number
 * of hundredths of a pixel, so that every renderer and every platform is
 * given exactly the same numbers; y grows downwards from the top left
 * corner, as on the screen.
 */

#ifndef VESK_PLOT_VESK_PLOT_H_
#define VESK_PLOT_VESK_PLOT_H_

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Raised whenever the structures below or the entry's contract change. */
#define VESK_PLOT_ABI_VERSION 2
#define VESK_PLOT_MODULE_NAME "libvesk-plot.so"
#define VESK_PLOT_ENTRY_NAME "vesk_plot_png"
#define VESK_PLOT_PREPARE_NAME "vesk_plot_prepare"

/* 100 units a pixel. */
#define VESK_PLOT_SCALE 100

enum VeskPlotKind {
  /* A rectangle x, y, w, h: filled with colour when line is 0, else its
   * outline stroked line wide. */
  VESK_PLOT_RECT = 1,
  /* An open line through points [first, first + count), line wide, round
   * joins and caps. */
  VESK_PLOT_POLYLINE = 2,
  /* The polygon through points [first, first + count), filled (nonzero). */
  VESK_PLOT_POLYGON = 3,
  /* Separate straight lines between points 2k and 2k + 1 of [first, first +
   * count), line wide, flat caps (grid lines, ticks). */
  VESK_PLOT_LINES = 4,
  /* One mark of shape `style` (VeskPlotShape), radius w, at each point of
   * [first, first + count): filled when line is 0, else outlined. */
  VESK_PLOT_MARKS = 5,
  /* The outline of an ellipse centred at x, y with radii w (along its own
   * first axis) and h, that axis turned by `style` degrees clockwise on the
   * screen; line wide. */
  VESK_PLOT_ELLIPSE = 6,
  /* The UTF-8 text bytes [first, first + count) of the text pool, at size
   * h (whole pixels), its anchor point x, y on the baseline; w is its width
   * as the layout measured it (plot/text_metrics.h). `style` holds
   * VeskPlotTextStyle bits. */
  VESK_PLOT_TEXT = 7,
  /* From here on, drawing is clipped to the rectangle x, y, w, h, until the
   * next CLIP; w = h = 0 ends clipping. */
  VESK_PLOT_CLIP = 8
};

enum VeskPlotShape {
  VESK_PLOT_CIRCLE = 0,
  VESK_PLOT_SQUARE = 1,
  VESK_PLOT_DIAMOND = 2,
  VESK_PLOT_TRIANGLE_UP = 3,
  VESK_PLOT_TRIANGLE_DOWN = 4,
  VESK_PLOT_CROSS = 5 /* an upright cross, outlined only */
};

enum VeskPlotTextStyle {
  /* Where the anchor is: the text's start, its middle or its end. */
  VESK_PLOT_ANCHOR_START = 0,
  VESK_PLOT_ANCHOR_MIDDLE = 1,
  VESK_PLOT_ANCHOR_END = 2,
  VESK_PLOT_ANCHOR_MASK = 3,
  VESK_PLOT_TEXT_BOLD = 4,
  /* Turned a quarter anticlockwise about the anchor, read from below. */
  VESK_PLOT_TEXT_UPWARDS = 8,
  /* Characters that DejaVu Sans lacks (Japanese and other scripts), drawn
   * with the system's font for them; otherwise DejaVu Sans. */
  VESK_PLOT_TEXT_FALLBACK = 16
};

typedef struct VeskPlotPoint {
  int32_t x, y;
} VeskPlotPoint;

typedef struct VeskPlotItem {
  int32_t kind;    /* VeskPlotKind */
  uint32_t colour; /* 0xAARRGGBB, straight (not premultiplied) alpha */
  int32_t line;    /* stroke width; 0 fills */
  int32_t x, y, w, h;
  int32_t style; /* shape, angle or text style, by kind */
  uint32_t first, count;
} VeskPlotItem;

/* A whole picture: width x height pixels, white below everything. */
typedef struct VeskPlotList {
  int abi_version; /* VESK_PLOT_ABI_VERSION */
  int width, height;
  const VeskPlotItem* items; /* in drawing order */
  size_t item_count;
  const VeskPlotPoint* points;
  size_t point_count;
  const char* text; /* the text pool: the texts' bytes, no terminators */
  size_t text_size;
} VeskPlotList;

/* Receives the bytes of the PNG file, in order, in one or several calls;
 * returns 0 when they were taken, nonzero to stop the writing. */
typedef int (*VeskPlotSinkFn)(void* context, const void* bytes, size_t size);

/* Draws `list` and passes the PNG file to `sink`. Returns 0 when it was
 * drawn and passed whole; otherwise a nonzero value and a one-line reason,
 * NUL-terminated, in message[0 .. message_size - 1]. The module keeps
 * nothing of `list` after the call. */
typedef int (*VeskPlotPngFn)(const VeskPlotList* list, VeskPlotSinkFn sink, void* context,
                             char* message, size_t message_size);

/* Makes the module ready to draw: Qt's application, made on the calling
 * thread, which must outlive every drawing (the program's main thread), so
 * that pictures may then be drawn on several other threads at once. A
 * drawing makes it itself on its own thread when this was not called.
 * Returns 0. */
typedef int (*VeskPlotPrepareFn)(void);

#ifdef __cplusplus
}
#endif

#endif /* VESK_PLOT_VESK_PLOT_H_ */
