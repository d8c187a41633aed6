// The drawing calls of libwmflite's player, answered with QPainter.
//
// The player hands every call the device context with its logical window;
// with the file rewritten to the text mode its device coordinates are the
// logical ones less the window origin, so the device only stretches the
// window's extent over the image. Every shape is cut to the image plus the
// pen's width before it reaches the painter.

// Qt and the standard library first: libwmf's headers define U8, U16, ...
// as macros.
#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QRegion>
#include <QTransform>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdint>
#include <new>
#include <vector>

#include "bmp_decode.h"
#include "clip_geometry.h"
#include "font_bytes.h"
#include "wmf_device.h"

#include <libwmf/api.h>
#include <libwmf/defs.h>
#include <libwmf/ipa.h>
#include <libwmf/macro.h>

namespace wmf_player {

namespace {

struct Device {
    QImage* image = nullptr;
    QPainter painter;
};

Device& Dev(wmfAPI* api) { return *static_cast<Device*>(api->device_data); }

// Device units of the player to pixels of the image. In the text mode the
// player gives the logical offset from the window origin, turned round on
// an axis where the window's extent is negative, so on screen that axis
// already runs the file's way.
struct Mapping {
    double sx = 0, sy = 0;
    bool flipped = false;  // one axis turned round: the file's turns run the other way on screen
    bool usable = false;
    QPointF operator()(const wmfD_Coord& p) const { return {p.x * sx, p.y * sy}; }
};

Mapping MappingOf(wmfAPI* api, const wmfDC* dc) {
    Mapping m;
    const QImage& image = *Dev(api).image;
    if (dc == nullptr || dc->Window.width == 0 || dc->Window.height == 0) return m;
    m.sx = image.width() / std::abs(static_cast<double>(dc->Window.width));
    m.sy = image.height() / std::abs(static_cast<double>(dc->Window.height));
    m.flipped = (dc->Window.width < 0) != (dc->Window.height < 0);
    m.usable = std::isfinite(m.sx) && std::isfinite(m.sy);
    return m;
}

QColor ColorOf(const wmfRGB& c) { return QColor(c.r, c.g, c.b); }

// A pen at least one pixel wide, as GDI draws them.
double PenWidth(const wmfDC* dc, const Mapping& m) {
    const double scale = std::max(m.sx, m.sy);
    const double w = dc->pen->width * scale;
    return std::clamp(std::isfinite(w) ? w : 1.0, 1.0, 1e5);
}

bool HasPen(const wmfDC* dc) { return dc->pen != nullptr && WMF_PEN_STYLE(dc->pen) != PS_NULL; }
bool HasBrush(const wmfDC* dc) { return dc->brush != nullptr && WMF_BRUSH_STYLE(dc->brush) != BS_NULL; }

QPen PenOf(const wmfDC* dc, const Mapping& m) {
    if (!HasPen(dc)) return Qt::NoPen;
    QPen pen(ColorOf(dc->pen->lopnColor));
    pen.setWidthF(PenWidth(dc, m));
    switch (WMF_PEN_STYLE(dc->pen)) {
    case PS_DASH: pen.setStyle(Qt::DashLine); break;
    case PS_DOT:
    case PS_ALTERNATE: pen.setStyle(Qt::DotLine); break;
    case PS_DASHDOT: pen.setStyle(Qt::DashDotLine); break;
    case PS_DASHDOTDOT: pen.setStyle(Qt::DashDotDotLine); break;
    default: pen.setStyle(Qt::SolidLine); break;
    }
    switch (WMF_PEN_ENDCAP(dc->pen)) {
    case PS_ENDCAP_SQUARE: pen.setCapStyle(Qt::SquareCap); break;
    case PS_ENDCAP_FLAT: pen.setCapStyle(Qt::FlatCap); break;
    default: pen.setCapStyle(Qt::RoundCap); break;
    }
    switch (WMF_PEN_JOIN(dc->pen)) {
    case PS_JOIN_BEVEL: pen.setJoinStyle(Qt::BevelJoin); break;
    case PS_JOIN_MITER: pen.setJoinStyle(Qt::MiterJoin); break;
    default: pen.setJoinStyle(Qt::RoundJoin); break;
    }
    return pen;
}

QBrush BrushOf(const wmfDC* dc) {
    if (!HasBrush(dc)) return Qt::NoBrush;
    const wmfBrush* b = dc->brush;
    switch (WMF_BRUSH_STYLE(b)) {
    case BS_HATCHED: {
        static constexpr Qt::BrushStyle kHatch[] = {Qt::HorPattern, Qt::VerPattern, Qt::FDiagPattern,
                                                    Qt::BDiagPattern, Qt::CrossPattern, Qt::DiagCrossPattern};
        const unsigned h = WMF_BRUSH_HATCH(b);
        return QBrush(ColorOf(b->lbColor), h < 6 ? kHatch[h] : Qt::SolidPattern);
    }
    case BS_PATTERN:
    case BS_DIBPATTERN:
    case BS_DIBPATTERNPT:
        if (b->bmp.data != nullptr) return QBrush(*static_cast<const QImage*>(b->bmp.data));
        return QBrush(ColorOf(b->lbColor));
    default: return QBrush(ColorOf(b->lbColor));
    }
}

// The image plus a margin of the pen's width: what lies beyond cannot show.
QRectF ClipBox(wmfAPI* api, double margin) {
    const QImage& image = *Dev(api).image;
    return QRectF(-margin, -margin, image.width() + 2 * margin, image.height() + 2 * margin);
}

Qt::FillRule FillRuleOf(const wmfDC* dc) { return dc->polyfillmode == WINDING ? Qt::WindingFill : Qt::OddEvenFill; }

// Fills and outlines closed shapes, each already cut to the clip box.
void DrawClosed(wmfAPI* api, const wmfDC* dc, const Mapping& m, const std::vector<QPolygonF>& shapes) {
    QPainter& painter = Dev(api).painter;
    if (HasBrush(dc)) {
        QPainterPath path;
        path.setFillRule(FillRuleOf(dc));
        for (const QPolygonF& s : shapes)
            if (s.size() >= 3) path.addPolygon(s);
        path.closeSubpath();
        painter.fillPath(path, BrushOf(dc));
    }
    if (HasPen(dc)) {
        painter.setPen(PenOf(dc, m));
        painter.setBrush(Qt::NoBrush);
        for (const QPolygonF& s : shapes)
            if (s.size() >= 2) painter.drawPolygon(s);
    }
}

void DrawOpen(wmfAPI* api, const wmfDC* dc, const Mapping& m, const QPolygonF& line) {
    if (!HasPen(dc)) return;
    QPainter& painter = Dev(api).painter;
    const double margin = PenWidth(dc, m) + 2;
    painter.setPen(PenOf(dc, m));
    painter.setBrush(Qt::NoBrush);
    for (const QPolygonF& piece : ClipPolyline(line, ClipBox(api, margin))) painter.drawPolyline(piece);
}

QPolygonF Mapped(const Mapping& m, const wmfD_Coord* pt, unsigned count) {
    QPolygonF out;
    out.reserve(static_cast<int>(count));
    for (unsigned i = 0; i < count; ++i) out.append(m(pt[i]));
    return out;
}

double Margin(const wmfDC* dc, const Mapping& m) { return HasPen(dc) ? PenWidth(dc, m) + 2 : 2; }

// ---- the device calls ----

void DeviceOpen(wmfAPI*) {}
void DeviceClose(wmfAPI*) {}
void DeviceBegin(wmfAPI*) {}
void DeviceEnd(wmfAPI*) {}
void Flood(wmfAPI*, wmfFlood_t*) {}  // flood fill is not drawn

void DrawPixel(wmfAPI* api, wmfDrawPixel_t* p) {
    const Mapping m = MappingOf(api, p->dc);
    if (!m.usable) return;
    const QPointF at = m(p->pt);
    if (!ClipBox(api, 1).contains(at)) return;
    Dev(api).painter.fillRect(QRectF(at, QSizeF(1, 1)), ColorOf(p->color));
}

enum class ArcKind { Arc, Pie, Chord, Ellipse };

void DrawArcShape(wmfAPI* api, wmfDrawArc_t* a, ArcKind kind) {
    const Mapping m = MappingOf(api, a->dc);
    if (!m.usable) return;
    const QRectF bounds = QRectF(m(a->TL), m(a->BR)).normalized();
    double start = 0, sweep = 2 * M_PI;
    if (kind != ArcKind::Ellipse) {
        // Counter-clockwise in the file's own coordinates from the start
        // radial to the end one; a flipped window turns that around on screen.
        // The player gives both points from the centre, and under each
        // other's names: its `end` is the file's first radial.
        const QPointF s = m(a->end), e = m(a->start);
        start = std::atan2(-s.y(), s.x());
        double end = std::atan2(-e.y(), e.x());
        const bool flipped = m.flipped;
        sweep = flipped ? start - end : end - start;
        if (sweep <= 0) sweep += 2 * M_PI;
        if (flipped) sweep = -sweep;
    }
    const QRectF box = ClipBox(api, Margin(a->dc, m));
    if (box.contains(bounds)) {
        // Inside the picture the painter's own curves are the smoother.
        const double from = start * 180 / M_PI, span = sweep * 180 / M_PI;
        QPainterPath path;
        if (kind == ArcKind::Ellipse) {
            path.addEllipse(bounds);
        } else {
            if (kind == ArcKind::Pie) path.moveTo(bounds.center());
            else path.arcMoveTo(bounds, from);
            path.arcTo(bounds, from, span);
            if (kind != ArcKind::Arc) path.closeSubpath();
        }
        QPainter& painter = Dev(api).painter;
        if (kind != ArcKind::Arc && HasBrush(a->dc)) painter.fillPath(path, BrushOf(a->dc));
        if (HasPen(a->dc)) painter.strokePath(path, PenOf(a->dc, m));
        return;
    }
    QPolygonF points = EllipsePoints(bounds, start, sweep);
    if (kind == ArcKind::Arc) {
        DrawOpen(api, a->dc, m, points);
        return;
    }
    if (kind == ArcKind::Pie) points.append(bounds.center());
    DrawClosed(api, a->dc, m, {ClipPolygon(points, box)});
}

void DrawPie(wmfAPI* api, wmfDrawArc_t* a) { DrawArcShape(api, a, ArcKind::Pie); }
void DrawChord(wmfAPI* api, wmfDrawArc_t* a) { DrawArcShape(api, a, ArcKind::Chord); }
void DrawArc(wmfAPI* api, wmfDrawArc_t* a) { DrawArcShape(api, a, ArcKind::Arc); }
void DrawEllipse(wmfAPI* api, wmfDrawArc_t* a) { DrawArcShape(api, a, ArcKind::Ellipse); }

void DrawLine(wmfAPI* api, wmfDrawLine_t* l) {
    const Mapping m = MappingOf(api, l->dc);
    if (!m.usable) return;
    DrawOpen(api, l->dc, m, QPolygonF({m(l->from), m(l->to)}));
}

void PolyLine(wmfAPI* api, wmfPolyLine_t* l) {
    const Mapping m = MappingOf(api, l->dc);
    if (!m.usable || l->count < 2) return;
    DrawOpen(api, l->dc, m, Mapped(m, l->pt, l->count));
}

void DrawPolygon(wmfAPI* api, wmfPolyLine_t* l) {
    const Mapping m = MappingOf(api, l->dc);
    if (!m.usable || l->count < 2) return;
    DrawClosed(api, l->dc, m, {ClipPolygon(Mapped(m, l->pt, l->count), ClipBox(api, Margin(l->dc, m)))});
}

void DrawPolyPolygon(wmfAPI* api, wmfPolyPoly_t* p) {
    const Mapping m = MappingOf(api, p->dc);
    if (!m.usable) return;
    const QRectF box = ClipBox(api, Margin(p->dc, m));
    std::vector<QPolygonF> shapes;
    for (unsigned i = 0; i < p->npoly; ++i)
        if (p->pt[i] != nullptr && p->count[i] >= 2) shapes.push_back(ClipPolygon(Mapped(m, p->pt[i], p->count[i]), box));
    DrawClosed(api, p->dc, m, shapes);
}

void DrawRectangle(wmfAPI* api, wmfDrawRectangle_t* r) {
    const Mapping m = MappingOf(api, r->dc);
    if (!m.usable) return;
    const QRectF rect = QRectF(m(r->TL), m(r->BR)).normalized();
    const QRectF box = ClipBox(api, Margin(r->dc, m));
    if (r->width > 0 && r->height > 0 && box.contains(rect)) {
        QPainter& painter = Dev(api).painter;
        painter.setPen(PenOf(r->dc, m));
        painter.setBrush(BrushOf(r->dc));
        painter.drawRoundedRect(rect, r->width * m.sx / 2, r->height * m.sy / 2);
        return;
    }
    const QRectF cut = rect.intersected(box);
    if (cut.isEmpty()) return;
    DrawClosed(api, r->dc, m, {QPolygonF(cut)});
}

// PATBLT with the raster operations that metafiles use.
void RopDraw(wmfAPI* api, wmfROP_Draw_t* r) {
    const Mapping m = MappingOf(api, r->dc);
    if (!m.usable) return;
    const QRectF rect = QRectF(m(r->TL), m(r->BR)).normalized().intersected(ClipBox(api, 0));
    if (rect.isEmpty()) return;
    QPainter& painter = Dev(api).painter;
    painter.save();
    switch (r->ROP) {
    case 0x00000042: painter.fillRect(rect, Qt::black); break;  // BLACKNESS
    case 0x00FF0062: painter.fillRect(rect, Qt::white); break;  // WHITENESS
    case 0x00550009:                                            // DSTINVERT
        painter.setCompositionMode(QPainter::RasterOp_NotDestination);
        painter.fillRect(rect, Qt::white);
        break;
    case 0x005A0049:  // PATINVERT
        if (HasBrush(r->dc)) {
            painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
            painter.fillRect(rect, BrushOf(r->dc));
        }
        break;
    case 0x00AA0029: break;  // D: leaves the destination
    default:                 // PATCOPY and the rest
        if (HasBrush(r->dc)) painter.fillRect(rect, BrushOf(r->dc));
        break;
    }
    painter.restore();
}

// Embedded DIBs go through our own BMP decoder.
void BmpRead(wmfAPI*, wmfBMP_Read_t* r) {
    r->bmp.data = nullptr;
    r->bmp.width = 0;
    r->bmp.height = 0;
    if (r->buffer == nullptr || r->length <= 0) return;
    try {
        platform::bmp::BmpImage decoded;
        if (platform::bmp::DecodeDib(r->buffer, static_cast<std::size_t>(r->length), platform::bmp::DibLayout::Plain,
                                     decoded) != platform::bmp::BmpError::None)
            return;
        if (decoded.width > 0xFFFF || decoded.height > 0xFFFF) return;
        auto* image = new QImage(decoded.width, decoded.height, QImage::Format_RGB32);
        if (image->isNull()) {
            delete image;
            return;
        }
        for (int y = 0; y < decoded.height; ++y)
            std::memcpy(image->scanLine(y), decoded.pixels.data() + decoded.Offset(0, y),
                        static_cast<std::size_t>(decoded.width) * 4);
        r->bmp.data = image;
        r->bmp.width = static_cast<U16>(decoded.width);
        r->bmp.height = static_cast<U16>(decoded.height);
    } catch (const std::bad_alloc&) {
    }
}

void BmpFree(wmfAPI*, wmfBMP* b) {
    delete static_cast<QImage*>(b->data);
    b->data = nullptr;
}

void BmpDraw(wmfAPI* api, wmfBMP_Draw_t* b) {
    const Mapping m = MappingOf(api, b->dc);
    if (!m.usable || b->bmp.data == nullptr) return;
    const QImage& image = *static_cast<const QImage*>(b->bmp.data);
    QRectF source(b->crop.x, b->crop.y, b->crop.w, b->crop.h);
    source = source.intersected(QRectF(image.rect()));
    if (source.isEmpty()) return;
    const QPointF at = m(b->pt);
    const double w = source.width() * b->pixel_width * m.sx, h = source.height() * b->pixel_height * m.sy;
    if (!std::isfinite(w) || !std::isfinite(h) || w == 0 || h == 0) return;
    const QRectF target = QRectF(at, QSizeF(w, h)).normalized();
    // Only the part that shows, with the matching part of the bitmap.
    const QRectF shown = target.intersected(ClipBox(api, 0));
    if (shown.isEmpty()) return;
    const double fx = source.width() / target.width(), fy = source.height() / target.height();
    QImage oriented = image.mirrored(w < 0, h < 0);
    const QRectF from(source.x() + (shown.x() - target.x()) * fx, source.y() + (shown.y() - target.y()) * fy,
                      shown.width() * fx, shown.height() * fy);
    Dev(api).painter.drawImage(shown, oriented, from);
}

void DrawText(wmfAPI* api, wmfDrawText_t* t) {
    const Mapping m = MappingOf(api, t->dc);
    if (!m.usable || t->str == nullptr || t->dc->font == nullptr) return;
    const QImage& image = *Dev(api).image;
    const wmfFont* f = t->dc->font;
    const double size = t->font_height * m.sy;
    // Glyphs far larger than the picture are not drawn: the painter would
    // rasterise their whole outlines.
    if (!(size >= 1) || size > 4.0 * std::max(image.width(), image.height()) + 64) return;

    const QString face = f->lfFaceName != nullptr ? QString::fromLatin1(f->lfFaceName) : QString();
    const FaceKind kind = KindOfFace(face);
    const QString text = DecodeFontBytes(t->str, static_cast<int>(std::strlen(t->str)), kind);
    QFont font(ScreenFamilyFor(face, kind));
    // A character height (cell heights were turned into these before playing).
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(size))));
    if (f->lfWeight > 0) font.setWeight(static_cast<QFont::Weight>(std::clamp<int>(f->lfWeight, 100, 900)));
    font.setItalic(f->lfItalic != 0);
    font.setUnderline(f->lfUnderline != 0);
    font.setStrikeOut(f->lfStrikeOut != 0);
    // A width of its own (the player sets it to the height when the file
    // gives none) narrows or widens the characters to that average width.
    if (f->lfWidth != f->lfHeight && f->lfWidth > 0) {
        const double average = QFontMetricsF(font).averageCharWidth();
        const double wanted = f->lfWidth * m.sx;
        if (average > 0) font.setStretch(std::clamp(static_cast<int>(std::lround(100 * wanted / average)), 1, 4000));
    }
    const double extra = static_cast<std::int16_t>(t->dc->charextra) * m.sx;
    if (extra != 0) font.setLetterSpacing(QFont::AbsoluteSpacing, extra);

    const QFontMetricsF metrics(font);
    const double width = metrics.horizontalAdvance(text);
    const double angle = f->lfEscapement / 10.0 * (m.flipped ? -1 : 1);  // degrees, counter-clockwise
    QPointF at = m(t->pt);
    const unsigned align = t->dc->textalign;
    // For top-aligned text the player has moved the point down by the font
    // height, along the text's angle; that is taken back, and the device
    // aligns with the real font's ascent instead.
    if ((align & TA_BASELINE) == 0) {
        const double theta = -f->lfEscapement / 10.0 * M_PI / 180;
        at -= QPointF(-t->font_height * std::sin(theta) * m.sx, t->font_height * std::cos(theta) * m.sy);
    }
    const double reach = width + size * 2;
    if (at.x() < -reach || at.y() < -reach || at.x() > image.width() + reach || at.y() > image.height() + reach)
        return;

    double dx = 0, dy = 0;
    // Text with per-character spacing comes one character at a time, already
    // placed (and centred) by the player from the file's spacings; only whole
    // strings are aligned here.
    if (text.size() > 1) {
        if ((align & TA_CENTER) == TA_CENTER) dx = -width / 2;
        else if (align & TA_RIGHT) dx = -width;
    }
    if ((align & TA_BASELINE) == TA_BASELINE) dy = 0;
    else if (align & TA_BOTTOM) dy = -metrics.descent();
    else dy = metrics.ascent();

    QPainter& painter = Dev(api).painter;
    painter.save();
    painter.translate(at);
    if (angle != 0) painter.rotate(-angle);
    painter.setFont(font);
    if (t->dc->bgmode == OPAQUE)
        painter.fillRect(QRectF(dx, dy - metrics.ascent(), width, metrics.height()), ColorOf(t->dc->bgcolor));
    painter.setPen(ColorOf(t->dc->textcolor));
    painter.drawText(QPointF(dx, dy), text);
    painter.restore();
}

void UserData(wmfAPI*, wmfUserData_t*) {}

void RegionFrame(wmfAPI* api, wmfPolyRectangle_t* r) {
    const Mapping m = MappingOf(api, r->dc);
    if (!m.usable || !HasBrush(r->dc)) return;
    const double w = std::max(1.0, r->width * m.sx), h = std::max(1.0, r->height * m.sy);
    QPainter& painter = Dev(api).painter;
    const QRectF box = ClipBox(api, 0);
    for (unsigned i = 0; i < r->count; ++i) {
        const QRectF rect = QRectF(m(r->TL[i]), m(r->BR[i])).normalized();
        for (const QRectF& edge : {QRectF(rect.left(), rect.top(), rect.width(), h),
                                   QRectF(rect.left(), rect.bottom() - h, rect.width(), h),
                                   QRectF(rect.left(), rect.top(), w, rect.height()),
                                   QRectF(rect.right() - w, rect.top(), w, rect.height())})
            painter.fillRect(edge.intersected(box), BrushOf(r->dc));
    }
}

void RegionPaint(wmfAPI* api, wmfPolyRectangle_t* r) {
    const Mapping m = MappingOf(api, r->dc);
    if (!m.usable || !HasBrush(r->dc)) return;
    const QRectF box = ClipBox(api, 0);
    for (unsigned i = 0; i < r->count; ++i)
        Dev(api).painter.fillRect(QRectF(m(r->TL[i]), m(r->BR[i])).normalized().intersected(box), BrushOf(r->dc));
}

void RegionClip(wmfAPI* api, wmfPolyRectangle_t* r) {
    QPainter& painter = Dev(api).painter;
    const Mapping m = MappingOf(api, r->dc);
    if (!m.usable || r->count == 0) {
        painter.setClipping(false);
        return;
    }
    const QRectF box = ClipBox(api, 1);
    QRegion region;
    for (unsigned i = 0; i < r->count && i < 4096; ++i)
        region += QRectF(m(r->TL[i]), m(r->BR[i])).normalized().intersected(box).toAlignedRect();
    painter.setClipRegion(region);
}

// The player moves a text's point by this width for centred and
// right-aligned text; the device aligns text itself with the real font, so
// the player is told 0 and hands over the file's own reference point.
float StringWidth(wmfAPI*, wmfFont*, char*) { return 0.0f; }
void MapFont(wmfAPI*, wmfFont*) {}

// Called by wmf_lite_create to set the device up.
void DeviceFunction(wmfAPI* api) {
    auto* fr = static_cast<wmfFunctionReference*>(wmf_malloc(api, sizeof(wmfFunctionReference)));
    auto* fd = static_cast<wmfFontData*>(wmf_malloc(api, sizeof(wmfFontData)));
    if (fr == nullptr || fd == nullptr) return;
    *fr = wmfFunctionReference{};
    fr->device_open = DeviceOpen;
    fr->device_close = DeviceClose;
    fr->device_begin = DeviceBegin;
    fr->device_end = DeviceEnd;
    fr->flood_interior = Flood;
    fr->flood_exterior = Flood;
    fr->draw_pixel = DrawPixel;
    fr->draw_pie = DrawPie;
    fr->draw_chord = DrawChord;
    fr->draw_arc = DrawArc;
    fr->draw_ellipse = DrawEllipse;
    fr->draw_line = DrawLine;
    fr->poly_line = PolyLine;
    fr->draw_polygon = DrawPolygon;
    fr->draw_polypolygon = DrawPolyPolygon;
    fr->draw_rectangle = DrawRectangle;
    fr->rop_draw = RopDraw;
    fr->bmp_draw = BmpDraw;
    fr->bmp_read = BmpRead;
    fr->bmp_free = BmpFree;
    fr->draw_text = DrawText;
    fr->udata_init = UserData;
    fr->udata_copy = UserData;
    fr->udata_set = UserData;
    fr->udata_free = UserData;
    fr->region_frame = RegionFrame;
    fr->region_paint = RegionPaint;
    fr->region_clip = RegionClip;
    api->function_reference = fr;
    *fd = wmfFontData{};
    fd->map = MapFont;
    fd->stringwidth = StringWidth;
    api->font_data = fd;
}

}  // namespace

bool PlayMetafile(std::vector<std::uint8_t>& bytes, QImage& image) {
    Device device;
    device.image = &image;
    wmfAPI_Options options{};
    options.function = DeviceFunction;
    wmfAPI* api = nullptr;
    const unsigned long flags = WMF_OPT_FUNCTION | WMF_OPT_IGNORE_NONFATAL | WMF_OPT_NO_ERROR | WMF_OPT_NO_DEBUG;
    if (wmf_lite_create(&api, flags, &options) != wmf_E_None || api == nullptr) {
        if (api != nullptr) wmf_lite_destroy(api);
        return false;
    }
    api->device_data = &device;
    if (!device.painter.begin(&image)) {
        wmf_lite_destroy(api);
        return false;
    }
    device.painter.setRenderHint(QPainter::Antialiasing);
    device.painter.setRenderHint(QPainter::TextAntialiasing);
    wmfD_Rect bounds{};
    bool ok = wmf_mem_open(api, bytes.data(), static_cast<long>(bytes.size())) == wmf_E_None &&
              wmf_scan(api, 0, &bounds) == wmf_E_None && wmf_play(api, 0, &bounds) == wmf_E_None;
    device.painter.end();
    wmf_mem_close(api);
    wmf_lite_destroy(api);
    return ok;
}

}  // namespace wmf_player
