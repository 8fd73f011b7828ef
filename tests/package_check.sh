#!/usr/bin/env bash
# Builds the Debian package from a build tree, unpacks it into a scratch root
# and checks what it holds, what it depends on, its desktop entry, and that
# the program starts from it against the simulated device.
#   package_check.sh BUILD_DIR SIMDEVICE
set -euo pipefail
build="$1"; simdevice="$2"
scratch="$(mktemp -d)"
pids=()
cleanup() { kill "${pids[@]}" 2>/dev/null || true; rm -rf "$scratch"; }
trap cleanup EXIT
fail() { echo "package_check: $*" >&2; exit 1; }

(cd "$build" && cpack -G DEB -B "$scratch/out" >/dev/null)
deb="$(ls "$scratch"/out/vantrel_*.deb)"

depends="$(dpkg-deb -f "$deb" Depends)"
for needed in libqt6serialport6 libqt6widgets6 libqt6gui6 libqt6core6 fonts-liberation; do
    grep -q "$needed" <<<"$depends" || fail "Depends lacks $needed: $depends"
done

dpkg-deb -x "$deb" "$scratch/root"
for file in usr/bin/vantrel usr/share/applications/vantrel.desktop \
            usr/share/icons/hicolor/scalable/apps/vantrel.svg \
            usr/share/icons/hicolor/48x48/apps/vantrel.png \
            usr/share/icons/hicolor/256x256/apps/vantrel.png; do
    [ -e "$scratch/root/$file" ] || fail "missing $file"
done
[ ! -e "$scratch/root/usr/bin/vantrel-simdevice" ] || fail "the simulator is not for users"
desktop-file-validate "$scratch/root/usr/share/applications/vantrel.desktop"

# The packaged program starts, opens its port and stays up.
"$simdevice" --link "$scratch/com4" --log >"$scratch/device.log" &
pids+=($!)
for _ in $(seq 50); do [ -e "$scratch/com4" ] && break; sleep 0.1; done
VANTREL_COM4="$scratch/com4" QT_QPA_PLATFORM=offscreen "$scratch/root/usr/bin/vantrel" &
app=$!
pids+=($app)
sleep 1.5
kill -0 "$app" 2>/dev/null || fail "the packaged program did not stay up"
ls -l "/proc/$app/fd" 2>/dev/null | grep -q "$(head -n1 "$scratch/device.log" | cut -d' ' -f2)" \
    || fail "the packaged program did not open the device"
echo "package_check: $(basename "$deb") holds the program, its entry and icons; depends on $depends"
