// tallyrix-check: what the operator of a box wants to know before the daemon's next run.
// It starts, reads its command line and the settings exactly as tallyrix does (the same
// /c, search and environment), looks at every file a run relies on, and reports each
// problem as one German line; then it shows the state: the box, the vote leaders and the
// ballots.
//
// It only reads. No file is opened for writing, created, replaced or removed, not even a
// temporary one (the voters are found without a count), and there is no log: the log is
// never opened, so the log writers write nothing. The data file is opened for reading and
// writing, as the daemon opens it, only to learn whether the daemon could; nothing is
// written to it. The box's lock file is opened only when it exists, to report a run that
// holds the lock.
#ifndef TALLYRIX_RUN_INSTALL_CHECK_H_
#define TALLYRIX_RUN_INSTALL_CHECK_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace run {

// One German line (CP437) per problem, in the order found.
using Problems = std::vector<std::string>;

// The parts of the check. Each works on the state that the start-up, the command line,
// ReadSettings and the list readers left, and adds what it finds.
// The settings: a missing settings file, numbers outside the values that work, texts
// longer than their field, a missing file of Signature or HelpListLegend ("@FILE"), missing
// log and temporary directories.
void CheckSettings(bool settingsFound, Problems& problems);
// The 21 answer templates in TemplatePath.
void CheckTemplates(Problems& problems);
// The text file of every help entry.
void CheckHelpTexts(Problems& problems);
// The box's own files: MAUSVAR.DAT with the box name, MUSER.DAT, the directory of the .EXP
// files.
void CheckBoxFiles(Problems& problems);
// Fills the ballot table from the data file as the daemon reads it, without changing the
// file. FALSE when there is no data file yet (the next run creates it).
bool CheckDatafile(Problems& problems);
// The text and vote file of every ballot.
void CheckBallotFiles(Problems& problems);
// The vote-leader list (listRead: what ReadChefs answered) and every leader's address.
void CheckLeaders(bool listRead, Problems& problems);
// Files of the program that nothing names: ballot files beside the daemon's that no ballot
// names, texts in HelpPath that no help entry names, and what a killed run left (the new
// files of replacements, ".$", beside the state files; temporary files of a count in
// TmpPath) unless a run holds the lock.
void CheckStrayFiles(Problems& problems);
// What the skeleton brought as an example and is still in place: its vote leader in the
// settings, its box descriptions unchanged in ConfPath.
void CheckSkeletonSamples(Problems& problems);

// TRUE when the bytes are the skeleton's description of that box: its "%" lines, without
// comments and outer blanks, are the skeleton's (letter case ignored, as the daemon reads them).
bool IsSkeletonExp(std::string_view box, std::string_view bytes);
// The records of the user file that are not deleted; -1 when it cannot be opened.
std::int64_t CountUsers(std::string_view name);

// The state: the box name and the users of the user file (settingsFound: the settings name
// it); every vote leader with the source of the entry; every ballot with kind, name, state,
// end, board, eligibility and its voters as the count takes them, and below it its files and
// the days on which runs end and remove it, never its key.
std::vector<std::string> BoxLines(bool settingsFound);
std::vector<std::string> LeaderLines();
std::vector<std::string> BallotLines(bool datafileExists);

// The number of lines of a text file (a last line without its line end counts); -1 when the
// file cannot be opened.
std::int64_t CountLines(std::string_view name);

// The rows as lines of columns, each column as wide as its widest cell (in CP437
// characters), two blanks apart, each line indented by three blanks. The last column is
// not padded.
std::vector<std::string> Columns(const std::vector<std::vector<std::string>>& rows);

// The whole program; answers the exit code: 0 when nothing is wrong, 1 otherwise.
int CheckMain(int argc, char** argv);

}  // namespace run

#endif  // TALLYRIX_RUN_INSTALL_CHECK_H_
