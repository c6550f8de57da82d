// The installation run's operating-system side on Windows. Every text is
// handed to Windows as UTF-16, so profile folders in any script work.
#pragma once

#include "platform.h"

namespace installer {

class Win32Platform : public Platform {
 public:
  std::string environment(const std::string& name) override;
  std::string knownFolder(KnownFolder folder) override;
  bool createFolders(const std::string& path) override;
  std::optional<std::string_view> readPayload(const std::string& name) override;
  bool imageRunning(const std::string& imageName) override;
  bool canOpenForWriting(const std::string& path) override;
  bool writeFile(const std::string& path, std::string_view bytes) override;
  bool runAndWait(const std::string& program, const std::vector<std::string>& arguments,
                  std::chrono::milliseconds limit) override;
  bool start(const std::string& executable, const std::string& workingFolder) override;
  void pause(std::chrono::milliseconds duration) override;
};

}  // namespace installer
