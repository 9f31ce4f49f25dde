#!/bin/sh
# Replays the whole life of one ballot over six runs of tallyrix on a fresh copy of the
# sample box, each run at its own fixed clock (TALLYRIX_NOW):
#   1.3.2024 10:00  the vote leader Anna creates the CFV "Grillfest" (one week running time,
#                   so 8.3. is the last voting day), passed with twice as many votes for JA
#                   as for NEIN and at least two for JA, with 14 days for objections and a
#                   second call two days before the end
#   1.3.2024 12:00  she starts it: the call for votes goes into the board MAUS.INFO
#   5.3.2024 09:00  three users vote, one of them twice
#   6.3.2024 08:00  two days before the last voting day: the second call goes into MAUS.INFO
#                   and names the three who have voted so far
#   9.3.2024 08:00  the morning after the last voting day: a vote that Carla wrote on the
#                   last evening still counts, one that Jörg writes this morning is refused
#                   as too late and his earlier vote stays
#  11.3.2024 08:00  the sample box holds a ballot open for two days after its last voting
#                   day (VoteGraceDays := 2), so this run ends the CFV: its result goes to
#                   Anna and into MAUS.INFO, and the end is announced; it says that the
#                   rule passed at exactly 2:1, gives the statistics (ResultStatistics :=
#                   TRUE) and the last day for objections
# Every run's INFILE is shown; the result mail is in the last one.
#
# Usage: examples/ballot_life.sh [build directory]   (default: build/release, after
#        cmake --preset release && cmake --build build/release)
set -e

source_dir=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$source_dir/build/release}" && pwd)
box="$build/ballot-life-box"

rm -rf "$box"
cp -r "$source_dir/examples/box" "$box"
"$build/make_muser" "$source_dir/examples/users.txt" "$box/MUSER.DAT"
"$build/make_mausvar" DEMO "$box/MAUSVAR.DAT"
rm -f "$box/TALLYRIX.DAT" "$box/TALLYRIX.LOG"

# One mail of the OUTFILE: number, sender, subject, date stamp, body lines.
mail() {
  number=$1 sender=$2 subject=$3 stamp=$4
  shift 4
  printf '#%s@DEMO\nI<%s@demo.maus.de>\nV%s\nATallyrix @ DEMO\nW%s\nE%s\n' \
    "$number" "$number" "$sender" "$subject" "$stamp"
  for line in "$@"; do printf ':%s\n' "$line"; done
}

# Runs tallyrix at the clock $1 over the OUTFILE read from standard input (UTF-8 lines).
run() {
  sed 's/$/\r/' | iconv -f UTF-8 -t CP437 > "$box/OUTFILE.TXT"
  (cd "$box" && TALLYRIX_NOW=$1 "$build/tallyrix" > /dev/null)
  echo "=== Lauf am $2: INFILE.TXT ==="
  iconv -f CP437 -t UTF-8 "$box/INFILE.TXT" | tr -d '\r'
  echo
}

anna="Anna Beispiel @ DEMO"
wahl="Grillfest"

mail 1 "$anna" "Neuer CFV: $wahl" 202403011000 \
  "Key: GRILLSCHLUESSEL" "Abstimmungsberechtigt: MausNet" "Laufzeit: 7 Tage" \
  "Stimmen pro Wähler: 1" \
  "Auswertung an: $anna, MAUS.INFO" \
  "Annahme: JA 2:1 NEIN, mindestens 2" "Einspruchsfrist: 14 Tage" \
  "Zweiter Aufruf: 2 Tage vor Ende" \
  "Soll die Box im Sommer ein Grillfest feiern?" "" \
  "[AJ] Ja, mit Würstchen und Salat." "[AN] Nein, lieber nicht." |
  run 20240301100000 "1.3.2024 10:00"

mail 2 "$anna" "Starte CFV: $wahl" 202403011200 "Key: GRILLSCHLUESSEL" |
  run 20240301120000 "1.3.2024 12:00"

{
  mail 3 "Bert Muster @ DEMO" "CFV: $wahl" 202403050900 "[AN]"
  mail 4 "Carla Frei @ NORD" "CFV: $wahl" 202403050905 "[AJ]"
  mail 5 "Jörg Müller @ DEMO" "CFV: $wahl" 202403050910 "Gerne! [AJ]"
  mail 6 "Bert Muster @ DEMO" "CFV: $wahl" 202403050915 "Ich habe es mir überlegt: [AJ]"
} | run 20240305090000 "5.3.2024 09:00"

: | run 20240306080000 "6.3.2024 08:00"

{
  mail 7 "Carla Frei @ NORD" "CFV: $wahl" 202403082340 "Doch lieber nicht: [AN]"
  mail 8 "Jörg Müller @ DEMO" "CFV: $wahl" 202403090730 "Jetzt doch [AN]"
} | run 20240309080000 "9.3.2024 08:00"

: | run 20240311080000 "11.3.2024 08:00"

echo "Der Stimmenzettel: $box/QZ_CFV00.VOT, das Log: $box/TALLYRIX.LOG"
