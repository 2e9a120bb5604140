#!/usr/bin/env bash
# The chat as a sysop sees it, on a copy of examples/demo-bbs: one tmux session, two panes.
#   upper pane: the sysop's screen and keyboard (door mode's local console);
#   lower pane: the caller's terminal, raw, showing only what vexa sends down the caller's line.
# Type in either pane (Ctrl-B and an arrow key moves between them); Ctrl-R redraws; Ctrl-Z in
# the upper pane ends the chat, then Enter there closes the session. Ctrl-B d leaves at any time.
# Usage: scripts/chat-demo.sh
#        VEXA=/path/to/vexa scripts/chat-demo.sh --detached SOCKET
#          (for tests: no build and no attach; the session runs on the tmux socket SOCKET and the
#          BBS copy's directory is printed; whoever asked kills that server and removes the copy)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
socket="vexa-chat-$$"
detached=0
if [ "${1:-}" = "--detached" ]; then
  detached=1
  socket="${2:?--detached needs a tmux socket name}"
fi
if ! command -v tmux >/dev/null 2>&1; then
  echo "chat-demo: tmux is needed (on Debian: apt-get install tmux)" >&2
  exit 1
fi

source "$root/scripts/demo-vexa.sh"

bbs="$(mktemp -d /tmp/vexa-chat.XXXXXX)"
cp -r "$root/examples/demo-bbs/." "$bbs/"
tm() { tmux -u -f /dev/null -L "$socket" "$@"; }

# The caller's pane: its terminal in raw mode (Enter sends CR, Ctrl-Z is a key, nothing is echoed
# but what vexa sends), held by a process that never reads it, so every key goes to vexa.
caller="printf 'The caller types here.\r\nThe chat starts in a moment.\r\n'; stty raw -echo;"
caller+=" tty >'$bbs/caller.tty.new' && mv '$bbs/caller.tty.new' '$bbs/caller.tty'; exec sleep 1000000"
# The sysop's pane: vexa in door mode, its local console this pane (/dev/tty), the caller's line
# the other pane's terminal. That pane is UTF-8 like this one, so the caller gets UTF-8 too.
sysop="printf 'The sysop types here.\n'; while [ ! -s '$bbs/caller.tty' ]; do sleep 0.1; done;"
sysop+=" line=\$(cat '$bbs/caller.tty'); cd '$bbs' && env -u VEXA_CONSOLE LC_ALL=C.UTF-8"
sysop+=" VEXA_CHARSET=utf8 GTPATH='$bbs' '$vexa' door chat <\"\$line\" >\"\$line\";"
sysop+=" printf '\nChat over (exit code %s): press Enter to close.' \$?; read -r _; tmux kill-server"

tm new-session -d -s chat -x 80 -y 49 "$sysop"
tm set-option -t chat status off
tm split-window -v -t chat -l 24 "$caller"
tm select-pane -t chat:0.0

if [ "$detached" = 1 ]; then
  echo "$bbs"
  exit 0
fi
echo "VEXA chat: sysop above, caller below (a terminal of 80 x 49 or more shows both whole)."
tm attach-session -t chat || true
tm kill-server 2>/dev/null || true
rm -rf "$bbs"
