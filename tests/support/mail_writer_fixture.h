// A run that writes mails: the clock fixed at 16.08.1997 12:34:56, fresh run state and
// settings, the message counter at zero, no template read yet, and INFILE.TXT and
// TALLYRIX.LOG opened in a temporary directory that is the current directory.
#ifndef TALLYRIX_TESTS_SUPPORT_MAIL_WRITER_FIXTURE_H_
#define TALLYRIX_TESTS_SUPPORT_MAIL_WRITER_FIXTURE_H_

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "dates/date_time.h"
#include "fileio/file_io.h"
#include "mail/answer_form.h"
#include "runlog/log.h"
#include "runlog/run_state.h"
#include "state/settings.h"
#include "store/infile_writer.h"
#include "tests/support/crlf_lines.h"
#include "tests/support/scoped_temp_dir.h"
#include "text/cp437.h"

namespace testing_support {

// The last line of every mail: the banner padded to 44 characters, then the fixed clock.
inline const std::string kClosingLine =
    ":" + std::string(" Tallyrix 0.97ß"_cp) + std::string(29, ' ') + "16.08.1997  12:34:56";

class MailWriterTest : public ::testing::Test {
 protected:
  // A test's own settings go behind this in its SetUp.
  void SetUp() override {
    ::setenv("TALLYRIX_NOW", "19970816123456", 1);
    dates::InitClock();
    runlog::InitRunState();
    state::InitSettings();
    state::settings.maxMessageSize = 16000;
    store::InitInfileWriter();
    store::SetMessageCounter(0);
    mail::InitAnswerForms();
    ASSERT_TRUE(fileio::CreateFile(runlog::infileHandle, "INFILE.TXT", fileio::Access::kWriteOnly,
                                   fileio::CreateKind::kReplace));
    ASSERT_TRUE(fileio::CreateFile(runlog::logFile, "TALLYRIX.LOG", fileio::Access::kWriteOnly,
                                   fileio::CreateKind::kReplace));
  }
  void TearDown() override {
    fileio::CloseFile(runlog::infileHandle);
    fileio::CloseFile(runlog::logFile);
    runlog::SetLogOptions({});
    ::unsetenv("TALLYRIX_NOW");
  }

  // Each closes its file, so everything written so far is read back.
  Lines Infile() {
    fileio::CloseFile(runlog::infileHandle);
    return SplitCrlfLines(dir.Read("INFILE.TXT"));
  }
  Lines Log() {
    fileio::CloseFile(runlog::logFile);
    return SplitCrlfLines(dir.Read("TALLYRIX.LOG"));
  }

  ScopedTempDir dir;
  ScopedCurrentDir cwd{dir.path()};
};

}  // namespace testing_support

#endif  // TALLYRIX_TESTS_SUPPORT_MAIL_WRITER_FIXTURE_H_
