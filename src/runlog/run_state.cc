/*
 * Holds the run's shared file names, exchange file handles and start time, and gives the names and
 * the time their first values.
 */
#include "runlog/run_state.h"

#include "text/cp437.h"
#include "text/strings.h"

namespace runlog {

FileNames fileNames;
fileio::File outfileHandle = nullptr;
fileio::File infileHandle = nullptr;
dates::Date startDate;
dates::Time startTime;

// Overwrites all eight names, so whatever sets a name of its own must come after this call.
void InitRunState() {
  dates::GetDate(startDate);
  dates::GetTime(startTime);
  text::Assign(fileNames.configFile, "TALLYRIX.CFG");
  text::Assign(fileNames.helpList, "VOTEHELP.CFG");
  text::Assign(fileNames.logFile, "TALLYRIX.LOG");
  text::Assign(fileNames.leaderList, "TALLYRIX.ALS");
  text::Assign(fileNames.dataFile, "TALLYRIX.DAT");
  text::Assign(fileNames.infile, "INFILE.TXT");
  text::Assign(fileNames.outfile, "OUTFILE.TXT");
  text::Assign(fileNames.lockFile, "TALLYRIX.LCK");
}

}  // namespace runlog
