// The picture of a resampled series and its spectrum, drawn with QPainter
// on any paint device: the tachogram above, the power spectrum with its
// VLF, LF and HF bands below.

#ifndef VESK_PLOT_FIGURE_H_
#define VESK_PLOT_FIGURE_H_

#include <QPainter>
#include <QRectF>

#include "plot/vesk_plot.h"

namespace vesk::plot {

// Draws `input` (whose path and format are not used) into `area` of
// `painter`, background included. Text sizes follow the area's height.
// Requires a QGuiApplication.
void DrawFigure(QPainter& painter, const QRectF& area, const VeskPlotInput& input);

}  // namespace vesk::plot

#endif  // VESK_PLOT_FIGURE_H_
