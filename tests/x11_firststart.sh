#!/bin/sh
# The program's first start under a real X server with a window manager
# (openbox), where the offscreen platform cannot show what the user sees:
# the window's title is exactly "TOVRA Collection Manager - <version>" (no
# application name appended by the platform), and the window opens centred
# on the screen with room for its title bar, not in the corner.
#
# Usage: x11_firststart.sh PROGRAM VERSION
# Runs under its own xvfb-run -a; the program gets a fresh home and data folder.
set -eu
program=$1
version=$2
screen_w=1280
screen_h=1024

if [ -z "${TOVRA_X11_INNER:-}" ]; then
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
    unset QT_QPA_PLATFORM
    TOVRA_X11_INNER=1 HOME="$work" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/share" WORK="$work" \
        xvfb-run -a -s "-screen 0 ${screen_w}x${screen_h}x24" sh "$0" "$program" "$version"
    exit $?
fi

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# The window manager starts the program once it runs itself.
openbox --startup "$program --data-dir $WORK/data" >"$WORK/openbox.log" 2>&1 &
wm=$!
trap 'kill "$wm" 2>/dev/null || true' EXIT

win=$(timeout 60 xdotool search --sync --onlyvisible --name "^TOVRA Collection Manager")
win=$(echo "$win" | head -n 1)
[ -n "$win" ] || fail "no window appeared"

title=$(xdotool getwindowname "$win")
[ "$title" = "TOVRA Collection Manager - $version" ] || fail "title is \"$title\""

# Client area: the designed 982 x 663, centred; the title bar above it on the screen.
eval "$(xdotool getwindowgeometry --shell "$win")"
want_x=$(( (screen_w - WIDTH) / 2 ))
want_y=$(( (screen_h - HEIGHT) / 2 ))
dx=$(( X - want_x )); [ "$dx" -lt 0 ] && dx=$(( -dx ))
dy=$(( Y - want_y )); [ "$dy" -lt 0 ] && dy=$(( -dy ))
[ "$dx" -le 40 ] && [ "$dy" -le 40 ] || fail "window at $X,$Y ($WIDTH x $HEIGHT), expected near $want_x,$want_y"
[ "$Y" -ge 20 ] || fail "no room for the title bar above $Y"

# Closed as a session would close it: SIGTERM ends it with exit code 0.
pid=$(xdotool getwindowpid "$win")
kill -TERM "$pid"
i=0
while kill -0 "$pid" 2>/dev/null; do
    i=$((i + 1))
    [ "$i" -le 300 ] || fail "the program did not end after SIGTERM"
    sleep 0.1
done
echo "title \"$title\", window at $X,$Y ($WIDTH x $HEIGHT) on ${screen_w}x${screen_h}"
