// What an installation run asks of the operating system. Text is UTF-8;
// the Windows layer converts it at the edge. Tests put a recording fake here.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace installer {

class Platform {
 public:
  virtual ~Platform() = default;

  // The variable's value; "" when it is unset.
  virtual std::string environment(const std::string& name) = 0;

  // Creates the folder and every missing parent. True when it exists after.
  virtual bool createFolders(const std::string& path) = 0;

  // The named file of the embedded file set, whole.
  virtual std::optional<std::string_view> readPayload(const std::string& name) = 0;

  // Creates the file or truncates it, and writes the bytes as an ordinary file.
  virtual bool writeFile(const std::string& path, std::string_view bytes) = 0;

  // Runs a program named without a folder (found along PATH) and waits for
  // it to end. True when it could be started.
  virtual bool runAndWait(const std::string& program, const std::vector<std::string>& arguments) = 0;

  // Starts the executable with no arguments and leaves it running.
  virtual bool start(const std::string& executable) = 0;
};

}  // namespace installer
