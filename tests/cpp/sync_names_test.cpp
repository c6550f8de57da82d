#include "sync_names.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using host::sync::classifyName;
using host::sync::FileKind;

const std::string kSha(64, 'a');
const std::string kDevice64(64, 'd');

struct NameCase {
  std::string name;
  std::optional<FileKind> kind;
  std::string finalName;  // for temporaries
};

TEST(SyncNames, OnlyTheSyncsOwnKindsAreNames) {
  const NameCase cases[] = {
      {"pc1.changes.jsonl", FileKind::Changes, ""},
      {"a.snapshot.json", FileKind::Snapshot, ""},
      {"0-counter-pc.changes.jsonl", FileKind::Changes, ""},
      {kDevice64 + ".changes.jsonl", FileKind::Changes, ""},
      {"pictures/" + kSha + ".jpg", FileKind::Picture, ""},
      {"pictures/" + kSha + ".png", FileKind::Picture, ""},
      {"pictures/" + kSha + ".webp", FileKind::Picture, ""},
      {"pictures/" + kSha + ".gif", FileKind::Picture, ""},
      {"pc1.snapshot.json.w.tmp", FileKind::Temporary, "pc1.snapshot.json"},
      {"pc1.changes.jsonl.a1b2.tmp", FileKind::Temporary, "pc1.changes.jsonl"},
      {"pictures/" + kSha + ".jpg.pc1.tmp", FileKind::Temporary, "pictures/" + kSha + ".jpg"},
      {"pc1.snapshot.json." + std::string(32, 'z') + ".tmp", FileKind::Temporary, "pc1.snapshot.json"},
      // Paths out of the folder, or into another part of it.
      {"../pc1.changes.jsonl", std::nullopt, ""},
      {"pictures/../pc1.changes.jsonl", std::nullopt, ""},
      {"/etc/pc1.changes.jsonl", std::nullopt, ""},
      {"C:\\pc1.changes.jsonl", std::nullopt, ""},
      {"pictures\\" + kSha + ".jpg", std::nullopt, ""},
      {"other/" + kSha + ".jpg", std::nullopt, ""},
      {"pictures/pictures/" + kSha + ".jpg", std::nullopt, ""},
      {"./pc1.changes.jsonl", std::nullopt, ""},
      {"..", std::nullopt, ""},
      {"", std::nullopt, ""},
      // Device ids: lower case letters, digits and '-', 1 to 64, no '-' first.
      {".changes.jsonl", std::nullopt, ""},
      {"-pc.changes.jsonl", std::nullopt, ""},
      {"PC1.changes.jsonl", std::nullopt, ""},
      {"pc_1.changes.jsonl", std::nullopt, ""},
      {"pc.1.changes.jsonl", std::nullopt, ""},
      {"pc 1.changes.jsonl", std::nullopt, ""},
      {kDevice64 + "d.changes.jsonl", std::nullopt, ""},
      {std::string("pc1.changes.jsonl\0", 18), std::nullopt, ""},
      // Other kinds, and the sync services' copies.
      {"pc1.changes.json", std::nullopt, ""},
      {"pc1.snapshot.jsonl", std::nullopt, ""},
      {"pc1.changes.sync-conflict-20240101-120000-ABCDEFG.jsonl", std::nullopt, ""},
      {"pc1.changes (1).jsonl", std::nullopt, ""},
      {"notes.txt", std::nullopt, ""},
      {"desktop.ini", std::nullopt, ""},
      {"pictures/" + kSha + ".svg", std::nullopt, ""},
      {"pictures/" + kSha + ".JPG", std::nullopt, ""},
      {"pictures/" + std::string(64, 'A') + ".jpg", std::nullopt, ""},
      {"pictures/" + std::string(63, 'a') + ".jpg", std::nullopt, ""},
      {"pictures/" + std::string(65, 'a') + ".jpg", std::nullopt, ""},
      {"pictures/" + std::string(64, 'g') + ".jpg", std::nullopt, ""},
      {"pictures/" + kSha, std::nullopt, ""},
      // Temporaries: a token of 1 to 32 of a-z 0-9, after a lasting name.
      {"pc1.tmp", std::nullopt, ""},
      {"pc1.snapshot.json.tmp", std::nullopt, ""},
      {"pc1.snapshot.json..tmp", std::nullopt, ""},
      {"pc1.snapshot.json.W.tmp", std::nullopt, ""},
      {"pc1.snapshot.json.a-b.tmp", std::nullopt, ""},
      {"pc1.snapshot.json." + std::string(33, 'z') + ".tmp", std::nullopt, ""},
      {"pc1.snapshot.json.w.tmp.w.tmp", std::nullopt, ""},
      {"notes.txt.w.tmp", std::nullopt, ""},
      {"../pc1.snapshot.json.w.tmp", std::nullopt, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto got = classifyName(c.name);
    ASSERT_EQ(got.has_value(), c.kind.has_value());
    if (!got) continue;
    EXPECT_EQ(got->kind, *c.kind);
    EXPECT_EQ(got->finalName, c.kind == FileKind::Temporary ? c.finalName : c.name);
  }
}

}  // namespace
