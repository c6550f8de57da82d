// The sync folder interface: the one place where the host handles files.
// It lists, reads, appends to and renames files of the sync's own kinds
// (sync_names.h) inside the one folder the page set, for the page this
// host served only (sync_request.h). The folder is kept in memory only:
// the host keeps no files of its own, and the page sets the folder again
// after each start.
#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "sync_answer.h"
#include "sync_request.h"

namespace host::sync {

struct SyncRequest {
  std::string_view method;  // "GET", "POST", ...
  std::string_view target;
  SenderFacts sender;
  std::string_view body;
};

class SyncInterface {
 public:
  // An empty secret (the system gave no random bytes) makes every request
  // answer 503.
  SyncInterface(std::string secret, std::optional<std::string> defaultFolder);

  // The refusal owed to a request by its head alone, so that a body is
  // never read for a request that is refused anyway.
  std::optional<OwnedAnswer> refusalOfHead(const SyncRequest& head) const;

  OwnedAnswer answer(const SyncRequest& request);

 private:
  OwnedAnswer answerFolder(const SyncRequest& request, const std::map<std::string, std::string>& query);
  OwnedAnswer answerList(const std::string& folder) const;
  OwnedAnswer answerRead(const std::string& folder, const std::map<std::string, std::string>& query) const;
  OwnedAnswer answerAppend(const std::string& folder, const std::map<std::string, std::string>& query,
                           std::string_view body);
  OwnedAnswer answerRename(const std::string& folder, const std::map<std::string, std::string>& query);
  std::optional<std::string> folder() const;

  const std::string secret_;
  const std::optional<std::string> defaultFolder_;
  mutable std::mutex folderMutex_;
  std::optional<std::string> folder_;
  // Appends and renames one at a time, so that the check of a file's size
  // and the write after it are one step.
  std::mutex writeMutex_;
};

}  // namespace host::sync
