// Shapes cut to a rectangle before they reach the painter: a metafile may
// hold coordinates far outside its frame (a 65535-point polygon, a pen as
// wide as the sky), and the painter's cost follows the shape's extent, not
// what shows.
#pragma once

#include <QPolygonF>
#include <QRectF>
#include <vector>

namespace wmf_player {

// A closed polygon cut to `box` (Sutherland-Hodgman): what lies inside is
// unchanged; the rest runs along the box's edges.
QPolygonF ClipPolygon(const QPolygonF& polygon, const QRectF& box);

// An open polyline cut to `box`: the pieces that lie inside it.
std::vector<QPolygonF> ClipPolyline(const QPolygonF& line, const QRectF& box);

// An ellipse arc as points: from angle `start` running `sweep` radians
// (counter-clockwise on screen when positive), with enough points for a
// smooth edge at its size, and never more than a few thousand.
QPolygonF EllipsePoints(const QRectF& bounds, double start, double sweep);

}  // namespace wmf_player
