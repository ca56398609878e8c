/*
 * Scans SVG path data and turns it into shape segments or Bézier outlines. BuildSvgPath alternates
 * ReadSvgCommand and ReadSvgNumbers over one shared cursor, carrying the current point, the
 * figure's start and the last control point from command to command. In draw mode it appends a
 * shape and stores absolute segments on it; in collect mode it fills a local path that joins the
 * reader's working path at the end. BuildSvgOutline replays stored segments, and both routes draw
 * arcs through AddSvgArc. Malformed data ends the path at that point and keeps what came before.
 */
#include "image/svg/SvgPathData.h"

#include <cmath>
#include <cstring>
#include <string>

#include "base/text/NumberParse.h"
#include "image/svg/SvgMatrix.h"
#include "image/svg/SvgReader.h"

namespace {

constexpr float kEpsilon = 1.1920929e-7f;
constexpr double kPi = 3.14159265358979323846;

bool IsSeparator(char16_t c) { return c == u' ' || c == u',' || c == u'\t' || c == u'\n' || c == u'\r'; }
bool IsNumberChar(char16_t c) { return (c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'.' || c == u'E' || c == u'e'; }
// F and P count as commands here, so the scanner consumes them; BuildSvgPath then ends the data in
// its default case.
bool IsCommand(char16_t c) { return c && std::char_traits<char16_t>::find(u"MmZzLlHhVvCcSsQqTtAaFfPp", 24, c); }
bool Flag(float v) { return std::fabs(v - 1.0f) <= kEpsilon; }

}  // namespace

char16_t ReadSvgCommand(const char16_t** cursor, char16_t previous) {
  const char16_t* p = *cursor;
  while (*p && IsSeparator(*p)) ++p;
  if (!*p) {
    *cursor = p;
    return 0;
  }
  if (IsCommand(*p)) {
    char16_t c = *p++;
    while (*p && IsSeparator(*p)) ++p;
    *cursor = p;
    return c;
  }
  *cursor = p;
  // Further pairs after a move are lines: "M0 0 10 10" gives a move to (0, 0) and then an L to
  // (10, 10), with nothing consumed for the implied letter.
  if (previous == u'M') return u'L';
  if (previous == u'm') return u'l';
  // With no command yet, previous is 0, so data that starts with a number reads as the end.
  return previous;
}

// The cursor moves on after each number read. On failure it stands at the offending character, and
// the values read before it stay written.
bool ReadSvgNumbers(const char16_t** cursor, float* values, int count) {
  for (int i = 0; i < count; ++i) {
    const char16_t* p = *cursor;
    if (!p) return false;
    while (*p && IsSeparator(*p)) ++p;
    if (!*p || !IsNumberChar(*p)) {
      *cursor = p;
      return false;
    }
    char16_t number[260];
    int n = 0;
    bool dot = false;
    // The first character can trigger neither break below, so each number consumes at least one
    // character and the scan always advances.
    for (; *p && IsNumberChar(*p); ++p) {
      // A sign starts a new number unless it follows an exponent letter: "10-5" reads as 10 and
      // -5, while "1e-5" stays one number.
      if ((*p == u'+' || *p == u'-') && n > 0 && number[n - 1] != u'e' && number[n - 1] != u'E') break;
      if (*p == u'.') {
        // A second dot starts a new number: "0.5.5" reads as 0.5 and 0.5.
        if (dot) break;
        dot = true;
      }
      // Characters past 259 are consumed but not stored, which leaves room for the terminator.
      if (n < 259) number[n++] = *p;
    }
    number[n] = 0;
    double v = 0;
    ParseDoubleW(number, &v);
    values[i] = static_cast<float>(v);
    while (*p && IsSeparator(*p)) ++p;
    *cursor = p;
  }
  return true;
}

void AddRotatedArc(LGpPath* path, float x, float y, float width, float height, float start, float sweep,
                   float rotation) {
  // Brings a start such as -90 to 270; the sweep keeps its sign, which gives the direction, and is
  // held to one full turn.
  if (start < 0) start += 360;
  start = std::fmod(start, 360.0f);
  sweep = std::fmax(-360.0f, std::fmin(360.0f, sweep));
  rotation = std::fmax(-360.0f, std::fmin(360.0f, rotation));
  const double a = width / 2.0, b = height / 2.0, cx = x + a, cy = y + b;
  // Written as a negation so that NaN radii return here as well as zero and negative ones.
  if (!(a > 0) || !(b > 0)) return;
  const double phi = rotation * kPi / 180.0, cp = std::cos(phi), sp = std::sin(phi);
  auto point = [&](double eta) {
    double px = a * std::cos(eta), py = b * std::sin(eta);
    return LGpPointF{static_cast<float>(cx + px * cp - py * sp), static_cast<float>(cy + px * sp + py * cp)};
  };
  auto derivative = [&](double eta) {
    double dx = -a * std::sin(eta), dy = b * std::cos(eta);
    return LGpPointF{static_cast<float>(dx * cp - dy * sp), static_cast<float>(dx * sp + dy * cp)};
  };
  // The parametric angle of a polar angle on the ellipse.
  auto eta = [&](double theta) { return std::atan2(std::sin(theta) / b, std::cos(theta) / a); };
  // Pieces cover at most 45° apart from the small tolerance, which keeps rounding from adding one:
  // a sweep of 90 gives 2. A zero sweep still gives one piece, so the division below is defined.
  const int pieces = std::max(1, static_cast<int>(std::ceil(std::fabs(sweep) / 45.0 - 1e-6)));
  const double step = sweep / pieces;
  for (int i = 0; i < pieces; ++i) {
    double t0 = (start + step * i) * kPi / 180.0, t1 = (start + step * (i + 1)) * kPi / 180.0;
    // atan2 jumps at half a turn, so the end can come out below the start. On a circle, 180° to
    // 225° gives π and -3π/4; the loop below adds 2π to make it 5π/4.
    double e0 = eta(t0), e1 = eta(t1);
    // Keep the parametric sweep on the side of the polar one.
    while (sweep > 0 && e1 < e0) e1 += 2 * kPi;
    while (sweep < 0 && e1 > e0) e1 -= 2 * kPi;
    const double d = e1 - e0, t = std::tan(d / 2);
    // The handle length as a fraction of the derivative, which already carries the radii. For d =
    // π/4, t is about 0.414 and k about 0.265.
    const double k = std::sin(d) * (std::sqrt(4 + 3 * t * t) - 1) / 3;
    LGpPointF p0 = point(e0), p3 = point(e1), d0 = derivative(e0), d1 = derivative(e1);
    path->AddBezier(p0, {static_cast<float>(p0.x + k * d0.x), static_cast<float>(p0.y + k * d0.y)},
                    {static_cast<float>(p3.x - k * d1.x), static_cast<float>(p3.y - k * d1.y)}, p3);
  }
}

void AddSvgArc(LGpPath* path, float x0, float y0, float rx, float ry, float rotation, bool large, bool sweep,
               float x, float y) {
  // An arc that ends where it starts draws nothing; its chord would give no direction for a
  // centre.
  if (x0 == x && y0 == y) return;
  rx = std::fabs(rx);
  ry = std::fabs(ry);
  if (rx <= kEpsilon || ry <= kEpsilon) {
    path->AddLine(x0, y0, x, y);
    return;
  }
  // The centre form of the endpoint parameters.
  const double phi = rotation * kPi / 180.0, c = std::cos(phi), s = std::sin(phi);
  // Half the chord, turned by -phi into the ellipse's own axes, where the centre can be solved
  // without the rotation.
  const double dx = (x0 - x) / 2.0, dy = (y0 - y) / 2.0;
  const double x1 = c * dx + s * dy, y1 = -s * dx + c * dy;
  double a = rx, b = ry;
  const double lambda = (x1 * x1) / (a * a) + (y1 * y1) / (b * b);
  // Radii too short to span the chord grow until they just do. From (0, 0) to (20, 0) with radius
  // 5, lambda is 100 / 25 = 4, so both radii double to 10.
  if (lambda > 1) {
    a *= std::sqrt(lambda);
    b *= std::sqrt(lambda);
  }
  double num = a * a * b * b - a * a * y1 * y1 - b * b * x1 * x1;
  double den = a * a * y1 * y1 + b * b * x1 * x1;
  // The clamp catches a numerator that rounding took just below zero, as can happen after the
  // radii were scaled up; the centre is then the chord's midpoint.
  double k = den > 0 ? std::sqrt(std::fmax(0.0, num / den)) : 0;
  // Two ellipses pass through both ends, and the flags choose between them. From (0, 0) to (10,
  // 10) with radius 10, k is 1: large off and sweep on put the centre at (0, 10), equal flags at
  // (10, 0).
  if (large == sweep) k = -k;
  const double cx1 = k * a * y1 / b, cy1 = -k * b * x1 / a;
  const double cx = c * cx1 - s * cy1 + (x0 + x) / 2.0, cy = s * cx1 + c * cy1 + (y0 + y) / 2.0;
  auto angle = [](double ux, double uy, double vx, double vy) {
    return std::atan2(ux * vy - uy * vx, ux * vx + uy * vy);
  };
  const double theta = angle(1, 0, (x1 - cx1) / a, (y1 - cy1) / b);
  double delta = angle((x1 - cx1) / a, (y1 - cy1) / b, (-x1 - cx1) / a, (-y1 - cy1) / b);
  // atan2 gives the shorter way round. The sweep flag fixes the direction, so -90° with sweep set
  // becomes 270°.
  if (!sweep && delta > 0) delta -= 2 * kPi;
  if (sweep && delta < 0) delta += 2 * kPi;
  // Bézier pieces in the ellipse's own parameter, rotated into place.
  const int pieces = std::max(1, static_cast<int>(std::ceil(std::fabs(delta) / (kPi / 4) - 1e-9)));
  const double step = delta / pieces;
  auto point = [&](double t) {
    double px = a * std::cos(t), py = b * std::sin(t);
    return LGpPointF{static_cast<float>(cx + c * px - s * py), static_cast<float>(cy + s * px + c * py)};
  };
  auto derivative = [&](double t) {
    double px = -a * std::sin(t), py = b * std::cos(t);
    return LGpPointF{static_cast<float>(c * px - s * py), static_cast<float>(s * px + c * py)};
  };
  const double h = 4.0 / 3.0 * std::tan(step / 4);
  for (int i = 0; i < pieces; ++i) {
    double t0 = theta + step * i, t1 = t0 + step;
    // The outer ends are the caller's own points, not computed ones, so rounding leaves no gap to
    // the neighbouring segments.
    LGpPointF p0 = i == 0 ? LGpPointF{x0, y0} : point(t0), p3 = i == pieces - 1 ? LGpPointF{x, y} : point(t1);
    LGpPointF d0 = derivative(t0), d1 = derivative(t1);
    path->AddBezier(p0, {static_cast<float>(p0.x + h * d0.x), static_cast<float>(p0.y + h * d0.y)},
                    {static_cast<float>(p3.x - h * d1.x), static_cast<float>(p3.y - h * d1.y)}, p3);
  }
}

// Reads from the point in the record's x and y and leaves the end point there. ReadPath therefore
// zeroes them before each pass and puts its saved values back afterwards.
void BuildSvgPath(LSvgReader& reader, const char16_t* text) {
  if (!text) return;
  while (*text && *text <= 32) ++text;
  if (!*text) return;
  LSvgStyle& style = reader.Style();
  const bool collect = style.mode == 1;
  LGpPath local;
  LSvgShape* shape = nullptr;
  if (!collect) {
    auto made = std::make_unique<LSvgShape>();
    made->kind = kSvgPath;
    reader.InitShapeFromStyle(made.get());
    shape = made.get();
    reader.AppendShape(std::move(made));
    if (style.clipped) {
      // For a clipped element toAbs maps the points themselves, so the shape must not apply the
      // transform again. User-space gradients (units 0) get it through their own matrix instead.
      SetIdentityMatrix4(shape->transform);
      if (shape->units == 0) {
        for (LSvgPaint* p : {&shape->stroke, &shape->fill})
          if (p->kind == 2 || p->kind == 3) ComposeSvgMatrix(p->matrix, style.transform, p->matrix);
      }
    }
  }
  const float* m = style.transform;
  auto toAbs = [&](float& x, float& y, bool relative) {
    if (!style.clipped) return;
    float nx = x * m[0] + y * m[4], ny = x * m[1] + y * m[5];
    // A relative pair is an offset, so it takes the linear part of the transform but not the
    // translation.
    if (!relative) {
      nx += m[12];
      ny += m[13];
    }
    x = nx;
    y = ny;
  };
  auto append = [&](int type, std::initializer_list<float> values) {
    if (shape) shape->segments.push_back({type, std::vector<float>(values)});
  };
  float cx = style.x.value, cy = style.y.value;
  // Without a curve before it, the last control point equals the current point, so the reflection
  // used by S and T falls on the current point.
  float startX = cx, startY = cy, lastCx = cx, lastCy = cy;
  char16_t command = 0, previous = 0;
  bool first = true;
  const char16_t* cursor = text;
  while ((command = ReadSvgCommand(&cursor, previous)) != 0) {
    const bool rel = command >= u'a';
    const char16_t upper = rel ? static_cast<char16_t>(command - 32) : command;
    float v[7] = {};
    bool ok = true;
    switch (upper) {
      case u'M': {
        ok = ReadSvgNumbers(&cursor, v, 2);
        if (!ok) break;
        // A leading "m" is an absolute position and so takes the translation too; a later one is
        // an offset from the current point.
        toAbs(v[0], v[1], rel && !first);
        if (rel) {
          v[0] += cx;
          v[1] += cy;
        }
        cx = startX = lastCx = v[0];
        cy = startY = lastCy = v[1];
        if (collect) local.StartFigure();
        append(0, {cx, cy});
        reader.ExtendExtent(cx, cy);
        break;
      }
      case u'L':
      case u'H':
      case u'V': {
        float x = cx, y = cy;
        if (upper == u'L') {
          ok = ReadSvgNumbers(&cursor, v, 2);
          if (!ok) break;
          toAbs(v[0], v[1], rel);
          x = rel ? cx + v[0] : v[0];
          y = rel ? cy + v[1] : v[1];
        } else {
          ok = ReadSvgNumbers(&cursor, v, 1);
          if (!ok) break;
          float px = upper == u'H' ? v[0] : 0, py = upper == u'V' ? v[0] : 0;
          toAbs(px, py, rel);
          if (upper == u'H') x = rel ? cx + px : px;
          else y = rel ? cy + py : py;
        }
        if (collect) local.AddLine(cx, cy, x, y);
        append(2, {x, y});
        cx = lastCx = x;
        cy = lastCy = y;
        reader.ExtendExtent(x, y);
        break;
      }
      case u'C':
      case u'S':
      case u'Q':
      case u'T': {
        const int n = upper == u'C' ? 6 : upper == u'T' ? 2 : 4;
        ok = ReadSvgNumbers(&cursor, v, n);
        if (!ok) break;
        // All pairs of one relative command are offsets from the same current point, so cx and cy
        // may change only after the whole command is handled.
        for (int i = 0; i < n; i += 2) {
          toAbs(v[i], v[i + 1], rel);
          if (rel) {
            v[i] += cx;
            v[i + 1] += cy;
          }
        }
        // The reflection of the last control point about the current one.
        const float rxp = 2 * cx - lastCx, ryp = 2 * cy - lastCy;
        float c1x, c1y, c2x, c2y, ex, ey;
        if (upper == u'C' || upper == u'S') {
          if (upper == u'C') {
            c1x = v[0], c1y = v[1], c2x = v[2], c2y = v[3], ex = v[4], ey = v[5];
          } else {
            c1x = rxp, c1y = ryp, c2x = v[0], c2y = v[1], ex = v[2], ey = v[3];
          }
          append(4, {c1x, c1y, c2x, c2y, ex, ey});
          if (collect) local.AddBezier({cx, cy}, {c1x, c1y}, {c2x, c2y}, {ex, ey});
          lastCx = c2x;
          lastCy = c2y;
        } else {
          float qx, qy;
          if (upper == u'Q') {
            qx = v[0], qy = v[1], ex = v[2], ey = v[3];
          } else {
            qx = rxp, qy = ryp, ex = v[0], ey = v[1];
          }
          append(6, {qx, qy, ex, ey});
          // Raises the quadratic to a cubic, each control point two thirds of the way to q. With x
          // values 0, 3 and 6 the controls are 2 and 4.
          c1x = cx + (qx - cx) * 2 / 3, c1y = cy + (qy - cy) * 2 / 3;
          c2x = ex + (qx - ex) * 2 / 3, c2y = ey + (qy - ey) * 2 / 3;
          if (collect) local.AddBezier({cx, cy}, {c1x, c1y}, {c2x, c2y}, {ex, ey});
          // The quadratic's own control point is kept, not the raised one, since a following T
          // reflects it.
          lastCx = qx;
          lastCy = qy;
        }
        // A Bézier lies within the hull of its points, so taking in the controls covers the curve
        // without solving for its extremes.
        reader.ExtendExtent(c1x, c1y);
        reader.ExtendExtent(c2x, c2y);
        reader.ExtendExtent(ex, ey);
        cx = ex;
        cy = ey;
        break;
      }
      case u'A': {
        ok = ReadSvgNumbers(&cursor, v, 7);
        if (!ok) break;
        toAbs(v[5], v[6], rel);
        if (rel) {
          v[5] += cx;
          v[6] += cy;
        }
        if (style.clipped) {
          // Radii under the transform's scale.
          v[0] *= std::hypot(m[0], m[1]);
          v[1] *= std::hypot(m[4], m[5]);
        }
        const float large = Flag(v[3]) ? 1.0f : 0.0f, sweep = Flag(v[4]) ? 1.0f : 0.0f;
        append(12, {v[0], v[1], v[2], large, sweep, v[5], v[6]});
        if (collect) AddSvgArc(&local, cx, cy, v[0], v[1], v[2], large != 0, sweep != 0, v[5], v[6]);
        cx = lastCx = v[5];
        cy = lastCy = v[6];
        break;
      }
      case u'Z': {
        if (collect) local.CloseFigure();
        append(14, {});
        cx = lastCx = startX;
        cy = lastCy = startY;
        // Numbers after a close have no command to belong to.
        const char16_t* next = cursor;
        while (*next && IsSeparator(*next)) ++next;
        // Without this stop the loop would not end: ReadSvgCommand would keep returning the close
        // for "Z 10 10", and a close consumes no numbers.
        if (*next && !IsCommand(*next)) ok = false;
        break;
      }
      default:
        ok = false;  // F, P and unknown commands end the data
        break;
    }
    // The breaks in the switch leave only the switch. This one ends the data at the first
    // incomplete command, with the earlier segments kept.
    if (!ok) break;
    previous = command;
    first = false;
  }
  style.x.value = cx;
  style.y.value = cy;
  // The local path is added unconnected, so no line joins it to outlines already collected from
  // other elements.
  if (collect) reader.WorkingPath().AddPath(local, false);
}

void BuildSvgOutline(const LSvgShape& shape, LGpPath* path) {
  *path = LGpPath();
  float cx = 0, cy = 0, startX = 0, startY = 0;
  // Relies on each segment holding as many values as its type takes, for instance seven for type
  // 12.
  for (const LSvgPathSegment& s : shape.segments) {
    const float* v = s.values.data();
    // The low bit marks the relative form and is masked off for the switch, so type 5 runs as a 4
    // with offsets from the current point. BuildSvgPath stores even types only.
    const bool rel = (s.type & 1) != 0;
    const float ox = rel ? cx : 0, oy = rel ? cy : 0;
    switch (s.type & ~1) {
      case 0:
        cx = startX = v[0] + ox;
        cy = startY = v[1] + oy;
        path->StartFigure();
        break;
      case 2:
        path->AddLine(cx, cy, v[0] + ox, v[1] + oy);
        cx = v[0] + ox;
        cy = v[1] + oy;
        break;
      case 4:
        path->AddBezier({cx, cy}, {v[0] + ox, v[1] + oy}, {v[2] + ox, v[3] + oy}, {v[4] + ox, v[5] + oy});
        cx = v[4] + ox;
        cy = v[5] + oy;
        break;
      case 6: {
        const float qx = v[0] + ox, qy = v[1] + oy, ex = v[2] + ox, ey = v[3] + oy;
        path->AddBezier({cx, cy}, {cx + (qx - cx) * 2 / 3, cy + (qy - cy) * 2 / 3},
                        {ex + (qx - ex) * 2 / 3, ey + (qy - ey) * 2 / 3}, {ex, ey});
        cx = ex;
        cy = ey;
        break;
      }
      case 12: {
        const float ex = v[5] + ox, ey = v[6] + oy;
        AddSvgArc(path, cx, cy, v[0], v[1], v[2], Flag(v[3]), Flag(v[4]), ex, ey);
        cx = ex;
        cy = ey;
        break;
      }
      case 14:
        path->CloseFigure();
        cx = startX;
        cy = startY;
        break;
      default:
        break;
    }
  }
}
