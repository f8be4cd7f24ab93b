#include "scene/json_document.h"

#include <cerrno>
#include <cstring>
#include <iterator>
#include <memory>
#include <new>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "scene/json_text.h"

namespace vh::scene {

namespace {

using Json = nlohmann::ordered_json;
using Members = std::vector<Json::object_t::value_type>;  // what an ordered object is

// Up to this many keys a duplicate is found by looking through the object;
// beyond it, through an index of its members by key.
constexpr std::size_t kKeysScanned = 16;

// What the JSON library allocates for a value of each kind, close enough to
// hold a budget.
constexpr std::size_t kValueBytes = sizeof(Json);
constexpr std::size_t kArrayBytes = sizeof(Json::array_t);
constexpr std::size_t kObjectBytes = sizeof(Json::object_t);
constexpr std::size_t kKeyBytes = sizeof(Json::object_t::value_type) - sizeof(Json);
constexpr std::size_t kShortString = 15;  // kept inside the string object itself

std::size_t TextBytes(const std::string& text) {
  return text.size() > kShortString ? text.size() + 1 : 0;
}

std::string WithoutExceptionTag(const std::string& message) {
  if (!message.empty() && message[0] == '[') {
    if (const std::size_t end = message.find("] "); end != std::string::npos) {
      return message.substr(end + 2);
    }
  }
  return message;
}

std::string Size(std::uint64_t bytes) {
  if (bytes % (1u << 20) == 0) {
    return std::to_string(bytes >> 20) + " MiB";
  }
  return bytes % 1024 == 0 ? std::to_string(bytes >> 10) + " KiB"
                           : std::to_string(bytes) + " bytes";
}

// Builds the document from the parser's events (the library's own builder
// neither bounds depth nor sees duplicate keys, and its per-event depth
// callback costs a rescan of the parent at every container's end).
class Builder {
 public:
  explicit Builder(const JsonLimits& limits) : limits_(limits) {}
  ~Builder() { ReleaseJsonDocument(root_); }
  Builder(const Builder&) = delete;
  Builder& operator=(const Builder&) = delete;

  bool null() { return add(Json(nullptr)); }
  bool boolean(bool value) { return add(Json(value)); }
  bool number_integer(Json::number_integer_t value) { return add(Json(value)); }
  bool number_unsigned(Json::number_unsigned_t value) { return add(Json(value)); }
  bool number_float(Json::number_float_t value, const Json::string_t&) { return add(Json(value)); }
  bool string(Json::string_t& value) {
    if (rootRefused(Json::value_t::string)) {
      return true;
    }
    return charge(sizeof(Json::string_t) + TextBytes(value)) && add(Json(std::move(value)));
  }
  bool binary(Json::binary_t&) { return fail("binary values are not JSON"); }

  bool start_object(std::size_t) { return open(Json::value_t::object, kObjectBytes); }
  bool start_array(std::size_t) { return open(Json::value_t::array, kArrayBytes); }
  bool end_object() { return close(); }
  bool end_array() { return close(); }

  bool key(Json::string_t& key) {
    if (discarding_) {
      return true;
    }
    Frame& frame = frames_.back();
    if (isDuplicate(frame, key)) {
      return fail(pathOfInnermost() + "duplicate key " + QuoteForMessage(key));
    }
    if (!charge(kKeyBytes + TextBytes(key))) {
      return false;
    }
    frame.key = std::move(key);
    return true;
  }

  bool parse_error(std::size_t, const std::string&, const Json::exception& e) {
    return fail("not JSON: " + OneLine(WithoutExceptionTag(e.what())));
  }

  // After a parse that went through: the document, or the error.
  std::optional<Json> finish(std::string& error) {
    if (!error_.empty()) {
      error = error_;
      return std::nullopt;
    }
    if (discarding_) {
      error = std::string("expected an object, got ") + KindOf(Json(rootType_));
      return std::nullopt;
    }
    return std::move(root_);
  }

  const std::string& error() const { return error_; }

 private:
  // A large object's members by key, held as indices, which stay valid as
  // the members grow: the keys are not copied a second time, outside the
  // budget.
  struct KeyOfMember {
    using is_transparent = void;
    const Members* members;
    std::string_view key(std::size_t member) const { return (*members)[member].first; }
    std::string_view key(std::string_view key) const { return key; }
    template <typename A>
    std::size_t operator()(const A& a) const {
      return std::hash<std::string_view>{}(key(a));
    }
    template <typename A, typename B>
    bool operator()(const A& a, const B& b) const {
      return key(a) == key(b);
    }
  };
  using KeyIndex = std::unordered_set<std::size_t, KeyOfMember, KeyOfMember>;

  struct Frame {
    Json* container;
    std::string key;                 // of the member being read
    std::unique_ptr<KeyIndex> keys;  // once the object is large
  };

  bool fail(std::string what) {
    if (error_.empty()) {
      error_ = std::move(what);
    }
    return false;
  }

  bool charge(std::size_t bytes) {
    used_ += bytes;
    if (used_ > limits_.memoryBudget) {
      return fail("takes more than " + Size(limits_.memoryBudget) + " of memory");
    }
    return true;
  }

  // A root the caller would refuse is parsed to its end but not kept.
  bool rootRefused(Json::value_t type) {
    if (!started_) {
      started_ = true;
      rootType_ = type;
      discarding_ = limits_.rootMustBeObject && type != Json::value_t::object;
    }
    return discarding_;
  }

  bool add(Json&& value) {
    if (rootRefused(value.type())) {
      return true;
    }
    if (!charge(kValueBytes)) {
      return false;
    }
    place(std::move(value));
    return true;
  }

  Json* place(Json&& value) {
    if (frames_.empty()) {
      root_ = std::move(value);
      return &root_;
    }
    Frame& frame = frames_.back();
    if (frame.container->is_array()) {
      auto& elements = *frame.container->get_ptr<Json::array_t*>();
      elements.push_back(std::move(value));
      return &elements.back();
    }
    // Keys are unique already, so the member is appended without the
    // ordered object's own search for the key.
    Members& members = *frame.container->get_ptr<Json::object_t*>();
    members.emplace_back(std::move(frame.key), std::move(value));
    if (frame.keys) {
      frame.keys->insert(members.size() - 1);
    }
    return &members.back().second;
  }

  bool open(Json::value_t type, std::size_t bytes) {
    if (depth_ == limits_.maxDepth) {
      return fail("nested deeper than " + std::to_string(limits_.maxDepth) + " levels");
    }
    ++depth_;
    if (rootRefused(type)) {
      return true;
    }
    if (!charge(kValueBytes + bytes)) {
      return false;
    }
    frames_.push_back({place(Json(type)), {}, nullptr});
    return true;
  }

  bool close() {
    --depth_;
    if (!discarding_) {
      frames_.pop_back();
    }
    return true;
  }

  bool isDuplicate(Frame& frame, const std::string& key) {
    const Members& members = *frame.container->get_ptr<const Json::object_t*>();
    if (!frame.keys && members.size() < kKeysScanned) {
      for (const auto& member : members) {
        if (member.first == key) {
          return true;
        }
      }
      return false;
    }
    if (!frame.keys) {
      const KeyOfMember keyOf{&members};
      frame.keys = std::make_unique<KeyIndex>(0, keyOf, keyOf);
      for (std::size_t i = 0; i < members.size(); ++i) {
        frame.keys->insert(i);
      }
    }
    return frame.keys->find(std::string_view(key)) != frame.keys->end();
  }

  // "a.b[2].c: " for the innermost open object, as the scene reader names
  // places; "" at the root.
  std::string pathOfInnermost() const {
    std::string path;
    for (std::size_t i = 0; i + 1 < frames_.size(); ++i) {
      const Json& container = *frames_[i].container;
      if (container.is_array()) {
        path += "[" + std::to_string(container.size() - 1) + "]";
      } else {
        const Members& members = *container.get_ptr<const Json::object_t*>();
        path += (path.empty() ? "" : ".") + members.back().first;
      }
    }
    return path.empty() ? path : path + ": ";
  }

  const JsonLimits& limits_;
  Json root_;
  std::vector<Frame> frames_;
  int depth_ = 0;
  std::size_t used_ = 0;
  bool started_ = false;
  bool discarding_ = false;
  Json::value_t rootType_ = Json::value_t::null;
  std::string error_;
};

// Why the input stopped the parser: thrown from the input, so that the
// parser does not go on to build an error message over what it holds.
struct InputStopped {
  std::string why;
};

// The parser's input: a text in memory, or a file or pipe read in chunks of
// which no more than the cap are taken, each looked through as it is handed
// over. The JSON library keeps every byte
// of a string or number, and every byte since the last one for its error
// messages (spelling out each control character in eight), so a longer
// token, or a longer stretch without one (blank lines, comments, empty
// containers, literals), is refused before it costs more than a few MiB.
class TextInput {
 public:
  static constexpr std::uint64_t kMaxStretch = 1u << 20;  // the "1 MiB" of the messages

  explicit TextInput(std::string_view text) : text_(text) {}
  TextInput(std::FILE* file, std::uint64_t cap)
      : file_(file), cap_(cap), buffer_(std::make_unique<char[]>(kChunk)) {}

  struct Iterator {
    using iterator_category = std::input_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = const char&;

    TextInput* input;  // NULL: the end
    reference operator*() const { return *input->next_; }
    Iterator& operator++() {
      ++input->next_;
      return *this;
    }
    Iterator operator++(int) {
      Iterator before = *this;
      ++input->next_;
      return before;
    }
    bool operator==(const Iterator& other) const { return atEnd() == other.atEnd(); }
    bool atEnd() const { return input == nullptr || !input->available(); }
  };

  Iterator begin() { return {this}; }
  static Iterator end() { return {nullptr}; }

 private:
  enum class State { Between, String, Escape, Number, Slash, LineComment, BlockComment, BlockStar };

  static bool InNumber(char c) {
    return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E';
  }

  // Hands [first, last) to the parser, up to the byte that breaks a limit;
  // the parser is stopped there unless the text before ends it first.
  void accept(const char* first, const char* last) {
    next_ = first;
    last_ = last;
    for (const char* c = first; c != last; ++c) {
      if (const char* broken = pass(*c)) {
        last_ = c;
        stopped_ = std::string("not JSON: ") + broken + ", at line " + std::to_string(line_);
        return;
      }
    }
  }

  // What limit the byte breaks, if any.
  const char* pass(char c) {
    if (c == '\n') {
      ++line_;
    }
    switch (state_) {
      case State::String:
      case State::Escape:
        state_ = state_ == State::Escape ? State::String
                 : c == '\\'             ? State::Escape
                 : c == '"'              ? State::Between
                                         : State::String;
        return ++token_ > kMaxStretch ? "a string longer than 1 MiB" : nullptr;
      case State::Number:
        if (InNumber(c)) {
          return ++token_ > kMaxStretch ? "a number longer than 1 MiB" : nullptr;
        }
        state_ = State::Between;
        [[fallthrough]];
      case State::Between:
        if (c == '"' || c == '-' || (c >= '0' && c <= '9')) {
          state_ = c == '"' ? State::String : State::Number;
          token_ = 0;
          sinceToken_ = 0;
          return nullptr;
        }
        if (c == '/') {
          state_ = State::Slash;
        }
        break;
      case State::Slash:
        state_ = c == '/' ? State::LineComment : c == '*' ? State::BlockComment : State::Between;
        break;
      case State::LineComment:
        state_ = c == '\n' || c == '\r' ? State::Between : State::LineComment;
        break;
      case State::BlockComment:
        state_ = c == '*' ? State::BlockStar : State::BlockComment;
        break;
      case State::BlockStar:
        state_ = c == '/' ? State::Between : c == '*' ? State::BlockStar : State::BlockComment;
        break;
    }
    return ++sinceToken_ > kMaxStretch ? "over 1 MiB without a string or number" : nullptr;
  }

  bool available() {
    while (next_ == last_) {
      if (!stopped_.empty()) {
        throw InputStopped{stopped_};
      }
      if (!text_.empty()) {
        const std::string_view chunk = text_.substr(0, kChunk);
        text_.remove_prefix(chunk.size());
        accept(chunk.data(), chunk.data() + chunk.size());
        continue;
      }
      if (file_ == nullptr || std::feof(file_)) {
        return false;
      }
      // Cleared first, so that a failure that sets no errno of its own is not
      // named after an earlier one.
      errno = 0;
      const std::size_t n = std::fread(buffer_.get(), 1, kChunk, file_);
      if (n == 0 && std::ferror(file_)) {
        throw InputStopped{std::string("cannot read: ") + std::strerror(errno != 0 ? errno : EIO)};
      }
      read_ += n;
      if (read_ > cap_) {
        throw InputStopped{"cannot read: larger than " + Size(cap_)};
      }
      accept(buffer_.get(), buffer_.get() + n);
    }
    return true;
  }

  static constexpr std::size_t kChunk = 1 << 16;
  std::string_view text_;  // not yet handed over
  std::FILE* file_ = nullptr;
  std::uint64_t cap_ = 0;
  std::uint64_t read_ = 0;
  std::unique_ptr<char[]> buffer_;
  const char* next_ = nullptr;
  const char* last_ = nullptr;
  State state_ = State::Between;
  std::uint64_t token_ = 0;       // bytes of the string or number being read
  std::uint64_t sinceToken_ = 0;  // bytes since the last one began
  std::uint64_t line_ = 1;
  std::string stopped_;  // why the parser stops where the text handed over ends
};

std::optional<Json> Parse(TextInput& input, const JsonLimits& limits, std::string& error) {
  try {
    Builder builder(limits);
    Json::sax_parse(input.begin(), TextInput::end(), &builder,
                    nlohmann::detail::input_format_t::json, true, true);
    return builder.finish(error);
  } catch (const InputStopped& stopped) {
    error = stopped.why;
  } catch (const std::bad_alloc&) {
    error = "out of memory";
  }
  return std::nullopt;
}

}  // namespace

std::optional<Json> ParseJsonDocument(std::string_view text, const JsonLimits& limits,
                                      std::string& error) {
  if (limits.maxInputBytes != 0 && text.size() > limits.maxInputBytes) {
    error = "cannot read: larger than " + Size(limits.maxInputBytes);
    return std::nullopt;
  }
  TextInput input(text);
  return Parse(input, limits, error);
}

std::optional<Json> ReadJsonDocument(std::FILE* file, const JsonLimits& limits,
                                     std::string& error) {
  try {
    TextInput input(file, limits.maxInputBytes);
    return Parse(input, limits, error);
  } catch (const std::bad_alloc&) {
    error = "out of memory";
  }
  return std::nullopt;
}

void ReleaseJsonDocument(Json& document) noexcept {
  if (document.is_array()) {
    auto& elements = *document.get_ptr<Json::array_t*>();
    for (Json& element : elements) {
      ReleaseJsonDocument(element);
    }
    elements.clear();
  } else if (document.is_object()) {
    Members& members = *document.get_ptr<Json::object_t*>();
    for (auto& member : members) {
      ReleaseJsonDocument(member.second);
    }
    members.clear();
  }
}

}  // namespace vh::scene
