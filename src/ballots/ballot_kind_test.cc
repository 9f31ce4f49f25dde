#include "ballots/ballot_kind.h"

#include <gtest/gtest.h>

#include <string_view>

#include "state/ballot_table.h"
#include "text/cp437.h"

namespace ballots {
namespace {

TEST(BallotKindTest, KindFollowsTheCfoBit) {
  state::BallotRecord ballot;
  ballot.flags = state::kFlagOmov | state::kFlagPersonenwahl;
  EXPECT_EQ(KindOf(ballot), BallotKind::kCfv);
  ballot.flags = state::kFlagCfo | state::kFlagOmov;
  EXPECT_EQ(KindOf(ballot), BallotKind::kCfo);
  for (const KindProperties& kind : kKindProperties) {
    EXPECT_EQ(&PropertiesOf(kind.kind), &kind);
  }
}

// The CFO says the CFV's texts in its own words: the two kinds' words trade places, so a
// text that names both names them the other way round.
TEST(BallotKindTest, TheSecondKindSaysTheFirstKindsTextsInItsOwnWords) {
  struct Case {
    std::string_view cfv, cfo;
  };
  constexpr auto kCfv = BallotKind::kCfv;
  constexpr auto kCfo = BallotKind::kCfo;
  const Case cases[] = {
      {Say<kCfv>("Der CFV läuft."_cfv), Say<kCfo>("Der CFV läuft."_cfv)},
      {Say<kCfv>(" CFVs bzw. CFOs"_cfv), Say<kCfo>(" CFVs bzw. CFOs"_cfv)},
      {Say<kCfv>("DoNewCfv"_cfv), Say<kCfo>("DoNewCfv"_cfv)},
      {Say<kCfv>("V_VOTEOK.TXT"_cfv), Say<kCfo>("V_VOTEOK.TXT"_cfv)},
  };
  const std::string_view expected[][2] = {
      {"Der CFV läuft."_cp, "Der CFO läuft."_cp},
      {" CFVs bzw. CFOs", " CFOs bzw. CFVs"},
      {"DoNewCfv", "DoNewCfo"},
      {"V_VOTEOK.TXT", "O_VOTEOK.TXT"},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(cases[i].cfv, expected[i][0]);
    EXPECT_EQ(cases[i].cfo, expected[i][1]);
  }
  // What the CFO words otherwise stands in its row.
  EXPECT_EQ(PropertiesOf(kCfo).operations.vote, "DoVoteCfo");
  EXPECT_EQ(PropertiesOf(kCfo).lifecycle.deleteRunningLog, "   CFO läuft"_cp);
  EXPECT_EQ(PropertiesOf(kCfv).lifecycle.deleteRunningLog, "   CFV läuft bereits"_cp);
}

}  // namespace
}  // namespace ballots
