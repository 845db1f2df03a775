/*
 * Turns typed path text into absolute paths, cuts paths into bounded parts and asks the host to
 * resolve links. ExpandPath and SplitPath work on the text alone and never touch the disk, while
 * ResolvedPath and CanonicalDirectory depend on what exists there. Nothing is kept between calls.
 */
#include "platform/paths.h"

#include <climits>
#include <cstdlib>
#include <memory>
#include <vector>

namespace qlz {

namespace {

// Appends the components of text to parts, applying "." and "..".
void AddComponents(std::string_view text, std::vector<std::string_view>& parts) {
  std::size_t pos = 0;
  // The bound includes text.size(), so empty text or a trailing '/' gives one last empty
  // component, which is skipped. The stored views point into text, which must outlive parts.
  while (pos <= text.size()) {
    std::size_t end = text.find('/', pos);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view part = text.substr(pos, end - pos);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    pos = end + 1;
  }
}

}  // namespace

// With current_dir "/home/a/", the path "../b/" gives the parts home, a, then home, then home, b,
// and so "/home/b/". A form like "~x/y" is not expanded but taken as relative.
std::string ExpandPath(std::string_view path, std::string_view current_dir, std::string_view home) {
  std::vector<std::string_view> parts;
  std::string_view rest = path;
  if (!rest.empty() && rest.front() == '/') {
    // Absolute already.
  } else if (rest == "~" || rest.starts_with("~/")) {
    AddComponents(home, parts);
    rest.remove_prefix(1);
  } else {
    AddComponents(current_dir, parts);
  }
  AddComponents(rest, parts);

  std::string out = "/";
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out += '/';
    out += parts[i];
  }
  // An empty path names the current directory as a directory: a name must be typed to
  // name a file in it.
  if ((path.empty() || path.back() == '/') && out.back() != '/') out += '/';
  return out;
}

void SplitPath(std::string_view path, ShortString& dir, ShortString& name, ShortString& ext) {
  auto put = [](ShortString& out, std::string_view text, int chars) {
    out = CutHostText(text, static_cast<std::size_t>(chars),
                      static_cast<std::size_t>(out.Capacity()));
  };
  const std::size_t slash = path.rfind('/');
  const std::size_t name_start = slash == std::string_view::npos ? 0 : slash + 1;
  put(dir, path.substr(0, name_start), kSplitDirMax);
  const std::string_view tail = path.substr(name_start);
  // The first dot counts: "FILE.TAR.GZ" gives the name "FILE" and the extension ".TAR", cut to
  // four characters. Without a dot the whole tail goes to the name.
  const std::size_t dot = tail.find('.');
  put(name, tail.substr(0, dot), kNameCapacity);
  put(ext, dot == std::string_view::npos ? std::string_view() : tail.substr(dot), kExtCapacity);
}

std::string ResolvedPath(std::string_view path) {
  const std::string text(path);
  // realpath allocates the answer itself, so no length limit applies.
  std::unique_ptr<char, decltype(&std::free)> resolved(realpath(text.c_str(), nullptr), &std::free);
  return resolved ? std::string(resolved.get()) : std::string();
}

std::string CanonicalDirectory(std::string_view dir) {
  std::string text = ResolvedPath(dir);
  if (text.empty()) text = dir;
  if (text.empty() || text.back() != '/') text += '/';
  return text;
}

bool HasCatalogExtension(std::string_view name) {
  if (name.size() <= 4) return false;
  const std::string_view ext = name.substr(name.size() - 4);
  constexpr std::string_view kExt = ".QLX";
  for (std::size_t i = 0; i < 4; ++i) {
    char c = ext[i];
    // Only ASCII letters are folded, so the result does not depend on the locale.
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - ('a' - 'A'));
    if (c != kExt[i]) return false;
  }
  return true;
}

}  // namespace qlz
