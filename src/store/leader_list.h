// The vote leaders (ALs) of the run in state::leaderTable: the fixed ones of the settings
// (AL.0.Name to AL.31.Name) and those of the list file TALLYRIX.ALS, which the leader
// commands change by mail and which is written back at the end of the run.
//
// TALLYRIX.ALS is a text file, one leader per line:
//   "+:" name   a permanent leader
//   "1:" name   a one-time leader, who loses the right after creating one CFV
// On reading, the character behind "+" or "1" is dropped whatever it is, and every other
// line is passed over. Leaders from the settings are never written to the file.
#ifndef TALLYRIX_STORE_LEADER_LIST_H_
#define TALLYRIX_STORE_LEADER_LIST_H_

#include <cstddef>
#include <string_view>

#include "state/leader_table.h"

namespace store {

// TRUE once this run has read the vote-leader list (or found none); a table that could not
// be read lacks the file's entries and is never written over it.
extern bool leaderListRead;

// Fills the table from the settings, then from the list file (runlog::fileNames.leaderList),
// until 32 entries are used. A missing file is no error.
// FALSE when the file exists but cannot be read; the answer is also kept in
// leaderListRead.
// REQUIRES: the table is empty (state::InitLeaderTable).
bool ReadChefs();

// Replaces the list file by the list entries of the table, atomically: when the new file
// cannot be written, the old one stays and every entry not written is logged. A table
// without list entries removes the file. A list that could not be read
// (leaderListRead FALSE) is left alone, since the table lacks its entries.
// TRUE when the new list is on disk.
bool WriteChefs();

// TRUE and index := the entry of the leader the address belongs to: its own entry, the
// entry of the name it has at the box where it is a sysop, or else, for any sysop, an
// entry "SYSOP". FALSE leaves index unchanged.
bool FindLeader(std::string_view address, std::size_t& index);

// Puts the name into the first unused entry; FALSE when all 32 are used.
bool AddLeader(std::string_view name, state::LeaderSource source);

// Releases the entry and moves the later ones down; nothing for an unused entry.
void RemoveLeader(std::size_t index);

// Every entry unused (end of the run, after WriteChefs).
void ReleaseLeaders();

}  // namespace store

#endif  // TALLYRIX_STORE_LEADER_LIST_H_
