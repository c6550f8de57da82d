// The POSIX file calls, on a real temporary folder.
#include "folder_files.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace {

namespace files = host::folder_files;
using files::Outcome;
namespace fs = std::filesystem;

std::string contents(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class FolderFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/folder-files-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    outside_ = dir_ / "outside";
    inside_ = dir_ / "inside";
    fs::create_directories(outside_);
    fs::create_directories(inside_);
    std::ofstream(outside_ / "secret.txt") << "secret";
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string in(const std::string& name) const { return (inside_ / name).string(); }

  fs::path dir_, outside_, inside_;
};

TEST_F(FolderFiles, AppendsOnlyAtTheEndItWasToldOf) {
  std::uint64_t size = 99;
  EXPECT_EQ(files::appendAt(in("a"), 3, "xyz", false, size).outcome, Outcome::SizeDiffers) << "a missing file";
  EXPECT_EQ(size, 0u);
  EXPECT_FALSE(fs::exists(in("a"))) << "a refused append made the file";
  ASSERT_EQ(files::appendAt(in("a"), 0, "one\n", false, size).outcome, Outcome::Ok);
  EXPECT_EQ(size, 4u);
  EXPECT_EQ(files::appendAt(in("a"), 0, "again\n", false, size).outcome, Outcome::SizeDiffers);
  EXPECT_EQ(size, 4u);
  EXPECT_EQ(files::appendAt(in("a"), 5, "late\n", false, size).outcome, Outcome::SizeDiffers);
  ASSERT_EQ(files::appendAt(in("a"), 4, "two\n", false, size).outcome, Outcome::Ok);
  EXPECT_EQ(size, 8u);
  EXPECT_EQ(contents(in("a")), "one\ntwo\n");
  // A restart empties a file written before (a temporary's stale start).
  ASSERT_EQ(files::appendAt(in("a"), 0, "new", true, size).outcome, Outcome::Ok);
  EXPECT_EQ(contents(in("a")), "new");
  EXPECT_EQ(files::appendAt(in("a"), 1, "x", true, size).outcome, Outcome::SizeDiffers);
}

TEST_F(FolderFiles, ReadsFromAnOffsetUpToABound) {
  std::ofstream(in("r")) << "0123456789";
  std::string bytes;
  std::uint64_t size = 0;
  ASSERT_EQ(files::readFrom(in("r"), 2, 5, bytes, size).outcome, Outcome::Ok);
  EXPECT_EQ(bytes, "23456");
  EXPECT_EQ(size, 10u);
  bytes.clear();
  ASSERT_EQ(files::readFrom(in("r"), 8, 5, bytes, size).outcome, Outcome::Ok);
  EXPECT_EQ(bytes, "89");
  bytes.clear();
  ASSERT_EQ(files::readFrom(in("r"), 12, 5, bytes, size).outcome, Outcome::Ok);
  EXPECT_EQ(bytes, "");
  EXPECT_EQ(files::readFrom(in("none"), 0, 5, bytes, size).outcome, Outcome::NotFound);
  EXPECT_EQ(files::readFrom(inside_.string(), 0, 5, bytes, size).outcome, Outcome::WrongType);
}

// No call follows a link, wherever it leads.
TEST_F(FolderFiles, LinksAreNeverFollowed) {
  fs::create_symlink(outside_ / "secret.txt", in("file-link"));
  fs::create_symlink(in("target"), in("inner-link"));
  std::ofstream(in("target")) << "t";
  fs::create_directory_symlink(outside_, in("folder-link"));
  std::string bytes;
  std::uint64_t size = 0;
  for (const char* link : {"file-link", "inner-link"}) {
    SCOPED_TRACE(link);
    EXPECT_EQ(files::readFrom(in(link), 0, 100, bytes, size).outcome, Outcome::IsLink);
    EXPECT_EQ(files::appendAt(in(link), 0, "x", true, size).outcome, Outcome::IsLink);
    EXPECT_EQ(files::appendAt(in(link), 6, "x", false, size).outcome, Outcome::IsLink);
    EXPECT_EQ(files::replaceFile(in(link), in("moved")).outcome, Outcome::IsLink);
    EXPECT_EQ(files::replaceFile(in("target"), in(link)).outcome, Outcome::IsLink);
  }
  EXPECT_EQ(bytes, "");
  EXPECT_EQ(contents(outside_ / "secret.txt"), "secret");
  EXPECT_EQ(files::innerFolder(in("folder-link"), true).outcome, Outcome::IsLink);
  EXPECT_EQ(files::innerFolder(in("target"), true).outcome, Outcome::WrongType);
  // The folder the user set may itself be reached through a link.
  EXPECT_EQ(files::folderState(in("folder-link")).outcome, Outcome::Ok);

  std::vector<files::Entry> entries;
  ASSERT_EQ(files::listFolder(inside_.string(), entries).outcome, Outcome::Ok);
  ASSERT_EQ(entries.size(), 4u);
  for (const auto& e : entries) {
    SCOPED_TRACE(e.name);
    EXPECT_EQ(e.isLink, e.name != "target");
    EXPECT_EQ(e.isFile, e.name == "target");
    EXPECT_FALSE(e.isFolder);
  }
}

TEST_F(FolderFiles, AFifoInAFilesPlaceDoesNotHoldTheCall) {
  ASSERT_EQ(mkfifo(in("fifo").c_str(), 0600), 0);
  std::string bytes;
  std::uint64_t size = 0;
  EXPECT_EQ(files::readFrom(in("fifo"), 0, 10, bytes, size).outcome, Outcome::WrongType);
  EXPECT_EQ(files::appendAt(in("fifo"), 0, "x", true, size).outcome, Outcome::WrongType);
}

TEST_F(FolderFiles, ReplaceMovesAWholeFileOverTheOld) {
  std::ofstream(in("final")) << "old";
  std::ofstream(in("temp")) << "new";
  ASSERT_EQ(files::replaceFile(in("temp"), in("final")).outcome, Outcome::Ok);
  EXPECT_EQ(contents(in("final")), "new");
  EXPECT_FALSE(fs::exists(in("temp")));
  EXPECT_EQ(files::replaceFile(in("temp"), in("final")).outcome, Outcome::NotFound);
  fs::create_directory(in("a-folder"));
  EXPECT_EQ(files::replaceFile(in("final"), in("a-folder")).outcome, Outcome::WrongType);
  EXPECT_EQ(files::replaceFile(in("a-folder"), in("final2")).outcome, Outcome::WrongType);
}

TEST_F(FolderFiles, FoldersAreMadeWithTheirParentsAndReported) {
  const std::string deep = (dir_ / "Documents" / "\xd8\xaa\xd9\x88\xd9\x88\xd8\xb1\xd9\x84\xdb\x8c\xd9\x86").string();
  EXPECT_EQ(files::folderState(deep).outcome, Outcome::NotFound);
  ASSERT_EQ(files::makeFolders(deep).outcome, Outcome::Ok);
  EXPECT_TRUE(fs::is_directory(deep));
  EXPECT_EQ(files::makeFolders(deep).outcome, Outcome::Ok) << "made twice";
  std::ofstream(in("plain")) << "x";
  EXPECT_EQ(files::folderState(in("plain")).outcome, Outcome::WrongType);
  EXPECT_EQ(files::makeFolders(in("plain") + "/below").outcome, Outcome::Failed);
  EXPECT_EQ(files::innerFolder(in("pics"), false).outcome, Outcome::NotFound);
  EXPECT_EQ(files::innerFolder(in("pics"), true).outcome, Outcome::Ok);
  EXPECT_TRUE(fs::is_directory(in("pics")));
}

TEST_F(FolderFiles, DocumentsIsInTheHomeFolder) {
  const char* old = getenv("HOME");
  const std::string kept = old ? old : "";
  setenv("HOME", "/home/someone/", 1);
  EXPECT_EQ(files::documentsFolder(), "/home/someone/Documents");
  if (old) setenv("HOME", kept.c_str(), 1);
}

}  // namespace
