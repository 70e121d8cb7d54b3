#pragma once
// Reading a glTF accessor's values with every index, offset and count
// checked against the buffers it points into. Internal to engine/geometry.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/geometry/model_gltf.h"

namespace engine::gltf_detail {

class AccessorReader {
 public:
  AccessorReader(const tinygltf::Model& model, std::string* error) : model_(model), error_(error) {}

  // Float vectors of minComps..maxComps components (floats, or normalized
  // unsigned bytes and shorts), padded with zeros to four.
  bool floats(int accessor, int minComps, int maxComps, const std::string& where,
              std::vector<std::array<float, 4>>* out);
  // Unsigned integers, `comps` a value (1 for indices, 4 for joints).
  bool uints(int accessor, int comps, const std::string& where, std::vector<std::array<uint32_t, 4>>* out);
  // 4 x 4 float matrices, column-major as stored.
  bool matrices(int accessor, const std::string& where, std::vector<std::array<float, 16>>* out);

 private:
  struct View {
    const unsigned char* data = nullptr;  // null: every value is zero (no buffer view)
    size_t stride = 0, count = 0, elementSize = 0;
    int componentType = 0, components = 0;
    bool normalized = false;
  };
  bool locate(int accessor, const std::string& where, View* view);
  bool fail(const std::string& what);

  const tinygltf::Model& model_;
  std::string* error_;
};

}  // namespace engine::gltf_detail
