#!/usr/bin/env bash
# make run: a working client against the matchmaker on this machine.
#
# The first run lays out run/ with the project's own install program from the
# built disks; later runs keep the user's settings (parlomex.ini, users.ini)
# and the matchmaker's database there, and refresh everything else. The
# matchmaker runs with the seed data, the pages and two scripted players on
# 127.0.0.1:7018 for as long as the client runs. Without a display the client
# runs headless with assets/run/demo.script and writes screenshots to
# run/shots/.
#
# With PARLOMEX_TOUR=1 (make run TOUR=1) the client plays a player's whole
# evening, assets/run/tour.script (the script of the tests' tour), slowly
# enough to watch (PARLOMEX_SCRIPT_PACE, default 600 ms a click or key), in
# a fresh installation run/tour/ that `install` lays out and `setup` is
# answered for, whose CHESS runs the tests' two-player game, against a fresh
# matchmaker that greets the tour's player TOURIST (so the client writes
# api.log there). Headless without a display, unpaced.
#
# For tests: PARLOMEX_BUILD_DIR (default build/default), PARLOMEX_RUN_DIR
# (default run), PARLOMEX_RUN_LISTEN (default 127.0.0.1:7018) and
# PARLOMEX_RUN_SCRIPT (default assets/run/demo.script).
set -uo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${PARLOMEX_BUILD_DIR:-$root/build/default}
disks=$build/disks
run=${PARLOMEX_RUN_DIR:-$root/run}
matchmaker=$build/matchmaker/matchmaker
address=${PARLOMEX_RUN_LISTEN:-127.0.0.1:7018}
script=${PARLOMEX_RUN_SCRIPT:-$root/assets/run/demo.script}
tour=${PARLOMEX_TOUR:-}
[ "$tour" = 0 ] && tour=
testgame=$build/tests/support/testgame/testgame

say() { echo "make run: $*" >&2; }

if [ ! -x "$disks/disk1/client" ]; then
    say "no client program on the built disks ($disks/disk1): it is built once the login screens exist (screens/)."
    exit 1
fi
if [ ! -x "$matchmaker" ]; then
    say "no matchmaker program at $matchmaker."
    exit 1
fi

# The delivered files by disk, from the install program's own list (PXFILES):
# "<source> <target> <disk> <append>", DOS names with "\".
refresh() {
    local source target disk append
    while read -r source target disk append; do
        case "$source" in ''|'#'*) continue ;; esac
        source=${source//\\//}
        target=${target//\\//}
        case "$target" in parlomex.ini|users.ini) [ -e "$run/$target" ] && continue ;; esac
        mkdir -p "$(dirname "$run/$target")"
        cp -f "$disks/disk$disk/$source" "$run/$target" || return 1
    done < "$disks/disk1/PXFILES"
}

if [ -n "$tour" ]; then
    if [ ! -x "$testgame" ]; then
        say "no test game at $testgame (the tour's CHESS runs it)."
        exit 1
    fi
    # A new player registers on every tour: all of it is laid out anew.
    run=$run/tour
    script=$root/assets/run/tour.script
    rm -rf "$run"
fi

mkdir -p "$run"
if [ ! -e "$run/parlomex.ini" ]; then
    say "installing into $run"
    # Answers: the installation folder (the current one), and yes, write into it.
    if ! (cd "$run" && printf '.\ny\n' | "$disks/disk1/install" > "$run/install.log"); then
        say "install failed (see $run/install.log)"
        exit 1
    fi
else
    refresh || { say "refreshing $run failed"; exit 1; }
fi

tour_options=()
if [ -n "$tour" ]; then
    # Answers: 640x480, no VESA driver, the comms settings as they are.
    if ! (cd "$run" && printf '1\nn\nn\n' | ./setup > "$run/setup.log"); then
        say "setup failed (see $run/setup.log)"
        exit 1
    fi
    # The tour's CHESS is the tests' game (never delivered), in C:\GAMES.
    sed -i 's/^CHESS,.*/CHESS,C:\\GAMES,TESTGAME -t3 TOURIST/' "$run/game.dat"
    mkdir -p "$run/GAMES" "$run/shots"
    ln -sf "$testgame" "$run/GAMES/TESTGAME"
    tour_options=(--hello-name TOURIST --transcript "$run/matchmaker.transcript")
    export PARLOMEX_DRIVE_C=$run
fi

rm -f "$run/matchmaker.port"
"$matchmaker" --listen "$address" --db "$run/matchmaker.db" --seed "$root/assets/matchmaker" \
    --pages "$root/assets/matchmaker/pages" --bots 2 --port-file "$run/matchmaker.port" \
    --log "$run/matchmaker.log" "${tour_options[@]}" &
matchmaker_pid=$!
stop_matchmaker() {
    kill "$matchmaker_pid" 2> /dev/null
    wait "$matchmaker_pid" 2> /dev/null
}
trap stop_matchmaker EXIT
# Ctrl-C is the client's own break (it ends with status 2); the script goes on
# to stop the matchmaker after it.
trap ':' INT
trap 'exit 143' TERM

for _ in $(seq 100); do
    [ -s "$run/matchmaker.port" ] && break
    if ! kill -0 "$matchmaker_pid" 2> /dev/null; then
        say "the matchmaker did not start (is another one listening on $address?); see $run/matchmaker.log"
        exit 1
    fi
    sleep 0.1
done
if [ ! -s "$run/matchmaker.port" ]; then
    say "the matchmaker did not start listening; see $run/matchmaker.log"
    exit 1
fi
say "matchmaker on 127.0.0.1:$(cat "$run/matchmaker.port") (log: $run/matchmaker.log)"

cd "$run" || exit 1
export PARLOMEX_COM1=modem
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    if [ -n "$tour" ]; then
        say "the tour plays in the window; screenshots go to $run/shots/"
        PARLOMEX_SCRIPT="$script" PARLOMEX_SCRIPT_PACE=${PARLOMEX_SCRIPT_PACE:-600} ./client -cvec 96
    else
        ./client -cvec 96
    fi
else
    say "no display (DISPLAY and WAYLAND_DISPLAY are unset): running headless with $script; screenshots go to $run/shots/"
    mkdir -p shots
    PARLOMEX_VIDEO=headless PARLOMEX_SCRIPT="$script" ./client -cvec 96
fi
status=$?
say "the client ended with status $status"
exit "$status"
