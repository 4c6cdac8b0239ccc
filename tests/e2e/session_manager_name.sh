#!/usr/bin/env bash
# A session manager whose address names a host that the name server never answers for: the start
# is not held for the name server's timeouts, for one entry or for a list of them, whether it is
# the game's look at the manager that looks the name up or libICE's opening of the link (a local
# entry with a foreign host name); the window comes with one line and the game plays without
# session management. A name found without the name server (in /etc/hosts) still takes the game
# as the manager's client. The name server is a UDP socket on the loopback that reads nothing and
# answers nothing, set in /etc/resolv.conf in a mount namespace of this test's own, with timeouts
# of 30 s and five tries (glibc's largest): a look-up that waits for it takes minutes.
if [ -z "${KRK_PRIVATE_MOUNTS:-}" ]; then
  [ "$(id -u)" -eq 0 ] || { echo "SKIP: a name server on port 53 and a mount over /etc/resolv.conf need root"; exit 77; }
  unshare --mount --propagation private true 2>/dev/null ||
    { echo "SKIP: no private mount namespace can be made here"; exit 77; }
  KRK_PRIVATE_MOUNTS=1 exec unshare --mount --propagation private bash "$0" "$@"
fi
source "$(dirname "$0")/lib.sh"

# The silent name server, for as long as the test may run at most.
timeout 900 python3 -c '
import socket, sys, time
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
s.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 1 << 20)
s.bind(("127.0.0.1", 53))
print("listening", flush=True)
time.sleep(900)
' >"$WORK/dns.log" 2>&1 &
PIDS+=($!)
wait_until 30 grep -q listening "$WORK/dns.log" || { cat "$WORK/dns.log"; echo "SKIP: port 53 cannot be had"; exit 77; }
printf 'nameserver 127.0.0.1\noptions %s\n' "${RESOLV_OPTIONS-timeout:30 attempts:5}" >"$WORK/resolv.conf"
mount --bind "$WORK/resolv.conf" /etc/resolv.conf || { echo "SKIP: /etc/resolv.conf cannot be mounted over"; exit 77; }
# A name that neither /etc/hosts nor anything but the name server knows.
unknown=sm.krakelino.test
getent -s files hosts "$unknown" >/dev/null && fail "$unknown is in /etc/hosts"
start_x

# Whether the board shows one ring and one cross; SHOWN holds it.
ring_and_answer() {
  SHOWN=$(board)
  [ "$(count "$SHOWN" O)" = 1 ] && [ "$(count "$SHOWN" 123)" = 1 ]
}

# Starts the game with SESSION_MANAGER=$2 ($1 names the case) and waits for its window; prints
# how long the window took.
start_with() {
  local started=${EPOCHREALTIME/./}
  SESSION_MANAGER=$2 "$GAME" >"$WORK/game.log" 2>&1 &
  GAME_PID=$!
  PIDS+=($GAME_PID)
  MAIN=$(wait_window Krakelino)
  echo "$1: the window after $(((${EPOCHREALTIME/./} - started) / 1000)) ms"
}

# The game plays without session management, having said so in one line, and closes with 0.
plays_without() {
  [ "$(grep -c . "$WORK/game.log")" = 1 ] && grep -q "session manager does not answer" "$WORK/game.log" ||
    fail "$1: not the one line: $(cat "$WORK/game.log")"
  [ "$(board)" = "........." ] || fail "$1: the board is not bare: $(board)"
  click_cell 5
  wait_until 30 ring_and_answer || fail "$1: no answer to a move: $SHOWN"
  xdotool windowactivate --sync "$MAIN" key alt+F4
  wait_exit
  wait "$GAME_PID" || fail "$1: the close ended with $?"
  [ "$(grep -c . "$WORK/game.log")" = 1 ] || fail "$1: more than one line: $(cat "$WORK/game.log")"
}

# ---- Names the name server never answers for ---------------------------------------------------
start_with "one entry" "tcp/$unknown:7000"
plays_without "one entry"
start_with "three entries" "tcp/$unknown:7000,inet/a.$unknown:7001,inet6/b.$unknown:7002"
plays_without "three entries"

# ---- A manager that listens, named by a host the name server never answers for -----------------
# The game's look at it needs no name for a local socket; libICE's opening of the link looks the
# host up, to tell whether it is this one.
start_session_manager
local_only=$(tr ',' '\n' <<<"$SESSION_MANAGER" | grep -E '^(local|unix)/' | sed "s|^\([a-z]*\)/[^:]*:|\1/$unknown:|" |
  paste -sd,)
[ -n "$local_only" ] || fail "the manager has no local address: $SESSION_MANAGER"
start_with "a local entry of a foreign host" "$local_only"
plays_without "a local entry of a foreign host"
grep -q registered "$WORK/sm.out" && fail "a foreign host: a client was registered: $(cat "$WORK/sm.out")"

# ---- Names found without the name server ---------------------------------------------------------
# The manager's own list, its host named as /etc/hosts knows it, and its TCP entry alone.
tcp_only=$(tr ',' '\n' <<<"$SESSION_MANAGER" | grep -E '^inet/' | head -n1)
[ -n "$tcp_only" ] || fail "the manager has no TCP address: $SESSION_MANAGER"
# How many clients the manager has taken.
clients_are() { [ "$(grep -c '^registered$' "$WORK/sm.out")" = "$1" ]; }
clients=0
for address in "$SESSION_MANAGER" "$tcp_only"; do
  start_with "$address" "$address"
  clients=$((clients + 1))
  wait_until 30 clients_are "$clients" || fail "$address: not taken as a client: $(cat "$WORK/sm.out")"
  board >/dev/null
  xdotool windowactivate --sync "$MAIN" key alt+F4
  wait_exit
  wait "$GAME_PID" || fail "$address: the close ended with $?"
  [ ! -s "$WORK/game.log" ] || fail "$address: the game said: $(cat "$WORK/game.log")"
done
echo quit >&7
echo "e2e session_manager_name: passed"
