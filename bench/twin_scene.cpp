/*
 * Turns the text layout into a Layout and works out the capsule's position from a step count.
 * readLayout picks the fields to read by each line's first word and appends to the caller's Layout
 * as it goes, so after a false return that Layout may be partly filled.
 */
#include "bench/twin_scene.h"

#include <cmath>
#include <fstream>
#include <sstream>

namespace twin {

bool readLayout(const std::string& path, Layout* out, std::string* error) {
  std::ifstream in(path);
  if (!in) {
    *error = "cannot read " + path + " (pass the reference layout as the first argument)";
    return false;
  }
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    if (line.empty() || line[0] == '#') continue;
    std::istringstream ss(line);
    std::string tag;
    ss >> tag;
    // Stays true for a tag that none of the branches knows, so such a line is skipped rather than
    // refused.
    bool ok = true;
    if (tag == "box") {
      Layout::Box b;
      std::string group;
      ok = static_cast<bool>(ss >> group >> b.size.x >> b.size.y >> b.size.z >> b.position.x >>
                             b.position.y >> b.position.z >> b.tiltDeg);
      out->boxes.push_back(b);
    } else if (tag == "dyn") {
      Layout::Drop d;
      std::string kind;
      ok = static_cast<bool>(ss >> kind >> d.position.x >> d.position.y >> d.position.z);
      d.sphere = kind == "sphere";
      out->drops.push_back(d);
    } else if (tag == "kin") {
      ok = static_cast<bool>(ss >> out->cx >> out->cz >> out->radius >> out->speed);
    }
    if (!ok) {
      *error = path + ":" + std::to_string(number) + ": cannot read '" + line + "'";
      return false;
    }
  }
  // Written as a negation so that a NaN radius is refused too; capsuleAt divides by it.
  if (out->boxes.empty() || out->drops.empty() || !(out->radius > 0)) {
    *error = path + " holds no static boxes, no dropped bodies or no capsule circle";
    return false;
  }
  return true;
}

Vec3 capsuleAt(const Layout& l, int step) {
  // The angle comes from the step number, not a running sum, so rounding does not build up. At
  // speed 3 and radius 3, step 60 gives 1 radian.
  const float a = l.speed / l.radius * kDt * static_cast<float>(step);
  return {l.cx + l.radius * std::cos(a), kCapsuleY, l.cz + l.radius * std::sin(a)};
}

}  // namespace twin
