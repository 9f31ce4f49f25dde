#!/bin/sh
# A ballot's life through a real mail server: a private Postfix instance on the loopback
# delivers the test domains into Maildirs and nothing anywhere else; tallyrix-mail run takes
# the gateway's Maildir into the box and hands every answer back to Postfix by sendmail.
# The vote leader creates and starts a CFV, three members vote (one turn of theirs killed
# after the daemon's run), and the turn after the last day mails the result; every answer
# is read from the members' Maildirs.
#
# Usage: postfix_test.sh TALLYRIX TALLYRIX_MAIL SOURCE_DIR
# Skips (exit 77) where Postfix cannot be started, unless CI is set: then it fails.
set -u

tallyrix=$1 mailgw=$2 source_dir=$3
tools=$(dirname "$tallyrix")
postfix=${POSTFIX:-/usr/sbin/postfix}
sendmail=${SENDMAIL:-/usr/sbin/sendmail}

work=$(mktemp -d "${TMPDIR:-/tmp}/tallyrix-postfix-XXXXXX")
conf=$work/postfix
started=

finish() {
  [ -n "$started" ] && "$postfix" -c "$conf" stop >/dev/null 2>&1
  if [ "${1:-0}" -eq 0 ] || [ "${1:-0}" -eq 77 ]; then rm -rf "$work"; fi
}
skip() {
  if [ -n "${CI:-}" ]; then
    echo "FAIL: Postfix cannot be started under CI: $1"
    [ -f "$work/maillog" ] && cat "$work/maillog"
    finish 1
    exit 1
  fi
  echo "SKIP: Postfix cannot be started here ($1); the Postfix test needs root and postfix"
  finish 77
  exit 77
}
fail() {
  echo "FAIL: $1"
  [ -f "$work/maillog" ] && tail -n 30 "$work/maillog"
  [ -f "$work/turn.err" ] && cat "$work/turn.err"
  echo "(work directory kept: $work)"
  finish 1
  exit 1
}

[ -x "$postfix" ] && [ -x "$sendmail" ] || skip "no $postfix"
[ "$(id -u)" -eq 0 ] || skip "not root"
id postfix >/dev/null 2>&1 || skip "no user postfix"

# A free port on the loopback.
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])' 2>/dev/null) ||
  port=$((20000 + $$ % 20000))

# The mail system's users must reach their directories in it.
chmod 755 "$work"
mkdir -p "$conf" "$work/queue" "$work/data" "$work/mail"
chown postfix "$work/data"
# The mailboxes belong to nobody, whom the virtual delivery agent writes as.
chown 65534:65534 "$work/mail"
cat > "$conf/main.cf" <<CF
compatibility_level = 3.6
queue_directory = $work/queue
data_directory = $work/data
mail_owner = postfix
setgid_group = postdrop
maillog_file = $work/maillog
maillog_file_prefixes = $work
inet_interfaces = loopback-only
inet_protocols = ipv4
myhostname = mail.demo.example
mydomain = demo.example
myorigin = demo.example
mydestination =
mynetworks = 127.0.0.0/8
alias_maps =
alias_database =
virtual_mailbox_domains = demo.example, example.org, lists.example
virtual_mailbox_base = $work/mail
virtual_mailbox_maps = texthash:$conf/mailboxes
virtual_uid_maps = static:65534
virtual_gid_maps = static:65534
default_transport = error
relay_transport = error
local_transport = error
smtputf8_enable = no
biff = no
CF
cat > "$conf/mailboxes" <<MB
tallyrix@demo.example demo/tallyrix/
anna@example.org example.org/anna/
bert@example.org example.org/bert/
joerg@example.org example.org/joerg/
carla@example.org example.org/carla/
info@lists.example lists.example/info/
MB
cat > "$conf/master.cf" <<MC
127.0.0.1:$port inet n - n - - smtpd
pickup    unix  n - n 60 1 pickup
cleanup   unix  n - n - 0 cleanup
qmgr      unix  n - n 300 1 qmgr
rewrite   unix  - - n - - trivial-rewrite
bounce    unix  - - n - 0 bounce
defer     unix  - - n - 0 bounce
trace     unix  - - n - 0 bounce
verify    unix  - - n - 1 verify
flush     unix  n - n 1000? 0 flush
proxymap  unix  - - n - - proxymap
showq     unix  n - n - - showq
error     unix  - - n - - error
retry     unix  - - n - - error
discard   unix  - - n - - discard
virtual   unix  - n n - - virtual
anvil     unix  - - n - 1 anvil
scache    unix  - - n - 1 scache
postlog   unix-dgram n - n - 1 postlogd
MC

begin=$(date +%s%N)
# A test stopped from outside stops its Postfix too.
trap 'finish 1; exit 1' INT TERM HUP
"$postfix" -c "$conf" start >"$work/start.log" 2>&1 || skip "postfix start: $(tail -n 3 "$work/start.log")"
started=yes
echo "Postfix started in $((($(date +%s%N) - begin) / 1000000)) ms on 127.0.0.1:$port"

# The box: the sample box with its users, its name DEMO and the settings of a box at an
# Internet address.
box=$work/box
cp -r "$source_dir/examples/box" "$box"
rm -f "$box/OUTFILE.TXT"
"$tools/make_muser" "$source_dir/examples/users.txt" "$box/MUSER.DAT" >/dev/null
"$tools/make_mausvar" DEMO "$box/MAUSVAR.DAT" >/dev/null
printf "DemonNames := '';\r\nAllowRemoteAccess := FALSE;\r\n" >>"$box/TALLYRIX.CFG"
cat > "$work/members" <<EOM
anna@example.org = Anna Beispiel
bert@example.org = Bert Muster
joerg@example.org = Jörg Müller
carla@example.org = Carla Frei
EOM
echo "MAUS.INFO = info@lists.example" >"$work/boards"
printf '#!/bin/sh\nexec %s -C %s "$@"\n' "$sendmail" "$conf" >"$work/send"
chmod +x "$work/send"

inbox=$work/mail/demo/tallyrix

# mail FROM SUBJECT BODY: one message into Postfix, as the member's program sends it.
mail() {
  printf 'From: %s\nTo: tallyrix@demo.example\nSubject: %s\nMessage-ID: <%s.%s@example.org>\nMIME-Version: 1.0\nContent-Type: text/plain; charset=utf-8\nContent-Transfer-Encoding: 8bit\n\n%s\n' \
    "$1" "$2" "$(date +%s%N)" "$$" "$3" | "$sendmail" -C "$conf" -i -f "$1" -- tallyrix@demo.example ||
    fail "sendmail refused the mail of $1"
}

# count MAILDIR: the messages in its new/.
count() {
  if [ -d "$1/new" ]; then ls "$1/new" | wc -l; else echo 0; fi
}

# await MAILDIR N: until the Maildir holds N new messages (at most 30 s).
await() {
  i=0
  while [ "$(count "$1")" -lt "$2" ]; do
    i=$((i + 1))
    [ $i -gt 300 ] && fail "$1 holds $(count "$1") messages, not $2"
    sleep 0.1
  done
}

# turn [ENV...]: one turn, at the host's clock unless ENV sets TALLYRIX_NOW. Postfix's
# Received: line gives every message its stamp, so the votes are stamped at the host's time.
turn() {
  env "$@" "$mailgw" run --box "$box" --inbox "$inbox" \
    --from tallyrix@demo.example --trust-unauthenticated --members "$work/members" \
    --boards "$work/boards" --sendmail "$work/send" --tallyrix "$tallyrix" 2>"$work/turn.err"
}

# text FILE: the message with the soft line breaks of quoted-printable joined.
text() {
  sed -e ':a' -e '/=$/{N;s/=\n//;ba' -e '}' "$1"
}

# holds MAILDIR N TEXT: the N-th message of the Maildir's new/ holds TEXT.
holds() {
  file=$(ls "$1/new" | sed -n "${2}p")
  [ -n "$file" ] || fail "$1 has no message $2"
  text "$1/new/$file" | grep -q -- "$3" || { cat "$1/new/$file"; fail "message $2 of $1 lacks '$3'"; }
}

anna=$work/mail/example.org/anna
info=$work/mail/lists.example/info

mail anna@example.org "Neuer CFV: Grillfest" "Key: GRILLSCHLUESSEL
Abstimmungsberechtigt: MausNet
Laufzeit: 7 Tage
Stimmen pro Wähler: 1
Auswertung an: Anna Beispiel @ DEMO, MAUS.INFO
Soll die Box im Sommer ein Grillfest feiern?

[AJ] Ja, mit Würstchen und Salat.
[AN] Nein, lieber nicht."
await "$inbox" 1
turn || fail "the turn that creates the CFV ended with $?"
await "$anna" 1
holds "$anna" 1 "GRILLSCHLUESSEL"

mail anna@example.org "Starte CFV: Grillfest" "Key: GRILLSCHLUESSEL"
await "$inbox" 1
# A daemon run that aborts (every open fails) leaves the message in new/ unanswered.
turn TALLYRIX_FAULT=open:1:EIO:lasting
[ $? -eq 1 ] || fail "the turn with the aborted daemon run did not end with 1"
[ "$(count "$inbox")" -eq 1 ] || fail "the aborted run moved its message out of new/"
turn || fail "the turn that starts the CFV ended with $?"
await "$info" 1
await "$anna" 2
holds "$info" 1 "Grillfest"
holds "$info" 1 "Reply-To: tallyrix@demo.example"

mail bert@example.org "CFV: Grillfest" "[AJ]"
mail joerg@example.org "CFV: Grillfest" "Gerne! [AJ]"
mail carla@example.org "CFV: Grillfest" "[AN]"
await "$inbox" 3
# A turn killed after the daemon's run: nothing is lost, nothing answered twice.
turn TALLYRIX_MAIL_KILL=after-daemon
[ $? -eq 99 ] || fail "the killed turn did not end by its kill point"
[ "$(count "$inbox")" -eq 3 ] || fail "the killed turn moved messages out of new/"
turn || fail "the turn after the killed one ended with $?"
[ "$(count "$inbox")" -eq 0 ] || fail "the votes are still in new/"
for voter in bert joerg carla; do
  await "$work/mail/example.org/$voter" 1
done
sleep 1
for voter in bert joerg carla; do
  [ "$(count "$work/mail/example.org/$voter")" -eq 1 ] || fail "$voter got more than one answer"
done

# The last voting day is the seventh from today; the sample box waits VoteGraceDays := 2
# more days: the turn on the tenth day ends the CFV.
before=$(count "$anna")
turn TALLYRIX_NOW="$(date -d '+10 days' +%Y%m%d%H%M%S)" || fail "the turn after the last day ended with $?"
await "$anna" $((before + 1))
holds "$anna" $((before + 1)) "Grillfest"
found=
for f in "$anna"/new/* "$info"/new/*; do
  text "$f" | grep -q "AJ.*2" && text "$f" | grep -q "AN.*1" && found=yes
done
[ -n "$found" ] || fail "no result mail with 2 votes for AJ and 1 for AN"
# Every answer went to the members and the board: the error transport bounced nothing.
grep -q "status=bounced" "$work/maillog" && fail "Postfix bounced a mail"

echo "PASS: the ballot's life through Postfix in $((($(date +%s%N) - begin) / 1000000)) ms"
finish 0
exit 0
