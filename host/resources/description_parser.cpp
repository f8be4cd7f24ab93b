/*
 * Turns the tokens of one description file into a flat list of parameters, and afterwards fills in
 * their labels from a string table. The parser runs once per file: it reads the container's frame,
 * walks the body, recurses into groups and appends each parameter before reading what its braces
 * hold. The first fault ends the parse through the cursor's fail. Labelling needs the finished
 * list, because it decides from the parameters and drop-down items which strings the table may
 * give.
 */
#include "resources/description_parser.h"

#include <optional>
#include <set>

#include "resources/description_attributes.h"
#include "resources/string_table.h"
#include "resources/token_cursor.h"

namespace vh::res {
namespace {

// Serves a single run, which moves the result out. It keeps references to the stem, the symbols
// and the includes, so they must outlive it. Tokens are also held by reference while later ones
// are read, which needs the cursor to leave them in place.
class DescriptionParser {
 public:
  DescriptionParser(const SourceFile& file, const std::string& fileStem,
                    const std::map<std::string, std::int32_t>& symbols,
                    const std::map<std::string, Description>& includes)
      : in_(file), fileStem_(fileStem), symbols_(symbols), includes_(includes) {}

  ParsedDescription run() {
    const Token& container = in_.expectIdentifier("CONTAINER");
    if (container.text != "CONTAINER") {
      in_.fail(container, "expected CONTAINER, found " + container.text);
    }
    const Token& name = in_.expectIdentifier("the description name after CONTAINER");
    // Only the container's name is folded, not the stem: CONTAINER Xbase fits xbase.res, while a
    // file called Xbase.res is refused.
    if (Lowercase(name.text) != fileStem_) {
      in_.fail(name, "description " + name.text + " must be in the file " + Lowercase(name.text) +
                         ".res");
    }
    out_.description.name = name.text;
    const Token& open = in_.expectPunct('{', "after CONTAINER " + out_.description.name);
    // No group and depth 0 mark the container level, the one place where NAME and INCLUDE are
    // accepted.
    parseItems(open, "CONTAINER " + out_.description.name, std::nullopt, 0);
    if (!in_.atEnd()) {
      in_.fail(in_.peek(), "unexpected " + DescribeToken(in_.peek()) + " after the CONTAINER");
    }
    if (out_.nameSymbol.empty()) {
      // Without a NAME entry the container's own name becomes the key of its string.
      out_.nameSymbol = out_.description.name;
    }
    return std::move(out_);
  }

 private:
  // Items of the container (group unset) or of the group at that index.
  void parseItems(const Token& open, const std::string& block, std::optional<std::size_t> group,
                  int depth) {
    while (!in_.atPunct('}')) {
      in_.failIfUnclosed(open, block);
      const Token& word = in_.expectIdentifier("a parameter keyword");
      // Parameters may stand at both levels, attributes only inside a group. A NAME or INCLUDE
      // inside a group therefore ends as an unknown keyword, as does an attribute directly in the
      // container.
      if (const auto kind = KindFromKeyword(word.text)) {
        parseParam(*kind, word, group, depth);
      } else if (!group && word.text == "NAME") {
        parseName(word);
      } else if (!group && word.text == "INCLUDE") {
        parseInclude(word);
      } else if (const AttributeRule* rule = FindAttributeRule(word.text); rule && group) {
        parseAttribute(*group, *rule, word);
      } else {
        in_.fail(word, "unknown keyword " + word.text);
      }
    }
    // Takes the closing brace, so the caller goes on with the token after the block.
    in_.next();
  }

  void parseName(const Token& word) {
    // An empty nameSymbol means that no NAME has been read yet; run fills in the default only
    // after the whole body.
    if (!out_.nameSymbol.empty()) {
      in_.fail(word, "NAME given twice");
    }
    // The symbol is not looked up, so it needs no number: the bases' NAME entries Mpreview and
    // Xbase are in neither header's enum.
    out_.nameSymbol = in_.expectIdentifier("a symbol after NAME").text;
    in_.expectPunct(';', "after NAME " + out_.nameSymbol);
  }

  // The included description's parameters, in its order, at this point.
  void parseInclude(const Token& word) {
    const Token& name = in_.expectIdentifier("a description name after INCLUDE");
    const auto it = includes_.find(name.text);
    if (it == includes_.end()) {
      in_.fail(name, "unknown description " + name.text + " to include");
    }
    if (!included_.insert(name.text).second) {
      in_.fail(name, name.text + " is included twice");
    }
    in_.expectPunct(';', "after INCLUDE " + name.text);
    for (const DescParam& param : it->second.params) {
      // Included ids share one table with the file's own, so a clash is found whichever of the two
      // comes first. On a clash emplace leaves the earlier entry in place, and the message names
      // its symbol.
      const auto [used, fresh] = usedIds_.emplace(param.id, param.symbol);
      if (!fresh) {
        in_.fail(word, "id " + std::to_string(param.id) + " of " + param.symbol + " in " +
                           name.text + " is already used by " + used->second);
      }
      if (param.kind == ParamKind::Group) {
        // Taken before the push, the size is the index the group is about to get: 0 for
        // ID_SHADERPROPERTIES when INCLUDE Xbase comes first. Parameters are only ever appended,
        // so the index stays right.
        includedGroups_.emplace(param.id, params().size());
      }
      params().push_back(param);
      // Marks the copy as labelled already; LabelDescription leaves such parameters alone.
      params().back().includedFrom = name.text;
    }
  }

  void parseParam(ParamKind kind, const Token& keyword, std::optional<std::size_t> group,
                  int depth) {
    const Token& symbol = in_.expectIdentifier("a symbol after " + keyword.text);
    const std::int32_t id = lookup(symbol);
    // A group of an included description opens again to take more items.
    if (const auto reopened = includedGroups_.find(id);
        kind == ParamKind::Group && reopened != includedGroups_.end()) {
      // Reopening adds no parameter and skips the check for used ids, which would refuse the
      // group's id. New items get the included group as their parent, and its attributes stay:
      // since Xbase's group already has DEFAULT 1, another DEFAULT here fails as given twice.
      if (depth >= kMaxGroupDepth) {
        in_.fail(keyword, "groups nested deeper than " + std::to_string(kMaxGroupDepth));
      }
      const std::string block = keyword.text + " " + symbol.text;
      const Token& open = in_.expectPunct('{', "after " + block);
      parseItems(open, block, reopened->second, depth + 1);
      return;
    }
    // The number counts, not the name: two symbols with the same value cannot both be parameters
    // of one description.
    const auto [used, fresh] = usedIds_.emplace(id, symbol.text);
    if (!fresh) {
      in_.fail(symbol, "id " + std::to_string(id) + " of " + symbol.text + " is already used by " +
                           used->second);
    }
    DescParam param;
    param.kind = kind;
    param.id = id;
    param.symbol = symbol.text;
    // The parent is recorded by id, with 0 for a parameter directly in the container.
    param.groupId = group ? params()[*group].id : 0;
    // An index rather than a reference, because the items of a group are appended to the same
    // vector and may reallocate it. Pushing before the body is read also puts a group ahead of its
    // members.
    const std::size_t index = params().size();
    params().push_back(std::move(param));

    const std::string block = keyword.text + " " + symbol.text;
    const Token& open = in_.expectPunct('{', "after " + block);
    if (kind == ParamKind::Group) {
      // Depth counts the enclosing groups, so with a limit of 2 the groups at depths 0 and 1 pass
      // and a third level fails. This also bounds the recursion through parseItems.
      if (depth >= kMaxGroupDepth) {
        in_.fail(keyword, "groups nested deeper than " + std::to_string(kMaxGroupDepth));
      }
      parseItems(open, block, index, depth + 1);
    } else {
      parseAttributes(open, block, index);
    }
    // Waits for the closing brace because MIN and MAX may come in either order.
    checkLimits(params()[index], keyword);
  }

  void parseAttributes(const Token& open, const std::string& block, std::size_t index) {
    while (!in_.atPunct('}')) {
      in_.failIfUnclosed(open, block);
      const Token& key = in_.expectIdentifier("an attribute");
      // CYCLE has a block instead of a single value, so it is handled here and has no entry in the
      // attribute rules.
      if (key.text == "CYCLE") {
        parseCycle(index, key);
      } else if (const AttributeRule* rule = FindAttributeRule(key.text)) {
        parseAttribute(index, *rule, key);
      } else {
        in_.fail(key, "unknown attribute " + key.text);
      }
    }
    in_.next();
  }

  // Serves groups, from parseItems, as well as other parameters, from parseAttributes. The kind is
  // checked before the value, so a misplaced attribute is reported as such even if its value is
  // bad too.
  void parseAttribute(std::size_t index, const AttributeRule& rule, const Token& key) {
    const ParamKind kind = params()[index].kind;
    if (!rule.appliesTo(kind)) {
      in_.fail(key, key.text + " does not apply to " + std::string(KindKeyword(kind)));
    }
    std::string value;
    // A flag such as HIDDEN is followed directly by its semicolon. It is stored with an empty
    // value, and its presence in the map is what counts.
    if (rule.value != AttributeValue::Flag) {
      const Token& token = in_.next();
      value = token.text;
      if (!isValid(rule, kind, token)) {
        in_.fail(token, "bad value for " + key.text + ": " + DescribeToken(token) + expected(rule));
      }
    }
    in_.expectPunct(';', "after " + key.text);
    // Values are kept as the text of the token; checkLimits parses the numbers again.
    if (!params()[index].attributes.emplace(key.text, value).second) {
      in_.fail(key, key.text + " given twice");
    }
  }

  static bool isValid(const AttributeRule& rule, ParamKind kind, const Token& token) {
    switch (rule.value) {
      case AttributeValue::Number:
        // The parameter's kind picks the number format, so a fraction such as 0.5 suits MIN on a
        // REAL but not on a LONG.
        return token.kind == TokenKind::Number &&
               (kind == ParamKind::Int32 ? ParseInt32(token.text).has_value()
                                         : ParseReal(token.text).has_value());
      case AttributeValue::Integer: {
        // A token that is no number, or does not fit 32 bits, leaves v empty and fails like one
        // out of range.
        const auto v = token.kind == TokenKind::Number ? ParseInt32(token.text) : std::nullopt;
        return v && *v >= rule.minimum && *v <= rule.maximum;
      }
      case AttributeValue::Word:
        for (std::string_view word : rule.words) {
          // The token must be a bare word; the same text in a token of another kind does not
          // match.
          if (token.kind == TokenKind::Identifier && token.text == word) {
            return true;
          }
        }
        return false;
      case AttributeValue::Flag:
        break;
    }
    return true;
  }

  // Ends the message for a value that isValid refused, so its cases must follow those of isValid.
  // For UNIT it lists DEGREE, PERCENT, METER.
  static std::string expected(const AttributeRule& rule) {
    switch (rule.value) {
      case AttributeValue::Number:
        return " (expected a number)";
      case AttributeValue::Integer:
        return " (expected " + std::to_string(rule.minimum) + " to " +
               std::to_string(rule.maximum) + ")";
      case AttributeValue::Word: {
        std::string list;
        for (std::string_view word : rule.words) {
          list += (list.empty() ? "" : ", ") + std::string(word);
        }
        return " (expected one of " + list + ")";
      }
      case AttributeValue::Flag:
        break;
    }
    return {};
  }

  void parseCycle(std::size_t index, const Token& key) {
    // A reference is fine here, unlike in parseParam, because reading the items adds no parameter.
    DescParam& param = params()[index];
    if (param.kind != ParamKind::Int32) {
      in_.fail(key, "CYCLE does not apply to " + std::string(KindKeyword(param.kind)));
    }
    // An empty list can stand for no CYCLE yet, since a block without items is refused below.
    if (!param.cycle.empty()) {
      in_.fail(key, "CYCLE given twice");
    }
    const std::string block = "CYCLE of " + param.symbol;
    const Token& open = in_.expectPunct('{', "after CYCLE");
    while (!in_.atPunct('}')) {
      in_.failIfUnclosed(open, block);
      const Token& symbol = in_.expectIdentifier("a cycle item symbol");
      const std::int32_t value = lookup(symbol);
      // Values must differ within one CYCLE only. They are not entered in usedIds_, so an item may
      // have the same number as a parameter.
      for (const CycleItem& item : param.cycle) {
        if (item.value == value) {
          in_.fail(symbol, "cycle item " + symbol.text + " has the value " + std::to_string(value) +
                               " of " + item.symbol);
        }
      }
      param.cycle.push_back(CycleItem{value, symbol.text, {}});
      in_.expectPunct(';', "after cycle item " + symbol.text);
    }
    in_.next();
    if (param.cycle.empty()) {
      in_.fail(key, block + " has no items");
    }
  }

  void checkLimits(const DescParam& param, const Token& at) {
    // Gives nothing for an absent attribute, so a lower bound without its upper one, or the
    // reverse, is not compared.
    const auto number = [&](const char* key) -> std::optional<double> {
      const auto it = param.attributes.find(key);
      return it == param.attributes.end() ? std::nullopt : ParseReal(it->second);
    };
    for (const auto& [low, high] : {std::pair{"MIN", "MAX"}, std::pair{"MINSLIDER", "MAXSLIDER"}}) {
      const auto a = number(low);
      const auto b = number(high);
      // Equal bounds pass: MIN 1 with MAX 1 is accepted, MIN 2 with MAX 1 is not.
      if (a && b && *a > *b) {
        in_.fail(at, std::string(low) + " of " + param.symbol + " is greater than its " + high);
      }
    }
    if (const auto step = number("STEP"); step && *step <= 0.0) {
      in_.fail(at, "STEP of " + param.symbol + " is not positive");
    }
  }

  std::int32_t lookup(const Token& symbol) const {
    const auto it = symbols_.find(symbol.text);
    if (it == symbols_.end()) {
      // The code relies on fail not returning; otherwise the next line would read through the end
      // iterator.
      in_.fail(symbol, "unknown symbol " + symbol.text);
    }
    return it->second;
  }

  std::vector<DescParam>& params() { return out_.description.params; }

  static std::string Lowercase(std::string text) {
    for (char& c : text) {
      c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return text;
  }

  TokenCursor in_;
  const std::string& fileStem_;
  const std::map<std::string, std::int32_t>& symbols_;
  const std::map<std::string, Description>& includes_;
  ParsedDescription out_;
  // From each id to the symbol that took it first, for included and own parameters alike.
  std::map<std::int32_t, std::string> usedIds_;
  std::map<std::int32_t, std::size_t> includedGroups_;  // id -> index in params
  std::set<std::string> included_;
};

}  // namespace

ParsedDescription ParseDescription(const SourceFile& file, const std::string& fileStem,
                                   const std::map<std::string, std::int32_t>& symbols,
                                   const std::map<std::string, Description>& includes) {
  return DescriptionParser(file, fileStem, symbols, includes).run();
}

void LabelDescription(ParsedDescription& parsed, const std::map<std::string, std::int32_t>& symbols,
                      const SourceFile& table) {
  Description& description = parsed.description;
  // The symbols this table may label: the description's name, its own parameters and their
  // drop-down items.
  std::set<std::string> keys{parsed.nameSymbol};
  std::map<std::string, std::string> includedKeys;  // symbol -> the description labelling it
  for (const DescParam& param : description.params) {
    if (!param.includedFrom.empty()) {
      includedKeys.emplace(param.symbol, param.includedFrom);
      continue;
    }
    keys.insert(param.symbol);
    for (const CycleItem& item : param.cycle) {
      keys.insert(item.symbol);
    }
  }
  // An empty answer accepts the key, and other text says why it is refused. The tests run from the
  // specific to the general, so that a key labelled elsewhere is not reported as foreign or
  // unknown.
  const auto check = [&](const std::string& key) -> std::string {
    if (keys.count(key) != 0) {
      return {};
    }
    if (const auto it = includedKeys.find(key); it != includedKeys.end()) {
      return key + " is labelled by the included description " + it->second;
    }
    if (symbols.count(key) != 0) {
      return key + " is not part of description " + description.name;
    }
    return "unknown symbol " + key;
  };
  const auto strings = ParseStringTable(table, description.name, check);
  const auto label = [&](const std::string& symbol) {
    const auto it = strings.find(symbol);
    // The fallback is the symbol's own name, so a missing string is no fault.
    return it == strings.end() ? symbol : it->second;
  };
  description.label = label(parsed.nameSymbol);
  for (DescParam& param : description.params) {
    if (!param.includedFrom.empty()) {
      continue;
    }
    param.label = label(param.symbol);
    for (CycleItem& item : param.cycle) {
      item.label = label(item.symbol);
    }
  }
}

}  // namespace vh::res
