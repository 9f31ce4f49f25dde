// A run in which a ballot handler reads one mail: the mail-writing fixture with an OUTFILE
// that holds that mail, read up to its first body line, an empty ballot table as if read
// from the data file TALLYRIX.DAT of the directory, and the settings of a small box TEST.
#ifndef TALLYRIX_TESTS_SUPPORT_BALLOT_MAIL_FIXTURE_H_
#define TALLYRIX_TESTS_SUPPORT_BALLOT_MAIL_FIXTURE_H_

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "fileio/file_io.h"
#include "mail/outfile_reader.h"
#include "runlog/run_state.h"
#include "state/ballot_table.h"
#include "state/leader_table.h"
#include "state/mail_records.h"
#include "state/settings.h"
#include "store/datafile.h"
#include "tests/support/crlf_lines.h"
#include "tests/support/mail_writer_fixture.h"
#include "text/strings.h"

namespace testing_support {

class BallotMailTest : public MailWriterTest {
 protected:
  void SetUp() override {
    MailWriterTest::SetUp();
    state::InitBallotTable();
    store::datafileRead = true;
    state::InitLeaderTable();
    state::ClearMail(state::currentMail);
    mail::InitOutfileReader();
    text::Assign(state::localBoxName, "TEST");
    state::settings.defaultTimeoutCfv = 21;
    state::settings.defaultTimeoutCfo = 28;
    text::Assign(state::settings.defaultGrpAlle, "ALLE.BRETT");
    text::Assign(state::settings.defaultGrpMausNet, "MAUS.INFO");
    text::Assign(state::settings.defaultGrpLokal, "LOKAL.INFO");
    text::Assign(state::settings.defaultGrpSysops, "SYSOP.INFO");
    text::Assign(state::settings.defaultGrpBetreiber, "BETREIBER.INFO");
    text::Assign(state::settings.defaultGrpCfos, "MAUS.GRÜN"_cp);
    text::Assign(state::settings.copyToLokal, "Kopie @ TEST");
    text::Assign(state::settings.copyToCfos, "Cfo Kopie @ TEST");
    text::Assign(state::settings.signature, "");
  }
  void TearDown() override {
    fileio::CloseFile(runlog::outfileHandle);
    MailWriterTest::TearDown();
  }

  // Writes an OUTFILE with the mail (body lines in UTF-8, each behind its ":") followed by
  // a second mail's header line, and reads it into currentMail.
  void ReadMailWithBody(std::string_view sender, std::string_view subject, const Lines& body) {
    Lines lines = {"#1@TEST", "I<1@test>", "V" + std::string(sender), "ATallyrix @ TEST",
                   "W" + std::string(subject)};
    for (const std::string& line : body) lines.push_back(":" + line);
    lines.push_back("#2@TEST");
    fileio::CloseFile(runlog::outfileHandle);
    dir.Write("OUTFILE.TXT", Cp437Lines(lines));
    ASSERT_TRUE(fileio::OpenFile(runlog::outfileHandle, "OUTFILE.TXT", fileio::Access::kReadOnly));
    mail::InitOutfileReader();
    state::ClearMail(state::currentMail);
    ASSERT_TRUE(mail::ReadMail(state::currentMail));
  }
};

}  // namespace testing_support

#endif  // TALLYRIX_TESTS_SUPPORT_BALLOT_MAIL_FIXTURE_H_
