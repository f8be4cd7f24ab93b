#include "scene/json_document.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <memory>
#include <new>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/message_text.h"
#include "scene/json_text.h"

namespace vh::scene {

namespace {

using Json = nlohmann::ordered_json;
using Members = std::vector<Json::object_t::value_type>;  // what an ordered object is

// Up to this many keys a duplicate is found by looking through the object
// as each key comes; a larger object's keys are sorted once it is closed,
// so that no choice of keys can slow the search (a hash of them could be
// aimed at).
constexpr std::size_t kKeysScanned = 16;

// What the heap takes for a block: the allocator's header, rounded up to
// its granule (glibc's; close enough for the other allocators).
constexpr std::size_t HeapBlock(std::size_t bytes) {
  return bytes == 0 ? 0 : std::max<std::size_t>(32, (bytes + 8 + 15) & ~std::size_t{15});
}

// A string's own storage, beyond what the string object holds inside.
std::size_t TextBytes(const std::string& text) {
  return text.capacity() > 15 ? HeapBlock(text.capacity() + 1) : 0;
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
    return charge(HeapBlock(sizeof(Json::string_t)) + TextBytes(value)) &&
           add(Json(std::move(value)));
  }
  bool binary(Json::binary_t&) { return fail("binary values are not JSON"); }

  bool start_object(std::size_t) {
    return open(Json::value_t::object, HeapBlock(sizeof(Json::object_t)));
  }
  bool start_array(std::size_t) {
    return open(Json::value_t::array, HeapBlock(sizeof(Json::array_t)));
  }
  bool end_object() { return discarding_ || firstDuplicateOfLargeObject() ? close() : false; }
  bool end_array() { return close(); }

  bool key(Json::string_t& key) {
    if (discarding_) {
      return true;
    }
    Frame& frame = frames_.back();
    if (isDuplicate(frame, key)) {
      return fail(pathOfInnermost() + "duplicate key " + QuoteForMessage(key));
    }
    if (!charge(TextBytes(key))) {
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
  struct Frame {
    Json* container;
    std::string key;  // of the member being read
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

  // A vector full to its capacity grows as the library's does, to twice
  // its size; both blocks live while the elements move, so both are charged
  // until the old one is gone.
  //
  // An object starts with room for two members: its members' keys are const,
  // so growing copies each member whole instead of moving it, and most of a
  // scene's objects have two or more.
  template <typename Vector>
  bool makeRoom(Vector& elements) {
    const std::size_t capacity = elements.capacity();
    if (elements.size() < capacity) {
      return true;
    }
    constexpr std::size_t first = std::is_same_v<Vector, Members> ? 2 : 1;
    const std::size_t grown = capacity == 0 ? first : 2 * capacity;
    const std::size_t element = sizeof(typename Vector::value_type);
    if (!charge(HeapBlock(grown * element))) {
      return false;
    }
    elements.reserve(grown);
    used_ -= HeapBlock(capacity * element);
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
    return place(std::move(value)) != nullptr;
  }

  // Where the value went, or NULL over the budget.
  Json* place(Json&& value) {
    if (frames_.empty()) {
      root_ = std::move(value);
      return &root_;
    }
    Frame& frame = frames_.back();
    if (frame.container->is_array()) {
      auto& elements = *frame.container->get_ptr<Json::array_t*>();
      if (!makeRoom(elements)) {
        return nullptr;
      }
      elements.push_back(std::move(value));
      return &elements.back();
    }
    // Keys are unique already (or checked at the object's end), so the
    // member is appended without the ordered object's own search for it.
    Members& members = *frame.container->get_ptr<Json::object_t*>();
    if (!makeRoom(members)) {
      return nullptr;
    }
    members.emplace_back(std::move(frame.key), std::move(value));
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
    if (!charge(bytes)) {
      return false;
    }
    Json* container = place(Json(type));
    if (container == nullptr) {
      return false;
    }
    frames_.push_back({container, {}});
    return true;
  }

  bool close() {
    --depth_;
    if (!discarding_) {
      frames_.pop_back();
    }
    return true;
  }

  // Among the first keys of an object, as each comes.
  static bool isDuplicate(const Frame& frame, const std::string& key) {
    const Members& members = *frame.container->get_ptr<const Json::object_t*>();
    if (members.size() >= kKeysScanned) {
      return false;
    }
    for (const auto& member : members) {
      if (member.first == key) {
        return true;
      }
    }
    return false;
  }

  // A large object's keys in order, each with its place: the duplicate
  // named is the one the scan would have met first, the earliest second
  // use of a key. True when there is none.
  bool firstDuplicateOfLargeObject() {
    const Members& members = *frames_.back().container->get_ptr<const Json::object_t*>();
    if (members.size() <= kKeysScanned) {
      return true;
    }
    const std::size_t indexBytes = HeapBlock(members.size() * sizeof(std::size_t));
    if (!charge(indexBytes)) {
      return false;
    }
    std::vector<std::size_t> order(members.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
      order[i] = i;
    }
    std::sort(order.begin(), order.end(), [&members](std::size_t a, std::size_t b) {
      const int compared = members[a].first.compare(members[b].first);
      return compared != 0 ? compared < 0 : a < b;
    });
    std::size_t second = members.size();
    for (std::size_t i = 1; i < order.size(); ++i) {
      if (members[order[i]].first == members[order[i - 1]].first &&
          (i < 2 || members[order[i - 1]].first != members[order[i - 2]].first)) {
        second = std::min(second, order[i]);
      }
    }
    used_ -= indexBytes;
    if (second == members.size()) {
      return true;
    }
    return fail(pathOfInnermost() + "duplicate key " + QuoteForMessage(members[second].first));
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
        path += (path.empty() ? "" : ".") + platform::EscapedForMessage(members.back().first);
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
    // Inline while the chunk lasts: the parser asks before every byte.
    bool atEnd() const {
      return input == nullptr || (input->next_ == input->last_ && !input->available());
    }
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
