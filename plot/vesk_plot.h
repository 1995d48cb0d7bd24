/* The picture of a resampled series and its spectrum, as a loadable module.
 *
 * libvesk-plot holds the drawing and everything of Qt that it needs, so that
 * a program that draws nothing never loads Qt. The program loads the module
 * with dlopen when a picture is asked for and calls vesk_plot_draw through
 * this C interface; the module copies nothing it is given and keeps nothing
 * after the call.
 */

#ifndef VESK_PLOT_VESK_PLOT_H_
#define VESK_PLOT_VESK_PLOT_H_

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Raised whenever VeskPlotInput changes. */
#define VESK_PLOT_ABI_VERSION 1
#define VESK_PLOT_MODULE_NAME "libvesk-plot.so"
#define VESK_PLOT_ENTRY_NAME "vesk_plot_draw"

enum VeskPlotFormat { VESK_PLOT_PNG = 1, VESK_PLOT_SVG = 2 };

typedef struct VeskPlotInput {
  int abi_version; /* VESK_PLOT_ABI_VERSION */

  const char* path; /* file to create or replace */
  int format;       /* VeskPlotFormat; the path's name does not matter */
  int width;        /* pixels, at least 640 x 360 */
  int height;

  const char* title; /* shown at the top, UTF-8 */
  const char* unit;  /* the intervals' unit as written on the axes: "ms" */

  /* The tachogram: beats at their times (seconds), the interval that ends at
   * each, and per interval 0 or, when it is flagged, a nonzero reason code.
   * flags may be NULL: nothing is flagged. */
  size_t beat_count;
  const double* beat_times;
  const double* intervals;
  const unsigned char* flags;

  /* The resampled curve: its rate (hertz), instants (seconds) and values. */
  double rate;
  size_t sample_count;
  const double* sample_times;
  const double* samples;

  /* The one-sided density (unit^2 / Hz) at frequencies in hertz, and the
   * band powers (unit^2) and LF/HF (not a number when there is none). */
  size_t bin_count;
  const double* frequency;
  const double* power;
  double vlf, lf, hf, lf_hf;
} VeskPlotInput;

/* Draws the picture of `input` into input->path. Returns 0 when it was
 * written; otherwise a nonzero value and a one-line reason, NUL-terminated,
 * in message[0 .. message_size - 1]. */
typedef int (*VeskPlotDrawFn)(const VeskPlotInput* input, char* message, size_t message_size);

#ifdef __cplusplus
}
#endif

#endif /* VESK_PLOT_VESK_PLOT_H_ */
