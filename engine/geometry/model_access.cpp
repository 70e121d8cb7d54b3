/*
 * Copies values out of glTF accessors into plain arrays, checking them on the way. The readers for
 * floats, unsigned integers and matrices first call locate, which follows accessor, buffer view
 * and buffer to a start pointer, count and stride, then check the type they were given and copy
 * one value at a time. A null start pointer stands for an accessor without a buffer view, whose
 * values are all zero. Failures go through fail, which sets the shared error text and returns
 * false.
 */
#include "engine/geometry/model_access.h"

#include <cstring>

namespace engine::gltf_detail {
namespace {

// Far above any model the game ships, and small enough that a claimed
// count cannot make us allocate gigabytes.
constexpr size_t kMaxValues = size_t{1} << 24;

// Returns 0 for an unknown type, which locate turns into an error.
int componentBytes(int type) {
  switch (type) {
    case TINYGLTF_COMPONENT_TYPE_BYTE:
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
      return 1;
    case TINYGLTF_COMPONENT_TYPE_SHORT:
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT:
      return 2;
    case TINYGLTF_COMPONENT_TYPE_INT:
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT:
    case TINYGLTF_COMPONENT_TYPE_FLOAT:
      return 4;
    default:
      return 0;
  }
}

// Types not listed, such as 2 x 2 and 3 x 3 matrices, give 0 and are refused by locate.
int componentCount(int type) {
  switch (type) {
    case TINYGLTF_TYPE_SCALAR:
      return 1;
    case TINYGLTF_TYPE_VEC2:
      return 2;
    case TINYGLTF_TYPE_VEC3:
      return 3;
    case TINYGLTF_TYPE_VEC4:
      return 4;
    case TINYGLTF_TYPE_MAT4:
      return 16;
    default:
      return 0;
  }
}

// Copies the bytes instead of casting the pointer, because a value in a buffer need not be aligned
// for T.
template <typename T>
T load(const unsigned char* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
}  // namespace

// Returns false so that callers can report and leave in one statement.
bool AccessorReader::fail(const std::string& what) {
  *error_ = what;
  return false;
}

bool AccessorReader::locate(int index, const std::string& where, View* v) {
  if (index < 0 || index >= static_cast<int>(model_.accessors.size()))
    return fail(where + ": accessor " + std::to_string(index) + " out of range (" +
                std::to_string(model_.accessors.size()) + " accessors)");
  const tinygltf::Accessor& a = model_.accessors[static_cast<size_t>(index)];
  const std::string at = where + " (accessors/" + std::to_string(index) + ")";
  if (a.sparse.isSparse) return fail(at + ": sparse accessors are not read; write the values out");
  v->componentType = a.componentType;
  v->components = componentCount(a.type);
  v->normalized = a.normalized;
  const int bytes = componentBytes(a.componentType);
  if (bytes == 0 || v->components == 0) return fail(at + ": unknown component or element type");
  // Must come before the readers size their output from the count, since an accessor without a
  // buffer view has no data to hold that count against.
  if (a.count > kMaxValues) return fail(at + ": count " + std::to_string(a.count) + " is too large");
  v->count = a.count;
  v->elementSize = static_cast<size_t>(bytes) * static_cast<size_t>(v->components);
  if (a.bufferView < 0) return true;  // all zeros, as the format says
  if (a.bufferView >= static_cast<int>(model_.bufferViews.size()))
    return fail(at + ": buffer view " + std::to_string(a.bufferView) + " out of range (" +
                std::to_string(model_.bufferViews.size()) + " views)");
  const tinygltf::BufferView& bv = model_.bufferViews[static_cast<size_t>(a.bufferView)];
  if (bv.buffer < 0 || bv.buffer >= static_cast<int>(model_.buffers.size()))
    return fail(at + ": buffer " + std::to_string(bv.buffer) + " out of range (" +
                std::to_string(model_.buffers.size()) + " buffers)");
  const std::vector<unsigned char>& data = model_.buffers[static_cast<size_t>(bv.buffer)].data;
  // Written as a subtraction because offset plus length could wrap around; the first test ensures
  // that the subtraction cannot.
  if (bv.byteOffset > data.size() || bv.byteLength > data.size() - bv.byteOffset)
    return fail(at + ": buffer view " + std::to_string(a.bufferView) + " runs past the end of its buffer (" +
                std::to_string(data.size()) + " bytes)");
  // A stride of 0 means the values are packed: three floats then step by 12 bytes.
  v->stride = bv.byteStride ? bv.byteStride : v->elementSize;
  if (v->stride < v->elementSize) return fail(at + ": byte stride is smaller than one value");
  if (v->count > 0) {
    // The last value needs only its own size, not a whole stride. Three 12-byte values at stride
    // 16 take 16 * 2 + 12 = 44 bytes, not 48.
    const size_t last = a.byteOffset + v->stride * (v->count - 1) + v->elementSize;
    // The offset is tested on its own as well, because a huge one could wrap the sum to a small
    // number.
    if (a.byteOffset > bv.byteLength || last > bv.byteLength)
      return fail(at + ": " + std::to_string(v->count) + " values run past the end of buffer view " +
                  std::to_string(a.bufferView));
  }
  v->data = data.data() + bv.byteOffset + a.byteOffset;
  return true;
}

// Components the accessor lacks stay 0 in the output, so a caller that accepts a range must look
// at the accessor's type to tell a missing value from a real zero.
bool AccessorReader::floats(int index, int minComps, int maxComps, const std::string& where,
                            std::vector<std::array<float, 4>>* out) {
  View v;
  if (!locate(index, where, &v)) return false;
  if (v.components < minComps || v.components > maxComps)
    return fail(where + ": " + std::to_string(v.components) + " components a value, expected " +
                std::to_string(minComps) + (minComps == maxComps ? "" : ".." + std::to_string(maxComps)));
  const bool asFloat = v.componentType == TINYGLTF_COMPONENT_TYPE_FLOAT;
  // Normalized integers map their full range to 0..1, so a byte of 51 becomes 0.2 and 255 becomes
  // 1.
  const bool asUnorm = v.normalized && (v.componentType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE ||
                                        v.componentType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT);
  if (!asFloat && !asUnorm) return fail(where + ": values must be floats or normalized unsigned integers");
  // Replaces the old contents, so callers can use one vector for several reads.
  out->assign(v.count, std::array<float, 4>{});
  if (!v.data) return true;
  for (size_t i = 0; i < v.count; ++i) {
    const unsigned char* p = v.data + i * v.stride;
    for (int c = 0; c < v.components; ++c) {
      float x;
      if (asFloat)
        x = load<float>(p + 4 * c);
      else if (v.componentType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE)
        x = static_cast<float>(p[c]) / 255.0f;
      else
        x = static_cast<float>(load<uint16_t>(p + 2 * c)) / 65535.0f;
      // Refuses NaN and infinity here, so the callers get finite numbers only.
      if (!std::isfinite(x)) return fail(where + ": value " + std::to_string(i) + " is not finite");
      (*out)[i][static_cast<size_t>(c)] = x;
    }
  }
  return true;
}

// Widens 8-, 16- and 32-bit values to 32 bits. Single values, such as indices, land in element 0
// of each row and the rest stay 0.
bool AccessorReader::uints(int index, int comps, const std::string& where,
                           std::vector<std::array<uint32_t, 4>>* out) {
  View v;
  if (!locate(index, where, &v)) return false;
  if (v.components != comps)
    return fail(where + ": " + std::to_string(v.components) + " components a value, expected " +
                std::to_string(comps));
  const int t = v.componentType;
  if (t != TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE && t != TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT &&
      t != TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT)
    return fail(where + ": values must be unsigned integers");
  out->assign(v.count, std::array<uint32_t, 4>{});
  if (!v.data) return true;
  for (size_t i = 0; i < v.count; ++i) {
    const unsigned char* p = v.data + i * v.stride;
    for (int c = 0; c < comps; ++c) {
      uint32_t x = t == TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE    ? p[c]
                   : t == TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT ? load<uint16_t>(p + 2 * c)
                                                                 : load<uint32_t>(p + 4 * c);
      (*out)[i][static_cast<size_t>(c)] = x;
    }
  }
  return true;
}

// Keeps the 16 floats in the file's order, column by column; the caller does any conversion.
bool AccessorReader::matrices(int index, const std::string& where, std::vector<std::array<float, 16>>* out) {
  View v;
  if (!locate(index, where, &v)) return false;
  if (v.components != 16 || v.componentType != TINYGLTF_COMPONENT_TYPE_FLOAT)
    return fail(where + ": values must be 4 x 4 float matrices");
  out->assign(v.count, std::array<float, 16>{});
  if (!v.data) return true;
  for (size_t i = 0; i < v.count; ++i) {
    // Steps by the stride, so matrices interleaved with other data are read correctly.
    std::memcpy((*out)[i].data(), v.data + i * v.stride, sizeof(float) * 16);
    for (float x : (*out)[i])
      if (!std::isfinite(x)) return fail(where + ": matrix " + std::to_string(i) + " is not finite");
  }
  return true;
}

}  // namespace engine::gltf_detail
