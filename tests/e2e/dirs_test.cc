// Making and removing directories with -m, -M, -r and -rmtree, and the main tree-data file
// kept in step.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "world.h"

namespace kel::e2e {
namespace {

namespace fs = std::filesystem;

class Dirs : public World {
 protected:
  void SetUp() override {
    World::SetUp();
    mkdirs({"w"});
  }
  std::string treePath() const { return home() + "/treedata.kel"; }
  std::string tree() const { return readFile(treePath()); }
  std::string prompt(const std::string& path) const {
    return "Kel: Recursively remove " + path + "  Are you sure? y/n :";
  }
};

TEST_F(Dirs, MakeRecordsTheNewDirectory) {
  writeFile(treePath(), "earlier\n");
  for (const char* opt : {"-m", "-M"}) {
    const std::string name = std::string("new") + opt;
    Result r = kel({opt, name}, "", at("w"));
    EXPECT_EQ(r.out, "Kel: " + at("w/" + name) + " added to file " + treePath() + "\n");
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(fs::is_directory(at("w/" + name)));
    EXPECT_EQ(wentTo(), "");
  }
  EXPECT_EQ(tree(), "earlier\n" + at("w/new-m") + "\n" + at("w/new-M") + "\n");
}

TEST_F(Dirs, MakeFailures) {
  writeFile(treePath(), "earlier\n");
  // An existing name and a missing parent: only one level is made.
  for (const char* path : {"w", "missing/child"}) {
    Result r = kel({"-m", path});
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "Kel: Cannot create directory " + std::string(path) + "\n");
  }
  // A name with a line break is made but cannot be a line of the file.
  Result r = kel({"-m", "two\nlines"}, "", at("w"));
  EXPECT_TRUE(fs::is_directory(at("w/two\nlines")));
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "Kel: error: " + at("w/two\nlines") + " holds a line break, not added.\n");
  EXPECT_EQ(tree(), "earlier\n");
}

TEST_F(Dirs, RemoveTakesTheDirectoryAndItsSubtreeOutOfTheTreeFile) {
  mkdirs({"w/sub", "w/subx", "w/full/x"});
  std::string upper = at("w/sub/deep");
  std::transform(upper.begin(), upper.end(), upper.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  const std::string messy = at("w") + "\n" + at("w/sub") + "/\r\n\n" + at("w/sub/x") + "\n" +
                            upper + "\n" + at("w/subx") + "\n" + at("w//full") + "\n";
  writeFile(treePath(), messy);

  // Not empty: nothing changes.
  Result r = kel({"-r", "full"}, "", at("w"));
  EXPECT_EQ(r.err, "Kel: Cannot remove directory: " + at("w/full") + "\n");
  EXPECT_TRUE(exists(at("w/full")));
  EXPECT_EQ(tree(), messy);

  // Given by a relative name, removed by its full path; the file comes back in normal form.
  r = kel({"-r", "sub/"}, "", at("w"));
  EXPECT_EQ(r.out, "Kel: Removed directory: " + at("w/sub") + "\n");
  EXPECT_EQ(r.err, "");
  EXPECT_FALSE(exists(at("w/sub")));
  EXPECT_EQ(tree(), at("w") + "\n" + at("w/subx") + "\n" + at("w/full") + "\n");
}

TEST_F(Dirs, RemovingWhatIsNoDirectory) {
  writeFile(treePath(), "earlier\n");
  writeFile(at("w/file"), "");
  mkdirs({"target"});
  fs::create_directory_symlink(at("target"), at("w/link"));
  for (const char* opt : {"-r", "-rmtree"}) {
    for (const char* path : {"file", "missing", "link"}) {
      Result r = kel({opt, path}, "y\n", at("w"));
      EXPECT_EQ(r.out, "") << opt << " " << path;
      EXPECT_EQ(r.err, "Kel: " + std::string(path) + " is not a directory.\n");
    }
  }
  EXPECT_TRUE(fs::is_directory(at("target")));
  EXPECT_TRUE(fs::is_symlink(at("w/link")));
  EXPECT_EQ(tree(), "earlier\n");
}

TEST_F(Dirs, RecursiveRemovalAsksUntilItHearsYesOrNo) {
  struct Case {
    std::string input;
    int prompts;
    bool removed;
    std::string tail;  // printed after the last prompt
  };
  const Case cases[] = {
      {"y\n", 1, true, ""},
      {"Y\n", 1, true, ""},
      {"yes please\n", 1, true, ""},
      {"\nmaybe\ny\n", 3, true, ""},
      {"n\n", 1, false, ""},
      {"No\ny\n", 1, false, ""},
      {"x\nN\n", 2, false, ""},
      // End of input declines.
      {"", 1, false, "\n"},
      {"\n\n", 3, false, "\n"},
      {"what", 1, false, "\n"},
  };
  for (const auto& c : cases) {
    mkdirs({"w/gone/a/b", "w/gone/.hidden", "w/gone-not"});
    writeFile(at("w/gone/a/file"), "");
    writeFile(at("w/gone/.hidden/.file"), "");
    fs::permissions(at("w/gone/a/file"), fs::perms::owner_read);
    const std::string before =
        at("w/gone") + "\n" + at("w/gone/a") + "\n" + at("w/gone-not") + "\n\n";
    writeFile(treePath(), before);

    Result r = kel({"-rmtree", "gone"}, c.input, at("w"));
    std::string expected;
    for (int i = 0; i < c.prompts; ++i) expected += prompt(at("w/gone"));
    EXPECT_EQ(r.out, expected + c.tail) << c.input;
    EXPECT_EQ(r.err, "") << c.input;
    EXPECT_EQ(exists(at("w/gone")), !c.removed) << c.input;
    EXPECT_TRUE(exists(at("w/gone-not")));
    EXPECT_EQ(tree(), c.removed ? at("w/gone-not") + "\n" : before) << c.input;
  }
}

TEST_F(Dirs, RecursiveRemovalNeverFollowsALink) {
  mkdirs({"w/doomed/sub", "outside/keep"});
  writeFile(at("outside/file"), "precious");
  fs::create_directory_symlink(at("outside"), at("w/doomed/dirlink"));
  fs::create_directory_symlink(at("outside"), at("w/doomed/sub/deeplink"));
  fs::create_symlink(at("outside/file"), at("w/doomed/filelink"));
  fs::create_symlink(at("nowhere"), at("w/doomed/dangling"));
  writeFile(treePath(), "");
  Result r = kel({"-rmtree", at("w/doomed")}, "y\n");
  EXPECT_EQ(r.err, "");
  EXPECT_FALSE(exists(at("w/doomed")));
  EXPECT_EQ(readFile(at("outside/file")), "precious");
  EXPECT_TRUE(fs::is_directory(at("outside/keep")));
}

TEST_F(Dirs, RecursiveRemovalRefusesTheRoot) {
  writeFile(treePath(), "/\n");
  // Should the refusal ever fail, the answer still declines.
  for (const char* root : {"/", "//", "/..", "/tmp/.."}) {
    Result r = kel({"-rmtree", root}, "n\n");
    EXPECT_EQ(r.out, "") << root;
    EXPECT_EQ(r.err, "Kel: Will not remove the root directory /\n") << root;
  }
  EXPECT_EQ(tree(), "/\n");
}

// A chain of directories below root() whose path is longer than `length`, made a level at a
// time since its path is too long to name whole; returns that path.
std::string deepChain(const std::string& root, size_t length) {
  const std::string name(200, 'd');
  std::string path = root;
  int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY);
  while (fd >= 0 && path.size() <= length) {
    ::mkdirat(fd, name.c_str(), 0755);
    int next = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY);
    ::close(fd);
    fd = next;
    path += "/" + name;
  }
  if (fd >= 0) ::close(fd);
  return path;
}

TEST_F(Dirs, RecursiveRemovalKnowsTheRootWhenTheCurrentDirectoryCannotBeNamed) {
  const std::string top = root().substr(0, root().find('/', 1));
  mkdirs({"s/g", "d"});
  writeFile(treePath(), "/\n");
  const std::string deep = deepChain(at("d"), 5000);
  // Should the refusal ever fail, the answer still declines.
  for (const std::string& spelled :
       {std::string("/.."), std::string("//.."), top + "/..", top + "//../."}) {
    // The current directory was removed before kel started...
    Result r =
        kel({"-rmtree", spelled}, Session{.input = "n\n", .cwd = at("s/g"), .inChild = [this] {
                                            ::rmdir(at("s/g").c_str());
                                          }});
    EXPECT_EQ(r.out, "") << spelled;
    EXPECT_EQ(r.err, "Kel: Will not remove the root directory /\n") << spelled;
    mkdirs({"s/g"});
    // ...or its path is longer than the system can name.
    r = kel({"-rmtree", spelled}, Session{.input = "n\n", .cwd = deep});
    EXPECT_EQ(r.out, "") << spelled;
    EXPECT_EQ(r.err, "Kel: Will not remove the root directory /\n") << spelled;
  }
  EXPECT_EQ(tree(), "/\n");
  // Cut in two, so that no path is too long to remove.
  fs::rename(deep.substr(0, at("d").size() + 13 * 201), at("half"));
}

TEST_F(Dirs, RecursiveRemovalRemovesTheDirectoryItAskedAbout) {
  mkdirs({"t/a/b/sub", "t/victim/b/keep"});
  writeFile(at("t/a/b/file"), "");
  writeFile(at("t/victim/b/precious"), "precious");
  writeFile(treePath(), at("t/a/b") + "\n" + at("t/victim/b") + "\n");
  // While the question waits, a parent is swapped for a link to another tree.
  Result r = kel({"-rmtree", at("t/a/b")},
                 Session{.input = "y\n", .prompt = prompt(at("t/a/b")), .atPrompt = [this] {
                           fs::rename(at("t/a"), at("t/a.old"));
                           fs::create_directory_symlink(at("t/victim"), at("t/a"));
                         }});
  EXPECT_EQ(r.out, prompt(at("t/a/b")));
  EXPECT_EQ(r.err, "");
  EXPECT_FALSE(exists(at("t/a.old/b")));
  EXPECT_EQ(readFile(at("t/victim/b/precious")), "precious");
  EXPECT_TRUE(fs::is_directory(at("t/victim/b/keep")));
  // Both lines still name a directory.
  EXPECT_EQ(tree(), at("t/a/b") + "\n" + at("t/victim/b") + "\n");
}

TEST_F(Dirs, PathArgumentsTooLongForAPathBufferAreRefused) {
  // d: an existing directory whose path is exactly 1023 characters long; m: one to be made.
  std::string d = at("x");
  while (d.size() + 201 < 1023) d += "/" + std::string(200, 'x');
  const std::string m = d + "/" + std::string(1023 - d.size() - 2, 'm');
  d += "/" + std::string(1023 - d.size() - 1, 'x');
  ASSERT_EQ(d.size(), 1023u);
  ASSERT_EQ(m.size(), 1022u);
  fs::create_directories(d);
  writeFile(d + "/file", "kept");
  writeFile(treePath(), "earlier\n");
  const std::string longer = d + "XYZ";
  auto refusal = [](const std::string& path) {
    return "Kel: error: " + path + " is longer than 1023 characters, not used.\n";
  };
  for (const char* opt :
       {"-r", "-rmtree", "-S", "-A", "-E", "+S", "-f", "+f", "-n", "+n", "-x", "-xf"}) {
    Result r = kel({opt, longer, "-Q"}, "y\n");
    EXPECT_EQ(r.err, refusal(longer)) << opt;
    EXPECT_EQ(r.out, "") << opt;
  }
  Result r = kel({"-m", m + "NEW"});
  EXPECT_EQ(r.err, refusal(m + "NEW"));
  EXPECT_FALSE(exists(m));
  // A relative tree file must fit too.
  r = kel({"+S", d});
  EXPECT_EQ(r.err, refusal(d + "/rtdata.kel"));
  EXPECT_EQ(readFile(d + "/file"), "kept");
  EXPECT_EQ(tree(), "earlier\n");
  EXPECT_FALSE(exists(home() + "/extra.kel"));

  // A name to look for is taken whole: it names no directory here.
  wentTo();
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{longer}, std::vector<std::string>{"-c", longer}}) {
    r = kel(args);
    EXPECT_EQ(r.out, "Kel: No directory found matching " + longer +
                         "\nKel: Perhaps you need to rescan the disk or path is banned.\n");
    EXPECT_EQ(wentTo(), "");
  }
  // What fits is used.
  r = kel({"-m", m});
  EXPECT_EQ(r.err, "");
  EXPECT_TRUE(fs::is_directory(m));
}

// A home directory is taken whole, however long: cut, its data files would lie elsewhere.
TEST_F(Dirs, ALongHomeDirectoryIsNeverCut) {
  // near: a home whose tree file's path runs past 1023 characters; far: a home that is itself
  // longer than 1023 characters, below an existing directory that the cut would name.
  std::string near = at("h");
  while (near.size() + 201 < 1015) near += "/" + std::string(200, 'h');
  near += "/" + std::string(1015 - near.size() - 1, 'h');
  const std::string cutNear = (near + "/treedata.kel").substr(0, 1023);
  fs::create_directories(near);
  fs::create_directories(at("work"));
  const std::map<std::string, std::optional<std::string>> nearHome{{"KELHOME", near}};
  Result r = kel({"-s"}, "", at("work"), nearHome);
  EXPECT_EQ(r.err, "");
  EXPECT_TRUE(exists(near + "/treedata.kel"));
  EXPECT_FALSE(exists(cutNear));
  r = kel({"-a"}, "", at("work"), nearHome);
  EXPECT_EQ(r.err, "");
  EXPECT_NE(readFile(near + "/treedata.kel").find(at("work") + "\n"), std::string::npos);
  EXPECT_FALSE(exists(cutNear));

  mkdirs({"f"});
  const std::string far = deepChain(at("f"), 1100);
  const std::string cutFar = far.substr(0, 1023);
  const std::map<std::string, std::optional<std::string>> farHome{{"KELHOME", far}};
  fs::create_directory(cutFar);
  // The home is not scanned: none of its lines could be written.
  r = kel({"-s"}, "", at("work"), farHome);
  EXPECT_NE(r.err.find("Kel: error: " + far + " is longer than 1023 characters, not used.\n"),
            std::string::npos);
  EXPECT_EQ(r.status, 1);
  EXPECT_FALSE(exists(cutFar + "/treedata.kel"));
  // With no name, kel goes home: the home itself, not the directory its cut path names.
  r = kel({}, "", at("work"), farHome);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(wentTo(), far);
  EXPECT_FALSE(exists(cutFar + "/stack.kel"));
  EXPECT_TRUE(exists(far + "/stack.kel"));
}

TEST_F(Dirs, WildcardCharactersInANameStandForThemselves) {
  const std::string lookAlikes =
      at("w/aXb") + "\n" + at("w/a") + "\n" + at("w/x") + "\n" + at("w/ab") + "\n";
  for (const char* name : {"a*b", "a?b", "[x]", "a[*]b"}) {
    mkdirs({std::string("w/") + name});
    writeFile(treePath(), at("w/") + name + "\n" + lookAlikes + at("w/") + name + "/sub\n");
    Result r = kel({"-r", name}, "", at("w"));
    EXPECT_EQ(r.out, "Kel: Removed directory: " + at("w/") + name + "\n");
    EXPECT_EQ(tree(), lookAlikes) << name;
  }
}

}  // namespace
}  // namespace kel::e2e
