#include "sync_interface.h"

#include <algorithm>
#include <vector>

#include "folder_files.h"
#include "sync_json.h"
#include "sync_names.h"
#include "sync_paths.h"

namespace host::sync {

namespace {

namespace files = host::folder_files;
using Query = std::map<std::string, std::string>;

struct Route {
  std::string_view path;
  std::string_view methods;  // as the Allow header lists them
};

constexpr Route kRoutes[] = {
    {"/sync/key", "GET"},   {"/sync/folder", "GET, POST"}, {"/sync/list", "GET"},
    {"/sync/read", "GET"},  {"/sync/append", "POST"},      {"/sync/rename", "POST"},
};

const Route* findRoute(std::string_view path) {
  for (const Route& r : kRoutes)
    if (r.path == path) return &r;
  return nullptr;
}

bool allows(const Route& route, std::string_view method) {
  for (std::size_t start = 0; start < route.methods.size();) {
    auto end = route.methods.find(", ", start);
    if (end == std::string_view::npos) end = route.methods.size();
    if (route.methods.substr(start, end - start) == method) return true;
    start = end + 2;
  }
  return false;
}

std::vector<std::string_view> parametersOf(std::string_view path, std::string_view method) {
  if (path == "/sync/folder" && method == "POST") return {"create"};
  if (path == "/sync/read") return {"name", "from"};
  if (path == "/sync/append") return {"name", "at"};
  if (path == "/sync/rename") return {"from", "to"};
  return {};
}

OwnedAnswer json(unsigned status, std::string body) {
  OwnedAnswer a;
  a.status = status;
  a.headers = {{"Content-Type", "application/json; charset=utf-8"},
               {"Cache-Control", "no-store"},
               {"X-Content-Type-Options", "nosniff"},
               // No page of another origin may take an answer in, even as an
               // opaque one.
               {"Cross-Origin-Resource-Policy", "same-origin"},
               {"Content-Security-Policy", "frame-ancestors 'none'"},
               {"X-Frame-Options", "DENY"}};
  a.body = std::move(body);
  return a;
}

OwnedAnswer error(unsigned status, std::string_view word) { return json(status, errorJson(word)); }

OwnedAnswer errorWithSize(unsigned status, std::string_view word, std::uint64_t size) {
  return json(status, "{\"error\":" + jsonString(word) + ",\"size\":" + std::to_string(size) + "}");
}

// The answer owed to a file call that did not succeed.
OwnedAnswer fileProblem(const files::Result& r) {
  switch (r.outcome) {
    case files::Outcome::NotFound: return error(404, "no-such-file");
    case files::Outcome::IsLink: return error(403, "link");
    case files::Outcome::WrongType: return error(409, "not-a-file");
    default:
      return json(500, "{\"error\":\"file-error\",\"detail\":" + jsonString(r.detail) + "}");
  }
}

bool isPictureName(std::string_view name) {
  return name.size() > kPicturesFolder.size() && name.substr(0, kPicturesFolder.size()) == kPicturesFolder &&
         name[kPicturesFolder.size()] == '/';
}

// The pictures' folder, for a name in it: nothing when it may be used.
std::optional<OwnedAnswer> picturesFolderProblem(const std::string& folder, std::string_view name, bool create) {
  if (!isPictureName(name)) return std::nullopt;
  const auto r = files::innerFolder(pathInFolder(folder, kPicturesFolder, kNativeStyle), create);
  if (r.outcome == files::Outcome::Ok) return std::nullopt;
  if (r.outcome == files::Outcome::WrongType) return error(409, "not-a-folder");
  return fileProblem(r);
}

// The checks of a route's parameters that need no file.
std::optional<OwnedAnswer> parameterProblem(std::string_view path, const Query& q) {
  const auto has = [&](const char* key) { return q.count(key) > 0; };
  const auto countOk = [&](const char* key) { return !has(key) || parseCount(q.at(key)).has_value(); };
  if (path == "/sync/folder" && has("create") && q.at("create") != "0" && q.at("create") != "1")
    return error(400, "bad-query");
  if (path == "/sync/read" || path == "/sync/append") {
    if (!has("name") || !countOk("from") || !countOk("at") || (path == "/sync/append" && !has("at")))
      return error(400, "bad-query");
    const auto name = classifyName(q.at("name"));
    if (!name) return error(400, "bad-name");
    // Snapshots and pictures come into being whole, by a rename.
    if (path == "/sync/append" && name->kind != FileKind::Changes && name->kind != FileKind::Temporary)
      return error(400, "not-appendable");
  }
  if (path == "/sync/rename") {
    if (!has("from") || !has("to")) return error(400, "bad-query");
    const auto from = classifyName(q.at("from"));
    if (!from || !classifyName(q.at("to"))) return error(400, "bad-name");
    if (from->kind != FileKind::Temporary || from->finalName != q.at("to")) return error(400, "bad-rename");
  }
  return std::nullopt;
}

std::string entryJson(const files::Entry& e, std::string_view name, FileKind kind) {
  return "{\"name\":" + jsonString(name) + ",\"kind\":" + jsonString(kindWord(kind)) +
         ",\"size\":" + std::to_string(e.size) + ",\"modified\":" + std::to_string(e.modifiedMs) + "}";
}

struct Listing {
  std::vector<std::pair<std::string, std::string>> files;  // name, JSON
  std::vector<std::string> others;
  std::size_t otherCount = 0;

  void add(const files::Entry& e, const std::string& name) {
    // Dot-names are the sync services' own (".stfolder", ".syncthing.*.tmp").
    if (e.name.empty() || e.name[0] == '.') return;
    const auto kind = classifyName(name);
    if (kind && e.isFile) {
      files.emplace_back(name, entryJson(e, name, kind->kind));
      return;
    }
    ++otherCount;
    others.push_back(name);
  }

  std::string json() {
    std::sort(files.begin(), files.end());
    std::sort(others.begin(), others.end());
    std::string out = "{\"files\":[";
    for (std::size_t i = 0; i < files.size(); ++i) out += (i ? "," : "") + files[i].second;
    out += "],\"others\":[";
    for (std::size_t i = 0; i < others.size() && i < kMaxOtherNames; ++i) out += (i ? "," : "") + jsonString(others[i]);
    return out + "],\"otherCount\":" + std::to_string(otherCount) + "}";
  }
};

}  // namespace

SyncInterface::SyncInterface(std::string secret, std::optional<std::string> defaultFolder)
    : secret_(std::move(secret)), defaultFolder_(std::move(defaultFolder)) {}

std::optional<std::string> SyncInterface::folder() const {
  std::lock_guard<std::mutex> lock(folderMutex_);
  return folder_;
}

std::optional<OwnedAnswer> SyncInterface::refusalOfHead(const SyncRequest& head) const {
  if (secret_.empty()) return error(503, "no-secret");
  const std::string_view path = pathOf(head.target);
  const Route* route = findRoute(path);
  // The key itself is given to the page without one.
  const bool keyRoute = route && route->path == "/sync/key";
  if (const auto r = senderRefusal(head.sender, keyRoute ? std::nullopt : std::optional<std::string_view>(secret_)))
    return error(r->status, r->word);
  if (!route) return error(404, "unknown-route");
  if (!allows(*route, head.method)) {
    OwnedAnswer a = error(405, "method");
    a.headers.emplace_back("Allow", route->methods);
    return a;
  }
  const auto q = head.target.find('?');
  const auto query = parseQuery(q == std::string_view::npos ? std::string_view{} : head.target.substr(q + 1),
                                parametersOf(path, head.method));
  if (!query) return error(400, "bad-query");
  return parameterProblem(path, *query);
}

OwnedAnswer SyncInterface::answer(const SyncRequest& request) {
  if (auto refused = refusalOfHead(request)) return std::move(*refused);
  const std::string_view path = pathOf(request.target);
  const auto q = request.target.find('?');
  const Query query =
      parseQuery(q == std::string_view::npos ? std::string_view{} : request.target.substr(q + 1),
                 parametersOf(path, request.method))
          .value_or(Query{});
  if (path == "/sync/key") return json(200, "{\"key\":" + jsonString(secret_) + "}");
  if (path == "/sync/folder") return answerFolder(request, query);
  const auto set = folder();
  if (!set) return error(409, "no-folder");
  if (files::folderState(*set).outcome != files::Outcome::Ok) return error(503, "folder-unreachable");
  if (path == "/sync/list") return answerList(*set);
  if (path == "/sync/read") return answerRead(*set, query);
  if (path == "/sync/append") return answerAppend(*set, query, request.body);
  return answerRename(*set, query);
}

OwnedAnswer SyncInterface::answerFolder(const SyncRequest& request, const Query& query) {
  const auto jsonOrNull = [](const std::optional<std::string>& s) { return s ? jsonString(*s) : "null"; };
  if (request.method == "GET")
    return json(200, "{\"folder\":" + jsonOrNull(folder()) + ",\"defaultFolder\":" + jsonOrNull(defaultFolder_) + "}");
  const auto path = plainFolderPath(request.body, kNativeStyle);
  if (!path) return error(400, "bad-path");
  files::Result state = files::folderState(*path);
  bool created = false;
  if (state.outcome == files::Outcome::NotFound) {
    if (!query.count("create") || query.at("create") != "1") return error(404, "no-such-folder");
    state = files::makeFolders(*path);
    created = state.outcome == files::Outcome::Ok;
  }
  if (state.outcome == files::Outcome::WrongType) return error(409, "not-a-folder");
  if (state.outcome != files::Outcome::Ok) return fileProblem(state);
  {
    std::lock_guard<std::mutex> lock(folderMutex_);
    folder_ = *path;
  }
  return json(200, "{\"folder\":" + jsonString(*path) + ",\"created\":" + (created ? "true" : "false") + "}");
}

OwnedAnswer SyncInterface::answerList(const std::string& folder) const {
  std::vector<files::Entry> top;
  if (const auto r = files::listFolder(folder, top); r.outcome != files::Outcome::Ok) return fileProblem(r);
  Listing listing;
  for (const auto& e : top) {
    if (e.name == kPicturesFolder && e.isFolder) {
      std::vector<files::Entry> pictures;
      const auto r = files::listFolder(pathInFolder(folder, kPicturesFolder, kNativeStyle), pictures);
      if (r.outcome != files::Outcome::Ok) return fileProblem(r);
      for (const auto& p : pictures) listing.add(p, std::string(kPicturesFolder) + "/" + p.name);
      continue;
    }
    listing.add(e, e.name);
  }
  return json(200, listing.json());
}

OwnedAnswer SyncInterface::answerRead(const std::string& folder, const Query& query) const {
  const std::string& name = query.at("name");
  const std::uint64_t from = query.count("from") ? *parseCount(query.at("from")) : 0;
  if (auto problem = picturesFolderProblem(folder, name, false)) return std::move(*problem);
  OwnedAnswer a;
  std::uint64_t size = 0;
  const auto r = files::readFrom(pathInFolder(folder, name, kNativeStyle), from, kMaxReadBytes, a.body, size);
  if (r.outcome != files::Outcome::Ok) return fileProblem(r);
  if (from > size) return errorWithSize(416, "beyond-end", size);
  OwnedAnswer bytes = json(200, std::move(a.body));
  bytes.headers[0].second = "application/octet-stream";
  bytes.headers.emplace_back("X-Tovrelin-File-Size", std::to_string(size));
  return bytes;
}

OwnedAnswer SyncInterface::answerAppend(const std::string& folder, const Query& query, std::string_view body) {
  const std::string& name = query.at("name");
  const std::uint64_t at = *parseCount(query.at("at"));
  std::lock_guard<std::mutex> lock(writeMutex_);
  if (auto problem = picturesFolderProblem(folder, name, true)) return std::move(*problem);
  const bool temporary = classifyName(name)->kind == FileKind::Temporary;
  std::uint64_t size = 0;
  const auto r = files::appendAt(pathInFolder(folder, name, kNativeStyle), at, body, temporary, size);
  if (r.outcome == files::Outcome::SizeDiffers) return errorWithSize(409, "size-differs", size);
  if (r.outcome != files::Outcome::Ok) return fileProblem(r);
  return json(200, "{\"size\":" + std::to_string(size) + "}");
}

OwnedAnswer SyncInterface::answerRename(const std::string& folder, const Query& query) {
  const std::string& from = query.at("from");
  const std::string& to = query.at("to");
  std::lock_guard<std::mutex> lock(writeMutex_);
  if (auto problem = picturesFolderProblem(folder, from, false)) return std::move(*problem);
  const auto r = files::replaceFile(pathInFolder(folder, from, kNativeStyle), pathInFolder(folder, to, kNativeStyle));
  if (r.outcome != files::Outcome::Ok) return fileProblem(r);
  return json(200, "{\"name\":" + jsonString(to) + "}");
}

}  // namespace host::sync
