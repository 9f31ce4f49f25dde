/*
 * Checks each conversion with short samples in readable UTF-8. Where CP437 is expected beyond
 * ASCII, the expected text goes through text::Utf8ToCp437, so the cases show characters instead of
 * bytes. The HTML and flowed tests compare UTF-8 directly, because those functions leave the
 * character set alone.
 */
#include "gateway/in_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text/cp437.h"

namespace gateway {
namespace {

using namespace std::string_view_literals;

struct TextCase {
  const char* utf8;
  const char* cp437;  // written in UTF-8 where CP437 has the character
};

TEST(InText, CharactersThatCp437LacksAreTransliteratedNeverDropped) {
  const TextCase cases[] = {
      {"Grüße, Ärger, ½", "Grüße, Ärger, ½"},  // CP437 has them
      {"5 €", "5 EUR"},
      {"„Zitat“ ‚x‘ “y” ’", "\"Zitat\" 'x' \"y\" '"},
      {"a – b — c ‑ d − e", "a - b - c - d - e"},
      {"Warte…", "Warte..."},
      {"São Paulo, Øre, Łódź, Œuvre, Škoda", "Sao Paulo, Ore, Lódz, OEuvre, Skoda"},
      {"™ © ®", "(TM) (c) (R)"},
      {"• Punkt", "* Punkt"},
      {"→ ←", "-> <-"},
      // Glyphs that CP437 shows for control bytes must not become those bytes.
      {"☺ ♥ ⌂", ":-) ? ?"},
      {"日本 😀", "?? ?"},
      {"a\u00A0b\u2009c\u202Fd", "a b c d"},
      {"zer\u200Bo\u00ADbreit\uFEFF", "zerobreit"},
  };
  for (const TextCase& c : cases) {
    EXPECT_EQ(HeadValueToCp437(c.utf8), text::Utf8ToCp437(c.cp437)) << c.utf8;
  }
}

TEST(InText, HeadValuesLoseEveryControlCharacter) {
  // C2 85 and C2 9B are the C1 controls U+0085 and U+009B in UTF-8; they vanish whole, with no "?"
  // left.
  EXPECT_EQ(HeadValueToCp437("a\r\nb\rc\nd\te\x1A\x1B\x7F f\xC2\x85g\xC2\x9B"), "abcd e fg");
  // C3 announces a second byte that "(" cannot be, so only C3 becomes "?" and the parenthesis
  // survives.
  EXPECT_EQ(HeadValueToCp437("kaputt \xC3( \xFF"), "kaputt ?( ?");
  EXPECT_EQ(HeadValueToCp437(""), "");
}

TEST(InText, BodiesAreSplitAtEveryLineEndAndWrapped) {
  using Lines = std::vector<std::string>;
  EXPECT_EQ(BodyToCp437Lines("a\r\nb\rc\nd\n\ne"), (Lines{"a", "b", "c", "d", "", "e"}));
  EXPECT_EQ(BodyToCp437Lines("a\n"), (Lines{"a"}));
  EXPECT_EQ(BodyToCp437Lines("a\n\n"), (Lines{"a", ""}));
  EXPECT_EQ(BodyToCp437Lines(""), Lines{});
  // The sv suffix is needed because the text starts with a NUL, at which a plain C string would
  // end. Of the escape sequence only ESC goes; "[31m" is ordinary text.
  EXPECT_EQ(BodyToCp437Lines("\x00x\x1A\x1B[31m\ty\x7F\xC2\x80"sv), (Lines{"x[31m\ty"}));
  EXPECT_EQ(BodyToCp437Lines("Grüße €"), (Lines{text::Utf8ToCp437("Grüße EUR")}));
  // Wrapped after the last blank of a piece; a word longer than a piece is cut.
  EXPECT_EQ(BodyToCp437Lines("aaa bbb ccc", 8), (Lines{"aaa bbb ", "ccc"}));
  EXPECT_EQ(BodyToCp437Lines("aaaaaaaaaaa", 4), (Lines{"aaaa", "aaaa", "aaa"}));
  EXPECT_EQ(BodyToCp437Lines(" aaaaaa", 4), (Lines{" aaa", "aaa"}));
  // The limit counts CP437 characters, after transliteration.
  EXPECT_EQ(BodyToCp437Lines("€€", 4), (Lines{"EURE", "UR"}));
  const std::vector<std::string> lines = BodyToCp437Lines(std::string(2500, 'x'));
  // ASSERT, since the lines below index into the vector. 2500 characters make 1022, 1022 and 456.
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].size(), kMaxBodyText);
  EXPECT_EQ(lines[2].size(), 2500 - 2 * kMaxBodyText);
}

TEST(InText, FlowedTextGetsItsLinesBack) {
  // Covers a soft line, a stuffed line whose ">" is no quote mark, a quotation that goes on, a
  // soft line cut short by a change of depth, the signature line, and a soft line at the very end.
  const char* flowed =
      "Auswertung an: Anna Beispiel @ DEMO, \r\n"
      "MAUS.INFO\r\n"
      " >nicht zitiert\r\n"
      "> Zitat, \r\n"
      ">  weiter\r\n"
      ">> tiefer \r\n"
      "eben\r\n"
      "-- \r\n"
      "Anna \r\n";
  EXPECT_EQ(Unflowed(flowed, false),
            "Auswertung an: Anna Beispiel @ DEMO, MAUS.INFO\n>nicht zitiert\n> Zitat,  weiter\n"
            ">> tiefer \neben\n-- \nAnna \n");
  // With delSp the blank only marks the soft break and goes away; without it the result would be
  // "ab cd".
  EXPECT_EQ(Unflowed("ab \ncd\n", true), "abcd\n");
}

TEST(InText, HtmlBecomesItsReadableText) {
  // Here the field cp437 is compared as it stands, in UTF-8.
  const TextCase cases[] = {
      {"<div dir=\"ltr\">Ich w&auml;hle [JA].<br><br>Gru&szlig;</div>", "Ich wähle [JA].\n\nGruß"},
      {"<p>eins</p>\n  <p>zwei   drei</p>", "eins\nzwei drei"},
      {"<!DOCTYPE html><html><head><title>Betreff</title><style>p{x:y}</style></head>"
       "<SCRIPT>alert('<p>')</SCRIPT>Text<!-- <p>kommentar -->!",
       "Text!"},
      {"<script>kein Ende", ""},
      {"&lt;b&gt; &amp;amp; &#8364; &#x263A; &unbekannt; & allein",
       "<b> &amp; € ☺ &unbekannt; & allein"},
      {"<ul><li>a</li><li>b</li></ul>", "a\nb"},
      {"offen <b", "offen"},
  };
  for (const TextCase& c : cases) EXPECT_EQ(HtmlToText(c.utf8), c.cp437) << c.utf8;
}

}  // namespace
}  // namespace gateway
