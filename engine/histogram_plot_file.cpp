#include "histogram_plot_file.h"

#include "drawing/png_writer.h"
#include "plot_recording.h"
#include "raster_module.h"
#include "svg_canvas.h"

std::string HistogramPlotFile(bool svg, const PlotSeries& first, const std::optional<PlotSeries>& second) {
    const PlotSize size = HistogramPlotSize(second.has_value());
    if (svg) {
        SvgCanvas canvas(size.width, size.height);
        DrawHistogramPlot(canvas, first, second);
        return canvas.Finish();
    }
    RecordingCanvas canvas(size.width, size.height);
    DrawHistogramPlot(canvas, first, second);
    // A plot is made of few colours and flat areas: the default zlib level
    // makes it far smaller for little time.
    return EncodePng(RasterizePlot(canvas.Recording()), {{"Software", "citra"}, {"Title", "citra histogram"}},
                     {6, true});
}
