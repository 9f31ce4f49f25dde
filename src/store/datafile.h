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

namespace store {

// Forgets that a read failed; start-up and tests call it.
void InitDatafile();

// Fills the ballot table from runlog::fileNames.dataFile. A file of the wrong format ends the
// program with exit code 128 and is left untouched.
// REQUIRES: every slot free (state::InitBallotTable).
void ReadDatafile();

// Replaces the data file atomically by the used slots of the table. Writes nothing when
// the last ReadDatafile could not open the file: the table is then empty only because it
// was never read, and writing it would destroy every stored ballot.
void WriteDatafile();

}  // namespace store

#endif  // TALLYRIX_STORE_DATAFILE_H_
