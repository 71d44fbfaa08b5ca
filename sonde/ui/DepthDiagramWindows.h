#pragma once

// Where depth diagrams open besides a monitoring run: a stored configuration of the main window's
// multigraph picker whose row marks a depth diagram, and the depth sensor items of a graph
// window's Extras menu.

#include "sonde/window/DepthDiagram.h"

class QWidget;
class TDepthGraphForm;
class TGraphForm;

// A stored configuration over its station's series, shown. Sensors that are gone are named in a
// message; the rest is drawn.
TDepthGraphForm* OpenStoredDepthDiagram(QWidget* owner, int workspace, const TDepthConfig& config);

// The graph window's curves (at most six) against depthSensor, shown: live with a monitoring
// run's graph, else over the stored series in the graph's period. A graph window keeps one
// diagram and brings it to the front when asked again.
TDepthGraphForm* OpenGraphDepthDiagram(TGraphForm& graph, const QString& depthSensor);

// Joins both to the multigraph picker and the graph windows' evaluation service, around what
// those already do; call after they are registered.
void RegisterDepthDiagramOpeners();
