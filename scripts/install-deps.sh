#!/usr/bin/env bash
# Installs what Vantrel needs on Debian 12: with "run", only what building
# and running the program (and the simulated device) need; otherwise also
# what the tests, the package, the benchmark and the Windows gate need.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
packages=(
    g++ cmake ninja-build pkg-config
    qt6-base-dev qt6-serialport-dev qt6-svg-dev libgl-dev
    fonts-liberation                 # metric-alike fallback for the window's fonts
)
if [ "${1:-all}" != run ]; then
    packages+=(
        xvfb xauth xdotool xclip imagemagick # real-display runs, the clipboard, the screenshot, the benchmark
        desktop-file-utils dpkg-dev file # the package and its checks
        lintian appstream groff-base     # the package's, metadata's and manual page's lints
        g++-mingw-w64-x86-64-posix       # the Windows compile gate
        stress-ng                        # the soak's loaded rounds
        at-spi2-core python3-pyatspi dbus # a real screen-reader client over AT-SPI
        influxdb curl                    # influx lines checked against a real InfluxDB
        clang libclang-rt-14-dev         # the reader's fuzz target (libFuzzer)
        faketime                         # a file a day's change at a shifted local midnight
    )
fi
install_packages "${packages[@]}"
