/*
 * Plain value types for vectors, rotations, colours and rectangles, whose operations return new
 * values and leave their operands unchanged. Rotations are quaternions: Euler() builds one from
 * degrees, the product chains them, Rotate() applies one to a vector, and EulerAngles() or
 * ZDegrees() reads degrees back. Colours have a float form and a byte form, converted by ToColor()
 * and FromColor(). Equality compares the fields exactly, without a tolerance.
 */
#pragma once
// Value types shared by the engine, the shell and the script binding.
#include <algorithm>
#include <cmath>
#include <cstdint>

namespace engine {

struct Vector2 {
  float x = 0, y = 0;
  constexpr Vector2() = default;
  constexpr Vector2(float x_, float y_) : x(x_), y(y_) {}
  constexpr Vector2 operator+(Vector2 o) const { return {x + o.x, y + o.y}; }
  constexpr Vector2 operator-(Vector2 o) const { return {x - o.x, y - o.y}; }
  constexpr Vector2 operator*(float s) const { return {x * s, y * s}; }
  constexpr Vector2 operator/(float s) const { return {x / s, y / s}; }
  constexpr Vector2 Scale(Vector2 o) const { return {x * o.x, y * o.y}; }
  constexpr bool operator==(const Vector2&) const = default;
  float Length() const { return std::sqrt(x * x + y * y); }
  static constexpr Vector2 Zero() { return {0, 0}; }
  static constexpr Vector2 One() { return {1, 1}; }
  // t is not clamped: from (0, 0) to (10, 0), t = 1.5 gives (15, 0).
  static Vector2 Lerp(Vector2 a, Vector2 b, float t) { return a + (b - a) * t; }
};

struct Vector3 {
  float x = 0, y = 0, z = 0;
  constexpr Vector3() = default;
  constexpr Vector3(float x_, float y_, float z_ = 0) : x(x_), y(y_), z(z_) {}
  // Not explicit, so a Vector2 can be passed where a Vector3 is expected; the way back needs xy(),
  // which drops z.
  constexpr Vector3(Vector2 v) : x(v.x), y(v.y), z(0) {}
  constexpr Vector3 operator+(Vector3 o) const { return {x + o.x, y + o.y, z + o.z}; }
  constexpr Vector3 operator-(Vector3 o) const { return {x - o.x, y - o.y, z - o.z}; }
  constexpr Vector3 operator-() const { return {-x, -y, -z}; }
  constexpr Vector3 operator*(float s) const { return {x * s, y * s, z * s}; }
  constexpr Vector3 operator/(float s) const { return {x / s, y / s, z / s}; }
  constexpr Vector3 Scale(Vector3 o) const { return {x * o.x, y * o.y, z * o.z}; }
  constexpr bool operator==(const Vector3&) const = default;
  constexpr Vector2 xy() const { return {x, y}; }
  float Length() const { return std::sqrt(x * x + y * y + z * z); }
  static constexpr Vector3 Zero() { return {0, 0, 0}; }
  static constexpr Vector3 One() { return {1, 1, 1}; }
  static Vector3 Lerp(Vector3 a, Vector3 b, float t) { return a + (b - a) * t; }
};

struct Vector4 {
  float x = 0, y = 0, z = 0, w = 0;
  constexpr bool operator==(const Vector4&) const = default;
};

struct Quaternion {
  float x = 0, y = 0, z = 0, w = 1;
  // Compares components, not rotations: q and -q turn a vector the same way yet are unequal.
  constexpr bool operator==(const Quaternion&) const = default;
  static constexpr Quaternion Identity() { return {0, 0, 0, 1}; }
  // Rotation by Euler angles in degrees, applied z, then x, then y.
  static Quaternion Euler(float xDeg, float yDeg, float zDeg) {
    // Pi / 360 converts degrees to radians and halves them in one step, since a quaternion holds
    // the sine and cosine of half the angle. Euler(0, 0, 90) takes those of 45 degrees: z = w =
    // 0.7071.
    const float k = 3.14159265358979f / 360.f;
    float cx = std::cos(xDeg * k), sx = std::sin(xDeg * k);
    float cy = std::cos(yDeg * k), sy = std::sin(yDeg * k);
    float cz = std::cos(zDeg * k), sz = std::sin(zDeg * k);
    return {sx * cy * cz + cx * sy * sz, cx * sy * cz - sx * cy * sz, cx * cy * sz - sx * sy * cz,
            cx * cy * cz + sx * sy * sz};
  }
  // Order matters: a * b applies b first, then a, so (a * b).Rotate(v) equals
  // a.Rotate(b.Rotate(v)) up to rounding.
  Quaternion operator*(const Quaternion& q) const {
    return {w * q.x + x * q.w + y * q.z - z * q.y, w * q.y + y * q.w + z * q.x - x * q.z,
            w * q.z + z * q.w + x * q.y - y * q.x, w * q.w - x * q.x - y * q.y - z * q.z};
  }
  // Needs a unit quaternion; another length would distort the result. For 90 degrees about z and v
  // = (1, 0, 0), t is (0, 1.414, 0), v + t * w is (1, 1, 0), and the last cross product adds (-1,
  // 0, 0), giving (0, 1, 0).
  Vector3 Rotate(Vector3 v) const {
    Vector3 u{x, y, z};
    auto cross = [](Vector3 a, Vector3 b) {
      return Vector3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    };
    Vector3 t = cross(u, v) * 2.f;
    return v + t * w + cross(u, t);
  }
  // The Euler angles in degrees, each in (-180, 180], that Euler() turns back into this rotation.
  Vector3 EulerAngles() const {
    const float toDeg = 57.2957795f;
    // Rounding can push the sine slightly past 1, where asin would return NaN, hence the clamp. As
    // asin covers only -90 to 90, other x angles come back in an equivalent form: Euler(120, 0, 0)
    // reads as about (60, 180, 180).
    float sx = std::clamp(2.f * (w * x - y * z), -1.f, 1.f);
    return {std::asin(sx) * toDeg, std::atan2(2.f * (w * y + x * z), 1.f - 2.f * (x * x + y * y)) * toDeg,
            std::atan2(2.f * (w * z + x * y), 1.f - 2.f * (x * x + z * z)) * toDeg};
  }
  // The rotation about z in degrees (what 2-D UI uses).
  float ZDegrees() const {
    // The direction of the rotated x axis within the xy plane. It matches the z of EulerAngles()
    // for a pure z rotation but can differ once x or y is tilted too.
    return std::atan2(2.f * (w * z + x * y), 1.f - 2.f * (y * y + z * z)) * 57.2957795f;
  }
};

struct Color {
  float r = 1, g = 1, b = 1, a = 1;
  constexpr bool operator==(const Color&) const = default;
  static constexpr Color White() { return {1, 1, 1, 1}; }
  static constexpr Color Black() { return {0, 0, 0, 1}; }
  static constexpr Color Clear() { return {0, 0, 0, 0}; }
};

// A colour of byte components from 0 to 255, as image files and packed vertex colours hold them.
struct ByteColor {
  uint8_t r = 255, g = 255, b = 255, a = 255;
  constexpr bool operator==(const ByteColor&) const = default;
  constexpr Color ToColor() const { return {r / 255.f, g / 255.f, b / 255.f, a / 255.f}; }
  // Components outside 0 to 1 are clamped; the nearest byte value wins.
  static ByteColor FromColor(Color c) {
    // Clamping first keeps the rounded value within 0 to 255, so the narrowing cast can't wrap.
    // 0.5 becomes 127.5 and rounds to 128.
    auto byte = [](float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.f, 1.f) * 255.f)); };
    return {byte(c.r), byte(c.g), byte(c.b), byte(c.a)};
  }
};

struct Rect {
  float x = 0, y = 0, width = 0, height = 0;
  constexpr bool operator==(const Rect&) const = default;
  constexpr float xMin() const { return x; }
  constexpr float yMin() const { return y; }
  constexpr float xMax() const { return x + width; }
  constexpr float yMax() const { return y + height; }
  constexpr Vector2 center() const { return {x + width / 2, y + height / 2}; }
  constexpr Vector2 size() const { return {width, height}; }
  // All four edges count as inside, so a point on the border shared by two adjacent rectangles is
  // in both. A negative width or height contains nothing.
  constexpr bool Contains(Vector2 p) const { return p.x >= x && p.x <= xMax() && p.y >= y && p.y <= yMax(); }
};

inline float Clamp01(float v) { return std::clamp(v, 0.f, 1.f); }

}  // namespace engine
