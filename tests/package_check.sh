#!/usr/bin/env bash
# Builds the Debian package from a build tree and checks it as a distribution
# would: lintian, the AppStream metadata, the manual page, what the package
# holds and depends on, its desktop entry; then the program from it starts
# against the simulated device and ends cleanly.
#   package_check.sh BUILD_DIR SIMDEVICE
set -euo pipefail
build="$1"; simdevice="$2"
source "$(dirname "$0")/../scripts/lib.sh"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
fail() { echo "package_check: $*" >&2; exit 1; }

(cd "$build" && cpack -G DEB -B "$scratch/out" >/dev/null)
deb="$(ls "$scratch"/out/vantrel_*.deb)"

# No error and no warning; informational tags may stay.
command -v lintian >/dev/null || fail "lintian is not installed"
# Its own temporary files go with the scratch folder.
TMPDIR="$scratch" lintian --tag-display-limit 0 "$deb" >"$scratch/lintian.txt" 2>&1 || true
if grep -E '^[EW]: ' "$scratch/lintian.txt"; then fail "lintian finds errors or warnings"; fi

depends="$(dpkg-deb -f "$deb" Depends)"
for needed in libqt6serialport6 libqt6widgets6 libqt6gui6 libqt6core6 fonts-liberation; do
    grep -q "$needed" <<<"$depends" || fail "Depends lacks $needed: $depends"
done

dpkg-deb -x "$deb" "$scratch/root"
for file in usr/bin/vantrel usr/share/applications/vantrel.desktop \
            usr/share/icons/hicolor/scalable/apps/vantrel.svg \
            usr/share/icons/hicolor/48x48/apps/vantrel.png \
            usr/share/icons/hicolor/256x256/apps/vantrel.png \
            usr/share/man/man1/vantrel.1.gz usr/share/metainfo/vantrel.metainfo.xml \
            usr/share/doc/vantrel/copyright usr/share/doc/vantrel/changelog.gz \
            etc/vantrel/ports.conf; do
    [ -e "$scratch/root/$file" ] || fail "missing $file"
done
[ ! -e "$scratch/root/usr/bin/vantrel-simdevice" ] || fail "the simulator is not for users"
dpkg-deb --ctrl-tarfile "$deb" | tar -xO ./conffiles | grep -qx /etc/vantrel/ports.conf \
    || fail "/etc/vantrel/ports.conf is not a conffile"
! grep -v '^#' "$scratch/root/etc/vantrel/ports.conf" | grep -q . \
    || fail "the packaged ports file says more than comments"
desktop-file-validate "$scratch/root/usr/share/applications/vantrel.desktop"

# Errors fail; the one warning left is named in the README.
appstreamcli validate --no-net "$scratch/root/usr/share/metainfo/vantrel.metainfo.xml" \
    >"$scratch/appstream.txt" 2>&1 || true
if grep -E '^E: ' "$scratch/appstream.txt"; then fail "AppStream metadata has errors"; fi

zcat "$scratch/root/usr/share/man/man1/vantrel.1.gz" >"$scratch/vantrel.1"
man_warnings="$(groff -ww -z -man "$scratch/vantrel.1" 2>&1)"
[ -z "$man_warnings" ] || fail "the manual page does not render cleanly: $man_warnings"

# The packaged program answers --version and --help without a display.
version="$(env -u DISPLAY -u WAYLAND_DISPLAY "$scratch/root/usr/bin/vantrel" --version)"
[ "$version" = "Vantrel $(dpkg-deb -f "$deb" Version)" ] || fail "--version printed: $version"
help="$(env -u DISPLAY -u WAYLAND_DISPLAY "$scratch/root/usr/bin/vantrel" --help)"
for part in --help --version --measure --list-ports VANTREL_COM4 VANTREL_COM3; do
    grep -q -- "$part" <<<"$help" || fail "--help does not mention $part"
done

check_program_runs "$scratch/root/usr/bin/vantrel" "$simdevice" "$scratch" \
    || fail "the packaged program did not run as it should"
echo "package_check: $(basename "$deb") passes lintian and holds the program, its entry, icons," \
     "manual page and metadata; depends on $depends"
