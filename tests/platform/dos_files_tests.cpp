// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <string>
#include <vector>

#include "platform/dos_files.h"
#include "support/machine.h"

namespace gambitry {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

// Runs DosFiles against real files in a temporary directory and checks both the error number each
// call returns and what is then on the disk. Names go in as PC programs spell them, with
// backslashes and loose letter case, while the host side is checked through std::filesystem with
// exact spelling. The fixture gives each test its own root holding a few mixed-case entries; tests
// of the data search add a second temporary directory. Calls that open a file hand back a number
// that later reads, writes and Close take. Pipes, sockets, links and a hook that injects errors
// produce the failures ordinary files cannot.
void WriteFile(const fs::path& p, const std::string& bytes) {
  // Binary mode lets CR, LF and 0x1A reach the disk unchanged. Opening also truncates, so a name
  // written again for the next case keeps nothing of the last one. The stream closes on return, so
  // the bytes are in the file before a test opens it.
  std::ofstream out(p, std::ios::binary);
  out << bytes;
}

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  // A file that cannot be opened gives an empty string, so comparing with non-empty text also
  // fails when the file is missing.
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class DosFilesTest : public ::testing::Test {
 protected:
  // The mixed case in these names matters: lookups that differ from them only in case must still
  // find them.
  void SetUp() override {
    fs::create_directory(dir.path() / "GAMES");
    WriteFile(dir.path() / "MyGame.GAM", "x");
    WriteFile(dir.path() / "GAMES" / "Opening.GAM", "y");
  }
  // Reads every item of a text file.
  std::vector<std::string> Items(const std::string& content) {
    WriteFile(dir.path() / "items.txt", content);
    int h = 0;
    // EXPECT rather than ASSERT throughout this helper, because the ASSERT macros return without a
    // value and so need a void function.
    EXPECT_EQ(files.OpenTextInput("items.txt", h), 0);
    std::vector<std::string> items;
    // The bound of 100 keeps a reader that never reports its end from looping forever; the read
    // after the loop would then fail the test.
    while (!files.AtEnd(h) && items.size() < 100) {
      std::string item;
      EXPECT_EQ(files.ReadItem(h, item), 0);
      items.push_back(item);
    }
    std::string item;
    // AtEnd and ReadItem must agree: once AtEnd is true, one more read reports the error instead
    // of an empty item. An empty file therefore yields no items at all.
    EXPECT_EQ(files.ReadItem(h, item), kErrInputPastEnd);
    EXPECT_EQ(files.Close(h), 0);
    return items;
  }
  // Must stay declared before files, which is built from its path. Members are destroyed in
  // reverse, so DosFiles goes before the directory does.
  TempDir dir;
  DosFiles files{dir.path()};
};

TEST_F(DosFilesTest, NamesResolveInsideTheRootOnly) {
  struct Case {
    const char* name;
    int result;
    const char* path;  // relative to the root, when resolved
  };
  // Folders in a name must exist, but the last part may be new: GAMES\TXT01001.DAT resolves though
  // no such file is there, while nodir\x.dat gives the path error. Spelling on disk replaces the
  // caller's, part by part, so games\opening.gam becomes GAMES/Opening.GAM.
  const Case cases[] = {
      {"MyGame.GAM", 0, "MyGame.GAM"},
      {"mygame.gam", 0, "MyGame.GAM"},  // existing names match whatever the case
      {"New.Gam", 0, "New.Gam"},        // a new name keeps its spelling
      {"games\\opening.gam", 0, "GAMES/Opening.GAM"},
      {"Games/OPENING.GAM", 0, "GAMES/Opening.GAM"},
      {"GAMES\\TXT01001.DAT", 0, "GAMES/TXT01001.DAT"},
      {"games", 0, "GAMES"},
      {"nodir\\x.dat", kErrPathNotFound, nullptr},
      {"MyGame.GAM\\x", kErrPathNotFound, nullptr},  // a file is no directory
      {"..\\x", kErrBadFileName, nullptr},
      {"games\\..\\..\\x", kErrBadFileName, nullptr},
      {".", kErrBadFileName, nullptr},
      {"a\\.\\b", kErrBadFileName, nullptr},
      {"\\abs", kErrBadFileName, nullptr},
      {"/etc/passwd", kErrBadFileName, nullptr},
      {"C:GAME", kErrBadFileName, nullptr},
      {"C:\\GAME", kErrBadFileName, nullptr},
      {"games\\\\x", kErrBadFileName, nullptr},
      {"games\\", kErrBadFileName, nullptr},
      {"", kErrBadFileName, nullptr},
      {"bad\nname", kErrBadFileName, nullptr},
  };
  for (const Case& c : cases) {
    fs::path out;
    EXPECT_EQ(files.Resolve(c.name, out), c.result) << c.name;
    // path is null in the refused cases, and building a filesystem path from a null pointer is
    // undefined, so the comparison must stay behind this test.
    if (c.result == 0) {
      EXPECT_EQ(out, dir.path() / c.path) << c.name;
    }
  }
  fs::path long_name;
  // 300 characters is longer than the 255 bytes common file systems allow for one name. Resolve
  // itself refuses it, before an open could fail.
  EXPECT_EQ(files.Resolve(std::string(300, 'a'), long_name), kErrBadFileName);
}

TEST_F(DosFilesTest, RandomRecordsReadBackAndPastTheEndReadsZeros) {
  int h = 0;
  ASSERT_EQ(files.OpenRandom("game1.gam", 16, h), 0);
  EXPECT_GT(h, 0);
  EXPECT_TRUE(fs::exists(dir.path() / "game1.gam"));  // created empty
  // Starts at -1 so that the 0 expected below shows Length really stored a value.
  long length = -1;
  EXPECT_EQ(files.Length(h, length), 0);
  EXPECT_EQ(length, 0);

  std::vector<uint8_t> rec(16);
  // Bytes 1 to 16, none of them zero, so a written record cannot be mistaken for the zeros of an
  // unwritten one.
  for (size_t i = 0; i < rec.size(); ++i) rec[i] = static_cast<uint8_t>(i + 1);
  // Records count from 1, so record 3 of 16 bytes covers bytes 32 to 47 and the file becomes 48
  // long. Records 1 and 2 are the gap before it and read as zeros.
  ASSERT_EQ(files.WriteRecord(h, 3, rec), 0);
  EXPECT_EQ(files.Flush(h), 0);
  EXPECT_EQ(files.Length(h, length), 0);
  EXPECT_EQ(length, 48);

  struct Case {
    long n;
    bool past_end;
    bool data;
  };
  // Record 3 ends exactly at byte 48, which is not past the end; record 4 would start there, so it
  // is. Both kinds of zero record return 0, and past_end alone tells a gap from the end of the
  // file.
  const Case cases[] = {
      {1, false, false}, {2, false, false}, {3, false, true}, {4, true, false}, {1000, true, false}};
  for (const Case& c : cases) {
    // The 0xEE filling and the inverted flag on the next line make a read that leaves either one
    // untouched fail the comparison.
    std::vector<uint8_t> got(16, 0xEE);
    bool past_end = !c.past_end;
    ASSERT_EQ(files.ReadRecord(h, c.n, got, &past_end), 0) << c.n;
    EXPECT_EQ(past_end, c.past_end) << c.n;
    EXPECT_EQ(got, c.data ? rec : std::vector<uint8_t>(16, 0)) << c.n;
  }
  std::vector<uint8_t> got(16);
  // The past_end argument may be left out, as here. Numbers below 1 are refused for reading and
  // writing alike.
  EXPECT_EQ(files.ReadRecord(h, 0, got), kErrBadRecordNumber);
  EXPECT_EQ(files.WriteRecord(h, -1, rec), kErrBadRecordNumber);
  EXPECT_EQ(files.Close(h), 0);
  EXPECT_EQ(files.Close(h), kErrBadFileNumber);
  EXPECT_EQ(files.ReadRecord(h, 1, got), kErrBadFileNumber);
  EXPECT_EQ(files.WriteRecord(99, 1, rec), kErrBadFileNumber);

  // Reopened, the data is still there; a record partly past the end reads
  // the bytes that exist.
  WriteFile(dir.path() / "short.dat", std::string("\x01\x02\x03", 3));
  ASSERT_EQ(files.OpenRandom("SHORT.DAT", 2, h), 0);
  std::vector<uint8_t> two(2);
  bool past_end = false;
  // With 2-byte records, record 2 covers bytes 2 and 3 of a 3-byte file: byte 2 holds 3, byte 3
  // does not exist and reads as 0, and past_end is set although some data came back.
  ASSERT_EQ(files.ReadRecord(h, 2, two, &past_end), 0);
  EXPECT_TRUE(past_end);
  EXPECT_EQ(two, (std::vector<uint8_t>{3, 0}));
  EXPECT_EQ(files.Close(h), 0);
  // A record length of zero is refused at the open.
  EXPECT_EQ(files.OpenRandom("x.dat", 0, h), 5);
}

TEST_F(DosFilesTest, HandlesAreSmallAndReused) {
  int a = 0, b = 0, c = 0;
  ASSERT_EQ(files.OpenRandom("a.dat", 2, a), 0);
  ASSERT_EQ(files.OpenRandom("b.dat", 2, b), 0);
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 2);
  EXPECT_EQ(files.Close(a), 0);
  // Number 1 was just freed while 2 is still open, so the new file takes 1 rather than 3.
  ASSERT_EQ(files.OpenRandom("c.dat", 2, c), 0);
  EXPECT_EQ(c, 1);
}

TEST_F(DosFilesTest, TextItemsEndAtCommasAndLineEnds) {
  struct Case {
    const char* name;
    std::string content;
    std::vector<std::string> items;
  };
  // CR LF counts as one line end, or the first case would have an empty item between beta and
  // gamma. Empty lines count only when something follows: "a\n\nb\n" gives three items, "a\n\n\n"
  // gives one. The 0x1A literal is split in two because a following c would be read as another hex
  // digit.
  const Case cases[] = {
      {"commas and lines", "alpha, beta\r\ngamma\n", {"alpha", "beta", "gamma"}},
      {"leading blanks skipped, trailing dropped", "   one  ,\t two \n", {"one", "two"}},
      {"quoted keeps commas and blanks", "\"  a, b  \",c\n", {"  a, b  ", "c"}},
      {"text after a closing quote is dropped", "\"q\" junk,next\n", {"q", "next"}},
      {"unterminated quote runs to the end", "\"open", {"open"}},
      {"empty lines in between are empty items", "a\n\nb\n", {"a", "", "b"}},
      {"trailing empty lines hold nothing", "a\n\n\n", {"a"}},
      {"no line end at the end", "a,b", {"a", "b"}},
      {"empty file", "", {}},
      {"lone CR ends a line", "a\rb", {"a", "b"}},
      {"end-of-text mark ends the file",
       std::string("a\nb\n\x1a"
                   "c\n"),
       {"a", "b"}},
      {"empty item between commas", "a,,b\n", {"a", "", "b"}},
      {"blank line of the help text", "Title\n   \nBody\n", {"Title", "", "Body"}},
  };
  for (const Case& c : cases) EXPECT_EQ(Items(c.content), c.items) << c.name;
}

TEST_F(DosFilesTest, TextInputLooksInTheDataDirectoriesAfterTheRoot) {
  TempDir data;
  WriteFile(data.path() / "board.grh", "from data");
  WriteFile(data.path() / "GAMB.HLP", "help");
  WriteFile(dir.path() / "GAMB.HLP", "local help");
  // The first directory does not exist. The search has to step over it and go on to the next, not
  // stop with an error.
  files.DataDirectories = {dir.path() / "missing", data.path()};
  std::string bytes;
  EXPECT_EQ(files.ReadAll("BOARD.GRH", bytes), 0);
  EXPECT_EQ(bytes, "from data");
  EXPECT_EQ(files.ReadAll("gamb.hlp", bytes), 0);
  EXPECT_EQ(bytes, "local help");  // the current directory first
  int h = 0;
  ASSERT_EQ(files.OpenTextInput("board.grh", h), 0);
  std::string item;
  EXPECT_EQ(files.ReadItem(h, item), 0);
  EXPECT_EQ(item, "from data");
  EXPECT_EQ(files.Close(h), 0);

  EXPECT_EQ(files.ReadAll("nothing.grh", bytes), kErrFileNotFound);
  EXPECT_EQ(files.OpenTextInput("nothing.hlp", h), kErrFileNotFound);
  // A missing folder in the name gives the path error, a missing file in a folder that exists
  // gives the file error; the search through the data directories keeps that difference.
  EXPECT_EQ(files.OpenTextInput("nodir\\x.hlp", h), kErrPathNotFound);
  EXPECT_EQ(files.ReadAll("..\\board.grh", bytes), kErrBadFileName);
  EXPECT_EQ(files.ReadAll("GAMES", bytes), kErrAccess);  // a directory
}

TEST_F(DosFilesTest, AMissingDataFileIsReportedOnceWithTheDirectoriesSearched) {
  TempDir data;
  WriteFile(data.path() / "board.grh", "picture");
  files.DataDirectories = {dir.path() / "missing", data.path()};
  std::vector<std::string> reports;
  files.ReportMissingData = [&](const std::string& line) { reports.push_back(line); };
  std::string bytes;
  int h = 0;
  EXPECT_EQ(files.ReadDataFile("board.grh", bytes), 0);
  EXPECT_EQ(files.ReadDataFile("wking.grh", bytes), kErrFileNotFound);
  // Failures are remembered without regard to case, so this spelling adds no second report.
  EXPECT_EQ(files.ReadDataFile("WKING.GRH", bytes), kErrFileNotFound);  // the same file again
  EXPECT_EQ(files.OpenDataInput("GAMB.HLP", h), kErrFileNotFound);
  EXPECT_EQ(files.OpenDataInput("GAMB.HLP", h), kErrFileNotFound);
  EXPECT_EQ(files.ReadAll("lost.gam", bytes), kErrFileNotFound);  // not data: no report
  // The directories are listed in search order, root first, and the one that does not exist is
  // named too. Five failed calls above leave two lines, each with the spelling first asked for.
  const std::string searched = " not found; looked in " + dir.path().string() + ", " +
                               (dir.path() / "missing").string() + ", " + data.path().string();
  EXPECT_EQ(reports,
            (std::vector<std::string>{"gambitry: wking.grh" + searched, "gambitry: GAMB.HLP" + searched}));
}

TEST_F(DosFilesTest, DirectoriesRenameRemoveExists) {
  EXPECT_EQ(files.MakeDirectory("game1"), 0);
  EXPECT_TRUE(fs::is_directory(dir.path() / "game1"));
  EXPECT_EQ(files.MakeDirectory("GAME1"), kErrAccess);
  EXPECT_EQ(files.MakeDirectory("mygame.gam"), kErrAccess);  // a file has the name
  EXPECT_EQ(files.MakeDirectory("no\\such"), kErrPathNotFound);
  EXPECT_TRUE(files.Exists("Game1"));
  EXPECT_TRUE(files.Exists("games\\OPENING.gam"));
  EXPECT_FALSE(files.Exists("games\\closing.gam"));
  // Exists has no error to return, so a name Resolve refuses simply counts as not there.
  EXPECT_FALSE(files.Exists("..\\x"));

  WriteFile(dir.path() / "new.tmp", "new");
  EXPECT_EQ(files.Rename("NEW.TMP", "MYGAME.GAM"), 0);  // replaces the old one, its spelling kept
  EXPECT_EQ(ReadFile(dir.path() / "MyGame.GAM"), "new");
  EXPECT_FALSE(fs::exists(dir.path() / "new.tmp"));
  // The rename above used up new.tmp, so the source is now missing.
  EXPECT_EQ(files.Rename("new.tmp", "x"), kErrFileNotFound);
  EXPECT_EQ(files.Remove("mygame.gam"), 0);
  EXPECT_FALSE(fs::exists(dir.path() / "MyGame.GAM"));
  EXPECT_EQ(files.Remove("mygame.gam"), kErrFileNotFound);
}

TEST(ErrorFromErrno, HostErrorsBecomePcErrors) {
  struct Case {
    int host;
    bool directory_missing;
    int pc;
  };
  // The flag turns ENOENT from 53 into 76, since the host uses one code for a missing file and a
  // missing folder; ENOTDIR gives 76 without it. Codes with no entry of their own, 0 and 12345
  // among them, become 57.
  const Case cases[] = {
      {ENOENT, false, 53}, {ENOENT, true, 76},        {ENOTDIR, false, 76},
      {EACCES, false, 75}, {EPERM, false, 75},        {EROFS, false, 75},
      {EISDIR, false, 75}, {EEXIST, false, 75},       {ENOSPC, false, 61},
      {EDQUOT, false, 61}, {ENAMETOOLONG, false, 64}, {EINVAL, false, 64},
      {EIO, false, 57},    {EXDEV, false, 57},        {0, false, 57},
      {12345, false, 57},
  };
  for (const Case& c : cases) EXPECT_EQ(ErrorFromErrno(c.host, c.directory_missing), c.pc) << c.host;
}

TEST_F(DosFilesTest, TheFaultHookFailsTheOperationItNames) {
  struct Case {
    const char* operation;
    int error;
  };
  const Case cases[] = {{"open", 75},   {"write", 61}, {"flush", 57},
                        {"rename", 75}, {"mkdir", 75}, {"remove", 75}};
  for (const Case& c : cases) {
    std::vector<std::string> seen;
    // The hook is called with the operation and the file name: 0 lets the operation go on, another
    // value becomes its result. The views are copied into seen because they may not outlive the
    // call.
    files.FaultHook = [&](std::string_view operation, std::string_view name) {
      seen.push_back(std::string(operation) + " " + std::string(name));
      return operation == c.operation ? c.error : 0;
    };
    int h = 0;
    const int open_result = files.OpenRandom("hooked.dat", 16, h);
    std::vector<uint8_t> rec(16, 7);
    int write_result = -1, flush_result = -1;
    // A failed open leaves no usable file number, so the write, flush and close are skipped and
    // their results stay at -1.
    if (open_result == 0) {
      write_result = files.WriteRecord(h, 1, rec);
      flush_result = files.Flush(h);
      EXPECT_EQ(files.Close(h), 0);
    }
    const int rename_result = files.Rename("MyGame.GAM", "renamed.gam");
    const int mkdir_result = files.MakeDirectory("dir1");
    // RemoveAll announces itself to the hook as "remove". When mkdir was made to fail, dir1 does
    // not exist, and RemoveAll is still expected to return 0.
    const int remove_result = files.RemoveAll("dir1");
    const std::string op = c.operation;
    EXPECT_EQ(open_result, op == "open" ? c.error : 0) << op;
    if (op != "open") {
      EXPECT_EQ(write_result, op == "write" ? c.error : 0) << op;
      EXPECT_EQ(flush_result, op == "flush" ? c.error : 0) << op;
    }
    EXPECT_EQ(rename_result, op == "rename" ? c.error : 0) << op;
    EXPECT_EQ(mkdir_result, op == "mkdir" ? c.error : 0) << op;
    EXPECT_EQ(remove_result, op == "remove" ? c.error : 0) << op;
    // A failed write leaves the file as it was.
    if (op == "write") {
      // The open created the file empty, so a size of 0 shows that the hook was asked before a
      // byte was written.
      EXPECT_EQ(fs::file_size(dir.path() / "hooked.dat"), 0u);
    }
    if (op != "open") {
      EXPECT_EQ(seen.front(), "open hooked.dat");
    }
    // Put things back for the next case.
    files.FaultHook = nullptr;
    std::error_code ec;
    // A leftover hooked.dat would hold 16 bytes and spoil the size check of a write case that came
    // after it.
    fs::remove(dir.path() / "hooked.dat", ec);
    fs::remove(dir.path() / "dir1", ec);
    // False when the rename was the operation made to fail, as MyGame.GAM then never moved.
    if (fs::exists(dir.path() / "renamed.gam"))
      fs::rename(dir.path() / "renamed.gam", dir.path() / "MyGame.GAM");
  }
}

TEST_F(DosFilesTest, AReadOnlyDirectoryGivesAccessError) {
  if (geteuid() == 0) GTEST_SKIP() << "permissions do not bind the superuser (the fault hook test covers 75)";
  fs::create_directory(dir.path() / "ro");
  // 0555 allows listing and lookup but not writing, so the name resolves and the refusal comes
  // from creating the entry.
  ASSERT_EQ(chmod((dir.path() / "ro").c_str(), 0555), 0);
  int h = 0;
  EXPECT_EQ(files.OpenRandom("ro\\x.dat", 16, h), kErrAccess);
  EXPECT_EQ(files.MakeDirectory("ro\\sub"), kErrAccess);
  // Deleting entries needs write permission on their folder, so it is given back before the
  // cleanup. The checks above are EXPECTs, so a failing one still reaches this line.
  chmod((dir.path() / "ro").c_str(), 0755);
}

// A text file in UTF-8 reads as the PC's codes, item by item, split at the
// same commas and quotes; one in the PC's codes reads as it is.
TEST_F(DosFilesTest, TextInputReadsUtf8AsThePcCodes) {
  struct Case {
    std::string file;
    std::vector<std::string> items;
  };
  // In the first file the byte order mark vanishes, C3 B6 becomes 94 and C3 A9 becomes 82. The
  // curly quotes turn into plain ones that stay in the item, so they do not act as delimiters. In
  // the second, a lone 81 is not valid UTF-8, so the file is taken as PC codes and left unchanged.
  const Case cases[] = {
      {"\xef\xbb\xbfK\xc3\xb6nig, \xe2\x80\x9c"
       "E4\xe2\x80\x9d\n\"a, \xc3\xa9\"\n",
       {"K\x94nig", "\"E4\"", "a, \x82"}},
      {"M\x81ller\n", {"M\x81ller"}},
  };
  for (const Case& c : cases) {
    WriteFile(dir.path() / "TEXT.TXT", c.file);
    int h = 0;
    ASSERT_EQ(files.OpenTextInput("TEXT.TXT", h), 0);
    std::vector<std::string> items;
    while (!files.AtEnd(h)) {
      std::string item;
      ASSERT_EQ(files.ReadItem(h, item), 0);
      items.push_back(item);
    }
    EXPECT_EQ(items, c.items);
    files.Close(h);
  }
}

// What a data name is where it would be read: the current directory's
// entry first, else a data directory's file.
TEST_F(DosFilesTest, DataKindTellsAMissingFileFromOneThatIsNoFile) {
  TempDir data;
  files.DataDirectories = {data.path()};
  WriteFile(data.path() / "GAMB.HLP", "help");
  WriteFile(data.path() / "board.grh", "x");
  fs::create_directory(data.path() / "xfig.grh");
  // Matches GAMB.HLP despite its case and hides the regular file of that name in the data
  // directory.
  fs::create_directory(dir.path() / "gamb.hlp");
  ASSERT_EQ(::mkfifo((dir.path() / "wking.grh").c_str(), 0644), 0);
  EXPECT_EQ(files.DataKind("GAMB.HLP"),
            DosFiles::EntryKind::Directory);  // the current directory's comes first
  EXPECT_EQ(files.DataKind("WKING.GRH"), DosFiles::EntryKind::Other);
  EXPECT_EQ(files.DataKind("board.grh"), DosFiles::EntryKind::Regular);
  EXPECT_EQ(files.DataKind("xfig.grh"),
            DosFiles::EntryKind::None);  // a data directory's folder is passed over
  EXPECT_EQ(files.DataKind("bking.grh"), DosFiles::EntryKind::None);
}

// Pipes, sockets and devices are no files: nothing opens them, so nothing
// waits on them.
TEST_F(DosFilesTest, APipeIsRefusedWithoutWaiting) {
  ASSERT_EQ(::mkfifo((dir.path() / "PIPE.GAM").c_str(), 0644), 0);
  ASSERT_EQ(::mkfifo((dir.path() / "GAMB.HLP").c_str(), 0644), 0);
  std::string bytes;
  int h = 0;
  // Readers report a pipe as a missing file, while OpenRandom, which would create a missing one,
  // reports an access error because the name is taken.
  EXPECT_EQ(files.ReadAll("pipe.gam", bytes), kErrFileNotFound);
  EXPECT_EQ(files.ReadLocal("pipe.gam", bytes, 100), kErrFileNotFound);
  EXPECT_EQ(files.OpenTextInput("GAMB.HLP", h), kErrFileNotFound);
  EXPECT_EQ(files.OpenRandom("PIPE.GAM", 16, h), kErrAccess);
  EXPECT_EQ(files.Kind("PIPE.GAM"), DosFiles::EntryKind::Other);
  EXPECT_EQ(files.Kind("MyGame.GAM"), DosFiles::EntryKind::Regular);
  EXPECT_EQ(files.Kind("games"), DosFiles::EntryKind::Directory);
  EXPECT_EQ(files.Kind("none.gam"), DosFiles::EntryKind::None);
  // A socket is refused the same way (its open would fail with a host
  // error the PC has no number for).
  const fs::path socket_path = dir.path() / "SOCK.GAM";
  const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(sock, 0);
  // Zeroed first, so the path copied in without its terminator still ends in a zero byte; the size
  // check below is strict to leave room for it.
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  ASSERT_LT(socket_path.string().size(), sizeof address.sun_path);
  std::copy_n(socket_path.c_str(), socket_path.string().size(), address.sun_path);
  // Binding is what creates the socket's entry in the directory. The entry stays after the
  // descriptor is closed.
  ASSERT_EQ(::bind(sock, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  EXPECT_EQ(files.ReadLocal("SOCK.GAM", bytes, 100), kErrFileNotFound);
  EXPECT_EQ(files.OpenRandom("SOCK.GAM", 16, h), kErrAccess);
  EXPECT_EQ(files.Kind("SOCK.GAM"), DosFiles::EntryKind::Other);
  ::close(sock);
  // The device behind a link is refused as the link is.
  fs::create_symlink("/dev/zero", dir.path() / "ZERO.GAM");
  EXPECT_EQ(files.ReadLocal("ZERO.GAM", bytes, 100), kErrBadFileName);
}

// Nothing the program writes, deletes or reads as a game goes through a
// link: a linked name or folder is refused as a bad name, and the file or
// folder it points at is left alone.
TEST_F(DosFilesTest, LinksInTheRootAreNotFollowed) {
  // Lies under the temporary root so that it is cleaned up with it; the links below are what make
  // it a foreign target.
  const fs::path elsewhere = dir.path() / "elsewhere";
  fs::create_directory(elsewhere);
  WriteFile(elsewhere / "x.dat", "outside");
  fs::create_directory_symlink(elsewhere, dir.path() / "OUTDIR");
  fs::create_symlink(elsewhere / "x.dat", dir.path() / "LINK.DAT");
  // This link points at itself and the next at nothing. Following either would fail with a host
  // error, so the refusal has to come from looking at the link itself.
  fs::create_symlink("LOOP.DAT", dir.path() / "LOOP.DAT");
  fs::create_symlink("nowhere", dir.path() / "DANGLING.DAT");
  // The link is the folder in some names and the last part in others, in the disk's spelling and
  // in another case, and new.dat does not exist behind it.
  for (const char* name :
       {"OUTDIR\\x.dat", "outdir\\new.dat", "LINK.DAT", "link.dat", "LOOP.DAT", "DANGLING.DAT", "OUTDIR"}) {
    SCOPED_TRACE(name);
    fs::path out;
    EXPECT_EQ(files.Resolve(name, out), kErrBadFileName);
    int h = 0;
    EXPECT_EQ(files.OpenRandom(name, 16, h), kErrBadFileName);
    std::string bytes;
    EXPECT_EQ(files.ReadLocal(name, bytes, 100), kErrBadFileName);
    EXPECT_EQ(files.Remove(name), kErrBadFileName);
    EXPECT_EQ(files.Rename("MyGame.GAM", name), kErrBadFileName);
    EXPECT_FALSE(files.Exists(name));
    // Exists says false while Kind says Other: something occupies the name, but it cannot be used
    // as a file.
    EXPECT_EQ(files.Kind(name), DosFiles::EntryKind::Other);
  }
  EXPECT_EQ(files.MakeDirectory("OUTDIR\\sub"), kErrBadFileName);
  EXPECT_EQ(files.MakeDirectory("OUTDIR"), kErrAccess);  // there already, and not made
  EXPECT_EQ(ReadFile(elsewhere / "x.dat"), "outside");
  EXPECT_EQ(fs::directory_iterator(elsewhere)->path().filename(), "x.dat");
  EXPECT_FALSE(fs::exists(elsewhere / "sub"));
  EXPECT_TRUE(fs::exists(dir.path() / "MyGame.GAM"));
  // Pictures and the help text may be linked in: they are only read.
  fs::create_symlink(elsewhere / "x.dat", dir.path() / "BOARD.GRH");
  std::string bytes;
  // ReadAll follows a link that ReadLocal refuses, so the choice between the two decides whether
  // links are accepted.
  EXPECT_EQ(files.ReadAll("board.grh", bytes), 0);
  EXPECT_EQ(bytes, "outside");
}

// The size is checked first: a file longer than the reader's limit is not
// read beyond it, however large (a sparse file of 1 GB here).
TEST_F(DosFilesTest, ReadsStopAtTheirLimit) {
  const fs::path big = dir.path() / "BIG.GAM";
  WriteFile(big, "");
  // Truncating upwards sets the length without writing data, so the test needs almost no disk
  // space.
  ASSERT_EQ(::truncate(big.c_str(), off_t{1} << 30), 0);
  std::string bytes;
  bool longer = false;
  // Cutting a file short is not an error: the result is 0, and longer is the sign that bytes were
  // left unread.
  EXPECT_EQ(files.ReadLocal("BIG.GAM", bytes, 16016, &longer), 0);
  EXPECT_TRUE(longer);
  EXPECT_LE(bytes.size(), 16016u);
  // Capacity is checked as well as size, since a buffer reserved from the file's length would take
  // 1 GB and still pass the size check.
  EXPECT_LT(bytes.capacity(), size_t{1} << 20);
  WriteFile(dir.path() / "SMALL.GAM", std::string(10, 's'));
  struct Case {
    size_t limit;
    bool longer;
    size_t size;
  };
  // The file has 10 bytes. A limit of 9 returns 9 and sets longer; a limit of exactly 10 returns
  // the whole file with longer cleared, as does 11.
  for (const Case& c : {Case{9, true, 9}, Case{10, false, 10}, Case{11, false, 10}}) {
    EXPECT_EQ(files.ReadLocal("SMALL.GAM", bytes, c.limit, &longer), 0);
    EXPECT_EQ(longer, c.longer) << c.limit;
    EXPECT_EQ(bytes.size(), c.size) << c.limit;
  }
}

}  // namespace
}  // namespace gambitry
