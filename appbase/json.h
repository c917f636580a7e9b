#pragma once
// JSON into a tree of ordered dictionaries and lists and back.  The reader is
// tolerant of hand-written scripts (single quotes, bare keys, comments); the
// writer is compact, keeps key order and writes numbers in the C locale.
#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace JSON {

class JsonValue;
class JsonObject;
using JsonArray = std::vector<JsonValue>;

struct JsonNull {};
struct JsonDate {
  std::time_t time;
};

// Dictionaries and lists are shared like objects: copying a value that holds
// one refers to the same dictionary.
class JsonValue {
 public:
  using Storage = std::variant<std::monostate, JsonNull, bool, double, std::string, JsonDate,
                               std::shared_ptr<JsonObject>, std::shared_ptr<JsonArray>>;
  JsonValue() = default;  // the empty value
  JsonValue(JsonNull) : v_(JsonNull{}) {}
  JsonValue(bool b) : v_(b) {}
  JsonValue(int v) : v_(static_cast<double>(v)) {}
  JsonValue(int64_t v) : v_(static_cast<double>(v)) {}
  JsonValue(double v) : v_(v) {}
  JsonValue(const char* s) : v_(std::string(s)) {}
  JsonValue(std::string s) : v_(std::move(s)) {}
  JsonValue(JsonDate d) : v_(d) {}
  JsonValue(std::shared_ptr<JsonObject> o) : v_(std::move(o)) {}
  JsonValue(std::shared_ptr<JsonArray> a) : v_(std::move(a)) {}

  bool IsEmpty() const { return v_.index() == 0; }
  bool IsNull() const { return std::holds_alternative<JsonNull>(v_); }
  const bool* AsBool() const { return std::get_if<bool>(&v_); }
  const double* AsNumber() const { return std::get_if<double>(&v_); }
  const std::string* AsString() const { return std::get_if<std::string>(&v_); }
  JsonObject* AsObject() const;
  JsonArray* AsArray() const;
  const Storage& storage() const { return v_; }

 private:
  Storage v_;
};

class JsonObject {
 public:
  // False when the key exists already (keys compare case-sensitively).
  bool Add(std::string key, JsonValue value);
  // Inserts or replaces, keeping the key's first place.
  void Set(const std::string& key, JsonValue value);
  const JsonValue* Find(std::string_view key) const;
  bool Exists(std::string_view key) const { return Find(key) != nullptr; }
  size_t Count() const { return items_.size(); }
  const std::vector<std::pair<std::string, JsonValue>>& Items() const { return items_; }

 private:
  std::vector<std::pair<std::string, JsonValue>> items_;
};

std::shared_ptr<JsonObject> NewObject();
std::shared_ptr<JsonArray> NewArray();

// A dictionary or a list; the empty value (and "Invalid JSON") for anything else.
JsonValue ParseJson(std::string_view text);
// The errors of the last ParseJson, each followed by CR LF.
std::string GetJsonErrors();
std::string ToJsonString(const JsonValue& value);
std::string EncodeJsonString(std::string_view text);

}  // namespace JSON
