#include "fileio/file_io.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "dates/random.h"
#include "tests/support/scoped_temp_dir.h"

namespace fileio {
namespace {

using testing_support::ScopedCurrentDir;
using testing_support::ScopedTempDir;

class FileIoTest : public testing::Test {
 protected:
  FileIoTest() : cwd_(dir_.path()) {}
  ~FileIoTest() override {
    CloseAllFiles();
    SetFaultForTesting(Fault::kNone);
  }

  File Open(const std::string& name, Access access = Access::kReadOnly) {
    File f = nullptr;
    EXPECT_TRUE(OpenFile(f, name, access)) << name;
    return f;
  }
  File Create(const std::string& name, CreateKind kind, Access access = Access::kWriteOnly) {
    File f = nullptr;
    EXPECT_TRUE(CreateFile(f, name, access, kind)) << name;
    return f;
  }

  // Every line up to the end, read into a buffer of the given capacity.
  static std::vector<std::string> Lines(File f, std::size_t capacity) {
    std::vector<char> line(capacity);
    std::vector<std::string> lines;
    while (f != nullptr && !AtEnd(f)) {
      ReadLine(f, line);
      lines.emplace_back(line.data());
    }
    return lines;
  }
  std::vector<std::string> LinesOf(const std::string& bytes, std::size_t capacity = 256) {
    dir_.Write("LINES.TXT", bytes);
    File f = Open("LINES.TXT");
    std::vector<std::string> lines = Lines(f, capacity);
    CloseFile(f);
    return lines;
  }
  std::size_t EntriesIn(const std::string& relative = ".") const {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& e :
         std::filesystem::directory_iterator(dir_.Join(relative))) {
      ++n;
    }
    return n;
  }

  std::set<std::string> NamesIn(const std::string& relative = ".") const {
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir_.Join(relative))) {
      names.insert(e.path().filename().string());
    }
    return names;
  }
  std::string ContentOf(const std::string& name) {
    File f = nullptr;
    if (!OpenFile(f, name, Access::kReadOnly)) return "<none>";
    std::vector<std::string> lines = Lines(f, 64);
    CloseFile(f);
    return lines.empty() ? "" : lines.front();
  }

  ScopedTempDir dir_;
  ScopedCurrentDir cwd_;
};

using LineList = std::vector<std::string>;

TEST_F(FileIoTest, AllLineEndsYieldTheSameLines) {
  const struct {
    const char* kind;
    std::string bytes;
  } cases[] = {
      {"CR LF", "one\r\ntwo\r\n\r\nfour\r\n"},
      {"LF", "one\ntwo\n\nfour\n"},
      {"CR", "one\rtwo\r\rfour\r"},
      {"LF CR", "one\n\rtwo\n\r\n\rfour\n\r"},
      {"no end on the last line", "one\r\ntwo\r\n\r\nfour"},
      {"Ctrl-Z",
       "one\x1Atwo\r\n\x1A"
       "four"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(LinesOf(c.bytes), (LineList{"one", "two", "", "four"})) << c.kind;
}

TEST_F(FileIoTest, OtherControlAndHighBytesStayInTheLineWhereverTheLineEndFalls) {
  // Tabs, ESC and bytes from 128 on look like line ends to a coarse scan; every offset of
  // the line end against an 8-byte word is tried.
  const std::string filler =
      "a\tb\x1b\x8e\xff\x1f"
      "c\x7f d\x01\x80\x9f";
  for (std::size_t length = 0; length <= 2 * filler.size(); ++length) {
    std::string text;
    for (std::size_t i = 0; i < length; ++i) text += filler[i % filler.size()];
    for (const std::string end : {"\r\n", "\n", "\r", "\x1a"}) {
      SCOPED_TRACE(std::to_string(length) + " bytes before end " + std::to_string(end[0]));
      const std::vector<std::string> lines = LinesOf(text + end + "next\r\n");
      EXPECT_EQ(lines.front(), text);
      if (end != "\x1a") {
        EXPECT_EQ(lines.back(), "next");
      }
    }
  }
}

TEST_F(FileIoTest, LineEndSplitByTheBufferBoundaryIsOneLineEnd) {
  for (const std::string end : {"\r\n", "\n\r"}) {
    const std::string first(kBufferSize - 1, 'x');
    EXPECT_EQ(LinesOf(first + end + "next" + end, 8000), (LineList{first, "next"}));
  }
  // A line that runs across the boundary comes back whole.
  const std::string head(4000, 'a');
  const std::string across(300, 'b');
  EXPECT_EQ(LinesOf(head + "\r\n" + across + "\r\nend", 8000), (LineList{head, across, "end"}));
}

TEST_F(FileIoTest, LongLinesArriveInParts) {
  // Capacity 8: at most 7 characters and the NUL.
  EXPECT_EQ(LinesOf("1234567\r\nnext\r\n", 8), (LineList{"1234567", "", "next"}));
  const std::string part(7, 'p');
  EXPECT_EQ(LinesOf(part + part + part + "12345\r\n", 8), (LineList{part, part, part, "12345"}));
}

// The OUTFILE's reading: only CR and LF end a line, a Ctrl-Z is dropped, and each piece
// tells whether its line goes on. Capacity 8: pieces of at most 7 characters.
TEST_F(FileIoTest, LinePiecesEndOnlyAtCrOrLfAndTellWhetherTheLineGoesOn) {
  const std::string part(7, 'p');
  const std::string buffer(kBufferSize - 3, 'b');
  const struct {
    const char* kind;
    std::string bytes;
    std::size_t capacity;
    LineList pieces;  // "+" behind a piece whose line goes on
  } cases[] = {
      {"every line end",
       "one\r\ntwo\n\rthree\rfour\nfive",
       8,
       {"one", "two", "three", "four", "five"}},
      {"Ctrl-Z inside, at the start and at the end of a line",
       "o\x1an\x1a\x1a"
       "e\r\n\x1atwo\x1a\r\n",
       8,
       {"one", "two"}},
      {"a full piece and its line end", part + "\r\nnext\r\n", 8, {part, "next"}},
      {"a full piece, Ctrl-Z and the line end", part + "\x1a\x1a\n" + "next", 8, {part, "next"}},
      {"a full piece at the end of the file", part, 8, {part}},
      {"three full pieces and a short one",
       part + part + "\x1a" + part + "12345\r\n",
       8,
       {part + "+", part + "+", part + "+", "12345"}},
      {"a long line across the buffer boundary",
       buffer + "abcdef\r\nnext",
       kBufferSize,
       {buffer + "ab+", "cdef", "next"}},
      {"a line end split by the buffer boundary",
       buffer + "ab\r\nnext",
       kBufferSize,
       {buffer + "ab", "next"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    dir_.Write("PIECES.TXT", c.bytes);
    File f = Open("PIECES.TXT");
    std::vector<char> line(c.capacity);
    LineList pieces;
    while (!AtEnd(f)) {
      const LinePiece piece = ReadLinePiece(f, line);
      pieces.push_back(std::string(line.data(), piece.length) + (piece.continues ? "+" : ""));
    }
    EXPECT_EQ(pieces, c.pieces);
    CloseFile(f);
  }
}

TEST_F(FileIoTest, NulBytesAreStoredInTheLine) {
  dir_.Write("NUL.TXT", std::string("a\0b\r\nc", 6));
  File f = Open("NUL.TXT");
  char line[8] = "#######";
  ReadLine(f, line);
  EXPECT_EQ(std::string(line, 4), std::string("a\0b\0", 4));
  EXPECT_EQ(GetPos(f), 5u);
}

TEST_F(FileIoTest, EmptyFileIsAtEndBeforeAndAfterReading) {
  dir_.Write("EMPTY.TXT", "");
  File f = Open("EMPTY.TXT");
  EXPECT_TRUE(AtEnd(f));
  char line[8] = "junk";
  ReadLine(f, line);
  EXPECT_STREQ(line, "");
  std::uint32_t got = 99;
  char bytes[4];
  ReadBytes(f, bytes, sizeof bytes, got);
  EXPECT_EQ(got, 0u);
  EXPECT_TRUE(AtEnd(f));
  EXPECT_EQ(FileStatus(f), 0);
}

TEST_F(FileIoTest, AppendWritesBehindTheOldContentOrCreates) {
  dir_.Write("OLD.LOG", "0123456789");
  File f = Create("OLD.LOG", CreateKind::kAppend);
  EXPECT_EQ(GetPos(f), 10u);
  EXPECT_EQ(FileLength(f), 10u);
  WriteLine(f, "new");
  CloseFile(f);
  EXPECT_EQ(f, nullptr);
  EXPECT_EQ(dir_.Read("OLD.LOG"), "0123456789new\r\n");

  f = Create("MISSING.LOG", CreateKind::kAppend);
  EXPECT_EQ(GetPos(f), 0u);
  WriteString(f, "first");
  CloseFile(f);
  EXPECT_EQ(dir_.Read("MISSING.LOG"), "first");
}

// Each line reaches the file in one write behind the last whole line: a rest that a crash
// or a full disk left behind the last line end never became a line, and is cut off.
TEST_F(FileIoTest, AppendedLinesAreWholeAndFollowTheLastWholeLine) {
  const std::string longRest(2 * kBufferSize + 5, 'x');
  const struct {
    std::string before;
    std::string after;
  } cases[] = {
      {"", "new\r\n"},
      {"old\r\n", "old\r\nnew\r\n"},
      {"old\n", "old\nnew\r\n"},
      {"old\r", "old\rnew\r\n"},
      {"old\r\nto", "old\r\nnew\r\n"},
      {"torn", "new\r\n"},
      {"old\r\n" + longRest, "old\r\nnew\r\n"},
      {"old\r\n\x1a", "old\r\nnew\r\n"},
  };
  for (const auto& c : cases) {
    dir_.Write("VOTES.VOT", c.before);
    File f = nullptr;
    ASSERT_TRUE(OpenForAppending(f, "votes.vot")) << c.before;
    EXPECT_EQ(WholeLinesLength(f), c.before.find_last_of("\r\n") + 1) << c.before;
    // A second write would fail: the line must not need one.
    SetFaultForTesting(Fault::kWrite, 2);
    EXPECT_TRUE(AppendLine(f, "new")) << c.before;
    EXPECT_EQ(InjectedFaultsForTesting(), 0u) << c.before;
    SetFaultForTesting(Fault::kNone);
    CloseFile(f);
    EXPECT_EQ(dir_.Read("VOTES.VOT"), c.after) << c.before;
  }

  File f = nullptr;
  EXPECT_FALSE(OpenForAppending(f, "MISSING.VOT"));
  EXPECT_FALSE(FileExists("MISSING.VOT"));
  // A write the disk refuses leaves the whole lines; an end that cannot be read, all of it.
  const struct {
    Fault fault;
    const char* after;
  } failures[] = {{Fault::kWrite, "old\r\n"}, {Fault::kRead, "old\r\ntorn"}};
  for (const auto& c : failures) {
    dir_.Write("VOTES.VOT", "old\r\ntorn");
    ASSERT_TRUE(OpenForAppending(f, "VOTES.VOT"));
    SetFaultForTesting(c.fault, 1, ENOSPC);
    EXPECT_FALSE(AppendLine(f, "new"));
    EXPECT_EQ(InjectedFaultsForTesting(), 1u);
    SetFaultForTesting(Fault::kNone);
    CloseFile(f);
    EXPECT_EQ(dir_.Read("VOTES.VOT"), c.after);
  }
}

// Once the box's lock is held, the end of a file this process left whole is not read again;
// a file that someone else changed is.
TEST_F(FileIoTest, AppendLineLooksAtAFileItLeftWholeOnlyOnce) {
  TrustAppendEnds();
  dir_.Write("VOTES.VOT", "old\r\nto");
  File f = nullptr;
  ASSERT_TRUE(OpenForAppending(f, "VOTES.VOT"));
  EXPECT_TRUE(AppendLine(f, "one"));
  CloseFile(f);
  ASSERT_TRUE(OpenForAppending(f, "VOTES.VOT"));
  SetFaultForTesting(Fault::kRead, 1, EIO, true);
  EXPECT_TRUE(AppendLine(f, "two"));
  EXPECT_EQ(InjectedFaultsForTesting(), 0u);
  SetFaultForTesting(Fault::kNone);
  CloseFile(f);
  EXPECT_EQ(dir_.Read("VOTES.VOT"), "old\r\none\r\ntwo\r\n");

  // Cut back by another hand, into its last line.
  std::filesystem::resize_file(dir_.Join("VOTES.VOT"), 12);
  ASSERT_TRUE(OpenForAppending(f, "VOTES.VOT"));
  EXPECT_TRUE(AppendLine(f, "three"));
  CloseFile(f);
  EXPECT_EQ(dir_.Read("VOTES.VOT"), "old\r\none\r\nthree\r\n");
}

// A file kept open for appending is opened once, by whatever name it is asked for, until
// the layer changes the file under any name: then the next append opens what the name
// holds now, and nothing goes into the file that has gone.
TEST_F(FileIoTest, AKeptFileIsGivenUpWhenItsFileIsDeletedReplacedRenamedOrCut) {
  TrustAppendEnds();
  EXPECT_FALSE(AppendToKeptFile("VOTES.VOT", "one").appended);
  dir_.Write("VOTES.VOT", "old\r\nto");
  KeptAppend append = AppendToKeptFile("VOTES.VOT", "one");
  EXPECT_TRUE(append.appended && append.opened);
  for (const char* name : {"VOTES.VOT", "votes.vot"}) {
    // Were the file looked at or written through another handle, the fault would hit.
    SetFaultForTesting(Fault::kRead, 1, EIO, true);
    append = AppendToKeptFile(name, name);
    EXPECT_TRUE(append.appended) << name;
    EXPECT_FALSE(append.opened) << name;
    SetFaultForTesting(Fault::kNone);
  }
  EXPECT_EQ(dir_.Read("VOTES.VOT"), "old\r\none\r\nVOTES.VOT\r\nvotes.vot\r\n");

  const struct {
    const char* name;
    void (*change)();   // while VOTES.VOT is kept, after its line "one"
    const char* after;  // VOTES.VOT after a further line "two"
  } cases[] = {
      {"deleted and made anew",
       [] {
         ASSERT_TRUE(DeleteFile("votes.vot"));
         File f = nullptr;
         ASSERT_TRUE(CreateFile(f, "VOTES.VOT", Access::kWriteOnly, CreateKind::kReplace));
         CloseFile(f);
       },
       "two\r\n"},
      {"emptied",
       [] {
         File f = nullptr;
         ASSERT_TRUE(CreateFile(f, "votes.vot", Access::kWriteOnly, CreateKind::kReplace));
         CloseFile(f);
       },
       "two\r\n"},
      {"replaced",
       [] {
         ASSERT_TRUE(ReplaceFile("VOTES.VOT", [](File f) {
           WriteLine(f, "new");
           return true;
         }));
       },
       "new\r\ntwo\r\n"},
      {"renamed, another file in its place",
       [] {
         ASSERT_TRUE(RenameFile("VOTES.VOT", "MOVED.VOT"));
         ASSERT_TRUE(RenameFile("OTHER.VOT", "VOTES.VOT"));
       },
       "other\r\ntwo\r\n"},
      {"appended through another handle",
       [] {
         File f = nullptr;
         ASSERT_TRUE(OpenForAppending(f, "VOTES.VOT"));
         ASSERT_TRUE(AppendLine(f, "by another"));
         CloseFile(f);
       },
       "old\r\none\r\nby another\r\ntwo\r\n"},
      {"closed by its holder", [] { ASSERT_EQ(CloseKeptFile("VOTES.VOT"), KeptClose::kClosed); },
       "old\r\none\r\ntwo\r\n"},
      {"failed to take a line",
       [] {
         SetFaultForTesting(Fault::kWrite, 1, ENOSPC);
         const KeptAppend failed = AppendToKeptFile("VOTES.VOT", "lost");
         EXPECT_TRUE(!failed.appended && failed.closed);
         SetFaultForTesting(Fault::kNone);
       },
       "old\r\none\r\ntwo\r\n"},
  };
  for (const auto& c : cases) {
    CloseKeptFiles();
    dir_.Write("VOTES.VOT", "old\r\n");
    dir_.Write("OTHER.VOT", "other\r\n");
    ASSERT_TRUE(AppendToKeptFile("VOTES.VOT", "one").appended) << c.name;
    c.change();
    append = AppendToKeptFile("VOTES.VOT", "two");
    EXPECT_TRUE(append.appended) << c.name;
    EXPECT_TRUE(append.opened) << c.name;
    EXPECT_EQ(dir_.Read("VOTES.VOT"), c.after) << c.name;
  }
  EXPECT_EQ(dir_.Read("MOVED.VOT"), "old\r\none\r\n");
  EXPECT_TRUE(CloseKeptFiles());
  EXPECT_EQ(CloseKeptFile("VOTES.VOT"), KeptClose::kNotKept);
}

TEST_F(FileIoTest, CreateNewRefusesAnExistingFile) {
  dir_.Write("KEEP.TXT", "keep");
  File other = Create("OTHER.TXT", CreateKind::kReplace);
  File f = other;  // the handle of a failed open is absent, whatever it held before
  EXPECT_FALSE(CreateFile(f, "KEEP.TXT", Access::kWriteOnly, CreateKind::kCreateNew));
  EXPECT_EQ(f, nullptr);
  CloseFile(other);
  EXPECT_FALSE(CreateFile(f, "keep.txt", Access::kWriteOnly, CreateKind::kCreateNew));
  EXPECT_EQ(dir_.Read("KEEP.TXT"), "keep");

  f = Create("FRESH.TXT", CreateKind::kCreateNew);
  EXPECT_EQ(FileLength(f), 0u);
}

TEST_F(FileIoTest, ReplaceEmptiesAnExistingFile) {
  dir_.Write("INFILE.TXT", "old old old");
  File f = Create("INFILE.TXT", CreateKind::kReplace);
  EXPECT_EQ(FileLength(f), 0u);
  WriteString(f, "new");
  CloseFile(f);
  EXPECT_EQ(dir_.Read("INFILE.TXT"), "new");
}

TEST_F(FileIoTest, SetPosNeverLeavesTheFile) {
  const struct {
    std::uint32_t from;
    Origin origin;
    std::int32_t offset;
    std::uint32_t expected;
  } cases[] = {
      {0, Origin::kFromStart, 40, 40},      {0, Origin::kFromStart, 1000, 100},
      {0, Origin::kFromStart, 100, 100},    {0, Origin::kFromStart, -1, 100},
      {0, Origin::kFromEnd, 0, 100},        {0, Origin::kFromEnd, 30, 70},
      {0, Origin::kFromEnd, 500, 0},        {0, Origin::kFromEnd, 100, 0},
      {40, Origin::kFromCurrent, 10, 50},   {40, Origin::kFromCurrent, -20, 20},
      {40, Origin::kFromCurrent, -41, 100}, {40, Origin::kFromCurrent, 1000, 100},
  };
  dir_.Write("HUNDRED.DAT", std::string(100, 'h'));
  File f = Open("HUNDRED.DAT");
  for (const auto& c : cases) {
    SetPos(f, Origin::kFromStart, static_cast<std::int32_t>(c.from));
    EXPECT_EQ(SetPos(f, c.origin, c.offset), c.expected)
        << c.from << " " << static_cast<int>(c.origin) << " " << c.offset;
    EXPECT_EQ(GetPos(f), c.expected);
  }
}

std::string Pattern(std::size_t n) {
  std::string bytes(n, '\0');
  for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<char>((i * 7) % 251);
  return bytes;
}

TEST_F(FileIoTest, WrittenBytesReadBackOnAReadWriteFile) {
  const std::string bytes = Pattern(5000);
  File f = Create("RW.DAT", CreateKind::kReplace, Access::kReadWrite);
  std::uint32_t put = 0;
  WriteBytes(f, bytes.data(), 5000, put);
  EXPECT_EQ(put, 5000u);
  EXPECT_EQ(FileLength(f), 5000u);
  EXPECT_EQ(SetPos(f, Origin::kFromStart, 0), 0u);
  std::string back(6000, '\0');
  std::uint32_t got = 0;
  ReadBytes(f, back.data(), 6000, got);
  EXPECT_EQ(got, 5000u);
  EXPECT_EQ(back.substr(0, got), bytes);
  EXPECT_TRUE(AtEnd(f));
  CloseFile(f);
  EXPECT_EQ(dir_.Read("RW.DAT"), bytes);
}

TEST_F(FileIoTest, ReadingAndWritingMixFreely) {
  dir_.Write("MIX.DAT", "0123456789");
  File f = Open("MIX.DAT", Access::kReadWrite);
  char bytes[16] = {};
  std::uint32_t n = 0;
  ReadBytes(f, bytes, 3, n);
  EXPECT_EQ(std::string(bytes, n), "012");
  WriteBytes(f, "ab", 2, n);
  ReadBytes(f, bytes, 2, n);
  EXPECT_EQ(std::string(bytes, n), "56");
  SetPos(f, Origin::kFromEnd, 0);
  WriteString(f, "XYZ");
  SetPos(f, Origin::kFromStart, 0);
  ReadBytes(f, bytes, sizeof bytes, n);
  EXPECT_EQ(std::string(bytes, n), "012ab56789XYZ");
  CloseFile(f);
  EXPECT_EQ(dir_.Read("MIX.DAT"), "012ab56789XYZ");
}

TEST_F(FileIoTest, OverwritesInsideEarlierBuffersLandInPlace) {
  File f = Create("BIG.DAT", CreateKind::kReplace);
  const std::string bytes(3 * kBufferSize + 10, 'a');
  WriteString(f, bytes);
  SetPos(f, Origin::kFromStart, 10);
  WriteString(f, "XY");
  SetPos(f, Origin::kFromStart, kBufferSize - 1);
  WriteString(f, "ZZ");  // across a buffer boundary
  EXPECT_EQ(FileLength(f), bytes.size());
  CloseFile(f);
  std::string expected = bytes;
  expected.replace(10, 2, "XY");
  expected.replace(kBufferSize - 1, 2, "ZZ");
  EXPECT_EQ(dir_.Read("BIG.DAT"), expected);
}

TEST_F(FileIoTest, ReadsAfterSetPosFindTheRightByte) {
  const std::string bytes = Pattern(5 * kBufferSize);
  dir_.Write("SEEK.DAT", bytes);
  File f = Open("SEEK.DAT");
  char c = 0;
  std::uint32_t got = 0;
  ReadBytes(f, &c, 1, got);  // the first buffer is now read ahead
  for (const std::uint32_t at : {kBufferSize + 50, 2 * kBufferSize, 4 * kBufferSize, 3u, 5u,
                                 3 * kBufferSize - 1, 3 * kBufferSize, 5 * kBufferSize - 1}) {
    SetPos(f, Origin::kFromStart, static_cast<std::int32_t>(at));
    ReadBytes(f, &c, 1, got);
    EXPECT_EQ(got, 1u) << at;
    EXPECT_EQ(c, bytes[at]) << at;
  }
}

TEST_F(FileIoTest, WritersStoreExactBytes) {
  File f = Create("OUT.TXT", CreateKind::kReplace);
  WriteChar(f, '>');
  WriteString(f, std::string_view("ab\0cd", 5));  // up to the NUL
  WriteLn(f);
  WriteLine(f, "line");
  std::uint32_t put = 0;
  WriteBytes(f, "\0\x1A", 2, put);
  EXPECT_EQ(put, 2u);
  CloseFile(f);
  EXPECT_EQ(dir_.Read("OUT.TXT"), std::string(">ab\r\nline\r\n\0\x1A", 13));
}

TEST_F(FileIoTest, StandardNamesAreExactAndNeverClosed) {
  File f = nullptr;
  EXPECT_FALSE(OpenFile(f, "stdout", Access::kReadOnly));  // an ordinary name, and no such file
  dir_.Write("stdout", "a file\r\n");
  f = Open("stdout");
  EXPECT_EQ(Lines(f, 32), (LineList{"a file"}));
  CloseFile(f);

  const char* const names[] = {"StdIn", "StdOut", "StdErr"};
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) == -1) continue;  // not given to this process
    f = Open(names[fd], Access::kWriteOnly);
    EXPECT_EQ(FileStatus(f), 0) << names[fd];
    CloseFile(f);
    EXPECT_NE(::fcntl(fd, F_GETFD), -1) << names[fd];
  }
  EXPECT_FALSE(OpenFile(f, "StdCom", Access::kWriteOnly));
  EXPECT_FALSE(OpenFile(f, "StdPrn", Access::kWriteOnly));
  EXPECT_EQ(f, nullptr);
}

TEST_F(FileIoTest, OnlyDiskFilesCanBeRepositioned) {
  dir_.Write("DISK.TXT", "a\r\n");
  File disk = Open("DISK.TXT");
  EXPECT_TRUE(CanReposition(disk));
  ASSERT_EQ(::mkfifo(dir_.Join("PIPE").c_str(), 0600), 0);
  // Opened for reading and writing, so that the open does not wait for a writer.
  File pipe = Open("PIPE", Access::kReadWrite);
  EXPECT_FALSE(CanReposition(pipe));
  EXPECT_TRUE(AtEnd(pipe));
}

TEST_F(FileIoTest, StatusOfAbsentHandlesAndFailedTransfers) {
  File f = nullptr;
  EXPECT_EQ(FileStatus(f), kNoFile);
  CloseFile(f);
  FlushFile(f);

  // Reading a file opened for writing only fails in the operating system.
  f = Create("WO.TXT", CreateKind::kReplace);
  char line[8];
  ReadLine(f, line);
  EXPECT_EQ(FileStatus(f), EBADF);
  CloseFile(f);

  if (::access("/dev/full", W_OK) == 0) {
    f = Create("/dev/full", CreateKind::kAppend);
    WriteString(f, "lost");
    FlushFile(f);
    EXPECT_EQ(FileStatus(f), kShortWrite);
    CloseFile(f);
  }
}

TEST_F(FileIoTest, DirectoriesAreNoFiles) {
  std::filesystem::create_directory(dir_.Join("SUB"));
  File f = nullptr;
  EXPECT_FALSE(OpenFile(f, "SUB", Access::kReadOnly));
  EXPECT_FALSE(FileExists("sub"));
  // A directory is found as DOS finds it: any letter case, with or without its backslash.
  dir_.Write("SUB/FILE.TXT", "x");
  for (std::string_view name : {"SUB", "sub\\", "Sub/", ""})
    EXPECT_TRUE(DirectoryExists(name)) << name;
  for (std::string_view name : {"SUB\\FILE.TXT", "OTHER\\", "SUB\\OTHER"}) {
    EXPECT_FALSE(DirectoryExists(name)) << name;
  }
}

TEST_F(FileIoTest, FilesStillOpenAreWrittenOutByCloseAllFiles) {
  File log = Create("A.LOG", CreateKind::kReplace);
  File other = Create("B.TXT", CreateKind::kReplace);
  WriteLine(log, "log line");
  WriteString(other, std::string(kBufferSize + 5, 'b'));
  CloseAllFiles();
  EXPECT_EQ(dir_.Read("A.LOG"), "log line\r\n");
  EXPECT_EQ(dir_.Read("B.TXT"), std::string(kBufferSize + 5, 'b'));
  // The registry takes new files afterwards.
  File again = Open("A.LOG");
  EXPECT_EQ(Lines(again, 32), (LineList{"log line"}));
}

TEST_F(FileIoTest, ServicesFindFilesWhateverTheirCase) {
  std::filesystem::create_directory(dir_.Join("Box"));
  dir_.Write("Box/Data.Txt", "content");
  EXPECT_TRUE(FileExists("BOX\\DATA.TXT"));
  File f = Open("box\\DATA.TXT");
  EXPECT_EQ(Lines(f, 32), (LineList{"content"}));
  CloseFile(f);

  // Creating reuses the existing name instead of adding a second file.
  f = Create("BOX\\DATA.TXT", CreateKind::kReplace);
  WriteString(f, "new");
  CloseFile(f);
  EXPECT_EQ(dir_.Read("Box/Data.Txt"), "new");
  EXPECT_EQ(EntriesIn("Box"), 1u);

  EXPECT_TRUE(RenameFile("box\\data.txt", "BOX\\RENAMED.TXT"));
  EXPECT_EQ(dir_.Read("Box/RENAMED.TXT"), "new");
  EXPECT_FALSE(FileExists("box\\data.txt"));
  EXPECT_TRUE(DeleteFile("Box\\Renamed.txt"));
  EXPECT_FALSE(FileExists("BOX\\RENAMED.TXT"));
  EXPECT_FALSE(DeleteFile("BOX\\RENAMED.TXT"));
}

TEST_F(FileIoTest, SameFileKnowsAFileUnderEveryName) {
  dir_.Write("A.TXT", "a");
  dir_.Write("B.TXT", "a");
  std::filesystem::create_symlink("A.TXT", dir_.Join("LINK.TXT"));
  File a = Open("A.TXT");
  File again = Open("a.txt");
  File link = Open("LINK.TXT");
  File b = Open("B.TXT");
  EXPECT_TRUE(SameFile(a, again));
  EXPECT_TRUE(SameFile(a, link));
  EXPECT_FALSE(SameFile(a, b));
}

TEST_F(FileIoTest, RenameNeverReplacesAnExistingFile) {
  dir_.Write("FROM.TXT", "from");
  dir_.Write("to.txt", "to");
  EXPECT_FALSE(RenameFile("FROM.TXT", "TO.TXT"));
  EXPECT_EQ(dir_.Read("FROM.TXT"), "from");
  EXPECT_EQ(dir_.Read("to.txt"), "to");
  EXPECT_FALSE(RenameFile("MISSING.TXT", "OTHER.TXT"));
}

bool IsTempName(std::string_view name) {
  if (name.size() != 8) return false;
  for (char c : name) {
    if (c < 'A' || c > 'Z') return false;
  }
  return true;
}

TEST_F(FileIoTest, TempFilesGetEightRandomCapitals) {
  std::filesystem::create_directory(dir_.Join("TMP"));
  for (const std::string dir : {"TMP", "TMP\\", "tmp/"}) {
    std::string name = dir;
    File f = nullptr;
    ASSERT_TRUE(CreateTempFile(f, name, Access::kWriteOnly)) << dir;
    EXPECT_EQ(name.substr(0, 4), dir.size() == 3 ? dir + "\\" : dir);
    EXPECT_TRUE(IsTempName(name.substr(4))) << name;
    EXPECT_TRUE(FileExists(name));
    CloseFile(f);
  }
  std::string name;
  File f = nullptr;
  ASSERT_TRUE(CreateTempFile(f, name, Access::kReadWrite));
  EXPECT_TRUE(IsTempName(name)) << name;
  EXPECT_TRUE(dir_.Exists(name));
}

TEST_F(FileIoTest, TempFileSkipsTakenNames) {
  dates::Randomize(4711);
  std::string taken;
  for (int i = 0; i < 8; ++i) taken += static_cast<char>(dates::RandomRange(65, 90));
  dir_.Write(taken, "taken");

  dates::Randomize(4711);
  std::string name;
  File f = nullptr;
  ASSERT_TRUE(CreateTempFile(f, name, Access::kWriteOnly));
  EXPECT_NE(name, taken);
  EXPECT_EQ(dir_.Read(taken), "taken");

  name = "NO-SUCH-DIR";
  EXPECT_FALSE(CreateTempFile(f, name, Access::kWriteOnly));
  EXPECT_EQ(f, nullptr);
}

TEST_F(FileIoTest, CommittedReplacementTakesTheTargetsPlace) {
  dir_.Write("tallyrix.dat", "old");
  Replacement r;
  ASSERT_TRUE(BeginReplacement(r, "TALLYRIX.DAT"));
  EXPECT_EQ(r.tempName, "TALLYRIX.$DA");
  WriteString(r.file, "new");
  EXPECT_TRUE(CommitReplacement(r));
  EXPECT_EQ(r.file, nullptr);
  EXPECT_EQ(dir_.Read("tallyrix.dat"), "new");
  EXPECT_EQ(EntriesIn(), 1u);

  // What a killed run left behind is overwritten, not piled up.
  dir_.Write("TALLYRIX.$DA", "torn");
  ASSERT_TRUE(BeginReplacement(r, "TALLYRIX.DAT"));
  WriteString(r.file, "newer");
  EXPECT_TRUE(CommitReplacement(r));
  EXPECT_EQ(dir_.Read("tallyrix.dat"), "newer");
  EXPECT_EQ(EntriesIn(), 1u);

  // A missing target is created, in the target's directory.
  std::filesystem::create_directory(dir_.Join("Box"));
  ::setenv("TALLYRIX_DRIVE_Q", dir_.path().c_str(), 1);
  ASSERT_TRUE(BeginReplacement(r, "Q:\\BOX\\TALLYRIX.ALS"));
  EXPECT_EQ(r.tempName, "Q:\\BOX\\TALLYRIX.$AL");
  WriteLine(r.file, "leader");
  EXPECT_TRUE(CommitReplacement(r));
  ::unsetenv("TALLYRIX_DRIVE_Q");
  EXPECT_EQ(dir_.Read("Box/TALLYRIX.ALS"), "leader\r\n");
  EXPECT_EQ(EntriesIn("Box"), 1u);
}

TEST_F(FileIoTest, AbortedOrFailedReplacementKeepsTheOldFile) {
  dir_.Write("TALLYRIX.DAT", "old");
  Replacement r;
  ASSERT_TRUE(BeginReplacement(r, "TALLYRIX.DAT"));
  WriteString(r.file, std::string(2 * kBufferSize, 'n'));
  AbortReplacement(r);
  EXPECT_EQ(r.file, nullptr);
  EXPECT_EQ(dir_.Read("TALLYRIX.DAT"), "old");
  EXPECT_EQ(EntriesIn(), 1u);

  // The rename cannot put a file over a directory; the new file is removed.
  std::filesystem::create_directory(dir_.Join("STATE"));
  ASSERT_TRUE(BeginReplacement(r, "STATE"));
  WriteString(r.file, "new");
  EXPECT_FALSE(CommitReplacement(r));
  EXPECT_TRUE(std::filesystem::is_directory(dir_.Join("STATE")));
  EXPECT_EQ(EntriesIn(), 2u);
  AbortReplacement(r);  // nothing left to remove

  EXPECT_FALSE(BeginReplacement(r, "NO-SUCH-DIR\\TALLYRIX.DAT"));
  EXPECT_EQ(r.file, nullptr);
  EXPECT_FALSE(CommitReplacement(r));
}

// A complete new file waits beside the target, so that another file can be stored before
// either takes its place; given up, it goes and the old file stays.
TEST_F(FileIoTest, CompleteReplacementWaitsForCommitOrAbort) {
  dir_.Write("QZ_CFV00.TXT", "old");
  Replacement r;
  ASSERT_TRUE(BeginReplacement(r, "QZ_CFV00.TXT"));
  WriteString(r.file, "new");
  ASSERT_TRUE(CompleteReplacement(r));
  EXPECT_EQ(r.file, nullptr);
  EXPECT_EQ(dir_.Read("QZ_CFV00.$TX"), "new");
  EXPECT_EQ(dir_.Read("QZ_CFV00.TXT"), "old");
  AbortReplacement(r);
  EXPECT_EQ(NamesIn(), std::set<std::string>{"QZ_CFV00.TXT"});
  EXPECT_EQ(dir_.Read("QZ_CFV00.TXT"), "old");

  ASSERT_TRUE(BeginReplacement(r, "QZ_CFV00.TXT"));
  WriteString(r.file, "new");
  ASSERT_TRUE(CompleteReplacement(r));
  EXPECT_TRUE(CommitReplacement(r));
  EXPECT_EQ(dir_.Read("QZ_CFV00.TXT"), "new");
  EXPECT_EQ(NamesIn(), std::set<std::string>{"QZ_CFV00.TXT"});

  // What cannot be completed is gone at once; only a rename is left to fail afterwards.
  ASSERT_TRUE(BeginReplacement(r, "QZ_CFV00.TXT"));
  WriteString(r.file, "newer");
  SetFaultForTesting(Fault::kFsync, 1, EIO);
  EXPECT_FALSE(CompleteReplacement(r));
  EXPECT_FALSE(CommitReplacement(r));
  EXPECT_EQ(NamesIn(), std::set<std::string>{"QZ_CFV00.TXT"});
  ASSERT_TRUE(BeginReplacement(r, "QZ_CFV00.TXT"));
  WriteString(r.file, "newer");
  ASSERT_TRUE(CompleteReplacement(r));
  SetFaultForTesting(Fault::kRename, 1, EIO);
  EXPECT_FALSE(CommitReplacement(r));
  EXPECT_EQ(dir_.Read("QZ_CFV00.TXT"), "new");
  EXPECT_EQ(NamesIn(), std::set<std::string>{"QZ_CFV00.TXT"});
}

TEST_F(FileIoTest, OwnChangesKeepCaseInsensitiveLookupsTrue) {
  dir_.Write("Data.Txt", "data");
  EXPECT_EQ(ContentOf("DATA.TXT"), "data");  // the directory is listed now

  File f = Create("NEW.TXT", CreateKind::kReplace);
  WriteString(f, "new");
  CloseFile(f);
  EXPECT_EQ(ContentOf("new.txt"), "new");
  EXPECT_TRUE(RenameFile("new.txt", "Moved.Txt"));
  EXPECT_FALSE(FileExists("NEW.TXT"));
  EXPECT_EQ(ContentOf("MOVED.TXT"), "new");

  // A name created after its case variant was deleted is created as given.
  EXPECT_TRUE(DeleteFile("data.txt"));
  EXPECT_FALSE(FileExists("DATA.TXT"));
  f = Create("DATA.TXT", CreateKind::kAppend);
  WriteString(f, "again");
  CloseFile(f);
  EXPECT_EQ(NamesIn(), (std::set<std::string>{"DATA.TXT", "Moved.Txt"}));
  EXPECT_EQ(ContentOf("data.txt"), "again");
}

// Between two lookups of one run, another process changes a directory the program has
// listed. A file it adds is found, whatever its case; a file it removes is not found and no
// other file is opened in its place.
TEST_F(FileIoTest, LookupsSeeWhatOthersChangeInAListedDirectory) {
  std::filesystem::create_directory(dir_.Join("Box"));
  dir_.Write("Box/Vote.Dat", "vote");
  dir_.Write("Box/Keep.Txt", "keep");
  EXPECT_EQ(ContentOf("BOX\\VOTE.DAT"), "vote");

  dir_.Write("Box/Late.Txt", "late");
  EXPECT_EQ(ContentOf("BOX\\LATE.TXT"), "late");

  std::filesystem::rename(dir_.Join("Box/Vote.Dat"), dir_.Join("Box/vote.DAT"));
  EXPECT_EQ(ContentOf("box\\VOTE.DAT"), "vote");

  std::filesystem::remove(dir_.Join("Box/vote.DAT"));
  EXPECT_FALSE(FileExists("BOX\\VOTE.DAT"));
  EXPECT_EQ(ContentOf("BOX\\VOTE.DAT"), "<none>");
  EXPECT_FALSE(DeleteFile("BOX\\VOTE.DAT"));
  File f = Create("BOX\\VOTE.DAT", CreateKind::kReplace);
  CloseFile(f);
  EXPECT_EQ(NamesIn("Box"), (std::set<std::string>{"Keep.Txt", "Late.Txt", "VOTE.DAT"}));

  // A twin in another case next to the program's own file: the exact name still wins.
  dir_.Write("Box/Vote.Dat", "twin");
  EXPECT_EQ(ContentOf("BOX\\VOTE.DAT"), "");
  EXPECT_EQ(ContentOf("Box\\Vote.Dat"), "twin");
  EXPECT_EQ(ContentOf("BOX\\KEEP.TXT"), "keep");
}

mode_t ModeOf(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

TEST_F(FileIoTest, ReplaceFileKeepsTheProtectionOfTheTarget) {
  for (const mode_t mode : {0600, 0640, 0604}) {
    dir_.Write("TALLYRIX.DAT", "old");
    ::chmod(dir_.Join("TALLYRIX.DAT").c_str(), mode);
    EXPECT_TRUE(ReplaceFile("tallyrix.dat", [](File f) {
      WriteString(f, "new");
      return true;
    }));
    EXPECT_EQ(dir_.Read("TALLYRIX.DAT"), "new");
    EXPECT_EQ(ModeOf(dir_.Join("TALLYRIX.DAT")), mode) << std::oct << mode;
  }
  // A new file may hold ballot keys: only its owner reads it, whatever the umask allows.
  const mode_t oldMask = ::umask(0);
  EXPECT_TRUE(ReplaceFile("TALLYRIX.ALS", [](File f) {
    WriteLine(f, "leader");
    return true;
  }));
  ::umask(oldMask);
  EXPECT_EQ(ModeOf(dir_.Join("TALLYRIX.ALS")), 0600u);
  // A leftover of a killed run with a wider mode does not lend it to the new file.
  dir_.Write("TALLYRIX.$DA", "torn");
  ::chmod(dir_.Join("TALLYRIX.$DA").c_str(), 0666);
  ::chmod(dir_.Join("TALLYRIX.DAT").c_str(), 0600);
  EXPECT_TRUE(ReplaceFile("TALLYRIX.DAT", [](File) { return true; }));
  EXPECT_EQ(ModeOf(dir_.Join("TALLYRIX.DAT")), 0600u);
  EXPECT_EQ(NamesIn(), (std::set<std::string>{"TALLYRIX.ALS", "TALLYRIX.DAT"}));
}

TEST_F(FileIoTest, FailedReplaceFileLeavesTheOldFileAlone) {
  const std::string old = Pattern(3 * kBufferSize);
  const struct {
    const char* what;
    Fault fault;
    std::uint32_t nth;
    bool lasting;
    int error;
  } cases[] = {
      {"the new file cannot be created", Fault::kOpen, 1, false, EACCES},
      {"a read-only directory", Fault::kOpen, 1, true, EROFS},
      {"the first write fails", Fault::kWrite, 1, false, EIO},
      {"the disk fills up after one buffer", Fault::kWrite, 2, true, ENOSPC},
      {"the last bytes cannot be flushed", Fault::kFlush, 1, false, ENOSPC},
      {"the file cannot be synced", Fault::kFsync, 1, false, EIO},
      {"the rename fails", Fault::kRename, 1, false, EIO},
  };
  for (const auto& c : cases) {
    dir_.Write("TALLYRIX.DAT", old);
    SetFaultForTesting(c.fault, c.nth, c.error, c.lasting);
    EXPECT_FALSE(ReplaceFile("TALLYRIX.DAT", [](File f) {
      WriteString(f, std::string(3 * kWriteBufferSize, 'n'));
      return true;
    })) << c.what;
    EXPECT_GE(InjectedFaultsForTesting(), 1u) << c.what;
    SetFaultForTesting(Fault::kNone);
    EXPECT_EQ(dir_.Read("TALLYRIX.DAT"), old) << c.what;
    EXPECT_EQ(NamesIn(), std::set<std::string>{"TALLYRIX.DAT"}) << c.what;
  }
  // A writer that gives up aborts the replacement just as well.
  EXPECT_FALSE(ReplaceFile("TALLYRIX.DAT", [](File f) {
    WriteString(f, "half");
    return false;
  }));
  EXPECT_EQ(dir_.Read("TALLYRIX.DAT"), old);
  EXPECT_EQ(NamesIn(), std::set<std::string>{"TALLYRIX.DAT"});
}

TEST_F(FileIoTest, FaultsHitTheCountedCallOnly) {
  dir_.Write("A.TXT", "a\r\n");
  SetFaultForTesting(Fault::kOpen, 2, ENOENT);
  File first = Open("A.TXT");
  File f = nullptr;
  EXPECT_FALSE(OpenFile(f, "A.TXT", Access::kReadOnly));
  File third = Open("A.TXT");
  EXPECT_EQ(InjectedFaultsForTesting(), 1u);

  SetFaultForTesting(Fault::kRead, 1, EIO);
  char line[8] = "junk";
  ReadLine(first, line);
  EXPECT_EQ(FileStatus(first), EIO);
  ReadLine(third, line);
  EXPECT_STREQ(line, "a");
  EXPECT_EQ(FileStatus(third), 0);
}

// Bytes that fit the buffer reach the disk only when the file is flushed or closed: such a
// write counts as a flush, a write to go on with a full buffer as a write.
TEST_F(FileIoTest, FlushesAndWritesAreFaultsOfTheirOwn) {
  File f = Create("SMALL.TXT", CreateKind::kReplace);
  WriteString(f, "small");
  SetFaultForTesting(Fault::kWrite, 1, ENOSPC);
  EXPECT_TRUE(CloseFile(f));
  EXPECT_EQ(InjectedFaultsForTesting(), 0u);
  EXPECT_EQ(dir_.Read("SMALL.TXT"), "small");

  f = Create("SMALL.TXT", CreateKind::kReplace);
  WriteString(f, "small");
  SetFaultForTesting(Fault::kFlush, 1, ENOSPC);
  FlushFile(f);
  EXPECT_EQ(FileStatus(f), kShortWrite);
  EXPECT_FALSE(CloseFile(f));
  EXPECT_EQ(f, nullptr);
  EXPECT_EQ(InjectedFaultsForTesting(), 1u);
  EXPECT_EQ(dir_.Read("SMALL.TXT"), "");

  f = Create("LARGE.TXT", CreateKind::kReplace);
  SetFaultForTesting(Fault::kWrite, 1, EIO);
  WriteString(f, std::string(kWriteBufferSize + 1, 'x'));
  EXPECT_EQ(InjectedFaultsForTesting(), 1u);
  EXPECT_FALSE(CloseFile(f));
}

TEST_F(FileIoTest, DeleteFaultsKeepTheFile) {
  dir_.Write("QZ_CFV00.VOT", "votes");
  SetFaultForTesting(Fault::kDelete, 1, EIO);
  EXPECT_FALSE(DeleteFile("QZ_CFV00.VOT"));
  EXPECT_EQ(InjectedFaultsForTesting(), 1u);
  EXPECT_EQ(dir_.Read("QZ_CFV00.VOT"), "votes");
  EXPECT_TRUE(DeleteFile("qz_cfv00.vot"));
  EXPECT_FALSE(FileExists("QZ_CFV00.VOT"));

  // A leftover of a killed run that cannot be removed is never written through: the
  // replacement fails and the old file stays.
  dir_.Write("TALLYRIX.DAT", "old");
  dir_.Write("TALLYRIX.$DA", "torn");
  SetFaultForTesting(Fault::kDelete, 1, EIO);
  EXPECT_FALSE(ReplaceFile("TALLYRIX.DAT", [](File f) {
    WriteString(f, "new");
    return true;
  }));
  EXPECT_EQ(dir_.Read("TALLYRIX.DAT"), "old");
  EXPECT_EQ(dir_.Read("TALLYRIX.$DA"), "torn");
}

}  // namespace
}  // namespace fileio
