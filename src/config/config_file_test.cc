/*
 * Runs the configuration reader on small files in a temporary directory and compares the stored
 * values and the exact console text. A typical test writes its files with WriteCfg, reads them
 * with Read, which hands back what the reader printed, and then queries the store. Store, debug
 * flag and report sink are process-wide, so the fixture empties the store and stops the trace
 * after each test, and a test that defines a name anew must empty the store in between. A derived
 * fixture turns the trace on, so that the order of search steps and messages is checked too.
 */
#include "config/config_file.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/scoped_env.h"
#include "tests/support/scoped_temp_dir.h"
#include "text/cp437.h"

namespace config {
namespace {

using testing_support::ScopedCurrentDir;
using testing_support::ScopedTempDir;

using testing_support::ScopedEnv;

// Captures stdout while body runs and returns it. Googletest allows one stdout capture at a time,
// so a body must not call Console again, nor Read, which uses it. Tests therefore read the file
// first and put only the queries into the body.
template <typename F>
std::string Console(F&& body) {
  testing::internal::CaptureStdout();
  body();
  return testing::internal::GetCapturedStdout();
}

// The decoded value of a variable; the name is given in UTF-8.
std::string String(std::string_view name) {
  // 256 takes the longest value a query delivers, 255 characters. The query also marks the
  // variable as a string: a GetWord on the same name afterwards still answers, but prints a type
  // message.
  text::FixedText<256> result;
  if (!GetString(text::Utf8ToCp437(name), "", result)) return "<undefined>";
  return std::string(result.view());
}

// Every test works in a fresh current directory with MAUSPATH unset and an empty PATH, so
// only the files a test writes can be found.
class ConfigFileTest : public ::testing::Test {
 protected:
  // Runs before the members are destroyed. Without it the variables of one test would be
  // duplicates in the next, and a trace left on would spoil every exact comparison of console
  // text.
  ~ConfigFileTest() override {
    DisposeConfig();
    SetConfigDebug(false);
  }

  // Lines in UTF-8, stored as CP437 with CR LF ends.
  void WriteCfg(std::string_view name, std::initializer_list<std::string_view> lines) {
    // One CP437 byte per character keeps the length limits countable: an umlaut, two bytes in
    // UTF-8, takes one place in the reader's 255-character line.
    std::string bytes;
    for (const std::string_view line : lines) bytes += text::Utf8ToCp437(line) + "\r\n";
    dir_.Write(name, bytes);
  }
  void Mkdir(std::string_view name) { std::filesystem::create_directory(dir_.Join(name)); }

  // A failed read is recorded as a test failure naming the file, and the output is returned all
  // the same, so the caller's comparison still runs.
  std::string Read(std::string_view name) {
    return Console([&] { EXPECT_TRUE(ReadConfigFile(name)) << name; });
  }

  // The order of these members matters: cwd_ is built from dir_, and destruction in reverse order
  // ends the use of the directory before dir_ itself goes.
  ScopedTempDir dir_;
  ScopedCurrentDir cwd_{dir_.path()};
  ScopedEnv mausPath_{"MAUSPATH", std::nullopt};
  // An empty PATH yields one empty entry, which the search skips, so step 4 finds nothing.
  ScopedEnv path_{"PATH", ""};
};

TEST_F(ConfigFileTest, AssignmentLines) {
  const std::string name80(80, 'N');
  // The less obvious rows: only blanks are skipped at the start of a line, so a tab before ";"
  // makes it a faulty assignment and no comment. The blank in "5 ;" stays in the value. The name's
  // length is the position of ":=" after leading blanks: 80 passes, 81 is refused, and blanks
  // between name and ":=" would count as well.
  const struct {
    std::string line;
    std::string name;
    std::string value;  // "<undefined>" when nothing is stored
    std::string console;
  } cases[] = {
      {"X := 5;", "X", "5", ""},
      {"x:=5", "X", "5", ""},
      {"   x   :=   5; Kommentar", "X", "5", ""},
      {"X := 5 ;", "X", "5 ", ""},
      {"X := 'a;b'; Kommentar", "X", "a;b", ""},
      {"X := a;b;", "X", "a", ""},
      {"Help.1.Command := Hilfe;", "HELP.1.COMMAND", "Hilfe", ""},
      {"Zwei Worte := 1;", "ZWEI WORTE", "1", ""},
      {"Größe := 1;", "GRÖßE", "1", ""},
      {name80 + ":=1;", name80, "1", ""},
      {"; X := 5;", "X", "<undefined>", ""},
      {"     ", "X", "<undefined>", ""},
      {"X :=    ;", "X", "<undefined>", "Fehler in T.CFG, Zeile 1: Leere Zuweisung: \n"},
      {"  X = 5;", "X", "<undefined>", "Fehler in T.CFG, Zeile 1: Zuweisung fehlt: X = 5;\n"},
      {"\t; Kommentar", "X", "<undefined>",
       "Fehler in T.CFG, Zeile 1: Zuweisung fehlt: " + text::Cp437ToUtf8("\t") + "; Kommentar\n"},
      {" " + name80 + "N:=1;", name80 + "N", "<undefined>",
       "Fehler in T.CFG, Zeile 1: Variablenname zu lang: " + name80 + "N:=1;\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    WriteCfg("T.CFG", {c.line});
    EXPECT_EQ(Read("T.CFG"), c.console);
    EXPECT_EQ(String(c.name), c.value);
    // Most rows define X again; without emptying the store the second of them would be reported as
    // already declared.
    DisposeConfig();
  }
}

TEST_F(ConfigFileTest, FirstDefinitionStaysAndReadingGoesOn) {
  WriteCfg("T.CFG", {"X := 1;", "x := 2;", "ohne Zuweisung", "Y := 3;"});
  EXPECT_EQ(Read("T.CFG"),
            "Fehler in T.CFG, Zeile 2: Variable bereits deklariert: X\n"
            "Fehler in T.CFG, Zeile 3: Zuweisung fehlt: ohne Zuweisung\n");
  EXPECT_EQ(String("X"), "1");
  EXPECT_EQ(String("Y"), "3");
}

TEST_F(ConfigFileTest, LongLineIsReadInTwoParts) {
  // "A := " takes 5 characters, so 250 more fill the 255 of the line buffer exactly. The remaining
  // 45 arrive as a second piece and are parsed as an assignment of their own, which is why B
  // exists.
  const std::string first = "A := " + std::string(250, 'a');  // 255 characters
  const std::string rest = "B := " + std::string(40, 'b');    // 45 characters
  WriteCfg("T.CFG", {first + rest});
  EXPECT_EQ(Read("T.CFG"), "");
  EXPECT_EQ(String("A"), std::string(250, 'a'));
  EXPECT_EQ(String("B"), std::string(40, 'b'));
}

// Lines are counted as an editor counts them: comments, empty lines and either line end
// count, and the rest of a cut line keeps the number of its line. A line of 253 characters
// with its CR LF fills the same 255 bytes that a cut line does.
TEST_F(ConfigFileTest, ErrorsNameTheLineAsAnEditorCountsIt) {
  const std::string cut = "A := " + std::string(250, 'a') + "ohne";
  const std::string full = "F := " + std::string(248, 'f');  // 253 characters
  dir_.Write("T.CFG", "; Kommentar\r\n\r\nerste\n" + cut + "\r\n" + full + "\r\nletzte");
  EXPECT_EQ(Read("T.CFG"),
            "Fehler in T.CFG, Zeile 3: Zuweisung fehlt: erste\n"
            "Fehler in T.CFG, Zeile 4: Zuweisung fehlt: ohne\n"
            "Fehler in T.CFG, Zeile 6: Zuweisung fehlt: letzte\n");
  EXPECT_EQ(String("F"), std::string(248, 'f'));
}

// References are replaced inside quotes too, and a single "%" without a partner stays as text.
TEST_F(ConfigFileTest, EnvironmentReferences) {
  ScopedEnv temp("TEMP", "C:\\TMP");
  WriteCfg("T.CFG", {"A := %TEMP%\\NAME;", "B := '%TEMP%';", "C := 50%;"});
  EXPECT_EQ(Read("T.CFG"), "");
  EXPECT_EQ(String("A"), "C:\\TMP\\NAME");
  EXPECT_EQ(String("B"), "C:\\TMP");
  EXPECT_EQ(String("C"), "50%");

  // Values are expanded while the file is read, not when they are queried, so the changed
  // environment shows only after emptying the store and reading again. An unset variable then
  // counts as empty text: "%TEMP%\NAME" becomes "\NAME".
  DisposeConfig();
  temp.Set(std::nullopt);
  EXPECT_EQ(Read("T.CFG"), "");
  EXPECT_EQ(String("A"), "\\NAME");
}

TEST_F(ConfigFileTest, EnvironmentErrorsKeepTheValueAsItStands) {
  // Its value is a reference to itself, so each replacement produces the same text again and only
  // the replacement limit ends it.
  ScopedEnv self("TLX_SELF", "%TLX_SELF%");
  // 81 characters between the percent signs, one more than a name may have. The error is reported,
  // yet the assignment goes on and stores the text.
  const std::string longRef = "%" + std::string(81, 'N') + "%";
  WriteCfg("T.CFG", {"A := " + longRef + ";", "B := %TLX_SELF%;", "C := 1;"});
  EXPECT_EQ(
      Read("T.CFG"),
      "Fehler in T.CFG, Zeile 1: Name einer Environmentvariable zu lang: " + longRef +
          "\n"
          "Fehler in T.CFG, Zeile 2: Environmentvariablen zu tief verschachtelt: %TLX_SELF%\n");
  EXPECT_EQ(String("A"), longRef);
  EXPECT_EQ(String("B"), "%TLX_SELF%");
  EXPECT_EQ(String("C"), "1");
}

// Two kinds of FALSE are told apart here. A missing variable sets the result to the default,
// without a message. A value that does not parse is reported and the default is not used: "12x"
// leaves 12 and "7-" leaves 7, the number read up to the bad character.
TEST_F(ConfigFileTest, NumberQueriesAndTheirFailures) {
  WriteCfg("T.CFG", {"W := 5;", "WB := 5 ;", "WX := 12x;", "L := -16000;", "LX := 7-;"});
  Read("T.CFG");
  std::uint16_t word = 0;
  std::int32_t longInt = 0;
  std::string out = Console([&] {
    EXPECT_TRUE(GetWord("w", 9, word));
    EXPECT_EQ(word, 5);
    EXPECT_FALSE(GetWord("WB", 9, word));
    EXPECT_EQ(word, 5);
    EXPECT_FALSE(GetWord("WX", 9, word));
    EXPECT_EQ(word, 12);
    EXPECT_FALSE(GetWord("NICHTDA", 9, word));
    EXPECT_EQ(word, 9);
    EXPECT_TRUE(GetLongInt("L", 1, longInt));
    EXPECT_EQ(longInt, -16000);
    EXPECT_FALSE(GetLongInt("LX", 1, longInt));
    EXPECT_EQ(longInt, 7);
    EXPECT_FALSE(GetLongInt("NICHTDA", 64000, longInt));
    EXPECT_EQ(longInt, 64000);
  });
  EXPECT_EQ(out,
            "Fehler in T.CFG, Zeile 2: Angeforderte Variable enthält kein WORD: WB\n"
            "Fehler in T.CFG, Zeile 3: Angeforderte Variable enthält kein WORD: WX\n"
            "Fehler in T.CFG, Zeile 5: Angeforderte Variable enthält keine LONGINT-Zahl: LX\n");
}

TEST_F(ConfigFileTest, BooleanQueries) {
  WriteCfg("T.CFG", {"KLEIN := false;", "GROSS := TRUE;", "JA := ja;"});
  Read("T.CFG");
  // Starts as the opposite of the expected answer, so that a query which wrote nothing would be
  // noticed.
  bool flag = true;
  const std::string out = Console([&] {
    EXPECT_TRUE(GetBoolean("klein", true, flag));
    EXPECT_FALSE(flag);
    EXPECT_TRUE(GetBoolean("GROSS", false, flag));
    EXPECT_TRUE(flag);
    // Set against the default of the next query: "ja" is no BOOLEAN value, and had the default
    // been applied, flag would be true.
    flag = false;
    EXPECT_FALSE(GetBoolean("JA", true, flag));
    EXPECT_FALSE(flag) << "the caller's value stays";
    EXPECT_FALSE(GetBoolean("NICHTDA", true, flag));
    EXPECT_TRUE(flag);
  });
  EXPECT_EQ(out,
            "Fehler in T.CFG, Zeile 3: Angeforderte Variable enthält keinen BOOLEAN-Wert: JA\n");
}

TEST_F(ConfigFileTest, StringAndPathQueries) {
  // "#65" stands for the character of that code, so 'a'#65'b' gives aAb. A code 0 ends the text:
  // both queries deliver the part before it, but only GetPath answers FALSE for it.
  WriteCfg("T.CFG", {"S := 'a'#65'b';", "NUL := 'vor'#0'nach';", "NULPATH := C:\\A#0B;",
                     "P := 'C:\\MAUS\\';", "LANG := " + std::string(200, 'x') + ";"});
  Read("T.CFG");
  text::FixedText<256> result;
  EXPECT_TRUE(GetString("S", "", result));
  EXPECT_EQ(result.view(), "aAb");
  EXPECT_TRUE(GetString("NUL", "", result));
  EXPECT_EQ(result.view(), "vor");
  EXPECT_TRUE(GetPath("P", "", result));
  EXPECT_EQ(result.view(), "C:\\MAUS\\");
  EXPECT_FALSE(GetPath("NULPATH", "", result)) << "a path holds no code 0";
  EXPECT_EQ(result.view(), "C:\\A");

  // The default goes through the same decoding; an absent name gives no message.
  const std::string out = Console([&] {
    EXPECT_FALSE(GetString("NICHTDA", "'x'#65", result));
    EXPECT_EQ(result.view(), "xA");
    EXPECT_FALSE(GetPath("NICHTDA", "HELP\\", result));
    EXPECT_EQ(result.view(), "HELP\\");
  });
  EXPECT_EQ(out, "");

  // A shorter target cuts the 200 characters to its own 41, and the query still answers TRUE, so
  // the caller is not told of the cut.
  text::FixedText<41> board;
  EXPECT_TRUE(GetString("LANG", "", board));
  EXPECT_EQ(board.view(), std::string(41, 'x'));
}

// A query's message names the file and line of the variable, not the first file read.
TEST_F(ConfigFileTest, QueryTypeMismatchIsReportedWhereTheVariableStands) {
  WriteCfg("FIRST.CFG", {"A := 1;"});
  WriteCfg("SECOND.CFG", {"; zweite Datei", "X := 5;"});
  Read("FIRST.CFG");
  Read("SECOND.CFG");
  std::uint16_t word = 0;
  // Each query records its type, and a message comes only when the type changes: word to string,
  // string to path, path to word. The second String in a row is silent, which makes three messages
  // for five queries. A mismatch does not make the query fail.
  const std::string out = Console([&] {
    EXPECT_TRUE(GetWord("X", 0, word));
    EXPECT_EQ(String("X"), "5");
    EXPECT_EQ(String("X"), "5");
    text::FixedText<256> path;
    EXPECT_TRUE(GetPath("X", "", path));
    EXPECT_TRUE(GetWord("X", 0, word));
  });
  EXPECT_EQ(out,
            "Fehler in SECOND.CFG, Zeile 2: Falscher Variablentyp angefordert: X\n"
            "Fehler in SECOND.CFG, Zeile 2: Falscher Variablentyp angefordert: X\n"
            "Fehler in SECOND.CFG, Zeile 2: Falscher Variablentyp angefordert: X\n");
}

// At namespace scope because ReportSink is a plain function pointer, to which a lambda with
// captures does not convert.
std::vector<std::string> collected;

TEST_F(ConfigFileTest, ReportsGoToTheSinkInsteadOfTheConsole) {
  WriteCfg("T.CFG", {"OHNE ZUWEISUNG", "N := zwölf;"});
  collected.clear();
  // The view points into a string local to the reporting function, so the line has to be copied
  // before the sink returns.
  SetReportSink([](std::string_view line) { collected.emplace_back(line); });
  std::int32_t n = 0;
  const std::string out = Console([&] {
    EXPECT_TRUE(ReadConfigFile("T.CFG"));
    EXPECT_FALSE(GetLongInt("N", 5, n));
  });
  // The fixture's destructor does not reset the sink; left in place, it would swallow the messages
  // that later tests expect on the console.
  SetReportSink(nullptr);
  EXPECT_EQ(out, "");
  // A sink receives the line in CP437, hence the _cp literal for the umlaut, while captured
  // console text is compared with UTF-8.
  EXPECT_EQ(
      collected,
      (std::vector<std::string>{
          std::string("Fehler in T.CFG, Zeile 1: Zuweisung fehlt: OHNE ZUWEISUNG"),
          std::string(
              "Fehler in T.CFG, Zeile 2: Angeforderte Variable enthält keine LONGINT-Zahl: N"_cp),
      }));
  // Restored: the console has them again.
  EXPECT_EQ(Console([&] { String("N"); }),
            "Fehler in T.CFG, Zeile 2: Falscher Variablentyp angefordert: N\n");
}

// Each file says in WO which place it came from, and most names exist in two places, so a wrong
// order gives a wrong value. B.CFG, for one, lies behind MAUSPATH and in p1, and MAUSPATH has to
// win.
TEST_F(ConfigFileTest, SearchOrder) {
  Mkdir("maus");
  Mkdir("p1");
  Mkdir("p2");
  WriteCfg("A.CFG", {"WO := aktuell;"});
  WriteCfg("maus/A.CFG", {"WO := mauspath;"});
  WriteCfg("maus/B.CFG", {"WO := mauspath;"});
  WriteCfg("p1/B.CFG", {"WO := p1;"});
  WriteCfg("mausC.CFG", {"WO := ohne Trenner;"});
  WriteCfg("p1/D.CFG", {"WO := p1;"});
  WriteCfg("p2/D.CFG", {"WO := p2;"});
  WriteCfg("p2/E.CFG", {"WO := p2;"});
  WriteCfg("p1/F.CFG", {"WO := vorgegeben;"});
  WriteCfg("F.CFG", {"WO := aktuell;"});
  mausPath_.Set(dir_.Join("maus") + "/");
  // Without ";" or a backslash the list is taken as a host list and split at ":".
  path_.Set(dir_.Join("p1") + ":" + dir_.Join("p2"));

  const struct {
    std::string name;
    std::string from;
  } cases[] = {
      {dir_.Join("p1/F.CFG"), "vorgegeben"},
      {"NIRGENDS\\F.CFG", "aktuell"},
      {"A.CFG", "aktuell"},
      {"C:\\FEHLT\\B.CFG", "mauspath"},
      {"D.CFG", "p1"},
      {"E.CFG", "p2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Read(c.name);
    EXPECT_EQ(String("WO"), c.from);
    DisposeConfig();
  }

  // MAUSPATH is put in front as it is, without a separator of its own.
  mausPath_.Set(dir_.Join("maus"));
  // "maus" and "C.CFG" join to "mausC.CFG", the file written beside the directory and not one
  // inside it.
  Read("C.CFG");
  EXPECT_EQ(String("WO"), "ohne Trenner");
  DisposeConfig();

  // A DOS list of PATH directories.
  mausPath_.Set(std::nullopt);
  // The ";" makes it a DOS list. The second entry already ends in a backslash, and the reader adds
  // none to it.
  path_.Set(dir_.Join("p1") + ";" + dir_.Join("p2") + "\\");
  Read("E.CFG");
  EXPECT_EQ(String("WO"), "p2");
}

// The caller learns of a missing file from FALSE alone; nothing is printed while the trace is off.
TEST_F(ConfigFileTest, FileNotFoundLeavesTheStoreUnchanged) {
  WriteCfg("T.CFG", {"X := 1;"});
  Read("T.CFG");
  const std::string out = Console([] { EXPECT_FALSE(ReadConfigFile("FEHLT.CFG")); });
  EXPECT_EQ(out, "");
  EXPECT_EQ(String("X"), "1");
}

TEST_F(ConfigFileTest, IncludesAreReadAtTheirPlace) {
  Mkdir("maus");
  mausPath_.Set(dir_.Join("maus") + "/");
  WriteCfg("MAIN.CFG", {"A := 1;", "CONFIGINCLUDE := 'INC.CFG';", "B := 2;",
                        "ConfigFile := FEHLT.CFG;", "configfile := ZWEI.CFG;"});
  WriteCfg("maus/INC.CFG", {"B := inc;", "C := inc;"});
  WriteCfg("ZWEI.CFG", {"D := zwei;", "X :=;"});
  EXPECT_EQ(Read("MAIN.CFG"),
            "Fehler in MAIN.CFG, Zeile 3: Variable bereits deklariert: B\n"
            "Fehler in ZWEI.CFG, Zeile 2: Leere Zuweisung: \n");
  EXPECT_EQ(String("B"), "inc");
  std::uint16_t word = 0;
  EXPECT_EQ(Console([&] { EXPECT_FALSE(GetWord("C", 0, word)); }),
            "Fehler in INC.CFG, Zeile 2: Angeforderte Variable enthält kein WORD: C\n");
  EXPECT_EQ(String("C"), "inc");
  EXPECT_EQ(String("D"), "zwei");
  EXPECT_EQ(String("CONFIGINCLUDE"), "<undefined>");
  EXPECT_EQ(String("CONFIGFILE"), "<undefined>");
}

// A file already open in the chain is refused where it is named, whichever name or link
// names it: read again, each such line would multiply the readings down to the depth limit.
TEST_F(ConfigFileTest, IncludeOfAFileBeingReadIsRefusedAtOnce) {
  WriteCfg("A.CFG", {"CONFIGFILE := B.CFG;", "X := a;"});
  // "./b.cfg" differs in path and case, but the opened files are compared and not their names, so
  // B.CFG is recognised as open. Y between the two refused lines is still read.
  WriteCfg("B.CFG", {"CONFIGFILE := A.CFG;", "Y := b;", "ConfigInclude := './b.cfg';"});
  EXPECT_EQ(Read("A.CFG"),
            "Fehler in B.CFG, Zeile 1: Config-Files zu tief verschachtelt: A.CFG\n"
            "Fehler in B.CFG, Zeile 3: Config-Files zu tief verschachtelt: ./b.cfg\n");
  EXPECT_EQ(String("X"), "a");
  EXPECT_EQ(String("Y"), "b");
  DisposeConfig();

  // The link may be created before its target exists; SELF.CFG is written by the next statement.
  std::filesystem::create_symlink("SELF.CFG", dir_.Join("LINK.CFG"));
  WriteCfg("SELF.CFG", {"CONFIGFILE := SELF.CFG;", "CONFIGFILE := SELF.CFG;",
                        "CONFIGFILE := LINK.CFG;", "Z := self;", "CONFIGFILE := SELF.CFG;"});
  const auto refused = [](int line, std::string_view name) {
    return "Fehler in SELF.CFG, Zeile " + std::to_string(line) +
           ": Config-Files zu tief verschachtelt: " + std::string(name) + "\n";
  };
  EXPECT_EQ(Read("SELF.CFG"), refused(1, "SELF.CFG") + refused(2, "SELF.CFG") +
                                  refused(3, "LINK.CFG") + refused(5, "SELF.CFG"));
  EXPECT_EQ(String("Z"), "self");
}

// F1 to F8 fill the eight places of the chain, so F8 refuses F9 before looking for it, although
// that file exists. Each value stands behind its include line, so V8 also shows that reading goes
// on after the refusal.
TEST_F(ConfigFileTest, DeepIncludesStopAtTheDepthLimit) {
  for (int i = 1; i <= 10; ++i) {
    const std::string next = "CONFIGFILE := F" + std::to_string(i + 1) + ".CFG;";
    const std::string value = "V" + std::to_string(i) + " := " + std::to_string(i) + ";";
    WriteCfg("F" + std::to_string(i) + ".CFG", {next, value});
  }
  EXPECT_EQ(Read("F1.CFG"),
            "Fehler in F8.CFG, Zeile 1: Config-Files zu tief verschachtelt: F9.CFG\n");
  EXPECT_EQ(String("V8"), "8");
  EXPECT_EQ(String("V9"), "<undefined>");
}

class ConfigTraceTest : public ConfigFileTest {
 protected:
  // The base class is constructed first, so the current directory is already the temporary one
  // here. It is spelled as the trace spells it, with backslashes and one at the end. The base
  // destructor turns the trace off again.
  ConfigTraceTest() {
    SetConfigDebug(true);
    std::string cwd = std::filesystem::current_path().string();
    for (char& c : cwd) {
      if (c == '/') c = '\\';
    }
    cwdDos_ = cwd + "\\";
  }
  std::string cwdDos_;
};

// The search stops at its first hit, so steps 2 to 4 do not appear. A line is echoed as it stands,
// leading blanks included, before it is parsed, and each trace remark comes before the error
// message it belongs to.
TEST_F(ConfigTraceTest, EchoesLinesStepsAndVariables) {
  WriteCfg("T.CFG", {"  X := 1; Kommentar", "x := 2;", "Y := ;", "ohne", "; nur Kommentar"});
  EXPECT_EQ(Read("T.CFG"),
            "--- suche Config-File 'T.CFG' ---\n"
            " (1) suche im vorgegebenen Pfad: T.CFG\n"
            "--> gefunden und geöffnet: " +
                cwdDos_ +
                "T.CFG\n"
                "  X := 1; Kommentar\n"
                " --> X = 1\n"
                "x := 2;\n"
                "X schon bekannt\n"
                "*** Variable bereits deklariert! ***\n"
                "Fehler in T.CFG, Zeile 2: Variable bereits deklariert: X\n"
                "Y := ;\n"
                "*** leere Zuweisung! ***\n"
                "Fehler in T.CFG, Zeile 3: Leere Zuweisung: \n"
                "ohne\n"
                "*** Zuweisung fehlt! ***\n"
                "Fehler in T.CFG, Zeile 4: Zuweisung fehlt: ohne\n"
                "; nur Kommentar\n"
                "<-- geschlossen: " +
                cwdDos_ + "T.CFG\n");
}

TEST_F(ConfigTraceTest, NamesEverySearchStep) {
  Mkdir("p");
  WriteCfg("p/T.CFG", {"Z := 1;"});
  mausPath_.Set("M:\\MAUS\\");
  path_.Set(dir_.Join("leer") + ":" + dir_.Join("p"));
  // The reader joins directory and name with a backslash even when the host's path uses "/", and
  // the trace shows that mixture unchanged.
  const std::string inPath = dir_.Join("p") + "\\T.CFG";
  // Step 4 is printed only for a directory that has the file, so "leer", first in PATH, leaves no
  // line.
  EXPECT_EQ(Read("C:\\CFG\\T.CFG"),
            "--- suche Config-File 'C:\\CFG\\T.CFG' ---\n"
            " (1) suche im vorgegebenen Pfad: C:\\CFG\\T.CFG\n"
            " (2) suche im aktuellen Pfad:    T.CFG\n"
            " (3) suche in MAUSPATH:          M:\\MAUS\\T.CFG\n"
            " (4) suche in PATH:              " +
                inPath +
                "\n"
                "--> gefunden und geöffnet: " +
                inPath +
                "\n"
                "Z := 1;\n"
                " --> Z = 1\n"
                "<-- geschlossen: " +
                inPath + "\n");

  const std::string out = Console([] { EXPECT_FALSE(ReadConfigFile("FEHLT.CFG")); });
  EXPECT_EQ(out,
            "--- suche Config-File 'FEHLT.CFG' ---\n"
            " (1) suche im vorgegebenen Pfad: FEHLT.CFG\n"
            " (2) suche im aktuellen Pfad:    FEHLT.CFG\n"
            " (3) suche in MAUSPATH:          M:\\MAUS\\FEHLT.CFG\n"
            "--> NICHT gefunden!\n");
}

}  // namespace
}  // namespace config
