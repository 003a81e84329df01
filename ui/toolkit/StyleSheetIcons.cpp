/*
 * Fills the style sheet's numbered icon slots with vector pictograms. buildIcons builds each shape
 * as a juce::Path, usually in a 20 x 20 box, and passes it with a fill, a stroke fill and a stroke
 * thickness to the slot that iconAt returns. Helpers in the anonymous namespace build shared
 * pieces: stroked arcs, polylines, rotated arrows, magnifiers and filter curves. pinBox widens a
 * path's bounds to its whole box. Palette-coloured icons take text, accent or the current midtone
 * at build time, so a rebuild is what makes them follow a new scheme; icon 69 also draws fresh
 * values from noiseRandom on each rebuild.
 */
#include "ui/toolkit/StyleSheet.h"

// The program's pictograms: vector shapes in small boxes (mostly 20 x 20 units), rebuilt in place
// on every scheme change so that the palette-coloured ones follow the scheme. Fixed-colour icons
// look the same under every scheme.

namespace
{
    using juce::Colour;
    using juce::Path;


    namespace Fixed
    {
        // Opaque ARGB constants for the icons whose look does not depend on the scheme.
        const Colour grey { 0xff808080 }, gold { 0xffffd700 }, green { 0xff008000 }, darkGreen { 0xff006400 },
            lightGreen { 0xff90ee90 }, lightGrey { 0xffd3d3d3 }, red { 0xffff0000 }, blue { 0xff0000ff },
            darkBlue { 0xff00008b }, lightBlue { 0xffadd8e6 }, skyBlue { 0xff87ceeb }, goldenrod { 0xffdaa520 },
            darkGoldenrod { 0xffb8860b }, yellowGreen { 0xff9acd32 }, orange { 0xffffa500 }, white { 0xffffffff };
    } // namespace Fixed

    // Applies one icon's look in this order: stroke thickness, interior fill, outline fill, then
    // the shape itself.
    void setIcon (juce::DrawablePath& icon, const Path& path, juce::FillType fill, juce::FillType stroke, float thickness)
    {
        icon.setStrokeThickness (thickness);
        icon.setFill (fill);
        icon.setStrokeFill (stroke);
        icon.setPath (path);
    }

    // Empty sub-paths that pin a path's bounds to its icon box.
    void pinBox (Path& p, float w = 20.0f, float h = 20.0f)
    {
        // Moving to a point without drawing still extends the path's bounds, so the bounds span
        // (0, 0) to (w, h) even when the visible shape is smaller; a 16 x 16 square at (2, 2) thus
        // keeps its 2-unit margin within them.
        p.startNewSubPath (0.0f, 0.0f);
        p.startNewSubPath (w, h);
    }

    void addLine (Path& p, float x1, float y1, float x2, float y2, float thickness)
    {
        // The segment is added as a filled quadrilateral of the given width, not as a stroke. It
        // therefore shows in the icon's fill colour, and on stroke-only icons it appears as a thin
        // outline.
        p.addLineSegment ({ x1, y1, x2, y2 }, thickness);
    }

    Path strokedArc (float cx, float cy, float r, float from, float to, float thickness)
    {
        Path arc, stroked;
        // Angles are in radians, clockwise from 12 o'clock. The arc is turned into its filled
        // outline with rounded ends, so a fill alone draws it.
        arc.addCentredArc (cx, cy, r, r, 0.0f, from, to, true);
        juce::PathStrokeType (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded).createStrokedPath (stroked, arc);
        return stroked;
    }

    Path polyline (std::initializer_list<juce::Point<float>> points, bool closed = false)
    {
        Path p;
        bool first = true;
        // The first point starts the sub-path and each later one adds a straight edge; an empty
        // list yields an empty path.
        for (const auto pt : points)
        {
            if (first)
                p.startNewSubPath (pt);
            else
                p.lineTo (pt);
            first = false;
        }
        if (closed)
            p.closeSubPath();
        return p;
    }

    Path arrow (float angle)
    {
        Path p;
        // Draws an arrow pointing up from (10, 18) to (10, 2), with a shaft 3 wide and a head 10
        // wide and 7 long, then turns it about the box centre. With 0.5 * pi the tip (10, 2) moves
        // to (18, 10), so the arrow points right.
        p.addArrow ({ 10.0f, 18.0f, 10.0f, 2.0f }, 3.0f, 10.0f, 7.0f);
        p.applyTransform (juce::AffineTransform::rotation (angle, 10.0f, 10.0f));
        pinBox (p);
        return p;
    }

    Path magnifier (bool plus, bool minus)
    {
        Path p;
        // The two concentric ellipses make a ring under even-odd filling, because the inner disc
        // is covered twice.
        p.addEllipse (1.0f, 1.0f, 12.0f, 12.0f);
        p.addEllipse (3.0f, 3.0f, 8.0f, 8.0f);
        p.setUsingNonZeroWinding (false);
        addLine (p, 11.0f, 11.0f, 19.0f, 19.0f, 3.0f);
        // The bars lie inside the inner circle, where the two ellipses cancel, so even-odd filling
        // shows them. A minus gets only the horizontal bar; a plus also gets the vertical one.
        if (plus || minus)
            addLine (p, 5.0f, 7.0f, 9.0f, 7.0f, 1.5f);
        if (plus)
            addLine (p, 7.0f, 5.0f, 7.0f, 9.0f, 1.5f);
        pinBox (p);
        return p;
    }

    // A filter response over a 30 x 20 box: flat line, then the given cubic shape.
    Path response (std::initializer_list<float> ys, bool mirrored)
    {
        Path p;
        // Needs at least two values. With five values the step is 7.5, which places the points at
        // x = 0, 7.5, 15, 22.5 and 30.
        const float step = 30.0f / (float) (ys.size() - 1);
        float x = 0.0f;
        float prevX = 0.0f, prevY = 0.0f;
        bool first = true;
        for (const float y : ys)
        {
            if (first)
                p.startNewSubPath (x, y);
            else
                p.cubicTo (prevX + step * 0.5f, prevY, x - step * 0.5f, y, x, y);
            prevX = x;
            prevY = y;
            x += step;
            first = false;
        }
        if (mirrored)
            p.applyTransform (juce::AffineTransform::scale (-1.0f, 1.0f).translated (30.0f, 0.0f));
        pinBox (p, 30.0f, 20.0f);
        return p;
    }
} // namespace

// Sets each of slots 0 to 82 once, replacing whatever each slot held. Later icons reuse the path
// p, so each one clears or reassigns it first.
void StyleSheet::buildIcons()
{
    constexpr float pi = juce::MathConstants<float>::pi;
    const Colour transparent { 0x00000000 };

    // Scheme colours: the palette's text, base and accent, and the current mid tone.
    const Colour midtoneNow = findColour (midtoneColourId);
    const auto set = [this] (int index, const Path& path, juce::FillType fill, juce::FillType stroke, float thickness) {
        setIcon (iconAt (index), path, fill, stroke, thickness);
    };

    // Shared scratch path. The add calls append to it, so each icon begins with clear() or an
    // assignment, except where the next icon is built from the previous shape (7 and 27).
    Path p;

    // 0: power switch: an open ring with a bar through the gap.
    p.clear();
    // The arc from 0.2 * pi to 1.8 * pi leaves a 0.4 * pi gap centred on 12 o'clock, where the bar
    // from y 0 to 10 goes.
    p.addCentredArc (10.0f, 11.0f, 8.0f, 8.0f, 0.0f, 0.2f * pi, 1.8f * pi, true);
    {
        Path ring;
        juce::PathStrokeType (2.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded).createStrokedPath (ring, p);
        // From here p holds the ring's filled outline rather than the thin arc.
        p = ring;
    }
    addLine (p, 10.0f, 0.0f, 10.0f, 10.0f, 2.5f);
    pinBox (p);
    set (0, p, text, transparent, 0.0f);

    // 1: play triangle.
    p.clear();
    p.addTriangle (3.0f, 0.0f, 3.0f, 20.0f, 19.0f, 10.0f);
    set (1, p, text, transparent, 0.0f);

    // 2: live: a dot with two pairs of radiating arcs.
    p.clear();
    p.addEllipse (7.5f, 7.5f, 5.0f, 5.0f);
    // At each radius one arc is centred on 3 o'clock (0.3 to 0.7 pi) and one on 9 o'clock (1.3 to
    // 1.7 pi), each stroked 1.5 wide.
    for (const float r : { 5.5f, 9.0f })
    {
        Path arcs;
        arcs.addCentredArc (10.0f, 10.0f, r, r, 0.0f, 0.3f * pi, 0.7f * pi, true);
        arcs.addCentredArc (10.0f, 10.0f, r, r, 0.0f, 1.3f * pi, 1.7f * pi, true);
        Path stroked;
        juce::PathStrokeType (1.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded).createStrokedPath (stroked, arcs);
        p.addPath (stroked);
    }
    pinBox (p);
    set (2, p, text, transparent, 0.0f);

    // 3: pause bars.
    p.clear();
    p.addRoundedRectangle (3.0f, 1.0f, 5.0f, 18.0f, 1.0f);
    p.addRoundedRectangle (12.0f, 1.0f, 5.0f, 18.0f, 1.0f);
    pinBox (p);
    set (3, p, text, transparent, 0.0f);

    // 4: stop square.
    p.clear();
    p.addRoundedRectangle (2.0f, 2.0f, 16.0f, 16.0f, 2.0f);
    pinBox (p);
    set (4, p, text, transparent, 0.0f);

    // 5: record dot.
    p.clear();
    p.addEllipse (2.0f, 2.0f, 16.0f, 16.0f);
    pinBox (p);
    // A fixed red with a half-transparent outline, the same under every scheme.
    set (5, p, Fixed::red, Fixed::red.withAlpha (0.5f), 1.0f);

    // 6, 7: previous and next: a triangle against a bar.
    p.clear();
    p.addTriangle (18.0f, 2.0f, 18.0f, 18.0f, 5.0f, 10.0f);
    p.addRectangle (2.0f, 2.0f, 3.0f, 16.0f);
    pinBox (p);
    set (6, p, text, transparent, 0.0f);
    // x becomes 20 - x. Because the corners are pinned, the mirrored bounds stay 0 to 20.
    p.applyTransform (juce::AffineTransform::scale (-1.0f, 1.0f).translated (20.0f, 0.0f));
    set (7, p, text, transparent, 0.0f);

    // 8: favourite heart.
    p.clear();
    p.startNewSubPath (10.0f, 18.0f);
    // Two cubics run from the bottom point to the top notch and back, with control points outside
    // the box to round the lobes.
    p.cubicTo (-6.0f, 8.0f, 4.0f, -4.0f, 10.0f, 5.0f);
    p.cubicTo (16.0f, -4.0f, 26.0f, 8.0f, 10.0f, 18.0f);
    p.closeSubPath();
    pinBox (p);
    set (8, p, Fixed::gold, Fixed::darkGoldenrod, 1.0f);

    // 9: star.
    p.clear();
    // Five points with outer radius 9.5 and inner radius 4 around the box centre, with no
    // rotation.
    p.addStar ({ 10.0f, 10.0f }, 5, 4.0f, 9.5f, 0.0f);
    pinBox (p);
    set (9, p, Fixed::gold, Fixed::goldenrod, 1.0f);

    // 10: search magnifier.
    set (10, magnifier (false, false), text, transparent, 0.0f);

    // 11: close cross.
    p.clear();
    addLine (p, 3.0f, 3.0f, 17.0f, 17.0f, 2.5f);
    addLine (p, 3.0f, 17.0f, 17.0f, 3.0f, 2.5f);
    pinBox (p);
    set (11, p, text, transparent, 0.0f);

    // 12 ... 15: arrows up, down, left, right.
    set (12, arrow (0.0f), text, transparent, 0.0f);
    set (13, arrow (pi), text, transparent, 0.0f);
    set (14, arrow (-0.5f * pi), text, transparent, 0.0f);
    set (15, arrow (0.5f * pi), text, transparent, 0.0f);

    // 16: refresh: an open circle with an arrow head.
    p = strokedArc (10.0f, 10.0f, 7.5f, 0.25f * pi, 1.85f * pi, 2.0f);
    p.addTriangle (10.0f, 0.0f, 15.0f, 3.0f, 10.0f, 6.5f);
    pinBox (p);
    set (16, p, text, transparent, 0.0f);

    // 17: bin.
    p.clear();
    // Lid and handle are rectangles; the body is a trapezoid narrowing from 12 wide at the top to
    // 9 at the bottom.
    p.addRectangle (2.0f, 3.0f, 16.0f, 2.0f);
    p.addRectangle (8.0f, 1.0f, 4.0f, 2.0f);
    p.startNewSubPath (4.0f, 6.0f);
    p.lineTo (16.0f, 6.0f);
    p.lineTo (14.5f, 19.0f);
    p.lineTo (5.5f, 19.0f);
    p.closeSubPath();
    pinBox (p);
    set (17, p, text, transparent, 0.0f);

    // 18: download: an arrow into a tray.
    p.clear();
    p.addArrow ({ 10.0f, 0.0f, 10.0f, 14.0f }, 3.0f, 10.0f, 7.0f);
    p.addPath (polyline ({ { 1.0f, 12.0f }, { 1.0f, 19.0f }, { 19.0f, 19.0f }, { 19.0f, 12.0f } }));
    pinBox (p);
    set (18, p, Fixed::lightBlue, Fixed::lightBlue, 1.5f);

    // 19: folder outline with a plus (saving).
    p = polyline ({ { 0.0f, 3.0f }, { 3.0f, 0.0f }, { 8.0f, 0.0f }, { 11.0f, 3.0f }, { 20.0f, 3.0f }, { 20.0f, 20.0f }, { 0.0f, 20.0f } }, true);
    addLine (p, 5.0f, 12.0f, 15.0f, 12.0f, 1.5f);
    addLine (p, 10.0f, 7.0f, 10.0f, 17.0f, 1.5f);
    set (19, p, transparent, text, 1.5f);

    // 20: zoom in.
    set (20, magnifier (true, false), text, transparent, 0.0f);

    // 21: open padlock.
    p = strokedArc (10.0f, 7.0f, 5.0f, -0.5f * pi, 0.35f * pi, 2.0f);
    p.addRoundedRectangle (3.0f, 9.0f, 14.0f, 11.0f, 1.5f);
    pinBox (p);
    set (21, p, text, transparent, 0.0f);

    // 22: eye.
    p.clear();
    p.startNewSubPath (0.0f, 10.0f);
    p.quadraticTo (10.0f, -1.0f, 20.0f, 10.0f);
    p.quadraticTo (10.0f, 21.0f, 0.0f, 10.0f);
    p.closeSubPath();
    p.addEllipse (6.5f, 6.5f, 7.0f, 7.0f);
    // Even-odd filling turns the pupil into a hole in the lens formed by the two quadratic curves.
    p.setUsingNonZeroWinding (false);
    pinBox (p);
    set (22, p, text, transparent, 0.0f);

    // 23: pencil.
    p = polyline ({ { 2.0f, 18.0f }, { 3.0f, 13.0f }, { 14.0f, 2.0f }, { 18.0f, 6.0f }, { 7.0f, 17.0f } }, true);
    pinBox (p);
    set (23, p, text, transparent, 0.0f);

    // 24: copy: two overlapping sheets.
    p.clear();
    p.addRectangle (1.0f, 1.0f, 12.0f, 14.0f);
    p.addRectangle (7.0f, 5.0f, 12.0f, 14.0f);
    // No pinBox here: the bounds are the sheets' own, 1 to 19 both ways.
    set (24, p, transparent, text, 1.2f);

    // 25: clipboard.
    p.clear();
    p.addRoundedRectangle (3.0f, 3.0f, 14.0f, 17.0f, 1.5f);
    p.addRectangle (7.0f, 0.0f, 6.0f, 5.0f);
    set (25, p, transparent, text, 1.2f);

    // 26, 27: undo and redo: an arc with an arrow head.
    p = strokedArc (11.0f, 12.0f, 7.0f, -1.5f * pi, -0.1f * pi, 2.0f);
    p.addTriangle (0.0f, 12.0f, 8.0f, 12.0f, 4.0f, 17.0f);
    pinBox (p);
    set (26, p, text, transparent, 0.0f);
    // x is mirrored to 20 - x, so redo is undo reversed left to right.
    p.applyTransform (juce::AffineTransform::scale (-1.0f, 1.0f).translated (20.0f, 0.0f));
    set (27, p, text, transparent, 0.0f);

    // 28: speaker with sound waves.
    p.clear();
    p.addRectangle (0.0f, 7.0f, 4.0f, 6.0f);
    p.addPath (polyline ({ { 4.0f, 7.0f }, { 10.0f, 2.0f }, { 10.0f, 18.0f }, { 4.0f, 13.0f } }, true));
    // The waves are centred on 3 o'clock, from 0.25 to 0.75 pi, at radii 4.5 and 8.5 about the
    // cone tip's x of 10.
    p.addPath (strokedArc (10.0f, 10.0f, 4.5f, 0.25f * pi, 0.75f * pi, 1.5f));
    p.addPath (strokedArc (10.0f, 10.0f, 8.5f, 0.25f * pi, 0.75f * pi, 1.5f));
    pinBox (p);
    set (28, p, text, transparent, 0.0f);

    // 29: mute: a speaker with a cross.
    p.clear();
    p.addRectangle (0.0f, 7.0f, 4.0f, 6.0f);
    p.startNewSubPath (4.0f, 7.0f);
    p.lineTo (10.0f, 2.0f);
    p.lineTo (10.0f, 18.0f);
    p.lineTo (4.0f, 13.0f);
    p.closeSubPath();
    addLine (p, 13.0f, 7.0f, 19.0f, 13.0f, 1.5f);
    addLine (p, 13.0f, 13.0f, 19.0f, 7.0f, 1.5f);
    pinBox (p);
    set (29, p, text, transparent, 0.0f);

    // 30: headphones (solo).
    p = strokedArc (10.0f, 11.0f, 8.0f, -0.5f * pi, 0.5f * pi, 2.0f);
    p.addRoundedRectangle (1.0f, 11.0f, 4.0f, 8.0f, 1.5f);
    p.addRoundedRectangle (15.0f, 11.0f, 4.0f, 8.0f, 1.5f);
    pinBox (p);
    set (30, p, text, transparent, 0.0f);

    // 31: metronome: a body with a needle.
    p = polyline ({ { 6.0f, 0.0f }, { 14.0f, 0.0f }, { 19.0f, 20.0f }, { 1.0f, 20.0f } }, true);
    addLine (p, 10.0f, 16.0f, 16.0f, 3.0f, 1.5f);
    set (31, p, transparent, text, 1.2f);

    // 32: arrows (inverting a range).
    p.clear();
    addLine (p, 0.0f, 5.0f, 20.0f, 5.0f, 1.0f);
    addLine (p, 20.0f, 0.0f, 0.0f, 0.0f, 1.0f);
    addLine (p, 0.0f, 0.0f, 5.0f, -3.0f, 1.0f);
    addLine (p, 20.0f, 5.0f, 15.0f, 8.0f, 1.0f);
    set (32, p, text, text, 1.0f);

    // 33, 34: chain link, closed and broken.
    p.clear();
    p.addRoundedRectangle (0.0f, 6.0f, 11.0f, 8.0f, 4.0f);
    p.addRoundedRectangle (9.0f, 6.0f, 11.0f, 8.0f, 4.0f);
    // Stroke only: each link is a 2-thick outline, and the two links overlap between x 9 and 11.
    set (33, p, transparent, text, 2.0f);
    p.clear();
    // The broken links end at x 8 and restart at x 12, leaving a 4-unit gap marked by short bars
    // above and below.
    p.addRoundedRectangle (0.0f, 6.0f, 8.0f, 8.0f, 4.0f);
    p.addRoundedRectangle (12.0f, 6.0f, 8.0f, 8.0f, 4.0f);
    addLine (p, 10.0f, 0.0f, 10.0f, 4.0f, 0.5f);
    addLine (p, 10.0f, 16.0f, 10.0f, 20.0f, 0.5f);
    set (34, p, transparent, text, 2.0f);

    // 35: information: "i" in a ring.
    p = strokedArc (10.0f, 10.0f, 9.0f, 0.0f, 2.0f * pi, 1.5f);
    p.addEllipse (8.75f, 4.0f, 2.5f, 2.5f);
    p.addRectangle (8.75f, 8.0f, 2.5f, 8.0f);
    pinBox (p);
    set (35, p, text, transparent, 0.0f);

    // 36: warning triangle.
    p.clear();
    p.addTriangle (10.0f, 1.0f, 19.5f, 19.0f, 0.5f, 19.0f);
    set (36, p, Fixed::orange, Fixed::darkGoldenrod, 1.0f);

    // 37: window frame.
    p.clear();
    p.addRectangle (0.0f, 0.0f, 20.0f, 20.0f);
    p.addRectangle (5.0f, 5.0f, 10.0f, 10.0f);
    // Even-odd filling leaves the inner 10 x 10 square empty, giving a frame 5 wide.
    p.setUsingNonZeroWinding (false);
    set (37, p, text, transparent, 1.0f);

    // 38, 39: list rows: a dot and a line each.
    p.clear();
    for (const float y : { 0.0f, 10.0f, 20.0f })
    {
        addLine (p, 0.0f, y, 1.0f, y, 2.0f);
        addLine (p, 10.0f, y, 25.0f, y, 2.0f);
    }
    // One path with two colourings. The stroke, in the same colour as the fill, thickens each
    // segment by the 4-unit stroke.
    set (38, p, Fixed::grey, Fixed::grey, 4.0f);
    set (39, p, Fixed::gold, Fixed::gold, 4.0f);

    // 40: menu lines.
    p.clear();
    for (const float y : { 0.0f, 10.0f, 20.0f })
        addLine (p, 0.0f, y, 25.0f, y, 4.0f);
    set (40, p, Fixed::lightBlue, transparent, 1.5f);

    // 41: stacked pages.
    p.clear();
    // A front page plus two L-shaped edges, offset by 5 and 10, for the pages behind; the bounds
    // run 0 to 30 across and down.
    p.addRectangle (0.0f, 10.0f, 20.0f, 20.0f);
    addLine (p, 5.0f, 5.0f, 25.0f, 5.0f, 1.0f);
    addLine (p, 25.0f, 5.0f, 25.0f, 25.0f, 1.0f);
    addLine (p, 10.0f, 0.0f, 30.0f, 0.0f, 1.0f);
    addLine (p, 30.0f, 0.0f, 30.0f, 20.0f, 1.0f);
    set (41, p, transparent, text, 1.0f);

    // 42: shopping cart.
    p = polyline ({ { 0.0f, 2.0f }, { 4.0f, 2.0f }, { 7.0f, 13.0f }, { 17.0f, 13.0f }, { 19.0f, 5.0f }, { 5.0f, 5.0f } });
    p.addEllipse (6.0f, 15.0f, 4.0f, 4.0f);
    p.addEllipse (14.0f, 15.0f, 4.0f, 4.0f);
    pinBox (p);
    set (42, p, transparent, Fixed::gold, 1.5f);

    // 43: a person with a plus.
    p.clear();
    p.addEllipse (3.0f, 1.0f, 7.0f, 7.0f);
    // The upper half of a 13 x 16 ellipse, from 9 o'clock over the top to 3 o'clock, with no inner
    // hole, forms the shoulders.
    p.addPieSegment (0.0f, 10.0f, 13.0f, 16.0f, -0.5f * pi, 0.5f * pi, 0.0f);
    addLine (p, 14.0f, 8.0f, 20.0f, 8.0f, 2.0f);
    addLine (p, 17.0f, 5.0f, 17.0f, 11.0f, 2.0f);
    pinBox (p);
    set (43, p, text, transparent, 0.0f);

    // 44: price tag.
    p = polyline ({ { 0.0f, 10.0f }, { 9.0f, 1.0f }, { 19.0f, 1.0f }, { 19.0f, 11.0f }, { 10.0f, 20.0f } }, true);
    p.addEllipse (13.0f, 4.0f, 3.0f, 3.0f);
    // Even-odd filling makes the small ellipse a hole in the tag.
    p.setUsingNonZeroWinding (false);
    set (44, p, Fixed::goldenrod, transparent, 0.0f);

    // 45: clock.
    p = strokedArc (10.0f, 10.0f, 9.0f, 0.0f, 2.0f * pi, 1.5f);
    // The hands start at the centre: one runs 6 units up to 12 o'clock, the other down-right to
    // (14, 12).
    addLine (p, 10.0f, 10.0f, 10.0f, 4.0f, 1.5f);
    addLine (p, 10.0f, 10.0f, 14.0f, 12.0f, 1.5f);
    pinBox (p);
    set (45, p, text, transparent, 0.0f);

    // 46: calendar.
    p.clear();
    p.addRectangle (1.0f, 3.0f, 18.0f, 17.0f);
    addLine (p, 1.0f, 7.0f, 19.0f, 7.0f, 1.0f);
    addLine (p, 6.0f, 0.0f, 6.0f, 5.0f, 1.0f);
    addLine (p, 14.0f, 0.0f, 14.0f, 5.0f, 1.0f);
    set (46, p, transparent, text, 1.2f);

    // 47: envelope.
    p.clear();
    p.addRectangle (0.0f, 3.0f, 20.0f, 14.0f);
    p.addPath (polyline ({ { 0.0f, 3.0f }, { 10.0f, 11.0f }, { 20.0f, 3.0f } }));
    set (47, p, transparent, text, 1.2f);

    // 48: house outline.
    p = polyline ({ { 10.0f, 0.0f }, { 4.0f, 6.0f }, { 5.0f, 6.0f }, { 5.0f, 15.0f }, { 15.0f, 15.0f }, { 15.0f, 6.0f }, { 16.0f, 6.0f } }, true);
    set (48, p, transparent, text, 1.5f);

    // 49: globe.
    p.clear();
    p.addEllipse (1.0f, 1.0f, 18.0f, 18.0f);
    // The narrower ellipse gives the meridian; the equator is an open line that the stroke draws.
    p.addEllipse (6.0f, 1.0f, 8.0f, 18.0f);
    p.startNewSubPath (1.0f, 10.0f);
    p.lineTo (19.0f, 10.0f);
    set (49, p, transparent, text, 1.2f);

    // 50: upload: an arrow out of a tray.
    p.clear();
    // Same as 18, but the arrow points up from y 14 to 0.
    p.addArrow ({ 10.0f, 14.0f, 10.0f, 0.0f }, 3.0f, 10.0f, 7.0f);
    p.addPath (polyline ({ { 1.0f, 12.0f }, { 1.0f, 19.0f }, { 19.0f, 19.0f }, { 19.0f, 12.0f } }));
    pinBox (p);
    set (50, p, text, text, 1.5f);

    // 51: three keys with black-key marks.
    p.clear();
    p.addRectangle (0.0f, 0.0f, 8.0f, 15.0f);
    p.addRectangle (8.0f, 0.0f, 8.0f, 15.0f);
    p.addRectangle (16.0f, 0.0f, 8.0f, 15.0f);
    addLine (p, 8.0f, 0.0f, 8.0f, 6.0f, 4.0f);
    addLine (p, 16.0f, 0.0f, 16.0f, 6.0f, 4.0f);
    set (51, p, Fixed::white, Fixed::grey, 1.0f);

    // 52: MIDI socket: a ring with five pins.
    p = strokedArc (10.0f, 10.0f, 9.0f, 0.0f, 2.0f * pi, 1.5f);
    for (int i = 0; i < 5; ++i)
    {
        // a = pi * (i * 0.25 - 1), so the pins step 45 degrees over half a turn: i = 0 gives a =
        // -pi and a pin centred at (10, 15.5), i = 2 a pin at (4.5, 10), and i = 4 a pin at (10,
        // 4.5).
        const float a = pi * (-0.5f + (float) i * 0.25f) - 0.5f * pi;
        // Subtracting 1.2, half the 2.4 size, centres each pin on its point at radius 5.5.
        p.addEllipse (10.0f + 5.5f * std::sin (a) - 1.2f, 10.0f - 5.5f * std::cos (a) - 1.2f, 2.4f, 2.4f);
    }
    pinBox (p);
    set (52, p, text, transparent, 0.0f);

    // 53: grid.
    p.clear();
    p.addRoundedRectangle (0.0f, 0.0f, 15.0f, 15.0f, 2.0f);
    for (const float k : { 5.0f, 10.0f })
    {
        // Thin lines at 5 and 10 split the 15-unit box into a 3 x 3 grid.
        addLine (p, k, 2.0f, k, 13.0f, 0.5f);
        addLine (p, 2.0f, k, 13.0f, k, 0.5f);
    }
    set (53, p, transparent, text, 1.0f);

    // 54: plus sign.
    p.clear();
    addLine (p, 10.0f, 5.0f, 10.0f, 15.0f, 2.0f);
    addLine (p, 5.0f, 10.0f, 15.0f, 10.0f, 2.0f);
    pinBox (p);
    // The stroke has zero width and zero alpha, so only the accent fill shows.
    set (54, p, accent, accent.withAlpha (0.0f), 0.0f);

    // 55: minus sign.
    p.clear();
    addLine (p, 5.0f, 10.0f, 15.0f, 10.0f, 2.0f);
    pinBox (p);
    set (55, p, accent, accent.withAlpha (0.0f), 0.0f);

    // 56: tick cut out of a disc.
    p.clear();
    p.addEllipse (0.0f, 0.0f, 20.0f, 20.0f);
    addLine (p, 5.0f, 10.0f, 9.0f, 14.0f, 2.0f);
    addLine (p, 9.0f, 14.0f, 15.0f, 6.0f, 2.0f);
    // Under even-odd filling, the tick's quads cover the disc a second time where they overlap it,
    // so the tick is cut out.
    p.setUsingNonZeroWinding (false);
    set (56, p, Fixed::lightGreen, Fixed::darkGreen, 1.5f);

    // 57: cross in a disc.
    p.clear();
    p.addEllipse (0.0f, 0.0f, 20.0f, 20.0f);
    addLine (p, 6.0f, 6.0f, 14.0f, 14.0f, 2.0f);
    addLine (p, 6.0f, 14.0f, 14.0f, 6.0f, 2.0f);
    p.setUsingNonZeroWinding (false);
    set (57, p, Fixed::red, Fixed::red.withAlpha (0.3f), 1.0f);

    // 58: padlock.
    p.clear();
    p.addRectangle (0.0f, 12.0f, 20.0f, 20.0f);
    // The shackle is added as its own open sub-path over the body, from 9 o'clock over the top to
    // 3 o'clock.
    p.addCentredArc (10.0f, 8.0f, 8.0f, 8.0f, 0.0f, -0.5f * pi, 0.5f * pi, true);
    set (58, p, Fixed::goldenrod, Fixed::darkGoldenrod, 2.0f);

    // 59: "$" as glyph outlines of the regular face.
    p.clear();
    {
        juce::GlyphArrangement glyphs;
        // The text starts at x 0 with its baseline at y 0, so most of the glyph lies above y 0;
        // the face comes from typefaces, and the outline is rebuilt with the icons.
        glyphs.addLineOfText (juce::Font (typefaces->regular).withHeight (25.0f), "$", 0.0f, 0.0f);
        glyphs.createPath (p);
    }
    set (59, p, Fixed::green, Fixed::green, 1.0f);

    // 60: tick.
    p.clear();
    addLine (p, 0.0f, 5.0f, 5.0f, 10.0f, 2.0f);
    addLine (p, 5.0f, 10.0f, 10.0f, 0.0f, 2.0f);
    set (60, p, Fixed::green, Fixed::green, 1.0f);

    // 61: browse: four tiles.
    p.clear();
    // Tiles at 1 and 11 with size 8 leave 2-unit gaps and 1-unit margins.
    for (const float x : { 1.0f, 11.0f })
        for (const float y : { 1.0f, 11.0f })
            p.addRoundedRectangle (x, y, 8.0f, 8.0f, 1.5f);
    pinBox (p);
    set (61, p, text, transparent, 0.0f);

    // 62: zoom out.
    set (62, magnifier (false, true), text, transparent, 0.0f);

    // 63: camera.
    p = polyline ({ { 0.0f, 30.0f }, { 50.0f, 30.0f }, { 50.0f, 0.0f }, { 40.0f, 0.0f }, { 35.0f, -10.0f }, { 15.0f, -10.0f }, { 10.0f, 0.0f }, { 0.0f, 0.0f } }, true);
    p.addEllipse (15.0f, 5.0f, 20.0f, 20.0f);
    set (63, p, transparent, Fixed::lightGrey.withAlpha (0.6f), 3.0f);

    // 64: cloud.
    p.clear();
    p.startNewSubPath (5.0f, 20.0f);
    // addCentredArc joins each arc to the current point with a line here. This gives three bumps
    // over a flat base, which closeSubPath draws back to (5, 20).
    p.addCentredArc (3.5f, 15.5f, 3.5f, 4.5f, 0.0f, pi, 2.0f * pi);
    p.addCentredArc (12.0f, 9.5f, 5.0f, 4.5f, 0.0f, 1.5f * pi, 2.5f * pi);
    p.addCentredArc (20.5f, 15.0f, 3.5f, 5.0f, 0.0f, 0.0f, pi);
    p.closeSubPath();
    set (64, p, Fixed::skyBlue, Fixed::blue.withAlpha (0.5f), 1.0f);

    // 65: music note.
    p.clear();
    p.addEllipse (2.0f, 13.0f, 8.0f, 6.0f);
    addLine (p, 9.25f, 16.0f, 9.25f, 1.0f, 1.5f);
    // The flag is a closed quad hanging from the top of the stem.
    p.addPath (polyline ({ { 9.25f, 1.0f }, { 18.0f, 4.0f }, { 18.0f, 8.0f }, { 9.25f, 5.0f } }, true));
    pinBox (p);
    set (65, p, text, transparent, 0.0f);

    // 66: head and shoulders.
    p.clear();
    p.addEllipse (3.0f, 1.0f, 6.0f, 7.0f);
    // The upper half of an ellipse from 9 o'clock to 3 o'clock; closeSubPath draws the base line
    // at y 16.
    p.addCentredArc (5.0f, 16.0f, 5.0f, 6.0f, 0.0f, -0.5f * pi, 0.5f * pi, true);
    p.closeSubPath();
    set (66, p, text, transparent, 0.0f);

    // 67: sample: vertical bars of a waveform.
    p.clear();
    {
        const float heights[] = { 4.0f, 10.0f, 16.0f, 8.0f, 18.0f, 12.0f, 6.0f, 14.0f, 3.0f };
        float x = 1.0f;
        for (const float h : heights)
        {
            // Each bar is centred on y 10. With nine bars 2.25 apart starting at x 1, the last
            // sits at x 19, and the tallest bar, 18 high, spans y 1 to 19.
            addLine (p, x, 10.0f - h * 0.5f, x, 10.0f + h * 0.5f, 1.2f);
            x += 2.25f;
        }
    }
    pinBox (p);
    set (67, p, text, transparent, 0.0f);

    // 68: faders.
    p.clear();
    for (const float x : { 5.0f, 12.0f, 19.0f, 26.0f })
        addLine (p, x, 0.0f, x, 15.0f, 1.0f);
    // The knobs are 4 units wide and 4 thick, each centred on its track at a different height.
    addLine (p, 3.0f, 5.0f, 7.0f, 5.0f, 4.0f);
    addLine (p, 10.0f, 13.0f, 14.0f, 13.0f, 4.0f);
    addLine (p, 17.0f, 8.0f, 21.0f, 8.0f, 4.0f);
    addLine (p, 24.0f, 10.0f, 28.0f, 10.0f, 4.0f);
    set (68, p, text, transparent, 0.0f);

    // 69: noise: new random values at every rebuild, in a 200 x 100 frame.
    p.clear();
    // The frame spans x 0 to 200 and y -100 to 100, the range the random points fall in.
    p.addRoundedRectangle (0.0f, -100.0f, 200.0f, 200.0f, 0.0f);
    {
        Path wave;
        // nextFloat gives values from 0 to just below 1, so each y lies in [-100, 100).
        // noiseRandom is a member, so its sequence continues across rebuilds.
        wave.startNewSubPath (0.0f, noiseRandom.nextFloat() * 200.0f - 100.0f);
        for (int i = 1; i < 40; ++i)
            wave.lineTo ((float) i * 5.0f, noiseRandom.nextFloat() * 200.0f - 100.0f);
        // The wave ends at (205, 0), 5 units beyond the last random point at x 195.
        wave.lineTo (205.0f, 0.0f);
        p.addPath (wave);
    }
    set (69, p, transparent, text, 4.0f);

    // 70: sine.
    p.clear();
    p.startNewSubPath (0.0f, 0.0f);
    for (int i = 1; i < 20; ++i)
        p.lineTo ((float) i, 10.0f * std::sin ((float) i * 2.2f * pi / 20.0f));
    set (70, p, Fixed::white, transparent, 1.0f);

    // 71: colour square.
    p.clear();
    p.addRectangle (0.0f, 0.0f, 10.0f, 10.0f);
    {
        // A linear gradient, red at the origin to blue at (10, 10), used for both the fill and the
        // stroke.
        const juce::ColourGradient gradient (Fixed::red, 0.0f, 0.0f, Fixed::blue, 10.0f, 10.0f, false);
        set (71, p, gradient, gradient, 2.0f);
    }

    // 72: gear.
    p.clear();
    for (int i = 0; i < 10; ++i)
    {
        // Ten 36-degree arcs alternate between radius 10 (teeth) and radius 7 (gaps). Only the
        // first arc starts a sub-path, so each later arc is joined by a straight radial step; for
        // example, i = 1 runs at radius 7 from 0.2 * pi to 0.4 * pi.
        const float r = (i % 2 == 0) ? 10.0f : 7.0f;
        const float a0 = (float) i * 2.0f * pi / 10.0f;
        p.addCentredArc (10.0f, 10.0f, r, r, 0.0f, a0, a0 + 2.0f * pi / 10.0f, i == 0);
    }
    p.closeSubPath();
    p.addEllipse (7.5f, 7.5f, 5.0f, 5.0f);
    // Even-odd filling makes the central disc a hole.
    p.setUsingNonZeroWinding (false);
    set (72, p, Fixed::grey, Fixed::grey.withAlpha (0.6f), 1.2f);

    // 73: square wave.
    p = polyline ({ { 0.0f, 10.0f }, { 0.0f, 2.0f }, { 10.0f, 2.0f }, { 10.0f, 18.0f }, { 20.0f, 18.0f }, { 20.0f, 10.0f } });
    set (73, p, transparent, text, 1.5f);

    // 74: level bars.
    p.clear();
    {
        const float tops[] = { 5.0f, 2.0f, 3.0f, 6.0f };
        for (int i = 0; i < 4; ++i)
            addLine (p, (float) i * 2.0f, 10.0f, (float) i * 2.0f, tops[i], 1.0f);
    }
    set (74, p, midtoneNow, transparent, 0.0f);

    // 75: saw wave.
    p = polyline ({ { 0.0f, 18.0f }, { 10.0f, 2.0f }, { 10.0f, 18.0f }, { 20.0f, 2.0f }, { 20.0f, 18.0f } });
    set (75, p, transparent, text, 1.5f);

    // 76 ... 82: filter responses: low-pass, high-pass, band-pass, band-stop, low shelf,
    // high shelf, band shelf.
    set (76, response ({ 8.0f, 8.0f, 6.0f, 18.0f, 20.0f }, false), transparent, text, 1.5f);
    set (77, response ({ 8.0f, 8.0f, 6.0f, 18.0f, 20.0f }, true), transparent, text, 1.5f);
    set (78, response ({ 19.0f, 14.0f, 3.0f, 14.0f, 19.0f }, false), transparent, text, 1.5f);
    set (79, response ({ 5.0f, 5.0f, 18.0f, 5.0f, 5.0f }, false), transparent, text, 1.5f);
    set (80, response ({ 4.0f, 4.0f, 14.0f, 14.0f, 14.0f }, false), transparent, text, 1.5f);
    set (81, response ({ 4.0f, 4.0f, 14.0f, 14.0f, 14.0f }, true), transparent, text, 1.5f);
    // Six values give a step of 6, placing the points at x 0, 6, 12, 18, 24 and 30.
    set (82, response ({ 14.0f, 14.0f, 4.0f, 4.0f, 14.0f, 14.0f }, false), transparent, text, 1.5f);

}
