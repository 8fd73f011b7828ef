#!/usr/bin/env bash
# The Windows compile gate: compiles every source file of the program that the
# Windows build compiles (not the tests or tools) with the MinGW-w64 cross
# compiler, syntax only and warnings as errors, against this machine's Qt
# headers, with what the Windows build defines. It proves that the Windows
# sources and platform files compile; it cannot link or run the program (there
# is no Qt for Windows here). See the README.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
source "$root/scripts/lib.sh"
install_packages g++-mingw-w64-x86-64-posix qt6-base-dev qt6-serialport-dev qt6-svg-dev

cxx=x86_64-w64-mingw32-g++-posix
qt="$(dirname "$(dpkg-query -L qt6-base-dev | awk '/\/qt6\/QtCore$/ && !found { print; found = 1 }')")"
version="$(sed -n 's/^project(Vantrel VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")"
flags=(-std=c++20 -fsyntax-only -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion
       -Werror -DUNICODE -D_UNICODE -DWIN32 -DQT_NO_DEBUG -DQT_CORE_LIB -DQT_GUI_LIB
       -DQT_WIDGETS_LIB -DQT_SERIALPORT_LIB "-DVANTREL_VERSION=\"$version\"" -I "$root/src"
       -isystem "$qt")
for module in QtCore QtGui QtWidgets QtSerialPort QtSvg; do flags+=(-isystem "$qt/$module"); done

sources=()
while IFS= read -r file; do sources+=("$file"); done < <(
    cd "$root" && ls src/*.cpp src/*/*.cpp | grep -v '_posix\.cpp$')
failed=0
for file in "${sources[@]}"; do
    if ! "$cxx" "${flags[@]}" "$root/$file"; then
        echo "windows-gate: $file does not compile for Windows" >&2
        failed=1
    fi
done
# windows.h defines MessageBox and others as macros; it stays in platform files.
if grep -rln 'windows\.h' "$root/src" --include='*.h' | grep .; then
    echo "windows-gate: windows.h is included by a header" >&2
    failed=1
fi
[ "$failed" -eq 0 ] && echo "windows-gate: ${#sources[@]} sources compile for Windows (syntax only)"
exit "$failed"
