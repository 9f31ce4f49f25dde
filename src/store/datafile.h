// The data file TALLYRIX.DAT keeps the ballot table from run to run:
//
//   offset  size        content
//        0     4        magic "TaRx"
//        4     4        version "0100": two characters major, two minor
//        8  1269 x n    the used ballot records in slot order (state/ballot_record.h)
//
// There is no count field: n follows from the length. Reading puts the records into slots
// 0, 1, 2 ... so slot numbers are not kept across runs. An empty file (as OpenFiles creates
// it on a first run) is a table without ballots.
#ifndef TALLYRIX_STORE_DATAFILE_H_
#define TALLYRIX_STORE_DATAFILE_H_

#include <cstdint>

#include "fileio/file_io.h"

namespace store {

enum class DatafileOutcome : std::uint8_t { kRead, kNotReadable, kWrongFormat };

// The exit code of a run whose data file has the wrong format.
inline constexpr int kWrongFormatExit = 128;

// TRUE once this run has read the ballot table; a table that could not be read lacks what
// the file holds and is never written over it.
extern bool datafileRead;

// Fills the ballot table from runlog::fileNames.dataFile and logs what went wrong. A file
// of the wrong format is left untouched; the caller ends the run. Sets
// datafileRead when the table was read.
// REQUIRES: every slot free (state::InitBallotTable).
DatafileOutcome ReadDatafile();

// The same without a word to the log or the console, the file opened for access: for a
// reader that must not change the file.
DatafileOutcome LoadDatafile(fileio::Access access);

// Replaces the data file atomically by the used slots of the table; TRUE when the new table
// is on disk. Writes nothing unless the table was read (datafileRead): it
// is otherwise empty only because it was never read, and writing it would destroy every
// stored ballot. Every command that changes the table stores it so before it confirms the
// change; the end of the run stores it once more.
bool WriteDatafile();

}  // namespace store

#endif  // TALLYRIX_STORE_DATAFILE_H_
