/*
 * Turns a symbol and a box into painter calls. draw() cuts the box down to a centred square, wraps
 * it in a Box that maps fractions of the side to painter coordinates, and derives line width and
 * corner rounding from that side, so one set of unit coordinates serves any size. Solid shapes
 * mostly go through polygon() and fillRound(), while line symbols set their own pen and brush.
 * Nothing is kept between calls.
 */
#pragma once
// Vector glyphs of the player's look, drawn into any box: the platform icons
// and the skin painter share them so that every symbol matches.

#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QRectF>

#include <cmath>

namespace glyphs {

// A new value also needs a case in draw(): the switch there has no default, so a value without one
// draws nothing.
enum class Glyph {
    Play, Pause, Stop, Next, Previous, Open, Playlist, Menu, Mini, Zoom, Quit,
    Sound, Mute, Folder, File, Check, Back, Exit, Dot
};

namespace detail {

// Maps unit coordinates (0..1) of the box to points.
struct Box
{
    QRectF r;
    // For a square at (10, 0) with side 20, at(0.5, 0.25) gives (20, 5).
    QPointF at(qreal x, qreal y) const { return {r.left() + x * r.width(), r.top() + y * r.height()}; }
    qreal len(qreal f) const { return f * qMin(r.width(), r.height()); }
};

// Joins the points in the order given and closes back to the first, so the list need not repeat
// it.
inline QPainterPath polygon(const Box &b, std::initializer_list<QPointF> unit)
{
    QPainterPath p;
    bool first = true;
    for (const QPointF &u : unit) {
        if (first)
            p.moveTo(b.at(u.x(), u.y()));
        else
            p.lineTo(b.at(u.x(), u.y()));
        first = false;
    }
    p.closeSubpath();
    return p;
}

// The stroke is centred on the outline, so the shape grows by round / 2 all round: at side 100,
// round is 6 and the edges move out by 3. The pen and brush stay set afterwards, so a caller that
// goes on with lines must set its own.
inline void fillRound(QPainter &p, const QPainterPath &path, const QColor &c, qreal round)
{
    // Rounded corners on filled shapes: stroke the outline with round joins.
    p.setPen(QPen(c, round, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(c);
    p.drawPath(path);
}

// Puts a line of the given width on whole pixels, so it stays crisp.
inline qreal snap(qreal v, qreal width)
{
    // An odd width is centred on the middle of a pixel, an even one on the boundary between two:
    // 7.3 becomes 7.5 for width 3 and 7 for width 2.
    const int w = qRound(width);
    return (w % 2) ? std::floor(v) + 0.5 : qRound(v);
}

inline void speaker(QPainter &p, const Box &b, const QColor &c, qreal round)
{
    fillRound(p, polygon(b, {{0.12, 0.38}, {0.3, 0.38}, {0.52, 0.18}, {0.52, 0.82}, {0.3, 0.62},
                             {0.12, 0.62}}),
              c, round);
}

} // namespace detail

// Draws glyph g centred in box, in colour c. The glyph keeps a square
// shape whatever the box's proportions.
inline void draw(QPainter &p, Glyph g, const QRectF &box, const QColor &c)
{
    using namespace detail;
    const qreal side = qMin(box.width(), box.height());
    Box b{QRectF(box.center().x() - side / 2, box.center().y() - side / 2, side, side)};
    // The minimums keep small symbols visible: the stroke stays at 1.5 up to a side of about 13.6,
    // and the rounding at 1 up to about 16.7.
    const qreal stroke = qMax<qreal>(1.5, side * 0.11);
    const qreal round = qMax<qreal>(1.0, side * 0.06);
    QPen line(c, stroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);

    // Pen, brush and render hint all change below, so each case must end in break; a return would
    // skip restore() and leave them changed for the caller.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    switch (g) {
    case Glyph::Play:
        fillRound(p, polygon(b, {{0.28, 0.16}, {0.84, 0.5}, {0.28, 0.84}}), c, round);
        break;
    case Glyph::Pause:
        fillRound(p, polygon(b, {{0.24, 0.18}, {0.42, 0.18}, {0.42, 0.82}, {0.24, 0.82}}), c, round);
        fillRound(p, polygon(b, {{0.58, 0.18}, {0.76, 0.18}, {0.76, 0.82}, {0.58, 0.82}}), c, round);
        break;
    case Glyph::Stop:
        // Doubled rounding pushes the edges out by a full round, so at larger sizes the square
        // spans about 0.16 to 0.84.
        fillRound(p, polygon(b, {{0.22, 0.22}, {0.78, 0.22}, {0.78, 0.78}, {0.22, 0.78}}), c, round * 2);
        break;
    case Glyph::Next:
        fillRound(p, polygon(b, {{0.18, 0.2}, {0.64, 0.5}, {0.18, 0.8}}), c, round);
        fillRound(p, polygon(b, {{0.7, 0.2}, {0.82, 0.2}, {0.82, 0.8}, {0.7, 0.8}}), c, round);
        break;
    case Glyph::Previous:
        // Next mirrored about x = 0.5: each x becomes 1 - x, so 0.64 turns into 0.36. A change to
        // one needs the same change in the other.
        fillRound(p, polygon(b, {{0.82, 0.2}, {0.36, 0.5}, {0.82, 0.8}}), c, round);
        fillRound(p, polygon(b, {{0.18, 0.2}, {0.3, 0.2}, {0.3, 0.8}, {0.18, 0.8}}), c, round);
        break;
    case Glyph::Open:
        fillRound(p, polygon(b, {{0.5, 0.16}, {0.84, 0.56}, {0.16, 0.56}}), c, round);
        fillRound(p, polygon(b, {{0.16, 0.68}, {0.84, 0.68}, {0.84, 0.82}, {0.16, 0.82}}), c, round);
        break;
    case Glyph::Playlist:
    case Glyph::Menu: {
        // Bars on whole pixels: thin lines blur at small sizes otherwise.
        const qreal w = qMax<qreal>(2, qRound(stroke));
        // Flat caps end a bar exactly at its rounded x; round caps would add half the width at
        // both ends.
        p.setPen(QPen(c, w, Qt::SolidLine, Qt::FlatCap));
        // Playlist bars start further right, to leave room for the w by w square drawn before each
        // one.
        const qreal left = g == Glyph::Playlist ? 0.36 : 0.18;
        for (qreal y : {0.26, 0.5, 0.74}) {
            const qreal py = snap(b.at(0, y).y(), w);
            p.drawLine(QPointF(qRound(b.at(left, 0).x()), py), QPointF(qRound(b.at(0.84, 0).x()), py));
            if (g == Glyph::Playlist)
                p.drawLine(QPointF(qRound(b.at(0.14, 0).x()), py), QPointF(qRound(b.at(0.14, 0).x()) + w, py));
        }
        break;
    }
    case Glyph::Mini: {
        p.setPen(QPen(c, stroke * 0.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(b.at(0.12, 0.18), b.at(0.88, 0.82)), b.len(0.08), b.len(0.08));
        // The inner block is drawn without a pen, or the frame's stroke would swell it.
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawRoundedRect(QRectF(b.at(0.5, 0.5), b.at(0.78, 0.72)), b.len(0.04), b.len(0.04));
        break;
    }
    case Glyph::Zoom:
        p.setPen(line);
        p.setBrush(Qt::NoBrush);
        for (auto corner : {QPointF(0.18, 0.18), QPointF(0.82, 0.18), QPointF(0.82, 0.82),
                            QPointF(0.18, 0.82)}) {
            // The arms point inwards: from 0.18 they reach 0.40, from 0.82 they reach 0.60.
            const qreal dx = corner.x() < 0.5 ? 0.22 : -0.22;
            const qreal dy = corner.y() < 0.5 ? 0.22 : -0.22;
            QPainterPath bracket;
            bracket.moveTo(b.at(corner.x() + dx, corner.y()));
            bracket.lineTo(b.at(corner.x(), corner.y()));
            bracket.lineTo(b.at(corner.x(), corner.y() + dy));
            p.drawPath(bracket);
        }
        break;
    case Glyph::Quit: {
        p.setPen(line);
        p.setBrush(Qt::NoBrush);
        const QRectF ring(b.at(0.2, 0.22), b.at(0.8, 0.82));
        // Qt counts arcs in sixteenths of a degree, anticlockwise from three o'clock. From 62
        // degrees, 304 clockwise ends at 118, leaving a 56 degree gap centred on the top for the
        // upright line.
        p.drawArc(ring, 62 * 16, -304 * 16);
        p.drawLine(b.at(0.5, 0.14), b.at(0.5, 0.46));
        break;
    }
    case Glyph::Sound:
        speaker(p, b, c, round);
        p.setPen(QPen(c, stroke * 0.8, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        // Both arcs run from -50 to 50 degrees, so only the right-hand side of each ellipse shows,
        // clear of the speaker.
        p.drawArc(QRectF(b.at(0.42, 0.34), b.at(0.74, 0.66)), -50 * 16, 100 * 16);
        p.drawArc(QRectF(b.at(0.36, 0.18), b.at(0.9, 0.82)), -50 * 16, 100 * 16);
        break;
    case Glyph::Mute:
        speaker(p, b, c, round);
        p.setPen(QPen(c, stroke * 0.8, Qt::SolidLine, Qt::RoundCap));
        p.setPen(QPen(c, stroke, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(b.at(0.62, 0.36), b.at(0.9, 0.64));
        p.drawLine(b.at(0.9, 0.36), b.at(0.62, 0.64));
        break;
    case Glyph::Folder: {
        QPainterPath tab = polygon(b, {{0.08, 0.2}, {0.4, 0.2}, {0.5, 0.3}, {0.92, 0.3},
                                       {0.92, 0.84}, {0.08, 0.84}});
        // The dark shape is the whole folder with its tab. The front is painted over it from 0.38
        // down, so the order matters: the other way round the front would vanish.
        fillRound(p, tab, c.darker(135), round);
        fillRound(p, polygon(b, {{0.08, 0.38}, {0.92, 0.38}, {0.92, 0.84}, {0.08, 0.84}}), c, round);
        break;
    }
    case Glyph::File: {
        fillRound(p, polygon(b, {{0.2, 0.08}, {0.62, 0.08}, {0.82, 0.28}, {0.82, 0.92},
                                 {0.2, 0.92}}),
                  c, round);
        // The note lies on a page filled with c, so its ink must contrast: lightness runs from 0
        // to 255, and a page above 128 gets the dark ink, others white.
        const QColor ink = c.lightness() > 128 ? QColor(0x12, 0x14, 0x18) : Qt::white;
        p.setPen(QPen(ink, qMax<qreal>(1.0, side * 0.07), Qt::SolidLine, Qt::RoundCap));
        p.drawLine(b.at(0.6, 0.36), b.at(0.6, 0.72));
        p.drawLine(b.at(0.6, 0.36), b.at(0.72, 0.42));
        p.setPen(Qt::NoPen);
        p.setBrush(ink);
        p.drawEllipse(QRectF(b.at(0.4, 0.64), b.at(0.6, 0.8)));
        break;
    }
    case Glyph::Check:
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawEllipse(QRectF(b.at(0.06, 0.06), b.at(0.94, 0.94)));
        // The tick lies on a disc of colour c and picks its ink by the same rule as the note in
        // File.
        p.setPen(QPen(c.lightness() > 128 ? QColor(0x12, 0x14, 0x18) : Qt::white, stroke,
                      Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPolyline(QPolygonF({b.at(0.3, 0.52), b.at(0.45, 0.66), b.at(0.72, 0.36)}));
        break;
    case Glyph::Back:
        p.setPen(line);
        p.setBrush(Qt::NoBrush);
        p.drawPolyline(QPolygonF({b.at(0.48, 0.22), b.at(0.2, 0.5), b.at(0.48, 0.78)}));
        p.drawLine(b.at(0.22, 0.5), b.at(0.82, 0.5));
        break;
    case Glyph::Exit:
        p.setPen(line);
        p.drawLine(b.at(0.24, 0.24), b.at(0.76, 0.76));
        p.drawLine(b.at(0.76, 0.24), b.at(0.24, 0.76));
        break;
    case Glyph::Dot:
        // Without a pen the disc measures exactly 0.4 of the side.
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawEllipse(QRectF(b.at(0.3, 0.3), b.at(0.7, 0.7)));
        break;
    }
    p.restore();
}

} // namespace glyphs
