/*
 * Resolves a user's text to a parameter id in a fixed order: number, exact symbol, symbol in any
 * letter case, then a label only one fitting parameter has. The result also records whether a
 * label was used, since that changes how a value is read.
 */
#include "command/parameter_names.h"

#include <cctype>
#include <vector>

#include "command/closest_match.h"
#include "command/command_error.h"
#include "platform/ascii_case.h"
#include "scene/cli_values.h"

namespace vh::command {

namespace {

// Groups never fit; a button fits only ParameterUse::Button, and other kinds only
// ParameterUse::Value.
bool Fits(const res::DescParam& param, ParameterUse use) {
  if (param.kind == res::ParamKind::Group) {
    return false;
  }
  return (param.kind == res::ParamKind::Button) == (use == ParameterUse::Button);
}

}  // namespace

std::int32_t ResolveParameter(Session& session, const std::string& text, ParameterUse use,
                              const std::string& prefix) {
  return NameParameter(session, text, use, prefix).id;
}

NamedParameter NameParameter(Session& session, const std::string& text, ParameterUse use,
                             const std::string& prefix) {
  using values::Naming;
  // A leading digit or '-' settles that the text is an id, with no second try as a name: "3D
  // noise" ends in the error below. The id is not looked up in the description here.
  if (!text.empty() && (std::isdigit(static_cast<unsigned char>(text[0])) || text[0] == '-')) {
    std::string error;
    if (const auto id = vh::cli::ParseInt32(text, error)) {
      return {*id, Naming::Stored};
    }
    throw CommandError(prefix + "'" + text + "' is no parameter id: " + error);
  }
  const res::Description* description = session.vaporaDescription();
  // Stands in when there is no description, and must outlive the reference bound to it on the next
  // line.
  const std::vector<res::DescParam> none;
  const std::vector<res::DescParam>& params = description ? description->params : none;
  std::vector<const res::DescParam*> byLabel;
  std::vector<std::string> known;
  for (const res::DescParam& p : params) {
    if (p.kind == res::ParamKind::Group) {
      continue;
    }
    // Tested before Fits, so an exact symbol resolves whatever the use asked for, and it beats
    // labels already collected.
    if (p.symbol == text) {
      return {p.id, Naming::Stored};
    }
    if (!Fits(p, use)) {
      continue;
    }
    known.push_back(p.symbol);
    known.push_back(p.label);
    if (platform::EqualIgnoringAsciiCase(p.label, text)) {
      byLabel.push_back(&p);
    }
  }
  // Needs a pass of its own: in the first loop, a symbol differing only in case could win over an
  // exact one further down the list.
  for (const res::DescParam& p : params) {
    if (p.kind != res::ParamKind::Group && platform::EqualIgnoringAsciiCase(p.symbol, text)) {
      return {p.id, Naming::Stored};
    }
  }
  if (byLabel.size() == 1) {
    return {byLabel.front()->id, Naming::Label};
  }
  // The symbols are listed because they can tell the parameters apart where the shared label
  // cannot.
  if (byLabel.size() > 1) {
    std::string names;
    for (const res::DescParam* p : byLabel) {
      names += (names.empty() ? "" : ", ") + p->symbol;
    }
    throw CommandError(prefix + "'" + text + "' is the label of " + std::to_string(byLabel.size()) +
                       " parameters; name one: " + names);
  }
  throw CommandError(prefix + "unknown " + (use == ParameterUse::Button ? "button" : "parameter") +
                     " '" + text + "'" + DidYouMean(text, known));
}

}  // namespace vh::command
