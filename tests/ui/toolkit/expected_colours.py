#!/usr/bin/env python3
"""Works out the expected colours of the look-and-feel tests independently of the program.

It follows the framework's 8-bit HSB model step by step (single-precision arithmetic, the
framework's round-half-even conversions, its premultiplied blending), not the program's code.
Run it and paste its output into StyleSheetTest.cpp / WidgetDrawingTest.cpp when a case changes.
"""
import math
import struct


def f32(x):
    return struct.unpack('f', struct.pack('f', x))[0]


def round_to_int(x):
    return int(round(x))  # half to even, like the framework's magic-number rounding


class C:
    def __init__(self, argb):
        self.argb = argb & 0xffffffff

    a = property(lambda s: (s.argb >> 24) & 255)
    r = property(lambda s: (s.argb >> 16) & 255)
    g = property(lambda s: (s.argb >> 8) & 255)
    b = property(lambda s: s.argb & 255)

    @staticmethod
    def rgba(r, g, b, a):
        return C((a << 24) | (r << 16) | (g << 8) | b)

    def hsb(self):
        r, g, b = self.r, self.g, self.b
        hi, lo = max(r, g, b), min(r, g, b)
        h = s = v = 0.0
        if hi > 0:
            s = f32(float(hi - lo) / float(hi))
            if s > 0.0:
                h = self.hue()
            v = f32(hi / 255.0)
        return h, s, v

    def hue(self):
        r, g, b = self.r, self.g, self.b
        hi, lo = max(r, g, b), min(r, g, b)
        hue = 0.0
        if hi > 0 and hi != lo:
            inv = f32(1.0 / float(hi - lo))
            red, green, blue = f32((hi - r) * inv), f32((hi - g) * inv), f32((hi - b) * inv)
            if r == hi:
                hue = f32(blue - green)
            elif g == hi:
                hue = f32(f32(2.0 + red) - blue)
            else:
                hue = f32(f32(4.0 + green) - red)
            hue = f32(hue * f32(1.0 / 6.0))
            if hue < 0.0:
                hue = f32(hue + 1.0)
        return hue

    @staticmethod
    def from_hsb(h, s, v, alpha):
        v = min(max(f32(v * 255.0), 0.0), 255.0)
        iv = round_to_int(v) & 255
        if s <= 0:
            return C.rgba(iv, iv, iv, alpha)
        s = min(1.0, s)
        h = f32(f32(f32(h - math.floor(h)) * 360.0) / 60.0)
        f = f32(h - math.floor(h))
        x = round_to_int(f32(v * f32(1.0 - s))) & 255
        up = round_to_int(f32(v * f32(1.0 - f32(s * f32(1.0 - f))))) & 255
        down = round_to_int(f32(v * f32(1.0 - f32(s * f)))) & 255
        if h < 1.0: return C.rgba(iv, up, x, alpha)
        if h < 2.0: return C.rgba(down, iv, x, alpha)
        if h < 3.0: return C.rgba(x, iv, up, alpha)
        if h < 4.0: return C.rgba(x, down, iv, alpha)
        if h < 5.0: return C.rgba(up, x, iv, alpha)
        return C.rgba(iv, x, down, alpha)

    def with_brightness(self, v):
        h, s, _ = self.hsb()
        return C.from_hsb(h, s, f32(v), self.a)

    def with_saturation(self, s):
        h, _, v = self.hsb()
        return C.from_hsb(h, f32(s), v, self.a)

    def with_rotated_hue(self, k):
        h, s, v = self.hsb()
        return C.from_hsb(f32(h + f32(k)), s, v, self.a)

    def times_brightness(self, k):  # brightness * k, limited to 0 ... 1
        h, s, v = self.hsb()
        return C.from_hsb(h, s, min(max(f32(v * f32(k)), 0.0), 1.0), self.a)

    def with_alpha(self, a):
        return C((self.argb & 0x00ffffff) | (a << 24))

    def with_float_alpha(self, a):
        a = f32(a)
        byte = 0 if a <= 0 else (255 if a >= 1 else round_to_int(f32(a * 255.0)))
        return self.with_alpha(byte)

    def premultiplied(self):
        a, r, g, b = self.a, self.r, self.g, self.b
        if a < 255:
            r, g, b = ((0, 0, 0) if a == 0 else tuple((c * a + 0x7f) >> 8 for c in (r, g, b)))
        return C.rgba(r, g, b, a)

    def unpremultiplied(self):
        a, r, g, b = self.a, self.r, self.g, self.b
        if a < 255:
            r, g, b = ((0, 0, 0) if a == 0 else tuple(min(255, (c * 255) // a) for c in (r, g, b)))
        return C.rgba(r, g, b, a)

    def interpolated_with(self, other, p):
        p = f32(p)
        if p <= 0: return self
        if p >= 1: return other
        d, s = self.premultiplied().argb, other.premultiplied().argb
        amount = round_to_int(f32(p * 255.0))
        m = 0xffffffff
        de, se = d & 0x00ff00ff, s & 0x00ff00ff
        de = (de + (((((se - de) & m) * amount) & m) >> 8)) & m & 0x00ff00ff
        do, so = (d >> 8) & 0x00ff00ff, (s >> 8) & 0x00ff00ff
        do = (do + (((((so - do) & m) * amount) & m) >> 8)) & m & 0x00ff00ff
        return C((do << 8) | de).unpremultiplied()

    def darker(self):
        k = f32(1.0 / f32(1.4))
        return C.rgba(int(f32(k * self.r)), int(f32(k * self.g)), int(f32(k * self.b)), self.a)

    def brighter(self):
        k = f32(1.0 / f32(1.4))
        return C.rgba(*(int(f32(255.0 - f32(k * (255 - c)))) for c in (self.r, self.g, self.b)), self.a)


def clamp(lo, hi, x):
    return min(max(x, lo), hi)


def scheme(seed_argb, sat, contrast):
    """Own ids 10000 ... 10034 and the palette, as setColourScheme derives them."""
    seed = C(seed_argb)
    sat, contrast = f32(sat), f32(contrast)
    _, _, seed_v = seed.hsb()
    light = seed_v >= 0.5
    B = clamp(f32(0.1), f32(0.7), seed_v)
    S = clamp(f32(0.05), f32(0.25), sat)
    L = min(f32(f32(0.25) - f32(f32(0.2) * B)), S)
    base = seed.with_saturation(L)
    shade = base.with_brightness(min(f32(base.hsb()[2] * f32(1.1 if light else 0.25)), 1.0))
    panel = seed.with_brightness(f32(B + f32(0.1))).with_saturation(L)
    midtone = seed.with_brightness(f32(B + f32(0.3))).with_saturation(L)
    V = clamp(0.0, 0.5, f32(B - f32(0.66))) if light else clamp(f32(0.7), 1.0, f32(B + f32(0.7)))
    T = seed.with_brightness(V)
    panelContrast = T.with_saturation(min(f32(f32(f32(1.1) * L) * T.hsb()[1]), 1.0))
    text = T.with_saturation(f32(0.05) if light else f32(0.07))
    A = clamp(0.0, 1.0, f32(L + contrast))
    accent = midtone.with_rotated_hue(0.5).with_saturation(A).with_brightness(0.5).interpolated_with(C(0xffffd700), 0.5)
    ids = {
        10000: base, 10001: panel, 10020: midtone, 10002: panelContrast, 10005: accent, 10006: text,
        10007: text.with_brightness(0.75), 10008: text.with_alpha(0xCC),
        10009: text.interpolated_with(accent, 0.5), 10010: text.interpolated_with(accent, 0.75),
        10033: C(0xffffffff), 10023: C(0xffaaaaee).interpolated_with(text, 0.3), 10034: shade,
        10024: C(0xffff0000), 10030: C(0xffff4500), 10025: C(0xff008000), 10026: C(0xff0000ff),
        10027: C(0xff808080), 10028: C(0xffffff00), 10029: C(0xffadd8e6),
        10021: seed.with_saturation(S), 10022: seed, 10017: panel.darker(),
    }
    av = accent.hsb()[2]
    if light:
        ids[10031] = accent.with_brightness(min(f32(av * f32(1.5)), 1.0)).with_saturation(0.2)
    else:
        ids[10031] = accent.with_brightness(min(f32(av * f32(0.33)), 1.0)).with_saturation(0.6)
    ids[10032] = accent.interpolated_with(C(0xff000000 if light else 0xffffffff), 0.55)
    palette = dict(base=base, shade=shade, panel=panel, midtone=midtone, panelContrast=panelContrast,
                   accent=accent, text=text)
    return ids, palette


def framework(ids, p):
    """A dozen of the framework ids applyStandardColours sets (names as in the test)."""
    cur = ids
    return [
        ('juce::ResizableWindow::backgroundColourId', p['midtone']),
        ('juce::TextEditor::highlightColourId', p['text'].with_alpha(0x66)),
        ('juce::TreeView::oddItemsColourId', p['panel'].with_rotated_hue(0.02)),
        ('juce::TreeView::evenItemsColourId', p['panel'].with_rotated_hue(-0.02)),
        ('juce::DirectoryContentsDisplayComponent::textColourId', p['text'].with_brightness(0.8)),
        ('juce::ComboBox::textColourId', cur[10006].with_brightness(0.8)),
        ('juce::ComboBox::arrowColourId', cur[10020]),
        ('juce::TabbedButtonBar::frontOutlineColourId', p['panel'].times_brightness(1.3)),
        ('juce::PopupMenu::headerTextColourId', p['text'].brighter()),
        ('juce::PopupMenu::highlightedBackgroundColourId', p['panelContrast'].with_alpha(0x80)),
        ('juce::Slider::thumbColourId', cur[10000].with_brightness(0.8)),
        ('juce::Slider::rotarySliderFillColourId', p['panel'].brighter()),
        ('juce::Slider::textBoxTextColourId', cur[10006].darker().with_alpha(0xD9)),
        ('juce::Slider::textBoxOutlineColourId', cur[10020].darker().with_alpha(0xD9)),
        ('juce::HyperlinkButton::textColourId', cur[10023]),
        ('juce::ScrollBar::trackColourId', C(0)),
    ]


def shift(c, hue_shift):  # a colour-shifting view's default factors
    h = c.with_rotated_hue(f32(hue_shift))
    _, s, _ = h.hsb()
    h = h.with_saturation(min(f32(s * f32(1.01)), 1.0))
    return h.times_brightness(0.95)


def hexs(c):
    return '0x%08x' % c.argb


ROWS = [
    (0xff000000, 1.0, 0.0),   # black seed
    (0xff408080, 1.0, 0.0),   # largest channel 128: light
    (0xff407f7f, 0.01, -1.0),  # largest channel 127: dark; sat below range, grey accent
    (0xffc04020, 2.0, 1.0),   # sat above range, full accent saturation
]

if __name__ == '__main__':
    print('// Scheme rows: seed, sat, contrast, own ids 10000 ... 10034, framework ids.')
    for seed, sat, contrast in ROWS:
        ids, p = scheme(seed, sat, contrast)
        own = ', '.join(hexs(ids.get(i, C(0xff000000))) for i in range(10000, 10035))
        fw = ', '.join(hexs(c) for _, c in framework(ids, p))
        print('{ 0x%08x, %gf, %gf, { %s }, { %s } },' % (seed, sat, contrast, own, fw))
    print('// Framework ids in order:', ', '.join(n for n, _ in framework(*scheme(0xff000000, 1, 0))))

    ids, p = scheme(0xff000000, 1.0, 0.0)
    print('\n// Black scheme, drawing cases')
    # Control body F: K = TextButton::buttonColourId = midtone at alpha 0x54; enabled, at (0, 0).
    k = p['midtone'].with_alpha(0x54)
    _, ks, kv = k.hsb()
    for lit in (False, True):
        b = f32(f32(clamp(0.0, 0.5, kv) + f32(0.0)) + f32(0.2))
        s = clamp(0.0, f32(0.3), ks)
        a = clamp(0.0, f32(0.6), f32(k.a / 255.0))
        if lit:
            b, s = f32(b + f32(0.2)), f32(s + f32(0.4))
        else:
            b, a = f32(b * f32(0.75)), f32(a * f32(0.5))
        b, s = clamp(0.0, 1.0, b), clamp(0.0, f32(0.7), s)
        F = k.with_brightness(b).with_saturation(s).with_float_alpha(a).with_rotated_hue(0.0)
        edge = F.times_brightness(0.7)
        t = math.hypot(2.0, 2.0) / math.hypot(60.0, 30.0)  # pixel (2, 2) of a 60 x 30 radial fill
        pf, pe = F.premultiplied(), edge.premultiplied()
        mix = C.rgba(*(round(getattr(pf, ch) + t * (getattr(pe, ch) - getattr(pf, ch))) for ch in 'rgb'),
                     round(pf.a + t * (pe.a - pf.a)))
        print('control body', 'lit' if lit else 'unlit', 'F', hexs(F), 'premultiplied at (2, 2)', hexs(mix))
    print('view panel shifted at the display centre', hexs(shift(ids[10001], 0.02)))
    m = ids[10020]
    print('bevel edges: top 0.2', hexs(m.times_brightness(f32(0.6) - f32(0.4))), 'bottom 1.0', hexs(m.times_brightness(1.0)),
          'at the top centre 0.6', hexs(m.times_brightness(0.6)))
    c1 = ids[10020].with_rotated_hue(0.2).times_brightness(0.8)
    print('popup c1 before its first tick', hexs(c1))
