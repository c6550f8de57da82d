#include "program_lookup.h"

#include <vector>

#include "windows_path.h"

namespace installer {

namespace {

// Splits at ";" outside double quotes, dropping the quotes: PATH may quote
// a folder whose name holds a ";".
std::vector<std::string> splitList(const std::string& list) {
  std::vector<std::string> items;
  std::string item;
  bool quoted = false;
  for (char c : list) {
    if (c == '"') {
      quoted = !quoted;
    } else if (c == ';' && !quoted) {
      items.push_back(item);
      item.clear();
    } else {
      item += c;
    }
  }
  items.push_back(item);
  return items;
}

std::vector<std::string> extensions(const std::string& extList) {
  std::vector<std::string> exts;
  for (std::string ext : splitList(extList.empty() ? ".com;.exe;.bat;.cmd" : extList)) {
    if (ext.empty()) continue;
    if (ext[0] != '.') ext.insert(0, 1, '.');
    exts.push_back(ext);
  }
  return exts;
}

std::optional<std::string> firstFile(const std::string& stem, const std::vector<std::string>& exts,
                                     ProgramFiles& files) {
  for (const std::string& ext : exts) {
    if (files.isFile(stem + ext)) return stem + ext;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> findProgram(const std::string& name, const std::string& pathList,
                                       const std::string& extList, ProgramFiles& files) {
  const std::vector<std::string> exts = extensions(extList);

  std::optional<std::string> found;
  for (const std::string& folder : splitList(pathList)) {
    if (!isAbsolutePath(folder)) continue;  // "" and "." mean the current folder
    found = firstFile(joinPath({folder, name}), exts, files);
    if (found) break;
  }

  const std::optional<std::string> inCurrentFolder = firstFile(".\\" + name, exts, files);
  if (inCurrentFolder && !(found && files.sameFile(*inCurrentFolder, *found))) return std::nullopt;
  return found;
}

}  // namespace installer
