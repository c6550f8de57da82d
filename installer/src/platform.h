// What an installation run asks of the operating system. Text is UTF-8;
// the Windows layer converts it at the edge. Tests put a recording fake here.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace installer {

// Folders whose place the system knows: the user may have moved them, and
// OneDrive's folder backup moves the desktop into the OneDrive folder.
enum class KnownFolder { Desktop, StartMenuPrograms };

class Platform {
 public:
  virtual ~Platform() = default;

  // The variable's value; "" when it is unset.
  virtual std::string environment(const std::string& name) = 0;

  // The folder's path as the system has it, whether or not it exists yet;
  // "" when the system cannot say.
  virtual std::string knownFolder(KnownFolder folder) = 0;

  // Creates the folder and every missing parent. True when it exists after.
  virtual bool createFolders(const std::string& path) = 0;

  // The named file of the embedded file set, whole.
  virtual std::optional<std::string_view> readPayload(const std::string& name) = 0;

  // True while a process of the user's session runs an image of that name.
  virtual bool imageRunning(const std::string& imageName) = 0;

  // True when the file could be opened for writing now (or does not exist
  // yet); nothing is changed.
  virtual bool canOpenForWriting(const std::string& path) = 0;

  // Makes the file hold exactly the bytes, as an ordinary file, or leaves
  // it as it was: a failed write never leaves a damaged file behind.
  virtual bool writeFile(const std::string& path, std::string_view bytes) = 0;

  // Runs a program named without a folder (found along PATH), without a
  // window, and waits for it to end, at most `limit`: past it the program is
  // ended. True when it could be started.
  virtual bool runAndWait(const std::string& program, const std::vector<std::string>& arguments,
                          std::chrono::milliseconds limit) = 0;

  // Starts the executable with no arguments, without a window, in the
  // working folder, and leaves it running.
  virtual bool start(const std::string& executable, const std::string& workingFolder) = 0;

  virtual void pause(std::chrono::milliseconds duration) = 0;
};

}  // namespace installer
