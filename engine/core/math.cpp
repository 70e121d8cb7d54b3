/*
 * Does the longer rotation, matrix and smoothing maths behind the header's types. eulerAngles and
 * angle normalise their quaternions, while view and slerp expect unit ones. Nothing here keeps
 * state: smoothDamp's velocity lives with the caller and must be passed back on each step.
 */
#include "engine/core/math.h"

namespace engine {

Vec3 Quat::eulerAngles() const {
  // Inverse of euler(): R = Ry * Rx * Rz.
  Quat q = normalized();
  float sinX = 2.0f * (q.w * q.x - q.y * q.z);
  // Rounding can push the sine just past 1, where asin gives NaN.
  sinX = mathf::clamp(sinX, -1.0f, 1.0f);
  float ex = std::asin(sinX);
  float ey, ez;
  if (std::fabs(sinX) < 0.9999f) {
    ey = std::atan2(2.0f * (q.x * q.z + q.w * q.y), 1.0f - 2.0f * (q.x * q.x + q.y * q.y));
    ez = std::atan2(2.0f * (q.x * q.y + q.w * q.z), 1.0f - 2.0f * (q.x * q.x + q.z * q.z));
  } else {
    // Within about 0.8 degrees of straight up or down, Y and Z turn about the same axis, so Y
    // takes the combined turn and Z becomes 0: euler(90, 30, 10) comes back as about (90, 20, 0).
    ey = std::atan2(-2.0f * (q.x * q.z - q.w * q.y), 1.0f - 2.0f * (q.y * q.y + q.z * q.z));
    ez = 0;
  }
  auto wrap = [](float d) {
    // fmod keeps the sign, so -30 stays -30 here and then becomes 330.
    d = std::fmod(d, 360.0f);
    return d < 0 ? d + 360.0f : d;
  };
  return {wrap(ex * kRad2Deg), wrap(ey * kRad2Deg), wrap(ez * kRad2Deg)};
}

Quat Quat::lookRotation(Vec3 forward, Vec3 up) {
  Vec3 f = forward.normalized();
  if (f.sqrMagnitude() < kEpsilon) return {};
  Vec3 r = cross(up, f);
  if (r.sqrMagnitude() < kEpsilon) {
    // Looking straight up or down: pick any right vector.
    r = cross(Vec3::forward(), f);
    if (r.sqrMagnitude() < kEpsilon) r = Vec3::right();
  }
  r = r.normalized();
  Vec3 u = cross(f, r);
  // Columns r, u, f form the rotation matrix.
  float m00 = r.x, m01 = u.x, m02 = f.x;
  float m10 = r.y, m11 = u.y, m12 = f.y;
  float m20 = r.z, m21 = u.z, m22 = f.z;
  float trace = m00 + m11 + m22;
  Quat q;
  // Each branch divides by four times a component that is large enough, so s stays well away from
  // 0. A half turn about Y has diagonal -1, 1, -1, takes the m11 branch with s = 4 and gives (0,
  // 1, 0, 0).
  if (trace > 0) {
    float s = std::sqrt(trace + 1.0f) * 2.0f;
    q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
  } else if (m00 > m11 && m00 > m22) {
    float s = std::sqrt(1.0f + m00 - m11 - m22) * 2.0f;
    q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
  } else if (m11 > m22) {
    float s = std::sqrt(1.0f + m11 - m00 - m22) * 2.0f;
    q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
  } else {
    float s = std::sqrt(1.0f + m22 - m00 - m11) * 2.0f;
    q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
  }
  return q.normalized();
}

Quat Quat::fromToRotation(Vec3 from, Vec3 to) {
  Vec3 a = from.normalized(), b = to.normalized();
  float d = dot(a, b);
  if (d > 1.0f - 1e-6f) return {};
  // Opposite directions leave no cross product to use as an axis, so any perpendicular one serves;
  // up replaces right when a lies along X.
  if (d < -1.0f + 1e-6f) {
    Vec3 axis = cross(Vec3::right(), a);
    if (axis.sqrMagnitude() < kEpsilon) axis = cross(Vec3::up(), a);
    return angleAxis(180.0f, axis);
  }
  Vec3 c = cross(a, b);
  // The cross product has length sin and w is 1 + cos, so normalising yields the half-angle
  // quaternion without trigonometry. For 90 degrees w goes from 1 to 0.707.
  return Quat{c.x, c.y, c.z, 1.0f + d}.normalized();
}

Quat nlerp(Quat a, Quat b, float t) {
  // q and -q are the same rotation; flipping b takes the shorter arc. t is not clamped here.
  if (dot(a, b) < 0) b = {-b.x, -b.y, -b.z, -b.w};
  return Quat{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t}
      .normalized();
}

Quat slerp(Quat a, Quat b, float t) {
  t = mathf::clamp01(t);
  float d = dot(a, b);
  if (d < 0) {
    b = {-b.x, -b.y, -b.z, -b.w};
    d = -d;
  }
  // For rotations less than about 3.6 degrees apart, sin(th) nears 0 and the division loses
  // precision, while the linear blend is almost the same.
  if (d > 0.9995f) return nlerp(a, b, t);
  float th = std::acos(mathf::clamp(d, -1.0f, 1.0f));
  float s = std::sin(th);
  float wa = std::sin((1 - t) * th) / s, wb = std::sin(t * th) / s;
  return Quat{a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb}
      .normalized();
}

float angle(Quat a, Quat b) {
  // The dot is the cosine of half the angle. fabs treats q and -q as equal, which keeps the result
  // in 0..180, and min keeps acos from NaN.
  float d = std::min(std::fabs(dot(a.normalized(), b.normalized())), 1.0f);
  return 2.0f * std::acos(d) * kRad2Deg;
}

Mat4 Mat4::trs(Vec3 t, Quat r, Vec3 s) {
  Mat4 out;
  // Each column is a scaled axis after rotation, so points are scaled, then rotated, then moved.
  Vec3 cx = r * Vec3{s.x, 0, 0}, cy = r * Vec3{0, s.y, 0}, cz = r * Vec3{0, 0, s.z};
  float v[16] = {cx.x, cx.y, cx.z, 0, cy.x, cy.y, cy.z, 0, cz.x, cz.y, cz.z, 0, t.x, t.y, t.z, 1};
  std::copy(v, v + 16, out.m);
  return out;
}

Mat4 Mat4::perspective(float fovYDeg, float aspect, float n, float f) {
  // Left-handed view space (+Z into the screen) to GL clip space.
  Mat4 out;
  float t = 1.0f / std::tan(fovYDeg * kDeg2Rad * 0.5f);
  // Mat4 starts as identity, and the 1 left at (3, 3) would spoil w, which must equal view z.
  std::fill(out.m, out.m + 16, 0.0f);
  out.at(0, 0) = t / aspect;
  out.at(1, 1) = t;
  // Depth n maps to -1 and f to 1 after the divide by w: with n = 1 and f = 3, z = 3 gives 2*3 - 3
  // = 3, over w = 3.
  out.at(2, 2) = (f + n) / (f - n);
  out.at(2, 3) = -2.0f * f * n / (f - n);
  out.at(3, 2) = 1.0f;
  return out;
}

Mat4 Mat4::orthographic(float hw, float hh, float n, float f) {
  Mat4 out;
  out.at(0, 0) = 1.0f / hw;
  out.at(1, 1) = 1.0f / hh;
  out.at(2, 2) = 2.0f / (f - n);
  out.at(2, 3) = -(f + n) / (f - n);
  return out;
}

Mat4 Mat4::view(Vec3 eye, Quat rot) {
  Quat inv = rot.inverse();
  Mat4 r = trs(Vec3{}, inv, Vec3::one());
  // The eye offset must be rotated too, because the inverse undoes the move first and the rotation
  // second.
  Vec3 t = inv * (-eye);
  r.at(0, 3) = t.x;
  r.at(1, 3) = t.y;
  r.at(2, 3) = t.z;
  return r;
}

// In a * b, b acts on the point first.
Mat4 Mat4::operator*(const Mat4& o) const {
  Mat4 out;
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r) {
      float s = 0;
      for (int k = 0; k < 4; ++k) s += at(r, k) * o.at(k, c);
      out.at(r, c) = s;
    }
  return out;
}

Vec3 Mat4::transformPoint(Vec3 p) const {
  float x = at(0, 0) * p.x + at(0, 1) * p.y + at(0, 2) * p.z + at(0, 3);
  float y = at(1, 0) * p.x + at(1, 1) * p.y + at(1, 2) * p.z + at(1, 3);
  float z = at(2, 0) * p.x + at(2, 1) * p.y + at(2, 2) * p.z + at(2, 3);
  float w = at(3, 0) * p.x + at(3, 1) * p.y + at(3, 2) * p.z + at(3, 3);
  // With w near 0 there is no finite point to divide out to, so the undivided xyz is returned.
  return std::fabs(w) > kEpsilon ? Vec3{x / w, y / w, z / w} : Vec3{x, y, z};
}

Vec3 Mat4::transformVector(Vec3 v) const {
  return {at(0, 0) * v.x + at(0, 1) * v.y + at(0, 2) * v.z, at(1, 0) * v.x + at(1, 1) * v.y + at(1, 2) * v.z,
          at(2, 0) * v.x + at(2, 1) * v.y + at(2, 2) * v.z};
}

Mat4 Mat4::inverse() const {
  // Cofactor expansion; general 4x4.
  const float* a = m;
  float inv[16];
  inv[0] = a[5] * a[10] * a[15] - a[5] * a[11] * a[14] - a[9] * a[6] * a[15] + a[9] * a[7] * a[14] +
           a[13] * a[6] * a[11] - a[13] * a[7] * a[10];
  inv[4] = -a[4] * a[10] * a[15] + a[4] * a[11] * a[14] + a[8] * a[6] * a[15] - a[8] * a[7] * a[14] -
           a[12] * a[6] * a[11] + a[12] * a[7] * a[10];
  inv[8] = a[4] * a[9] * a[15] - a[4] * a[11] * a[13] - a[8] * a[5] * a[15] + a[8] * a[7] * a[13] +
           a[12] * a[5] * a[11] - a[12] * a[7] * a[9];
  inv[12] = -a[4] * a[9] * a[14] + a[4] * a[10] * a[13] + a[8] * a[5] * a[14] - a[8] * a[6] * a[13] -
            a[12] * a[5] * a[10] + a[12] * a[6] * a[9];
  inv[1] = -a[1] * a[10] * a[15] + a[1] * a[11] * a[14] + a[9] * a[2] * a[15] - a[9] * a[3] * a[14] -
           a[13] * a[2] * a[11] + a[13] * a[3] * a[10];
  inv[5] = a[0] * a[10] * a[15] - a[0] * a[11] * a[14] - a[8] * a[2] * a[15] + a[8] * a[3] * a[14] +
           a[12] * a[2] * a[11] - a[12] * a[3] * a[10];
  inv[9] = -a[0] * a[9] * a[15] + a[0] * a[11] * a[13] + a[8] * a[1] * a[15] - a[8] * a[3] * a[13] -
           a[12] * a[1] * a[11] + a[12] * a[3] * a[9];
  inv[13] = a[0] * a[9] * a[14] - a[0] * a[10] * a[13] - a[8] * a[1] * a[14] + a[8] * a[2] * a[13] +
            a[12] * a[1] * a[10] - a[12] * a[2] * a[9];
  inv[2] = a[1] * a[6] * a[15] - a[1] * a[7] * a[14] - a[5] * a[2] * a[15] + a[5] * a[3] * a[14] +
           a[13] * a[2] * a[7] - a[13] * a[3] * a[6];
  inv[6] = -a[0] * a[6] * a[15] + a[0] * a[7] * a[14] + a[4] * a[2] * a[15] - a[4] * a[3] * a[14] -
           a[12] * a[2] * a[7] + a[12] * a[3] * a[6];
  inv[10] = a[0] * a[5] * a[15] - a[0] * a[7] * a[13] - a[4] * a[1] * a[15] + a[4] * a[3] * a[13] +
            a[12] * a[1] * a[7] - a[12] * a[3] * a[5];
  inv[14] = -a[0] * a[5] * a[14] + a[0] * a[6] * a[13] + a[4] * a[1] * a[14] - a[4] * a[2] * a[13] -
            a[12] * a[1] * a[6] + a[12] * a[2] * a[5];
  inv[3] = -a[1] * a[6] * a[11] + a[1] * a[7] * a[10] + a[5] * a[2] * a[11] - a[5] * a[3] * a[10] -
           a[9] * a[2] * a[7] + a[9] * a[3] * a[6];
  inv[7] = a[0] * a[6] * a[11] - a[0] * a[7] * a[10] - a[4] * a[2] * a[11] + a[4] * a[3] * a[10] +
           a[8] * a[2] * a[7] - a[8] * a[3] * a[6];
  inv[11] = -a[0] * a[5] * a[11] + a[0] * a[7] * a[9] + a[4] * a[1] * a[11] - a[4] * a[3] * a[9] -
            a[8] * a[1] * a[7] + a[8] * a[3] * a[5];
  inv[15] = a[0] * a[5] * a[10] - a[0] * a[6] * a[9] - a[4] * a[1] * a[10] + a[4] * a[2] * a[9] +
            a[8] * a[1] * a[6] - a[8] * a[2] * a[5];
  float det = a[0] * inv[0] + a[1] * inv[4] + a[2] * inv[8] + a[3] * inv[12];
  Mat4 out;
  // A determinant this small returns identity, with no sign of failure. A uniform scale of 0.00005
  // has determinant 1.25e-13 and lands here.
  if (std::fabs(det) < 1e-12f) return out;
  det = 1.0f / det;
  for (int i = 0; i < 16; ++i) out.m[i] = inv[i] * det;
  return out;
}

namespace mathf {
float smoothDamp(float current, float target, float& velocity, float smoothTime, float maxSpeed, float dt) {
  if (!(smoothTime > 0.0f)) {
    // No smoothing asked for: snap, as the header promises. Clamping to a tiny
    // time instead would let maxSpeed * smoothTime freeze the value in place.
    velocity = 0.0f;
    return target;
  }
  smoothTime = std::max(0.0001f, smoothTime);
  float omega = 2.0f / smoothTime;
  float x = omega * dt;
  // Approximates exp(-x), and stays within 0..1 for dt >= 0.
  float e = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
  float change = current - target;
  float original = target;
  float maxChange = maxSpeed * smoothTime;
  // Caps the gap, and so the speed: maxSpeed 10 with smoothTime 0.5 treats a gap of 20 as 5.
  change = clamp(change, -maxChange, maxChange);
  target = current - change;
  float temp = (velocity + omega * change) * dt;
  velocity = (velocity - omega * temp) * e;
  float out = target + (change + temp) * e;
  // The step went past the real target, kept in original because target was moved above. The value
  // lands on it with velocity 0; the dt test avoids 0/0.
  if ((original - current > 0.0f) == (out > original)) {
    out = original;
    velocity = dt > 0 ? (out - original) / dt : 0.0f;
  }
  return out;
}

// Each axis has its own spring and cap, so a diagonal move can exceed maxSpeed.
Vec3 smoothDamp(Vec3 current, Vec3 target, Vec3& velocity, float smoothTime, float maxSpeed, float dt) {
  return {smoothDamp(current.x, target.x, velocity.x, smoothTime, maxSpeed, dt),
          smoothDamp(current.y, target.y, velocity.y, smoothTime, maxSpeed, dt),
          smoothDamp(current.z, target.z, velocity.z, smoothTime, maxSpeed, dt)};
}

float damp(float current, float target, float dampTime, float dt) {
  if (dampTime <= 0.0f) return target;
  // The gap shrinks by the factor exp(-dt / dampTime), so two half steps equal one whole step.
  // With dt = dampTime, 0 toward 10 reaches about 6.32.
  float k = 1.0f - std::exp(-dt / dampTime);
  return current + (target - current) * k;
}
}  // namespace mathf

}  // namespace engine
