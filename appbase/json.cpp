#include "appbase/json.h"

#include <charconv>
#include <cmath>

#include "appbase/string_builder.h"
#include "plat/base/text.h"

namespace JSON {
namespace {

std::string g_errors;

void AddError(const std::string& e) { g_errors += e + "\r\n"; }

class Reader {
 public:
  explicit Reader(std::string_view t) : t_(t) {}

  JsonValue Top() {
    Skip();
    if (p_ < t_.size() && t_[p_] == '{') return Object();
    if (p_ < t_.size() && t_[p_] == '[') return Array();
    AddError("Invalid JSON");
    return {};
  }

 private:
  std::string Pos() const { return std::to_string(p_ + 1); }
  std::string Rest() const { return std::string(t_.substr(std::min(p_, t_.size()))); }
  std::string Next20() const { return std::string(t_.substr(std::min(p_, t_.size()), 20)); }
  std::string Last20() const { return std::string(t_.substr(t_.size() > 20 ? t_.size() - 20 : 0)); }

  void Fail(const std::string& e) {
    AddError(e);
    failed_ = true;
  }

  void Skip() {
    while (p_ < t_.size()) {
      char c = t_[p_];
      if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '(' || c == ')') {
        ++p_;
      } else if (t_.compare(p_, 2, "/*") == 0) {
        size_t e = t_.find("*/", p_ + 2);
        p_ = e == std::string_view::npos ? t_.size() : e + 2;
      } else if (t_.compare(p_, 2, "//") == 0) {
        size_t e = t_.find('\n', p_ + 2);
        p_ = e == std::string_view::npos ? t_.size() : e + 1;
      } else {
        break;
      }
    }
  }

  // One value at p_; on failure the error is recorded and failed_ set.
  JsonValue Value(bool inArray) {
    Skip();
    if (p_ >= t_.size()) {
      Fail(inArray ? "Missing ']': " + Last20() : "Missing '}': " + Last20());
      return {};
    }
    char c = t_[p_];
    if ((c == '{' || c == '[') && depth_ >= kMaxDepth) {
      Fail(inArray ? "Invalid Array at position " + Pos() + " : " + Next20()
                   : "Invalid Object at position " + Pos() + " : " + Rest());
      return {};
    }
    if (c == '{') return Object();
    if (c == '[') return Array();
    if (c == '"' || c == '\'') return String();
    if (c == 't' || c == 'f') {
      if (t_.compare(p_, 4, "true") == 0) {
        p_ += 4;
        return true;
      }
      if (t_.compare(p_, 5, "false") == 0) {
        p_ += 5;
        return false;
      }
      Fail("Invalid Boolean at position " + Pos() + " : " + Rest());
      return {};
    }
    if (c == 'n') {
      if (t_.compare(p_, 4, "null") == 0) {
        p_ += 4;
        return JsonNull{};
      }
      Fail("Invalid null value at position " + Pos() + " : " + Rest());
      return {};
    }
    return Number(inArray);
  }

  JsonValue Number(bool inArray) {
    size_t start = p_;
    while (p_ < t_.size() && std::string_view("+-0123456789.eE").find(t_[p_]) != std::string_view::npos) ++p_;
    // from_chars takes no "+" sign, hand-written scripts do: "+5", "+.5".
    size_t digits = start;
    if (p_ - start > 1 && t_[start] == '+' && t_[start + 1] != '+' && t_[start + 1] != '-') ++digits;
    double v = 0;
    auto [ptr, ec] = std::from_chars(t_.data() + digits, t_.data() + p_, v);
    if (p_ == start || ec != std::errc() || ptr != t_.data() + p_) {
      p_ = start;
      Fail(inArray ? "Invalid Array at position " + Pos() + " : " + Next20()
                   : "Invalid Object at position " + Pos() + " : " + Rest());
      return {};
    }
    return v;
  }

  void AppendUtf16(std::u16string& out, std::string_view utf8) { out += plat::Utf8ToUtf16(utf8); }

  JsonValue String() {
    char quote = t_[p_++];
    std::u16string out;
    size_t runStart = p_;
    while (p_ < t_.size() && t_[p_] != quote) {
      if (t_[p_] != '\\') {
        ++p_;
        continue;
      }
      AppendUtf16(out, t_.substr(runStart, p_ - runStart));
      ++p_;
      if (p_ >= t_.size()) break;
      char e = t_[p_++];
      switch (e) {
        case 'b': out += u'\b'; break;
        case 'f': out += u'\f'; break;
        case 'n': out += u'\n'; break;
        case 'r': out += u'\r'; break;
        case 't': out += u'\t'; break;
        case 'u': {
          unsigned code = 0;
          auto [ptr, ec] = std::from_chars(t_.data() + p_, t_.data() + std::min(p_ + 4, t_.size()), code, 16);
          if (ec == std::errc() && ptr == t_.data() + p_ + 4) {
            out += static_cast<char16_t>(code);
            p_ += 4;
          }
          break;
        }
        default:
          // \" \\ \/ \' give the character; before anything else the backslash goes.
          AppendUtf16(out, std::string_view(&e, 1));
      }
      runStart = p_;
    }
    AppendUtf16(out, t_.substr(runStart, std::min(p_, t_.size()) - runStart));
    if (p_ < t_.size()) ++p_;  // closing quote
    return plat::Utf16ToUtf8(out);
  }

  bool Key(std::string& key) {
    char c = t_[p_];
    if (c == '"' || c == '\'') {
      key = *String().AsString();
      return true;
    }
    size_t start = p_;
    while (p_ < t_.size() && t_[p_] != ':' && t_[p_] != ' ' && t_[p_] != '\t' && t_[p_] != '\r' &&
           t_[p_] != '\n' && t_[p_] != ',' && t_[p_] != '}')
      ++p_;
    key = std::string(t_.substr(start, p_ - start));
    return !key.empty();
  }

  JsonValue Object() {
    auto obj = NewObject();
    ++p_;  // '{'
    Depth depth(depth_);
    for (;;) {
      Skip();
      if (p_ >= t_.size()) {
        Fail("Missing '}': " + Last20());
        return obj;
      }
      char c = t_[p_];
      if (c == '}') {
        ++p_;
        return obj;
      }
      if (c == ',') {
        ++p_;
        continue;
      }
      size_t keyPos = p_;
      std::string key;
      if (!Key(key)) {
        p_ = keyPos;
        Fail("Invalid Object at position " + Pos() + " : " + Rest());
        return obj;
      }
      Skip();
      if (p_ >= t_.size() || t_[p_] != ':') {
        Fail("Invalid Key at position " + std::to_string(keyPos + 1) + " : " + key);
        return obj;
      }
      ++p_;
      JsonValue v = Value(false);
      if (failed_) return obj;
      if (!obj->Add(key, std::move(v))) {
        Fail("Duplicate key: " + key);
        return obj;
      }
    }
  }

  JsonValue Array() {
    auto arr = NewArray();
    ++p_;  // '['
    Depth depth(depth_);
    for (;;) {
      Skip();
      if (p_ >= t_.size()) {
        Fail("Missing ']': " + Last20());
        return arr;
      }
      char c = t_[p_];
      if (c == ']') {
        ++p_;
        return arr;
      }
      if (c == ',') {
        ++p_;
        continue;
      }
      JsonValue v = Value(true);
      if (failed_) return arr;
      arr->push_back(std::move(v));
    }
  }

  // Nesting deeper than any configuration needs would only exhaust the stack.
  static constexpr int kMaxDepth = 512;
  struct Depth {
    int& d;
    explicit Depth(int& v) : d(v) { ++d; }
    ~Depth() { --d; }
  };

  std::string_view t_;
  size_t p_ = 0;
  bool failed_ = false;
  int depth_ = 0;
};

std::string NumberText(double v) {
  if (!std::isfinite(v)) return "null";
  char buf[64];
  auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 15);
  if (ec != std::errc()) return "null";
  std::string s(buf, ptr);
  for (char& c : s)
    if (c == 'e') c = 'E';
  return s;
}

void Write(const JsonValue& value, cStringBuilder& out) {
  struct Visitor {
    cStringBuilder& out;
    void operator()(std::monostate) const {}
    void operator()(JsonNull) const { out.Append("null"); }
    void operator()(bool b) const { out.Append(b ? "true" : "false"); }
    void operator()(double d) const { out.Append(NumberText(d)); }
    void operator()(const std::string& s) const { out.Append("\"" + EncodeJsonString(s) + "\""); }
    void operator()(JsonDate d) const {
      std::tm tm{};
      localtime_r(&d.time, &tm);
      char buf[64];
      std::snprintf(buf, sizeof buf, "%d/%d/%d %02d:%02d:%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                    tm.tm_hour, tm.tm_min, tm.tm_sec);
      out.Append("\"" + std::string(buf) + "\"");
    }
    void operator()(const std::shared_ptr<JsonObject>& o) const {
      if (!o) return;
      out.Append("{");
      bool first = true;
      for (const auto& [k, v] : o->Items()) {
        if (!first) out.Append(",");
        first = false;
        out.Append("\"" + EncodeJsonString(k) + "\":");
        Write(v, out);
      }
      out.Append("}");
    }
    void operator()(const std::shared_ptr<JsonArray>& a) const {
      if (!a) return;
      out.Append("[");
      for (size_t i = 0; i < a->size(); ++i) {
        if (i) out.Append(",");
        Write((*a)[i], out);
      }
      out.Append("]");
    }
  };
  std::visit(Visitor{out}, value.storage());
}

}  // namespace

JsonObject* JsonValue::AsObject() const {
  auto* p = std::get_if<std::shared_ptr<JsonObject>>(&v_);
  return p ? p->get() : nullptr;
}

JsonArray* JsonValue::AsArray() const {
  auto* p = std::get_if<std::shared_ptr<JsonArray>>(&v_);
  return p ? p->get() : nullptr;
}

bool JsonObject::Add(std::string key, JsonValue value) {
  if (Exists(key)) return false;
  items_.emplace_back(std::move(key), std::move(value));
  return true;
}

void JsonObject::Set(const std::string& key, JsonValue value) {
  for (auto& kv : items_)
    if (kv.first == key) {
      kv.second = std::move(value);
      return;
    }
  items_.emplace_back(key, std::move(value));
}

const JsonValue* JsonObject::Find(std::string_view key) const {
  for (const auto& kv : items_)
    if (kv.first == key) return &kv.second;
  return nullptr;
}

std::shared_ptr<JsonObject> NewObject() { return std::make_shared<JsonObject>(); }
std::shared_ptr<JsonArray> NewArray() { return std::make_shared<JsonArray>(); }

JsonValue ParseJson(std::string_view text) {
  g_errors.clear();
  Reader r(text);
  return r.Top();
}

std::string GetJsonErrors() { return g_errors; }

std::string ToJsonString(const JsonValue& value) {
  cStringBuilder out;
  Write(value, out);
  return out.toString();
}

std::string EncodeJsonString(std::string_view text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (char16_t c : plat::Utf8ToUtf16(text)) {
    switch (c) {
      case u'"': out += "\\\""; break;
      case u'\\': out += "\\\\"; break;
      case u'/': out += "\\/"; break;
      case u'\b': out += "\\b"; break;
      case u'\f': out += "\\f"; break;
      case u'\n': out += "\\n"; break;
      case u'\r': out += "\\r"; break;
      case u'\t': out += "\\t"; break;
      default:
        if (c >= 32 && c <= 126) {
          out += static_cast<char>(c);
        } else {
          out += "\\u";
          for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(c >> shift) & 0xF];
        }
    }
  }
  return out;
}

}  // namespace JSON
