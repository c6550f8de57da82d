// How the installer runs other programs: hidden, and never waited for
// without end. The system calls sit behind ChildProcesses so that tests can
// see exactly what is asked of Windows.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace installer {

// CREATE_NO_WINDOW. A console program started by a program without a
// console would otherwise get a console window of its own, which the shop
// owner sees flash. The Windows layer checks it against the system headers.
constexpr std::uint32_t kNoWindowFlag = 0x08000000;

// How long a stopped child is given to be gone before it is left alone.
constexpr std::chrono::milliseconds kEndedChildWait{5000};

class ChildProcesses {
 public:
  using Child = std::uintptr_t;  // 0: none
  virtual ~ChildProcesses() = default;

  // Starts the program with the command line and creation flags, its
  // standard input, output and error on the null device. workingFolder ""
  // keeps the installer's own. 0 when it could not be started.
  virtual Child create(const std::string& application, const std::string& commandLine, std::uint32_t flags,
                       const std::string& workingFolder) = 0;
  // True when the child has ended, waiting at most `limit` for it.
  virtual bool waitFor(Child child, std::chrono::milliseconds limit) = 0;
  virtual void terminate(Child child) = 0;
  // Lets go of the child; it runs on if it has not ended.
  virtual void release(Child child) = 0;
};

// Runs the program hidden and waits for it, at most `limit`; past it the
// child is ended, so that a hung program cannot hold up the run. False when
// it could not be started.
bool runHidden(ChildProcesses& children, const std::string& application, const std::string& commandLine,
               std::chrono::milliseconds limit);

// Starts the program hidden in the working folder and leaves it running.
bool startHidden(ChildProcesses& children, const std::string& application, const std::string& commandLine,
                 const std::string& workingFolder);

}  // namespace installer
