# Shared by the scripts: source it, do not run it.

# Runs a command as root: directly when we are root, else through sudo.
as_root()
{
    if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

# Installs the Debian packages given that are not installed yet.
install_packages()
{
    local missing=() p
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    export DEBIAN_FRONTEND=noninteractive
    as_root apt-get update -qq
    as_root apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# Starts the simulated device SIMDEVICE with its link at LINK and further
# arguments, in the background; sets sim_pid and waits until the link is there.
start_simdevice()
{
    local simdevice="$1" link="$2"
    shift 2
    "$simdevice" --link "$link" "$@" &
    sim_pid=$!
    local _
    for _ in $(seq 100); do [ -e "$link" ] && return 0; sleep 0.05; done
    echo "the simulated device did not come up at $link" >&2
    return 1
}

# Ends a program as a logout or a service manager does, and waits for it:
# returns its exit status.
end_program()
{
    kill -TERM "$1" 2>/dev/null || true
    local status=0
    wait "$1" || status=$?
    return "$status"
}

# Lock files that the process PID took, wherever Qt Serial Port puts them
# (the folders of src/link/lockfolders.list, then the temporary folder): a
# lock file's first line is its owner's pid. Found by their contents, so that
# their names are formed in one place only, the program's.
lock_files_of()
{
    local folder file
    for folder in $(grep '^/' "$(dirname "${BASH_SOURCE[0]}")/../src/link/lockfolders.list") \
                  "${TMPDIR:-/tmp}"; do
        for file in "$folder"/LCK..*; do
            [ -f "$file" ] && [ "$(head -n1 "$file" 2>/dev/null | tr -d ' ')" = "$1" ] && \
                readlink -f "$file"
        done
    done | sort -u
    return 0
}

# Starts PROGRAM against the simulated device SIMDEVICE (its link and log in
# SCRATCH), checks that it opens the device, ends it with SIGTERM and checks
# that it exits with status 0 and leaves no lock file.
check_program_runs()
{
    local program="$1" simdevice="$2" scratch="$3" _
    start_simdevice "$simdevice" "$scratch/com4" --log >"$scratch/device.log" || return 1
    local sim=$sim_pid
    VANTREL_COM4="$scratch/com4" QT_QPA_PLATFORM=offscreen "$program" &
    local app=$! pty
    pty="$(readlink "$scratch/com4")"
    for _ in $(seq 200); do
        ls -l "/proc/$app/fd" 2>/dev/null | grep -q -- "$pty" && break
        sleep 0.05
    done
    local problem=""
    ls -l "/proc/$app/fd" 2>/dev/null | grep -q -- "$pty" || problem="$program did not open the device"
    local status=0
    end_program "$app" || status=$?
    [ -z "$problem" ] && [ "$status" -ne 0 ] && problem="$program ended with status $status on SIGTERM"
    [ -z "$problem" ] && [ -n "$(lock_files_of "$app")" ] && problem="$program left its lock file"
    kill "$sim" 2>/dev/null || true
    wait "$sim" 2>/dev/null || true
    [ -z "$problem" ] || { echo "$problem" >&2; return 1; }
}

# For the checks that run programs on a real display: begin_check NAME makes
# a scratch folder ($scratch) and a list of background processes ($pids),
# both cleaned up on exit; fail says what went wrong, under NAME, and ends.
begin_check()
{
    check_name="$1"
    scratch="$(mktemp -d)"
    pids=()
    trap end_check EXIT
}

end_check()
{
    kill "${pids[@]}" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$scratch"
}

fail()
{
    echo "${check_name:-$(basename "$0")}: $*" >&2
    exit 1
}

# Waits up to SECONDS for a command to succeed.
wait_for()
{
    local seconds="$1" _
    shift
    for _ in $(seq $((seconds * 20))); do "$@" && return 0; sleep 0.05; done
    return 1
}

# Starts an Xvfb on a free display and exports DISPLAY; sets xvfb_pid.
start_xvfb()
{
    Xvfb -displayfd 1 -screen 0 1024x768x24 -nolisten tcp >"$scratch/display" 2>/dev/null &
    xvfb_pid=$!
    pids+=("$xvfb_pid")
    wait_for 10 test -s "$scratch/display" || fail "Xvfb did not start"
    export DISPLAY=":$(head -n1 "$scratch/display")"
    # The checks drive windows on this display: a platform chosen for other
    # tests (offscreen) would leave them waiting for a window never shown.
    export QT_QPA_PLATFORM=xcb
}

# The id of the first visible window whose name matches the pattern NAME,
# waiting for it at most 30 s.
window_named()
{
    local id
    id="$(timeout 30 xdotool search --sync --onlyvisible --name "$1" | head -n1)" || true
    [ -n "$id" ] || fail "no window named \"$1\" was shown within 30 s"
    echo "$id"
}
