#pragma once
// Plain records as scene values: a struct of value fields written as a JSON
// object by field name, and lists of them.
//
//   data::RecordCodec<Level>("Level")
//       .field("objectives", &Level::objectives)
//       .field("rewardKeys", &Level::rewardKeys)
//       .install();
//
// Each field is read by the codec of its own type (registered before
// install). A key the record does not have is refused with its pointer; a
// key left out keeps the record's default.

#include <functional>
#include <string>
#include <typeindex>
#include <vector>

namespace engine::data {

struct RecordField {
  std::string name;
  std::type_index type = typeid(void);
  std::function<void*(void* record)> address;
};

struct RecordInfo {
  std::string name;  // for messages ("a Level")
  std::vector<RecordField> fields;
  std::type_index type = typeid(void);
  std::type_index listType = typeid(void);
  // The list: size it (default records), then the address of element i.
  std::function<void(void* list, size_t n)> resize;
  std::function<void*(void* list, size_t i)> element;
};

// Registers the codecs of the record and of a list of it.
void installRecordCodecs(RecordInfo info);

template <class R>
class RecordCodec {
 public:
  explicit RecordCodec(std::string name) {
    info_.name = std::move(name);
    info_.type = typeid(R);
    info_.listType = typeid(std::vector<R>);
    info_.resize = [](void* list, size_t n) { static_cast<std::vector<R>*>(list)->assign(n, R{}); };
    info_.element = [](void* list, size_t i) -> void* { return &(*static_cast<std::vector<R>*>(list))[i]; };
  }
  template <class M>
  RecordCodec& field(std::string name, M R::*member) {
    info_.fields.push_back(RecordField{
        std::move(name), typeid(M), [member](void* r) -> void* { return &(static_cast<R*>(r)->*member); }});
    return *this;
  }
  void install() { installRecordCodecs(info_); }

 private:
  RecordInfo info_;
};

}  // namespace engine::data
