#pragma once
// The file of a histogram plot: SVG written as text, PNG rasterised by the
// plot module (raster_module.h) and compressed.
#include <optional>
#include <string>

#include "drawing/histogram_plot.h"

// The plot of `first` (and `second` overlaid, their difference below) as
// the bytes of an SVG file, or of a PNG file when `svg` is false. Throws
// CitraError when the PNG plot cannot be drawn.
std::string HistogramPlotFile(bool svg, const PlotSeries& first, const std::optional<PlotSeries>& second);
