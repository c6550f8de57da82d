#include "child_process.h"

namespace installer {

bool runHidden(ChildProcesses& children, const std::string& application, const std::string& commandLine,
               std::chrono::milliseconds limit) {
  const ChildProcesses::Child child = children.create(application, commandLine, kNoWindowFlag, "");
  if (!child) return false;
  if (!children.waitFor(child, limit)) {
    children.terminate(child);
    // Ending is only requested by terminate; the run goes on once it is done.
    children.waitFor(child, kEndedChildWait);
  }
  children.release(child);
  return true;
}

bool startHidden(ChildProcesses& children, const std::string& application, const std::string& commandLine,
                 const std::string& workingFolder) {
  const ChildProcesses::Child child = children.create(application, commandLine, kNoWindowFlag, workingFolder);
  if (!child) return false;
  children.release(child);
  return true;
}

}  // namespace installer
