// The file names of one run, set at start-up and by the command line, read by every
// subsystem, with the exchange files and the run's start time.
#ifndef TALLYRIX_RUNLOG_RUN_STATE_H_
#define TALLYRIX_RUNLOG_RUN_STATE_H_

#include "dates/date_time.h"
#include "fileio/file_io.h"
#include "text/fixed_text.h"

namespace runlog {

struct FileNames {
  text::FixedText<256> configFile;
  text::FixedText<256> helpList;
  text::FixedText<256> logFile;
  text::FixedText<256> leaderList;
  text::FixedText<256> dataFile;
  text::FixedText<256> infile;
  text::FixedText<256> outfile;
  text::FixedText<256> lockFile;  // the box's lock, beside the data file
};

extern FileNames fileNames;

// The exchange files of the run, open from OpenFiles to CloseFiles (absent otherwise).
extern fileio::File outfileHandle;
extern fileio::File infileHandle;

// When the run started; the base of new message identifiers.
extern dates::Date startDate;
extern dates::Time startTime;

// Records the start time; names at their defaults ("TALLYRIX.CFG", "VOTEHELP.CFG",
// "TALLYRIX.LOG", "TALLYRIX.ALS", "TALLYRIX.DAT", "INFILE.TXT", "OUTFILE.TXT", "TALLYRIX.LCK").
void InitRunState();

}  // namespace runlog

#endif  // TALLYRIX_RUNLOG_RUN_STATE_H_
