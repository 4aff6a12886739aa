/*
 * Feeds hand-made downloads to write_installer and checks what it reports and what it leaves on
 * disk. The main test walks a table in which a row either names the expected installer kind, path
 * and bytes, or has no kind and gives a part of the error message. Zip downloads are built in
 * memory by make_zip, and paths_below turns a folder tree into a set that can be compared whole,
 * so a stray file fails a row as surely as a missing one. Two shorter tests cover repeated calls
 * and a missing temporary folder.
 */
#include "update/write_installer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zip.h>

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "../platform_core/temporary_folder.h"

namespace {

using platform_core_test::read_text;
using platform_core_test::TemporaryFolder;
using update::InstallerKind;
using update::write_installer;
namespace fs = std::filesystem;

// None of the eight bytes is zero, so building the string from a C literal keeps them all. One row
// cuts it to seven bytes to show that a partial signature is refused.
const std::string kMsiMagic = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";

struct ZipEntry {
  enum class Type { file, folder, symbolic_link };
  std::string name;
  std::string content;  // a symbolic link's target
  Type type = Type::file;
};

// An archive made by libzip with `entries` in this order (which is also the order of its
// central directory).
std::string make_zip(const std::vector<ZipEntry>& entries) {
  // libzip writes to a named file here, so the archive is built in a scratch folder of its own and
  // never shows up in the trees the tests compare.
  TemporaryFolder scratch;
  const fs::path path = scratch.path() / "archive.zip";
  int error = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  EXPECT_NE(archive, nullptr);
  if (archive == nullptr)
    return "";
  for (const ZipEntry& entry : entries) {
    if (entry.type == ZipEntry::Type::folder) {
      EXPECT_GE(zip_dir_add(archive, entry.name.c_str(), ZIP_FL_ENC_UTF_8), 0) << entry.name;
      continue;
    }
    // The final 0 tells libzip not to free the buffer, which still belongs to `entries`.
    zip_source_t* source =
        zip_source_buffer(archive, entry.content.data(), entry.content.size(), 0);
    zip_int64_t index = zip_file_add(archive, entry.name.c_str(), source, ZIP_FL_ENC_UTF_8);
    EXPECT_GE(index, 0) << entry.name << ": " << zip_strerror(archive);
    // zip_file_add takes over the source only when it succeeds, so after a failure it must be
    // freed here. On success a second free would corrupt the archive's state.
    if (index < 0) {
      zip_source_free(source);
      continue;
    }
    // Zip has no entry type for links: the Unix mode sits in the upper 16 bits of the external
    // attributes, hence the shift, and the entry's content is the link's target.
    if (entry.type == ZipEntry::Type::symbolic_link) {
      EXPECT_EQ(zip_file_set_external_attributes(archive, index, 0, ZIP_OPSYS_UNIX,
                                                 (S_IFLNK | 0777u) << 16),
                0);
    }
  }
  EXPECT_EQ(zip_close(archive), 0);  // the buffers above must live until here
  // libzip writes the file in zip_close, so reading it any earlier would find no archive. An
  // unreadable file gives an empty string.
  return read_text(path).value_or("");
}

// Every path below `root`, relative to it.
std::set<std::string> paths_below(const fs::path& root) {
  std::set<std::string> paths;
  // The iterator lists folders as well as files and does not descend through symbolic links to
  // folders. It throws if `root` does not exist.
  for (const auto& entry : fs::recursive_directory_iterator(root))
    paths.insert(fs::relative(entry.path(), root).string());
  return paths;
}

TEST(WriteInstaller, WritesOnlyInstallersAndOnlyIntoItsNewFolder) {
  // The space after \x90 ends the hex escape; a hex digit there, such as the "a" of "an", would be
  // read as part of it.
  const std::string exe = "MZ\x90 an NSIS installer";
  const std::string msi = kMsiMagic + " an MSI package";
  TemporaryFolder root;
  // The system's temporary folder stands one level below the root, so that an entry that
  // climbs one or two levels out of the new folder lands somewhere this test looks.
  const fs::path temporary = root.path() / "tmp";
  // Used as an absolute entry name. It is the same place that "a/../../../escaped.exe" reaches
  // from the new folder: one step undoes "a", the next two climb through tmp to the root.
  const std::string outside = (root.path() / "escaped.exe").string();
  // Exactly the lowered bound of 1048576 bytes, so it passes alone, while one more byte, or a
  // second entry of 21 bytes, goes past it. Zeros compress to very little, so these rows show that
  // the unpacked size is counted, not the download's.
  const std::string megabyte(1 << 20, '\0');

  struct Case {
    const char* what;
    std::string download;
    std::optional<InstallerKind> kind;  // none: refused
    std::string installer;              // its name in the new folder, or a part of the error
    std::string installer_bytes = "";
    // Left empty, it stands for a folder that holds just `installer`.
    std::set<std::string> unpacked = {};  // what the new folder holds besides a single file
    std::uint64_t bound = update::kMaxUnpackedBytes;
  };
  // The first .exe or .msi at the top level decides: setup.exe wins over later.msi, product.msi
  // wins over the setup.exe after it, and data/helper.exe is passed over although it comes
  // earlier. Most rows with a bad entry put a good setup.exe first, so a refusal must hold even
  // once an installer has been seen. Strings starting with PK give their length, and the empty zip
  // is 4 + 18 = 22 bytes, a bare end record.
  const Case cases[] = {
      {"an executable", exe, InstallerKind::nsis, "velmor-update.exe", exe},
      {"just MZ", "MZ", InstallerKind::nsis, "velmor-update.exe", "MZ"},
      {"an MSI package", msi, InstallerKind::msi, "velmor-update.msi", msi},
      {"a zip with an .exe",
       make_zip({{"readme.txt", "hello"},
                 {"data/", "", ZipEntry::Type::folder},
                 {"data/helper.exe", exe},
                 {"setup.exe", exe},
                 {"later.msi", msi}}),
       InstallerKind::nsis,
       "setup.exe",
       exe,
       {"readme.txt", "data", "data/helper.exe", "setup.exe", "later.msi"}},
      {"a zip with an .msi",
       make_zip({{"product.msi", msi}, {"product.cab", "cabinet"}, {"setup.exe", exe}}),
       InstallerKind::msi,
       "product.msi",
       msi,
       {"product.msi", "product.cab", "setup.exe"}},
      {"a zip whose files lie in folders it does not list",
       make_zip({{"a/b/c.txt", "c"}, {"./setup.exe", exe}}),
       InstallerKind::nsis,
       "setup.exe",
       exe,
       {"a", "a/b", "a/b/c.txt", "setup.exe"}},
      {"a zip just within a lowered bound",
       make_zip({{"setup.exe", megabyte}}),
       InstallerKind::nsis,
       "setup.exe",
       megabyte,
       {"setup.exe"},
       1 << 20},
      {"a zip without an installer", make_zip({{"readme.txt", "x"}, {"setup.exe.txt", "x"}}),
       std::nullopt, "holds no .exe or .msi"},
      {"a zip whose installer lies in a folder", make_zip({{"bin/setup.exe", exe}}), std::nullopt,
       "holds no .exe or .msi"},
      {"a zip with a folder named like an installer",
       make_zip({{"setup.exe/", "", ZipEntry::Type::folder}}), std::nullopt,
       "holds no .exe or .msi"},
      {"an empty zip", std::string("PK\x05\x06", 4) + std::string(18, '\0'), std::nullopt,
       "holds no .exe or .msi"},
      {"a zip that is cut short", make_zip({{"setup.exe", exe}}).substr(0, 40), std::nullopt,
       "the update archive is refused"},
      {"a zip entry that climbs out", make_zip({{"setup.exe", exe}, {"../escaped.exe", exe}}),
       std::nullopt, "leaves its folder"},
      {"a zip entry that climbs out from a folder",
       make_zip({{"setup.exe", exe}, {"a/../../../escaped.exe", exe}}), std::nullopt,
       "leaves its folder"},
      {"a zip entry with an absolute path", make_zip({{"setup.exe", exe}, {outside, exe}}),
       std::nullopt, "leaves its folder"},
      {"a zip entry with a drive letter", make_zip({{"setup.exe", exe}, {"C:escaped.exe", exe}}),
       std::nullopt, "leaves its folder"},
      {"a zip entry with a backslash path",
       make_zip({{"setup.exe", exe}, {"..\\..\\escaped.exe", exe}}), std::nullopt,
       "leaves its folder"},
      {"a zip with a symbolic link",
       make_zip({{"link", root.path().string(), ZipEntry::Type::symbolic_link},
                 {"link/escaped.exe", exe},
                 {"setup.exe", exe}}),
       std::nullopt, "symbolic link"},
      {"a zip past a lowered bound",
       make_zip({{"setup.exe", megabyte + "x"}}),
       std::nullopt,
       "more than the bound",
       "",
       {},
       1 << 20},
      {"a zip past a lowered bound in all",
       make_zip({{"a.bin", megabyte}, {"setup.exe", exe}}),
       std::nullopt,
       "more than the bound",
       "",
       {},
       1 << 20},
      {"other bytes", "#!/bin/sh\n", std::nullopt, "neither an executable"},
      {"lower-case mz", "mz", std::nullopt, "neither an executable"},
      {"one byte of MZ", "M", std::nullopt, "neither an executable"},
      {"a cut MSI signature", kMsiMagic.substr(0, 7), std::nullopt, "neither an executable"},
      {"PK and another record", std::string("PK\x01\x02", 4) + "rest", std::nullopt,
       "neither an executable"},
      {"nothing", "", std::nullopt, "neither an executable"},
  };

  for (const Case& c : cases) {
    // Names the row in the failure messages, since all rows share the same lines.
    SCOPED_TRACE(c.what);
    fs::create_directory(temporary);
    auto written = write_installer(c.download, temporary, c.bound);
    if (!c.kind) {
      EXPECT_FALSE(written.has_value());
      // EXPECT_FALSE does not stop the test, so the error is read only if there is one.
      if (!written) {
        EXPECT_NE(written.error().message.find(c.installer), std::string::npos)
            << written.error().message;
      }
      // A refusal must leave nothing behind, neither the new folder nor files unpacked before the
      // bad entry was met.
      EXPECT_EQ(paths_below(root.path()), std::set<std::string>{"tmp"});
    } else if (!written) {
      ADD_FAILURE() << written.error().message;
    } else {
      EXPECT_EQ(written->kind, *c.kind);
      EXPECT_EQ(written->folder.parent_path(), temporary);
      EXPECT_EQ(written->path, written->folder / c.installer);
      EXPECT_EQ(read_text(written->path), c.installer_bytes);
      // Zeroed, so that if stat fails the mode checks below fail too instead of reading garbage.
      struct stat folder_status {};
      EXPECT_EQ(::stat(written->folder.c_str(), &folder_status), 0);
      // The mask 07777 keeps the set-user-ID, set-group-ID and sticky bits in the comparison, so
      // the mode must be exactly owner-only.
      EXPECT_EQ(folder_status.st_mode & 07777, 0700u);
      struct stat file_status {};
      // lstat does not follow links, so a symbolic link in the installer's place would fail the
      // regular file check.
      EXPECT_EQ(::lstat(written->path.c_str(), &file_status), 0);
      EXPECT_TRUE(S_ISREG(file_status.st_mode));
      EXPECT_EQ(file_status.st_mode & 07777, 0600u);
      std::set<std::string> expected = c.unpacked;
      if (expected.empty())
        expected = {c.installer};
      EXPECT_EQ(paths_below(written->folder), expected);
      EXPECT_EQ(paths_below(temporary).count(written->folder.filename().string()), 1u);
      EXPECT_EQ(paths_below(root.path()).count("escaped.exe"), 0u);
    }
    // Each row starts with an empty folder; leftovers would break the next refused row, which
    // expects only "tmp".
    fs::remove_all(temporary);
  }
}

// Both installers are written before either is read, so a second call that overwrote the first
// one's file would show.
TEST(WriteInstaller, EachInstallerGetsAFolderOfItsOwn) {
  TemporaryFolder temporary;
  auto first = write_installer("MZ first", temporary.path());
  auto second = write_installer("MZ second", temporary.path());
  // ASSERT ends the test here, because the lines below use the results without checking them.
  ASSERT_TRUE(first.has_value()) << first.error().message;
  ASSERT_TRUE(second.has_value()) << second.error().message;
  EXPECT_NE(first->folder, second->folder);
  EXPECT_EQ(read_text(first->path), "MZ first");
  EXPECT_EQ(read_text(second->path), "MZ second");
}

TEST(WriteInstaller, FailsWhenTheTemporaryFolderIsMissing) {
  TemporaryFolder root;
  auto written = write_installer("MZ", root.path() / "missing");
  ASSERT_FALSE(written.has_value());
  EXPECT_NE(written.error().message.find("could not make a folder"), std::string::npos);
  // The missing folder must not be created on the way to the error.
  EXPECT_TRUE(paths_below(root.path()).empty());
}

}  // namespace
