#include "rooms/path_text.h"

#include <gtest/gtest.h>

#include "rooms/history.h"

namespace selvanite::rooms {
namespace {

struct PathPair {
  std::string a;
  std::string b;
  bool same;
};

class SamePath : public testing::TestWithParam<PathPair> {};

TEST_P(SamePath, ComparesComponents) {
  const auto& c = GetParam();
  EXPECT_EQ(same_path(std::filesystem::path(c.a), std::filesystem::path(c.b)), c.same) << c.a << " vs " << c.b;
  EXPECT_EQ(same_path(std::filesystem::path(c.b), std::filesystem::path(c.a)), c.same) << c.b << " vs " << c.a;
  // The hashing key agrees with the comparison.
  EXPECT_EQ(path_key(c.a) == path_key(c.b), c.same) << path_key(c.a) << " vs " << path_key(c.b);
}

INSTANTIATE_TEST_SUITE_P(
    Pairs, SamePath,
    testing::Values(PathPair{"C:\\Hands\\alice", "C:\\Hands\\alice\\", true},
                    PathPair{"C:\\Hands\\alice", "C:/Hands/alice", true}, PathPair{"/h/a", "/h//a", true},
                    PathPair{"/h/a", "/h/./a/.", true}, PathPair{"/h/a", "\\h\\a\\\\", true},
                    PathPair{"C:\\Hands\\alice", "c:\\hands\\alice", false}, PathPair{"/h/a", "h/a", false},
                    PathPair{"./h", "h", false}, PathPair{"/h/a/..", "/h", false}, PathPair{"/h/a", "/h/ab", false},
                    PathPair{"C:\\x", "C:x", false}, PathPair{"", "", true}, PathPair{"/", "//", true},
                    PathPair{"/", "", false}, PathPair{".", "", false}, PathPair{"a/b", "a\\b", true},
                    PathPair{"/a b/c", "/a/b c", false}, PathPair{std::string("/a\0/b", 5), "/a/b", false}));

struct NameCase {
  std::string path;
  std::string name;
};

class FileName : public testing::TestWithParam<NameCase> {};

TEST_P(FileName, IsTheLastComponent) { EXPECT_EQ(file_name(GetParam().path), GetParam().name) << GetParam().path; }

INSTANTIATE_TEST_SUITE_P(Paths, FileName,
                         testing::Values(NameCase{"/a/b", "b"}, NameCase{"/a/b/", "b"}, NameCase{"/a/b/.", "b"},
                                         NameCase{"a\\b", "b"}, NameCase{"/", ""}, NameCase{"C:\\", ""},
                                         NameCase{"/a/..", ""}, NameCase{".", ""}, NameCase{"hands", "hands"}));

struct ExtensionCase {
  std::string name;
  std::string stem;
  std::string extension;
};

class StemAndExtension : public testing::TestWithParam<ExtensionCase> {};

TEST_P(StemAndExtension, SplitAtTheLastDot) {
  EXPECT_EQ(file_stem(GetParam().name), GetParam().stem);
  EXPECT_EQ(file_extension(GetParam().name), GetParam().extension);
}

INSTANTIATE_TEST_SUITE_P(Names, StemAndExtension,
                         testing::Values(ExtensionCase{"hand.txt", "hand", "txt"},
                                         ExtensionCase{"hand.txt.bak", "hand.txt", "bak"},
                                         ExtensionCase{".txt", ".txt", ""}, ExtensionCase{"hand.", "hand", ""},
                                         ExtensionCase{"..", "..", ""}, ExtensionCase{"..x", ".", "x"},
                                         ExtensionCase{"noext", "noext", ""}));

}  // namespace
}  // namespace selvanite::rooms
