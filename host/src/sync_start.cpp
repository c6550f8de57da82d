#include "sync_start.h"

#include "folder_files.h"
#include "random_bytes.h"
#include "sync_json.h"
#include "sync_paths.h"

namespace host::sync {

std::unique_ptr<SyncInterface> startSyncInterface() {
  // 256 bits: never guessed in the life of a host.
  unsigned char bytes[32];
  std::string secret;
  if (fillRandom(bytes, sizeof bytes)) secret = hexText(std::string_view(reinterpret_cast<char*>(bytes), sizeof bytes));
  std::optional<std::string> defaultFolder;
  if (const auto documents = folder_files::documentsFolder()) defaultFolder = defaultFolderIn(*documents, kNativeStyle);
  return std::make_unique<SyncInterface>(std::move(secret), std::move(defaultFolder));
}

}  // namespace host::sync
