/*
 * Cuts polygons and polylines to a rectangle and turns ellipse arcs into points. ClipPolygon
 * passes the whole shape through four half-planes, each working on the previous one's output,
 * while ClipPolyline cuts each segment by itself and joins the visible parts into pieces. The
 * device code maps coordinates to pixels first, and sends the points from EllipsePoints through
 * one of the two when an arc's bounds reach past the clip box.
 */
#include "clip_geometry.h"

#include <algorithm>
#include <cmath>

namespace wmf_player {

namespace {

// One side of the box: which points are inside, and where an edge crosses it.
struct Side {
    int axis;      // 0: x, 1: y
    double limit;
    bool keep_below;
    bool Inside(const QPointF& p) const {
        const double v = axis == 0 ? p.x() : p.y();
        return keep_below ? v <= limit : v >= limit;
    }
    // Needs a and b on different sides of the limit, which keeps bv - av from being zero.
    QPointF Cross(const QPointF& a, const QPointF& b) const {
        const double av = axis == 0 ? a.x() : a.y(), bv = axis == 0 ? b.x() : b.y();
        const double t = (limit - av) / (bv - av);
        return a + (b - a) * t;
    }
};

}  // namespace

QPolygonF ClipPolygon(const QPolygonF& polygon, const QRectF& box) {
    const Side sides[4] = {{0, box.left(), false}, {0, box.right(), true}, {1, box.top(), false},
                           {1, box.bottom(), true}};
    QPolygonF current = polygon;
    for (const Side& side : sides) {
        if (current.isEmpty()) break;
        QPolygonF next;
        next.reserve(current.size() + 4);
        // Starting from the last point makes the closing edge the first one tested.
        QPointF previous = current.back();
        bool previous_in = side.Inside(previous);
        for (const QPointF& p : current) {
            const bool in = side.Inside(p);
            if (in != previous_in) next.append(side.Cross(previous, p));
            if (in) next.append(p);
            previous = p;
            previous_in = in;
        }
        current = std::move(next);
    }
    return current;
}

std::vector<QPolygonF> ClipPolyline(const QPolygonF& line, const QRectF& box) {
    std::vector<QPolygonF> pieces;
    QPolygonF piece;
    for (int i = 1; i < line.size(); ++i) {
        // Liang-Barsky on the segment from a to b.
        const QPointF a = line[i - 1], b = line[i];
        const double dx = b.x() - a.x(), dy = b.y() - a.y();
        double t0 = 0, t1 = 1;
        const double p[4] = {-dx, dx, -dy, dy};
        const double q[4] = {a.x() - box.left(), box.right() - a.x(), a.y() - box.top(), box.bottom() - a.y()};
        bool visible = true;
        for (int k = 0; k < 4 && visible; ++k) {
            // Parallel to this side, so there is no crossing to divide for; a segment lying on the
            // side still counts as visible.
            if (p[k] == 0) {
                if (q[k] < 0) visible = false;
            } else {
                const double t = q[k] / p[k];
                // Negative p enters through this side, positive p leaves: x from -5 to 15 in a box
                // 0..10 gives t0 = 5/20 and t1 = 15/20.
                if (p[k] < 0) t0 = std::max(t0, t);
                else t1 = std::min(t1, t);
                if (t0 > t1) visible = false;
            }
        }
        if (!visible) {
            if (piece.size() > 1) pieces.push_back(piece);
            piece.clear();
            continue;
        }
        const QPointF from = a + (b - a) * t0, to = a + (b - a) * t1;
        // t0 > 0 means the segment starts outside, so it cannot continue the previous piece.
        if (piece.isEmpty() || t0 > 0) {
            if (piece.size() > 1) pieces.push_back(piece);
            piece.clear();
            piece.append(from);
        }
        piece.append(to);
        if (t1 < 1) {
            pieces.push_back(piece);
            piece.clear();
        }
    }
    if (piece.size() > 1) pieces.push_back(piece);
    return pieces;
}

QPolygonF EllipsePoints(const QRectF& bounds, double start, double sweep) {
    const double rx = bounds.width() / 2, ry = bounds.height() / 2;
    const QPointF centre = bounds.center();
    const double around = std::abs(sweep) * std::max(rx, ry);
    // About one step per two units of arc: a full circle of radius 100 gets 314. Clamping before
    // the cast keeps huge sizes within int.
    const int steps = static_cast<int>(std::clamp(around / 2, 8.0, 4096.0));
    QPolygonF points;
    points.reserve(steps + 1);
    for (int i = 0; i <= steps; ++i) {
        const double a = start + sweep * i / steps;
        points.append(QPointF(centre.x() + rx * std::cos(a), centre.y() - ry * std::sin(a)));
    }
    return points;
}

}  // namespace wmf_player
