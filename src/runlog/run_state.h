// Run flags and file names of one run, set at start-up and by the command line, read by
// every subsystem.
#ifndef TALLYRIX_RUNLOG_RUN_STATE_H_
#define TALLYRIX_RUNLOG_RUN_STATE_H_

#include "dates/date_time.h"
#include "fileio/file_io.h"
#include "text/fixed_text.h"

namespace runlog {

struct RunFlags {
  bool quietMode = false;
  bool stopAfterOptions = false;
  bool debugMode = false;
  bool logToStdout = false;
  bool runCompleted = false;
  // What the readers of the stored state found, set by them: a table or list that could
  // not be read lacks what its file holds and must never be written over it.
  bool boxNameRead = false;     // ReadLocalBoxName read MAUSVAR.DAT, or found none
  bool datafileRead = false;    // ReadDatafile read the ballot table
  bool leaderListRead = false;  // ReadChefs read the vote-leader list, or found none
  bool helpListRead = false;    // ReadHelpfiles read the help-text list, or found none
};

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

extern RunFlags runFlags;
extern FileNames fileNames;

// The exchange files of the run, open from OpenFiles to CloseFiles (absent otherwise).
extern fileio::File outfileHandle;
extern fileio::File infileHandle;

// When the run started; the base of new message identifiers.
extern dates::Date startDate;
extern dates::Time startTime;

// Records the start time; flags all FALSE, names at their defaults ("TALLYRIX.CFG", "VOTEHELP.CFG",
// "TALLYRIX.LOG", "TALLYRIX.ALS", "TALLYRIX.DAT", "INFILE.TXT", "OUTFILE.TXT", "TALLYRIX.LCK").
void InitRunState();

}  // namespace runlog

#endif  // TALLYRIX_RUNLOG_RUN_STATE_H_
