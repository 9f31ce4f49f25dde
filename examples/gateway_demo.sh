#!/bin/sh
# The box at an Internet address: one turn of tallyrix-mail on a fresh copy of the sample
# box. Three messages arrive in the Maildir of the daemon's account; the members file makes
# Anna and Bert the box users "Anna Beispiel @ DEMO" and "Bert Muster @ DEMO":
#   - Anna (a vote leader of the box) creates the CFV "Sommerfest" with her own key,
#   - Bert writes a subject that names no command,
#   - a vacation reply comes back from a machine, which the gateway passes over.
# The turn converts the messages into the box's OUTFILE (GWOUT.TXT), runs tallyrix on it,
# commits its INFILE and delivers the answers into the Maildir outbox, where the script
# shows each message's head and text. The test turn takes every message as it stands
# (--trust-unauthenticated); a real box names the receiving server's --authserv-id.
#
# Usage: examples/gateway_demo.sh [build directory]   (default: build/release, after
#        cmake --preset release && cmake --build build/release)
set -e

source_dir=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$source_dir/build/release}" && pwd)
work="$build/gateway-demo"
box="$work/box"

rm -rf "$work"
mkdir -p "$work/inbox/new" "$work/inbox/cur" "$work/inbox/tmp"
cp -r "$source_dir/examples/box" "$box"
rm -f "$box/OUTFILE.TXT" "$box/TALLYRIX.DAT" "$box/TALLYRIX.LOG"
"$build/make_muser" "$source_dir/examples/users.txt" "$box/MUSER.DAT"
"$build/make_mausvar" DEMO "$box/MAUSVAR.DAT"
printf '%s\n' "anna@verein.example = Anna Beispiel" "bert@verein.example = Bert Muster" \
  > "$box/MEMBERS.TXT"

# One received message: file name, From, Subject, further head lines, then the text.
message() {
  file=$1 from=$2 subject=$3 heads=$4
  shift 4
  {
    printf 'Received: from mx.verein.example by mail.verein.example; %s\n' \
      "Mon, 1 Jul 2024 10:00:00 +0200"
    printf 'From: %s\nTo: abstimmung@verein.example\nSubject: %s\n' "$from" "$subject"
    printf 'Message-ID: <%s@verein.example>\nMIME-Version: 1.0\n' "$file"
    printf 'Content-Type: text/plain; charset=utf-8\n%s\n' "$heads"
    for line in "$@"; do printf '%s\n' "$line"; done
  } > "$work/inbox/new/$file"
}

message 1.demo "Anna Beispiel <anna@verein.example>" "Neuer CFV: Sommerfest" "" \
  "Key: SOMMERSCHLUESSEL" "Abstimmungsberechtigt: MausNet" "Laufzeit: 7 Tage" \
  "Stimmen pro Wähler: 1" "Auswertung an: Anna Beispiel @ DEMO" \
  "Soll der Verein im Sommer ein Fest feiern?" "" \
  "[FJ] Ja, im Juli." "[FN] Nein, lieber nicht."
message 2.demo "Bert Muster <bert@verein.example>" "Wie geht das?" "" \
  "Hallo, wie stimme ich ab?"
message 3.demo "Carla Frei <carla@example.org>" "Abwesend: Sommerfest" \
  "Auto-Submitted: auto-replied" "Ich bin bis Montag nicht da."

"$build/tallyrix-mail" run --box "$box" --inbox "$work/inbox" \
  --from abstimmung@verein.example --trust-unauthenticated \
  --members "$box/MEMBERS.TXT" --outbox "$work/outbox" \
  --tallyrix "$build/tallyrix" -- /q

for sent in "$work"/outbox/new/*; do
  echo "=== $(basename "$sent") ==="
  # The head fields a reader sees first, then the text (quoted-printable, decoded here).
  sed -n '/^$/q;/^\(To\|Subject\|In-Reply-To\|Auto-Submitted\):/p' "$sent"
  echo
  sed '1,/^$/d' "$sent" | perl -pe 's/=\r?\n//; s/=([0-9A-F]{2})/chr(hex($1))/ge'
  echo
done
