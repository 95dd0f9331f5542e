#pragma once
// The graph side of a downloaded job: its points moved into the two line series in one go each.
#include "download/BlockDecoding.h"

class QCPGraph;

namespace downsight {

// Replaces the points of both graphs with the job's (x ascending, as the decoding leaves them)
// and releases them from `series`, so a long job is held once. Adaptive sampling stays on and wide
// lines are drawn as segments, so a redraw of millions of points draws a few per pixel column.
void MoveJobSeriesIntoGraphs(JobSeries& series, QCPGraph* pressure, QCPGraph* temperature);

}  // namespace downsight
